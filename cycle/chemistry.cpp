#include "cycle/chemistry.h"

#include "cycle/compensation.h"
#include "cycle/water.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <boost/math/tools/roots.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "cycle/figures.h"

namespace korvela::cycle {

using detail::ClearlyBelow;
using detail::FigureText;
namespace {

// The window's constants at 25 °C.
constexpr Constants kAt25{1.008e-14, 1.76e-5, 9.8e-7, 4.45e-7, 4.69e-11};

// Limiting molar ionic conductivities at 25 °C in S·cm²/mol; carbonate per
// mole of the doubly charged ion. c (mol/L) * lambda * 1000 is µS/cm.
constexpr double kLambdaH = 349.65;
constexpr double kLambdaOh = 198.0;
constexpr double kLambdaNh4 = 73.5;
constexpr double kLambdaN2h5 = 59.0;
constexpr double kLambdaHco3 = 44.5;
constexpr double kLambdaCo3 = 138.6;
constexpr double kLambdaNa = 50.08;
constexpr double kLambdaCl = 76.31;
constexpr double kLambdaSo4 = 160.0;
constexpr double kMicroSiemensPerCm = 1000.0;
constexpr Conductances kConductances25{kLambdaH,   kLambdaOh, kLambdaNh4, kLambdaN2h5, kLambdaHco3,
                                       kLambdaCo3, kLambdaNa, kLambdaCl,  kLambdaSo4,  1};

constexpr double kKelvin = 273.15;
constexpr int kMaxIterations = 200;
// Newton stops after a step in ln [H+] below |ln [H+]| * 2^-23 (about 2e-6
// near neutral water). The balance is smooth with a slope that never falls
// to zero, so the error left after such a step is about its square: 1e-11 or
// less, while the results are shown to 1e-4 pH.
constexpr int kDigits = 24;

// log10 K = A1 + A2*T + A3/T + A4*log10(T) + A5/T^2 + A6*T^2, T in kelvin.
struct Analytic {
    double a1, a2, a3, a4, a5, a6;
    double operator()(double t, double log10T) const {
        return a1 + a2 * t + a3 / t + a4 * log10T + a5 / (t * t) + a6 * t * t;
    }
};
constexpr Analytic kWater{293.29227, 0.1360833, -10576.913, -123.73158, 0, -6.996455e-5};
constexpr Analytic kAmmonium{0.6322, -0.001225, -2835.76, 0, 0, 0};                       // Ka
constexpr Analytic kBicarbonate{107.8871, 0.03252849, -5151.79, -38.92561, 563713.9, 0};  // 1/K2
constexpr Analytic kCarbonic{464.1965,   0.09344813, -26986.16,
                             -165.75951, 2248628.9,  0};  // 1/(K1 K2)

// log10 of the five constants by the PHREEQC expressions. Only their change
// from 25 °C is used, so the PHREEQC values themselves never reach a result.
Constants LogReferenceAt(double temperatureC) {
    const double t = temperatureC + kKelvin;
    const double log10T = std::log10(t);
    const double logKw = kWater(t, log10T);
    const double logKaHydrazinium = -(14.44785 - 0.0216667 * t);
    const double logK2 = -kBicarbonate(t, log10T);
    const double logK1 = -kCarbonic(t, log10T) - logK2;
    return {logKw, logKw - kAmmonium(t, log10T), logKw - logKaHydrazinium, logK1, logK2};
}

Result<double> CheckedAmount(double ppb, const char* name, double limit) {
    if (std::isnan(ppb)) {
        return Refused(std::string(name) + " is not a number");
    }
    if (ppb < 0 || ppb > limit) {
        return Refused(std::string(name) + " " + FigureText(ppb) + " ppb is outside " +
                       RangeText(0, limit) + " ppb");
    }
    return ppb;
}

// The most steps a solve may take; tests lower it to make one fail.
std::atomic<std::uintmax_t> gSolveSteps{kMaxIterations};

template <typename T>
struct ResultOf {
    using type = Result<T>;
};
template <typename T>
struct ResultOf<Result<T>> {
    using type = Result<T>;
};

// Runs a calculation on inputs already accepted: a solve that fails is the
// program's own, and is told as such.
template <typename F>
auto Solving(F calculate) -> typename ResultOf<decltype(calculate())>::type {
    try {
        return calculate();
    } catch (const SolveError& e) {
        return Refusal{Refusal::Kind::Solve, e.what()};
    }
}

// What depends on the temperature alone, kept for the temperatures met last:
// a file's rows often share theirs, and those that vary take a few hundred
// values, each of which costs logarithms, powers and exponentials to work out.
template <typename T>
class TemperatureCache {
public:
    TemperatureCache() { m_keys.fill(std::numeric_limits<double>::quiet_NaN()); }

