#include "cycle/solutes.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace korvela::cycle {
namespace {

constexpr double kKelvin25 = 298.15;
// The window's ion product at 25 °C, which turns an amine's Ka into its Kb.
constexpr double kKw25 = 1.008e-14;
constexpr double kNoneMeasured = std::numeric_limits<double>::quiet_NaN();

// log10 K = A1 + A2*T + A3/T + A4*log10(T) + A5/T^2, T in kelvin, as PHREEQC
// writes its analytic expressions.
struct Analytic {
    double a1, a2, a3, a4, a5;
    constexpr double operator()(double t, double log10T) const {
        return a1 + a2 * t + a3 / t + a4 * log10T + a5 / (t * t);
    }
};

// PHREEQC's (phreeqc.dat) NH4+ = NH3 + H+, and HCO3- = CO3 2- + H+ and
// CO2 + H2O = HCO3- + H+ from their 1/K2 and 1/(K1 K2).
constexpr Analytic kAmmonium{0.6322, -0.001225, -2835.76, 0, 0};
constexpr Analytic kBicarbonate{107.8871, 0.03252849, -5151.79, -38.92561, 563713.9};
constexpr Analytic kCarbonic{464.1965, 0.09344813, -26986.16, -165.75951, 2248628.9};

double AmmoniumKa(double t, double log10T) {
    return kAmmonium(t, log10T);
}
// Hydrazinium, as PHREEQC's minteq database has it.
double HydraziniumKa(double t, double /*log10T*/) {
    return -(14.44785 - 0.0216667 * t);
}
double CarbonicK2(double t, double log10T) {
    return -kBicarbonate(t, log10T);
}
double CarbonicK1(double t, double log10T) {
    return -kCarbonic(t, log10T) - CarbonicK2(t, log10T);
}

// Hetzer, Bates and Robinson (1966), measured 0 to 50 °C.
double MorpholineKa(double t, double /*log10T*/) {
    return -(1663.29 / t + 4.1724 - 0.0042239 * t);
}
// Bates and Pinching (1951), 0 to 50 °C.
double EthanolamineKa(double t, double /*log10T*/) {
    return -(2677.91 / t + 0.3869 + 0.0004277 * t);
}
// Bénézeth, Palmer and Wesolowski (2001), 5 to 290 °C: pKa 10.77 at 25 °C,
// ΔH 50.8 kJ/mol and ΔCp 116 J/(K·mol), integrated as van 't Hoff's law with
// a constant heat capacity.
double DimethylamineKa(double t, double /*log10T*/) {
    constexpr double kR = 8.314462618;
    constexpr double kDeltaH = 50800;
    constexpr double kDeltaCp = 116;
    const double lnChange = -kDeltaH / kR * (1 / t - 1 / kKelvin25) +
                            kDeltaCp / kR * (std::log(t / kKelvin25) + kKelvin25 / t - 1);
    return -10.77 + lnChange / std::numbers::ln10;
}

// The organic acids move with temperature as their log K expressions (the
// form of PHREEQC's, without the T^2 term) from their 25 °C pKa.
constexpr Analytic kAcetateF{-96.597, -0.034535, 1975.3, 38.593, 30.85};
constexpr Analytic kFormateF{-94.187, -0.034616, 1891.8, 38.145, 29.547};
constexpr Analytic kGlycolateF{-99.557, -0.0368, 1955.1, 40.462, 30.537};

double OrganicKa(double pka25, const Analytic& f, double t, double log10T) {
    return -pka25 + (f(t, log10T) - f(kKelvin25, std::log10(kKelvin25)));
}
double AcetateKa(double t, double log10T) {
    return OrganicKa(4.756, kAcetateF, t, log10T);
}
double FormateKa(double t, double log10T) {
    return OrganicKa(3.745, kFormateF, t, log10T);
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
                   IonConductance ion, double Amounts::*ppb, double Totals::*molar) {
    return {key, key,  SoluteKind::Acid, molarMass, -1, {{{constant, Ka25(ka), ka}}}, 0, 100, {ion},
            ppb, molar};
}

Solute Strong(std::string_view key, std::string_view name, double molarMass, int charge,
              IonConductance ion, double Amounts::*ppb, double Totals::*molar) {
    return {key,  name,          SoluteKind::Strong, molarMass, charge,
            {},   kNoneMeasured, kNoneMeasured,      {ion},     ppb,
            molar};
}

// Conductances at 25 °C: the window's; MorH+, EtaH+ and DmaH+ and the organic
// anions from the CRC Handbook and Lange's. PHREEQC's d for the window's ions;
// none is published for N2H5+, which takes NH4+'s, its nearest kin, nor for
// the amines' ions and the organic anions, which follow water's viscosity.
}  // namespace

