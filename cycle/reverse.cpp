// The reverse: the sample's make-up from what its analysers read.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/figures.h"
#include "cycle/mixture.h"
#include "cycle/solving.h"
#include "cycle/speciation.h"

namespace korvela::cycle {

using detail::ClearlyBelow;
using detail::FigureText;
using detail::MolarFromPpb;
using detail::PpbFromMolar;
using detail::RootWithWater;
using detail::Solving;
using detail::SpeciesAt;

namespace {

// What is wrong with a conductivity reading; empty when nothing is.
std::string ConductivityProblem(double value, const char* name) {
    if (std::isnan(value)) {
        return std::string(name) + " is not a number";
    }
    if (!(value >= 0 && value < std::numeric_limits<double>::infinity())) {
        return std::string(name) + " " + FigureText(value) + " µS/cm is not a conductivity";
    }
    return {};
}

// A reading as its cell measured it: the raw conductivity, and where the
// chemistry stands at the cell's temperature.
struct Cell {
    double usCm = 0;
    double temperatureC = kReferenceTemperatureC;
    Constants k = detail::ConstantsAt25();
    Conductances l = detail::ConductancesAt25();
    // The constants and conductances as they stand, for a water of its own
    // ionic strength: k and l are those at the reading's solution's.
    Constants water = k;
    Conductances waterL = l;
};

// Undoes the compensation a reading was shown with; `name` says which
// reading a refusal is about.
Result<Cell> CellOf(double value, const Taken& taken, const char* name) {
    if (taken.compensation.kind == Compensation::Kind::Reference) {
        return Cell{.usCm = value};
    }
    const Result<Constants> k = TryConstantsAt(taken.temperatureC);
    if (!k) {
        return Refused(std::string(name) + " " + k.refusal().reason);
    }
    if (const Result<Conductances> cell = TryConductancesAt(taken.temperatureC); !cell) {
        return Refused(std::string(name) + " " + cell.refusal().reason);
    }
    const Result<double> raw = Uncompensate(value, taken.temperatureC, taken.compensation);
    if (!raw) {
        return Refused(std::string(name) + ": " + raw.refusal().reason);
    }
    const Conductances l = ConductancesAt(taken.temperatureC);
    return Cell{*raw, taken.temperatureC, *k, l, *k, l};
}

std::string At(const Cell& cell) {
    return cell.temperatureC == kReferenceTemperatureC
               ? std::string()
               : " at " + FigureText(cell.temperatureC) + " °C";
}

// Whether a reading below pure water's conductivity there is pure water read
// within the analyser's accuracy; a refusal when it is clearly below.
// Pure water's conductivity at a cell, at its own ionic strength: it hangs on
// the temperature alone, and every reading asks for it.
double PureWater(const Cell& cell) {
    thread_local detail::TemperatureCache<double> cache;
    return cache.get(cell.temperatureC,
                     [&](double) { return ConductivityOf(Speciate({}, cell.water), cell.waterL); });
}

Result<bool> PureWithin(const Cell& cell, double accuracy, const char* name) {
    const double pure = PureWater(cell);
    if (!ClearlyBelow(cell.usCm, pure)) {
        return false;
    }
    if (ClearlyBelow(cell.usCm, pure * (1 - accuracy))) {
        return Refused(std::string(name) + " " + FigureText(cell.usCm) + " µS/cm is below the " +
                       FigureText(pure) + " µS/cm of pure water" + At(cell) + " by more than " +
                       FigureText(accuracy * 100) + " %, the analyser's accuracy");
    }
    return true;
}

// Whether a reading is below pure water's by more than the last digit an
// analyser shows: 0.0550 against pure water's 0.05501 is pure water read
// as well as it can be, no note's matter.
bool ReadsBelowPure(const Cell& cell) {
    constexpr double kLastDigit = 1e-3;
    return cell.usCm < PureWater(cell) * (1 - kLastDigit);
}

// The DCC as the figures take it: a reading, pure water read within the
// accuracy, or, clearly below pure water's where `m` says so, none: set
// aside, its analyser in doubt. Refused otherwise.
struct DccTaken {
    std::optional<Cell> cell;
    bool pure = false;
    bool disregarded = false;
};
Result<DccTaken> TakeDcc(const std::optional<Cell>& dcc, const Measured& m) {
    if (!dcc) {
        return DccTaken{};
    }
    const Result<bool> pure = PureWithin(*dcc, m.accuracy, "DCC");
    if (pure) {
        return DccTaken{dcc, *pure, false};
    }
    if (!m.setAsideDoubtfulDcc) {
        return pure.refusal();
    }
    return DccTaken{std::nullopt, false, true};
}

// The organic acids measured, as the exchanger's effluent holds them.
Totals OrganicAcids(const Totals& given) {
    Totals acids = detail::CationExchanged(given);
    acids.cl = acids.so4 = acids.co2 = 0;
    return acids;
}

// Two conductivities a millionth apart are one reading: the passes of the
// activity coefficients leave the model's own figures apart by less.
constexpr double kSameReading = 1e-6;

// Where each solve of the pass before found its root (its ln): the next
// pass, at ionic strengths moved by little, looks there first and checks
// nothing the first pass checked. NaN where that solve did not run.
struct Hints {
    struct Root {
        double x = std::numeric_limits<double>::quiet_NaN();
        double moved = 0;  // from the pass before
        bool known() const { return !std::isnan(x); }
        void found(double next) {
            moved = known() ? next - x : 0;
            x = next;
        }
    };
    Root acid;  // ln of the strong acid
    Root cc;    // ln [H+] of the CC's solve
    Root sc;    // ln [H+] of the SC's solve
    // Whether the exchanger's effluent, and the sample, are in their first
    // pass.
    bool first = true;
    bool scFirst = true;
    bool naDisregarded = false;
};

// The cation-exchanged water of strong acid `acid` (mol/kg of charge, as
// chloride) beside the organic acids, at the cell's temperature.
Ions AcidsAlone(double acid, const Totals& organic, const Cell& cell) {
    Totals t = organic;
    t.cl = acid;
    return Speciate(t, cell.k);
}

// Hydrochloric acid alone from the DCC, in closed form: the conductivity and
// the balance hold the free ions alone, so they give [H+] and free Cl- as
// for an acid that does not pair, and the HCl° beside them follows from its
// constant.
double AcidAlone(const Cell& dcc, Hints& hints) {
    const double clMost = MolarFromPpb(kMaxAmountPpb, kMolarMassCl);
    const double free = detail::StrongAcidFromConductivity(dcc.usCm, dcc.k, dcc.l);
    if (!(free > 0)) {
        hints.acid = {};
        return 0.0;
    }
    const double h = RootWithWater(-free, dcc.k.kw);
    const double paired = dcc.k.kaHcl > 0 ? free * h / dcc.k.kaHcl : 0.0;
    const double acid = std::min(free + paired, clMost);
    hints.acid.found(std::log(acid));
    return acid;
}

// The strong acids (mol/kg of charge), from the degassed cation
// conductivity beyond what the organic acids measured give; none without
// one, with pure water's, or with no more than the organic acids'.
Result<double> AcidFromDcc(const std::optional<Cell>& dcc, const Cell& cc, bool pure,
                           const Totals& organic, Hints& hints) {
    if (!dcc || pure) {
        return 0.0;
    }
    const double clMost = MolarFromPpb(kMaxAmountPpb, kMolarMassCl);
    const auto excess = [&](double x) {
        return ConductivityOf(AcidsAlone(std::exp(x), organic, *dcc), dcc->l) - dcc->usCm;
    };
    const double lowest = std::log(std::numeric_limits<double>::min());
    const auto bounds = [&] { return std::pair{lowest, std::log(clMost)}; };
    const bool organics = detail::HasOrganicAcids(organic);
    // No more than pure water's, or the organic acids' alone: no strong acid.
    const Ions alone = organics ? AcidsAlone(0, organic, *dcc)
                                : detail::SpeciesAt(std::sqrt(dcc->k.kw), {}, dcc->k);
    if (!(dcc->usCm > ConductivityOf(alone, dcc->l) * (1 + kSameReading))) {
        hints.acid = {};
        return 0.0;
    }
    if (!hints.first && !organics) {
        return AcidAlone(*dcc, hints);
    }
    if (!hints.first && hints.acid.known()) {
        hints.acid.found(detail::SolveNear(excess, hints.acid.x, hints.acid.moved, bounds));
        return std::exp(hints.acid.x);
    }
    // Only readings at one temperature compare as they stand.
    if (cc.temperatureC == dcc->temperatureC && ClearlyBelow(cc.usCm, dcc->usCm)) {
        return Refused("DCC " + FigureText(dcc->usCm) + " µS/cm is above the CC " +
                       FigureText(cc.usCm) +
                       " µS/cm: stripping the carbon dioxide cannot raise it");
    }
    if (dcc->usCm > ConductivityOf(AcidsAlone(clMost, organic, *dcc), dcc->l)) {
        return Refused("DCC " + FigureText(dcc->usCm) + " µS/cm is beyond what " +
                       LimitText(kMaxAmountPpb) + " ppb Cl gives" + At(*dcc));
    }
    if (!organics) {
        return AcidAlone(*dcc, hints);
    }

    // The conductivity rises with the acid; ln of it keeps the solve's steps
    // even over the decades.
    hints.acid.found(detail::SolveBracketed(excess, lowest, std::log(clMost)));
    return std::exp(hints.acid.x);
}

// Carbon dioxide (mol/kg) in the cation-exchanged water beside the acids: at
// [H+] = h the balance gives the amount, and the conductivity rises with h
// from that of the acids alone.
Result<double> Co2FromCc(const Cell& cc, double acid, const Totals& organic, Hints& hints) {
    const Constants& k = cc.k;
    const bool near = !hints.first && hints.cc.known();
    const Ions acidAlone = near ? Ions{} : AcidsAlone(acid, organic, cc);
    if (!near && !ClearlyBelow(ConductivityOf(acidAlone, cc.l), cc.usCm)) {
        return 0.0;
    }
    Totals acids = organic;
    acids.cl = acid;
    const detail::Mixture mix(acids, k, cc.l);
    const auto co2At = [&](double h, const detail::Mixture::At& a) {
        return std::max(0.0, h - k.kw / h + a.charge) / a.carbonateCharge;
    };
    // As the ln of the ratio: the conductivity goes nearly as h, so the
    // solves see almost a straight line in ln h.
    const auto excess = [&](double x) {
        const double h = std::exp(x);
        const detail::Mixture::At a = mix.at(h);
        return std::log(mix.conductivity(a, 0, co2At(h, a)) / cc.usCm);
    };
    const double co2Most = MolarFromPpb(kMaxAmountPpb, kMolarMassCo2);
    Totals richest = acids;
    richest.co2 = co2Most;
    const auto bounds = [&] {
        return std::pair{std::log(AcidsAlone(acid, organic, cc).h),
                         std::log(Speciate(richest, k).h)};
    };
    if (near) {
        hints.cc.found(detail::SolveNear(excess, hints.cc.x, hints.cc.moved, bounds));
    } else {
        const Ions most = Speciate(richest, k);
        if (cc.usCm > ConductivityOf(most, cc.l)) {
            return Refused("CC " + FigureText(cc.usCm) + " µS/cm is beyond what " +
                           LimitText(kMaxAmountPpb) + " ppb CO2 gives" + At(cc));
        }
        hints.cc.found(detail::SolveBracketed(excess, std::log(acidAlone.h), std::log(most.h)));
    }
    const double h = std::exp(hints.cc.x);
    return std::min(co2At(h, mix.at(h)), co2Most);
}

// What the SC says the water is not, when it is below the water without the
// agent.
std::string NotConditioned(const Agent& agent) {
    return agent.isAmmonia() ? "not ammonia-conditioned water"
                             : "not water conditioned with " + AgentName(agent);
}

// The agent lowers [H+] from its value without it (h0). SC first dips as
// BH+ replaces the faster H+, then rises, so above SC(h0) there is one
// amount of the agent that gives it. The [H+] that does, at the SC's
// temperature.
Result<double> HFromSc(const Cell& sc, const Totals& without, double naPpb, const Agent& agent,
                       Hints& hints) {
    const Constants& k = sc.k;
    detail::Mixture mix(without, k, sc.l);
    mix.setAgent(agent);
    // As the ln of the ratio, which is nearly straight in ln h: the
    // conductivity goes as [OH-] once the agent dominates.
    const auto excess = [&](double x) {
        const double h = std::exp(x);
        const detail::Mixture::At a = mix.at(h);
        return std::log(mix.conductivity(a, mix.agentAt(h, a)) / sc.usCm);
    };
    if (!hints.scFirst && hints.sc.known()) {
        hints.sc.found(detail::SolveNear(excess, hints.sc.x, hints.sc.moved, [&] {
            return std::pair{std::log(Speciate(detail::WithAgent(without, agent, kMaxNh3Ppb), k).h),
                             std::log(Speciate(without, k).h)};
        }));
        return std::exp(hints.sc.x);
    }
    const double naAlone = ConductivityOf(Ions{.na = without.na}, sc.l);
    if (sc.usCm < naAlone) {
        return Refused("Na " + FigureText(naPpb) + " ppb alone gives " + FigureText(naAlone) +
                       " µS/cm, more than the SC " + FigureText(sc.usCm) + " µS/cm" + At(sc));
    }
    // The water without the agent conducts at its own ionic strength.
    const Ions base = Speciate(without, k);
    const double scWithout = ConductivityOf(Speciate(without, sc.water), sc.waterL);
    if (ClearlyBelow(sc.usCm, scWithout)) {
        return Refused("SC " + FigureText(sc.usCm) + " µS/cm is below the " +
                       FigureText(scWithout) + " µS/cm of the sample without " +
                       (agent.isAmmonia() ? std::string("ammonia") : AgentName(agent)) + At(sc) +
                       ": " + NotConditioned(agent));
    }
    // The SC of the water without the agent, to an analyser's last digit and
    // far below: no agent. (Just above, SC dips as BH+ replaces H+ and comes
    // back, so a second amount gives it too.)
    if (!(sc.usCm > scWithout * (1 + kSameReading))) {
        hints.sc.found(std::log(base.h));
        return base.h;
    }
    const Ions richest = Speciate(detail::WithAgent(without, agent, kMaxNh3Ppb), k);
    if (sc.usCm > ConductivityOf(richest, sc.l)) {
        return Refused("SC " + FigureText(sc.usCm) + " µS/cm is beyond what " +
                       LimitText(kMaxNh3Ppb) + " ppb " + AgentName(agent) + " gives" + At(sc));
    }
    hints.sc.found(detail::SolveBracketed(excess, std::log(richest.h), std::log(base.h)));
    return std::exp(hints.sc.x);
}

// The readings' answer, their values checked one by one; what contradicts
// what is refused.
// What the CC and DCC give: the strong acid (mol/kg of charge, as chloride)
// and the carbon dioxide (mol/kg), neither of which the sample's agent
// changes.
struct Exchanged {
    double acid = 0;
    double co2 = 0;
    bool ccPure = false;
    DccTaken taken;
};
// `ccPure` and `taken` say how the CC and the DCC were taken, once; `dcc` is
// the DCC taken, at its pass's ionic strength.
Result<Exchanged> ExchangedFromReadings(const Totals& organic, const Cell& cc,
                                        const std::optional<Cell>& dcc, bool ccPure,
                                        const DccTaken& taken, Hints& hints) {
    const Result<double> acid = AcidFromDcc(dcc, cc, taken.pure, organic, hints);
    if (!acid) {
        return acid.refusal();
    }
    const Result<double> co2 = ccPure ? Result<double>(0.0) : Co2FromCc(cc, *acid, organic, hints);
    if (!co2) {
        return co2.refusal();
    }
    return Exchanged{*acid, *co2, ccPure, taken};
}

// The readings' answer from the SC, with what the CC and DCC gave.
Result<ConductivityResult> ConductivityAnswer(const Measured& m, const Totals& given,
                                              const Cell& sc, const Cell& cc,
                                              const Exchanged& exchanged, Hints& hints) {
    Totals without = detail::WithoutAgent(given, m.agent);
    without.co2 = exchanged.co2;
    without.cl = exchanged.acid;
    // A sodium the SC cannot hold is the sodium analyser's doubt, not the
    // SC's: the figures follow without it, in every pass once the first
    // found so.
    if (hints.naDisregarded) {
        without.na = 0;
    }
    Result<double> h = HFromSc(sc, without, m.naPpb, m.agent, hints);
    if (!h && given.na > 0 && hints.scFirst) {
        Totals noNa = without;
        noNa.na = 0;
        if (Result<double> withoutNa = HFromSc(sc, noNa, 0, m.agent, hints)) {
            h = std::move(withoutNa);
            without = noNa;
            hints.naDisregarded = true;
        }
    }
    if (!h) {
        return h.refusal();
    }
    const double agentPpb = detail::AgentAt(*h, without, sc.k, m.agent);
    const Totals all = detail::WithAgent(without, m.agent, agentPpb);
    const Amounts agent = m.agent.amounts(agentPpb);
    const std::optional<Cell>& dccTaken = exchanged.taken.cell;
    // The pH at 25 °C and where the sample is follow once the passes settle.
    const double phCell = -std::log10(*h * sc.k.gammaH);
    return ConductivityResult{
        .nh3Ppb = agent.nh3Ppb,
        .agent = agent,
        .co2Ppb = PpbFromMolar(exchanged.co2, kMolarMassCo2),
        // Without a DCC the strong acids are not known, which is not none.
        .clPpb = dccTaken ? PpbFromMolar(exchanged.acid, kMolarMassCl)
                          : std::numeric_limits<double>::quiet_NaN(),
        .ph = phCell,
        .phShortcut = m.agent.isAmmonia() ? ShortcutPh(m.scUsCm, m.ccUsCm)
                                          : std::numeric_limits<double>::quiet_NaN(),
        .phT = phCell,
        .phNeutral = std::numeric_limits<double>::quiet_NaN(),
        .extrapolatedAboveC = ExtrapolatedAbove(all, m.sc.temperatureC),
        .totals = all,
        .ccPure = exchanged.ccPure,
        .dccPure = exchanged.taken.pure,
        .ccBelowPure = exchanged.ccPure && ReadsBelowPure(cc),  // cc: the cell as read
        .dccBelowPure = exchanged.taken.pure && dccTaken && ReadsBelowPure(*dccTaken),
        .naDisregarded = hints.naDisregarded,
        .dccDisregarded = exchanged.taken.disregarded};
}

// A cell's chemistry at an ionic strength: its constants of concentrations
// and its conductances there.
Cell AtStrength(const Cell& cell, double strength) {
    return {cell.usCm,
            cell.temperatureC,
            detail::AtIonicStrength(cell.water, strength),
            detail::AtIonicStrength(cell.waterL, strength),
            cell.water,
            cell.waterL};
}

// The answer with activities: each reading's solution (the sample, the
// exchanger's effluent, the degassed effluent) has an ionic strength of its
// own. The first pass takes each as an ideal solution, each next at the
// strengths the answer before gives, until they settle.
// Passes until each reading's solution's ionic strength settles: each
// takes the coefficients of the strengths the pass before left.
constexpr int kMaxPasses = 30;
constexpr double kStrengthTolerance = 1e-6;

// An ionic strength followed over the passes. Each pass moves it by some
// share of the move before (a few hundredths: the coefficients hang on √I);
// it is settled when what is left to come, that share of the last move, is
// below a millionth of it.
class Strength {
public:
    explicit Strength(double start) : m_value(start) {}
    double value() const { return m_value; }
    // Takes the strength a pass gave; whether it has settled.
    bool next(double value) {
        const double moved = std::fabs(value - m_value);
        const double share = m_moved > 0 ? std::min(moved / m_moved, kLargestShare) : kLargestShare;
        m_value = value;
        m_moved = moved;
        return std::max(share, kSmallestShare) * moved <= kStrengthTolerance * value;
    }

private:
    static constexpr double kLargestShare = 0.5;
    // The share is measured only roughly: no less than this is taken.
    static constexpr double kSmallestShare = 0.5;
    double m_value;
    double m_moved = 0;
};

// A first ionic strength from a reading: its ions as a salt conducting
// `lambda` S·cm²/mol together, which is good to some tens of per cent and
// saves the passes from an ideal start.
double StrengthFrom(const Cell& cell, double lambda) {
    return cell.usCm / (detail::kMicroSiemensPerCm * lambda * cell.l.density);
}
// Acid waters, H+ beside an anion; and conditioned water, a base's cation
// beside OH-.
constexpr double kAcidLambda = 400;
constexpr double kBaseLambda = 272;

// The exchanger's effluent and the degassed effluent, passes until their
// ionic strengths settle; the CC's cell at its last, in `ccAt`.
Result<Exchanged> SettledExchanged(const Cell& cc, bool ccPure, const DccTaken& taken,
                                   const Totals& organic, Hints& hints, Cell& ccAt) {
    const std::optional<Cell>& dccTaken = taken.cell;
    Strength ccStrength(StrengthFrom(cc, kAcidLambda));
    Strength dccStrength(dccTaken ? StrengthFrom(*dccTaken, kAcidLambda) : 0.0);
    Result<Exchanged> exchanged = Refused({});
    ccAt = cc;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        ccAt = AtStrength(cc, ccStrength.value());
        std::optional<Cell> dccAt;
        if (dccTaken) {
            dccAt = AtStrength(*dccTaken, dccStrength.value());
        }
        exchanged = ExchangedFromReadings(organic, ccAt, dccAt, ccPure, taken, hints);
        if (!exchanged) {
            return exchanged.refusal();
        }
        hints.first = false;
        // The solves' roots are the balances' own, so their ions follow at
        // those [H+] with no further solve.
        Totals acids = organic;
        acids.cl = exchanged->acid;
        Totals withCo2 = acids;
        withCo2.co2 = exchanged->co2;
        const double nextCc =
            detail::IonicStrength(hints.cc.known() && withCo2.co2 > 0
                                      ? detail::SpeciesAt(std::exp(hints.cc.x), withCo2, ccAt.k)
                                      : Speciate(withCo2, ccAt.k));
        // The degassed water: hydrochloric acid alone in closed form (its HCl°
        // does not move the ionic strength), else solved.
        double nextDcc = 0;
        if (dccAt) {
            nextDcc = detail::IonicStrength(
                detail::HasOrganicAcids(acids)
                    ? Speciate(acids, dccAt->k)
                    : detail::SpeciesAt(RootWithWater(-acids.cl, dccAt->k.kw), acids, dccAt->k));
        }
        const bool ccSettled = ccStrength.next(nextCc);
        const bool dccSettled = !dccAt || dccStrength.next(nextDcc);
        if (ccSettled && dccSettled) {
            break;
        }
    }
    return exchanged;
}

// The answer with activities. The exchanger's effluent (CC) and the
// degassed effluent (DCC) come first, as the agent changes neither; then the
// sample (SC) with what they gave. The first pass of each takes the strength
// its reading suggests, each next the strength the pass before gives.
Result<ConductivityResult> AnswerWithActivities(const Measured& m, const Totals& given,
                                                const Cell& sc, const Cell& cc,
                                                const std::optional<Cell>& dcc) {
    // How the CC and DCC are taken is decided once, against pure water's.
    const Result<bool> ccPure = PureWithin(cc, m.accuracy, "CC");
    if (!ccPure) {
        return ccPure.refusal();
    }
    const Result<DccTaken> taken = TakeDcc(dcc, m);
    if (!taken) {
        return taken.refusal();
    }
    Hints hints;
    Cell ccAt = cc;
    const Result<Exchanged> exchanged =
        SettledExchanged(cc, *ccPure, *taken, OrganicAcids(given), hints, ccAt);
    if (!exchanged) {
        return exchanged.refusal();
    }
    Strength scStrength(StrengthFrom(sc, kBaseLambda));
    Result<ConductivityResult> answer = Refused({});
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const Cell scAt = AtStrength(sc, scStrength.value());
        answer = ConductivityAnswer(m, given, scAt, ccAt, *exchanged, hints);
        if (!answer) {
            return answer;
        }
        hints.scFirst = false;
        if (scStrength.next(detail::IonicStrength(
                detail::SpeciesAt(std::exp(hints.sc.x), answer->totals, scAt.k)))) {
            break;
        }
    }
    // The pH at 25 °C and where the sample is: the cell's temperature, or
    // that of readings given as 25 °C values but taken warmer or cooler. A
    // temperature the readings did not need and no water has is no reason to
    // refuse them: the pH there is not known.
    ConductivityResult r = *answer;
    const double h = std::exp(hints.sc.x);
    if (sc.temperatureC != kReferenceTemperatureC) {
        r.ph = PhOf(Speciate(r.totals, detail::ConstantsAt25(), h));
    }
    const Result<Constants> kT = TryConstantsAt(m.sc.temperatureC);
    if (sc.temperatureC != m.sc.temperatureC) {
        r.phT = kT ? PhOf(Speciate(r.totals, *kT, h)) : std::numeric_limits<double>::quiet_NaN();
    }
    r.phNeutral = kT ? NeutralPh(*kT) : std::numeric_limits<double>::quiet_NaN();
    return r;
}

}  // namespace

