// The equilibria: the constants at a temperature, the amounts as totals, and
// the charge balance solved for [H+].
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "cycle/chemistry.h"
#include "cycle/figures.h"
#include "cycle/mixture.h"
#include "cycle/solving.h"
#include "cycle/speciation.h"
#include "cycle/water.h"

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

// The window's ion product at 25 °C, which makes a base's Ka there from its Kb.
constexpr double kKw25 = 1.008e-14;

std::atomic<std::uintmax_t> gSolveSteps{kMaxIterations};

// The activity coefficients have settled when the ionic strength a step
// leaves moves by less than this share of itself. γ moves with √I, so the pH
// is then good to far below its last digit.
constexpr double kStrengthTolerance = 1e-6;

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

double Pow10(double x) {
    return std::exp(x * std::numbers::ln10);
}

// The thermodynamic constants at a temperature: water's by IAPWS R11-07 at
// its density there; each weak solute's from its value at 25 °C, moved by
// its fit's change; the salts' pairs by their fits as they stand.
Constants MakeConstantsAt(double temperatureC) {
    const double t = temperatureC + kKelvin;
    const double log10T = std::log10(t);
    const double t25 = kReferenceTemperatureC + kKelvin;
    const double log10T25 = std::log10(t25);
    const Water water = WaterAt(temperatureC);
    Constants k;
    k.kw = Pow10(water.log10Kw);
    ForEachConstant([&](const WeakConstant& c, bool base) {
        const double change = c.log10Ka(t, log10T) - c.log10Ka(t25, log10T25);
        const double ka25 = base ? kKw25 / c.at25 : c.at25;
        const double ka = ka25 * Pow10(change);
        k.*c.constant = base ? k.kw / ka : ka;
    });
    for (const Solute& solute : Solutes()) {
        if (const Pairing& p = solute.pairing; p.constant != nullptr) {
            const double value = Pow10(p.log10K(t, log10T));
            // Sodium pairs as a base would: Kb = Kw / K.
            k.*p.constant = solute.charge > 0 ? k.kw / value : value;
        }
    }
    k.kNacl = Pow10(Log10SodiumChlorideK(t, log10T));
    k.dhA = water.debyeHuckel.a;
    k.dhB = water.debyeHuckel.b;
    k.bdot = water.debyeHuckel.bdot;
    k.density = water.density / 1000;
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
    // The charge of the ions in no equilibrium: the salts' ions that do not
    // pair, and sulfate's first.
    double strong = 0;

    WeakSolutes(const Totals& t, const Constants& k) {
        for (const Solute& solute : Solutes()) {
            const double total = t.*solute.molar;
            if (total == 0) {
                continue;
            }
            if (solute.kind == SoluteKind::Strong) {
                addSalt(solute, total, k);
                continue;
            }
            if (solute.kind != SoluteKind::Base && solute.kind != SoluteKind::Acid) {
                continue;
            }
            add(solute.kind == SoluteKind::Base, {total, k.*solute.constants[0].constant});
        }
    }
    void add(bool base, Weak weak) {
        if (base) {
            bases[baseCount++] = weak;
            baseTotal += weak.total;
        } else {
            acids[acidCount++] = weak;
            acidTotal += weak.total;
        }
    }
    // A salt's ion as its pairing has it take part.
    void addSalt(const Solute& solute, double total, const Constants& k) {
        const detail::SaltPairing pairing = detail::PairingOf(solute, k);
        switch (pairing.role) {
            case detail::SaltRole::Free:
                strong += solute.charge * total;
                return;
            case detail::SaltRole::SecondStep:
                strong -= total;
                break;
            case detail::SaltRole::Base:
            case detail::SaltRole::Acid:
                break;
        }
        add(pairing.role == detail::SaltRole::Base, {total, pairing.k});
    }
};

