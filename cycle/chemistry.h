#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "cycle/agent.h"
#include "cycle/result.h"
#include "cycle/solutes.h"

// The chemistry of ammonia, hydrazine and carbon dioxide in water as a plant
// chemist uses it, with the amines plants condition their water with, the
// organic acids their breakdown leaves, and the sodium, chloride and sulfate
// a leak or a polisher breakthrough brings: amounts in ppb taken as µg/kg of
// water, activities by the extended Debye–Hückel law at the solution's ionic
// strength, the equilibrium constants at a temperature from 0 to 350 °C and
// the conductivities referred to 25 °C or at a cell's temperature to 100 °C.
namespace korvela::cycle {

inline constexpr double kReferenceTemperatureC = 25.0;
inline constexpr double kMinTemperatureC = 0.0;
inline constexpr double kMaxTemperatureC = 350.0;
// Conductivities at a temperature are worked out where analyser cells
// measure; the LLNL database's fits end at 300 °C, and IAPWS R11-07 is
// uncertain by 0.1 to 0.4 in pKw above it.
inline constexpr double kMaxCellTemperatureC = 100.0;
inline constexpr double kFitsToC = 300.0;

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

// The constants at a temperature in °C: water's by IAPWS R11-07, each weak
// solute's from its 25 °C value moved by its fit. Throws InputError outside
// 0 to 350 °C or for a value that is not a number.
Constants ConstantsAt(double temperatureC);
Result<Constants> TryConstantsAt(double temperatureC);

// Throws InputError for an amount that is not a number, negative or beyond
// its limit.
Totals TotalsOf(const Amounts& amounts);
Result<Totals> TryTotalsOf(const Amounts& amounts);

// Solves the charge balance
//   [H+] + [NH4+] + [N2H5+] + [Na+] + [BH+] = [OH-] + [HCO3-] + 2 [CO3 2-] + [Cl-]
//                                             + 2 [SO4 2-] + [A-],
// over the amines B and the organic acids HA too, for its one positive root. `guess` is a starting
// [H+] in mol/L; any value, even one that is not positive or not finite, is safe: the iteration
// keeps a bracket of the root. Totals must be finite and not negative.
Ions Speciate(const Totals& totals, const Constants& k, double guess = 0);

// What the salts hold paired beside their free ions, mol/kg: neutral NaCl°,
// NaOH° and HCl°, which conduct nothing, and which the balance takes part in
// as it solves. Of `species`, the ions Speciate gave for `totals` at `k`.
struct Pairs {
    double nacl = 0;
    double naoh = 0;
    double hcl = 0;
};
Pairs PairsOf(const Totals& totals, const Ions& species, const Constants& k);

// -log10 a(H+).
double PhOf(const Ions& s);
// The pH of neutral water at the constants' temperature, pKw / 2.
double NeutralPh(const Constants& k);

// Conductivity in µS/cm from the limiting molar ionic conductivities at 25 °C.
double ConductivityOf(const Ions& s);

// The ions' limiting molar conductivities at a temperature, S·cm²/mol, each
// from its 25 °C value as PHREEQC scales diffusion coefficients:
//   λ(T) = λ(25 °C) · η(25 °C)/η(T) · exp(d·(1/T − 1/298.15)),
// and water's absolute density there, as concentrations are per kg of water
// and conductivity per volume.
struct Conductances : Ions {
    double density = 1;  // of water, kg/L
    // Onsager's relaxation coefficient (L/mol)^½ and the electrophoretic one
    // of a singly charged ion, S·cm²/mol·(L/mol)^½, and the Debye–Hückel B:
    // where set, a conductivity is lowered at the solution's ionic strength.
    double relaxation = 0;
    double electrophoresis = 0;
    double dhB = 0;
};
// Throws InputError outside 0 to 100 °C, where analyser cells measure.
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
// ammonia, hydrazine and amines, which leaves the carbon dioxide, the strong
// acids (HCl, H2SO4) and the organic acids in pure water; degassing then
// strips the carbon dioxide alone.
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

// Where a figure rests on a fit used beyond the range it holds over: the
// lowest end of range the temperature passes among the solutes present, or
// the fits' end above 300 °C; NaN where every fit holds.
double ExtrapolatedAbove(const Totals& totals, double temperatureC);
// What the figures say of it for a sample at `temperatureC`: "extrapolated
// above 50 °C"; above 300 °C that pKw is uncertain too, whichever fit ends
// first. Empty for NaN.
std::string ExtrapolatedText(double aboveC, double temperatureC);

struct SampleResult {
    double ph = 0;                  // at the sample's temperature
    double phNeutral = 0;           // of neutral water there
    double ph25 = 0;                // at 25 °C
    double extrapolatedAboveC = 0;  // ExtrapolatedAbove
    // SC, CC and DCC in µS/cm at 25 °C, and at the sample's temperature (CC
    // and DCC of the exchanger's effluent at that temperature): the 25 °C
    // figures where that is the sample's, NaN above 100 °C, where no cell
    // measures.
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
    double nh3Ppb = 0;  // the agent's ammonia
    Amounts agent;      // each solute of the agent, ppb
    double ph = 0;      // of the dosed water at the sample's temperature
    double phNeutral = 0;
    double ph25 = 0;  // and at 25 °C
    double extrapolatedAboveC = 0;
    // Of the dosed water, µS/cm: at 25 °C and at the sample's temperature.
    Conductivities at25;
    Conductivities atT;
};

// The agent, ammonia unless said, in its blend's proportions, that brings
// `water` (its hydrazine, carbon dioxide, acids and salts; its own agent is
// not used) to `targetPh`, at the sample's temperature or at 25 °C: none when
// the water reaches it without. Throws InputError for a target that no amount
// up to kMaxNh3Ppb of the agent reaches.
DoseResult Dose(double targetPh, const Amounts& water, double temperatureC = kReferenceTemperatureC,
                TargetAt targetAt = TargetAt::SampleTemperature, const Agent& agent = {});
Result<DoseResult> TryDose(double targetPh, const Amounts& water,
                           double temperatureC = kReferenceTemperatureC,
                           TargetAt targetAt = TargetAt::SampleTemperature,
                           const Agent& agent = {});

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
    std::optional<double> dccUsCm = {};
    double n2h4Ppb = 0;
    double naPpb = 0;
    Taken sc = {};
    Taken cc = {};
    Taken dcc = {};
    // A CC or DCC below pure water's by no more than this fraction is pure
    // water read within the analyser's accuracy.
    double accuracy = kDefaultAccuracy;
    // A DCC further below pure water's than that is refused; where this is
    // set (the analysers' check), its analyser is in doubt instead, and the
    // figures are worked out from SC and CC as without a DCC.
    bool setAsideDoubtfulDcc = false;
    // What conditions the water, which the SC gives in its blend's
    // proportions; and what else was measured in it: organic acids, which
    // count in the CC and DCC, and amines not of the agent. NaN: not
    // measured, worked out as none.
    Agent agent = {};
    Amounts others = {};
};

