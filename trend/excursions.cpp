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
        case Diagnosis::StrongOrOrganicAcids:
        case Diagnosis::SaltWaterLeak:  // named by the chloride that sets its level
            return &s.cl;
        case Diagnosis::OrganicAcids:  // not kept as a series
            break;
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
        case Diagnosis::CcBeyondRange:  // the reading is what is not known
        case Diagnosis::DccBeyondRange:
        case Diagnosis::NaBeyondRange:
        case Diagnosis::AnalyserRange:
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
        case Diagnosis::CcBeyondRange:
        case Diagnosis::DccBeyondRange:
        case Diagnosis::NaBeyondRange:
        case Diagnosis::AnalyserRange:
            return "";
        default:
            return "ppb";
    }
}

namespace {

// A finding's family: the findings one event may pass between.
int FamilyOf(Diagnosis what) {
    switch (what) {
        case Diagnosis::StrongAcid:
        case Diagnosis::StrongOrOrganicAcids:
        case Diagnosis::SaltWaterLeak:
        case Diagnosis::AlkaliIngress:
        case Diagnosis::Sodium:
        case Diagnosis::CcBeyondRange:  // a saturated analyser: an ingress at its worst
        case Diagnosis::DccBeyondRange:
        case Diagnosis::NaBeyondRange:
            return 0;  // an ingress
        case Diagnosis::AirInLeakage:
        case Diagnosis::CationConductivity:
            return 1;  // air
        case Diagnosis::PhMeterFault:
        case Diagnosis::PhMeterFrozen:
        case Diagnosis::PhMeterHigh:
        case Diagnosis::PhMeterLow:
            return 2;  // the pH meter
        case Diagnosis::SodiumAnalyser:
        case Diagnosis::DccAnalyser:
        case Diagnosis::AnalyserRange:
            return 3;  // an analyser
        case Diagnosis::OrganicAcids:
            return 5;  // a breakdown
        case Diagnosis::CcPureWater:
        case Diagnosis::DccPureWater:
            break;
    }
    return 4;
}

// An event in the making: its rows of each finding at its highest level.
struct Open {
    std::array<std::size_t, cycle::kDiagnoses> atTop{};
    double lastAbove = 0;  // the time of its last row above normal
    int nameLevel = 0;     // the level of the findings that name it
};

bool BeyondRange(Diagnosis what) {
    return what == Diagnosis::CcBeyondRange || what == Diagnosis::DccBeyondRange ||
           what == Diagnosis::NaBeyondRange;
}

// How far below its normal value a reading must come back for its event to
// begin to end: a reading about its normal value with the analyser's noise
// (a drifting meter at its tolerance) is one event, not one a crossing.
constexpr double kHysteresis = 0.2;

// The quantity whose levels judge a finding, where one reading shows it.
std::optional<cycle::Quantity> QuantityOf(Diagnosis what) {
    switch (what) {
        case Diagnosis::StrongAcid:
        case Diagnosis::StrongOrOrganicAcids:
        case Diagnosis::SaltWaterLeak:
            return cycle::Quantity::Cl;
        case Diagnosis::AlkaliIngress:
        case Diagnosis::Sodium:
            return cycle::Quantity::Na;
        case Diagnosis::AirInLeakage:
            return cycle::Quantity::Co2;
        case Diagnosis::CationConductivity:
            return cycle::Quantity::Cc;
        default:
            return std::nullopt;
    }
}

// Events of rows whose `judge(row)` gives a diagnosis at a level above 0,
// each row's reading `value(row)`; rows `judge` passes over (nothing to
// judge) neither end nor extend one. A row at normal whose reading is
// still within the hysteresis of its normal value (`still(row, what)`)
// keeps the event open without counting in it. Each row stands for
// `interval`.
template <typename Judge, typename Value, typename Still>
void Events(const CheckSeries& s, double gapStep, double merge, double interval, Judge judge,
            Value value, Still still, std::vector<Excursion>& found) {
    std::optional<Open> open;
    double lastTime = 0;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        const std::optional<std::pair<Diagnosis, int>> judged = judge(i);
        if (!judged) {
            continue;
        }
        const auto [what, level] = *judged;
        const double t = s.times[i];
        if (open && level == 0 && still(i, found.back().what)) {
            open->lastAbove = t;
        }
        if (open && ((gapStep > 0 && t - lastTime > gapStep) || t - open->lastAbove > merge ||
                     (level > 0 && FamilyOf(what) != FamilyOf(found.back().what)))) {
            open.reset();
        }
        lastTime = t;
        if (level == 0) {
            continue;
        }
        if (!open) {
            found.push_back({what, t, t, level, std::numeric_limits<double>::quiet_NaN(), 0});
            open.emplace();
        }
        Excursion& e = found.back();
        e.end = t + interval;
        open->lastAbove = t;
        e.level = std::max(e.level, level);
        e.atLevel[static_cast<std::size_t>(level - 1)] += interval;
        // The name: of the findings at the highest level, the one of most
        // rows. A saturated analyser raises the level but names the event
        // only where nothing else does: a leak that ran the CC off its
        // scale is still a leak.
        const bool range = BeyondRange(what);
        if (!range || BeyondRange(e.what)) {
            if (!range && BeyondRange(e.what)) {
                open->nameLevel = 0;
            }
            if (level > open->nameLevel) {
                open->nameLevel = level;
                open->atTop = {};
                e.what = what;
            }
            if (level == open->nameLevel && ++open->atTop[static_cast<std::size_t>(what)] >
                                                open->atTop[static_cast<std::size_t>(e.what)]) {
                e.what = what;
            }
        }
        ++e.rows;
        const double v = value(i, what);
        if (!std::isnan(v) && (std::isnan(e.worst) || std::abs(v) > std::abs(e.worst))) {
            e.worst = v;
        }
    }
}

