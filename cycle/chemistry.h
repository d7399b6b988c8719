#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "cycle/result.h"

// The chemistry of ammonia, hydrazine and carbon dioxide in water as a plant
// chemist uses it, with the sodium, chloride and sulfate a leak or a polisher
// breakthrough brings: an ideal dilute solution (concentrations stand in for
// activities), amounts in ppb taken as µg/L, the equilibrium constants at a
// temperature from 0 to 100 °C and the conductivities referred to 25 °C.
namespace korvela::cycle {

inline constexpr double kReferenceTemperatureC = 25.0;
inline constexpr double kMinTemperatureC = 0.0;
inline constexpr double kMaxTemperatureC = 100.0;

// The largest amounts taken. 2.5E8 ppb ammonia is the window's limit and the
// end of the dose search; 1E9 ppb (1 µg/kg is 1 ppb) is the whole sample.
inline constexpr double kMaxNh3Ppb = 2.5e8;
inline constexpr double kMaxAmountPpb = 1e9;

// The pH scale a target or a measured pH is taken on.
inline constexpr double kMinPh = 0;
inline constexpr double kMaxPh = 14;

// A range as the refusals write it, each limit in its shortest form:
// "0 to 2.5E8", "0 to 100".
std::string RangeText(double low, double high);
// A limit in that form: "2.5E8" for 2.5e8, "1E9" for 1e9.
std::string LimitText(double limit);

inline constexpr double kMolarMassNh3 = 17.0304;
inline constexpr double kMolarMassN2h4 = 32.0;
inline constexpr double kMolarMassCo2 = 43.9988;
inline constexpr double kMolarMassNa = 22.98977;
inline constexpr double kMolarMassCl = 35.453;
inline constexpr double kMolarMassSo4 = 96.06;

// Equilibrium constants on the molar scale.
struct Constants {
    double kw = 0;      // ion product of water
    double kbNh3 = 0;   // NH3 + H2O = NH4+ + OH-
    double kbN2h4 = 0;  // N2H4 + H2O = N2H5+ + OH-
    double k1Co2 = 0;   // CO2 + H2O = HCO3- + H+
    double k2Co2 = 0;   // HCO3- = CO3 2- + H+
};

// The constants at a temperature in °C: the window's values at 25 °C, scaled
// by the temperature dependence of the PHREEQC expressions elsewhere. Throws
// InputError outside 0 to 100 °C or for a value that is not a number.
Constants ConstantsAt(double temperatureC);
Result<Constants> TryConstantsAt(double temperatureC);

// Amounts in ppb (µg/L); sodium, chloride and sulfate as the ions.
struct Amounts {
    double nh3Ppb = 0;
    double n2h4Ppb = 0;
    double co2Ppb = 0;
    double naPpb = 0;
    double clPpb = 0;
    double so4Ppb = 0;
};

// Total concentrations in mol/L.
struct Totals {
    double nh3 = 0;
    double n2h4 = 0;
    double co2 = 0;
    double na = 0;
    double cl = 0;
    double so4 = 0;

    // The charge the fully dissociated ions bring, mol/L: they take part in the
    // balance but in no equilibrium.
    double strongCharge() const { return na - cl - 2 * so4; }
};

// Throws InputError for an amount that is not a number, negative or beyond
// its limit.
Totals TotalsOf(const Amounts& amounts);
Result<Totals> TryTotalsOf(const Amounts& amounts);

// The ions of a solution, in mol/L.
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
};

// Solves the charge balance
//   [H+] + [NH4+] + [N2H5+] + [Na+] = [OH-] + [HCO3-] + 2 [CO3 2-] + [Cl-] + 2 [SO4 2-]
// for its one positive root. `guess` is a starting [H+] in mol/L; any value,
// even one that is not positive or not finite, is safe: the iteration keeps a
// bracket of the root. Totals must be finite and not negative.
Ions Speciate(const Totals& totals, const Constants& k, double guess = 0);

// -log10 [H+].
double PhOf(const Ions& s);

// Conductivity in µS/cm from the limiting molar ionic conductivities at 25 °C.
double ConductivityOf(const Ions& s);

