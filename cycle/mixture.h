#pragma once

#include <array>
#include <cstddef>

#include "cycle/agent.h"
#include "cycle/chemistry.h"

// A solution's make-up made ready to be worked out at many [H+]: only the
// solutes it holds, each with its constant and its ion's conductance. The
// solves evaluate the balance and the conductivity some ten times a row, and
// a row holds two or three solutes of the dozen there are; private to
// cycle/.
namespace korvela::cycle::detail {

class Mixture {
public:
    Mixture(const Totals& given, const Constants& k, const Conductances& l);

    // Everything the solves ask of the mixture at [H+] = h, in one pass.
    struct At {
        double charge;       // of every ion but H+ and OH-, mol/L
        double conductance;  // Σ λ c of every ion, water's too, S·cm²/mol · mol/L
        double agentCharge;  // BH+ of one ppb of the agent, mol/L
        double agentConductance;
        double carbonateCharge;  // HCO3- and 2 CO3 2- of a mole of carbon dioxide
        double carbonateConductance;
    };
    At at(double h) const;
    // µS/cm from a conductance at(h) gives, with `agentPpb` of the agent
    // and `co2` mol/L of carbon dioxide more.
    double conductivity(const At& a, double agentPpb = 0, double co2 = 0) const;
    // The agent (ppb) that puts the balance at `a`'s h: 0 when the water is
    // at or above h's pH without it.
    double agentAt(double h, const At& a) const;
    double agentAt(double h) const { return agentAt(h, at(h)); }
    void setAgent(const Agent& agent);

    const Constants& constants() const { return m_k; }

private:
    void addSalt(const Solute& solute, double total, const Constants& k, const Conductances& l);
    struct Weak {
        double total;  // mol/kg, or mol/kg per ppb of the agent
        double k;
        double lambda;
    };
    Constants m_k;
    double m_kw;
    double m_co2 = 0;
    double m_strong = 0;        // charge of the strong ions
    double m_strongLambda = 0;  // and their conductance, Σ λ c
    double m_lambdaH, m_lambdaOh, m_lambdaHco3, m_lambdaCo3;
    double m_density;
    // Only the first of each count are set: zeroing the rest would cost
    // more than the solves' steps.
    std::array<Weak, kSoluteCount> m_bases;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<Weak, kSoluteCount> m_acids;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<Weak, kSoluteCount> m_agent;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t m_baseCount = 0;
    std::size_t m_acidCount = 0;
    std::size_t m_agentCount = 0;
    const Conductances* m_l;
};

}  // namespace korvela::cycle::detail
