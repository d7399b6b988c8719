#pragma once

#include <cmath>
#include <cstddef>

#include "cycle/agent.h"
#include "cycle/chemistry.h"

// What the equilibrium, the conductances and the reverse share of the
// solution's make-up; private to cycle/.
namespace korvela::cycle::detail {

inline constexpr double kKelvin = 273.15;
// c (mol/L) * lambda (S·cm²/mol) * 1000 is µS/cm.
inline constexpr double kMicroSiemensPerCm = 1000.0;

// Whether the formulations give water at a temperature, °C: 0 to 350, and
// not NaN.
inline bool HasWaterAt(double temperatureC) {
    return temperatureC >= kMinTemperatureC && temperatureC <= kMaxTemperatureC;
}

// The window's constants at 25 °C, and the conductances there.
const Constants& ConstantsAt25();
const Conductances& ConductancesAt25();

inline double PpbFromMolar(double molar, double molarMass) {
    return molar * molarMass * 1e6;
}
inline double MolarFromPpb(double ppb, double molarMass) {
    return ppb * 1e-6 / molarMass;
}

// Speciate, from [H+] = h and an ionic strength that a solution close to
// this one has: fewer steps than from an estimate.
Ions SpeciateNear(const Totals& totals, const Constants& k, double h, double ionicStrength);

// The ions of a solution at [H+] = h, with conditional constants.
Ions SpeciesAt(double h, const Totals& t, const Constants& k);

// The extended Debye–Hückel form, its B-dot fitted to sodium chloride, holds
// to about 1 mol/kg; a stronger solution, which no cycle water is, takes the
// coefficients there.
inline constexpr double kMaxActivityStrength = 1.0;

// The number of ions Ions holds.
inline constexpr std::size_t kIonCount = 16;
// ½ Σ z² m over a solution's ions, mol/kg.
double IonicStrength(const Ions& s);
// The constants of concentrations at an ionic strength, with the activity
// coefficient of H+, from thermodynamic ones.
Constants AtIonicStrength(const Constants& k, double ionicStrength);
// The conductances at an ionic strength: each lowered by the relaxation and
// electrophoretic terms of Onsager's limiting law.
Conductances AtIonicStrength(const Conductances& l, double ionicStrength);
// √I / (1 + B å √I), on the volume scale, which those terms take.
double OnsagerFactor(const Conductances& l, double ionicStrength);

// The positive root of h - Kw/h + c = 0, without cancellation for either
// sign. Inline: the balance's bounds take it at every solve.
inline double RootWithWater(double c, double kw) {
    const double root = std::sqrt(c * c + 4 * kw);
    return c >= 0 ? 2 * kw / (c + root) : (root - c) / 2;
}

// How a salt's ion takes part in the balance, one rule for every solve: free
// where it does not pair; Na+ as a base (its NaOH°), Cl- as an acid (its
// HCl°), SO4 2- as an acid's second step (its HSO4-) beside a strong charge of
// one. `k` is the pairing's constant as the balance takes it.
enum class SaltRole { Free, Base, Acid, SecondStep };
struct SaltPairing {
    SaltRole role = SaltRole::Free;
    double k = 0;
};
inline SaltPairing PairingOf(const Solute& solute, const Constants& k) {
    const double pairing = solute.pairing.constant != nullptr ? k.*solute.pairing.constant : 0.0;
    if (pairing == 0) {
        return {};
    }
    if (solute.charge > 0) {
        return {SaltRole::Base, pairing};
    }
    return {solute.charge == -1 ? SaltRole::Acid : SaltRole::SecondStep, pairing};
}

// The totals less the NaCl° the constants of concentrations give.
Totals WithoutSodiumChloride(Totals t, const Constants& k);

// Hydrochloric acid alone in pure water, [H+] = [OH-] + [Cl-] in closed form,
// with constants of concentrations: the dilute limit the analysers'
// compensation takes.
Ions StrongAcidAlone(double cl, const Constants& k);

// What leaves the hydrogen-form cation exchanger: the acids alone.
Totals CationExchanged(const Totals& t);
// Whether the water holds a cation for the exchanger to take.
bool HasCations(const Totals& t);
// Whether the water holds an organic acid.
bool HasOrganicAcids(const Totals& t);
// The exchanger's effluent with its carbon dioxide stripped.
Ions Degassed(const Totals& t, const Constants& k);

// The strong acid (mol/L of charge) whose degassed cation conductivity is
// `dcc` in pure water, reckoned as hydrochloric acid.
double StrongAcidFromConductivity(double dcc, const Constants& k, const Conductances& l);

// The agent (ppb) that puts the balance at [H+] = h with the rest of the
// water: at a fixed h the balance is linear in the agent. 0 when the water is
// already at or above h's pH without it. The agent's own solutes in `t` are
// not used.
double AgentAt(double h, const Totals& t, const Constants& k, const Agent& agent);
// `t` with the agent's solutes set to `ppb` of the agent.
Totals WithAgent(Totals t, const Agent& agent, double ppb);

// `t` without the agent's solutes.
Totals WithoutAgent(Totals t, const Agent& agent);

}  // namespace korvela::cycle::detail
