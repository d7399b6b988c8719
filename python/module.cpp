// korvela._korvela: the cycle chemistry over numpy arrays. The Python side
// (korvela/__init__.py) checks and broadcasts the arguments; here each
// calculation runs over flat float64 arrays without the GIL, on every core.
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
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "table/batch.h"
#include "table/columns.h"
#include "table/deviations.h"

namespace py = pybind11;
namespace cycle = korvela::cycle;

namespace {

using Array = py::array_t<double, py::array::c_style>;

// An input of the numpy functions: one value, or an array of the broadcast
// shape, typically np.broadcast_to's view, whose strides are 0 along the axes
// it is broadcast on, so that no input is copied to the full size.
using Input = py::array_t<double, py::array::forcecast>;

// The inputs over the broadcast shape: each one's strides in elements.
template <std::size_t In>
struct Layout {
    std::vector<py::ssize_t> shape;
    std::size_t size = 1;
    std::array<const double*, In> data{};
    std::array<std::vector<py::ssize_t>, In> strides;
};

template <std::size_t In>
Layout<In> LayoutOf(const std::vector<py::ssize_t>& shape, const std::array<Input, In>& inputs) {
    Layout<In> layout;
    layout.shape = shape;
    for (const py::ssize_t extent : shape) {
        layout.size *= static_cast<std::size_t>(extent);
    }
    for (std::size_t k = 0; k < In; ++k) {
        const Input& input = inputs[k];
        layout.data[k] = input.data();
        layout.strides[k].assign(shape.size(), 0);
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
            layout.strides[k][d] =
                shape[d] == 1 ? 0 : input.strides(axis) / static_cast<py::ssize_t>(sizeof(double));
        }
    }
    return layout;
}

// Walks the elements in C order from the `first`, keeping each input's
// offset, as numpy's own iterators do.
template <std::size_t In>
class Cursor {
public:
    Cursor(const Layout<In>& layout, std::size_t first)
        : layout_(layout), index_(layout.shape.size(), 0) {
        for (std::size_t d = index_.size(); d-- > 0;) {
            const auto extent = static_cast<std::size_t>(layout.shape[d]);
            index_[d] = static_cast<py::ssize_t>(first % extent);
            first /= extent;
        }
        for (std::size_t k = 0; k < In; ++k) {
            for (std::size_t d = 0; d < index_.size(); ++d) {
                offset_[k] += index_[d] * layout.strides[k][d];
            }
        }
    }

    double operator[](std::size_t k) const { return layout_.data[k][offset_[k]]; }

    void next() {
        for (std::size_t d = index_.size(); d-- > 0;) {
            for (std::size_t k = 0; k < In; ++k) {
                offset_[k] += layout_.strides[k][d];
            }
            if (++index_[d] < layout_.shape[d]) {
                return;
            }
            for (std::size_t k = 0; k < In; ++k) {
                offset_[k] -= layout_.strides[k][d] * layout_.shape[d];
            }
            index_[d] = 0;
        }
    }

private:
    const Layout<In>& layout_;
    std::vector<py::ssize_t> index_;
    std::array<py::ssize_t, In> offset_{};
};

// The refused elements, by index, with the reason the command would give.
using Refusals = std::vector<std::pair<std::size_t, std::string>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kGrain = 2048;
// Rows a frame is read and computed in at a time.
constexpr std::size_t kBlock = std::size_t{1} << 14;

// Computes every element of the broadcast `shape`, in C order, into flat
// outputs.
template <std::size_t In, std::size_t Out, typename Compute>
py::tuple Run(const std::vector<py::ssize_t>& shape, const std::array<Input, In>& inputs,
              Compute compute) {
    const Layout<In> layout = LayoutOf(shape, inputs);
    const std::size_t n = layout.size;
    std::array<Array, Out> outputs;
    std::array<double*, Out> results{};
    for (std::size_t j = 0; j < Out; ++j) {
        outputs[j] = Array(static_cast<py::ssize_t>(n));
        results[j] = outputs[j].mutable_data();
    }
    Refusals refused;
    {
        py::gil_scoped_release release;
        std::mutex merge;
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, n, kGrain),
            [&](const tbb::blocked_range<std::size_t>& range) {
                Refusals mine;
                std::array<double, In> in{};
                Cursor<In> at(layout, range.begin());
                for (std::size_t i = range.begin(); i != range.end(); ++i, at.next()) {
                    for (std::size_t k = 0; k < In; ++k) {
                        in[k] = at[k];
                    }
                    std::array<double, Out> out{};
                    try {
                        out = compute(in);
                    } catch (const std::exception& e) {
                        out.fill(kNaN);
                        mine.emplace_back(i, e.what());
                    }
                    for (std::size_t j = 0; j < Out; ++j) {
                        results[j][i] = out[j];
                    }
                }
                if (!mine.empty()) {
                    const std::lock_guard<std::mutex> lock(merge);
                    refused.insert(refused.end(), std::make_move_iterator(mine.begin()),
                                   std::make_move_iterator(mine.end()));
                }
            });
    }
    std::vector<std::size_t> where;
    std::vector<std::string> why;
    where.reserve(refused.size());
    why.reserve(refused.size());
    for (auto& [index, reason] : refused) {
        where.push_back(index);
        why.push_back(std::move(reason));
    }
    py::tuple figures(Out);
    for (std::size_t j = 0; j < Out; ++j) {
        figures[j] = outputs[j];
    }
    return py::make_tuple(figures, where, why);
}

