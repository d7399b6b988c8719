// korvela._korvela.read_export: a historian export read by the C++ readers
// the command and the trend window read it with, handed to Python as
// arrays, without the GIL while it reads, stoppable with Ctrl+C.
#include "python/exportreading.h"

#include "python/pytext.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csv/readwatch.h"
#include "table/catalogue.h"
#include "trend/export.h"
#include "trend/timestamps.h"
#include "trend/zone.h"

namespace py = pybind11;
namespace trend = korvela::trend;
namespace csv = korvela::csv;

namespace {

// The vector's memory handed to numpy as it is, freed with the array.
template <typename T>
py::array_t<T> Owned(std::vector<T>&& values) {
    auto* owned = new std::vector<T>(std::move(values));
    const py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), free);
}

// The text of a file in its encoding (a Python codec's name, one that
// writes ASCII as ASCII: the reader looks for separators and digits in
// bytes). Bytes that are no text of it are refused with the file, the cell
// and what to say, never replaced: a header that reads "Leitf?higkeit" would
// name no column the user asks for, and a state read wrongly is kept wrong.
class FileText {
public:
    FileText(std::string path, std::string encoding)
        : m_path(std::move(path)), m_encoding(std::move(encoding)) {}

    // `where` says what the bytes are ("the header", "the column "Tag"").
    py::str operator()(std::string_view bytes, const std::string& where) const {
        std::optional<py::str> text = DecodedAs(bytes, m_encoding);
        if (!text) {
            throw py::value_error(
                py::str("{}: {} holds {!r}, which is no {} text; say the file's encoding with "
                        "encoding=, such as encoding=\"cp1252\" for a Windows export")
                    .format(m_path, where, py::bytes(bytes.data(), bytes.size()), m_encoding)
                    .cast<std::string>());
        }
        return std::move(*text);
    }

    // The tags asked for, as the file writes them.
    std::map<std::string, std::string> asked(
        const std::map<std::string, std::string>& columns) const {
        std::map<std::string, std::string> written;
        for (const auto& [name, header] : columns) {
            std::optional<std::string> bytes = EncodedAs(py::str(header).ptr(), m_encoding);
            if (!bytes) {
                throw py::value_error("columns: \"" + header + "\" cannot be written in " +
                                      m_encoding + ", so no header of the file is it");
            }
            written.emplace(name, std::move(*bytes));
        }
        return written;
    }

    // A message of the reader's, which may quote the file's bytes.
    [[noreturn]] void refuse(std::string_view message) const {
        PyObject* text = PyUnicode_Decode(message.data(), static_cast<Py_ssize_t>(message.size()),
                                          m_encoding.c_str(), "replace");
        if (text == nullptr) {
            throw py::error_already_set();
        }
        throw py::value_error(py::reinterpret_steal<py::str>(text).cast<std::string>());
    }

private:
    std::string m_path;
    std::string m_encoding;
};

py::array Objects(const std::vector<std::string>& cells, const FileText& text,
                  const std::string& where) {
    py::array out = py::module_::import("numpy").attr("empty")(cells.size(), "O");
    auto** slots = static_cast<PyObject**>(out.mutable_data());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        PyObject* none = slots[i];
        slots[i] = text(cells[i], where).release().ptr();
        Py_XDECREF(none);
    }
    return out;
}

std::string SignName(csv::DecimalSign sign) {
    return sign == csv::DecimalSign::Comma ? "," : sign == csv::DecimalSign::Point ? "." : "";
}

// Which part of a file to read: whole lines, those starting in [start, end),
// and the lines before them that set the clock.
struct Part {
    std::string text;
    std::string before;
    bool atStart = true;
};

