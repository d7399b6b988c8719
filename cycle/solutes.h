#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The solutes of a plant's water, each one record of data: what it is called,
// how it takes part in the charge balance, its constant against temperature
// and its ion's conductance. The chemistry, the command's columns and options,
// the windows and Python all run over the records, so a further amine is one
// record and a field for it in the amounts, totals, ions and constants below.
namespace korvela::cycle {

inline constexpr double kMolarMassNh3 = 17.0304;
inline constexpr double kMolarMassN2h4 = 32.0;
inline constexpr double kMolarMassCo2 = 43.9988;
inline constexpr double kMolarMassNa = 22.98977;
inline constexpr double kMolarMassCl = 35.453;
inline constexpr double kMolarMassSo4 = 96.06;

// Amounts in ppb, mass fractions (µg/kg): amines as the neutral amine;
// sodium, chloride, sulfate and the organic acids as the ions, as ion
// chromatography reports them.
struct Amounts {
    double nh3Ppb = 0;
    double n2h4Ppb = 0;
    double co2Ppb = 0;
    double naPpb = 0;
    double clPpb = 0;
    double so4Ppb = 0;
    double morpholinePpb = 0;
    double ethanolaminePpb = 0;
    double dimethylaminePpb = 0;
    double acetatePpb = 0;
    double formatePpb = 0;
    double glycolatePpb = 0;
};

// Total concentrations in mol/kg of water, in the order of Amounts.
struct Totals {
    double nh3 = 0;
    double n2h4 = 0;
    double co2 = 0;
    double na = 0;
    double cl = 0;
    double so4 = 0;
    double morpholine = 0;
    double ethanolamine = 0;
    double dimethylamine = 0;
    double acetate = 0;
    double formate = 0;
    double glycolate = 0;
};

// The ions of a solution, in mol/kg; as conductances, S·cm²/mol. The last
// two fields are no ions: the activity coefficient of H+, which makes the
// pH, and the ionic strength (mol/kg), which corrects the conductances.
struct Ions {
    double h = 0;
    double oh = 0;
    double nh4 = 0;
    double n2h5 = 0;
    double hco3 = 0;
    double co3 = 0;
    double na = 0;
    double cl = 0;
    double so4 = 0;
    double morpholineH = 0;     // MorH+
    double ethanolamineH = 0;   // EtaH+
    double dimethylamineH = 0;  // DmaH+
    double acetate = 0;
    double formate = 0;
    double glycolate = 0;
    double hso4 = 0;
    double gammaH = 1;
    double ionicStrength = 0;
};

// Equilibrium constants on the molal scale, thermodynamic (of activities)
// where `dhA` is set: the balance then solves with activity coefficients at
// the solution's ionic strength. With `dhA` 0 they are conditional constants,
// of concentrations at one ionic strength, whose H+ has `gammaH`.
struct Constants {
    double kw = 0;      // ion product of water
    double kbNh3 = 0;   // NH3 + H2O = NH4+ + OH-
    double kbN2h4 = 0;  // N2H4 + H2O = N2H5+ + OH-
    double k1Co2 = 0;   // CO2 + H2O = HCO3- + H+
    double k2Co2 = 0;   // HCO3- = CO3 2- + H+
    // B + H2O = BH+ + OH- for the further amines
    double kbMorpholine = 0;
    double kbEthanolamine = 0;
    double kbDimethylamine = 0;
    // HA = H+ + A- for the organic acids
    double kaAcetate = 0;
    double kaFormate = 0;
    double kaGlycolate = 0;
    // The salts' ions pair at temperature: Na+ + H2O = NaOH° + H+ as a base's
    // Kb (Kw / K), HCl° = H+ + Cl-, HSO4- = H+ + SO4 2-, NaCl° = Na+ + Cl-.
    double kbNa = 0;
    double kaHcl = 0;
    double kaHso4 = 0;
    double kNacl = 0;
    // The Debye–Hückel parameters at the temperature (molal, log10).
    double dhA = 0;
    double dhB = 0;
    double bdot = 0;
    double gammaH = 1;
    // Water's density there, kg/L: conductivity is per volume.
    double density = 1;
};

// How a solute takes part in the charge balance.
enum class SoluteKind {
    Base,       // a weak base B + H2O = BH+ + OH-, one cation
    Acid,       // a weak acid HA = H+ + A-, one anion
    Carbonate,  // carbon dioxide, the diprotic acid: HCO3- and CO3 2-
    Strong,     // a fully dissociated ion
};

// An ion's limiting molar conductivity at 25 °C, S·cm²/mol per mole of the
// ion, and PHREEQC's temperature parameter d (K) of its diffusion
// coefficient; d = 0 follows water's viscosity alone.
// Its charge and its size å (Å) give its activity coefficient.
struct IonConductance {
    double Ions::*ion = nullptr;
    double lambda25 = 0;
    double d = 0;
    std::string_view formula;  // as a species table names it: "NH4+", "MorH+"
    int charge = 0;
    double size = 4;
};

// Water's own ions.
inline constexpr IonConductance kHydrogenIon{&Ions::h, 349.65, 838, "H+", 1, 9};
inline constexpr IonConductance kHydroxideIon{&Ions::oh, 198.0, 478, "OH-", -1, 3.5};
// Sulfate's first step, which holds part of it at temperature.
inline constexpr IonConductance kBisulfateIon{&Ions::hso4, 52.0, 0, "HSO4-", -1, 4};

// log10 of a weak solute's acid constant (of BH+ for a base, of HA for an
// acid) at T kelvin, with log10 T given.
using Log10Ka = double (*)(double kelvin, double log10T);

// A weak solute's constant: its value at 25 °C (the window's for NH3, N2H4
// and CO2) and how it moves with temperature. The change of log10 Ka from
// 25 °C moves it; a base's Ka at 25 °C is the window's Kw over its Kb, and
// its Kb at a temperature Kw there over Ka.
struct WeakConstant {
    double Constants::*constant = nullptr;
    double at25 = 0;
    Log10Ka log10Ka = nullptr;
};

// A salt's ion pairing with water's ions or another's: its constant, log10
// of it at T kelvin.
struct Pairing {
    double Constants::*constant = nullptr;
    Log10Ka log10K = nullptr;
};

struct Solute {
    std::string_view key;   // the column is key + "_ppb", the option --key
    std::string_view name;  // as messages and people name it: "NH3", "morpholine"
    SoluteKind kind;
    double molarMass;  // g/mol of the amount's form
    int charge;        // of a strong ion
    // Empty for a strong ion; the second is carbonate's K2.
    std::array<WeakConstant, 2> constants;
    // Where the constant's fit holds, °C; above it the figures say they are
    // extrapolated.
    double measuredFromC;
    double measuredToC;
    std::array<IonConductance, 2> ions;  // the second for carbonate's CO3 2-
    double Amounts::*ppb;
    double Totals::*molar;
    // A base a plant may condition its water with, alone or blended.
    bool alkalising = false;
    // A salt's ion: how it pairs.
    Pairing pairing{};
};

// log10 K of NaCl° = Na+ + Cl-, which pairs two of the solutes.
double Log10SodiumChlorideK(double kelvin, double log10T);

inline constexpr std::size_t kSoluteCount = 12;
using SoluteList = std::array<Solute, kSoluteCount>;
SoluteList MakeSolutes();
// Every solute, in the order of Amounts. Inline, as the balance asks for them
// at every step.
inline const SoluteList& Solutes() {
    static const SoluteList solutes = MakeSolutes();
    return solutes;
}

// The places of the classic solutes in Solutes(): ammonia, hydrazine and
// carbon dioxide, and the salts' ions, which every sample is given; the
// amines and the organic acids follow them.
enum class SoluteAt : std::size_t { Nh3, N2h4, Co2, Na, Cl, So4 };
inline constexpr std::size_t kClassicSoluteCount = 6;
inline const Solute& SoluteOf(SoluteAt at) {
    return Solutes()[static_cast<std::size_t>(at)];
}

// A solute's place by its key ("ethanolamine"); nothing for another word.
std::optional<std::size_t> SoluteNamed(std::string_view key);

}  // namespace korvela::cycle
