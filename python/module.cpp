// korvela._korvela: the cycle chemistry over numpy arrays. The Python side
// (korvela/__init__.py) checks and broadcasts the arguments; here each
// calculation runs over flat float64 arrays without the GIL, on every core.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/limits.h"
#include "python/csvwriting.h"
#include "python/exportreading.h"
#include "python/pytext.h"
#include "table/arguments.h"
#include "table/batch.h"
#include "table/columns.h"
#include "table/deviations.h"
#include "table/filestart.h"
#include "table/header.h"
#include "table/rows.h"
#include "table/summaryjson.h"
#include "trend/timecolumn.h"

namespace py = pybind11;
namespace cycle = korvela::cycle;

namespace {

using Array = py::array_t<double, py::array::c_style>;

// An input of the numpy functions: one value, or an array of the broadcast
// shape, typically np.broadcast_to's view, whose strides are 0 along the axes
// it is broadcast on, so that no input is copied to the full size.
using Input = py::array_t<double, py::array::forcecast>;

namespace table = korvela::table;
namespace csv = korvela::csv;
namespace trend = korvela::trend;

// The inputs over the broadcast shape: each one's strides in elements.
struct Layout {
    std::vector<py::ssize_t> shape;
    std::size_t size = 1;
    std::vector<const double*> data;
    std::vector<std::vector<py::ssize_t>> strides;
};

Layout LayoutOf(const std::vector<py::ssize_t>& shape, const std::vector<Input>& inputs) {
    Layout layout;
    layout.shape = shape;
    for (const py::ssize_t extent : shape) {
        layout.size *= static_cast<std::size_t>(extent);
    }
    for (const Input& input : inputs) {
        layout.data.push_back(input.data());
        std::vector<py::ssize_t>& strides = layout.strides.emplace_back(shape.size(), 0);
        if (input.size() == 1) {
            continue;
        }
        if (static_cast<std::size_t>(input.ndim()) != shape.size()) {
            throw py::value_error("an input is not of the broadcast shape");
        }
        for (std::size_t d = 0; d < shape.size(); ++d) {
            const auto axis = static_cast<py::ssize_t>(d);
            if (input.shape(axis) != shape[d] ||
                input.strides(axis) % static_cast<py::ssize_t>(sizeof(double)) != 0) {
                throw py::value_error("an input is not of the broadcast shape");
            }
            strides[d] =
                shape[d] == 1 ? 0 : input.strides(axis) / static_cast<py::ssize_t>(sizeof(double));
        }
    }
    return layout;
}

// Walks the elements in C order from the `first`, keeping each input's
// offset, as numpy's own iterators do.
class Cursor {
public:
    Cursor(const Layout& layout, std::size_t first)
        : m_layout(layout), m_index(layout.shape.size(), 0), m_offset(layout.data.size(), 0) {
        for (std::size_t d = m_index.size(); d-- > 0;) {
            const auto extent = static_cast<std::size_t>(layout.shape[d]);
            m_index[d] = static_cast<py::ssize_t>(first % extent);
            first /= extent;
        }
        for (std::size_t k = 0; k < m_offset.size(); ++k) {
            for (std::size_t d = 0; d < m_index.size(); ++d) {
                m_offset[k] += m_index[d] * layout.strides[k][d];
            }
        }
    }

    double operator[](std::size_t k) const { return m_layout.data[k][m_offset[k]]; }

    void next() {
        for (std::size_t d = m_index.size(); d-- > 0;) {
            for (std::size_t k = 0; k < m_offset.size(); ++k) {
                m_offset[k] += m_layout.strides[k][d];
            }
            if (++m_index[d] < m_layout.shape[d]) {
                return;
            }
            for (std::size_t k = 0; k < m_offset.size(); ++k) {
                m_offset[k] -= m_layout.strides[k][d] * m_layout.shape[d];
            }
            m_index[d] = 0;
        }
    }

private:
    const Layout& m_layout;
    std::vector<py::ssize_t> m_index;
    std::vector<py::ssize_t> m_offset;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kGrain = 2048;
// Rows a frame is read and computed in at a time.
constexpr std::size_t kBlock = std::size_t{1} << 14;

table::Calculation CalculationOf(const std::string& command) {
    const auto calculation = table::CalculationNamed(command);
    if (!calculation) {
        throw py::value_error("no calculation " + command);
    }
    return *calculation;
}

table::ReadingCompensations CompensationsNamed(const std::string& text) {
    std::string problem;
    const auto how = table::ReadingCompensationsNamed(text, &problem);
    if (!how) {
        throw py::value_error("compensation: " + problem);
    }
    return *how;
}

// A figure the check writes as a word (its verdict, its finding), as pandas'
// categorical codes: the verdicts' places in VERDICTS, the findings' in
// FINDINGS ("none" first); -1 where the row has none.
py::array_t<std::int8_t> WordCodes(const double* figure, std::size_t n, table::Format format) {
    const double offset = format == table::Format::Finding ? -table::kNoFinding : 0;
    py::array_t<std::int8_t> codes(static_cast<py::ssize_t>(n));
    std::int8_t* code = codes.mutable_data();
    for (std::size_t i = 0; i < n; ++i) {
        code[i] = static_cast<std::int8_t>(std::isnan(figure[i]) ? -1 : figure[i] + offset);
    }
    return codes;
}

// The limits Python's limits= names: a file, or the user's own (their file
// where there is one, else the defaults) for an empty path; the tolerance
// sets the pH deviation's normal value unless it is NaN.
cycle::Limits LimitsNamed(const std::string& path, double tolerance) {
    const cycle::Result<cycle::Limits> limits =
        path.empty() ? cycle::UserLimits() : cycle::ReadLimitsFile(path);
    if (!limits) {
        throw py::value_error("limits: " + limits.refusal().reason);
    }
    cycle::Limits chosen = *limits;
    if (!std::isnan(tolerance)) {
        chosen.setTolerance(tolerance);
    }
    return chosen;
}

// agent= as the command's --agent reads it; "" is ammonia.
cycle::Agent AgentNamed(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const cycle::Result<cycle::Agent> agent = cycle::ParseAgent(text);
    if (!agent) {
        throw py::value_error(agent.refusal().reason);
    }
    return *agent;
}

// The keys of the agent's solutes ("ethanolamine", "nh3"), as agent= names
// them; ValueError for an agent the command refuses.
std::vector<std::string> AgentSolutes(const std::string& text) {
    const cycle::Agent agent = AgentNamed(text);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < agent.count; ++i) {
        keys.emplace_back(cycle::Solutes()[agent.order[i]].key);
    }
    return keys;
}

// ValueError, in the command's words, where a solute of the agent is among
// `given` (the keys of the amounts given): the calculation gives it.
void AgentGiven(const std::string& command, const std::string& text,
                const std::vector<std::string>& given) {
    const std::string problem = table::AgentSolutesGiven(CalculationOf(command), AgentNamed(text),
                                                         given, table::GivenAs::Keyword);
    if (!problem.empty()) {
        throw py::value_error(problem);
    }
}

// ValueError, in the command's words, for a tolerance no deviation is judged by.
void CheckTolerance(double tolerance) {
    if (const std::string problem = table::ToleranceProblem(tolerance); !problem.empty()) {
        throw py::value_error("tolerance: " + problem);
    }
}

table::PhAt PhAtNamed(const std::string& where) {
    if (const auto at = table::PhAtNamed(where)) {
        return *at;
    }
    throw py::value_error("ph_at: \"" + std::string(table::kPhAtWords[0]) + "\" or \"" +
                          std::string(table::kPhAtWords[1]) + "\", not \"" + where + "\"");
}

// The rows or elements not computed, for Python: their indices and reasons.
struct RowsNotComputed {
    std::vector<std::size_t> where;
    std::vector<std::string> why;

