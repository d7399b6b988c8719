/*
 * Splits a solution once into strong ions, weak bases and weak acids, so that its charge and
 * conductance at a trial [H+] take a few sums and no solve. The constructor does the sorting,
 * setAgent adds the conditioning agent apart from the rest, and at(h) totals both. agentAt and
 * conductivity then work from those totals alone, which lets a root search call at(h) once a step
 * and use it for both.
 */
#include "cycle/mixture.h"

#include "cycle/speciation.h"

namespace korvela::cycle::detail {

// Keeps a copy of `k` but only the address of `l`, which setAgent reads later: the caller's
// conductances must outlive that call.
Mixture::Mixture(const Totals& given, const Constants& k, const Conductances& l)
    : m_k(k),
      m_kw(k.kw),
      m_co2(given.co2),
      m_lambdaH(l.h),
      m_lambdaOh(l.oh),
      m_lambdaHco3(l.hco3),
      m_lambdaCo3(l.co3),
      m_density(l.density),
      m_l(&l) {
    const Totals t = WithoutSodiumChloride(given, k);
    for (const Solute& solute : Solutes()) {
        const double total = t.*solute.molar;
        // Each solute present adds at most one entry to a list, so kSoluteCount slots are enough.
        if (total == 0) {
            continue;
        }
        const double lambda = l.*solute.ions[0].ion;
        switch (solute.kind) {
            case SoluteKind::Strong:
                addSalt(solute, total, k, l);
                break;
            case SoluteKind::Base:
                m_bases[m_baseCount++] = {total, k.*solute.constants[0].constant, lambda};
                break;
            case SoluteKind::Acid:
                m_acids[m_acidCount++] = {total, k.*solute.constants[0].constant, lambda};
                break;
            // Carbon dioxide stays in m_co2, and at() gives it both its dissociation steps.
            case SoluteKind::Carbonate:
                break;
        }
    }
}

// As the balance takes them (PairingOf); sulfate's second step conducts the
// difference between SO4 2- and HSO4-.
void Mixture::addSalt(const Solute& solute, double total, const Constants& k,
                      const Conductances& l) {
    const double lambda = l.*solute.ions[0].ion;
    const SaltPairing pairing = PairingOf(solute, k);
    switch (pairing.role) {
        case SaltRole::Free:
            m_strong += solute.charge * total;
            m_strongLambda += lambda * total;
            break;
        case SaltRole::Base:
            m_bases[m_baseCount++] = {total, pairing.k, lambda};
            break;
        case SaltRole::Acid:
            m_acids[m_acidCount++] = {total, pairing.k, lambda};
            break;
        case SaltRole::SecondStep:
            // All of it counts as HSO4- here, and the acid entry adds the second charge: half
            // dissociated, 1 mol carries -1 - 0.5 = -1.5.
            m_strong -= total;
            m_strongLambda += l.hso4 * total;
            m_acids[m_acidCount++] = {total, pairing.k, lambda - l.hso4};
            break;
    }
}

void Mixture::setAgent(const Agent& agent) {
    m_agentCount = 0;
    for (std::size_t i = 0; i < agent.count; ++i) {
        const Solute& solute = Solutes()[agent.order[i]];
        m_agent[m_agentCount++] = {agent.molarPerPpb(agent.order[i]),
                                   m_k.*solute.constants[0].constant, m_l->*solute.ions[0].ion};
    }
}

Mixture::At Mixture::at(double h) const {
    const double k12 = m_k.k1Co2 * m_k.k2Co2;
    const double d = 1 / (h * h + m_k.k1Co2 * h + k12);
    const double hco3 = m_k.k1Co2 * h * d;
    const double co3 = k12 * d;
    At a{m_strong,
         m_lambdaH * h + m_lambdaOh * (m_kw / h) + m_strongLambda,
         0,
         0,
         hco3 + 2 * co3,
         m_lambdaHco3 * hco3 + m_lambdaCo3 * co3};
    for (std::size_t i = 0; i < m_baseCount; ++i) {
        const Weak& b = m_bases[i];
        // The share charged is k/(k + [OH-]) with [OH-] = kw/h: for k = 1e-5, kw = 1e-14 and h =
        // 1e-9 it is one half.
        const double cation = b.total * (b.k * h / (b.k * h + m_kw));
        a.charge += cation;
        a.conductance += b.lambda * cation;
    }
    for (std::size_t i = 0; i < m_acidCount; ++i) {
        const Weak& w = m_acids[i];
        const double anion = w.total * (w.k / (h + w.k));
        a.charge -= anion;
        a.conductance += w.lambda * anion;
    }
    a.charge -= m_co2 * a.carbonateCharge;
    a.conductance += m_co2 * a.carbonateConductance;
    // Kept per ppb and out of a.charge: at a fixed h the agent's ions grow in proportion to its
    // amount, so agentAt needs one division.
    for (std::size_t i = 0; i < m_agentCount; ++i) {
        const Weak& b = m_agent[i];
        const double cation = b.total * (b.k * h / (b.k * h + m_kw));
        a.agentCharge += cation;
        a.agentConductance += b.lambda * cation;
    }
    return a;
}

double Mixture::agentAt(double h, const At& a) const {
    // Neutrality asks h + charge + agent = kw/h. Call setAgent first, as agentCharge is otherwise
    // 0.
    const double needed = m_kw / h - h - a.charge;
    return needed > 0 ? needed / a.agentCharge : 0.0;
}

double Mixture::conductivity(const At& a, double agentPpb, double co2) const {
    // `co2` comes on top of the mixture's own, already in a.conductance.
    const double perKg =
        a.conductance + agentPpb * a.agentConductance + co2 * a.carbonateConductance;
    return kMicroSiemensPerCm * perKg * m_density;
}

}  // namespace korvela::cycle::detail
