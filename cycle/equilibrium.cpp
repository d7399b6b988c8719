// The equilibria: the constants at a temperature, the amounts as totals, and
// the charge balance solved for [H+].
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "cycle/chemistry.h"
#include "cycle/figures.h"
#include "cycle/mixture.h"
#include "cycle/solving.h"
#include "cycle/speciation.h"

namespace korvela::cycle {

using detail::FigureText;
using detail::kKelvin;
using detail::MolarFromPpb;
using detail::RootWithWater;

namespace {

constexpr int kMaxIterations = 200;
// Newton stops after a step in ln [H+] below |ln [H+]| * 2^-23 (about 2e-6
// near neutral water). The balance is smooth with a slope that never falls
// to zero, so the error left after such a step is about its square: 1e-11 or
// less, while the results are shown to 1e-4 pH.
constexpr int kDigits = 24;

// The window's ion product at 25 °C.
constexpr double kKw25 = 1.008e-14;

std::atomic<std::uintmax_t> gSolveSteps{kMaxIterations};

// log10 Kw by PHREEQC's expression.
double Log10Kw(double t, double log10T) {
    return 293.29227 + 0.1360833 * t - 10576.913 / t - 123.73158 * log10T - 6.996455e-5 * t * t;
}

// Calls `visit(constant, isBase)` for every weak constant of every solute.
template <typename Visit>
void ForEachConstant(Visit visit) {
    for (const Solute& solute : Solutes()) {
        for (const WeakConstant& c : solute.constants) {
            if (c.constant != nullptr) {
                visit(c, solute.kind == SoluteKind::Base);
            }
        }
    }
}

// log10 of every constant by its expression. Only their change from 25 °C is
// used, so the expressions' own values at 25 °C never reach a result.
Constants LogReferenceAt(double temperatureC) {
    const double t = temperatureC + kKelvin;
    const double log10T = std::log10(t);
    Constants log;
    log.kw = Log10Kw(t, log10T);
    ForEachConstant([&](const WeakConstant& c, bool base) {
        const double logKa = c.log10Ka(t, log10T);
        log.*c.constant = base ? log.kw - logKa : logKa;
    });
    return log;
}

Constants MakeConstantsAt25() {
    Constants k;
    k.kw = kKw25;
    ForEachConstant([&](const WeakConstant& c, bool /*base*/) { k.*c.constant = c.at25; });
    return k;
}

Result<double> CheckedAmount(double ppb, std::string_view name, double limit) {
    if (std::isnan(ppb)) {
        return Refused(std::string(name) + " is not a number");
    }
    if (ppb < 0 || ppb > limit) {
        return Refused(std::string(name) + " " + detail::RefusedText(ppb) + " ppb is outside " +
                       RangeText(0, limit) + " ppb");
    }
    return ppb;
}

// The weak solutes of a solution that are present, with their constants: the
// balance runs over these alone.
struct Weak {
    double total;
    double k;
};
struct WeakSolutes {
    // Only the first baseCount and acidCount are set: zeroing the rest would
    // cost more than the balance's steps.
    std::array<Weak, kSoluteCount> bases;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<Weak, kSoluteCount> acids;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t baseCount = 0;
    std::size_t acidCount = 0;
    double baseTotal = 0;
    double acidTotal = 0;

    WeakSolutes(const Totals& t, const Constants& k) {
        for (const Solute& solute : Solutes()) {
            const double total = t.*solute.molar;
            if (total == 0 ||
                (solute.kind != SoluteKind::Base && solute.kind != SoluteKind::Acid)) {
                continue;
            }
            const Weak weak{total, k.*solute.constants[0].constant};
            if (solute.kind == SoluteKind::Base) {
                bases[baseCount++] = weak;
                baseTotal += total;
            } else {
                acids[acidCount++] = weak;
                acidTotal += total;
            }
        }
    }
    // The constant of all the bases (or acids) taken as one, weighed by
    // their amounts: enough for a first [H+].
    static double Mean(const std::array<Weak, kSoluteCount>& weak, std::size_t count,
                       double total) {
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sum += weak[i].total * weak[i].k;
        }
        return total > 0 ? sum / total : 0;
    }
};

// The charge balance and its derivative with respect to x = ln h. Every term of
// the derivative is positive, so the balance rises strictly with h.
struct ChargeBalance {
    const WeakSolutes& weak;
    double co2;
    const Constants& k;
    double strong;  // t.strongCharge()