    void add(std::size_t first, std::vector<table::RowError>& errors) {
        for (table::RowError& error : errors) {
            where.push_back(first + error.row);
            why.push_back(std::move(error.reason));
        }
    }

    // `rows` (ascending) refused for `reasons` whatever their cells gave,
    // their figures among `places` (n rows each) made NaN.
    void refuse(const std::vector<std::size_t>& rows, const std::vector<std::string>& reasons,
                const std::vector<double*>& places, std::size_t n) {
        RowsNotComputed merged;
        std::size_t k = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r] >= n) {
                throw py::value_error("a refused row lies beyond the frame");
            }
            for (double* place : places) {
                place[rows[r]] = std::numeric_limits<double>::quiet_NaN();
            }
            for (; k < where.size() && where[k] <= rows[r]; ++k) {
                if (where[k] < rows[r]) {
                    merged.where.push_back(where[k]);
                    merged.why.push_back(std::move(why[k]));
                }
            }
            merged.where.push_back(rows[r]);
            merged.why.push_back(reasons[r]);
        }
        for (; k < where.size(); ++k) {
            merged.where.push_back(where[k]);
            merged.why.push_back(std::move(why[k]));
        }
        *this = std::move(merged);
    }
};

// A calculation over every element of the broadcast `shape`, in C order, each
// element a row of the calculation's inputs in the catalogue's order, computed
// by the row code korvela-calc and the frames use. Gives every figure a row
// computes (the check's verdict None, its codes apart), the elements not
// computed as (indices, reasons), and the check's verdicts' codes.
// Lets a computation that let go of the GIL stop on Ctrl+C: the thread that
// started it, which is the one Python runs signal handlers on, looks at the
// signals now and then between blocks (taking the GIL for a moment); once a
// handler raised (KeyboardInterrupt), every block stops, and the exception is
// raised when the computation has ended.
class Interruptible {
public:
    // Between blocks, on any thread, without the GIL: whether to stop.
    bool stopped() {
        if (std::this_thread::get_id() == m_starter && !m_stop.load(std::memory_order_relaxed)) {
            const auto now = std::chrono::steady_clock::now();
            if (now - m_looked >= kEvery) {
                m_looked = now;
                const py::gil_scoped_acquire gil;
                // The exception stays set on this thread until raise().
                if (PyErr_CheckSignals() != 0) {
                    m_stop.store(true, std::memory_order_relaxed);
                }
            }
        }
        return m_stop.load(std::memory_order_relaxed);
    }
    // After the computation, holding the GIL: raises what stopped it.
    void raise() const {
        if (m_stop.load(std::memory_order_relaxed)) {
            throw py::error_already_set();
        }
    }

private:
    static constexpr std::chrono::milliseconds kEvery{20};
    std::thread::id m_starter = std::this_thread::get_id();
    std::chrono::steady_clock::time_point m_looked = std::chrono::steady_clock::now();
    std::atomic<bool> m_stop{false};
};

