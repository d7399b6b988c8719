#include "trend/excursions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "trend/checkseries.h"

namespace korvela::trend {
namespace {

using cycle::Diagnosis;

// The reading that shows a finding; none for a finding no figure shows.
const std::vector<float>* ShownBy(const CheckSeries& s, Diagnosis what) {
    switch (what) {
        case Diagnosis::StrongAcid:
        case Diagnosis::SaltWaterLeak:  // named by the chloride that sets its level
            return &s.cl;
        case Diagnosis::AlkaliIngress:
        case Diagnosis::Sodium:
        case Diagnosis::SodiumAnalyser:
            return &s.na;
        case Diagnosis::AirInLeakage:
            return &s.co2;
        case Diagnosis::CationConductivity:
            return &s.cc;
        case Diagnosis::PhMeterHigh:
        case Diagnosis::PhMeterLow:
            return &s.deviation;
        case Diagnosis::PhMeterFault:
        case Diagnosis::PhMeterFrozen:
        case Diagnosis::CcPureWater:
        case Diagnosis::DccPureWater:
        case Diagnosis::DccAnalyser:
            break;
    }
    return nullptr;
}

double ValueAt(const std::vector<float>* shown, std::size_t row) {
    if (shown != nullptr && row < shown->size()) {
        return (*shown)[row];
    }
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::string_view WorstUnit(Diagnosis what) {
    switch (what) {
        case Diagnosis::CationConductivity:
            return "µS/cm";
        case Diagnosis::PhMeterHigh:
        case Diagnosis::PhMeterLow:
            return "pH";
        case Diagnosis::PhMeterFault:
        case Diagnosis::PhMeterFrozen:
        case Diagnosis::CcPureWater:
        case Diagnosis::DccPureWater:
        case Diagnosis::DccAnalyser:
            return "";
        default:
            return "ppb";
    }
}

namespace {

// Stretches of rows whose `judge(row)` gives the same diagnosis at a level
// above 0, each row's reading `value(row)`; rows `judge` passes over
// (nothing to judge) neither end nor extend one.
template <typename Judge, typename Value>
void Stretches(const CheckSeries& s, double gapStep, Judge judge, Value value,
               std::vector<Excursion>& found) {
    bool open = false;
    double lastTime = 0;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        const std::optional<std::pair<Diagnosis, int>> judged = judge(i);
        if (!judged) {
            continue;
        }
        const auto [what, level] = *judged;
        if (open && (level == 0 || what != found.back().what ||
                     (gapStep > 0 && s.times[i] - lastTime > gapStep))) {
            open = false;
        }
        lastTime = s.times[i];
        if (level == 0) {
            continue;
        }
        if (!open) {
            found.push_back(
                {what, s.times[i], s.times[i], level, std::numeric_limits<double>::quiet_NaN(), 0});
            open = true;
        }
        Excursion& e = found.back();
        e.end = s.times[i];
        e.level = std::max(e.level, level);
        ++e.rows;
        const double v = value(i, what);
        if (!std::isnan(v) && (std::isnan(e.worst) || std::abs(v) > std::abs(e.worst))) {
            e.worst = v;
        }
    }
}

bool MeterDeviation(Diagnosis what) {
    return what == Diagnosis::PhMeterHigh || what == Diagnosis::PhMeterLow;
}

}  // namespace

std::vector<Excursion> FindExcursions(const CheckSeries& s, double gapStep,
                                      const cycle::Limits& limits) {
    std::vector<Excursion> found;
    const std::size_t rows = std::min({s.times.size(), s.calculated.size(), s.states.size()});
    // The worst finding of each row computed, but the meter's deviation.
    Stretches(
        s, gapStep,
        [&](std::size_t i) -> std::optional<std::pair<Diagnosis, int>> {
            if (i >= rows || std::isnan(s.calculated[i])) {
                return std::nullopt;
            }
            const RowState state = s.states[i];
            const auto what = static_cast<Diagnosis>(state.finding());
            if (state.finding() == kNoDiagnosis || MeterDeviation(what)) {
                return std::pair{Diagnosis::StrongAcid, 0};
            }
            return std::pair{what, state.level()};
        },
        [&](std::size_t i, Diagnosis what) { return ValueAt(ShownBy(s, what), i); }, found);
    // The meter's deviation, where a pH was measured.
    Stretches(
        s, gapStep,
        [&](std::size_t i) -> std::optional<std::pair<Diagnosis, int>> {
            const double d = ValueAt(&s.deviation, i);
            if (std::isnan(d)) {
                return std::nullopt;
            }
            return std::pair{d > 0 ? Diagnosis::PhMeterHigh : Diagnosis::PhMeterLow,
                             limits.of(cycle::Quantity::PhDeviation, std::abs(d))};
        },
        [&](std::size_t i, Diagnosis) { return s.deviation[i]; }, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const Excursion& a, const Excursion& b) { return a.start < b.start; });
    return found;
}

}  // namespace korvela::trend