// The ions' limiting molar conductivities at a temperature, S·cm²/mol, each
// from its 25 °C value as PHREEQC scales diffusion coefficients:
//   λ(T) = λ(25 °C) · η(25 °C)/η(T) · exp(d·(1/T − 1/298.15)),
// and water's density there against 25 °C, as concentrations are per kg of
// water and conductivity per volume. At 25 °C they are the 25 °C values and 1,
// so every 25 °C figure stays what it was.
struct Conductances {
    double h, oh, nh4, n2h5, hco3, co3, na, cl, so4;
    double density = 1;  // ρ(T) / ρ(25 °C)
};
// Throws InputError outside 0 to 100 °C.
Conductances ConductancesAt(double temperatureC);
Result<Conductances> TryConductancesAt(double temperatureC);
// Conductivity in µS/cm at the temperature the conductances are for.
double ConductivityOf(const Ions& s, const Conductances& l);

// How an analyser turned the conductivity it measured at the sample's
// temperature into the value it shows. Reference: the value is the
// conductivity at 25 °C itself (a sample cooled to 25 °C, or a laboratory
// figure); None: the value is the raw conductivity at the temperature.
// The linear compensation's coefficient where none is said, %/°C: what
// analysers are delivered with.
inline constexpr double kDefaultAlpha = 2.0;

struct Compensation {
    enum class Kind { Reference, None, Linear, NaCl, Hcl, Nh3 };
    Kind kind = Kind::Reference;
    double alpha = kDefaultAlpha;  // %/°C, for Linear
    bool operator==(const Compensation&) const = default;
};

// The conductivity of hydrochloric acid (`molar` mol/kg) in pure water at a
// temperature, µS/cm; and the acid behind a conductivity there, NaN below pure
// water's.
double AcidConductivity(double molar, double temperatureC);
double AcidFromConductivity(double usCm, double temperatureC);
// The same for ammonia in pure water.
double AmmoniaConductivity(double molar, double temperatureC);
double AmmoniaFromConductivity(double usCm, double temperatureC);

// Specific (SC), cation (CC) and degassed cation (DCC) conductivity at 25 °C.
// The hydrogen-form cation exchanger turns every cation into H+ and keeps the
// ammonia and hydrazine, which leaves the carbon dioxide and the strong acids
// (HCl, H2SO4) in pure water; degassing then strips the carbon dioxide.
struct Conductivities {
    double sc = 0;
    double cc = 0;
    double dcc = 0;
};
Conductivities ConductivitiesOf(const Totals& totals);

// The conductivity of pure water at 25 °C, and at a temperature, µS/cm.
double PureWaterConductivity();
double PureWaterConductivity(double temperatureC);

// The pH an on-line analyser shows from SC and CC (µS/cm at 25 °C):
// 11 + log10((SC - CC/3) / 273), which takes the impurity for a neutral salt
// and the conditioning agent for ammonia. NaN where SC - CC/3 is not positive
// or an input is not a number.
double ShortcutPh(double scUsCm, double ccUsCm);

struct SampleResult {
    double ph = 0;    // at the sample's temperature
    double ph25 = 0;  // at 25 °C
    // SC, CC and DCC in µS/cm at 25 °C, and at the sample's temperature (CC
    // and DCC of the exchanger's effluent at that temperature): the 25 °C
    // figures where that is the sample's.
    Conductivities at25;
    Conductivities atT;
    Ions species;  // at the sample's temperature
    Totals totals;
};

// The pH of a sample at its temperature, and its conductivities at 25 °C.
SampleResult Sample(const Amounts& amounts, double temperatureC = kReferenceTemperatureC);
Result<SampleResult> TrySample(const Amounts& amounts,
                               double temperatureC = kReferenceTemperatureC);

// Where a dose's target pH holds: at the sample's temperature, or at 25 °C as
// plant guidelines state their targets.
enum class TargetAt { SampleTemperature, Reference };

struct DoseResult {
    double nh3Ppb = 0;
    double ph = 0;    // of the dosed water at the sample's temperature
    double ph25 = 0;  // and at 25 °C
    // Of the dosed water, µS/cm: at 25 °C and at the sample's temperature.
    Conductivities at25;
    Conductivities atT;
};