py::tuple RunElements(const std::string& command, bool doseAt25,
                      const std::vector<py::ssize_t>& shape, const std::vector<Input>& inputs,
                      const std::string& compensation, double alpha, double tolerance,
                      const std::string& limits, const std::string& phAt,
                      const std::string& agentText) {
    const table::Calculation calculation = CalculationOf(command);
    const cycle::Agent agent = AgentNamed(agentText);
    const table::Columns columns = table::ColumnsFor(calculation, doseAt25, agent);
    if (inputs.size() != columns.inputs.size()) {
        throw py::value_error("the inputs do not fit the calculation");
    }
    const table::RunSettings context{.limits = LimitsNamed(limits, tolerance),
                                     .phAt = PhAtNamed(phAt),
                                     .compensation = CompensationsNamed(compensation),
                                     .temperature = kNaN,
                                     .alpha = alpha,
                                     .agent = agent,
                                     .hints = table::kPythonHints};
    const Layout layout = LayoutOf(shape, inputs);
    const std::size_t n = layout.size;
    const auto figures = columns.figures;
    std::vector<Array> outputs;
    std::vector<double*> results;
    for (std::size_t j = 0; j < figures.size(); ++j) {
        results.push_back(outputs.emplace_back(static_cast<py::ssize_t>(n)).mutable_data());
    }
    std::vector<table::RowError> refused;
    Interruptible interruptible;
    {
        py::gil_scoped_release release;
        std::mutex merge;
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, n, kGrain),
            [&](const tbb::blocked_range<std::size_t>& range) {
                if (interruptible.stopped()) {
                    return;
                }
                std::vector<table::RowError> mine;
                table::Values values{};
                Cursor at(layout, range.begin());
                for (std::size_t i = range.begin(); i != range.end(); ++i, at.next()) {
                    values.fill(kNaN);
                    for (std::size_t k = 0; k < inputs.size(); ++k) {
                        values[k] = at[k];
                    }
                    table::RowAnswer answer = table::AnswerOfNumbers(columns, values, context);
                    const bool computed = answer.outcome == table::RowOutcome::Computed;
                    for (std::size_t j = 0; j < results.size(); ++j) {
                        results[j][i] = computed ? answer.results[columns.placeOf(j)] : kNaN;
                    }
                    if (!computed) {
                        mine.push_back({i, answer.outcome, std::move(answer.error)});
                    }
                }
                if (!mine.empty()) {
                    const std::lock_guard<std::mutex> lock(merge);
                    refused.insert(refused.end(), std::make_move_iterator(mine.begin()),
                                   std::make_move_iterator(mine.end()));
                }
            });
    }
    interruptible.raise();
    std::sort(refused.begin(), refused.end(),
              [](const table::RowError& a, const table::RowError& b) { return a.row < b.row; });
    RowsNotComputed said;
    said.add(0, refused);
    py::list arrays;
    for (std::size_t j = 0; j < figures.size(); ++j) {
        const table::Format format = figures[j].format;
        if (format == table::Format::Verdict || format == table::Format::Finding) {
            arrays.append(WordCodes(results[j], n, format));
        } else {
            arrays.append(outputs[j]);
        }
    }
    return py::make_tuple(arrays, py::make_tuple(said.where, said.why));
}

csv::DecimalSign SignNamed(const std::string& decimal) {
    const csv::DecimalSign sign = csv::DecimalSignNamed(decimal);
    if (sign == csv::DecimalSign::Undecided && !decimal.empty()) {
        throw py::value_error("decimal: \",\" or \".\", not \"" + decimal + "\"");
    }
    return sign;
}

// The columns a calculation reads, as (name, field), in the order its inputs
// are given; and every figure it computes, as (name, field, written): those
// written to a file first, then those only the array functions return. How
// an input without a value is taken is the rows' code's to decide.
py::tuple Columns(const std::string& command, bool doseAt25, const std::string& agentText) {
    const table::Calculation calculation = CalculationOf(command);
    const table::Columns columns = table::ColumnsFor(calculation, doseAt25, AgentNamed(agentText));
    py::list inputs;
    for (const table::InputColumn& c : table::InputColumns(calculation, doseAt25)) {
        inputs.append(py::make_tuple(std::string(c.name), std::string(table::FieldName(c))));
    }
    py::list figures;
    const std::size_t written = columns.outputs.size();
    const auto all = columns.figures;
    for (std::size_t j = 0; j < all.size(); ++j) {
        figures.append(py::make_tuple(std::string(all[j].name),
                                      std::string(table::FieldName(all[j])), j < written));
    }
    return py::make_tuple(inputs, figures);
}

// How a calculation reads a frame whose columns are `header`: whether dose's
// target is at 25 °C, the header each input is read from (None where the
// frame lacks it), and what korvela-calc would say of it on its standard
// error, as sentences. KeyError with korvela-calc's words where the columns
// do not fit, ValueError where compensated readings have no temperature.
py::tuple FitHeader(const std::string& command,
                    const std::map<std::string, std::string, std::less<>>& columns,
                    const std::vector<std::string>& header, const std::string& compensation,
                    double temperature, const std::string& phAt, const std::string& agentText) {
    const table::Calculation calculation = CalculationOf(command);
    table::HeaderFit fit;
    try {
        fit = table::FitHeader(calculation, header, columns);
    } catch (const table::UsageError& e) {
        throw py::key_error(e.what());
    }
    if (std::string problem = table::AgentInputProblem(calculation, fit, AgentNamed(agentText));
        !problem.empty()) {
        throw py::value_error(problem);
    }
    const table::ReadingCompensations how = CompensationsNamed(compensation);
    const table::PhAt at = PhAtNamed(phAt);
    try {
        table::RequireTemperature(calculation, fit, how, temperature, table::kPythonHints);
    } catch (const table::UsageError& e) {
        throw py::value_error(e.what());
    }
    py::list notes;
    const std::string unused = table::UnusedTemperature(calculation, header, columns, how, at);
    if (!unused.empty()) {
        notes.append(table::UnusedTemperatureNote(unused, table::kPythonHints));
    }
    if (!std::isnan(temperature) && table::TemperatureUnused(calculation, how, at)) {
        notes.append(
            table::UnusedTemperatureNote(table::kPythonHints.temperature, table::kPythonHints));
    }
    const bool check = calculation == table::Calculation::Check;
    if (check && !fit.positions[table::PlaceOf(table::CheckIn::MeasuredPh)]) {
        notes.append(std::string(table::kNoMeasuredPh));
    }
    py::list read;
    for (const auto& position : fit.positions) {
        read.append(position ? py::cast(header[*position]) : py::none());
    }
    return py::make_tuple(fit.doseAt25, read, notes);
}