struct ConductivityResult {
    double nh3Ppb = 0;  // the agent's ammonia
    Amounts agent;      // each solute of the agent, ppb
    double co2Ppb = 0;
    double clPpb = 0;       // the strong-acid anions as their equivalent of chloride;
                            // NaN without a DCC: not measured, so not known
    double ph = 0;          // at 25 °C
    double phShortcut = 0;  // the analysers' display, NaN where it has none or
                            // the agent is not ammonia, which it takes it for
    // At the SC's temperature (its Taken's), where the sample is, also for a
    // reading given as a 25 °C value (NaN when that temperature is beyond 0
    // to 100 °C); the 25 °C pH when that is where the SC was taken.
    double phT = 0;
    double phNeutral = 0;  // at that temperature, NaN where phT is
    double extrapolatedAboveC = 0;
    // The sample the readings describe, for its pH at another temperature.
    Totals totals;
    // A CC or DCC read below pure water within the accuracy, taken as pure
    // water.
    bool ccPure = false;
    bool dccPure = false;
    // Of those, read below it by more than an analyser's last digit: noted.
    bool ccBelowPure = false;
    bool dccBelowPure = false;
    // The sodium alone conducts more than the SC allows: the figures are
    // worked out without it, and the sodium analyser is in doubt.
    bool naDisregarded = false;
    // The DCC is clearly below pure water's: set aside, its analyser in doubt.
    bool dccDisregarded = false;
};

// Each reading's compensation undone to the conductivity its cell measured,
// then the strong acids from DCC beyond the organic acids measured, carbon
// dioxide from CC with them, then the agent from SC with everything else,
// each solved at its reading's temperature. Throws InputError when the readings contradict each
// other: a DCC above the CC, a CC or DCC clearly below pure water's, or an SC below what the sample
// gives without ammonia. A sodium the SC cannot hold is set aside (naDisregarded) rather than
// blamed on the SC.
ConductivityResult FromConductivity(const Measured& measured);
Result<ConductivityResult> TryFromConductivity(const Measured& measured);

// The pH of the sample the readings describe at a temperature in °C.
Result<double> TryPhAt(const Totals& totals, double temperatureC);

inline ConductivityResult FromConductivity(double scUsCm, double ccUsCm, double n2h4Ppb = 0) {
    return FromConductivity(Measured{.scUsCm = scUsCm, .ccUsCm = ccUsCm, .n2h4Ppb = n2h4Ppb});
}

// The calculations above throw, and the Try ones return, InputError's reasons
// for values they refuse and SolveError's for a solve that did not converge.
// This sets the most steps a solve may take, so a test can make one fail; 0
// restores the default.
void SetSolveStepLimit(std::uintmax_t steps);

}  // namespace korvela::cycle
