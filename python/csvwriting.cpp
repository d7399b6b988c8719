// korvela._korvela.write_csv: a frame's columns written as korvela-calc
// writes its files (its figures' digits, the separator and decimal sign
// asked for), whole or not at all (csv::WholeFile), so that an
// interrupted or failed write leaves no file that looks finished.
#include "python/csvwriting.h"

#include "python/pytext.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <date/date.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv.h"
#include "csv/wholefile.h"
#include "table/catalogue.h"
#include "table/rowwriter.h"

namespace py = pybind11;
namespace table = korvela::table;
namespace csv = korvela::csv;

namespace {

// Rows handled between two checks for Ctrl-C and two progress calls; it also bounds how much text
// is held at once. 150,000 rows go out as blocks of 65,536, 65,536 and 18,928.
constexpr std::size_t kBlockRows = 1 << 16;
// The smallest 64-bit integer is how numpy stores a missing time.
constexpr std::int64_t kNaT = std::numeric_limits<std::int64_t>::min();

// Says which of Column's members are filled: ColumnOf() sets it, and RowsOf() and AppendCell()
// choose by it.
enum class Kind { Number, Text, Codes, Time };

// One column as handed over, read without the GIL but for its text.
struct Column {
    Kind kind = Kind::Number;
    std::optional<table::Format> format;  // none: a number written exactly
    py::array_t<double, py::array::c_style | py::array::forcecast> numbers;
    py::array objects;
    // pandas' codes as they are, int8 for a few categories, wider for more:
    // read in place, never widened into a copy.
    py::array codes;
    // Indexed by code. EncodeNames() replaces the words with their bytes in the file's encoding
    // before any row is written.
    std::vector<std::string> categories;
    py::array_t<std::int64_t, py::array::c_style | py::array::forcecast> local;
    std::optional<py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>> offsets;
    // A block's text, gathered while the GIL is held.
    std::vector<std::string_view> text;
    // Holds the encoded strings that `text` points into. A deque does not move its elements as it
    // grows at the end; a vector would, and the views would dangle.
    std::deque<std::string> owned;
};

// A category's code, read at its width.
std::int64_t CodeAt(const py::array& codes, std::size_t row) {
    // Stepping by the item size needs an array without gaps, which ColumnOf() ensures by asking
    // for c_style.
    const void* at = static_cast<const char*>(codes.data()) + row * codes.itemsize();
    switch (codes.itemsize()) {
        case 1:
            return *static_cast<const std::int8_t*>(at);
        case 2:
            return *static_cast<const std::int16_t*>(at);
        case 4:
            return *static_cast<const std::int32_t*>(at);
        // ColumnOf() lets through only widths of 1, 2, 4 and 8 bytes, so this is the eight-byte
        // case.
        default:
            return *static_cast<const std::int64_t*>(at);
    }
}

// Writes the shortest digits that read back as the same double, so 0.1 stays "0.1"; NaN gives an
// empty cell. Such digits take at most 24 characters, so the buffer of 32 cannot run out.
void AppendExact(std::string& out, double value, bool comma) {
    if (std::isnan(value)) {
        return;
    }
    std::array<char, 32> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // `out` already holds earlier cells, whose points must stay; only what is appended from here
    // on gets the decimal comma.
    const std::size_t start = out.size();
    out.append(buffer.data(), written.ptr);
    if (comma) {
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
    }
}

// Writes exactly `digits` digits, with leading zeros: 7 in two digits is "07". The value must not
// be negative, and higher digits that do not fit are dropped.
void AppendDigits(std::string& out, long long value, int digits) {
    std::array<char, 24> buffer{};
    for (int i = digits - 1; i >= 0; --i) {
        buffer[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buffer.data(), static_cast<std::size_t>(digits));
}

// "2026-10-25 02:30:00+02:00": the wall-clock time, its fraction of a
// second where it has one, and the offset that tells the repeated hour.
void AppendTime(std::string& out, std::int64_t nanoseconds, const std::int64_t* offset) {
    if (nanoseconds == kNaT) {
        return;
    }
    constexpr std::int64_t kDay = 86'400'000'000'000;
    std::int64_t days = nanoseconds / kDay;
    std::int64_t rest = nanoseconds % kDay;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest; a day is
    // borrowed to mend it. One nanosecond before 1970 becomes day -1 with 86,399,999,999,999 left,
    // which is 1969-12-31 23:59:59.999999999.
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    const date::year_month_day ymd{date::sys_days{date::days{days}}};
    // Four digits are enough: 64-bit nanoseconds reach only from 1677 to 2262.
    AppendDigits(out, static_cast<int>(ymd.year()), 4);
    out += '-';
    AppendDigits(out, static_cast<unsigned>(ymd.month()), 2);
    out += '-';
    AppendDigits(out, static_cast<unsigned>(ymd.day()), 2);
    out += ' ';
    const std::int64_t seconds = rest / 1'000'000'000;
    AppendDigits(out, seconds / 3600, 2);
    out += ':';
    AppendDigits(out, seconds / 60 % 60, 2);
    out += ':';
    AppendDigits(out, seconds % 60, 2);
    // Trailing zeros go and leading ones stay: 50,000,000 ns is cut to 5 with two digits left,
    // hence ".05". The test for zero also keeps the loop below from running for ever.
    if (std::int64_t fraction = rest % 1'000'000'000; fraction != 0) {
        int digits = 9;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        out += '.';
        AppendDigits(out, fraction, digits);
    }
    if (offset != nullptr) {
        // The offset comes in seconds. The sign is written first and the parts are taken from the
        // magnitude: -12,600 s is -210 minutes, hence "-03:30".
        const std::int64_t minutes = *offset / 60;
        out += minutes < 0 ? '-' : '+';
        AppendDigits(out, std::abs(minutes) / 60, 2);
        out += ':';
        AppendDigits(out, std::abs(minutes) % 60, 2);
    }
}

// `text` (a str) in `encoding`, or ValueError naming the column it is in.
std::string Encoded(PyObject* text, const std::string& encoding, const std::string& name) {
    std::optional<std::string> out = EncodedAs(text, encoding);
    if (!out) {
        throw py::value_error(py::str("the column {!r} holds {!r}, which {} cannot write; "
                                      "write the file with encoding=\"utf-8\"")
                                  .format(name, py::handle(text), encoding)
                                  .cast<std::string>());
    }
    return std::move(*out);
}

// The text of a block of an object column in the file's encoding: str as it
// stands, None, NaN and pandas' NA empty, anything else its str().
void Gather(Column& column, std::size_t begin, std::size_t end, PyObject* na,
            const std::string& encoding, const std::string& name) {
    // Every view starts empty, so the cells skipped below come out as empty fields.
    column.text.assign(end - begin, std::string_view());
    // The previous block's strings can go: its rows were written before this call.
    column.owned.clear();
    // Only this exact spelling takes the way without a copy; any other goes through Encoded().
    const bool utf8 = encoding == "utf-8";
    auto* const* cells = static_cast<PyObject* const*>(column.objects.data());
    for (std::size_t i = begin; i < end; ++i) {
        PyObject* cell = cells[i];
        // None and NA are single objects, so comparing pointers is enough. The float check accepts
        // subclasses too, numpy's float64 among them.
        if (cell == Py_None || cell == na ||
            (PyFloat_Check(cell) && std::isnan(PyFloat_AS_DOUBLE(cell)))) {
            continue;
        }
        if (PyUnicode_Check(cell)) {
            // UTF-8 is the str's own, kept as long as the object.
            column.text[i - begin] =
                utf8 ? Utf8Of(cell) : column.owned.emplace_back(Encoded(cell, encoding, name));
        } else {
            // This str dies at the end of the loop's pass, so its text is copied into `owned` even
            // for UTF-8.
            const py::str text = py::str(py::handle(cell));
            column.text[i - begin] = column.owned.emplace_back(Encoded(text.ptr(), encoding, name));
        }
    }
}

// Called from several threads at once without the GIL, so it may only read the column and must not
// call into Python. `row` counts from the start of the table, but `text` holds one block, hence
// `row - begin`.
void AppendCell(std::string& out, const Column& column, std::size_t row, std::size_t begin,
                char delimiter, bool comma) {
    switch (column.kind) {
        case Kind::Number: {
            const double value = column.numbers.data()[row];
            if (column.format) {
                table::AppendFigure(out, *column.format, value, comma);
            } else {
                AppendExact(out, value, comma);
            }
            break;
        }
        case Kind::Text:
            csv::AppendField(out, column.text[row - begin], delimiter);
            break;
        case Kind::Codes: {
            const std::int64_t code = CodeAt(column.codes, row);
            // pandas gives a missing category the code -1; it and any code past the last word
            // leave the cell empty. The sign is tested before the cast, which would turn -1 into a
            // huge index.
            if (code >= 0 && static_cast<std::size_t>(code) < column.categories.size()) {
                csv::AppendField(out, column.categories[static_cast<std::size_t>(code)], delimiter);
            }
            break;
        }
        case Kind::Time:
            AppendTime(out, column.local.data()[row],
                       column.offsets ? column.offsets->data() + row : nullptr);
            break;
    }
}

// Reads a tuple of kind, values and a third item whose meaning goes with the kind: a figure
// format, the category words, or the UTC offsets or None. Needs the GIL.
Column ColumnOf(const py::tuple& given) {
    Column column;
    const auto kind = given[0].cast<std::string>();
    if (kind == "number") {
        column.kind = Kind::Number;
        // The cast converts other numeric types to double and gives an array without gaps, as the
        // plain indexing in AppendCell() needs.
        column.numbers = given[1].cast<decltype(column.numbers)>();
        const auto format = given[2].cast<std::string>();
        // Any word but these two leaves the format unset, and AppendCell() then writes the number
        // exactly.
        column.format = format == "ph"        ? std::optional(table::Format::Ph)
                        : format == "general" ? std::optional(table::Format::General)
                                              : std::nullopt;
    } else if (kind == "text") {
        column.kind = Kind::Text;
        column.objects = py::array::ensure(given[1], py::array::c_style);
        // ensure() returns an empty handle when it cannot convert, so that is tested before the
        // dtype is asked for.
        if (!column.objects || column.objects.dtype().kind() != 'O') {
            throw py::type_error("a text column is handed over as an object array");
        }
    } else if (kind == "codes") {
        column.kind = Kind::Codes;
        column.codes = py::array::ensure(given[1], py::array::c_style);
        // Kind 'i' is signed integers only; CodeAt() reads the codes as signed.
        if (!column.codes || column.codes.dtype().kind() != 'i' ||
            (column.codes.itemsize() != 1 && column.codes.itemsize() != 2 &&
             column.codes.itemsize() != 4 && column.codes.itemsize() != 8)) {
            throw py::type_error("categories are handed over as an array of integer codes");
        }
        column.categories = given[2].cast<std::vector<std::string>>();
    } else {
        // Any other kind word is taken as time.
        column.kind = Kind::Time;
        column.local = given[1].cast<decltype(column.local)>();
        if (!given[2].is_none()) {
            column.offsets = given[2].cast<decltype(column.local)>();
        }
    }
    return column;
}

py::ssize_t RowsOf(const Column& column) {
    switch (column.kind) {
        case Kind::Number:
            return column.numbers.size();
        case Kind::Text:
            return column.objects.size();
        case Kind::Codes:
            return column.codes.size();
        case Kind::Time:
            return column.local.size();
    }
    return 0;
}

// A write that failed, and the system's reason (errno; 0 for none); thrown
// where the GIL may not be held, raised where it is.
struct Failure {
    int error = 0;
    std::string what;
};

// The file, whole or not at all; a failure thrown as one.
class Staged {
public:
    explicit Staged(const std::string& path) : m_file(path) {
        if (!m_file.opened()) {
            Fail("cannot be written");
        }
    }
    void write(std::string_view text) {
        if (!m_file.write(text)) {
            Fail("could not be written whole");
        }
    }
    // To be called last, after every write; WriteStaged() gets here only if nothing before it
    // threw.
    void commit() {
        if (!m_file.commit()) {
            Fail("could not be written whole");
        }
    }

private:
    // A nonzero error makes WriteCsv() raise OSError from that number; with 0 the file's own
    // problem() text becomes the message of a ValueError.
    [[noreturn]] void Fail(const char* what) const {
        // A reason of the file's own (a folder, hard links) says more.
        throw Failure{m_file.error(),
                      m_file.error() != 0 ? m_file.path() + ": " + what : m_file.problem()};
    }

    csv::WholeFile m_file;
};

// The header in `encoding`, the columns' words put in it too.
std::vector<std::string> EncodeNames(const std::vector<std::string>& names,
                                     std::vector<Column>& columns, const std::string& encoding) {
    std::vector<std::string> header;
    for (std::size_t j = 0; j < names.size(); ++j) {
        header.push_back(Encoded(py::str(names[j]).ptr(), encoding, names[j]));
        // Each word is encoded once here instead of once a row. The words are overwritten, so a
        // second pass would take encoded bytes for UTF-8.
        for (std::string& word : columns[j].categories) {
            word = Encoded(py::str(word).ptr(), encoding, names[j]);
        }
    }
    return header;
}

// The header, the words and the text cells are written in `encoding`.
void WriteStaged(const std::string& path, const std::vector<std::string>& names,
                 const py::list& given, const std::string& separator, const std::string& decimal,
                 const py::handle na, const py::handle progress, const std::string& encoding) {
    // All arguments and column lengths are checked before the file is opened, so a refused call
    // does not touch the path.
    if (separator.size() != 1 ||
        std::string_view(",;\t|").find(separator[0]) == std::string_view::npos) {
        throw py::value_error("sep: \",\", \";\", a tab or \"|\", not \"" + separator + "\"");
    }
    if (decimal != "," && decimal != ".") {
        throw py::value_error("decimal: \",\" or \".\", not \"" + decimal + "\"");
    }
    const char delimiter = separator[0];
    const bool comma = decimal == ",";
    // With both a comma, 7,5 would read as two cells.
    if (comma && delimiter == ',') {
        throw py::value_error("decimal=\",\" needs a separator other than the comma: sep=\";\"");
    }
    std::vector<Column> columns;
    for (const py::handle column : given) {
        columns.push_back(ColumnOf(column.cast<py::tuple>()));
    }
    // EncodeNames() walks names and columns by one index, so the counts must agree before it is
    // called.
    if (columns.size() != names.size()) {
        throw py::value_error("a name is needed for every column");
    }
    const std::vector<std::string> header = EncodeNames(names, columns, encoding);
    const std::size_t rows = columns.empty() ? 0 : static_cast<std::size_t>(RowsOf(columns[0]));
    for (const Column& column : columns) {
        if (static_cast<std::size_t>(RowsOf(column)) != rows) {
            throw py::value_error("the columns differ in length");
        }
    }
    Staged file(path);
    std::string line;
    for (std::size_t j = 0; j < header.size(); ++j) {
        if (j > 0) {
            line += delimiter;
        }
        csv::AppendField(line, header[j], delimiter);
    }
    // Newlines, delimiters and figures go in as plain ASCII bytes beside the encoded text, so the
    // encoding has to be one that leaves ASCII as it is.
    line += '\n';
    file.write(line);
    constexpr std::size_t kPieces = 64;
    std::vector<std::string> pieces(kPieces);
    for (std::size_t begin = 0; begin < rows; begin += kBlockRows) {
        const std::size_t end = std::min(rows, begin + kBlockRows);
        // Python objects are read here, one column after another, while the GIL is held; the
        // threads below see only the views left in `text`.
        for (std::size_t j = 0; j < columns.size(); ++j) {
            if (columns[j].kind == Kind::Text) {
                Gather(columns[j], begin, end, na.ptr(), encoding, names[j]);
            }
        }
        {
            // No Python call may be made in this scope. If a write throws Failure, unwinding takes
            // the GIL back before WriteCsv() catches it and raises.
            const py::gil_scoped_release released;
            // Rounded up, so that the pieces cover the block: a full one gives 1,024 rows each.
            // With 100 rows the step is 2, pieces 0 to 49 take them all, and the rest start at or
            // past `end` and stay empty.
            const std::size_t step = (end - begin + kPieces - 1) / kPieces;
            // Each task writes to its own string and only reads the columns, so no lock is needed.
            tbb::parallel_for(std::size_t{0}, kPieces, [&](std::size_t p) {
                std::string& out = pieces[p];
                // Needed for pieces without rows too: in a short last block they would otherwise
                // repeat the previous block's text. The memory is kept for reuse.
                out.clear();
                const std::size_t from = begin + p * step;
                const std::size_t to = std::min(end, from + step);
                for (std::size_t row = from; row < to; ++row) {
                    for (std::size_t j = 0; j < columns.size(); ++j) {
                        if (j > 0) {
                            out += delimiter;
                        }
                        AppendCell(out, columns[j], row, begin, delimiter, comma);
                    }
                    out += '\n';
                }
            });
            // Written in the order of the pieces, whichever task finished first, so the rows keep
            // their order.
            for (const std::string& piece : pieces) {
                file.write(piece);
            }
        }
        // Python handles Ctrl-C only when asked, and this loop runs no Python code of its own.
        // Throwing here leaves before commit().
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
        if (!progress.is_none()) {
            // Given the rows written so far and the total. An exception raised by the callback
            // also ends the write without a commit.
            progress(end, rows);
        }
    }
    {
        const py::gil_scoped_release released;
        file.commit();
    }
}

// OSError as Python's own open() raises it (FileNotFoundError for a folder
// that is not there), naming the path.
void WriteCsv(const std::string& path, const std::vector<std::string>& header,
              const py::list& given, const std::string& separator, const std::string& decimal,
              const py::handle na, const py::handle progress, const std::string& encoding) {
    try {
        WriteStaged(path, header, given, separator, decimal, na, progress, encoding);
    } catch (const Failure& failure) {
        if (failure.error == 0) {
            throw py::value_error(failure.what);
        }
        // Set directly before the call that reads it, since other calls in between could change
        // errno.
        errno = failure.error;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        // The Python exception is already set; this throw carries it through the C++ frames to
        // pybind11.
        throw py::error_already_set();
    }
}

}  // namespace

void AddCsvWriting(py::module_& m) {
    m.def("write_csv", &WriteCsv, py::arg("path"), py::arg("header"), py::arg("columns"),
          py::arg("sep") = ",", py::arg("decimal") = ".", py::arg("na") = py::none(),
          py::arg("progress") = py::none(), py::arg("encoding") = "utf-8");
    // Gives a column name's figure format as a word, or None if it has none. "ph" and "general"
    // are the words ColumnOf() knows for a number column.
    m.def(
        "output_format",
        [](const std::string& name) -> py::object {
            const auto format = table::OutputFormat(name);
            if (!format) {
                return py::none();
            }
            switch (*format) {
                case table::Format::Ph:
                    return py::str("ph");
                case table::Format::General:
                    return py::str("general");
                case table::Format::Verdict:
                    return py::str("verdict");
                case table::Format::Finding:
                    return py::str("finding");
            }
            return py::none();
        },
        py::arg("name"));
}