// What the array functions say of a temperature given that readings taken
// as 25 °C values leave unused, as the command says it; "" where it is used
// (the arrays' from-conductivity gives the pH at it).
std::string UnusedTemperatureOfArrays(const std::string& command, const std::string& compensation,
                                      const std::string& phAt) {
    const table::Calculation calculation = CalculationOf(command);
    if (!table::TemperatureUnused(calculation, CompensationsNamed(compensation), PhAtNamed(phAt),
                                  /*phAtTemperature=*/true)) {
        return {};
    }
    return table::UnusedTemperatureNote(table::kPythonHints.temperature, table::kPythonHints);
}

// How many of a check's verdicts, given as their words (None or NA where a
// row has none), are high, low and meter faults, as the command counts them.
py::dict CountVerdicts(const py::array& verdicts) {
    const py::array objects = py::array::ensure(verdicts, py::array::c_style);
    if (objects.dtype().kind() != 'O' || objects.ndim() != 1) {
        throw py::type_error("the verdicts are needed as a 1-d object array");
    }
    std::array<std::uint64_t, std::size(table::kVerdicts)> counts{};
    auto* const* cells = static_cast<PyObject* const*>(objects.data());
    for (py::ssize_t i = 0; i < objects.size(); ++i) {
        if (!PyUnicode_Check(cells[i])) {
            continue;
        }
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(cells[i], &size);
        if (utf8 == nullptr) {
            throw py::error_already_set();
        }
        const std::string_view word(utf8, static_cast<std::size_t>(size));
        for (const table::Verdict verdict : table::kVerdicts) {
            if (table::VerdictName(verdict) == word) {
                ++counts.at(static_cast<std::size_t>(table::VerdictCode(verdict)));
            }
        }
    }
    const auto of = [&counts](table::Verdict verdict) {
        return counts.at(static_cast<std::size_t>(table::VerdictCode(verdict)));
    };
    py::dict said;
    said["high"] = of(table::Verdict::High);
    said["low"] = of(table::Verdict::Low);
    said["faults"] = of(table::Verdict::Fault);
    return said;
}

// The summary's fields in the command's order.
std::vector<std::string> SummaryFields() {
    return {std::begin(table::kSummaryFields), std::end(table::kSummaryFields)};
}

// How many of a result's rows were computed, missing, refused and unsolved,
// told from their error cells as the rows' code wrote them.
py::dict CountOutcomes(const py::array& errors) {
    std::array<std::uint64_t, 5> counts{};
    const py::array objects = py::array::ensure(errors, py::array::c_style);
    if (objects.dtype().kind() != 'O' || objects.ndim() != 1) {
        throw py::type_error("the error column is needed as a 1-d object array");
    }
    auto* const* cells = static_cast<PyObject* const*>(objects.data());
    for (py::ssize_t i = 0; i < objects.size(); ++i) {
        std::string_view text;
        if (PyUnicode_Check(cells[i])) {
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(cells[i], &size);
            if (utf8 == nullptr) {
                throw py::error_already_set();
            }
            text = std::string_view(utf8, static_cast<std::size_t>(size));
        }
        ++counts.at(static_cast<std::size_t>(table::OutcomeOfError(text)));
    }
    py::dict said;
    said["computed"] = counts[static_cast<std::size_t>(table::RowOutcome::Computed)];
    said["missing"] = counts[static_cast<std::size_t>(table::RowOutcome::Missing)];
    said["refused"] = counts[static_cast<std::size_t>(table::RowOutcome::Refused)];
    said["unsolved"] = counts[static_cast<std::size_t>(table::RowOutcome::Unsolved)];
    said["out_of_range"] = counts[static_cast<std::size_t>(table::RowOutcome::OutOfRange)];
    return said;
}

// A block of a frame's text column: str cells as they stand, numbers as
// numbers, missing cells (None, NaN or pandas' NA) empty, anything else as
// its str(). The text is copied side by side into `bytes`, so that the rows
// are read from memory in order rather than from objects spread over the
// heap; `numbers` is filled only for a block that holds numbers.
struct TextCells {
    std::vector<std::string_view> text;
    std::vector<double> numbers;
    std::string bytes;
    std::deque<std::string> owned;  // str() of other objects, until copied
};

void GatherCells(PyObject* const* objects, std::size_t n, PyObject* na, TextCells& out) {
    out.text.assign(n, std::string_view());
    out.numbers.clear();
    out.owned.clear();
    // First each cell's text where it stands, under the GIL...
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* cell = objects[i];
        if (cell == Py_None || cell == na) {
            continue;
        }
        if (PyUnicode_Check(cell)) {
            out.text[i] = Utf8Of(cell);
        } else if ((PyFloat_Check(cell) || PyLong_Check(cell)) && !PyBool_Check(cell)) {
            out.numbers.resize(n, kNaN);
            out.numbers[i] = PyFloat_AsDouble(cell);
            if (PyErr_Occurred() != nullptr) {
                throw py::error_already_set();
            }
        } else {
            out.text[i] = out.owned.emplace_back(py::str(cell).cast<std::string>());
        }
        total += out.text[i].size();
    }
    // ...then copied side by side, while the cells are still in the cache.
    out.bytes.resize(total);
    char* to = out.bytes.data();
    for (std::string_view& text : out.text) {
        std::copy(text.begin(), text.end(), to);
        text = std::string_view(to, text.size());
        to += text.size();
    }
    out.owned.clear();
}

