#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/judgement.h"

// The logbook of a historian export: its events, each a stretch of time over
// which a finding of one family (an ingress, air, the pH meter, an
// analyser) stood above its normal value, with when it began and ended, how
// bad at worst, its highest action level and the time spent at each; and
// its outages, where no rows came.
namespace korvela::trend {

struct CheckSeries;

struct Excursion {
    // The finding at the event's highest level, the one of most rows there
    // (a leak read now as salt water, now as strong acids, is the one it
    // was most).
    cycle::Diagnosis what = cycle::Diagnosis::StrongAcid;
    double start = 0;  // the first row's time, seconds since 1970 UTC
    // The last row's, and the sampling interval it stands for: one row lasts
    // one interval, never no time at all.
    double end = 0;
    int level = 0;  // the highest action level over the stretch
    // The worst of the reading that shows it (ppb of chloride, CO2 or
    // sodium, the CC in µS/cm, the pH meter's deviation); NaN where none
    // does (a meter fault).
    double worst = 0;
    std::size_t rows = 0;
    // Seconds at action levels 1, 2 and 3.
    std::array<double, 3> atLevel{};
    // No rows from `start` to `end`: the data stopped.
    bool outage = false;
    // An instrument's (a dead or frozen meter, an analyser in doubt or out of
    // range), which has no action level: `level` and `atLevel` are 0.
    bool instrument = false;
};

// The events and outages of a series, by their start. An event is rows with
// a worst finding above normal of one family; a row of another family ends
// it, and so do `limits.mergeMinutes` of rows back below 80 % of the
// normal value (a hysteresis: noise about the normal value does not
// end it) and an outage (a step
// longer than `gapStep`, ten sampling intervals); a row not computed neither
// ends nor extends it. The pH meter's deviation is judged on its own, by
// `limits` (its tolerance and action levels), so that a meter reading high
// beside a worse finding is logged too.
std::vector<Excursion> FindExcursions(const CheckSeries& s, double gapStep,
                                      const cycle::Limits& limits);

// How many of `found` are events of the water, not outages nor an
// instrument's.
std::size_t EventCount(const std::vector<Excursion>& found);
// How many are an instrument's; how many outages.
std::size_t InstrumentCount(const std::vector<Excursion>& found);
std::size_t OutageCount(const std::vector<Excursion>& found);

// The unit of an excursion's worst: "ppb", "µS/cm", "pH"; empty where none.
std::string_view WorstUnit(cycle::Diagnosis what);

// How long, as a logbook says it: "45 s", "12 min", "5 h 51 min", "9 d 0 h".
std::string DurationWords(double seconds);

}  // namespace korvela::trend
