#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/batch.h"
#include "trend/refused.h"
#include "trend/timestamps.h"
#include "trend/zone.h"

// The analyser check over a whole historian export, kept as series over time
// for a trend view: what korvela-calc check computes, row by row, with each
// row's time.
namespace korvela::trend {

// The file's slashed dates read both as day first and as month first; the
// caller asks which, and reads again with the answer.
class AmbiguousDates : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A row's figures as they are kept: drawn figures as float, seven digits
// being far finer than a pixel; the deviation exact, as the verdicts are
// counted from it again for another tolerance. Some 40 bytes a row.
enum class RowMark : std::uint8_t { None, OutOfRange, MeterFault, Refused };

struct CheckSeries {
    std::vector<double> times;  // seconds since 1970 UTC, ascending
    // NaN where a row has no such figure (not computed, or nothing measured).
    std::vector<float> measured;    // pH at 25 °C
    std::vector<float> calculated;  // pH from the conductivities
    std::vector<float> shortcut;    // the analysers' pH
    std::vector<double> deviation;  // measured - calculated
    std::vector<float> co2;         // ppb
    std::vector<float> cl;          // ppb; NaN without a DCC: not known
    // The readings as the check took them (µS/cm at 25 °C as given, Na in
    // ppb), and the agent they give, ppb (ammonia's, or the sum of the
    // blend's solutes). The DCC and Na are empty for a file that holds none.
    std::vector<float> sc;
    std::vector<float> cc;
    std::vector<float> dcc;
    std::vector<float> na;
    std::vector<float> agent;
    // Each row's worst finding (kNoDiagnosis: none) and its action level.
    std::vector<std::uint8_t> findings;
    std::vector<std::uint8_t> levels;
    // What marks a row: an analyser beyond its range, a pH no working meter
    // shows (its measured pH and deviation are NaN there, so a dead meter
    // neither counts as low nor squashes the axis), or a row the check
    // refused, none of whose figures is drawn (a pH of 14.5 would squash the
    // axis as much).
    std::vector<RowMark> marks;
    std::string timeColumn;                 // the header of the column read as the time
    DayOrder order = DayOrder::Undecided;   // of slashed dates, as read
    std::string zone;                       // the zone wall-clock times were read in
    std::vector<ClockChange> clockChanges;  // between rows, in time order
    table::BatchSummary summary;
    std::uint64_t undated = 0;         // rows whose time is not a date, left out of the series
    std::uint64_t withoutDcc = 0;      // rows computed without a DCC: all of the CC taken as CO2
    bool reordered = false;            // rows were out of time order and are sorted now
    bool newestFirst = false;          // rows were written newest first and are reversed now
    SkippedTimes skipped;              // wall-clock times the zone's clock never showed
    std::uint64_t pairedInRepeat = 0;  // repeated-hour rows read as pairs of passes
    // Where the file's clock went back an hour though the zone's does not
    // there (its wall-clock time after the step); NaN where it did not.
    double steppedBack = std::numeric_limits<double>::quiet_NaN();
    RefusedRows refused;  // why each refused row was refused, and when
};

// Rows whose deviation is beyond the tolerance, high and low, as
// korvela-calc check counts them.
struct Outside {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};
Outside CountOutside(std::span<const double> deviation, double tolerance);

// Computes the check on every row of `in` (in parallel, as korvela-calc does)
// and keeps the figures against the time of the first column that holds
// dates (a date column followed by a time column are one time), read in
// `zone` where they carry no offset. Writes the checked table to `checked`
// as korvela-calc check writes it. `inputBytes`, the length of the input if
// known, lets the series be sized once rather than grown by doubling, which
// for millions of rows would hold twice the memory at its peak. Throws
// table::UsageError for a file that
// does not fit the check or has no dates, table::UndecidedDecimal where the
// decimal sign is not known, and AmbiguousDates when slashed dates could be
// read two ways and `slashed` does not say which.
CheckSeries LoadCheck(std::istream& in, std::ostream& checked, std::string_view sourceName,
                      const table::BatchOptions& options = {},
                      DayOrder slashed = DayOrder::Undecided, const Zone& zone = Zone::Utc(),
                      std::uint64_t inputBytes = 0);
// The same for the series alone: no checked table is made.
CheckSeries LoadSeries(std::istream& in, std::string_view sourceName,
                       const table::BatchOptions& options = {},
                       DayOrder slashed = DayOrder::Undecided, const Zone& zone = Zone::Utc(),
                       std::uint64_t inputBytes = 0);

}  // namespace korvela::trend