// The ammonia that brings `water` (its hydrazine, carbon dioxide and salts; its
// own ammonia is not used) to `targetPh`, at the sample's temperature or at
// 25 °C: 0 when the water reaches it without ammonia. Throws InputError for a
// target that no amount up to kMaxNh3Ppb reaches.
DoseResult Dose(double targetPh, const Amounts& water, double temperatureC = kReferenceTemperatureC,
                TargetAt targetAt = TargetAt::SampleTemperature);
Result<DoseResult> TryDose(double targetPh, const Amounts& water,
                           double temperatureC = kReferenceTemperatureC,
                           TargetAt targetAt = TargetAt::SampleTemperature);

// How a conductivity was taken: the temperature of the sample in the cell,
// and how the analyser turned what it measured into the value given. By
// default the value is the conductivity at 25 °C.
struct Taken {
    double temperatureC = kReferenceTemperatureC;
    Compensation compensation;
};

// How far below pure water's conductivity an analyser may read pure water,
// as a fraction: the accuracy conductivity analysers are sold with.
inline constexpr double kDefaultAccuracy = 0.02;

// What an analyser panel measures, conductivities in µS/cm, each taken as
// its `Taken` says. Without a DCC all of the CC is taken as carbon dioxide,
// and the chloride is not known. A sodium of NaN was not measured: the
// figures are worked out without it.
struct Measured {
    double scUsCm = 0;
    double ccUsCm = 0;
    std::optional<double> dccUsCm;
    double n2h4Ppb = 0;
    double naPpb = 0;
    Taken sc = {};
    Taken cc = {};
    Taken dcc = {};
    // A CC or DCC below pure water's by no more than this fraction is pure
    // water read within the analyser's accuracy.
    double accuracy = kDefaultAccuracy;
};

struct ConductivityResult {
    double nh3Ppb = 0;
    double co2Ppb = 0;
    double clPpb = 0;       // the strong-acid anions as their equivalent of chloride;
                            // NaN without a DCC: not measured, so not known
    double ph = 0;          // at 25 °C
    double phShortcut = 0;  // the analysers' display, NaN where it has none
    // At the SC's temperature (its Taken's), where the sample is, also for a
    // reading given as a 25 °C value (NaN when that temperature is beyond 0
    // to 100 °C); the 25 °C pH when that is where the SC was taken.
    double phT = 0;
    // The sample the readings describe, for its pH at another temperature.
    Totals totals;
    // A CC or DCC read below pure water within the accuracy, taken as pure
    // water.
    bool ccPure = false;
    bool dccPure = false;
    // The sodium alone conducts more than the SC allows: the figures are
    // worked out without it, and the sodium analyser is in doubt.
    bool naDisregarded = false;
};

// Each reading's compensation undone to the conductivity its cell measured,
// then the strong acids from DCC, carbon dioxide from CC with them, then
// ammonia from SC with everything else, each solved at its reading's
// temperature. Throws InputError when the readings contradict each other: a
// DCC above the CC, a CC or DCC clearly below pure water's, or an SC below
// what the sample gives without ammonia. A sodium the SC cannot hold is set
// aside (naDisregarded) rather than blamed on the SC.
ConductivityResult FromConductivity(const Measured& measured);
Result<ConductivityResult> TryFromConductivity(const Measured& measured);

// The pH of the sample the readings describe at a temperature in °C.
Result<double> TryPhAt(const Totals& totals, double temperatureC);

inline ConductivityResult FromConductivity(double scUsCm, double ccUsCm, double n2h4Ppb = 0) {
    return FromConductivity(Measured{scUsCm, ccUsCm, std::nullopt, n2h4Ppb, 0});
}

// The calculations above throw, and the Try ones return, InputError's reasons
// for values they refuse and SolveError's for a solve that did not converge.
// This sets the most steps a solve may take, so a test can make one fail; 0
// restores the default.
void SetSolveStepLimit(std::uintmax_t steps);

}  // namespace korvela::cycle