    std::pair<double, double> operator()(double x) const {
        // One division for each solute, shared by its term and its derivative.
        const double h = std::exp(x);
        const double oh = k.kw / h;
        double cations = 0;  // BH+ / h
        double slope = 1 + oh / h;
        for (std::size_t i = 0; i < weak.baseCount; ++i) {
            const Weak& b = weak.bases[i];
            const double r = 1 / (b.k * h + k.kw);
            const double bh = b.total * b.k * r;
            cations += bh;
            slope += bh * k.kw * r;
        }
        double anions = 0;
        for (std::size_t i = 0; i < weak.acidCount; ++i) {
            const Weak& a = weak.acids[i];
            const double r = 1 / (h + a.k);
            const double anion = a.total * a.k * r;
            anions += anion;
            slope += anion * r;
        }
        const double k12 = k.k1Co2 * k.k2Co2;
        const double rCo2 = 1 / (h * h + k.k1Co2 * h + k12);
        const double acid = co2 * k.k1Co2 * rCo2;
        const double f = h + cations * h + strong - oh - acid * (h + 2 * k.k2Co2) - anions;
        slope += acid * rCo2 * (h * h + 4 * k.k2Co2 * h + k12);
        return {f, h * slope};
    }
};

// The positive root y of y^2 + (K - s) y - K (s + w) = 0: the OH- (or H+) of a
// weak base (acid) w with constant K beside a strong base (acid) s, from
// y = s + w K / (K + y). s + w is not negative.
double WithWeak(double kWeak, double s, double w) {
    const double b = kWeak - s;
    const double c = kWeak * (s + w);
    const double root = std::sqrt(b * b + 4 * c);
    return b >= 0 ? 2 * c / (b + root) : (root - b) / 2;
}

// A first [H+] for the iteration. Alkaline water: the strong base less what
// the acids take, beside the bases as one weak base. Acid water: the strong
// acid the bases leave, beside the carbon dioxide and organic acids as one
// weak monoprotic acid. Either with the water's own ions added. Good to some
// ten per cent for the usual waters, which saves Newton steps; the bracket
// makes any start safe.
double EstimateH(const WeakSolutes& weak, double co2, const Constants& k, double strong) {
    const double acids = co2 + weak.acidTotal;
    if (weak.baseTotal + strong - acids > 0) {
        const double kb = WeakSolutes::Mean(weak.bases, weak.baseCount, weak.baseTotal);
        const double oh = WithWeak(kb, strong - acids, weak.baseTotal);
        return RootWithWater(oh, k.kw);
    }
    const double ka =
        acids > 0 ? (co2 * k.k1Co2 + WeakSolutes::Mean(weak.acids, weak.acidCount, weak.acidTotal) *
                                         weak.acidTotal) /
                        acids
                  : k.k1Co2;
    const double acid = WithWeak(ka, -(strong + weak.baseTotal), acids);
    return RootWithWater(-acid, k.kw);
}

// floor(log2 v) for a positive normal v, from its bits; frexp's for others.
int BinaryExponent(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto field = static_cast<int>((bits >> 52) & 0x7ff);
    if (field == 0 || field == 0x7ff) {
        int exponent = 0;
        std::frexp(v, &exponent);
        return exponent - 1;
    }
    return field - 1023;
}

// The natural logarithm of a positive v to within 2e-4: a starting point for
// Newton needs no more, and std::log costs as much as a step. The mantissa m
// in [1, 2) gives ln m = 2 atanh((m - 1) / (m + 1)), three terms of its series.
double RoughLog(double v) {
    const int exponent = BinaryExponent(v);
    const double m = std::ldexp(v, -exponent);  // in [1, 2)
    const double t = (m - 1) / (m + 1);
    const double t2 = t * t;
    return exponent * std::numbers::ln2 + 2 * t * (1 + t2 * (1.0 / 3 + t2 / 5));
}

}  // namespace

namespace detail {

std::uintmax_t SolveSteps() {
    return gSolveSteps.load(std::memory_order_relaxed);
}

const Constants& ConstantsAt25() {
    static const Constants k = MakeConstantsAt25();
    return k;
}

Ions SpeciesAt(double h, const Totals& t, const Constants& k) {
    Ions s;
    s.h = h;
    s.oh = k.kw / h;
    for (const Solute& solute : Solutes()) {
        const double total = t.*solute.molar;
        double Ions::*const ion = solute.ions[0].ion;
        switch (solute.kind) {
            case SoluteKind::Strong:
                s.*ion = total;
                break;
            case SoluteKind::Base: {
                const double kb = k.*solute.constants[0].constant;
                s.*ion = total * (kb * h / (kb * h + k.kw));
                break;
            }
            case SoluteKind::Acid: {
                const double ka = k.*solute.constants[0].constant;
                s.*ion = total * (ka / (h + ka));
                break;
            }
            case SoluteKind::Carbonate: {
                const double d = h * h + k.k1Co2 * h + k.k1Co2 * k.k2Co2;
                s.*ion = total * (k.k1Co2 * h / d);
                s.*solute.ions[1].ion = total * (k.k1Co2 * k.k2Co2 / d);
                break;
            }
        }
    }
    return s;
}

Ions StrongAcidAlone(double cl, double so4, const Constants& k) {
    const double h = RootWithWater(-(cl + 2 * so4), k.kw);
    return {.h = h, .oh = k.kw / h, .cl = cl, .so4 = so4};
}

Totals WithoutAgent(Totals t, const Agent& agent) {
    for (std::size_t i = 0; i < agent.count; ++i) {
        t.*Solutes()[agent.order[i]].molar = 0;
    }
    return t;
}

Totals WithAgent(Totals t, const Agent& agent, double ppb) {
    for (std::size_t i = 0; i < agent.count; ++i) {
        const std::size_t place = agent.order[i];
        t.*Solutes()[place].molar = ppb * agent.molarPerPpb(place);
    }
    return t;
}

double AgentAt(double h, const Totals& t, const Constants& k, const Agent& agent) {
    Mixture mix(WithoutAgent(t, agent), k, ConductancesAt25());
    mix.setAgent(agent);
    return mix.agentAt(h);
}

}  // namespace detail