// Where no rows came for longer than `gapStep`.
void Outages(const CheckSeries& s, double gapStep, double interval, std::vector<Excursion>& found) {
    for (std::size_t i = 1; gapStep > 0 && i < s.times.size(); ++i) {
        if (s.times[i] - s.times[i - 1] > gapStep) {
            Excursion outage;
            outage.start = s.times[i - 1] + interval;
            outage.end = s.times[i];
            outage.worst = std::numeric_limits<double>::quiet_NaN();
            outage.outage = true;
            found.push_back(outage);
        }
    }
}

bool MeterDeviation(Diagnosis what) {
    return what == Diagnosis::PhMeterHigh || what == Diagnosis::PhMeterLow;
}

}  // namespace

std::string DurationWords(double seconds) {
    const auto s = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    if (s < 60) {
        return std::to_string(s) + " s";
    }
    if (s < 3600) {
        return std::to_string(s / 60) + " min";
    }
    if (s < 86400) {
        const long long minutes = s % 3600 / 60;
        return std::to_string(s / 3600) + " h " + (minutes < 10 ? "0" : "") +
               std::to_string(minutes) + " min";
    }
    return std::to_string(s / 86400) + " d " + std::to_string(s % 86400 / 3600) + " h";
}

std::size_t EventCount(const std::vector<Excursion>& found) {
    return static_cast<std::size_t>(std::count_if(
        found.begin(), found.end(), [](const Excursion& e) { return !e.outage && !e.instrument; }));
}

std::size_t OutageCount(const std::vector<Excursion>& found) {
    return static_cast<std::size_t>(
        std::count_if(found.begin(), found.end(), [](const Excursion& e) { return e.outage; }));
}

std::size_t InstrumentCount(const std::vector<Excursion>& found) {
    return static_cast<std::size_t>(
        std::count_if(found.begin(), found.end(), [](const Excursion& e) { return e.instrument; }));
}

std::vector<Excursion> FindExcursions(const CheckSeries& s, double gapStep,
                                      const cycle::Limits& limits) {
    std::vector<Excursion> found;
    const std::size_t rows = std::min({s.times.size(), s.calculated.size(), s.states.size()});
    // The outage threshold is ten sampling intervals.
    const double interval = std::isfinite(gapStep) && gapStep > 0 ? gapStep / 10 : 0;
    const double merge = std::max(limits.mergeMinutes * 60, interval);
    // The worst finding of each row computed, but the meter's deviation.
    Events(
        s, gapStep, merge, interval,
        [&](std::size_t i) -> std::optional<std::pair<Diagnosis, int>> {
            if (i >= rows) {
                return std::nullopt;
            }
            const RowState state = s.states[i];
            // A reading beyond its range is judged though nothing is computed.
            const bool beyond =
                state.mark() == RowMark::OutOfRange && state.finding() != kNoDiagnosis;
            if (std::isnan(s.calculated[i]) && !beyond) {
                return std::nullopt;
            }
            const auto what = static_cast<Diagnosis>(state.finding());
            if (state.finding() == kNoDiagnosis || MeterDeviation(what)) {
                return std::pair{Diagnosis::StrongAcid, 0};
            }
            return std::pair{what, state.level()};
        },
        [&](std::size_t i, Diagnosis what) { return ValueAt(ShownBy(s, what), i); },
        [&](std::size_t i, Diagnosis what) {
            const std::optional<cycle::Quantity> q = QuantityOf(what);
            return q && ValueAt(ShownBy(s, what), i) > limits[*q].normal * (1 - kHysteresis);
        },
        found);
    // The meter's deviation, where a pH was measured.
    Events(
        s, gapStep, merge, interval,
        [&](std::size_t i) -> std::optional<std::pair<Diagnosis, int>> {
            const double d = ValueAt(&s.deviation, i);
            if (std::isnan(d)) {
                return std::nullopt;
            }
            return std::pair{d > 0 ? Diagnosis::PhMeterHigh : Diagnosis::PhMeterLow,
                             limits.of(cycle::Quantity::PhDeviation, std::abs(d))};
        },
        [&](std::size_t i, Diagnosis) { return s.deviation[i]; },
        [&](std::size_t i, Diagnosis what) {
            const double d = ValueAt(&s.deviation, i);
            return (what == Diagnosis::PhMeterHigh ? d : -d) >
                   limits.tolerance() * (1 - kHysteresis);
        },
        found);
    // The instruments, apart from the water: a dead or frozen meter, an
    // analyser in doubt or out of range.
    const std::size_t water = found.size();
    Events(
        s, gapStep, merge, interval,
        [&](std::size_t i) -> std::optional<std::pair<Diagnosis, int>> {
            if (i >= rows) {
                return std::nullopt;
            }
            const RowState state = s.states[i];
            if (state.instrument() != kNoDiagnosis) {
                return std::pair{static_cast<Diagnosis>(state.instrument()), 1};
            }
            if (std::isnan(s.calculated[i])) {
                return std::nullopt;
            }
            return std::pair{Diagnosis::PhMeterFault, 0};
        },
        [](std::size_t, Diagnosis) { return std::numeric_limits<double>::quiet_NaN(); },
        [](std::size_t, Diagnosis) { return false; }, found);
    for (std::size_t k = water; k < found.size(); ++k) {
        found[k].instrument = true;
        found[k].level = 0;
        found[k].atLevel = {};
    }
    Outages(s, gapStep, interval, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const Excursion& a, const Excursion& b) { return a.start < b.start; });
    return found;
}

}  // namespace korvela::trend