py::tuple Sample(const std::vector<py::ssize_t>& shape, const std::array<Input, 7>& in) {
    return Run<7, 8>(shape, in, [](const std::array<double, 7>& v) {
        const auto r = cycle::Sample({v[0], v[1], v[2], v[3], v[4], v[5]}, v[6]);
        return std::array<double, 8>{r.ph,      r.ph25,    r.scUsCm,  r.ccUsCm,
                                     r.dccUsCm, r.scTUsCm, r.ccTUsCm, r.dccTUsCm};
    });
}

py::tuple Dose(const std::vector<py::ssize_t>& shape, const std::array<Input, 7>& in, bool at25) {
    const auto target = at25 ? cycle::TargetAt::Reference : cycle::TargetAt::SampleTemperature;
    return Run<7, 9>(shape, in, [target](const std::array<double, 7>& v) {
        const auto r = cycle::Dose(v[0], {0, v[1], v[2], v[3], v[4], v[5]}, v[6], target);
        return std::array<double, 9>{r.nh3Ppb,  r.scUsCm,   r.ccUsCm, r.dccUsCm, r.scTUsCm,
                                     r.ccTUsCm, r.dccTUsCm, r.ph,     r.ph25};
    });
}

korvela::table::ReadingCompensations CompensationsNamed(const std::string& text) {
    std::string problem;
    const auto how = korvela::table::ReadingCompensationsNamed(text, &problem);
    if (!how) {
        throw py::value_error("compensation: " + problem);
    }
    return *how;
}

// Where a compensated reading was taken: its own temperature, else the
// common one; NaN for neither, which such a reading cannot do without.
cycle::Taken TakenOf(double own, double common, const cycle::Compensation& how) {
    const double t = std::isnan(own) ? common : own;
    if (std::isnan(t) && how.kind != cycle::Compensation::Kind::Reference) {
        throw cycle::InputError("missing: temperature_c");
    }
    return {t, how};
}

// SC, CC, DCC, N2H4 and Na first, as both calculations from readings take
// them, then the common temperature and each reading's own from `at`; a DCC
// that is NaN was not measured, as an empty cell in a file.
template <std::size_t In>
cycle::ConductivityResult FromReadings(const std::array<double, In>& v, std::size_t at,
                                       const korvela::table::ReadingCompensations& how) {
    const std::optional<double> dcc = std::isnan(v[2]) ? std::nullopt : std::optional(v[2]);
    cycle::Measured m{v[0], v[1], dcc, v[3], v[4]};
    m.sc = TakenOf(v[at + 1], v[at], how.sc);
    m.cc = TakenOf(v[at + 2], v[at], how.cc);
    m.dcc = dcc ? TakenOf(v[at + 3], v[at], how.dcc) : cycle::Taken{};
    return cycle::FromConductivity(m);
}

py::tuple FromConductivity(const std::vector<py::ssize_t>& shape, const std::array<Input, 9>& in,
                           const std::string& compensation) {
    const auto how = CompensationsNamed(compensation);
    return Run<9, 6>(shape, in, [how](const std::array<double, 9>& v) {
        const auto r = FromReadings(v, 5, how);
        return std::array<double, 6>{r.nh3Ppb, r.co2Ppb, r.clPpb, r.ph, r.phShortcut, r.phT};
    });
}

