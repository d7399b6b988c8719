#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "table/frozenmeter.h"
#include "table/rows.h"
#include "table/run.h"

// How a file's runner turns one record into its output line and its tally;
// private to table/.
namespace korvela::table {

// A row kept for RunHooks::onRow until it is handed over in order.
struct KeptRow {
    std::size_t line = 0;
    RowOutcome outcome = RowOutcome::Computed;
    std::vector<std::string> cells;
    Values inputs{};
    Values results{};
    std::string error;
    RowTime time;
};

// What one chunk of rows came to, to be added up in input order.
struct Tally {
    std::uint64_t rows = 0;
    std::uint64_t refused = 0;
    std::uint64_t missing = 0;
    std::uint64_t unsolved = 0;
    std::uint64_t outOfRange = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint64_t faults = 0;
    FindingCounts findings;
    std::vector<double> deviations;
    std::vector<MeterReading> meter;  // by line; only when the run watches for a frozen meter
    std::vector<KeptRow> kept;        // only when a caller asked for the rows
    std::size_t keptCount = 0;        // of `kept`, reused from chunk to chunk

    void clear() {
        rows = refused = missing = unsolved = outOfRange = high = low = faults = 0;
        findings = {};
        keptCount = 0;
        deviations.clear();
        meter.clear();
    }

    KeptRow& keep() {
        if (keptCount == kept.size()) {
            kept.emplace_back();
        }
        return kept[keptCount++];
    }
};

// Why a record with more fields than its header's `width` is no row of it,
// quoting the extra ones.
std::string ExtraFields(const csv::Record& record, std::size_t width);

// A figure as the command writes it: pH to four decimals, the others to six
// significant digits, a verdict or finding as its word; nothing for NaN.
// `decimalComma` writes the decimal sign as a comma.
void AppendFigure(std::string& out, Format format, double value, bool decimalComma);

// Turns one input record into its output line: the input cells, the computed
// ones and the error cell. Shared by the threads that compute rows, so it
// holds nothing that changes.
class RowWriter {
public:
    // Settings whose writeTable is false: the rows are only counted and
    // kept, never formatted, and no refused row is named. Records on lines
    // before `firstRowLine` are header lines: neither written nor counted.
    // `settings` outlives the writer.
    RowWriter(const Columns& columns, std::vector<std::optional<std::size_t>> positions,
              csv::DecimalSign decimal, const csv::Dialect& dialect, std::size_t width,
              std::string label, const RunSettings& settings, std::size_t firstRowLine = 0,
              RowClock clock = {}, std::vector<std::string> headers = {});

    // Appends the line to `out`, to `diagnostics` a line naming the record if
    // it was refused or could not be solved, and what became of it to
    // `tally`, the row itself too if `keepRows`. `phStoodMinutes`: how long
    // the row's meter has shown its value, where that is known.
    void write(const csv::Record& record, std::string& out, std::string& diagnostics, Tally& tally,
               bool keepRows, double phStoodMinutes = kAbsent) const;

private:
    RowAnswer read(const csv::Record& record, Values& values) const;
    void appendCells(const csv::Record& record, std::string& out) const;
    void appendFigure(std::string& out, const OutputColumn& column, double value) const;
    void count(const RowAnswer& answer, std::size_t line, std::string& diagnostics,
               Tally& tally) const;
    static void keep(const csv::Record& record, const Values& values, const RowAnswer& answer,
                     const RowTime& time, Tally& tally);

    const Columns& m_columns;
    std::vector<std::optional<std::size_t>> m_positions;
    std::vector<std::string> m_headers;  // each input's column as the header names it
    csv::NumberStyle m_style;
    bool m_decimalComma;
    csv::Dialect m_dialect;
    std::size_t m_width;
    std::string m_label;
    const RunSettings& m_settings;
    bool m_checks;  // the last column is the check's verdict
    bool m_writeTable;
    std::size_t m_firstRowLine;  // records before it are header lines, skipped
    RowClock m_clock;            // set where a frozen meter is watched for
};

}  // namespace korvela::table
