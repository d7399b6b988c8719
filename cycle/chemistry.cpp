#include "cycle/chemistry.h"

#include <algorithm>
#include <boost/math/tools/roots.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvela::cycle {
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
constexpr double kMicroSiemensPerCm = 1000.0;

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

std::string Show(double value) {
    char buffer[32];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

double CheckedAmount(double ppb, const char* name, double limit, const char* limitText) {
    if (std::isnan(ppb)) {
        throw InputError(std::string(name) + " is not a number");
    }
    if (ppb < 0 || ppb > limit) {
        throw InputError(std::string(name) + " " + Show(ppb) + " ppb is outside 0 to " + limitText +
                         " ppb");
    }
    return ppb;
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
// ammonia. 0 when the water is already at or above h's pH without it.
double AmmoniaAt(double h, double n2h4, double co2, const Constants& k) {
    const Fractions a = FractionsAt(h, k);
    const double needed = k.kw / h + co2 * (a.hco3 + 2 * a.co3) - h - n2h4 * a.n2h5;
    return needed > 0 ? needed / a.nh4 : 0.0;
}

Species SpeciesAt(double h, const Totals& t, const Constants& k) {
    const Fractions a = FractionsAt(h, k);
    return {h, k.kw / h, t.nh3 * a.nh4, t.n2h4 * a.n2h5, t.co2 * a.hco3, t.co2 * a.co3};
}

// The charge balance and its derivative with respect to x = ln h. Every term of
// the derivative is positive, so the balance rises strictly with h.
struct ChargeBalance {
    const Totals& t;
    const Constants& k;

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
        const double f = h + nh4 * h + n2h5 * h - oh - acid * (h + 2 * k.k2Co2);
        const double slope = 1 + nh4 * k.kw * rNh3 + n2h5 * k.kw * rN2h4 + oh / h +
                             acid * rCo2 * (h * h + 4 * k.k2Co2 * h + k12);
        return {f, h * slope};
    }
};

// A first [H+] for the iteration: the ammonia and hydrazine less what the
// carbon dioxide neutralises, as a weak base with ammonia's constant, or else
// the carbon dioxide as a weak monoprotic acid; either with the water's own
// ions added. Good to some ten per cent for the usual waters, which saves
// Newton steps; the bracket makes any start safe.
double EstimateH(const Totals& t, const Constants& k) {
    const double excess = t.nh3 + t.n2h4 - t.co2;
    if (excess > 0) {
        const double kb = k.kbNh3;
        const double oh = 2 * kb * excess / (kb + std::sqrt(kb * kb + 4 * kb * excess));
        return 2 * k.kw / (oh + std::sqrt(oh * oh + 4 * k.kw));
    }
    const double k1 = k.k1Co2;
    const double acid = 2 * k1 * t.co2 / (k1 + std::sqrt(k1 * k1 + 4 * k1 * t.co2));
    return (acid + std::sqrt(acid * acid + 4 * k.kw)) / 2;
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
    std::uintmax_t iterations = kMaxIterations;
    const auto [a, b] = boost::math::tools::toms748_solve(
        g, lo, hi, glo, ghi, boost::math::tools::eps_tolerance<double>(46), iterations);
    if (iterations >= kMaxIterations) {
        throw std::runtime_error("the calculation did not converge");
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

Constants ConstantsAt(double temperatureC) {
    if (!(temperatureC >= kMinTemperatureC && temperatureC <= kMaxTemperatureC)) {
        throw InputError(std::isnan(temperatureC)
                             ? std::string("temperature is not a number")
                             : "temperature " + Show(temperatureC) + " °C is outside 0 to 100 °C");
    }
    if (temperatureC == kReferenceTemperatureC) {
        return kAt25;
    }
    // Rows of a file often share their temperature.
    thread_local double lastTemperature = kReferenceTemperatureC;
    thread_local Constants last = kAt25;
    if (temperatureC == lastTemperature) {
        return last;
    }
    static const Constants log25 = LogReferenceAt(kReferenceTemperatureC);
    const Constants log = LogReferenceAt(temperatureC);
    const auto scaled = [](double at25, double logT, double logRef) {
        return at25 * std::exp((logT - logRef) * std::numbers::ln10);
    };
    last = {scaled(kAt25.kw, log.kw, log25.kw), scaled(kAt25.kbNh3, log.kbNh3, log25.kbNh3),
            scaled(kAt25.kbN2h4, log.kbN2h4, log25.kbN2h4),
            scaled(kAt25.k1Co2, log.k1Co2, log25.k1Co2),
            scaled(kAt25.k2Co2, log.k2Co2, log25.k2Co2)};
    lastTemperature = temperatureC;
    return last;
}

Totals ToTotals(const Amounts& amounts) {
    return {
        MolarFromPpb(CheckedAmount(amounts.nh3Ppb, "NH3", kMaxNh3Ppb, "2.5E8"), kMolarMassNh3),
        MolarFromPpb(CheckedAmount(amounts.n2h4Ppb, "N2H4", kMaxAmountPpb, "1E9"), kMolarMassN2h4),
        MolarFromPpb(CheckedAmount(amounts.co2Ppb, "CO2", kMaxAmountPpb, "1E9"), kMolarMassCo2)};
}

Species Speciate(const Totals& totals, const Constants& k, double guess) {
    // The balance lies between h - Kw/h - 2 CO2 and h + NH3 + N2H4 - Kw/h, whose
    // positive roots bound the root.
    const double bases = totals.nh3 + totals.n2h4;
    const double lowest = 2 * k.kw / (bases + std::sqrt(bases * bases + 4 * k.kw));
    const double highest = totals.co2 + std::sqrt(totals.co2 * totals.co2 + k.kw);
    // The natural logarithms of the bounds, rounded outwards to a power of two:
    // cheaper than std::log, and the widening keeps the bracket open when
    // they meet (pure water).
    int lowExponent = 0;
    int highExponent = 0;
    std::frexp(lowest, &lowExponent);
    std::frexp(highest, &highExponent);
    const double lo = (lowExponent - 1) * std::numbers::ln2;
    const double hi = highExponent * std::numbers::ln2;
    if (!(guess > 0 && guess < std::numeric_limits<double>::infinity())) {
        guess = EstimateH(totals, k);
    }
    double start = std::log(guess);
    if (!(start > lo && start < hi)) {
        start = (lo + hi) / 2;
    }
    std::uintmax_t iterations = kMaxIterations;
    const double x = boost::math::tools::newton_raphson_iterate(ChargeBalance{totals, k}, start, lo,
                                                                hi, kDigits, iterations);
    if (iterations >= kMaxIterations) {
        throw std::runtime_error("the pH calculation did not converge");
    }
    return SpeciesAt(std::exp(x), totals, k);
}

double PhOf(const Species& s) {
    return -std::log10(s.h);
}

double ConductivityOf(const Species& s) {
    return kMicroSiemensPerCm * (kLambdaH * s.h + kLambdaOh * s.oh + kLambdaNh4 * s.nh4 +
                                 kLambdaN2h5 * s.n2h5 + kLambdaHco3 * s.hco3 + kLambdaCo3 * s.co3);
}

Conductivities ConductivitiesOf(const Totals& totals) {
    return {ConductivityOf(Speciate(totals, kAt25)),
            ConductivityOf(Speciate({0, 0, totals.co2}, kAt25))};
}

SampleResult Sample(const Amounts& amounts, double temperatureC) {
    const Totals totals = ToTotals(amounts);
    const Constants k = ConstantsAt(temperatureC);
    SampleResult r;
    r.totals = totals;
    r.species = Speciate(totals, k);
    r.ph = PhOf(r.species);
    // A start for 25 °C from the root at the sample's temperature: alkaline
    // water goes as Kw / sqrt(Kb·NH3), acid water as sqrt(K1·CO2).
    const double h = r.species.h;
    const double guess25 = h * h < k.kw ? h * (kAt25.kw / k.kw) * std::sqrt(k.kbNh3 / kAt25.kbNh3)
                                        : h * std::sqrt(kAt25.k1Co2 / k.k1Co2);
    const Species at25 =
        temperatureC == kReferenceTemperatureC ? r.species : Speciate(totals, kAt25, guess25);
    r.ph25 = PhOf(at25);
    r.scUsCm = ConductivityOf(at25);
    r.ccUsCm = totals.nh3 == 0 && totals.n2h4 == 0
                   ? r.scUsCm
                   : ConductivityOf(Speciate({0, 0, totals.co2}, kAt25));
    return r;
}

DoseResult Dose(double targetPh, double n2h4Ppb, double co2Ppb, double temperatureC) {
    if (!std::isfinite(targetPh)) {
        throw InputError("target pH is not a number");
    }
    Totals totals = ToTotals({0, n2h4Ppb, co2Ppb});
    const Constants k = ConstantsAt(temperatureC);
    // The dose follows from the target directly, no root finding needed.
    const double nh3 = AmmoniaAt(std::pow(10.0, -targetPh), totals.n2h4, totals.co2, k);
    DoseResult r;
    r.nh3Ppb = PpbFromMolar(nh3, kMolarMassNh3);
    if (!(r.nh3Ppb <= kMaxNh3Ppb)) {
        throw InputError("pH " + Show(targetPh) + " is not reached with up to 2.5E8 ppb NH3");
    }
    totals.nh3 = nh3;
    const Conductivities c = ConductivitiesOf(totals);
    r.scUsCm = c.sc;
    r.ccUsCm = c.cc;
    return r;
}

ConductivityResult FromConductivity(double scUsCm, double ccUsCm, double n2h4Ppb) {
    for (const auto& [value, name] : {std::pair{scUsCm, "SC"}, std::pair{ccUsCm, "CC"}}) {
        if (std::isnan(value)) {
            throw InputError(std::string(name) + " is not a number");
        }
        if (!(value >= 0 && value < std::numeric_limits<double>::infinity())) {
            throw InputError(std::string(name) + " " + Show(value) +
                             " µS/cm is not a conductivity");
        }
    }
    const double n2h4 = ToTotals({0, n2h4Ppb, 0}).n2h4;
    const Constants& k = kAt25;

    // Carbon dioxide alone in pure water: at [H+] = h the balance gives the
    // amount, and the conductivity rises with h from that of pure water.
    double co2 = 0;
    const double neutral = std::sqrt(k.kw);
    if (ccUsCm > ConductivityOf(SpeciesAt(neutral, {}, k))) {
        const auto co2At = [&](double h) {
            const Fractions a = FractionsAt(h, k);
            return (h - k.kw / h) / (a.hco3 + 2 * a.co3);
        };
        const auto excess = [&](double x) {
            const double h = std::exp(x);
            return ConductivityOf(SpeciesAt(h, {0, 0, co2At(h)}, k)) - ccUsCm;
        };
        const double co2Most = MolarFromPpb(kMaxAmountPpb, kMolarMassCo2);
        const Species most = Speciate({0, 0, co2Most}, k);
        if (ccUsCm > ConductivityOf(most)) {
            throw InputError("CC " + Show(ccUsCm) + " µS/cm is beyond what 1E9 ppb CO2 gives");
        }
        co2 = std::min(co2At(std::exp(SolveBracketed(excess, std::log(neutral), std::log(most.h)))),
                       co2Most);
    }

    // Ammonia lowers [H+] from its value without ammonia (h0). SC first dips as
    // NH4+ replaces the faster H+, then rises, so above SC(h0) there is one
    // ammonia amount that gives it.
    const Totals without{0, n2h4, co2};
    const Species base = Speciate(without, k);
    const double scWithout = ConductivityOf(base);
    // Equal to the last digits counts as equal: the two figures may come from
    // solutions that differ in their last bits.
    if (scUsCm < scWithout * (1 - 1e-9)) {
        throw InputError(
            "SC " + Show(scUsCm) + " µS/cm is below the " + Show(scWithout) +
            " µS/cm of the hydrazine and carbon dioxide alone: not ammonia-conditioned "
            "water");
    }
    const Totals most{MolarFromPpb(kMaxNh3Ppb, kMolarMassNh3), n2h4, co2};
    const Species richest = Speciate(most, k);
    if (scUsCm > ConductivityOf(richest)) {
        throw InputError("SC " + Show(scUsCm) + " µS/cm is beyond what 2.5E8 ppb NH3 gives");
    }
    const auto nh3At = [&](double h) { return AmmoniaAt(h, n2h4, co2, k); };
    const auto excess = [&](double x) {
        const double h = std::exp(x);
        return ConductivityOf(SpeciesAt(h, {nh3At(h), n2h4, co2}, k)) - scUsCm;
    };
    const double h = std::exp(SolveBracketed(excess, std::log(richest.h), std::log(base.h)));
    return {PpbFromMolar(nh3At(h), kMolarMassNh3), PpbFromMolar(co2, kMolarMassCo2),
            -std::log10(h)};
}

}  // namespace korvela::cycle
