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

#include "table/run.h"
#include "trend/refused.h"
#include "trend/timestamps.h"
#include "trend/zone.h"

// The analyser check over a whole historian export, kept as series over time
// for a trend view: what korvela-calc check computes, row by row, with each
// row's time.
namespace korvela::trend {

// What marks a row beside its figures.
enum class RowMark : std::uint8_t { None, OutOfRange, MeterFault, Refused };

// A row's worst finding as a series keeps it: none, or its diagnosis.
inline constexpr unsigned char kNoDiagnosis = 0xff;

// What marks a row, its worst finding and that finding's action level (0 to
// 3), and its instrument finding, in the two bytes that millions of rows can
// afford.
class RowState {
public:
    RowState() = default;
    RowState(RowMark mark, unsigned char finding, int level,
             unsigned char instrument = kNoDiagnosis)
        : m_bits(static_cast<std::uint16_t>(static_cast<unsigned>(mark) << 14 |
                                            static_cast<unsigned>(level & 3) << 12 |
                                            Code(instrument) << 6 | Code(finding))) {}
    RowMark mark() const { return static_cast<RowMark>(m_bits >> 14); }
    unsigned char finding() const { return Diagnosis(m_bits & kNoCode); }
    unsigned char instrument() const { return Diagnosis((m_bits >> 6) & kNoCode); }
    int level() const { return (m_bits >> 12) & 3; }
    friend bool operator==(RowState, RowState) = default;

private:
    static constexpr unsigned kNoCode = 0x3f;  // diagnoses take fewer than 63
    static unsigned Code(unsigned char diagnosis) {
        return diagnosis < kNoCode ? diagnosis : kNoCode;
    }
    static unsigned char Diagnosis(unsigned code) {
        return code == kNoCode ? kNoDiagnosis : static_cast<unsigned char>(code);
    }
    std::uint16_t m_bits = kNoCode << 6 | kNoCode;
};

// A row's figures as they are kept, some 46 bytes a row: as float, seven
// digits being far finer than a pixel; the deviation too, but on the side of
// every tolerance the exact figure is on (see KeptDeviation), as the verdicts
// are counted from it again for another tolerance.
struct CheckSeries {
    std::vector<double> times;  // seconds since 1970 UTC, ascending
    // NaN where a row has no such figure (not computed, or nothing measured).
    std::vector<float> measured;    // pH at 25 °C
    std::vector<float> calculated;  // pH from the conductivities
    std::vector<float> deviation;   // measured - calculated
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
    // Each row's worst finding and its action level, and what marks it: an
    // analyser beyond its range, a pH no working meter shows (its measured pH
    // and deviation are NaN there, so a dead meter neither counts as low nor
    // squashes the axis), or a row the check refused, none of whose figures
    // is drawn (a pH of 14.5 would squash the axis as much).
    std::vector<RowState> states;
    // Whether the analysers show a pH of their own (for ammonia alone); it is
    // worked out from SC and CC (ShortcutAt) rather than kept.
    bool shortcut = true;
    std::string timeColumn;                 // the header of the column read as the time
    DayOrder order = DayOrder::Undecided;   // of slashed dates, as read
    std::string zone;                       // the zone wall-clock times were read in
    std::vector<ClockChange> clockChanges;  // between rows, in time order
    table::RunSummary summary;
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

// The analysers' pH of a row, from its SC and CC as the check works it out:
// NaN where the row was not computed or the analysers show none.
float ShortcutAt(const CheckSeries& s, std::size_t row);

// Tolerances a kept deviation is exact for: whole thousandths of a pH.
inline constexpr double kToleranceSteps = 1000;

// A deviation as a series keeps it: the float nearest to it on the same side
// of every tolerance in thousandths, so that a count at any of them is the
// count of the exact figures.
float KeptDeviation(double deviation);

// Rows whose deviation is beyond the tolerance, high and low, as
// korvela-calc check counts them, for a tolerance in thousandths of a pH.
struct Outside {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};
Outside CountOutside(std::span<const float> deviation, double tolerance);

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
// `diagnostics`, where given, is told each refused row with its line, as
// korvela-calc names them.
CheckSeries LoadCheck(std::istream& in, std::ostream& checked, std::string_view sourceName,
                      const table::RunSettings& options = {},
                      DayOrder slashed = DayOrder::Undecided, const Zone& zone = Zone::Utc(),
                      std::uint64_t inputBytes = 0, std::ostream* diagnostics = nullptr);
// The same for the series alone: no checked table is made.
CheckSeries LoadSeries(std::istream& in, std::string_view sourceName,
                       const table::RunSettings& options = {},
                       DayOrder slashed = DayOrder::Undecided, const Zone& zone = Zone::Utc(),
                       std::uint64_t inputBytes = 0);

}  // namespace korvela::trend
