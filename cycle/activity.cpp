// Activities: the ionic strength of a solution, its ions' activity
// coefficients by the extended Debye–Hückel (B-dot) form, the constants of
// concentrations they give, and the conductances at that ionic strength.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "cycle/chemistry.h"
#include "cycle/speciation.h"

namespace korvela::cycle::detail {
namespace {

// Every ion of Ions with its charge and size, in the order of its fields.
struct IonOf {
    double Ions::*ion;
    int charge;
    double size;
};
// Built on first use and kept. The ions added must number exactly kIonCount: one more would write
// past the array, one fewer would leave a null member pointer for the loops over the table to
// follow.
const std::array<IonOf, kIonCount>& IonTable() {
    static const std::array<IonOf, kIonCount> table = [] {
        std::array<IonOf, kIonCount> all{};
        std::size_t n = 0;
        const auto add = [&](const IonConductance& c) { all[n++] = {c.ion, c.charge, c.size}; };
        add(kHydrogenIon);
        add(kHydroxideIon);
        for (const Solute& solute : Solutes()) {
            for (const IonConductance& c : solute.ions) {
                if (c.ion != nullptr) {
                    add(c);
                }
            }
        }
        add(kBisulfateIon);
        return all;
    }();
    return table;
}

// log10 γ of an ion; a neutral molecule's is 0.
struct Gammas {
    const Constants& k;
    double sqrtI;
    double ionicStrength;
    double log10(int charge, double size) const {
        const double z2 = charge * charge;
        return -k.dhA * z2 * sqrtI / (1 + size * k.dhB * sqrtI) + k.bdot * ionicStrength;
    }
    double log10(const IonConductance& ion) const { return log10(ion.charge, ion.size); }
};

double Pow10(double x) {
    return std::exp(x * std::numbers::ln10);
}

}  // namespace

double IonicStrength(const Ions& s) {
    double sum = 0;
    for (const IonOf& ion : IonTable()) {
        // The charge enters squared, so its sign drops out and a doubly charged ion counts four
        // times. Ions of +1 and -1 at 0.001 each give 0.002 / 2 = 0.001.
        sum += ion.charge * ion.charge * (s.*ion.ion);
    }
    return sum / 2;
}

// Divides each constant by the γ of the ions its reaction forms and multiplies by that of an ion
// it consumes; neutral molecules count as 1. `k` must be the unadjusted constants, as a second
// pass over a result would apply the bdot term again. DoseFor therefore starts from the same `k`
// on each pass.
Constants AtIonicStrength(const Constants& k, double ionicStrength) {
    // γ of each kind of ion (its charge and size) once: a handful of kinds
    // for the dozen and more ions.
    struct Kinds {
        std::array<std::pair<int, double>, kIonCount> kind{};
        std::size_t count = 0;
        std::size_t of(const IonConductance& ion) {
            // The squared charge makes ions of +1 and -1 with equal size one kind. Sizes are
            // compared exactly.
            const std::pair<int, double> key{ion.charge * ion.charge, ion.size};
            for (std::size_t i = 0; i < count; ++i) {
                if (kind[i] == key) {
                    return i;
                }
            }
            kind[count] = key;
            return count++;
        }
    };
    struct Places {
        Kinds kinds;
        std::size_t h, oh, bisulfate;
        std::array<std::array<std::size_t, 2>, kSoluteCount> solute{};
    };
    // Charges and sizes do not depend on `k`, so the places are worked out once, while γ is
    // computed on each call.
    static const Places places = [] {
        Places p;
        p.h = p.kinds.of(kHydrogenIon);
        p.oh = p.kinds.of(kHydroxideIon);
        p.bisulfate = p.kinds.of(kBisulfateIon);
        for (std::size_t i = 0; i < kSoluteCount; ++i) {
            for (std::size_t j = 0; j < 2; ++j) {
                // A missing ion keeps place 0, which is hydrogen's kind because that was added
                // first. Only the Carbonate case reads a solute's second place.
                if (Solutes()[i].ions[j].ion != nullptr) {
                    p.solute[i][j] = p.kinds.of(Solutes()[i].ions[j]);
                }
            }
        }
        return p;
    }();
    // Above the limit γ stays at its value there; OnsagerFactor caps the strength in the same way.
    ionicStrength = std::min(ionicStrength, kMaxActivityStrength);
    const double root = std::sqrt(ionicStrength);
    std::array<double, kIonCount> gamma{};
    for (std::size_t i = 0; i < places.kinds.count; ++i) {
        const auto [z2, size] = places.kinds.kind[i];
        // With dhA 0.5, dhB 0.33, size 4, bdot 0 and a strength of 0.01, the exponent is -0.05 /
        // 1.132 = -0.044 and γ about 0.90; for z2 = 4 it is about 0.67. At strength 0 γ is 1 and
        // the constants keep their values.
        gamma[i] = Pow10(-k.dhA * z2 * root / (1 + size * k.dhB * root) + k.bdot * ionicStrength);
    }
    const double h = gamma[places.h];
    const double oh = gamma[places.oh];
    Constants c = k;
    c.dhA = 0;
    // Kept for callers that start from a pH: DoseFor divides the activity 10^-pH by it to get
    // [H+].
    c.gammaH = h;
    c.kw = k.kw / (h * oh);
    for (std::size_t i = 0; i < kSoluteCount; ++i) {
        const Solute& solute = Solutes()[i];
        const double ion = gamma[places.solute[i][0]];
        switch (solute.kind) {
            case SoluteKind::Base:
                c.*solute.constants[0].constant = k.*solute.constants[0].constant / (ion * oh);
                break;
            case SoluteKind::Acid:
                c.*solute.constants[0].constant = k.*solute.constants[0].constant / (h * ion);
                break;
            case SoluteKind::Carbonate:
                c.k1Co2 = k.k1Co2 / (h * ion);
                // The first ion is formed in the first step and consumed in the second, so its γ
                // divides k1Co2 but multiplies k2Co2.
                c.k2Co2 = k.k2Co2 * ion / (h * gamma[places.solute[i][1]]);
                break;
            case SoluteKind::Strong:
                break;
        }
    }
    // These constants pair ions of different solutes, or use bisulfate, which is in no solute's
    // record, so the loop above cannot reach them.
    const auto of = [&](SoluteAt at) {
        return gamma[places.solute[static_cast<std::size_t>(at)][0]];
    };
    const double na = of(SoluteAt::Na);
    const double cl = of(SoluteAt::Cl);
    c.kbNa = k.kbNa / (na * oh);
    c.kaHcl = k.kaHcl / (h * cl);
    c.kaHso4 = k.kaHso4 * gamma[places.bisulfate] / (h * of(SoluteAt::So4));
    c.kNacl = k.kNacl / (na * cl);
    return c;
}

Conductances AtIonicStrength(const Conductances& l, double ionicStrength) {
    Conductances c = l;
    // The negated test also returns the conductances unchanged for a NaN strength.
    if (l.relaxation == 0 || !(ionicStrength > 0)) {
        return c;
    }
    const double f = OnsagerFactor(l, ionicStrength);
    for (const IonOf& ion : IonTable()) {
        const double z = std::abs(ion.charge);
        // Both corrections grow with the size of the charge, whatever its sign. For a conductance
        // of 50, relaxation 0.2, electrophoresis 60, z = 1 and f = 0.1 it is 50 * 0.98 - 6 = 43.
        c.*ion.ion = l.*ion.ion * (1 - l.relaxation * z * f) - l.electrophoresis * z * f;
    }
    // The corrections are now in the values; with relaxation at 0 a second call returns them as
    // they are.
    c.relaxation = 0;
    c.electrophoresis = 0;
    return c;
}

double OnsagerFactor(const Conductances& l, double ionicStrength) {
    // The limiting law's √I, on the volume scale, and Falkenhagen's
    // extension for ions of 4 Å.
    constexpr double kSize = 4;
    const double root = std::sqrt(std::min(ionicStrength, kMaxActivityStrength) * l.density);
    return root / (1 + kSize * l.dhB * root);
}

}  // namespace korvela::cycle::detail