// What each analyser algorithm shows at 25 °C for a raw reading at a
// temperature: NaCl, HCl, NH3 and linear with `alpha`.
py::tuple Compensate(const std::vector<py::ssize_t>& shape, const std::array<Input, 2>& in,
                     double alpha) {
    using Kind = cycle::Compensation::Kind;
    return Run<2, 4>(shape, in, [alpha](const std::array<double, 2>& v) {
        return std::array<double, 4>{cycle::Compensate(v[0], v[1], {Kind::NaCl}).value(),
                                     cycle::Compensate(v[0], v[1], {Kind::Hcl}).value(),
                                     cycle::Compensate(v[0], v[1], {Kind::Nh3}).value(),
                                     cycle::Compensate(v[0], v[1], {Kind::Linear, alpha}).value()};
    });
}

// A deviation's verdict against the tolerance, by korvela-calc check's own
// rules, as its code over korvela.VERDICTS ("ok", "high", "low"), -1 where
// there is nothing to judge: pandas' categorical codes.
int VerdictCode(double deviation, double tolerance) {
    using korvela::table::Verdict;
    if (std::isnan(deviation)) {
        return -1;
    }
    const Verdict verdict = korvela::table::VerdictOf(deviation, tolerance);
    return verdict == Verdict::Ok ? 0 : verdict == Verdict::High ? 1 : 2;
}

// From-conductivity's figures, then the measured pH (NaN: none measured) less
// the calculated one and its verdict's code.
py::tuple Check(const std::vector<py::ssize_t>& shape, const std::array<Input, 10>& in,
                double tolerance, const std::string& compensation) {
    const auto how = CompensationsNamed(compensation);
    return Run<10, 7>(shape, in, [tolerance, how](const std::array<double, 10>& v) {
        const double measured = korvela::table::CheckedMeasuredPh(v[5]);
        const auto r = FromReadings(v, 6, how);
        const double deviation = measured - r.ph;
        return std::array<double, 7>{r.nh3Ppb,
                                     r.co2Ppb,
                                     r.clPpb,
                                     r.ph,
                                     r.phShortcut,
                                     deviation,
                                     static_cast<double>(VerdictCode(deviation, tolerance))};
    });
}

namespace table = korvela::table;
namespace csv = korvela::csv;

csv::DecimalSign SignNamed(const std::string& decimal) {
    const csv::DecimalSign sign = csv::DecimalSignNamed(decimal);
    if (sign == csv::DecimalSign::Undecided && !decimal.empty()) {
        throw py::value_error("decimal: \",\" or \".\", not \"" + decimal + "\"");
    }
    return sign;
}

table::Calculation CalculationOf(const std::string& command) {
    const auto calculation = table::CalculationNamed(command);
    if (!calculation) {
        throw py::value_error("no calculation " + command);
    }
    return *calculation;
}