// A frame's input columns, read a block of rows at a time, so that the text
// takes a block's memory, not the frame's: numbers in place, text cells
// copied out of their objects while this thread holds the GIL, so that the
// rows are computed without it from memory of our own. Three blocks are kept,
// so that one can be read while two are computed.
class FrameInputs {
public:
    // `written`, one a column or None: the cells of a number column that
    // hold no number, as (rows ascending, their text), read as text.
    FrameInputs(const py::list& inputs, py::handle na, const py::handle written = py::none())
        : m_na(na) {
        std::size_t k = 0;
        for (const py::handle input : inputs) {
            Input& in = m_inputs.emplace_back();
            if (!written.is_none() && k < py::len(written) && !written[py::int_(k)].is_none()) {
                const auto cells = written[py::int_(k)].cast<py::tuple>();
                in.writtenRows = cells[0].cast<std::vector<std::size_t>>();
                in.writtenText = cells[1].cast<std::vector<std::string>>();
            }
            ++k;
            if (input.is_none()) {
                continue;
            }
            if (py::isinstance<py::array>(input) &&
                py::reinterpret_borrow<py::array>(input).dtype().kind() == 'O') {
                in.objects = py::array::ensure(input, py::array::c_style);
                if (in.objects->ndim() != 1) {
                    throw py::type_error("a column is handed over as a 1-d array");
                }
                continue;
            }
            in.numbers = input.cast<Array>();
        }
        for (Slot& slot : m_slots) {
            slot.cells.resize(m_inputs.size());
            slot.columns.resize(m_inputs.size());
        }
    }

    // The columns' rows [begin, end) in one of the three slots, valid until
    // that slot is read again. Needs the GIL.
    std::span<const table::CellColumn> read(std::size_t begin, std::size_t end, int which) {
        Slot& slot = m_slots[which];
        for (std::size_t k = 0; k < m_inputs.size(); ++k) {
            const Input& in = m_inputs[k];
            table::CellColumn& column = slot.columns[k];
            column = {};
            if (in.numbers) {
                Fits(in.numbers->size(), end);
                column.numbers = {in.numbers->data() + begin, end - begin};
                const auto first =
                    std::lower_bound(in.writtenRows.begin(), in.writtenRows.end(), begin);
                if (first != in.writtenRows.end() && *first < end) {
                    TextCells& cells = slot.cells[k];
                    cells.text.assign(end - begin, std::string_view());
                    for (auto at = first; at != in.writtenRows.end() && *at < end; ++at) {
                        cells.text[*at - begin] =
                            in.writtenText[static_cast<std::size_t>(at - in.writtenRows.begin())];
                    }
                    column.text = cells.text;
                }
            } else if (in.objects) {
                Fits(in.objects->size(), end);
                TextCells& cells = slot.cells[k];
                GatherCells(static_cast<PyObject* const*>(in.objects->data()) + begin, end - begin,
                            m_na.ptr(), cells);
                column = {cells.numbers, cells.text};
            }
        }
        return slot.columns;
    }

private:
    static void Fits(py::ssize_t size, std::size_t end) {
        if (static_cast<std::size_t>(size) < end) {
            throw py::value_error("a column is shorter than the frame");
        }
    }

    struct Input {
        // One of the two, or neither for a column the frame lacks.
        std::optional<Array> numbers;
        std::optional<py::array> objects;
        std::vector<std::size_t> writtenRows;
        std::vector<std::string> writtenText;
    };
    struct Slot {
        std::vector<TextCells> cells;
        std::vector<table::CellColumn> columns;
    };
    std::vector<Input> m_inputs;
    std::array<Slot, 3> m_slots;
    py::handle m_na;
};

// Computes the frame's rows into `places` block by block. Two blocks are in
// flight, so that the worker threads go from one to the next without waiting,
// while this thread reads the one after, which needs the GIL.
class FrameRun {
public:
    FrameRun(table::Calculation calculation, FrameInputs& frame, std::size_t rows,
             const std::vector<double*>& places, const table::RunSettings& options,
             std::span<const double> phStoodMinutes)
        : m_calculation(calculation),
          m_frame(frame),
          m_rows(rows),
          m_places(places),
          m_options(options),
          m_stood(phStoodMinutes) {}

    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // Never leaves a block computing over memory that is being unwound. A
    // run that ends normally has waited for every block already; one that
    // is unwound has an exception of its own to report, so a block's own is
    // let go.
    // The blocks never call into Python, so this waits holding the GIL.
    ~FrameRun() {
        for (Flight& flight : m_flights) {
            try {
                flight.computing.wait();
            } catch (...) {  // NOLINT(bugprone-empty-catch)
            }
        }
    }

    // Runs `meanwhile` (if not None) once the first block is computing.
    RowsNotComputed run(const py::handle meanwhile, py::object& besides) {
        const std::size_t blocks = (m_rows + kBlock - 1) / kBlock;
        for (std::size_t k = 0; k < blocks; ++k) {
            start(k);
            if (k == 0 && !meanwhile.is_none()) {
                besides = meanwhile();
            }
            if (k > 0) {
                finish(k - 1);
            }
            // Ctrl+C between blocks; the blocks in flight are waited for as
            // the run is unwound.
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
        }
        if (blocks > 0) {
            finish(blocks - 1);
        }
        return std::move(m_said);
    }

private:
    static constexpr std::size_t kFlights = 3;  // two computing, one being read

    struct Flight {
        tbb::task_group computing;
        std::vector<table::RowError> errors;
    };

