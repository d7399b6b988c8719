// korvela._korvela's runs over a frame's columns, korvela-calc's row by row:
// how a frame's header fits a calculation, its text cells read a block at a
// time while the blocks before are computed, its times, and the frozen
// meter's watch over them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "python/arguments.h"
#include "python/frames.h"
#include "python/pytext.h"
#include "python/runs.h"
#include "table/arguments.h"
#include "table/columns.h"
#include "table/filestart.h"
#include "table/frozenmeter.h"
#include "table/header.h"
#include "table/hints.h"
#include "table/rows.h"
#include "trend/timecolumn.h"

namespace korvela::python {
namespace {

// Rows a frame is read and computed in at a time.
constexpr std::size_t kBlock = std::size_t{1} << 14;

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
        fit = table::FitHeader(calculation, header, columns, {}, table::kPythonHints);
    } catch (const table::MissingColumn&) {
        throw;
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
    FrameInputs(const py::list& inputs, py::handle na, const py::handle written = py::none(),
                const py::handle headers = py::none())
        : m_na(na) {
        std::size_t k = 0;
        for (const py::handle input : inputs) {
            Input& in = m_inputs.emplace_back();
            if (!headers.is_none() && k < py::len(headers) && !headers[py::int_(k)].is_none()) {
                in.header = headers[py::int_(k)].cast<std::string>();
            }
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
            column.header = in.header;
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
                column = {cells.numbers, cells.text, in.header};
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
        std::string header;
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

// Where an output column's figures go: numbers into a float64 array, a
// word (the check's verdict and finding) as its code into an int8 one, so
// that no column of words is ever held as figures.
struct FigureSink {
    double* numbers = nullptr;
    std::int8_t* codes = nullptr;
    table::Format format = table::Format::General;
};

// Each output column's array of `rows`, appended to `figures`, and where
// its figures go.
std::vector<FigureSink> SinksFor(std::span<const table::OutputColumn> outputs, std::size_t rows,
                                 py::list& figures) {
    std::vector<FigureSink> sinks;
    for (const table::OutputColumn& output : outputs) {
        FigureSink& sink = sinks.emplace_back();
        sink.format = output.format;
        if (IsWord(output.format)) {
            py::array_t<std::int8_t> codes(static_cast<py::ssize_t>(rows));
            sink.codes = codes.mutable_data();
            figures.append(codes);
        } else {
            Array numbers(static_cast<py::ssize_t>(rows));
            sink.numbers = numbers.mutable_data();
            figures.append(numbers);
        }
    }
    return sinks;
}

// The rows' times as Python hands them: datetime64's integer nanoseconds
// (NaT the least int64), or float seconds (NaN for none); none at all.
class FrameTimes {
public:
    explicit FrameTimes(const py::handle times, std::size_t rows) {
        if (times.is_none()) {
            return;
        }
        const auto array = py::reinterpret_borrow<py::array>(times);
        m_integer = array.dtype().kind() == 'i' && array.itemsize() == 8;
        if (m_integer) {
            m_nanoseconds = py::array_t<std::int64_t, py::array::c_style>::ensure(times);
        } else {
            m_seconds = times.cast<Array>();
        }
        const py::array& held = m_integer ? static_cast<py::array&>(m_nanoseconds) : m_seconds;
        if (held.ndim() != 1 || static_cast<std::size_t>(held.size()) != rows) {
            throw py::value_error("time: one time for each row is needed");
        }
        m_given = true;
    }

    bool given() const { return m_given; }

    // Rows [begin, begin + out.size()) as seconds.
    void seconds(std::size_t begin, std::span<double> out) const {
        if (m_integer) {
            const std::int64_t* ns = m_nanoseconds.data() + begin;
            for (std::size_t i = 0; i < out.size(); ++i) {
                out[i] = ns[i] == std::numeric_limits<std::int64_t>::min()
                             ? kNaN
                             : static_cast<double>(ns[i]) * 1e-9;
            }
        } else {
            std::copy_n(m_seconds.data() + begin, out.size(), out.begin());
        }
    }

private:
    bool m_given = false;
    bool m_integer = false;  // nanoseconds, not seconds
    py::array_t<std::int64_t, py::array::c_style> m_nanoseconds;
    Array m_seconds;
};

// Computes the frame's rows into `sinks` block by block. Two blocks are in
// flight, so that the worker threads go from one to the next without waiting,
// while this thread reads the one after, which needs the GIL. What a block
// needs besides its inputs and outputs (its words as figures, its times and
// how long the meter stood) is the flight's, so the run's memory beyond the
// columns it returns is a few blocks' whatever the frame's length.
class FrameRun {
public:
    FrameRun(table::Calculation calculation, FrameInputs& frame, std::size_t rows,
             std::span<const FigureSink> sinks, const table::RunSettings& options,
             const FrameTimes& times)
        : m_calculation(calculation),
          m_frame(frame),
          m_rows(rows),
          m_sinks(sinks),
          m_options(options),
          m_times(times),
          m_watch(options.limits.phFrozenMinutes, options.limits.phFrozenChange),
          m_watching(calculation == table::Calculation::Check && times.given() &&
                     options.limits.phFrozenMinutes > 0) {
        for (Flight& flight : m_flights) {
            for (const FigureSink& sink : m_sinks) {
                flight.words.emplace_back(sink.codes != nullptr ? kBlock : 0);
            }
            if (m_watching) {
                flight.seconds.resize(kBlock);
                flight.ph.resize(kBlock);
            }
        }
        if (m_watching) {
            const table::Columns columns = table::ColumnsFor(calculation, false, options.agent);
            for (std::size_t j = 0; j < columns.outputs.size(); ++j) {
                if (columns.outputs[j].name == "ph_calc") {
                    m_calculated = m_sinks[j].numbers;
                }
            }
        }
    }

    // Where the rows before this frame's end with a stand (a partition's
    // neighbour's), and where the rows after it begin with one.
    void meterAround(const table::MeterStand& before, const table::MeterStand& after) {
        m_watch.continueFrom(before);
        m_after = after;
    }
    // The stands at the frame's start and end, as they were watched.
    table::MeterStand firstStand() const { return m_first; }
    table::MeterStand lastStand() const { return m_watch.stand(); }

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

    // Runs `meanwhile` (if not None) once the first block is computing;
    // tells `progress` (if not None) the rows done and the rows after each
    // block.
    RowsNotComputed run(const py::handle meanwhile, py::object& besides,
                        const py::handle progress) {
        const std::size_t blocks = (m_rows + kBlock - 1) / kBlock;
        for (std::size_t k = 0; k < blocks; ++k) {
            start(k);
            if (k == 0 && !meanwhile.is_none()) {
                besides = meanwhile();
            }
            if (k > 0) {
                finish(k - 1);
                if (!progress.is_none()) {
                    progress(k * kBlock, m_rows);
                }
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
        if (!progress.is_none()) {
            progress(m_rows, m_rows);
        }
        if (m_watching) {
            m_watch.joinNext(m_after, [this](std::size_t row, double stood) {
                m_frozen.emplace_back(row, stood);
            });
            recomputeFrozen();
        }
        return std::move(m_said);
    }

private:
    static constexpr std::size_t kFlights = 3;  // two computing, one being read

    struct Flight {
        tbb::task_group computing;
        std::vector<table::RowError> errors;
        std::vector<std::vector<double>> words;  // a word column's figures, by sink
        std::vector<double> seconds;
        std::vector<double> ph;
    };

    // Blocks start in order: the meter's watch goes on from one to the next
    // here, and a flight's buffers are free again, its block finished two
    // starts ago.
    void start(std::size_t k) {
        const std::size_t begin = k * kBlock;
        const std::size_t end = std::min(m_rows, begin + kBlock);
        const std::size_t n = end - begin;
        Flight& flight = m_flights[k % kFlights];
        const std::span<const table::CellColumn> columns =
            m_frame.read(begin, end, static_cast<int>(k % kFlights));
        std::vector<double*> block(m_sinks.size());
        for (std::size_t j = 0; j < m_sinks.size(); ++j) {
            block[j] =
                m_sinks[j].codes != nullptr ? flight.words[j].data() : m_sinks[j].numbers + begin;
        }
        if (m_watching) {
            m_times.seconds(begin, {flight.seconds.data(), n});
            table::MeasuredPhs(columns, n, m_options, {flight.ph.data(), n});
        }
        flight.computing.run([this, &flight, columns, block = std::move(block), begin, n] {
            flight.errors = table::RunColumns(m_calculation, columns, n, block, m_options);
            StoreWords(flight.words, begin, n);
        });
    }

    // A block's words, computed as figures, as their codes.
    void StoreWords(const std::vector<std::vector<double>>& words, std::size_t begin,
                    std::size_t n) const {
        for (std::size_t j = 0; j < m_sinks.size(); ++j) {
            if (const FigureSink& sink = m_sinks[j]; sink.codes != nullptr) {
                for (std::size_t i = 0; i < n; ++i) {
                    sink.codes[begin + i] = WordCode(words[j][i], sink.format);
                }
            }
        }
    }

    // Blocks finish in order: the meter's watch goes on from one to the
    // next here, with each row's calculated pH.
    void finish(std::size_t k) {
        Flight& flight = m_flights[k % kFlights];
        {
            const py::gil_scoped_release release;
            flight.computing.wait();
        }
        m_said.add(k * kBlock, flight.errors);
        if (!m_watching) {
            return;
        }
        const std::size_t begin = k * kBlock;
        const std::size_t n = std::min(m_rows, begin + kBlock) - begin;
        const auto frozen = [this](std::size_t row, double stood) {
            m_frozen.emplace_back(row, stood);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const double calculated = m_calculated != nullptr ? m_calculated[begin + i] : kNaN;
            m_watch.add({begin + i, flight.ph[i], flight.seconds[i], calculated}, frozen);
            if (!m_firstDone && !std::isnan(flight.ph[i]) && !std::isnan(flight.seconds[i])) {
                // The first stand, as far as it goes.
                const table::MeterStand now = m_watch.stand();
                if (!m_firstTaken ||
                    (now.ph == m_first.ph && now.firstSeconds == m_first.firstSeconds)) {
                    m_first = now;
                    m_firstTaken = true;
                } else {
                    m_firstDone = true;
                }
            }
        }
    }

    // A stand found frozen from its first row: rows computed before it was
    // found are computed again, knowing, run by run of frozen rows.
    void recomputeFrozen() {
        std::sort(m_frozen.begin(), m_frozen.end());
        std::vector<std::vector<double>> words;
        for (const FigureSink& sink : m_sinks) {
            words.emplace_back(sink.codes != nullptr ? kBlock : 0);
        }
        std::size_t i = 0;
        while (i < m_frozen.size()) {
            const std::size_t begin = m_frozen[i].first;
            std::vector<double> stood;
            while (i < m_frozen.size() && m_frozen[i].first == begin + stood.size() &&
                   stood.size() < kBlock) {
                stood.push_back(m_frozen[i++].second);
            }
            const std::size_t n = stood.size();
            const std::span<const table::CellColumn> columns = m_frame.read(begin, begin + n, 0);
            std::vector<double*> block(m_sinks.size());
            for (std::size_t j = 0; j < m_sinks.size(); ++j) {
                block[j] =
                    m_sinks[j].codes != nullptr ? words[j].data() : m_sinks[j].numbers + begin;
            }
            {
                const py::gil_scoped_release release;
                // The rows' errors were said on their first computing.
                static_cast<void>(
                    table::RunColumns(m_calculation, columns, n, block, m_options, stood));
            }
            StoreWords(words, begin, n);
        }
    }

    table::Calculation m_calculation;
    FrameInputs& m_frame;
    std::size_t m_rows;
    std::span<const FigureSink> m_sinks;
    const table::RunSettings& m_options;
    const FrameTimes& m_times;
    table::FrozenMeterWatch m_watch;
    bool m_watching;
    const double* m_calculated = nullptr;                  // the rows' ph_calc
    std::vector<std::pair<std::size_t, double>> m_frozen;  // rows found frozen, how long
    table::MeterStand m_after;
    table::MeterStand m_first;  // the frame's first stand, as far as it went
    bool m_firstTaken = false;
    bool m_firstDone = false;
    std::array<Flight, kFlights> m_flights;
    RowsNotComputed m_said;
};

// A stand of the meter as Python carries it between a Dask frame's
// partitions: (pH, first and last seconds, least and greatest calculated pH,
// frozen); None for none.
py::tuple TupleOf(const table::MeterStand& s) {
    return py::make_tuple(s.ph, s.firstSeconds, s.lastSeconds, s.leastCalculated,
                          s.greatestCalculated, s.frozen);
}

table::MeterStand StandOf(const py::handle given) {
    if (given.is_none()) {
        return {};
    }
    const auto t = given.cast<py::tuple>();
    if (t.size() != 6) {
        throw py::value_error("a meter's stand: (ph, first, last, least, greatest, frozen)");
    }
    return {t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>(),
            t[3].cast<double>(), t[4].cast<double>(), t[5].cast<bool>()};
}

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

// What a run's summary says of the run beside its counts, as
// --summary-json says it: the calculation, its agent, the check's
// tolerance and whether the rows had times.
py::dict RunFacts(table::Calculation calculation, const table::RunSettings& options, bool timed) {
    py::dict facts;
    facts["calculation"] = std::string(table::CommandName(calculation));
    if (table::TakesAgent(calculation)) {
        facts["agent"] = cycle::AgentText(options.agent);
    }
    if (calculation == table::Calculation::Check) {
        facts["tolerance"] = options.limits.tolerance();
        facts["timed"] = timed;
    }
    return facts;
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
                   const py::handle written, const py::handle refused, const py::handle headers,
                   const py::handle meter, const py::handle progress) {
    const table::Calculation calculation = CalculationOf(command);
    FrameInputs frame(inputs, na, written, headers);
    std::vector<std::string> names;
    for (const table::InputColumn& column : table::InputColumns(calculation, doseAt25)) {
        names.emplace_back(column.name);
    }
    table::RunSettings options;
    options.doseAt25 = doseAt25;
    options.compensation = CompensationsNamed(compensation);
    options.temperature = temperature;
    options.alpha = AlphaChecked(alpha);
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
    py::list figures;
    const std::vector<FigureSink> sinks = SinksFor(outputs, rows, figures);
    py::object besides = py::none();
    const FrameTimes frameTimes(times, rows);
    FrameRun run(calculation, frame, rows, sinks, options, frameTimes);
    if (!meter.is_none()) {
        const auto around = meter.cast<py::tuple>();
        run.meterAround(StandOf(around[0]), StandOf(around[1]));
    }
    RowsNotComputed errors = run.run(meanwhile, besides, progress);
    const py::tuple stands = py::make_tuple(TupleOf(run.firstStand()), TupleOf(run.lastStand()));
    if (!refused.is_none()) {
        const auto given = refused.cast<py::tuple>();
        const auto where = given[0].cast<std::vector<std::size_t>>();
        const auto why = given[1].cast<std::vector<std::string>>();
        if (where.size() != why.size() || !std::is_sorted(where.begin(), where.end())) {
            throw py::value_error("refused: rows ascending, a reason each");
        }
        errors.refuse(where, why, rows, [&sinks](std::size_t row) {
            for (const FigureSink& sink : sinks) {
                if (sink.codes != nullptr) {
                    sink.codes[row] = -1;
                } else {
                    sink.numbers[row] = kNaN;
                }
            }
        });
    }
    if (rows == 0 && !meanwhile.is_none()) {
        besides = meanwhile();
    }
    // What the command says beside the rows.
    py::list notes;
    const bool measured = calculation == table::Calculation::Check &&
                          !inputs[table::PlaceOf(table::CheckIn::MeasuredPh)].is_none();
    if (measured && options.limits.phFrozenMinutes > 0 && times.is_none()) {
        notes.append(std::string(table::kNoTimesRead) +
                     " (time= names the rows' times, or a DatetimeIndex gives them)");
    }
    return py::make_tuple(figures, py::make_tuple(errors.where, errors.why), besides, notes, stands,
                          RunFacts(calculation, options, frameTimes.given()));
}

// Whether a part's last stand and the next part's first are one frozen
// stand that the parts, each on its own, did not find: by the limits'
// frozen time and change.
bool MeterJoinFreezes(const py::handle earlier, const py::handle later, const std::string& limits,
                      double tolerance) {
    const cycle::Limits chosen = LimitsNamed(limits, tolerance);
    const table::FrozenMeterWatch watch(chosen.phFrozenMinutes, chosen.phFrozenChange);
    return watch.joinFreezes(StandOf(earlier), StandOf(later));
}

}  // namespace

void AddFrames(py::module_& m) {
    m.def("fit_header", &FitHeader, py::arg("command"), py::arg("columns"), py::arg("header"),
          py::arg("compensation") = "", py::arg("temperature") = kNaN, py::arg("ph_at") = "25",
          py::arg("agent") = "");
    m.def("run_frame", &RunFrame, py::arg("command"), py::arg("dose_at25"), py::arg("rows"),
          py::arg("inputs"), py::arg("decimal"), py::arg("tolerance"), py::arg("compensation"),
          py::arg("temperature"), py::arg("alpha"), py::arg("limits"), py::arg("ph_at"),
          py::arg("na") = py::none(), py::arg("meanwhile") = py::none(),
          py::arg("times") = py::none(), py::arg("agent") = "", py::arg("written") = py::none(),
          py::arg("refused") = py::none(), py::arg("headers") = py::none(),
          py::arg("meter") = py::none(), py::arg("progress") = py::none());
    m.def("meter_join_freezes", &MeterJoinFreezes, py::arg("earlier"), py::arg("later"),
          py::arg("limits"), py::arg("tolerance"));
    m.def("time_column", &TimeColumnOf, py::arg("header"), py::arg("first_row"));
    m.def("read_times", &ReadTimes, py::arg("header"), py::arg("first_row"), py::arg("dates"),
          py::arg("times_of_day") = py::none(), py::arg("na") = py::none());
}

}  // namespace korvela::python