// The columns a calculation reads, as (name, kind, fallback) with kind 0 a
// column it needs, 1 one with a fallback, 2 a measurement that may be
// absent; and the columns it writes.
py::tuple Columns(const std::string& command, bool doseAt25) {
    const table::Calculation calculation = CalculationOf(command);
    py::list inputs;
    for (const table::InputColumn& c : table::InputColumns(calculation, doseAt25)) {
        inputs.append(py::make_tuple(std::string(c.name), static_cast<int>(c.kind), c.fallback));
    }
    py::list outputs;
    for (const table::OutputColumn& column : table::OutputColumns(calculation, doseAt25)) {
        outputs.append(std::string(column.name));
    }
    return py::make_tuple(inputs, outputs);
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
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(cell, &size);
            if (utf8 == nullptr) {
                throw py::error_already_set();
            }
            out.text[i] = std::string_view(utf8, static_cast<std::size_t>(size));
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
    FrameInputs(const py::list& inputs, py::handle na) : na_(na) {
        for (const py::handle input : inputs) {
            Input& in = inputs_.emplace_back();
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
        for (Slot& slot : slots_) {
            slot.cells.resize(inputs_.size());
            slot.columns.resize(inputs_.size());
        }
    }

    // The columns' rows [begin, end) in one of the three slots, valid until
    // that slot is read again. Needs the GIL.
    std::span<const table::CellColumn> read(std::size_t begin, std::size_t end, int which) {
        Slot& slot = slots_[which];
        for (std::size_t k = 0; k < inputs_.size(); ++k) {
            const Input& in = inputs_[k];
            table::CellColumn& column = slot.columns[k];
            column = {};
            if (in.numbers) {
                Fits(in.numbers->size(), end);
                column.numbers = {in.numbers->data() + begin, end - begin};
            } else if (in.objects) {
                Fits(in.objects->size(), end);
                TextCells& cells = slot.cells[k];
                GatherCells(static_cast<PyObject* const*>(in.objects->data()) + begin, end - begin,
                            na_.ptr(), cells);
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
    };
    struct Slot {
        std::vector<TextCells> cells;
        std::vector<table::CellColumn> columns;
    };
    std::vector<Input> inputs_;
    std::array<Slot, 3> slots_;
    py::handle na_;
};

// The rows not computed, for Python: their indices and reasons.
struct FrameErrors {
    std::vector<std::size_t> where;
    std::vector<std::string> why;

    void add(std::size_t first, std::vector<table::RowError>& errors) {
        for (table::RowError& error : errors) {
            where.push_back(first + error.row);
            why.push_back(std::move(error.reason));
        }
    }
};

// Computes the frame's rows into `places` block by block. Two blocks are in
// flight, so that the worker threads go from one to the next without waiting,
// while this thread reads the one after, which needs the GIL.
class FrameRun {
public:
    FrameRun(table::Calculation calculation, FrameInputs& frame, std::size_t rows,
             const std::vector<double*>& places, const table::ColumnOptions& options)
        : calculation_(calculation),
          frame_(frame),
          rows_(rows),
          places_(places),
          options_(options) {}

    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // Never leaves a block computing over memory that is being unwound. A
    // run that ends normally has waited for every block already; one that
    // is unwound has an exception of its own to report, so a block's own is
    // let go.
    // The blocks never call into Python, so this waits holding the GIL.
    ~FrameRun() {
        for (Flight& flight : flights_) {
            try {
                flight.computing.wait();
            } catch (...) {  // NOLINT(bugprone-empty-catch)
            }
        }
    }

    // Runs `meanwhile` (if not None) once the first block is computing.
    FrameErrors run(const py::handle meanwhile, py::object& besides) {
        const std::size_t blocks = (rows_ + kBlock - 1) / kBlock;
        for (std::size_t k = 0; k < blocks; ++k) {
            start(k);
            if (k == 0 && !meanwhile.is_none()) {
                besides = meanwhile();
            }
            if (k > 0) {
                finish(k - 1);
            }
        }
        if (blocks > 0) {
            finish(blocks - 1);
        }
        return std::move(said_);
    }

private:
    static constexpr std::size_t kFlights = 3;  // two computing, one being read

    struct Flight {
        tbb::task_group computing;
        std::vector<table::RowError> errors;
    };

    void start(std::size_t k) {
        const std::size_t begin = k * kBlock;
        const std::size_t end = std::min(rows_, begin + kBlock);
        Flight& flight = flights_[k % kFlights];
        const std::span<const table::CellColumn> columns =
            frame_.read(begin, end, static_cast<int>(k % kFlights));
        std::vector<double*> block(places_.size());
        for (std::size_t j = 0; j < places_.size(); ++j) {
            block[j] = places_[j] + begin;
        }
        flight.computing.run([this, &flight, columns, block = std::move(block), n = end - begin] {
            flight.errors = table::RunColumns(calculation_, columns, n, block, options_);
        });
    }

    void finish(std::size_t k) {
        Flight& flight = flights_[k % kFlights];
        {
            const py::gil_scoped_release release;
            flight.computing.wait();
        }
        said_.add(k * kBlock, flight.errors);
    }

    table::Calculation calculation_;
    FrameInputs& frame_;
    std::size_t rows_;
    const std::vector<double*>& places_;
    const table::ColumnOptions& options_;
    std::array<Flight, kFlights> flights_;
    FrameErrors said_;
};

// The verdicts of the check's deviations as pandas' categorical codes.
py::array_t<std::int8_t> VerdictCodes(const double* deviation, std::size_t n, double tolerance) {
    py::array_t<std::int8_t> codes(static_cast<py::ssize_t>(n));
    std::int8_t* code = codes.mutable_data();
    for (std::size_t i = 0; i < n; ++i) {
        code[i] = static_cast<std::int8_t>(VerdictCode(deviation[i], tolerance));
    }
    return codes;
}

// A calculation over a frame's columns, korvela-calc's row by row: each input
// in the catalogue's order is None (the frame lacks it), a float64 array (NaN
// an empty cell) or an object array of cells, where `na` (pandas' NA) is empty. Gives the output
// columns, the rows not computed as (rows, reasons), for the check its
// verdicts' codes, and what `meanwhile` gave: a callable run while the rows
// are computed, for the caller's own work that needs the GIL.
py::tuple RunFrame(const std::string& command, bool doseAt25, std::size_t rows,
                   const py::list& inputs, const std::string& decimal, double tolerance,
                   const std::string& compensation, double temperature, double alpha,
                   const py::handle na, const py::handle meanwhile) {
    const table::Calculation calculation = CalculationOf(command);
    FrameInputs frame(inputs, na);
    std::vector<std::string> names;
    for (const table::InputColumn& column : table::InputColumns(calculation, doseAt25)) {
        names.emplace_back(column.name);
    }
    table::ColumnOptions options;
    options.doseAt25 = doseAt25;
    options.compensation = CompensationsNamed(compensation);
    options.temperature = temperature;
    options.alpha = alpha;
    options.decimal = SignNamed(decimal);
    options.decimalHint = "decimal=";
    if (options.decimal == csv::DecimalSign::Undecided) {
        csv::DecimalVote vote;
        for (std::size_t begin = 0; begin < rows && !vote.contradicted(); begin += kBlock) {
            const std::size_t end = std::min(rows, begin + kBlock);
            table::VoteOn(vote, frame.read(begin, end, 0), names, begin);
        }
        if (vote.contradicted()) {
            throw py::value_error("the numbers carry both decimal signs: " + vote.commaCell() +
                                  " and " + vote.pointCell() +
                                  "; say which with decimal=\",\" or decimal=\".\"");
        }
        options.decimal = vote.decided();
    }
    const auto outputs = table::OutputColumns(calculation, doseAt25);
    py::list figures;
    std::vector<double*> places;
    const bool checks = calculation == table::Calculation::Check;
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        // The check's verdict column holds the deviation again, from which
        // the verdicts' codes are drawn: it shares the deviation's array.
        if (checks && j == table::PlaceOf(table::CheckOut::PhCheck)) {
            places.push_back(places[table::PlaceOf(table::CheckOut::PhDeviation)]);
            figures.append(py::none());
            continue;
        }
        Array column(static_cast<py::ssize_t>(rows));
        places.push_back(column.mutable_data());
        figures.append(column);
    }
    py::object besides = py::none();
    FrameErrors errors =
        FrameRun(calculation, frame, rows, places, options).run(meanwhile, besides);
    if (rows == 0 && !meanwhile.is_none()) {
        besides = meanwhile();
    }
    py::object verdicts = py::none();
    if (checks) {
        verdicts = VerdictCodes(places[table::PlaceOf(table::CheckOut::PhCheck)], rows, tolerance);
    }
    return py::make_tuple(figures, py::make_tuple(errors.where, errors.why), verdicts, besides);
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

// korvela-calc's objection to a --column mapping, or "".
std::string MappingProblem(const std::string& command,
                           const std::map<std::string, std::string, std::less<>>& columns,
                           const std::vector<std::string>& header) {
    return table::MappingProblem(CalculationOf(command), columns, header);
}

}  // namespace

PYBIND11_MODULE(_korvela, m) {
    m.doc() = "The cycle chemistry over flat float64 arrays; use the korvela package.";
    m.attr("__version__") = KORVELA_VERSION;
    m.def("sample", &Sample, py::arg("shape"), py::arg("inputs"));
    m.def("dose", &Dose, py::arg("shape"), py::arg("inputs"), py::arg("at25"));
    m.def("from_conductivity", &FromConductivity, py::arg("shape"), py::arg("inputs"),
          py::arg("compensation"));
    m.def("compensate", &Compensate, py::arg("shape"), py::arg("inputs"), py::arg("alpha"));
    m.def("columns", &Columns, py::arg("command"), py::arg("dose_at25") = false);
    m.def("mapping_problem", &MappingProblem, py::arg("command"), py::arg("columns"),
          py::arg("header"));
    m.def("run_frame", &RunFrame, py::arg("command"), py::arg("dose_at25"), py::arg("rows"),
          py::arg("inputs"), py::arg("decimal"), py::arg("tolerance"), py::arg("compensation"),
          py::arg("temperature"), py::arg("alpha"), py::arg("na") = py::none(),
          py::arg("meanwhile") = py::none());
    m.def("deviation_quantiles", &DeviationQuantiles, py::arg("deviations"));
    m.def("check", &Check, py::arg("shape"), py::arg("inputs"), py::arg("tolerance"),
          py::arg("compensation"));
    // The check's default tolerance, korvela-calc's and the windows'.
    m.attr("PH_TOLERANCE") = korvela::table::kPhTolerance;
}
