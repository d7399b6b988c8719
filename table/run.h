#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <span>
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
#include "table/hints.h"

// What a run of a calculation over rows is, for every runner (a file's, columns
// held in memory, Python's arrays, the windows'): its settings, what became of
// each row, and what the run came to. The rows, the header check, the writer
// and the runners all speak these words.
namespace korvela::table {

// Unsolved: the chemistry took the inputs but its solve failed, which is the
// program's fault and is reported as an internal error with the inputs.
// OutOfRange: an analyser read beyond its range, counted apart from the
// missing rows, as those are the worst minutes of an excursion.
enum class RowOutcome { Computed, Missing, Refused, Unsolved, OutOfRange };

constexpr std::size_t kMaxColumns = 18;
using Values = std::array<double, kMaxColumns>;

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

// What came of a row: its figures, or the reason in its error cell.
struct RowAnswer {
    RowOutcome outcome = RowOutcome::Computed;
    std::string error;
    Values results{};
    // Out of range: the input that was (its place among the calculation's
    // inputs), and whether over its range rather than under it.
    int rangePlace = -1;
    bool overRange = false;
};

// A row's time as its clock read it: seconds, and whether they are an instant
// (the text carried its offset from UTC) or a reading of a wall clock; NaN
// seconds where the row has none.
struct RowTime {
    double seconds = kAbsent;
    bool absolute = false;
};
// A row's time, read once: the frozen meter's watch and a caller that keeps
// the rows (onRow) take the same reading. Called from the threads that
// compute rows, so it changes nothing.
using RowClock = std::function<RowTime(const csv::Record& row)>;
// A file's clock, from the names of its header and the cells of its first
// row; an empty one where the file keeps no time it can read.
using ClockFor = std::function<RowClock(const std::vector<std::string>& header,
                                        const std::vector<std::string>& firstRow)>;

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
    // Where the run reads the rows' times (a check that watches for a
    // frozen meter), the row's; NaN seconds otherwise.
    RowTime time;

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

// What a check says where its rows have no times to tell a frozen meter by.
inline constexpr std::string_view kNoTimesRead =
    "no times read: a frozen pH meter was not looked for";

// What a run tells its caller while it goes.
struct RunHooks {
    // Called for every row, in input order, on the thread that writes. The
    // row's result and what it points to last only as long as the call.
    std::function<void(const RowResult&)> onRow;
    // Called once with the header's cells, unquoted, before any row.
    std::function<void(const std::vector<std::string>&)> onHeader;
    // Called now and then with the bytes of the input read so far.
    std::function<void(std::uint64_t)> onProgress;
};

// Everything a run is computed with besides its rows; every front end builds
// one and hands it down.
struct RunSettings {
    // Where a quantity is read from when its column is named otherwise, a
    // historian's tag say: {"sc_us_cm", "10LAB01CQ001"}.
    std::map<std::string, std::string, std::less<>> columns{};
    // The plant's action levels; the pH deviation's normal value is how far
    // a measured pH may be from the calculated one and still be ok.
    cycle::Limits limits = cycle::DefaultLimits();
    // Where the check's measured pH was taken, for rows that do not say.
    PhAt phAt = PhAt::Reference;
    // How the readings were compensated, and the temperature of readings
    // without a temperature cell (NaN: none given).
    ReadingCompensations compensation;
    double temperature = kAbsent;
    // The linear compensation compensate shows, %/°C.
    double alpha = cycle::kDefaultAlpha;
    // What conditions the water, for the dose and the readings'
    // calculations: its solutes' figures stand where ammonia's does, and a
    // file may not give them as inputs.
    cycle::Agent agent = {};
    // Dose's target is the pH at 25 °C. A file's header decides it (the
    // column ph25); columns in memory are told.
    bool doseAt25 = false;
    // The numbers' decimal sign; Undecided lets the cells decide.
    csv::DecimalSign decimal = csv::DecimalSign::Undecided;
    // How the caller's user says a setting, where a run must ask for one.
    Hints hints = kCommandHints;
    // False for a run wanted for its rows alone (onRow, the summary):
    // nothing is formatted, nothing goes to the output, no refused row is
    // named to the diagnostics, and neither stream is touched.
    bool writeTable = true;
    // Where a check finds its rows' times, to tell a frozen pH meter (one
    // value for the limits' frozen time) from a working one; without one no
    // frozen meter is looked for.
    ClockFor clockFor{};
    // Set, from any thread, to stop reading: the rows read so far are still
    // computed and written, and the summary says the run was cancelled.
    const std::atomic<bool>* cancel = nullptr;
    RunHooks hooks{};
};

// How many checked rows had each worst finding at each action level.
struct FindingCounts {
    // [diagnosis][level - 1]; a row with nothing above normal is not counted.
    std::array<std::array<std::uint64_t, 3>, cycle::kDiagnoses> rows{};
    // Rows by the instrument finding that mattered most in them.
    std::array<std::uint64_t, cycle::kDiagnoses> instruments{};
    // A row's finding, action level and instrument finding as the check's
    // columns hold them.
    void add(double finding, double level, double instrument) {
        if (finding >= 0 && level >= 1 && level <= 3) {
            ++rows.at(static_cast<std::size_t>(finding)).at(static_cast<std::size_t>(level) - 1);
        }
        if (instrument >= 0) {
            ++instruments.at(static_cast<std::size_t>(instrument));
        }
    }
    FindingCounts& operator+=(const FindingCounts& other) {
        for (std::size_t d = 0; d < rows.size(); ++d) {
            for (std::size_t l = 0; l < 3; ++l) {
                rows[d][l] += other.rows[d][l];
            }
            instruments[d] += other.instruments[d];
        }
        return *this;
    }
};

// What a run came to. Counts are 64-bit: a few years of one-second rows
// pass 2^32.
struct RunSummary {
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
    // What was taken from the input, and whether it ended inside a line, for
    // csv::ReadWatch.
    std::uint64_t bytesRead = 0;
    bool endedMidLine = false;
    int writeError = 0;  // the system's reason (an errno) where writing the rows failed
    csv::DecimalSign decimal = csv::DecimalSign::Undecided;  // the sign the numbers were read with

    std::uint64_t computed() const { return rows - failed - missing - unsolved - outOfRange; }
};

}  // namespace korvela::table