// `headLines`: the header and the header lines under it, which belong to
// the part that begins the file.
Part ReadPart(const std::string& path, std::uint64_t start, std::uint64_t end,
              std::size_t headLines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw py::value_error(path + ": cannot be read");
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    end = std::min(end, size);
    const auto lineAfter = [&in, size](std::uint64_t at) {
        // The first line that starts at or after `at`.
        if (at == 0 || at >= size) {
            return std::min(at, size);
        }
        in.clear();
        in.seekg(static_cast<std::streamoff>(at - 1));
        std::string skipped;
        std::getline(in, skipped);
        return in ? static_cast<std::uint64_t>(in.tellg()) : size;
    };
    in.clear();
    in.seekg(0);
    std::string line;
    for (std::size_t i = 0; i < headLines && std::getline(in, line); ++i) {
    }
    const std::uint64_t rows = in ? static_cast<std::uint64_t>(in.tellg()) : size;
    const auto clamped = [rows](std::uint64_t at) { return at == 0 ? 0 : std::max(at, rows); };
    Part part;
    const std::uint64_t from = lineAfter(clamped(start));
    const std::uint64_t to = lineAfter(clamped(end));
    part.atStart = from == 0;
    const auto take = [&in](std::uint64_t at, std::uint64_t length, std::string& into) {
        into.resize(length);
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(into.data(), static_cast<std::streamsize>(length));
        into.resize(static_cast<std::size_t>(in.gcount()));
    };
    if (to > from) {
        take(from, to - from, part.text);
    }
    // A megabyte before is more than an hour of rows a historian writes.
    constexpr std::uint64_t kBefore = 1 << 20;
    if (from > 0) {
        const std::uint64_t back = from > kBefore ? from - kBefore : 0;
        take(back, from - back, part.before);
    }
    return part;
}

trend::ExportOptions OptionsOf(const std::map<std::string, std::string>& columns,
                               const std::string& decimal, int dayFirst, const std::string& zone) {
    trend::ExportOptions options;
    options.columns.insert(columns.begin(), columns.end());
    options.decimal = csv::DecimalSignNamed(decimal);
    if (!decimal.empty() && options.decimal == csv::DecimalSign::Undecided) {
        throw py::value_error("decimal: \",\" or \".\", not \"" + decimal + "\"");
    }
    options.slashed = dayFirst < 0    ? trend::DayOrder::Undecided
                      : dayFirst == 0 ? trend::DayOrder::MonthFirst
                                      : trend::DayOrder::DayFirst;
    if (!zone.empty()) {
        options.zone = trend::Zone::Named(zone);
        if (!options.zone) {
            throw py::value_error("zone: \"" + zone +
                                  "\" is neither a zone of the tz database (\"Europe/Berlin\") "
                                  "nor an offset from UTC (\"UTC+01:00\")");
        }
    }
    return options;
}

// Runs `read` on a thread of its own while this one, holding the GIL, looks
// for Ctrl+C and reports progress: a reading of millions of rows stops
// within a tenth of a second of being asked.
template <typename Read>
trend::Export Watched(Read read, const py::handle progress, std::uint64_t total,
                      const FileText& text) {
    std::atomic<bool> cancel = false;
    std::atomic<std::uint64_t> bytes = 0;
    std::future<trend::Export> reading;
    {
        const py::gil_scoped_release released;
        reading = std::async(std::launch::async, [&] { return read(&cancel, &bytes); });
    }
    const auto stop = [&] {
        cancel = true;
        const py::gil_scoped_release released;
        reading.wait();
    };
    for (;;) {
        std::future_status status = std::future_status::timeout;
        {
            const py::gil_scoped_release released;
            status = reading.wait_for(std::chrono::milliseconds(100));
        }
        if (PyErr_CheckSignals() != 0) {
            stop();
            throw py::error_already_set();
        }
        if (!progress.is_none()) {
            try {
                progress(bytes.load(), total);
            } catch (...) {
                stop();
                throw;
            }
        }
        if (status == std::future_status::ready) {
            break;
        }
    }
    try {
        return reading.get();
    } catch (const trend::AmbiguousDates& e) {
        text.refuse(std::string(e.what()) + "; say which with dayfirst=True or dayfirst=False");
    } catch (const korvela::table::UndecidedDecimal& e) {
        text.refuse(korvela::table::AskDecimal(e.finding(), korvela::table::kPythonHints));
    } catch (const korvela::table::MissingColumn&) {
        throw;
    } catch (const korvela::table::UsageError& e) {
        text.refuse(e.what());
    }
}

