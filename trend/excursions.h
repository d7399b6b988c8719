#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "cycle/judgement.h"

// The logbook of a historian export: the stretches of time over which the
// check's worst finding stood above its normal value, each with when it
// began and ended, how long, how bad at worst and at which action level.
namespace korvela::trend {

struct CheckSeries;

struct Excursion {
    cycle::Diagnosis what = cycle::Diagnosis::StrongAcid;
    double start = 0;  // the first row's time, seconds since 1970 UTC
    double end = 0;    // the last row's
    int level = 0;     // the highest action level over the stretch
    // The worst of the reading that shows it (ppb of chloride, CO2 or
    // sodium, the CC in µS/cm, the pH meter's deviation); NaN where none
    // does (a meter fault).
    double worst = 0;
    std::size_t rows = 0;
};

// The excursions of a series, by their start. A stretch is rows in a row
// with the same worst finding above normal; a row with another finding, or
// none, ends it, and so does an outage (a step longer than `gapStep`); a row
// not computed neither ends nor extends it. The pH meter's deviation is
// judged on its own, by `limits` (its tolerance and action levels), so that a
// meter reading high beside a worse finding is logged too.
std::vector<Excursion> FindExcursions(const CheckSeries& s, double gapStep,
                                      const cycle::Limits& limits);

// The unit of an excursion's worst: "ppb", "µS/cm", "pH"; empty where none.
std::string_view WorstUnit(cycle::Diagnosis what);

}  // namespace korvela::trend