    void start(std::size_t k) {
        const std::size_t begin = k * kBlock;
        const std::size_t end = std::min(m_rows, begin + kBlock);
        Flight& flight = m_flights[k % kFlights];
        const std::span<const table::CellColumn> columns =
            m_frame.read(begin, end, static_cast<int>(k % kFlights));
        std::vector<double*> block(m_places.size());
        for (std::size_t j = 0; j < m_places.size(); ++j) {
            block[j] = m_places[j] + begin;
        }
        const std::span<const double> stood =
            m_stood.empty() ? m_stood : m_stood.subspan(begin, end - begin);
        flight.computing.run([this, &flight, columns, stood, block = std::move(block),
                              n = end - begin] {
            flight.errors = table::RunColumns(m_calculation, columns, n, block, m_options, stood);
        });
    }

    void finish(std::size_t k) {
        Flight& flight = m_flights[k % kFlights];
        {
            const py::gil_scoped_release release;
            flight.computing.wait();
        }
        m_said.add(k * kBlock, flight.errors);
    }

    table::Calculation m_calculation;
    FrameInputs& m_frame;
    std::size_t m_rows;
    const std::vector<double*>& m_places;
    const table::RunSettings& m_options;
    std::span<const double> m_stood;
    std::array<Flight, kFlights> m_flights;
    RowsNotComputed m_said;
};

// Where a frame keeps its times, found as korvela-calc finds a file's from
// its header and first row: None, or (the date column, the time-of-day column
// beside a date alone or None).
py::object TimeColumnOf(const std::vector<std::string>& header,
                        const std::vector<std::string>& firstRow) {
    const std::optional<trend::TimeColumn> found = trend::FindTimeColumn(header, firstRow);
    if (!found) {
        return py::none();
    }
    return py::make_tuple(found->date,
                          found->timeOfDay ? py::cast(*found->timeOfDay) : py::object(py::none()));
}

// A cell's text as the time reader takes it: a str where it stands, the
// str() of another object in `scratch`, nothing for None, NA or NaN.
std::string_view TimeCellText(PyObject* cell, PyObject* na, std::string& scratch) {
    if (cell == Py_None || cell == na ||
        (PyFloat_Check(cell) && std::isnan(PyFloat_AsDouble(cell)))) {
        return {};
    }
    if (PyUnicode_Check(cell)) {
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(cell, &size);
        if (utf8 == nullptr) {
            throw py::error_already_set();
        }
        return {utf8, static_cast<std::size_t>(size)};
    }
    scratch = py::str(cell).cast<std::string>();
    return scratch;
}

// The rows' times, seconds on the file's clock (NaN where a cell is none), read
// from the cells (object arrays) of the columns TimeColumnOf names as
// korvela-calc reads a file's; None where it would read none (slashed dates
// that read both ways).
py::object ReadTimes(const std::vector<std::string>& header,
                     const std::vector<std::string>& firstRow, const py::array& dates,
                     const std::optional<py::array>& timesOfDay, const py::handle na) {
    const std::optional<trend::TimeColumn> found = trend::FindTimeColumn(header, firstRow);
    const table::RowClock clock = trend::RowClockFor(trend::DayOrder::Undecided)(header, firstRow);
    if (!found || !clock) {
        return py::none();
    }
    const auto objects = [](const py::array& cells) {
        if (cells.dtype().kind() != 'O' || cells.ndim() != 1) {
            throw py::type_error("times are handed over as a 1-d object array");
        }
        return static_cast<PyObject* const*>(cells.data());
    };
    const std::size_t n = static_cast<std::size_t>(dates.size());
    PyObject* const* date = objects(dates);
    PyObject* const* time = nullptr;
    if (found->timeOfDay && timesOfDay && static_cast<std::size_t>(timesOfDay->size()) == n) {
        time = objects(*timesOfDay);
    }
    csv::Record row;
    row.fields.resize(std::max(found->date, time != nullptr ? *found->timeOfDay : 0) + 1);
    Array seconds(static_cast<py::ssize_t>(n));
    double* out = seconds.mutable_data();
    std::string scratch;
    for (std::size_t i = 0; i < n; ++i) {
        row.fields[found->date].value = TimeCellText(date[i], na.ptr(), scratch);
        if (time != nullptr) {
            row.fields[*found->timeOfDay].value = TimeCellText(time[i], na.ptr(), scratch);
        }
        out[i] = clock(row).seconds;
    }
    return seconds;
}

// How long the pH meter has shown each row's value, for a check with times
// (seconds, NaN where a row has none); empty where none are given or no
// frozen meter is looked for.
std::vector<double> StoodMinutes(table::Calculation calculation, FrameInputs& frame,
                                 std::size_t rows, const py::handle times,
                                 const table::RunSettings& options) {
    std::vector<double> stood;
    if (calculation != table::Calculation::Check || times.is_none() ||
        !(options.limits.phFrozenMinutes > 0)) {
        return stood;
    }
    const auto seconds = times.cast<Array>();
    if (seconds.ndim() != 1 || static_cast<std::size_t>(seconds.size()) != rows) {
        throw py::value_error("time: one time for each row is needed");
    }
    stood.resize(rows);
    table::FrozenMeterWatch watch(options.limits.phFrozenMinutes);
    for (std::size_t begin = 0; begin < rows; begin += kBlock) {
        const std::size_t end = std::min(rows, begin + kBlock);
        table::WatchMeter(watch, frame.read(begin, end, 0), {seconds.data() + begin, end - begin},
                          options, {stood.data() + begin, end - begin});
    }
    return stood;
}