// The times as numpy's datetime64[ns] holds them: integer nanoseconds,
// exact, never through float seconds; NaT (the least int64) for none, and
// for those beyond the years it can hold (1677 to 2262), counted in
// `outside`.
std::vector<std::int64_t> Nanoseconds(std::vector<double>&& seconds,
                                      std::vector<std::int32_t>&& nanos, std::size_t& outside) {
    constexpr std::int64_t kNaT = std::numeric_limits<std::int64_t>::min();
    constexpr double kMostSeconds = 9'223'372'035.0;  // a second inside the int64 nanoseconds
    std::vector<std::int64_t> out(seconds.size(), kNaT);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const double t = seconds[i];
        if (std::isnan(t)) {
            continue;
        }
        if (!(std::abs(t) <= kMostSeconds)) {
            ++outside;
            continue;
        }
        out[i] = trend::NanosecondsOf(t, nanos.empty() ? 0 : nanos[i]);
    }
    std::vector<double>().swap(seconds);
    std::vector<std::int32_t>().swap(nanos);
    return out;
}

// A column named for times whose cells read as none, which is kept as text:
// (its header, its first cell), said since the rows then have no times; None
// where the times were read or no column is named for them.
py::object Untimed(const trend::Export& read, const FileText& text) {
    const trend::ExportLayout& layout = read.layout;
    if (layout.time) {
        return py::none();
    }
    const std::size_t columns = std::min(layout.header.size(), read.columns.size());
    for (std::size_t i = 0; i < columns; ++i) {
        if (trend::NamesTime(layout.header[i]) && !read.columns[i].text.empty()) {
            return py::make_tuple(
                text(layout.header[i], "the header"),
                text(csv::Printable(read.columns[i].text.front()), "the time column"));
        }
    }
    return py::none();
}

// The times of `read` into `out`: integer nanoseconds, with what could not
// be read of them; `untimed` is Untimed's.
void HandTimes(py::dict& out, trend::Export& read, const FileText& text,
               const py::object& untimed) {
    if (read.layout.time) {
        std::size_t outside = 0;
        out["times"] = Owned(Nanoseconds(std::move(read.times), std::move(read.nanos), outside));
        out["times_outside"] = outside;
        out["times_unread"] = py::make_tuple(
            read.unreadTimes, text(csv::Printable(read.firstUnreadTime), "the time column"));
        out["untimed"] = py::none();
    } else {
        out["untimed"] = untimed;
        out["times_unread"] = py::make_tuple(0, "");
        out["times"] = py::none();
        out["times_outside"] = 0;
    }
}

py::dict Handed(trend::Export&& read, const FileText& text) {
    const trend::ExportLayout& layout = read.layout;
    using Kind = trend::ExportLayout::Kind;
    py::dict out;
    const py::object untimed = Untimed(read, text);
    py::list names;
    py::list kinds;
    const auto numbered = static_cast<py::ssize_t>(
        std::count(layout.kinds.begin(), layout.kinds.end(), Kind::Number));
    // The number columns side by side in one block, as pandas keeps them,
    // so that a frame is made of it without a copy; each column's own memory
    // is given back as soon as it is in.
    py::array_t<double> numbers({numbered, static_cast<py::ssize_t>(read.rows)});
    py::dict texts;
    py::ssize_t k = 0;
    std::vector<std::string> columnNamed;  // "the column "Tag"", for what cannot be read
    for (const std::string& header : layout.header) {
        const py::str name = text(header, "the header");
        names.append(name);
        columnNamed.push_back("the column " + py::repr(name).cast<std::string>());
    }
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        const Kind kind = layout.kinds[i];
        kinds.append(kind == Kind::Number ? "number" : kind == Kind::Text ? "text" : "time");
        trend::ExportColumn& column = read.columns[i];
        if (kind == Kind::Number) {
            std::copy(column.numbers.begin(), column.numbers.end(), numbers.mutable_data(k++));
            std::vector<double>().swap(column.numbers);
        } else if (kind == Kind::Text) {
            texts[py::int_(i)] = Objects(column.text, text, columnNamed[i]);
            std::vector<std::string>().swap(column.text);
        }
    }
    out["names"] = names;
    out["kinds"] = kinds;
    out["numbers"] = numbers;
    out["texts"] = texts;
    out["rows"] = read.rows;
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> where;
    py::list said;
    for (const trend::ExportCell& cell : read.cells) {
        rows.push_back(static_cast<std::int64_t>(cell.row));
        where.push_back(static_cast<std::int64_t>(cell.column));
        said.append(text(cell.text, columnNamed.at(cell.column)));
    }
    out["cells"] = py::make_tuple(Owned(std::move(rows)), Owned(std::move(where)), said);
    py::list broken;
    for (const auto& [row, why] : read.broken) {
        broken.append(py::make_tuple(row, text(why, "a line with more fields than the header")));
    }
    out["broken"] = broken;
    HandTimes(out, read, text, untimed);
    out["time_column"] = text(layout.timeColumn, "the header");
    out["wall_clock"] = read.wallClock;
    out["zone"] = layout.zone ? py::object(py::str(layout.zone->name())) : py::object(py::none());
    out["fixed_offset"] = layout.zone && layout.zone->fixed()
                              ? py::object(py::float_(layout.zone->offset(0)))
                              : py::object(py::none());
    py::list headerLines;
    for (const std::string& line : layout.headerLines) {
        headerLines.append(text(line, "a line under the header"));
    }
    out["header_lines"] = headerLines;
    out["decimal"] = SignName(layout.decimal);
    out["dayfirst"] = layout.order == trend::DayOrder::Undecided
                          ? py::object(py::none())
                          : py::object(py::bool_(layout.order == trend::DayOrder::DayFirst));
    out["skipped"] =
        py::make_tuple(read.skipped.count, read.skipped.firstLocal, read.skipped.offsetBefore);
    out["paired_in_repeat"] = read.pairedInRepeat;
    out["stepped_back"] = read.steppedBack;
    out["cancelled"] = read.cancelled;
    return out;
}

