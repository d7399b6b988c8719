// Activities: the ionic strength of a solution, its ions' activity
// coefficients by the extended Debye–Hückel (B-dot) form, the constants of
// concentrations they give, and the conductances at that ionic strength.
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
        sum += ion.charge * ion.charge * (s.*ion.ion);
    }
    return sum / 2;
}

double ChargeOf(double Ions::*ion) {
    for (const IonOf& i : IonTable()) {
        if (i.ion == ion) {
            return std::abs(i.charge);
        }
    }
    return 0;
}

Constants AtIonicStrength(const Constants& k, double ionicStrength) {
    const Gammas g{k, std::sqrt(ionicStrength), ionicStrength};
    const double h = g.log10(kHydrogenIon);
    const double oh = g.log10(kHydroxideIon);
    Constants c = k;
    c.dhA = 0;
    c.gammaH = Pow10(h);
    c.kw = k.kw * Pow10(-h - oh);
    for (const Solute& solute : Solutes()) {
        const IonConductance& ion = solute.ions[0];
        switch (solute.kind) {
            case SoluteKind::Base:
                c.*solute.constants[0].constant =
                    k.*solute.constants[0].constant * Pow10(-g.log10(ion) - oh);
                break;
            case SoluteKind::Acid:
                c.*solute.constants[0].constant =
                    k.*solute.constants[0].constant * Pow10(-h - g.log10(ion));
                break;
            case SoluteKind::Carbonate: {
                const double hco3 = g.log10(ion);
                c.k1Co2 = k.k1Co2 * Pow10(-h - hco3);
                c.k2Co2 = k.k2Co2 * Pow10(hco3 - h - g.log10(solute.ions[1]));
                break;
            }
            case SoluteKind::Strong:
                break;
        }
    }
    const double na = g.log10(SoluteOf(SoluteAt::Na).ions[0]);
    const double cl = g.log10(SoluteOf(SoluteAt::Cl).ions[0]);
    const double so4 = g.log10(SoluteOf(SoluteAt::So4).ions[0]);
    c.kbNa = k.kbNa * Pow10(-na - oh);
    c.kaHcl = k.kaHcl * Pow10(-h - cl);
    c.kaHso4 = k.kaHso4 * Pow10(g.log10(kBisulfateIon) - h - so4);
    c.kNacl = k.kNacl * Pow10(-na - cl);
    return c;
}

Conductances AtIonicStrength(const Conductances& l, double ionicStrength) {
    Conductances c = l;
    if (l.relaxation == 0 || !(ionicStrength > 0)) {
        return c;
    }
    const double f = OnsagerFactor(l, ionicStrength);
    for (const IonOf& ion : IonTable()) {
        const double z = std::abs(ion.charge);
        c.*ion.ion = l.*ion.ion * (1 - l.relaxation * z * f) - l.electrophoresis * z * f;
    }
    c.relaxation = 0;
    c.electrophoresis = 0;
    return c;
}

double OnsagerFactor(const Conductances& l, double ionicStrength) {
    // The limiting law's √I, on the volume scale, and Falkenhagen's
    // extension for ions of 4 Å.
    constexpr double kSize = 4;
    const double root = std::sqrt(ionicStrength * l.density);
    return root / (1 + kSize * l.dhB * root);
}

}  // namespace korvela::cycle::detail