ConductivityResult FromConductivity(const Measured& measured) {
    return TryFromConductivity(measured).value();
}

Result<ConductivityResult> TryFromConductivity(const Measured& m) {
    for (const auto& [value, name] : {std::pair{m.scUsCm, "SC"}, std::pair{m.ccUsCm, "CC"}}) {
        if (std::string problem = ConductivityProblem(value, name); !problem.empty()) {
            return Refused(std::move(problem));
        }
    }
    if (m.dccUsCm) {
        if (std::string problem = ConductivityProblem(*m.dccUsCm, "DCC"); !problem.empty()) {
            return Refused(std::move(problem));
        }
    }
    // Sodium not measured is worked out as none; the judgement knows it was
    // not measured.
    const double na = std::isnan(m.naPpb) ? 0.0 : m.naPpb;
    // The carbon dioxide and strong acids are what the readings give; what
    // else was not measured is worked out as none, as the sodium.
    Amounts known;
    for (const Solute& solute : Solutes()) {
        const double ppb = m.others.*solute.ppb;
        known.*solute.ppb = std::isnan(ppb) ? 0.0 : ppb;
    }
    known.n2h4Ppb = m.n2h4Ppb;
    known.naPpb = na;
    known.co2Ppb = known.clPpb = known.so4Ppb = 0;
    const Result<Totals> given = TryTotalsOf(known);
    if (!given) {
        return given.refusal();
    }
    const Result<Cell> sc = CellOf(m.scUsCm, m.sc, "SC");
    if (!sc) {
        return sc.refusal();
    }
    const Result<Cell> cc = CellOf(m.ccUsCm, m.cc, "CC");
    if (!cc) {
        return cc.refusal();
    }
    std::optional<Cell> dcc;
    if (m.dccUsCm) {
        const Result<Cell> taken = CellOf(*m.dccUsCm, m.dcc, "DCC");
        if (!taken) {
            return taken.refusal();
        }
        dcc = *taken;
    }
    return Solving([&] { return AnswerWithActivities(m, *given, *sc, *cc, dcc); });
}

Result<double> TryPhAt(const Totals& totals, double temperatureC) {
    const Result<Constants> k = TryConstantsAt(temperatureC);
    if (!k) {
        return k.refusal();
    }
    return Solving([&] { return PhOf(Speciate(totals, *k)); });
}

}  // namespace korvela::cycle