// The charge balance and its derivative with respect to x = ln h. Every term of
// the derivative is positive, so the balance rises strictly with h.
struct ChargeBalance {
    const WeakSolutes& weak;
    double co2;
    const Constants& k;
    double strong;  // weak.strong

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
// makes any start safe. The bases (acids) come as their total and the sum of
// each one's total times its constant.
struct WeakSums {
    double total = 0;
    double weighted = 0;
    double mean() const { return total > 0 ? weighted / total : 0; }
};
double EstimateH(WeakSums bases, WeakSums weakAcids, double co2, const Constants& k,
                 double strong) {
    const double acids = co2 + weakAcids.total;
    if (bases.total + strong - acids > 0) {
        const double oh = WithWeak(bases.mean(), strong - acids, bases.total);
        return RootWithWater(oh, k.kw);
    }
    const double ka = acids > 0 ? (co2 * k.k1Co2 + weakAcids.weighted) / acids : k.k1Co2;
    const double acid = WithWeak(ka, -(strong + bases.total), acids);
    return RootWithWater(-acid, k.kw);
}
template <typename Weak>
WeakSums SumsOf(const std::array<Weak, kSoluteCount>& weak, std::size_t count) {
    WeakSums sums;
    for (std::size_t i = 0; i < count; ++i) {
        sums.total += weak[i].total;
        sums.weighted += weak[i].total * weak[i].k;
    }
    return sums;
}
double EstimateH(const WeakSolutes& weak, double co2, const Constants& k) {
    return EstimateH(SumsOf(weak.bases, weak.baseCount), SumsOf(weak.acids, weak.acidCount), co2, k,
                     weak.strong);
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

namespace {

// A salt's ion and its pair at [H+] = h.
void SaltAt(Ions& s, const Solute& solute, double total, double h, const Constants& k) {
    double Ions::*const ion = solute.ions[0].ion;
    const SaltPairing pairing = PairingOf(solute, k);
    switch (pairing.role) {
        case SaltRole::Free:
            s.*ion = total;
            break;
        case SaltRole::Base:
            s.*ion = total * (pairing.k * h / (pairing.k * h + k.kw));
            break;
        case SaltRole::Acid:
            s.*ion = total * (pairing.k / (h + pairing.k));
            break;
        case SaltRole::SecondStep:
            s.*ion = total * (pairing.k / (h + pairing.k));
            s.hso4 = total - s.*ion;
            break;
    }
}

}  // namespace

std::uintmax_t SolveSteps() {
    return gSolveSteps.load(std::memory_order_relaxed);
}

const Constants& ConstantsAt25() {
    static const Constants k = MakeConstantsAt(kReferenceTemperatureC);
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
                SaltAt(s, solute, total, h, k);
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

// NaCl° from the totals: x = K' (Na − x)(Cl − x) in closed form, the smaller
// root, without cancellation.
Totals WithoutSodiumChloride(Totals t, const Constants& k) {
    if (t.na == 0 || t.cl == 0 || k.kNacl == 0) {
        return t;
    }
    const double b = t.na + t.cl + k.kNacl;
    const double c = t.na * t.cl;
    const double paired = 2 * c / (b + std::sqrt(std::max(0.0, b * b - 4 * c)));
    t.na -= paired;
    t.cl -= paired;
    return t;
}

Ions StrongAcidAlone(double cl, const Constants& k) {
    const double h = RootWithWater(-cl, k.kw);
    return {.h = h, .oh = k.kw / h, .cl = cl, .gammaH = k.gammaH};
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
    if (!detail::HasWaterAt(temperatureC)) {
        return Refused(std::isnan(temperatureC)
                           ? std::string("temperature is not a number")
                           : "temperature " + detail::RefusedText(temperatureC) +
                                 " °C is outside " + RangeText(kMinTemperatureC, kMaxTemperatureC) +
                                 " °C");
    }
    if (temperatureC == kReferenceTemperatureC) {
        return detail::ConstantsAt25();
    }
    thread_local detail::TemperatureCache<Constants> cache;
    return cache.get(temperatureC, MakeConstantsAt);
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

namespace {

// Whether a start or strength is one: positive and finite.
bool Known(double v) {
    return v > 0 && v < std::numeric_limits<double>::infinity();
}

// The balance with constants of concentrations.
Ions SpeciateConditional(const Totals& given, const Constants& k, double guess) {
    const Totals totals = detail::WithoutSodiumChloride(given, k);
    const WeakSolutes weak(totals, k);
    // The balance lies between h - Kw/h + strong - 2 CO2 - acids and
    // h - Kw/h + strong + bases, whose positive roots bound the root.
    const double strong = weak.strong;
    const double lowest = RootWithWater(strong + weak.baseTotal, k.kw);
    const double highest = RootWithWater(strong - 2 * totals.co2 - weak.acidTotal, k.kw);
    // The natural logarithms of the bounds, rounded outwards to a power of two:
    // cheaper than std::log, and the widening keeps the bracket open when
    // they meet (pure water).
    const double lo = BinaryExponent(lowest) * std::numbers::ln2;
    const double hi = (BinaryExponent(highest) + 1) * std::numbers::ln2;
    if (!Known(guess)) {
        guess = EstimateH(weak, totals.co2, k);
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
    Ions s = detail::SpeciesAt(std::exp(x), totals, k);
    s.gammaH = k.gammaH;
    return s;
}

// e^y for |y| < 1e-3 by its series to y^4: the next term is below 1e-17.
constexpr double kSmallChange = 1e-3;
template <typename T>
T ExpTiny(T y) {
    constexpr double k4 = 1.0 / 24;
    constexpr double k3 = 1.0 / 6;
    return 1 + y * (1 + y * (0.5 + y * (k3 + y * k4)));
}

// e^y for |y| < 0.05 by its series to y^7.
constexpr double kSeriesChange = 0.05;
template <typename T>
T ExpSmall(T y) {
    constexpr double k7 = 1.0 / 5040;
    constexpr double k6 = 1.0 / 720;
    constexpr double k5 = 1.0 / 120;
    constexpr double k4 = 1.0 / 24;
    constexpr double k3 = 1.0 / 6;
    return 1 + y * (1 + y * (0.5 + y * (k3 + y * (k4 + y * (k5 + y * (k6 + y * k7))))));
}

// Kinds of ion (charge and size): no solution holds more than it holds ions.
constexpr std::size_t kKinds = detail::kIonCount;
// A figure of each kind, with one place more, so that the kinds go in pairs.
using PerKind = std::array<double, kKinds + 1>;

// Two doubles worked on at once, as the processor's vector registers hold
// them: each lane's arithmetic is a double's, to the last bit.
using Two = double __attribute__((vector_size(16)));
Two Load(const PerKind& a, std::size_t i) {
    Two v;
    std::memcpy(&v, &a[i], sizeof v);
    return v;
}
void Store(PerKind& a, std::size_t i, Two v) {
    std::memcpy(&a[i], &v, sizeof v);
}

// The charge balance with activity coefficients, solved with them: each
// Newton step takes the coefficients of the ionic strength the step before
// left, so the coefficients settle as [H+] does, in about the steps an ideal
// solution takes. The coefficients are those of each kind of ion the
// solution holds (its charge and size), a handful.
class ActiveBalance {
public:
    ActiveBalance(const Totals& totals, const Constants& k) : m_given(totals), m_k(k) {
        m_h = kind(kHydrogenIon);
        m_oh = kind(kHydroxideIon);
        for (const Solute& solute : Solutes()) {
            const double total = totals.*solute.molar;
            if (total == 0) {
                continue;
            }
            const IonConductance& ion = solute.ions[0];
            switch (solute.kind) {
                case SoluteKind::Base:
                case SoluteKind::Acid:
                    add({.total = total,
                         .k = k.*solute.constants[0].constant,
                         .field = ion.ion,
                         .ion = kind(ion),
                         .base = solute.kind == SoluteKind::Base});
                    break;
                case SoluteKind::Carbonate:
                    m_co2 = total;
                    m_hco3 = kind(ion);
                    m_co3 = kind(solute.ions[1]);
                    break;
                case SoluteKind::Strong:
                    addSalt(solute, total);
                    break;
            }
        }
        m_pairs = m_naAt >= 0 && m_clAt >= 0 && k.kNacl > 0;
        // An even number of kinds for settle's pairs: the last, of no
        // charge, has a coefficient no one reads.
        if (m_kindCount % 2 != 0) {
            m_z2A[m_kindCount] = m_sizeB[m_kindCount] = m_log10Gamma[m_kindCount] = 0;
            m_gamma[m_kindCount] = m_inverse[m_kindCount] = 1;
        }
    }

    // From [H+] `guess` and ionic strength `strength` where they are known
    // (positive and finite), as a solution close to this one gives them.
    Ions solve(double guess, double strength) {
        double start = guess;
        if (!Known(guess)) {
            start = estimate();
        }
        double x = RoughLog(start);
        // The coefficients start from the strength of a solution close to
        // this one, else from that of the start's own ions.
        if (Known(strength)) {
            settle(strength);
        } else {
            settle(0);
        }
        const std::uintmax_t limit = detail::SolveSteps();
        for (std::uintmax_t step = 0; step < limit; ++step) {
            const auto [lo, hi] = bounds();
            const double f = at(x, nullptr);
            double next = x - f / m_slope;
            if (!(next > lo && next < hi)) {
                next = std::clamp(f > 0 ? (x + lo) / 2 : (x + hi) / 2, lo, hi);
            }
            const double moved = std::fabs(next - x);
            x = next;
            const bool steady = std::fabs(m_next - m_strength) <= kStrengthTolerance * m_next;
            // Far from the root the ionic strength is not yet the solution's:
            // the coefficients follow once the steps are within 5 % of [H+].
            constexpr double kNear = 0.05;
            if (!steady && moved < kNear) {
                settle(m_next);
            }
            if (steady && moved <= std::fabs(x) * std::ldexp(1.0, -kDigits)) {
                Ions s;
                at(x, &s);
                s.gammaH = m_gamma[m_h];
                s.ionicStrength = m_strength;
                return s;
            }
        }
        throw SolveError("the pH calculation did not converge");
    }

private:
    // EstimateH on the balance's own solutes, before the coefficients.
    double estimate() const {
        WeakSums bases;
        WeakSums acids;
        for (std::size_t i = 0; i < m_count; ++i) {
            const Weak& w = m_weak[i];
            WeakSums& sums = w.base ? bases : acids;
            sums.total += w.total;
            sums.weighted += w.total * w.k;
        }
        return EstimateH(bases, acids, m_co2, m_k, m_strong);
    }

    struct Weak {
        double total = 0;
        double k = 0;                   // thermodynamic
        double kc = 0;                  // of concentrations at the ionic strength
        double Ions::*field = nullptr;  // the ionised form
        int ion = 0;                    // and its kind
        bool base = false;
        bool sulfate = false;  // the rest is HSO4-
        // Its share of ½ Σ z² m: so much of the total and of the ionised form.
        double strengthOfTotal = 0;
        double strengthOfIonised = 0.5;
    };
    // A kind of ion, by its charge and size; its coefficient's figures are
    // kept apart, a kind a place, so that settle works on two at once.
    struct Kind {
        double z2;
        double size;
    };
    // A salt's ion that does not pair.
    struct Strong {
        double Ions::*field;
        double total;
    };

    int kind(const IonConductance& ion) {
        const auto z2 = static_cast<double>(ion.charge * ion.charge);
        for (std::size_t i = 0; i < m_kindCount; ++i) {
            if (m_kinds[i].z2 == z2 && m_kinds[i].size == ion.size) {
                return static_cast<int>(i);
            }
        }
        m_kinds[m_kindCount] = {z2, ion.size};
        m_z2A[m_kindCount] = z2 * m_k.dhA;
        m_sizeB[m_kindCount] = ion.size * m_k.dhB;
        m_log10Gamma[m_kindCount] = 0;
        m_gamma[m_kindCount] = 1;
        m_inverse[m_kindCount] = 1;
        return static_cast<int>(m_kindCount++);
    }
    void add(Weak weak) {
        weak.kc = weak.k;
        (weak.base ? m_baseTotal : m_acidTotal) += weak.total;
        m_weak[m_count++] = weak;
    }
    // A salt's ion as the balance takes it: Na+ as a base (NaOH°), Cl- as an
    // acid (HCl°), SO4 2- as an acid from HSO4-; one that does not pair as a
    // strong charge.
    void addSalt(const Solute& solute, double total) {
        const IonConductance& ion = solute.ions[0];
        const detail::SaltPairing pairing = detail::PairingOf(solute, m_k);
        if (pairing.role == detail::SaltRole::Free) {
            m_strong += solute.charge * total;
            m_strongStrength += solute.charge * solute.charge * total / 2.0;
            m_strongIons[m_strongCount++] = {ion.ion, total};
            return;
        }
        Weak weak{.total = total, .k = pairing.k, .field = ion.ion, .ion = kind(ion)};
        switch (pairing.role) {
            case detail::SaltRole::Base:
                m_naAt = static_cast<int>(m_count);
                weak.base = true;
                break;
            case detail::SaltRole::Acid:
                m_clAt = static_cast<int>(m_count);
                break;
            case detail::SaltRole::SecondStep:
                // HSO4- counts once, SO4 2- four times; sulfate's first
                // charge is strong.
                m_strong -= total;
                m_bisulfate = kind(kBisulfateIon);
                weak.sulfate = true;
                weak.strengthOfTotal = 0.5;
                weak.strengthOfIonised = 1.5;
                break;
            case detail::SaltRole::Free:
                break;
        }
        add(weak);
    }

    // The coefficients at an ionic strength, and the constants of
    // concentrations they give.
    void settle(double strength) {
        m_strength = strength;
        strength = std::min(strength, detail::kMaxActivityStrength);
        const double root = std::sqrt(strength);
        const double bdot = m_k.bdot * strength;
        for (std::size_t i = 0; i < m_kindCount; i += 2) {
            const Two log10Gamma = -Load(m_z2A, i) * root / (1 + Load(m_sizeB, i) * root) + bdot;
            // As the steps settle the coefficients move by little: their
            // change by its series costs less than exp, and the inverse by
            // the series of the opposite change less than a division.
            const Two y = (log10Gamma - Load(m_log10Gamma, i)) * std::numbers::ln10;
            const Two y2 = y * y;
            const double largest = std::max(y2[0], y2[1]);
            if (largest < kSmallChange * kSmallChange) {
                Store(m_gamma, i, Load(m_gamma, i) * ExpTiny(y));
                Store(m_inverse, i, Load(m_inverse, i) * ExpTiny(-y));
            } else if (largest < kSeriesChange * kSeriesChange) {
                Store(m_gamma, i, Load(m_gamma, i) * ExpSmall(y));
                Store(m_inverse, i, Load(m_inverse, i) * ExpSmall(-y));
            } else {
                for (std::size_t j = i; j < i + 2; ++j) {
                    m_gamma[j] = Pow10(log10Gamma[j - i]);
                    m_inverse[j] = 1 / m_gamma[j];
                }
            }
            Store(m_log10Gamma, i, log10Gamma);
        }
        const double invH = m_inverse[m_h];
        const double invOh = m_inverse[m_oh];
        m_kw = m_k.kw * invH * invOh;
        const double sulfate = m_bisulfate >= 0 ? m_gamma[m_bisulfate] : 1.0;
        for (std::size_t i = 0; i < m_count; ++i) {
            Weak& w = m_weak[i];
            const double inv = m_inverse[w.ion];
            w.kc = w.base ? w.k * inv * invOh : w.k * invH * inv * (w.sulfate ? sulfate : 1.0);
        }
        if (m_co2 > 0) {
            m_k1 = m_k.k1Co2 * invH * m_inverse[m_hco3];
            m_k2 = m_k.k2Co2 * m_gamma[m_hco3] * invH * m_inverse[m_co3];
        }
        if (m_pairs) {
            pairSodiumChloride();
        }
    }
    // NaCl° at the coefficients, from the salts' totals.
    void pairSodiumChloride() {
        Weak& na = m_weak[m_naAt];
        Weak& cl = m_weak[m_clAt];
        const double kc = m_k.kNacl * m_inverse[na.ion] * m_inverse[cl.ion];
        const double b = m_given.na + m_given.cl + kc;
        const double c = m_given.na * m_given.cl;
        const double paired = 2 * c / (b + std::sqrt(std::max(0.0, b * b - 4 * c)));
        na.total = m_given.na - paired;
        cl.total = m_given.cl - paired;
    }

    // The bracket of ln [H+] at the present constants: the balance lies
    // between h − Kw/h + strong − 2 CO2 − acids and h − Kw/h + strong + bases.
    std::pair<double, double> bounds() const {
        const double lowest = RootWithWater(m_strong + m_baseTotal, m_kw);
        const double highest = RootWithWater(m_strong - 2 * m_co2 - m_acidTotal, m_kw);
        return {BinaryExponent(lowest) * std::numbers::ln2,
                (BinaryExponent(highest) + 1) * std::numbers::ln2};
    }

    // The balance at x = ln h, its slope in m_slope and the ionic strength
    // its ions make in m_next; the ions in `s` where given.
    double at(double x, Ions* s) {
        const double h = std::exp(x);
        const double oh = m_kw / h;
        double charge = h - oh + m_strong;
        double slope = h + oh;
        double strength = (h + oh) / 2 + m_strongStrength;
        for (std::size_t i = 0; i < m_count; ++i) {
            const Weak& w = m_weak[i];
            double ionised;
            if (w.base) {
                const double r = 1 / (w.kc * h + m_kw);
                ionised = w.total * w.kc * h * r;
                charge += ionised;
                slope += ionised * m_kw * r;
            } else {
                const double r = 1 / (h + w.kc);
                ionised = w.total * w.kc * r;
                charge -= ionised;
                slope += ionised * h * r;
            }
            strength += w.strengthOfTotal * w.total + w.strengthOfIonised * ionised;
            if (s != nullptr) {
                s->*w.field = ionised;
                if (w.sulfate) {
                    s->hso4 = w.total - ionised;
                }
            }
        }
        if (m_co2 > 0) {
            const double k12 = m_k1 * m_k2;
            const double r = 1 / (h * h + m_k1 * h + k12);
            const double hco3 = m_co2 * m_k1 * h * r;
            const double co3 = m_co2 * k12 * r;
            charge -= hco3 + 2 * co3;
            slope += m_co2 * m_k1 * r * r * h * (h * h + 4 * m_k2 * h + k12);
            strength += (hco3 + 4 * co3) / 2;
            if (s != nullptr) {
                s->hco3 = hco3;
                s->co3 = co3;
            }
        }
        if (s != nullptr) {
            s->h = h;
            s->oh = oh;
            for (std::size_t i = 0; i < m_strongCount; ++i) {
                s->*m_strongIons[i].field = m_strongIons[i].total;
            }
        }
        m_slope = slope;
        m_next = strength;
        return charge;
    }

    Totals m_given;
    const Constants& m_k;
    // Only the first of each count are set: zeroing the rest would cost more
    // than the steps.
    std::array<Weak, kSoluteCount> m_weak;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t m_count = 0;
    std::array<Strong, kSoluteCount>
        m_strongIons;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t m_strongCount = 0;
    std::array<Kind, kKinds> m_kinds;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    // Each kind's z² A and å B of the Debye–Hückel form, log10 γ, γ and 1/γ.
    PerKind m_z2A;         // NOLINT(cppcoreguidelines-pro-type-member-init)
    PerKind m_sizeB;       // NOLINT(cppcoreguidelines-pro-type-member-init)
    PerKind m_log10Gamma;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    PerKind m_gamma;       // NOLINT(cppcoreguidelines-pro-type-member-init)
    PerKind m_inverse;     // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t m_kindCount = 0;
    int m_h = 0;
    int m_oh = 0;
    int m_hco3 = 0;
    int m_co3 = 0;
    int m_bisulfate = -1;
    int m_naAt = -1;
    int m_clAt = -1;
    bool m_pairs = false;
    double m_co2 = 0;
    double m_k1 = 0;
    double m_k2 = 0;
    double m_kw = 0;
    double m_strong = 0;
    double m_strongStrength = 0;
    double m_baseTotal = 0;
    double m_acidTotal = 0;
    double m_strength = 0;
    double m_next = 0;
    double m_slope = 0;
};

}  // namespace

Ions Speciate(const Totals& totals, const Constants& k, double guess) {
    return detail::SpeciateNear(totals, k, guess, 0);
}

namespace detail {

Ions SpeciateNear(const Totals& totals, const Constants& k, double h, double ionicStrength) {
    if (k.dhA == 0) {
        return SpeciateConditional(totals, k, h);
    }
    return ActiveBalance(totals, k).solve(h, ionicStrength);
}

}  // namespace detail

Pairs PairsOf(const Totals& totals, const Ions& species, const Constants& k) {
    // As the balance had them: its constants of concentrations at the
    // solution's ionic strength.
    const Constants c = k.dhA == 0 ? k : detail::AtIonicStrength(k, species.ionicStrength);
    Pairs pairs;
    pairs.nacl = totals.na - detail::WithoutSodiumChloride(totals, c).na;
    if (c.kbNa > 0 && species.na > 0) {
        pairs.naoh = species.na * c.kw / (c.kbNa * species.h);
    }
    if (c.kaHcl > 0 && species.cl > 0) {
        pairs.hcl = species.cl * species.h / c.kaHcl;
    }
    return pairs;
}

double PhOf(const Ions& s) {
    return -std::log10(s.h * s.gammaH);
}

double NeutralPh(const Constants& k) {
    return -std::log10(k.kw) / 2;
}

}  // namespace korvela::cycle