// A calculation over a frame's columns, korvela-calc's row by row: each input
// in the catalogue's order is None (the frame lacks it), a float64 array (NaN
// an empty cell) or an object array of cells, where `na` (pandas' NA) is empty. Gives the output
// columns, the rows not computed as (rows, reasons), for the check its
// verdicts' codes, what `meanwhile` gave (a callable run while the rows are
// computed, for the caller's own work that needs the GIL) and the command's
// notes. `times`, the rows' times in seconds (None: not known), let the check
// tell a frozen meter. `refused`, None or (rows ascending, reasons): rows the
// file's reader could not take as the header's (a line with more fields), refused
// as the command refuses such a line.
py::tuple RunFrame(const std::string& command, bool doseAt25, std::size_t rows,
                   const py::list& inputs, const std::string& decimal, double tolerance,
                   const std::string& compensation, double temperature, double alpha,
                   const std::string& limits, const std::string& phAt, const py::handle na,
                   const py::handle meanwhile, const py::handle times, const std::string& agentText,
                   const py::handle written, const py::handle refused) {
    const table::Calculation calculation = CalculationOf(command);
    FrameInputs frame(inputs, na, written);
    std::vector<std::string> names;
    for (const table::InputColumn& column : table::InputColumns(calculation, doseAt25)) {
        names.emplace_back(column.name);
    }
    table::RunSettings options;
    options.doseAt25 = doseAt25;
    options.compensation = CompensationsNamed(compensation);
    options.temperature = temperature;
    options.alpha = alpha;
    options.limits = LimitsNamed(limits, tolerance);
    options.phAt = PhAtNamed(phAt);
    options.agent = AgentNamed(agentText);
    options.decimal = SignNamed(decimal);
    options.hints = table::kPythonHints;
    if (options.decimal == csv::DecimalSign::Undecided) {
        csv::DecimalVote vote;
        for (std::size_t begin = 0; begin < rows && !vote.contradicted(); begin += kBlock) {
            const std::size_t end = std::min(rows, begin + kBlock);
            table::VoteOn(vote, frame.read(begin, end, 0), names, begin);
        }
        // A frame has no separator to decide by, as a file has: rather than
        // refuse such cells row by row, it asks once.
        try {
            options.decimal = table::DecimalOfVote(vote, '\0', {});
        } catch (const table::UndecidedDecimal& e) {
            throw py::value_error(table::AskDecimal(e.finding(), table::kPythonHints));
        }
    }
    const table::Columns layout = table::ColumnsFor(calculation, doseAt25, options.agent);
    const auto outputs = layout.outputs;
    std::vector<Array> columns;
    std::vector<double*> places;
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        places.push_back(columns.emplace_back(static_cast<py::ssize_t>(rows)).mutable_data());
    }
    py::object besides = py::none();
    const std::vector<double> stood = StoodMinutes(calculation, frame, rows, times, options);
    RowsNotComputed errors =
        FrameRun(calculation, frame, rows, places, options, stood).run(meanwhile, besides);
    if (!refused.is_none()) {
        const auto given = refused.cast<py::tuple>();
        const auto where = given[0].cast<std::vector<std::size_t>>();
        const auto why = given[1].cast<std::vector<std::string>>();
        if (where.size() != why.size() || !std::is_sorted(where.begin(), where.end())) {
            throw py::value_error("refused: rows ascending, a reason each");
        }
        errors.refuse(where, why, places, rows);
    }
    if (rows == 0 && !meanwhile.is_none()) {
        besides = meanwhile();
    }
    // The words' codes replace their figures, as pandas' categoricals take them.
    py::list figures;
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        const table::Format format = outputs[j].format;
        if (format == table::Format::Verdict || format == table::Format::Finding) {
            figures.append(WordCodes(places[j], rows, format));
        } else {
            figures.append(columns[j]);
        }
    }
    // What the command says beside the rows.
    py::list notes;
    const bool measured = calculation == table::Calculation::Check &&
                          !inputs[table::PlaceOf(table::CheckIn::MeasuredPh)].is_none();
    if (measured && options.limits.phFrozenMinutes > 0 && times.is_none()) {
        notes.append(std::string(table::kNoTimesRead) +
                     " (time= names the rows' times, or a DatetimeIndex gives them)");
    }
    return py::make_tuple(figures, py::make_tuple(errors.where, errors.why), besides, notes);
}

// The median and 95th percentile of the check's deviations as korvela-calc's
// summary gives them: to 1e-4 pH, NaN for none.
std::pair<double, double> DeviationQuantiles(const Array& deviations) {
    korvela::table::Deviations counted;
    const double* d = deviations.data();
    for (py::ssize_t i = 0; i < deviations.size(); ++i) {
        if (!std::isnan(d[i])) {
            counted.add(d[i]);
        }
    }
    return {counted.quantile(0.5), counted.quantile(0.95)};
}

// The deviations counted as korvela-calc's summary counts them, in its bins
// of 1e-4 pH: the bins that hold any (in those units) and how many each, so
// that parts of a run (a Dask partition each) are summed into its whole.
py::tuple DeviationHistogram(const Array& deviations) {
    std::map<long, std::uint64_t> bins;
    const double* d = deviations.data();
    for (py::ssize_t i = 0; i < deviations.size(); ++i) {
        if (!std::isnan(d[i])) {
            ++bins[table::Deviations::BinOf(d[i])];
        }
    }
    std::vector<std::int64_t> where;
    std::vector<std::uint64_t> counts;
    for (const auto& [bin, count] : bins) {
        where.push_back(bin);
        counts.push_back(count);
    }
    return py::make_tuple(
        py::array_t<std::int64_t>(static_cast<py::ssize_t>(where.size()), where.data()),
        py::array_t<std::uint64_t>(static_cast<py::ssize_t>(counts.size()), counts.data()));
}