    template <typename Make>
    const T& get(double temperatureC, Make make) {
        const std::size_t slot = Slot(temperatureC);
        if (m_keys[slot] != temperatureC) {
            m_values[slot] = make(temperatureC);
            m_keys[slot] = temperatureC;
        }
        return m_values[slot];
    }

private:
    static constexpr std::size_t kSlots = 512;
    static std::size_t Slot(double t) {
        return static_cast<std::size_t>((std::bit_cast<std::uint64_t>(t) * 0x9E3779B97F4A7C15ULL) >>
                                        55) %
               kSlots;
    }
    std::array<double, kSlots> m_keys{};
    std::array<T, kSlots> m_values{};
};

// The strong acid (mol/L of charge) whose degassed cation conductivity is
// `dcc`, reckoned as hydrochloric acid. With a = h - Kw/h the conductivity is
// (λH + λCl) h + (λOH - λCl) Kw / h, a quadratic in h.
double StrongAcidFromConductivity(double dcc, const Constants& k,
                                  const Conductances& l = kConductances25) {
    const double c = dcc / (kMicroSiemensPerCm * l.density);
    const double a = l.h + l.cl;
    const double b = (l.oh - l.cl) * k.kw;
    const double h = (c + std::sqrt(std::max(0.0, c * c - 4 * a * b))) / (2 * a);
    return std::max(0.0, h - k.kw / h);
}

// Fractions of each substance that are ionised at [H+] = h.
struct Fractions {
    double nh4;   // NH4+ of all ammonia
    double n2h5;  // N2H5+ of all hydrazine
    double hco3;  // HCO3- of all carbon dioxide
    double co3;   // CO3 2- of all carbon dioxide
};

Fractions FractionsAt(double h, const Constants& k) {
    const double dNh3 = k.kbNh3 * h + k.kw;
    const double dN2h4 = k.kbN2h4 * h + k.kw;
    const double dCo2 = h * h + k.k1Co2 * h + k.k1Co2 * k.k2Co2;
    return {k.kbNh3 * h / dNh3, k.kbN2h4 * h / dN2h4, k.k1Co2 * h / dCo2, k.k1Co2 * k.k2Co2 / dCo2};
}

// The ammonia (mol/L) that puts the balance at [H+] = h with the given
// hydrazine and carbon dioxide: at a fixed h the balance is linear in the
// ammonia. 0 when the water is already at or above h's pH without it. The
// ammonia of `t` is not used.
double AmmoniaAt(double h, const Totals& t, const Constants& k) {
    const Fractions a = FractionsAt(h, k);
    const double needed =
        k.kw / h + t.co2 * (a.hco3 + 2 * a.co3) - h - t.n2h4 * a.n2h5 - t.strongCharge();
    return needed > 0 ? needed / a.nh4 : 0.0;
}

Ions SpeciesAt(double h, const Totals& t, const Constants& k) {
    const Fractions a = FractionsAt(h, k);
    return {h,    k.kw / h, t.nh3 * a.nh4, t.n2h4 * a.n2h5, t.co2 * a.hco3, t.co2 * a.co3,
            t.na, t.cl,     t.so4};
}

// The positive root of h - Kw/h + c = 0, without cancellation for either sign.
double RootWithWater(double c, double kw) {
    const double root = std::sqrt(c * c + 4 * kw);
    return c >= 0 ? 2 * kw / (c + root) : (root - c) / 2;
}

// The strong acids alone in pure water, as the degassed cation conductivity
// sees them: [H+] = [OH-] + [Cl-] + 2 [SO4 2-] in closed form.
Ions StrongAcidAlone(double cl, double so4, const Constants& k) {
    const double h = RootWithWater(-(cl + 2 * so4), k.kw);
    return {h, k.kw / h, 0, 0, 0, 0, 0, cl, so4};
}

// The charge balance and its derivative with respect to x = ln h. Every term of
// the derivative is positive, so the balance rises strictly with h.
struct ChargeBalance {
    const Totals& t;
    const Constants& k;
    double strong;  // t.strongCharge()