SoluteList MakeSolutes() {
    return {{
        {"nh3",
         "NH3",
         SoluteKind::Base,
         kMolarMassNh3,
         1,
         {{{&Constants::kbNh3, 1.76e-5, AmmoniumKa}}},
         0,
         100,
         {{{&Ions::nh4, 73.5, 203, "NH4+"}}},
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
         {{{&Ions::n2h5, 59.0, 203, "N2H5+"}}},
         &Amounts::n2h4Ppb,
         &Totals::n2h4},
        {"co2",
         "CO2",
         SoluteKind::Carbonate,
         kMolarMassCo2,
         -2,
         {{{&Constants::k1Co2, 4.45e-7, CarbonicK1}, {&Constants::k2Co2, 4.69e-11, CarbonicK2}}},
         0,
         100,
         {{{&Ions::hco3, 44.5, -250, "HCO3-"}, {&Ions::co3, 138.6, -91, "CO3 2-"}}},
         &Amounts::co2Ppb,
         &Totals::co2},
        Strong("na", "Na", kMolarMassNa, 1, {&Ions::na, 50.08, 75, "Na+"}, &Amounts::naPpb,
               &Totals::na),
        Strong("cl", "Cl", kMolarMassCl, -1, {&Ions::cl, 76.31, 216, "Cl-"}, &Amounts::clPpb,
               &Totals::cl),
        Strong("so4", "SO4", kMolarMassSo4, -2, {&Ions::so4, 160.0, -64.6, "SO4 2-"},
               &Amounts::so4Ppb, &Totals::so4),
        Amine("morpholine", 87.12, &Constants::kbMorpholine, MorpholineKa, 50,
              {&Ions::morpholineH, 39.8, 0, "MorH+"}, &Amounts::morpholinePpb, &Totals::morpholine),
        Amine("ethanolamine", 61.08, &Constants::kbEthanolamine, EthanolamineKa, 50,
              {&Ions::ethanolamineH, 42.7, 0, "EtaH+"}, &Amounts::ethanolaminePpb,
              &Totals::ethanolamine),
        Amine("dimethylamine", 45.08, &Constants::kbDimethylamine, DimethylamineKa, 100,
              {&Ions::dimethylamineH, 52.0, 0, "DmaH+"}, &Amounts::dimethylaminePpb,
              &Totals::dimethylamine),
        OrganicAcid("acetate", 59.04, &Constants::kaAcetate, AcetateKa,
                    {&Ions::acetate, 40.9, 0, "CH3COO-"}, &Amounts::acetatePpb, &Totals::acetate),
        OrganicAcid("formate", 45.02, &Constants::kaFormate, FormateKa,
                    {&Ions::formate, 54.6, 0, "HCOO-"}, &Amounts::formatePpb, &Totals::formate),
        OrganicAcid("glycolate", 75.04, &Constants::kaGlycolate, GlycolateKa,
                    {&Ions::glycolate, 40.9, 0, "HOCH2COO-"}, &Amounts::glycolatePpb,
                    &Totals::glycolate),
    }};
}

double Totals::strongCharge() const {
    double charge = 0;
    for (const Solute& solute : Solutes()) {
        if (solute.kind == SoluteKind::Strong) {
            charge += solute.charge * this->*solute.molar;
        }
    }
    return charge;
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
