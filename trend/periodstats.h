#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "table/run.h"

// Each reading's least, mean and greatest over a period of a series: what a
// shift's report states beside its events, so that a reading that stayed
// below its normal value is seen to have, in figures.
namespace korvela::trend {

struct CheckSeries;

enum class Reading { Sc, Cc, Dcc, Na, MeasuredPh, CalculatedPh, Deviation, Co2, Cl };
inline constexpr std::size_t kReadings = 9;

struct ReadingStats {
    double least = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
    double greatest = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t rows = 0;  // with a figure
};

// Over the rows from `from` up to `to`, seconds since 1970 UTC (a shift of
// 06 to 14 holds 14:00 no more than the next one holds 06:00);
// NaN figures (nothing measured, not computed) are left out.
std::array<ReadingStats, kReadings> StatsOver(const CheckSeries& s, double from, double to);

// The rows of the period, and their worst findings and instruments' as
// the command's summary counts a file's.
struct PeriodFindings {
    std::uint64_t rows = 0;
    table::FindingCounts findings;
};
PeriodFindings FindingsOver(const CheckSeries& s, double from, double to);

// A reading's name and unit as a report heads them: "CC", "µS/cm".
std::string_view ReadingName(Reading reading);
std::string_view ReadingUnit(Reading reading);

}  // namespace korvela::trend
