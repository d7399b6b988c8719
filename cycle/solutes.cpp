#include "cycle/solutes.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace korvela::cycle {
namespace {

constexpr double kKelvin25 = 298.15;
// The window's ion product at 25 °C, which turns an amine's Ka into its Kb.
constexpr double kKw25 = 1.008e-14;

// log10 K = A1 + A2*T + A3/T + A4*log10(T) + A5/T^2, T in kelvin, as PHREEQC
// writes its analytic expressions.
struct Analytic {
    double a1, a2, a3, a4, a5;
    constexpr double operator()(double t, double log10T) const {
        return a1 + a2 * t + a3 / t + a4 * log10T + a5 / (t * t);
    }
};

// The LLNL thermodynamic database (thermo.com.V8.R6.230, as PHREEQC's
// llnl.dat carries it), each reaction as written there and fitted over 0 to
// 300 °C: NH3 + H+ = NH4+, HCO3- + H+ = CO2 + H2O, HCO3- = CO3 2- + H+,
// Na+ + H2O = NaOH° + H+, H+ + Cl- = HCl°, SO4 2- + H+ = HSO4-,
// Na+ + Cl- = NaCl°, HAcetate = Acetate- + H+.
constexpr Analytic kAmmonium{-14.527, -5.0518e-3, 3044.7, 6.0865, 47.515};
constexpr Analytic kBicarbonate{-10.534, 2.1746e-2, 2521.6, 0.79125, 39.351};
constexpr Analytic kCarbonate{-69.958, -3.3526e-2, -70.846, 28.224, -1.0849};
constexpr Analytic kSodiumHydroxide{87.326, 2.3555e-2, -5477.0, -36.678, -85.489};
constexpr Analytic kHydrochloric{418.93, 0.11103, -11784.0, -166.97, -184.0};
constexpr Analytic kBisulfate{49.619, 3.0368e-2, -1155.8, -21.335, -18.051};
constexpr Analytic kSodiumChloride{113.98, 3.6386e-2, -3084.7, -46.571, -48.167};
constexpr Analytic kAcetic{-96.597, -3.4535e-2, 1975.3, 38.593, 30.85};

double AmmoniumKa(double t, double log10T) {
    return -kAmmonium(t, log10T);
}
// Hydrazinium, as PHREEQC's minteq database has it.
double HydraziniumKa(double t, double /*log10T*/) {
    return -(14.44785 - 0.0216667 * t);
}
double CarbonicK2(double t, double log10T) {
    return kCarbonate(t, log10T);
}
double CarbonicK1(double t, double log10T) {
    return -kBicarbonate(t, log10T);
}
// The pairs, each as the constant the balance takes: NaOH°'s K, and the
// dissociation of HCl°, HSO4- and NaCl°.
double SodiumHydroxideK(double t, double log10T) {
    return kSodiumHydroxide(t, log10T);
}
double HydrochloricKa(double t, double log10T) {
    return -kHydrochloric(t, log10T);
}
double BisulfateKa(double t, double log10T) {
    return -kBisulfate(t, log10T);
}

// Van 't Hoff's law with a constant heat capacity of reaction from log10 Ka,
// ΔH (J/mol) and ΔCp (J/(K·mol)) at 25 °C.
double VantHoff(double log10Ka25, double deltaH, double deltaCp, double t) {
    constexpr double kR = 8.314462618;
    const double lnChange = -deltaH / kR * (1 / t - 1 / kKelvin25) +
                            deltaCp / kR * (std::log(t / kKelvin25) + kKelvin25 / t - 1);
    return log10Ka25 + lnChange / std::numbers::ln10;
}

// Ridley, Xiao, Palmer and Wesolowski (2000), 0 to 300 °C: log10 Ka −8.491,
// ΔH 39 kJ/mol and ΔCp 40 J/(K·mol) at 25 °C.
double MorpholineKa(double t, double /*log10T*/) {
    return VantHoff(-8.491, 39000, 40, t);
}
// Bates and Pinching (1951), 0 to 50 °C.
double EthanolamineKa(double t, double /*log10T*/) {
    return -(2677.91 / t + 0.3869 + 0.0004277 * t);
}
// Bénézeth, Palmer and Wesolowski (2001), 5 to 290 °C: pKa 10.77 at 25 °C,
// ΔH 50.8 kJ/mol and ΔCp 116 J/(K·mol).
double DimethylamineKa(double t, double /*log10T*/) {
    return VantHoff(-10.77, 50800, 116, t);
}

// The organic acids: the measured fits pKa = A/T − B + C·T of Harned and
// Ehlers (1933, acetic) and Harned and Embree (1934, formic), 0 to 60 °C;
// above, the change of the LLNL expression (acetic) or of the expression
// glycolic and formic acid had before (the form of PHREEQC's) from 60 °C on.
constexpr double kKelvin60 = 333.15;
constexpr Analytic kFormateF{-94.187, -0.034616, 1891.8, 38.145, 29.547};
constexpr Analytic kGlycolateF{-99.557, -0.0368, 1955.1, 40.462, 30.537};

double Harned(double a, double b, double c, const Analytic& above, double t, double log10T) {
    const auto measured = [&](double k) { return -(a / k - b + c * k); };
    if (t <= kKelvin60) {
        return measured(t);
    }
    return measured(kKelvin60) + above(t, log10T) - above(kKelvin60, std::log10(kKelvin60));
}
double OrganicKa(double pka25, const Analytic& f, double t, double log10T) {
    return -pka25 + (f(t, log10T) - f(kKelvin25, std::log10(kKelvin25)));
}
double AcetateKa(double t, double log10T) {
    return Harned(1170.48, 3.1649, 0.013399, kAcetic, t, log10T);
}
double FormateKa(double t, double log10T) {
    return Harned(1342.85, 5.2743, 0.015168, kFormateF, t, log10T);
}
double GlycolateKa(double t, double log10T) {
    return OrganicKa(3.83, kGlycolateF, t, log10T);
}

double Ka25(Log10Ka log10Ka) {
    return std::pow(10.0, log10Ka(kKelvin25, std::log10(kKelvin25)));
}

Solute Amine(std::string_view key, double molarMass, double Constants::*constant, Log10Ka ka,
             double measuredToC, IonConductance ion, double Amounts::*ppb, double Totals::*molar) {
    return {key,       key,         SoluteKind::Base,
            molarMass, 1,           {{{constant, kKw25 / Ka25(ka), ka}}},
            0,         measuredToC, {ion},
            ppb,       molar,       true};
}

Solute OrganicAcid(std::string_view key, double molarMass, double Constants::*constant, Log10Ka ka,
                   double measuredToC, IonConductance ion, double Amounts::*ppb,
                   double Totals::*molar) {
    return {key,       key,         SoluteKind::Acid,
            molarMass, -1,          {{{constant, Ka25(ka), ka}}},
            0,         measuredToC, {ion},
            ppb,       molar};
}

// A salt's ion; its pairing's fit holds over 0 to 300 °C.
Solute Strong(std::string_view key, std::string_view name, double molarMass, int charge,
              IonConductance ion, double Amounts::*ppb, double Totals::*molar, Pairing pairing) {
    return {key,   name,   SoluteKind::Strong, molarMass, charge, {}, 0, 300, {ion}, ppb, molar,
            false, pairing};
}

// Conductances at 25 °C: the window's; MorH+, EtaH+ and DmaH+, HSO4- and the
// organic anions from the CRC Handbook and Lange's. PHREEQC's d for the
// window's ions; none is published for N2H5+, which takes NH4+'s, its nearest
// kin, nor for the amines' ions and the organic anions, which follow water's
// viscosity. The ions' sizes are the LLNL database's where it has the ion,
// 4 Å for the others.
}  // namespace