// The whole file (end < 0), or the lines starting in [start, end), laid out
// as the file's start says.
py::dict ReadExportFile(const std::string& path, const std::map<std::string, std::string>& columns,
                        const std::string& decimal, int dayFirst, const std::string& zone,
                        const py::handle progress, std::int64_t start, std::int64_t end,
                        const std::string& encoding) {
    const FileText text(path, encoding);
    trend::ExportOptions options = OptionsOf(text.asked(columns), decimal, dayFirst, zone);
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    if (!probe) {
        throw py::value_error(path + ": cannot be read");
    }
    const auto size = static_cast<std::uint64_t>(probe.tellg());
    // The header first: a tag asked for in another encoding than the
    // file's would be "no column" otherwise, hiding what is wrong.
    probe.seekg(0);
    std::string header;
    std::getline(probe, header);
    if (!header.empty() && header.back() == '\r') {
        header.pop_back();
    }
    text(header, "the header");
    probe.close();
    if (end < 0) {
        return Handed(
            Watched(
                [&](const std::atomic<bool>* cancel, std::atomic<std::uint64_t>* bytes) {
                    const csv::ReadWatch watch(path);
                    std::ifstream in(path, std::ios::binary);
                    options.cancel = cancel;
                    options.bytesRead = bytes;
                    trend::Export read = trend::ReadExport(in, path, options);
                    // Rows of a file cut under the reading are no frame.
                    if (std::string torn = watch.torn(path, read.bytesRead, read.endedMidLine);
                        !torn.empty() && !read.cancelled) {
                        throw korvela::table::UsageError(torn);
                    }
                    return read;
                },
                progress, size, text),
            text);
    }
    return Handed(
        Watched(
            [&](const std::atomic<bool>* cancel, std::atomic<std::uint64_t>* bytes) {
                std::ifstream in(path, std::ios::binary);
                const trend::ExportLayout layout = trend::ReadExportLayout(in, path, options);
                const Part part =
                    ReadPart(path, static_cast<std::uint64_t>(std::max<std::int64_t>(start, 0)),
                             static_cast<std::uint64_t>(end), 1 + layout.headerLines.size());
                options.cancel = cancel;
                options.bytesRead = bytes;
                return trend::ReadExportPart(part.text, part.before, part.atStart, layout, options);
            },
            progress, static_cast<std::uint64_t>(std::max<std::int64_t>(end - start, 0)), text),
        text);
}

}  // namespace

void AddExportReading(py::module_& m) {
    m.def("read_export", &ReadExportFile, py::arg("path"), py::arg("columns"),
          py::arg("decimal") = "", py::arg("dayfirst") = -1, py::arg("zone") = "",
          py::arg("progress") = py::none(), py::arg("start") = 0, py::arg("end") = -1,
          py::arg("encoding") = "utf-8");
}
