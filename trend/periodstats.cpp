/*
 * Reduces the rows of a check series between two times to figures for a report. RowsOver turns the
 * times into a half-open range of row numbers; StatsOver walks it down each reading's column, and
 * FindingsOver walks it down the row states. A Reading's number is the index that ties the results
 * to their names and units.
 */
#include "trend/periodstats.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "trend/checkseries.h"

namespace korvela::trend {
namespace {

const std::vector<float>& SeriesOf(const CheckSeries& s, Reading reading) {
    switch (reading) {
        case Reading::Sc:
            return s.sc;
        case Reading::Cc:
            return s.cc;
        case Reading::Dcc:
            return s.dcc;
        case Reading::Na:
            return s.na;
        case Reading::MeasuredPh:
            return s.measured;
        case Reading::CalculatedPh:
            return s.calculated;
        case Reading::Deviation:
            return s.deviation;
        case Reading::Co2:
            return s.co2;
        // Cl leaves the switch for the return below it, which gives the function a value on every
        // path.
        case Reading::Cl:
            break;
    }
    return s.cl;
}

// The rows of [from, to): their first and one past their last.
std::pair<std::size_t, std::size_t> RowsOver(const CheckSeries& s, double from, double to) {
    const auto at = [&s](double t) {
        // A binary search, so the times must be in ascending order. It finds the first row not
        // before t: with rows at 0, 60 and 120, the period from 60 to 120 gives rows 1 up to 2, a
        // single row.
        return static_cast<std::size_t>(std::lower_bound(s.times.begin(), s.times.end(), t) -
                                        s.times.begin());
    };
    return {at(from), at(to)};
}

}  // namespace

std::array<ReadingStats, kReadings> StatsOver(const CheckSeries& s, double from, double to) {
    const auto [begin, end] = RowsOver(s, from, to);
    std::array<ReadingStats, kReadings> stats{};
    for (std::size_t r = 0; r < kReadings; ++r) {
        const std::vector<float>& values = SeriesOf(s, static_cast<Reading>(r));
        ReadingStats& out = stats[r];
        double sum = 0;
        // A column shorter than the times ends the walk early, and an empty one leaves its reading
        // with 0 rows and NaN figures.
        for (std::size_t i = begin; i < end && i < values.size(); ++i) {
            const double v = values[i];
            if (std::isnan(v)) {
                continue;
            }
            // The first figure replaces the NaN outright, since std::min and std::max return a NaN
            // given as their first argument and would never let go of it.
            out.least = out.rows == 0 ? v : std::min(out.least, v);
            out.greatest = out.rows == 0 ? v : std::max(out.greatest, v);
            sum += v;
            ++out.rows;
        }
        if (out.rows > 0) {
            out.mean = sum / static_cast<double>(out.rows);
        }
    }
    return stats;
}

PeriodFindings FindingsOver(const CheckSeries& s, double from, double to) {
    const auto [begin, end] = RowsOver(s, from, to);
    PeriodFindings out;
    for (std::size_t i = begin; i < end && i < s.states.size(); ++i) {
        const RowState state = s.states[i];
        const auto code = [](unsigned char d) {
            // A diagnosis number is never negative, so -1 can stand for none.
            return d == kNoDiagnosis ? -1.0 : static_cast<double>(d);
        };
        out.findings.add(code(state.finding()), state.level(), code(state.instrument()));
        ++out.rows;
    }
    return out;
}

std::string_view ReadingName(Reading reading) {
    // In the order of the enumerators. An array with too few initialisers still compiles, so a
    // reading added without a name here would get an empty one.
    constexpr std::array<std::string_view, kReadings> kNames = {
        "SC", "CC", "DCC", "Na", "pH measured", "pH calculated", "pH deviation", "CO2", "Cl"};
    return kNames[static_cast<std::size_t>(reading)];
}

std::string_view ReadingUnit(Reading reading) {
    constexpr std::array<std::string_view, kReadings> kUnits = {
        "µS/cm", "µS/cm", "µS/cm", "ppb", "", "", "", "ppb", "ppb"};
    return kUnits[static_cast<std::size_t>(reading)];
}

}  // namespace korvela::trend
