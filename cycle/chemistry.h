#pragma once

#include <stdexcept>
#include <string>

// The chemistry of ammonia, hydrazine and carbon dioxide in water as a plant
// chemist uses it: an ideal dilute solution (concentrations stand in for
// activities), amounts in ppb taken as µg/L, the equilibrium constants at a
// temperature from 0 to 100 °C and the conductivities referred to 25 °C.
namespace korvela::cycle {

// A value the chemistry refuses: not a number, out of range, or a result that
// no allowed amount gives. The message says which and why, for the user.
class InputError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr double kReferenceTemperatureC = 25.0;
inline constexpr double kMinTemperatureC = 0.0;
inline constexpr double kMaxTemperatureC = 100.0;

// The largest amounts taken. 2.5E8 ppb ammonia is the window's limit and the
// end of the dose search; 1E9 ppb (1 µg/kg is 1 ppb) is the whole sample.
inline constexpr double kMaxNh3Ppb = 2.5e8;
inline constexpr double kMaxAmountPpb = 1e9;

inline constexpr double kMolarMassNh3 = 17.0304;
inline constexpr double kMolarMassN2h4 = 32.0;
inline constexpr double kMolarMassCo2 = 43.9988;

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

// Amounts in ppb (µg/L).
struct Amounts {
    double nh3Ppb = 0;
    double n2h4Ppb = 0;
    double co2Ppb = 0;
};

// Total concentrations in mol/L.
struct Totals {
    double nh3 = 0;
    double n2h4 = 0;
    double co2 = 0;
};

// Throws InputError for an amount that is not a number, negative or beyond
// its limit.
Totals ToTotals(const Amounts& amounts);

// The ions of a solution, in mol/L.
struct Species {
    double h = 0;
    double oh = 0;
    double nh4 = 0;
    double n2h5 = 0;
    double hco3 = 0;
    double co3 = 0;
};

// Solves the charge balance
//   [H+] + [NH4+] + [N2H5+] = [OH-] + [HCO3-] + 2 [CO3 2-]
// for its one positive root. `guess` is a starting [H+] in mol/L; any value,
// even one that is not positive or not finite, is safe: the iteration keeps a
// bracket of the root. Totals must be finite and not negative.
Species Speciate(const Totals& totals, const Constants& k, double guess = 0);

// -log10 [H+].
double PhOf(const Species& s);

// Conductivity in µS/cm from the limiting molar ionic conductivities at 25 °C.
double ConductivityOf(const Species& s);

// Specific (SC) and cation (CC) conductivity at 25 °C. The cation exchanger
// leaves the carbon dioxide alone in pure water.
struct Conductivities {
    double sc = 0;
    double cc = 0;
};
Conductivities ConductivitiesOf(const Totals& totals);

struct SampleResult {
    double ph = 0;      // at the sample's temperature
    double ph25 = 0;    // at 25 °C
    double scUsCm = 0;  // at 25 °C
    double ccUsCm = 0;  // at 25 °C
    Species species;    // at the sample's temperature
    Totals totals;
};

// The pH of a sample at its temperature, and its conductivities at 25 °C.
SampleResult Sample(const Amounts& amounts, double temperatureC = kReferenceTemperatureC);

struct DoseResult {
    double nh3Ppb = 0;
    double scUsCm = 0;  // of the dosed water, at 25 °C
    double ccUsCm = 0;
};

// The ammonia that brings water holding the given hydrazine and carbon dioxide
// to `targetPh` at the temperature: 0 when the water reaches it without
// ammonia. Throws InputError for a target that no amount up to kMaxNh3Ppb
// reaches.
DoseResult Dose(double targetPh, double n2h4Ppb, double co2Ppb,
                double temperatureC = kReferenceTemperatureC);

struct ConductivityResult {
    double nh3Ppb = 0;
    double co2Ppb = 0;
    double ph = 0;  // at 25 °C
};

// Carbon dioxide from the cation conductivity, then ammonia from the specific
// conductivity, both at 25 °C, for the given hydrazine. Throws InputError when
// SC is below what the hydrazine and carbon dioxide give without ammonia.
ConductivityResult FromConductivity(double scUsCm, double ccUsCm, double n2h4Ppb = 0);

}  // namespace korvela::cycle