// The median and 95th percentile of deviations counted in bins.
std::pair<double, double> HistogramQuantiles(
    const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& bins,
    const py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>& counts) {
    if (bins.size() != counts.size()) {
        throw py::value_error("a count is needed for every bin");
    }
    table::Deviations counted;
    for (py::ssize_t i = 0; i < bins.size(); ++i) {
        counted.addBin(static_cast<long>(bins.data()[i]), counts.data()[i]);
    }
    return {counted.quantile(0.5), counted.quantile(0.95)};
}

}  // namespace

PYBIND11_MODULE(_korvela, m) {
    m.doc() = "The cycle chemistry over flat float64 arrays; use the korvela package.";
    m.attr("__version__") = KORVELA_VERSION;
    m.def("run_elements", &RunElements, py::arg("command"), py::arg("dose_at25"), py::arg("shape"),
          py::arg("inputs"), py::arg("compensation"), py::arg("alpha"), py::arg("tolerance"),
          py::arg("limits"), py::arg("ph_at"), py::arg("agent") = "");
    m.def("columns", &Columns, py::arg("command"), py::arg("dose_at25") = false,
          py::arg("agent") = "");
    m.def("fit_header", &FitHeader, py::arg("command"), py::arg("columns"), py::arg("header"),
          py::arg("compensation") = "", py::arg("temperature") = kNaN, py::arg("ph_at") = "25",
          py::arg("agent") = "");
    m.def("count_outcomes", &CountOutcomes, py::arg("errors"));
    m.def("count_verdicts", &CountVerdicts, py::arg("verdicts"));
    m.def("summary_fields", &SummaryFields);
    m.def("agent_solutes", &AgentSolutes, py::arg("agent"));
    m.def("agent_given", &AgentGiven, py::arg("command"), py::arg("agent"), py::arg("given"));
    m.def("check_tolerance", &CheckTolerance, py::arg("tolerance"));
    m.def("unused_temperature", &UnusedTemperatureOfArrays, py::arg("command"),
          py::arg("compensation"), py::arg("ph_at"));
    m.def("run_frame", &RunFrame, py::arg("command"), py::arg("dose_at25"), py::arg("rows"),
          py::arg("inputs"), py::arg("decimal"), py::arg("tolerance"), py::arg("compensation"),
          py::arg("temperature"), py::arg("alpha"), py::arg("limits"), py::arg("ph_at"),
          py::arg("na") = py::none(), py::arg("meanwhile") = py::none(),
          py::arg("times") = py::none(), py::arg("agent") = "", py::arg("written") = py::none(),
          py::arg("refused") = py::none());
    m.def("time_column", &TimeColumnOf, py::arg("header"), py::arg("first_row"));
    m.def("read_times", &ReadTimes, py::arg("header"), py::arg("first_row"), py::arg("dates"),
          py::arg("times_of_day") = py::none(), py::arg("na") = py::none());
    m.def("deviation_quantiles", &DeviationQuantiles, py::arg("deviations"));
    m.def("deviation_histogram", &DeviationHistogram, py::arg("deviations"));
    m.def("histogram_quantiles", &HistogramQuantiles, py::arg("bins"), py::arg("counts"));
    AddExportReading(m);
    AddCsvWriting(m);
    // At most `threads` threads for the computing while it lives: a limit
    // held by each caller, the lowest of them applying.
    py::class_<tbb::global_control>(m, "ThreadLimit")
        .def(py::init([](int threads) {
                 if (threads < 1) {
                     throw py::value_error("threads: 1 or more");
                 }
                 return std::make_unique<tbb::global_control>(
                     tbb::global_control::max_allowed_parallelism,
                     static_cast<std::size_t>(threads));
             }),
             py::arg("threads"));
    // For tests: the most steps a solve may take, so that one fails; 0
    // restores the default.
    m.def("_set_solve_step_limit", &cycle::SetSolveStepLimit, py::arg("steps"));
    py::list verdicts;
    for (const table::Verdict verdict : table::kVerdicts) {
        verdicts.append(std::string(table::VerdictName(verdict)));
    }
    m.attr("VERDICTS") = py::tuple(verdicts);
    py::list findings;
    findings.append(std::string(table::FindingName(table::kNoFinding)));
    for (const std::string_view name : table::FindingNames()) {
        findings.append(std::string(name));
    }
    // The words of the check's finding column, "none" first.
    m.attr("FINDINGS") = py::tuple(findings);
    py::list compensations;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        compensations.append(py::make_tuple(std::string(choice.word), std::string(choice.name)));
    }
    // The words compensation= takes, each with its name; the first the
    // default, the readings at 25 °C.
    m.attr("COMPENSATIONS") = py::tuple(compensations);
    m.attr("DEFAULT_ALPHA") = cycle::kDefaultAlpha;
    // The words the package's Literal types spell, from their owners here,
    // so that a test can hold the two together.
    const auto words = [](const auto& list) {
        py::list out;
        for (const auto& word : list) {
            out.append(std::string(word));
        }
        return py::tuple(out);
    };
    m.attr("AGENTS") = words(cycle::AgentWordList());
    m.attr("PH_AT") = words(table::kPhAtWords);
    m.attr("READINGS") = words(table::kReadingWords);
    // The amines beside ammonia and the organic acids, each solute's key,
    // in the order of the records.
    std::vector<std::string_view> amines;
    std::vector<std::string_view> acids;
    for (const cycle::Solute& solute : cycle::Solutes()) {
        if (table::IsFurtherSolute(solute)) {
            (solute.kind == cycle::SoluteKind::Acid ? acids : amines).push_back(solute.key);
        }
    }
    m.attr("AMINES") = words(amines);
    m.attr("ORGANIC_ACIDS") = words(acids);
    // The check's default tolerance, korvela-calc's and the windows'.
    m.attr("PH_TOLERANCE") = korvela::table::kPhTolerance;
}
