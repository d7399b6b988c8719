#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "trend/timecolumn.h"
#include "trend/timestamps.h"
#include "trend/zone.h"

// A historian export read whole into columns, as korvela-calc reads its
// cells: the separator, the header lines under the header, the decimal sign
// decided once for the file, every number, the cells that hold none kept as
// written, and each row's time in the plant's zone. Python's frames are made
// from it, so a frame holds what the command reads.
namespace korvela::trend {

struct ExportOptions {
    // The quantities' columns, quantity -> header, as --column maps them:
    // they and the columns named as a quantity are read as numbers and
    // decide the decimal sign.
    std::map<std::string, std::string, std::less<>> columns;
    csv::DecimalSign decimal = csv::DecimalSign::Undecided;  // Undecided: the cells decide
    DayOrder slashed = DayOrder::Undecided;                  // Undecided: the dates decide
    // The zone wall-clock times are read in; none keeps them as written.
    std::optional<Zone> zone;
    // Set by another thread to stop the reading between blocks of rows.
    const std::atomic<bool>* cancel = nullptr;
    // Bytes of the input read so far, for a progress bar.
    std::atomic<std::uint64_t>* bytesRead = nullptr;
};

// What the start of a file decides for all of its rows, so that a part of it
// read on its own (a Dask partition) is read as the whole would be.
struct ExportLayout {
    enum class Kind : std::uint8_t { Number, Text, Time };
    csv::Dialect dialect;
    std::vector<std::string> header;  // the cells of the header, as ColumnName trims them
    std::vector<Kind> kinds;          // of each column of the header
    std::optional<TimeColumn> time;
    std::string timeColumn;  // the header of the time's column, or both of them
    csv::DecimalSign decimal = csv::DecimalSign::Undecided;
    DayOrder order = DayOrder::Undecided;  // of slashed dates, as read or told
    std::vector<std::string> headerLines;  // under the header, named by their first cell
    std::size_t firstRowLine = 0;          // the line the rows begin on
    std::optional<Zone> zone;
};

// A cell of a number column that holds no number, as written: a state word
// ("Bad Input", "Over Range"), a number the decimal sign refuses.
struct ExportCell {
    std::size_t row = 0;
    std::size_t column = 0;  // of the header
    std::string text;
};

struct ExportColumn {
    std::vector<double> numbers;    // a number column's: NaN where a cell holds none
    std::vector<std::string> text;  // a text column's cells, as written
};

struct Export {
    ExportLayout layout;
    // One a column of the header; the time's columns hold nothing.
    std::vector<ExportColumn> columns;
    std::vector<ExportCell> cells;  // in row order
    // Each row's time: seconds since 1970 UTC where read in a zone or given
    // with an offset, else on the wall clock as written; NaN where a row has
    // none. Empty without a time column.
    std::vector<double> times;
    // Beside them, each time's part of a second as written, exact (see
    // NanosecondsOf); empty where every time is a whole second.
    std::vector<std::int32_t> nanos;
    bool wallClock = false;  // some times were read on the wall clock, in no zone
    std::size_t rows = 0;
    // Rows that are no record of the header's, with why: a line longer than
    // any row (its cells empty), more fields than the header has (read as
    // far as the header goes).
    std::vector<std::pair<std::size_t, std::string>> broken;
    SkippedTimes skipped;
    // Rows whose time cell holds what no time reads as, and the first such
    // cell: their time is none, which is said, not passed over.
    std::uint64_t unreadTimes = 0;
    std::string firstUnreadTime;
    std::uint64_t pairedInRepeat = 0;
    double steppedBack = std::numeric_limits<double>::quiet_NaN();
    bool cancelled = false;
    // Of a whole stream's reading: what was taken, and whether it ended
    // inside a line, for csv::ReadWatch.
    std::uint64_t bytesRead = 0;
    bool endedMidLine = false;
};

// Reads a file from its header on. Throws table::UsageError for a mapping
// to a column the header lacks, table::UndecidedDecimal where the decimal
// sign is not known, AmbiguousDates where slashed dates read both ways.
Export ReadExport(std::istream& in, std::string_view label, const ExportOptions& options = {});

// The layout alone, from the first blocks of `in` (the file's start).
ExportLayout ReadExportLayout(std::istream& in, std::string_view label,
                              const ExportOptions& options = {});

// Rows of a file laid out as `layout` says, whole lines from anywhere in it
// (`text`: the file's start, or lines after its header lines), read as
// ReadExport reads them. `before`, the
// lines just before them (a megabyte is plenty), puts the zone's clock where
// the whole file's reading would have it, in the hour a clock repeats;
// `atStart` says the text begins with the file's header.
Export ReadExportPart(std::string_view text, std::string_view before, bool atStart,
                      const ExportLayout& layout, const ExportOptions& options = {});

}  // namespace korvela::trend
