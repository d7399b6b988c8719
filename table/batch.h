#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "cycle/judgement.h"
#include "cycle/limits.h"
#include "table/catalogue.h"
#include "table/compensations.h"

// A calculation of the cycle chemistry over every row of a CSV input, as
// korvela-calc runs it on files and the windows on what they open.
namespace korvela::table {

// Unsolved: the chemistry took the inputs but its solve failed, which is the
// program's fault and is reported as an internal error with the inputs.
// OutOfRange: an analyser read beyond its range, counted apart from the
// missing rows, as those are the worst minutes of an excursion.
enum class RowOutcome { Computed, Missing, Refused, Unsolved, OutOfRange };

// What became of one row, for a caller that keeps the figures rather than the
// text: a window drawing them over time, say.
struct RowResult {
    std::size_t line = 0;  // where the record starts in the input
    RowOutcome outcome = RowOutcome::Computed;
    const std::vector<std::string>* cells = nullptr;  // the record's cells, unquoted
    // The calculation's inputs and results in the order of its columns (those
    // RunCsv writes after the input's); NaN where there is none.
    std::span<const double> inputs;
    std::span<const double> results;
    std::string_view error;

    // A figure by its column: row.result(CheckOut::PhCalc), say. A column
    // is an enumerator, passed as one.
    template <typename Column>
    // cppcheck-suppress passedByValue
    double input(Column column) const {
        return inputs[PlaceOf(column)];
    }
    template <typename Column>
    // cppcheck-suppress passedByValue
    double result(Column column) const {
        return results[PlaceOf(column)];
    }
};

// A row's time, in seconds on one clock; NaN where the row has none. Called
// from the threads that compute rows, so it changes nothing.
using RowClock = std::function<double(const csv::Record& row)>;
// A file's clock, from the names of its header and the cells of its first
// row; an empty one where the file keeps no time it can read.
using ClockFor = std::function<RowClock(const std::vector<std::string>& header,
                                        const std::vector<std::string>& firstRow)>;

// What a check says where its rows have no times to tell a frozen meter by.
inline constexpr std::string_view kNoTimesRead =
    "no times read: a frozen pH meter was not looked for";

struct BatchOptions {
    // Where a quantity is read from when its column is named otherwise, a
    // historian's tag say: {"sc_us_cm", "10LAB01CQ001"}.
    std::map<std::string, std::string, std::less<>> columns;
    // The plant's action levels; the pH deviation's normal value is how far
    // a measured pH may be from the calculated one and still be ok.
    cycle::Limits limits = cycle::DefaultLimits();
    // Where the check's measured pH was taken, for rows that do not say.
    PhAt phAt = PhAt::Reference;
    // How the readings were compensated, and the temperature of readings
    // without a temperature cell (NaN: none given).
    ReadingCompensations compensation;
    double temperature = std::numeric_limits<double>::quiet_NaN();
    // How the caller gives the readings' temperature, named where a run
    // needs one: "--temperature" for the command.
    std::string_view temperatureHint = "--temperature";
    // The linear compensation compensate shows, %/°C.
    double alpha = cycle::kDefaultAlpha;
    // What conditions the water, for the dose and the readings'
    // calculations: its solutes' columns are written, and a file may not
    // give them as inputs.
    cycle::Agent agent = {};
    // The numbers' decimal sign; Undecided lets the file's cells decide.
    csv::DecimalSign decimal = csv::DecimalSign::Undecided;
    // Called for every row, in input order, on the thread that writes. The
    // row's result and what it points to last only as long as the call.
    std::function<void(const RowResult&)> onRow;
    // Called once with the header's cells, unquoted, before any row.
    std::function<void(const std::vector<std::string>&)> onHeader;
    // Called now and then with the bytes of the input read so far.
    std::function<void(std::uint64_t)> onProgress;
    // False for a run wanted for its rows alone (onRow, the summary):
    // nothing is formatted, nothing goes to the output, no refused row is
    // named to the diagnostics, and neither stream is touched.
    bool writeTable = true;
    // Where a check finds its rows' times, to tell a frozen pH meter (one
    // value for the limits' frozen time) from a working one; without one no
    // frozen meter is looked for.
    ClockFor clockFor;
    // Set, from any thread, to stop reading: the rows read so far are still
    // computed and written, and the summary says the run was cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// How many checked rows had each worst finding at each action level.
struct FindingCounts {
    // [diagnosis][level - 1]; a row with nothing above normal is not counted.
    std::array<std::array<std::uint64_t, 3>, cycle::kDiagnoses> rows{};
    // A row's finding and action level as the check's columns hold them.
    void add(double finding, double level) {
        if (finding >= 0 && level >= 1 && level <= 3) {
            ++rows.at(static_cast<std::size_t>(finding)).at(static_cast<std::size_t>(level) - 1);
        }
    }
    FindingCounts& operator+=(const FindingCounts& other) {
        for (std::size_t d = 0; d < rows.size(); ++d) {
            for (std::size_t l = 0; l < 3; ++l) {
                rows[d][l] += other.rows[d][l];
            }
        }
        return *this;
    }
};

// Counts are 64-bit: a few years of one-second rows pass 2^32.
struct BatchSummary {
    std::uint64_t rows = 0;
    std::uint64_t failed = 0;      // refused: a value present but wrong
    std::uint64_t missing = 0;     // lacking a needed value: kept, not computed
    std::uint64_t unsolved = 0;    // accepted, but the solve failed: the program's fault
    std::uint64_t outOfRange = 0;  // an analyser beyond its range
    // Of the rows checked against a measured pH; faults are not among them.
    std::uint64_t checked = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint64_t faults = 0;  // a pH no working meter shows, or a frozen meter
    FindingCounts findings;    // the rows' worst findings
    // Lines under the header that hold no reading (a historian's
    // "Descriptor" and "Eng Units"), by their first cell; skipped.
    std::vector<std::string> headerLines;
    double medianDeviation = 0;  // measured - calculated; NaN with nothing checked
    double deviation95 = 0;      // its 95th percentile

    bool cancelled = false;
    bool timed = false;  // the rows had times: a frozen pH meter was looked for
    csv::DecimalSign decimal = csv::DecimalSign::Undecided;  // the sign the numbers were read with

    std::uint64_t computed() const { return rows - failed - missing - unsolved - outOfRange; }
};

// Computes every row of a CSV input, writing each with its input cells, the
// computed cells and an `error` cell to `out`, and a line naming each refused
// row to `diagnostics`. A row lacking a needed value (an empty cell, a
// historian's state word or a spreadsheet's error marker) is kept and says so
// in `error`; it is missing, not refused. Throws UsageError when the header
// does not fit the calculation, and UndecidedDecimal when the file's decimal
// sign is not known. The decimal sign is decided by the numbers of the
// columns read: a separator followed by other than three digits decides it;
// where none does, a ";" file has decimal commas and a "," file points.
BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName,
                    const BatchOptions& options = {});

}  // namespace korvela::table