double Log10SodiumChlorideK(double kelvin, double log10T) {
    return -kSodiumChloride(kelvin, log10T);
}

SoluteList MakeSolutes() {
    return {{
        {"nh3",
         "NH3",
         SoluteKind::Base,
         kMolarMassNh3,
         1,
         {{{&Constants::kbNh3, 1.76e-5, AmmoniumKa}}},
         0,
         300,
         {{{&Ions::nh4, 73.5, 203, "NH4+", 1, 2.5}}},
         &Amounts::nh3Ppb,
         &Totals::nh3,
         true},
        {"n2h4",
         "N2H4",
         SoluteKind::Base,
         kMolarMassN2h4,
         1,
         {{{&Constants::kbN2h4, 9.8e-7, HydraziniumKa}}},
         0,
         100,
         {{{&Ions::n2h5, 59.0, 203, "N2H5+", 1, 4}}},
         &Amounts::n2h4Ppb,
         &Totals::n2h4},
        {"co2",
         "CO2",
         SoluteKind::Carbonate,
         kMolarMassCo2,
         -2,
         {{{&Constants::k1Co2, 4.45e-7, CarbonicK1}, {&Constants::k2Co2, 4.69e-11, CarbonicK2}}},
         0,
         300,
         {{{&Ions::hco3, 44.5, -250, "HCO3-", -1, 4}, {&Ions::co3, 138.6, -91, "CO3 2-", -2, 4.5}}},
         &Amounts::co2Ppb,
         &Totals::co2},
        Strong("na", "Na", kMolarMassNa, 1, {&Ions::na, 50.08, 75, "Na+", 1, 4}, &Amounts::naPpb,
               &Totals::na, {&Constants::kbNa, SodiumHydroxideK}),
        Strong("cl", "Cl", kMolarMassCl, -1, {&Ions::cl, 76.31, 216, "Cl-", -1, 3}, &Amounts::clPpb,
               &Totals::cl, {&Constants::kaHcl, HydrochloricKa}),
        Strong("so4", "SO4", kMolarMassSo4, -2, {&Ions::so4, 160.0, -64.6, "SO4 2-", -2, 4},
               &Amounts::so4Ppb, &Totals::so4, {&Constants::kaHso4, BisulfateKa}),
        Amine("morpholine", 87.12, &Constants::kbMorpholine, MorpholineKa, 300,
              {&Ions::morpholineH, 39.8, 0, "MorH+", 1, 4}, &Amounts::morpholinePpb,
              &Totals::morpholine),
        Amine("ethanolamine", 61.08, &Constants::kbEthanolamine, EthanolamineKa, 50,
              {&Ions::ethanolamineH, 42.7, 0, "EtaH+", 1, 4}, &Amounts::ethanolaminePpb,
              &Totals::ethanolamine),
        Amine("dimethylamine", 45.08, &Constants::kbDimethylamine, DimethylamineKa, 290,
              {&Ions::dimethylamineH, 52.0, 0, "DmaH+", 1, 4}, &Amounts::dimethylaminePpb,
              &Totals::dimethylamine),
        OrganicAcid("acetate", 59.04, &Constants::kaAcetate, AcetateKa, 300,
                    {&Ions::acetate, 40.9, 0, "CH3COO-", -1, 4.5}, &Amounts::acetatePpb,
                    &Totals::acetate),
        OrganicAcid("formate", 45.02, &Constants::kaFormate, FormateKa, 60,
                    {&Ions::formate, 54.6, 0, "HCOO-", -1, 3.5}, &Amounts::formatePpb,
                    &Totals::formate),
        OrganicAcid("glycolate", 75.04, &Constants::kaGlycolate, GlycolateKa, 100,
                    {&Ions::glycolate, 40.9, 0, "HOCH2COO-", -1, 4}, &Amounts::glycolatePpb,
                    &Totals::glycolate),
    }};
}

std::optional<std::size_t> SoluteNamed(std::string_view key) {
    const SoluteList& all = Solutes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].key == key) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace korvela::cycle