void SetSolveStepLimit(std::uintmax_t steps) {
    gSolveSteps.store(steps == 0 ? kMaxIterations : steps, std::memory_order_relaxed);
}

Constants ConstantsAt(double temperatureC) {
    return TryConstantsAt(temperatureC).value();
}

Result<Constants> TryConstantsAt(double temperatureC) {
    if (!(temperatureC >= kMinTemperatureC && temperatureC <= kMaxTemperatureC)) {
        return Refused(std::isnan(temperatureC)
                           ? std::string("temperature is not a number")
                           : "temperature " + detail::RefusedText(temperatureC) +
                                 " °C is outside " + RangeText(kMinTemperatureC, kMaxTemperatureC) +
                                 " °C");
    }
    const Constants& at25 = detail::ConstantsAt25();
    if (temperatureC == kReferenceTemperatureC) {
        return at25;
    }
    thread_local detail::TemperatureCache<Constants> cache;
    return cache.get(temperatureC, [&](double t) {
        static const Constants log25 = LogReferenceAt(kReferenceTemperatureC);
        const Constants log = LogReferenceAt(t);
        const auto scaled = [&](double Constants::*c) {
            return at25.*c * std::exp((log.*c - log25.*c) * std::numbers::ln10);
        };
        Constants k;
        k.kw = scaled(&Constants::kw);
        ForEachConstant(
            [&](const WeakConstant& c, bool /*base*/) { k.*c.constant = scaled(c.constant); });
        return k;
    });
}

Totals TotalsOf(const Amounts& amounts) {
    return TryTotalsOf(amounts).value();
}

Result<Totals> TryTotalsOf(const Amounts& amounts) {
    Totals totals;
    for (const Solute& solute : Solutes()) {
        const bool ammonia = solute.ppb == &Amounts::nh3Ppb;
        const Result<double> ppb =
            CheckedAmount(amounts.*solute.ppb, solute.name, ammonia ? kMaxNh3Ppb : kMaxAmountPpb);
        if (!ppb) {
            return ppb.refusal();
        }
        totals.*solute.molar = MolarFromPpb(*ppb, solute.molarMass);
    }
    return totals;
}

Ions Speciate(const Totals& totals, const Constants& k, double guess) {
    const WeakSolutes weak(totals, k);
    // The balance lies between h - Kw/h + strong - 2 CO2 - acids and
    // h - Kw/h + strong + bases, whose positive roots bound the root.
    const double strong = totals.strongCharge();
    const double lowest = RootWithWater(strong + weak.baseTotal, k.kw);
    const double highest = RootWithWater(strong - 2 * totals.co2 - weak.acidTotal, k.kw);
    // The natural logarithms of the bounds, rounded outwards to a power of two:
    // cheaper than std::log, and the widening keeps the bracket open when
    // they meet (pure water).
    const double lo = BinaryExponent(lowest) * std::numbers::ln2;
    const double hi = (BinaryExponent(highest) + 1) * std::numbers::ln2;
    if (!(guess > 0 && guess < std::numeric_limits<double>::infinity())) {
        guess = EstimateH(weak, totals.co2, k, strong);
    }
    double start = RoughLog(guess);
    if (!(start > lo && start < hi)) {
        start = (lo + hi) / 2;
    }
    const std::uintmax_t limit = detail::SolveSteps();
    std::uintmax_t iterations = limit;
    const double x = boost::math::tools::newton_raphson_iterate(
        ChargeBalance{weak, totals.co2, k, strong}, start, lo, hi, kDigits, iterations);
    if (iterations >= limit) {
        throw SolveError("the pH calculation did not converge");
    }
    return detail::SpeciesAt(std::exp(x), totals, k);
}

double PhOf(const Ions& s) {
    return -std::log10(s.h);
}

}  // namespace korvela::cycle
