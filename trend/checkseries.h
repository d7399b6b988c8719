#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/batch.h"
#include "trend/timestamps.h"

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

struct CheckSeries {
    std::vector<double> times;  // seconds since 1970, ascending
    // NaN where a row has no such figure (not computed, or nothing measured).
    std::vector<double> measured;          // pH at 25 °C
    std::vector<double> calculated;        // pH from the conductivities
    std::vector<double> shortcut;          // the analysers' pH
    std::vector<double> deviation;         // measured - calculated
    std::vector<double> co2;               // ppb
    std::vector<double> cl;                // ppb
    std::string timeColumn;                // the header of the column read as the time
    DayOrder order = DayOrder::Undecided;  // of slashed dates, as read
    table::BatchSummary summary;
    std::size_t undated = 0;  // rows whose time is not a date, left out of the series
    bool reordered = false;   // rows were out of time order and are sorted now
};

// Computes the check on every row of `in` (in parallel, as korvela-calc does),
// writes the checked table to `checked` as korvela-calc check writes it, and
// keeps the figures against the time of the first column that holds dates.
// Throws table::UsageError for a file that does not fit the check or has no
// dates, and AmbiguousDates when slashed dates could be read two ways and
// `slashed` does not say which.
CheckSeries LoadCheck(std::istream& in, std::ostream& checked, std::string_view sourceName,
                      const table::BatchOptions& options = {},
                      DayOrder slashed = DayOrder::Undecided);

}  // namespace korvela::trend