    std::pair<double, double> operator()(double x) const {
        // Four divisions, each shared by a term and its derivative.
        const double h = std::exp(x);
        const double rNh3 = 1 / (k.kbNh3 * h + k.kw);
        const double rN2h4 = 1 / (k.kbN2h4 * h + k.kw);
        const double k12 = k.k1Co2 * k.k2Co2;
        const double rCo2 = 1 / (h * h + k.k1Co2 * h + k12);
        const double oh = k.kw / h;
        const double nh4 = t.nh3 * k.kbNh3 * rNh3;      // NH4+ / h
        const double n2h5 = t.n2h4 * k.kbN2h4 * rN2h4;  // N2H5+ / h
        const double acid = t.co2 * k.k1Co2 * rCo2;
        const double f = h + nh4 * h + n2h5 * h + strong - oh - acid * (h + 2 * k.k2Co2);
        const double slope = 1 + nh4 * k.kw * rNh3 + n2h5 * k.kw * rN2h4 + oh / h +
                             acid * rCo2 * (h * h + 4 * k.k2Co2 * h + k12);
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
// the carbon dioxide takes, beside the ammonia and hydrazine as one weak base
// with ammonia's constant. Acid water: the strong acid the bases leave,
// beside the carbon dioxide as a weak monoprotic acid. Either with the
// water's own ions added. Good to some ten per cent for the usual waters,
// which saves Newton steps; the bracket makes any start safe.
double EstimateH(const Totals& t, const Constants& k) {
    const double bases = t.nh3 + t.n2h4;
    const double strong = t.strongCharge();
    if (bases + strong - t.co2 > 0) {
        const double oh = WithWeak(k.kbNh3, strong - t.co2, bases);
        return RootWithWater(oh, k.kw);
    }
    const double acid = WithWeak(k.k1Co2, -(strong + bases), t.co2);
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

// Solves g(x) = 0 on [lo, hi] where g changes sign, by TOMS 748.
template <typename F>
double SolveBracketed(F g, double lo, double hi) {
    const double glo = g(lo);
    const double ghi = g(hi);
    // Rounding can leave an end that is the root itself on the wrong side.
    if ((glo < 0) == (ghi < 0) || glo == 0 || ghi == 0) {
        return std::fabs(glo) < std::fabs(ghi) ? lo : hi;
    }
    const std::uintmax_t limit = gSolveSteps.load(std::memory_order_relaxed);
    std::uintmax_t iterations = limit;
    const auto [a, b] = boost::math::tools::toms748_solve(
        g, lo, hi, glo, ghi, boost::math::tools::eps_tolerance<double>(46), iterations);
    if (iterations >= limit) {
        throw SolveError("the conductivity calculation did not converge");
    }
    return (a + b) / 2;
}

double PpbFromMolar(double molar, double molarMass) {
    return molar * molarMass * 1e6;
}
double MolarFromPpb(double ppb, double molarMass) {
    return ppb * 1e-6 / molarMass;
}

}  // namespace

std::string LimitText(double limit) {
    // FigureText writes 2.5e+08; a limit is written 2.5E8.
    std::string text = FigureText(limit);
    const auto e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

std::string RangeText(double low, double high) {
    return LimitText(low) + " to " + LimitText(high);
}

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
                           : "temperature " + FigureText(temperatureC) + " °C is outside " +
                                 RangeText(kMinTemperatureC, kMaxTemperatureC) + " °C");
    }
    if (temperatureC == kReferenceTemperatureC) {
        return kAt25;
    }
    thread_local TemperatureCache<Constants> cache;
    return cache.get(temperatureC, [](double t) {
        static const Constants log25 = LogReferenceAt(kReferenceTemperatureC);
        const Constants log = LogReferenceAt(t);
        const auto scaled = [](double at25, double logT, double logRef) {
            return at25 * std::exp((logT - logRef) * std::numbers::ln10);
        };
        return Constants{scaled(kAt25.kw, log.kw, log25.kw),
                         scaled(kAt25.kbNh3, log.kbNh3, log25.kbNh3),
                         scaled(kAt25.kbN2h4, log.kbN2h4, log25.kbN2h4),
                         scaled(kAt25.k1Co2, log.k1Co2, log25.k1Co2),
                         scaled(kAt25.k2Co2, log.k2Co2, log25.k2Co2)};
    });
}

Totals TotalsOf(const Amounts& amounts) {
    return TryTotalsOf(amounts).value();
}

Result<Totals> TryTotalsOf(const Amounts& amounts) {
    struct Amount {
        double ppb;
        const char* name;
        double molarMass;
    };
    const std::array<Amount, 6> all{{{amounts.nh3Ppb, "NH3", kMolarMassNh3},
                                     {amounts.n2h4Ppb, "N2H4", kMolarMassN2h4},
                                     {amounts.co2Ppb, "CO2", kMolarMassCo2},
                                     {amounts.naPpb, "Na", kMolarMassNa},
                                     {amounts.clPpb, "Cl", kMolarMassCl},
                                     {amounts.so4Ppb, "SO4", kMolarMassSo4}}};
    std::array<double, 6> molar{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool ammonia = i == 0;
        const Result<double> ppb =
            CheckedAmount(all[i].ppb, all[i].name, ammonia ? kMaxNh3Ppb : kMaxAmountPpb);
        if (!ppb) {
            return ppb.refusal();
        }
        molar[i] = MolarFromPpb(*ppb, all[i].molarMass);
    }
    return Totals{molar[0], molar[1], molar[2], molar[3], molar[4], molar[5]};
}

Ions Speciate(const Totals& totals, const Constants& k, double guess) {
    // The balance lies between h - Kw/h + strong - 2 CO2 and
    // h - Kw/h + strong + NH3 + N2H4, whose positive roots bound the root.
    const double strong = totals.strongCharge();
    const double lowest = RootWithWater(strong + totals.nh3 + totals.n2h4, k.kw);
    const double highest = RootWithWater(strong - 2 * totals.co2, k.kw);
    // The natural logarithms of the bounds, rounded outwards to a power of two:
    // cheaper than std::log, and the widening keeps the bracket open when
    // they meet (pure water).
    const double lo = BinaryExponent(lowest) * std::numbers::ln2;
    const double hi = (BinaryExponent(highest) + 1) * std::numbers::ln2;
    if (!(guess > 0 && guess < std::numeric_limits<double>::infinity())) {
        guess = EstimateH(totals, k);
    }
    double start = RoughLog(guess);
    if (!(start > lo && start < hi)) {
        start = (lo + hi) / 2;
    }
    const std::uintmax_t limit = gSolveSteps.load(std::memory_order_relaxed);
    std::uintmax_t iterations = limit;
    const double x = boost::math::tools::newton_raphson_iterate(ChargeBalance{totals, k, strong},
                                                                start, lo, hi, kDigits, iterations);
    if (iterations >= limit) {
        throw SolveError("the pH calculation did not converge");
    }
    return SpeciesAt(std::exp(x), totals, k);
}

double PhOf(const Ions& s) {
    return -std::log10(s.h);
}

double ConductivityOf(const Ions& s) {
    return ConductivityOf(s, kConductances25);
}

double ConductivityOf(const Ions& s, const Conductances& l) {
    const double perKg = l.h * s.h + l.oh * s.oh + l.nh4 * s.nh4 + l.n2h5 * s.n2h5 +
                         l.hco3 * s.hco3 + l.co3 * s.co3 + l.na * s.na + l.cl * s.cl +
                         l.so4 * s.so4;
    return kMicroSiemensPerCm * (l.density == 1 ? perKg : perKg * l.density);
}

Conductances ConductancesAt(double temperatureC) {
    return TryConductancesAt(temperatureC).value();
}

Result<Conductances> TryConductancesAt(double temperatureC) {
    if (const Result<Constants> k = TryConstantsAt(temperatureC); !k) {
        return k.refusal();
    }
    if (temperatureC == kReferenceTemperatureC) {
        return kConductances25;
    }
    thread_local TemperatureCache<Conductances> cache;
    return cache.get(temperatureC, [](double temperature) {
        static const double viscosity25 = WaterViscosity(kReferenceTemperatureC);
        static const double density25 = WaterDensity(kReferenceTemperatureC);
        const double t = temperature + kKelvin;
        const double fluidity = viscosity25 / WaterViscosity(temperature);
        const auto at = [&](double lambda25, double d) {
            return lambda25 * fluidity *
                   std::exp(d * (1 / t - 1 / (kReferenceTemperatureC + kKelvin)));
        };
        // PHREEQC's -dw temperature parameters, in K. Hydrazinium has no
        // published one; it takes ammonium's, its nearest kin.
        return Conductances{at(kLambdaH, 838),     at(kLambdaOh, 478),
                            at(kLambdaNh4, 203),   at(kLambdaN2h5, 203),
                            at(kLambdaHco3, -250), at(kLambdaCo3, -91),
                            at(kLambdaNa, 75),     at(kLambdaCl, 216),
                            at(kLambdaSo4, -64.6), WaterDensity(temperature) / density25};
    });
}

namespace {

// What leaves the hydrogen-form cation exchanger: the acids alone.
Totals CationExchanged(const Totals& t) {
    return {.co2 = t.co2, .cl = t.cl, .so4 = t.so4};
}

double CationConductivity(const Totals& t) {
    return ConductivityOf(Speciate(CationExchanged(t), kAt25));
}

double DegassedConductivity(const Totals& t) {
    return ConductivityOf(StrongAcidAlone(t.cl, t.so4, kAt25));
}

SampleResult SampleOf(const Totals& totals, double temperatureC, const Constants& k) {
    SampleResult r;
    r.totals = totals;
    r.species = Speciate(totals, k);
    r.ph = PhOf(r.species);
    // A start for 25 °C from the root at the sample's temperature: alkaline
    // water goes as Kw / sqrt(Kb·NH3), acid water as sqrt(K1·CO2).
    const double h = r.species.h;
    const double guess25 = h * h < k.kw ? h * (kAt25.kw / k.kw) * std::sqrt(k.kbNh3 / kAt25.kbNh3)
                                        : h * std::sqrt(kAt25.k1Co2 / k.k1Co2);
    const Ions at25 =
        temperatureC == kReferenceTemperatureC ? r.species : Speciate(totals, kAt25, guess25);
    r.ph25 = PhOf(at25);
    r.at25.sc = ConductivityOf(at25);
    // Without cations to exchange, the exchanger gives back the sample.
    r.at25.cc = totals.nh3 == 0 && totals.n2h4 == 0 && totals.na == 0 ? r.at25.sc
                                                                      : CationConductivity(totals);
    r.at25.dcc = DegassedConductivity(totals);
    if (temperatureC == kReferenceTemperatureC) {
        r.atT.sc = r.at25.sc;
        r.atT.cc = r.at25.cc;
        r.atT.dcc = r.at25.dcc;
        return r;
    }
    const Conductances l = ConductancesAt(temperatureC);
    r.atT.sc = ConductivityOf(r.species, l);
    r.atT.cc = totals.nh3 == 0 && totals.n2h4 == 0 && totals.na == 0
                   ? r.atT.sc
                   : ConductivityOf(Speciate(CationExchanged(totals), k), l);
    r.atT.dcc = ConductivityOf(StrongAcidAlone(totals.cl, totals.so4, k), l);
    return r;
}

}  // namespace

Conductivities ConductivitiesOf(const Totals& totals) {
    return {ConductivityOf(Speciate(totals, kAt25)), CationConductivity(totals),
            DegassedConductivity(totals)};
}

double PureWaterConductivity() {
    return ConductivityOf(SpeciesAt(std::sqrt(kAt25.kw), {}, kAt25));
}

double PureWaterConductivity(double temperatureC) {
    const Constants k = ConstantsAt(temperatureC);
    return ConductivityOf(SpeciesAt(std::sqrt(k.kw), {}, k), ConductancesAt(temperatureC));
}

double AcidConductivity(double molar, double temperatureC) {
    return ConductivityOf(StrongAcidAlone(molar, 0, ConstantsAt(temperatureC)),
                          ConductancesAt(temperatureC));
}

double AcidFromConductivity(double usCm, double temperatureC) {
    if (ClearlyBelow(usCm, PureWaterConductivity(temperatureC))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return StrongAcidFromConductivity(usCm, ConstantsAt(temperatureC),
                                      ConductancesAt(temperatureC));
}

double AmmoniaConductivity(double molar, double temperatureC) {
    const Constants k = ConstantsAt(temperatureC);
    return ConductivityOf(Speciate({molar}, k), ConductancesAt(temperatureC));
}

// With a = [OH-] - [H+] the ammonium, the conductivity is
// (λH - λNH4) h + (λOH + λNH4) Kw / h, a quadratic in h whose smaller root is
// the alkaline one; the ammonia is then the ammonium and the free base
// [NH4+][OH-]/Kb.
double AmmoniaFromConductivity(double usCm, double temperatureC) {
    if (ClearlyBelow(usCm, PureWaterConductivity(temperatureC))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const Constants k = ConstantsAt(temperatureC);
    const Conductances l = ConductancesAt(temperatureC);
    const double c = usCm / (kMicroSiemensPerCm * l.density);
    const double a = l.h - l.nh4;
    const double b = (l.oh + l.nh4) * k.kw;
    const double h = (c - std::sqrt(std::max(0.0, c * c - 4 * a * b))) / (2 * a);
    const double oh = k.kw / h;
    const double nh4 = std::max(0.0, oh - h);
    return nh4 * (1 + oh / k.kbNh3);
}

double ShortcutPh(double scUsCm, double ccUsCm) {
    // 273 S·cm²/mol is NH4+ and OH- together, as the analysers take it.
    constexpr double kLambdaAmmonia = 273;
    const double free = scUsCm - ccUsCm / 3;
    return free > 0 && std::isfinite(free) ? 11 + std::log10(free / kLambdaAmmonia)
                                           : std::numeric_limits<double>::quiet_NaN();
}

SampleResult Sample(const Amounts& amounts, double temperatureC) {
    return TrySample(amounts, temperatureC).value();
}

Result<SampleResult> TrySample(const Amounts& amounts, double temperatureC) {
    const Result<Totals> totals = TryTotalsOf(amounts);
    if (!totals) {
        return totals.refusal();
    }
    const Result<Constants> k = TryConstantsAt(temperatureC);
    if (!k) {
        return k.refusal();
    }
    return Solving([&] { return SampleOf(*totals, temperatureC, *k); });
}

DoseResult Dose(double targetPh, const Amounts& water, double temperatureC, TargetAt targetAt) {
    return TryDose(targetPh, water, temperatureC, targetAt).value();
}

Result<DoseResult> TryDose(double targetPh, const Amounts& water, double temperatureC,
                           TargetAt targetAt) {
    if (!std::isfinite(targetPh)) {
        return Refused("target pH is not a number");
    }
    Amounts without = water;
    without.nh3Ppb = 0;
    const Result<Totals> water0 = TryTotalsOf(without);
    if (!water0) {
        return water0.refusal();
    }
    const Result<Constants> k = TryConstantsAt(temperatureC);
    if (!k) {
        return k.refusal();
    }
    const bool at25 = targetAt == TargetAt::Reference;
    Totals totals = *water0;
    // The dose follows from the target directly, no root finding needed.
    const double nh3 = AmmoniaAt(std::pow(10.0, -targetPh), totals, at25 ? kAt25 : *k);
    const double ppb = PpbFromMolar(nh3, kMolarMassNh3);
    if (!(ppb <= kMaxNh3Ppb)) {
        return Refused("pH " + FigureText(targetPh) + (at25 ? " at 25 °C" : "") +
                       " is not reached with up to " + LimitText(kMaxNh3Ppb) + " ppb NH3");
    }
    totals.nh3 = nh3;
    return Solving([&] {
        const SampleResult dosed = SampleOf(totals, temperatureC, *k);
        return DoseResult{.nh3Ppb = ppb,
                          .ph = dosed.ph,
                          .ph25 = dosed.ph25,
                          .at25 = dosed.at25,
                          .atT = dosed.atT};
    });
}

namespace {

// What is wrong with a conductivity reading; empty when nothing is.
std::string ConductivityProblem(double value, const char* name) {
    if (std::isnan(value)) {
        return std::string(name) + " is not a number";
    }
    if (!(value >= 0 && value < std::numeric_limits<double>::infinity())) {
        return std::string(name) + " " + FigureText(value) + " µS/cm is not a conductivity";
    }
    return {};
}

}  // namespace

namespace {

// A reading as its cell measured it: the raw conductivity, and where the
// chemistry stands at the cell's temperature.
struct Cell {
    double usCm = 0;
    double temperatureC = kReferenceTemperatureC;
    Constants k = kAt25;
    Conductances l = kConductances25;
};

// Undoes the compensation a reading was shown with; `name` says which
// reading a refusal is about.
Result<Cell> CellOf(double value, const Taken& taken, const char* name) {
    if (taken.compensation.kind == Compensation::Kind::Reference) {
        return Cell{value};
    }
    const Result<Constants> k = TryConstantsAt(taken.temperatureC);
    if (!k) {
        return Refused(std::string(name) + " " + k.refusal().reason);
    }
    const Result<double> raw = Uncompensate(value, taken.temperatureC, taken.compensation);
    if (!raw) {
        return Refused(std::string(name) + ": " + raw.refusal().reason);
    }
    return Cell{*raw, taken.temperatureC, *k, ConductancesAt(taken.temperatureC)};
}

std::string At(const Cell& cell) {
    return cell.temperatureC == kReferenceTemperatureC
               ? std::string()
               : " at " + FigureText(cell.temperatureC) + " °C";
}

// Whether a reading below pure water's conductivity there is pure water read
// within the analyser's accuracy; a refusal when it is clearly below.
Result<bool> PureWithin(const Cell& cell, double accuracy, const char* name) {
    const double pure = ConductivityOf(SpeciesAt(std::sqrt(cell.k.kw), {}, cell.k), cell.l);
    if (!ClearlyBelow(cell.usCm, pure)) {
        return false;
    }
    if (ClearlyBelow(cell.usCm, pure * (1 - accuracy))) {
        return Refused(std::string(name) + " " + FigureText(cell.usCm) + " µS/cm is below the " +
                       FigureText(pure) + " µS/cm of pure water" + At(cell) + " by more than " +
                       FigureText(accuracy * 100) + " %, the analyser's accuracy");
    }
    return true;
}

// The strong acids (mol/kg of charge), from the degassed cation
// conductivity; none without one or with pure water's.
Result<double> AcidFromDcc(const std::optional<Cell>& dcc, const Cell& cc, bool pure) {
    if (!dcc || pure) {
        return 0.0;
    }
    // Only readings at one temperature compare as they stand.
    if (cc.temperatureC == dcc->temperatureC && ClearlyBelow(cc.usCm, dcc->usCm)) {
        return Refused("DCC " + FigureText(dcc->usCm) + " µS/cm is above the CC " +
                       FigureText(cc.usCm) +
                       " µS/cm: stripping the carbon dioxide cannot raise it");
    }
    const double clMost = MolarFromPpb(kMaxAmountPpb, kMolarMassCl);
    if (dcc->usCm > ConductivityOf(StrongAcidAlone(clMost, 0, dcc->k), dcc->l)) {
        return Refused("DCC " + FigureText(dcc->usCm) + " µS/cm is beyond what " +
                       LimitText(kMaxAmountPpb) + " ppb Cl gives" + At(*dcc));
    }
    return std::min(StrongAcidFromConductivity(dcc->usCm, dcc->k, dcc->l), clMost);
}

// Carbon dioxide (mol/kg) in the cation-exchanged water beside the acids: at
// [H+] = h the balance gives the amount, and the conductivity rises with h
// from that of the acids alone.
Result<double> Co2FromCc(const Cell& cc, double acid) {
    const Constants& k = cc.k;
    const Ions acidAlone = StrongAcidAlone(acid, 0, k);
    if (!ClearlyBelow(ConductivityOf(acidAlone, cc.l), cc.usCm)) {
        return 0.0;
    }
    const auto co2At = [&](double h) {
        const Fractions a = FractionsAt(h, k);
        return std::max(0.0, h - k.kw / h - acid) / (a.hco3 + 2 * a.co3);
    };
    const auto excess = [&](double x) {
        const double h = std::exp(x);
        return ConductivityOf(SpeciesAt(h, {.co2 = co2At(h), .cl = acid}, k), cc.l) - cc.usCm;
    };
    const double co2Most = MolarFromPpb(kMaxAmountPpb, kMolarMassCo2);
    const Ions most = Speciate({.co2 = co2Most, .cl = acid}, k);
    if (cc.usCm > ConductivityOf(most, cc.l)) {
        return Refused("CC " + FigureText(cc.usCm) + " µS/cm is beyond what " +
                       LimitText(kMaxAmountPpb) + " ppb CO2 gives" + At(cc));
    }
    return std::min(
        co2At(std::exp(SolveBracketed(excess, std::log(acidAlone.h), std::log(most.h)))), co2Most);
}

// Ammonia lowers [H+] from its value without ammonia (h0). SC first dips as
// NH4+ replaces the faster H+, then rises, so above SC(h0) there is one
// ammonia amount that gives it. The [H+] that does, at the SC's temperature.
Result<double> HFromSc(const Cell& sc, const Totals& without, double naPpb) {
    const Constants& k = sc.k;
    const double naAlone = ConductivityOf(Ions{.na = without.na}, sc.l);
    if (sc.usCm < naAlone) {
        return Refused("Na " + FigureText(naPpb) + " ppb alone gives " + FigureText(naAlone) +
                       " µS/cm, more than the SC " + FigureText(sc.usCm) + " µS/cm" + At(sc));
    }
    const Ions base = Speciate(without, k);
    const double scWithout = ConductivityOf(base, sc.l);
    if (ClearlyBelow(sc.usCm, scWithout)) {
        return Refused("SC " + FigureText(sc.usCm) + " µS/cm is below the " +
                       FigureText(scWithout) + " µS/cm of the sample without ammonia" + At(sc) +
                       ": not ammonia-conditioned water");
    }
    Totals most = without;
    most.nh3 = MolarFromPpb(kMaxNh3Ppb, kMolarMassNh3);
    const Ions richest = Speciate(most, k);
    if (sc.usCm > ConductivityOf(richest, sc.l)) {
        return Refused("SC " + FigureText(sc.usCm) + " µS/cm is beyond what " +
                       LimitText(kMaxNh3Ppb) + " ppb NH3 gives" + At(sc));
    }
    const auto excess = [&](double x) {
        const double h = std::exp(x);
        Totals t = without;
        t.nh3 = AmmoniaAt(h, without, k);
        return ConductivityOf(SpeciesAt(h, t, k), sc.l) - sc.usCm;
    };
    return std::exp(SolveBracketed(excess, std::log(richest.h), std::log(base.h)));
}

// The readings' answer, their values checked one by one; what contradicts
// what is refused.
Result<ConductivityResult> ConductivityAnswer(const Measured& m, const Totals& given,
                                              const Cell& sc, const Cell& cc,
                                              const std::optional<Cell>& dcc) {
    const Result<bool> ccPure = PureWithin(cc, m.accuracy, "CC");
    if (!ccPure) {
        return ccPure.refusal();
    }
    Result<bool> dccPure = false;
    if (dcc) {
        dccPure = PureWithin(*dcc, m.accuracy, "DCC");
        if (!dccPure) {
            return dccPure.refusal();
        }
    }
    const Result<double> acid = AcidFromDcc(dcc, cc, *dccPure);
    if (!acid) {
        return acid.refusal();
    }
    const Result<double> co2 = *ccPure ? Result<double>(0.0) : Co2FromCc(cc, *acid);
    if (!co2) {
        return co2.refusal();
    }
    Totals without{0, given.n2h4, *co2, given.na, *acid};
    Result<double> h = HFromSc(sc, without, m.naPpb);
    // A sodium the SC cannot hold is the sodium analyser's doubt, not the
    // SC's: the figures follow without it.
    bool naDisregarded = false;
    if (!h && given.na > 0) {
        Totals noNa = without;
        noNa.na = 0;
        if (Result<double> withoutNa = HFromSc(sc, noNa, 0)) {
            h = std::move(withoutNa);
            without = noNa;
            naDisregarded = true;
        }
    }
    if (!h) {
        return h.refusal();
    }
    Totals all = without;
    all.nh3 = AmmoniaAt(*h, without, sc.k);
    const double phCell = -std::log10(*h);
    const double ph25 =
        sc.temperatureC == kReferenceTemperatureC ? phCell : PhOf(Speciate(all, kAt25, *h));
    // Where the sample is: the cell's temperature, or that of readings given
    // as 25 °C values but taken warmer or cooler.
    double phT = phCell;
    if (sc.temperatureC != m.sc.temperatureC) {
        // A temperature the readings did not need and no water has is no
        // reason to refuse them: the pH there is not known.
        const Result<Constants> k = TryConstantsAt(m.sc.temperatureC);
        phT = k ? PhOf(Speciate(all, *k, *h)) : std::numeric_limits<double>::quiet_NaN();
    }
    return ConductivityResult{.nh3Ppb = PpbFromMolar(all.nh3, kMolarMassNh3),
                              .co2Ppb = PpbFromMolar(*co2, kMolarMassCo2),
                              // Without a DCC the strong acids are not known, which is not none.
                              .clPpb = m.dccUsCm ? PpbFromMolar(*acid, kMolarMassCl)
                                                 : std::numeric_limits<double>::quiet_NaN(),
                              .ph = ph25,
                              .phShortcut = ShortcutPh(m.scUsCm, m.ccUsCm),
                              .phT = phT,
                              .totals = all,
                              .ccPure = *ccPure,
                              .dccPure = *dccPure,
                              .naDisregarded = naDisregarded};
}

}  // namespace

ConductivityResult FromConductivity(const Measured& measured) {
    return TryFromConductivity(measured).value();
}

Result<ConductivityResult> TryFromConductivity(const Measured& m) {
    for (const auto& [value, name] : {std::pair{m.scUsCm, "SC"}, std::pair{m.ccUsCm, "CC"}}) {
        if (std::string problem = ConductivityProblem(value, name); !problem.empty()) {
            return Refused(std::move(problem));
        }
    }
    if (m.dccUsCm) {
        if (std::string problem = ConductivityProblem(*m.dccUsCm, "DCC"); !problem.empty()) {
            return Refused(std::move(problem));
        }
    }
    // Sodium not measured is worked out as none; the judgement knows it was
    // not measured.
    const double na = std::isnan(m.naPpb) ? 0.0 : m.naPpb;
    const Result<Totals> given = TryTotalsOf({.n2h4Ppb = m.n2h4Ppb, .naPpb = na});
    if (!given) {
        return given.refusal();
    }
    const Result<Cell> sc = CellOf(m.scUsCm, m.sc, "SC");
    if (!sc) {
        return sc.refusal();
    }
    const Result<Cell> cc = CellOf(m.ccUsCm, m.cc, "CC");
    if (!cc) {
        return cc.refusal();
    }
    std::optional<Cell> dcc;
    if (m.dccUsCm) {
        const Result<Cell> taken = CellOf(*m.dccUsCm, m.dcc, "DCC");
        if (!taken) {
            return taken.refusal();
        }
        dcc = *taken;
    }
    return Solving([&] { return ConductivityAnswer(m, *given, *sc, *cc, dcc); });
}

Result<double> TryPhAt(const Totals& totals, double temperatureC) {
    const Result<Constants> k = TryConstantsAt(temperatureC);
    if (!k) {
        return k.refusal();
    }
    return Solving([&] { return PhOf(Speciate(totals, *k)); });
}

}  // namespace korvela::cycle
