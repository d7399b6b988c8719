// A sample's pH and conductivities, and the dose that brings water to a pH.
#include "cycle/chemistry.h"

#include <cmath>
#include <limits>
#include <string>

#include "cycle/figures.h"
#include "cycle/solving.h"
#include "cycle/speciation.h"

namespace korvela::cycle {

using detail::ConstantsAt25;
using detail::FigureText;

std::string LimitText(double limit) {
    // FigureText writes 2.5e+08; a limit is written 2.5E8.
    std::string text = FigureText(limit);
    const auto e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    // For 2.5e+08 the exponent is "+08": the sign is noted, then the sign and leading zeros are
    // cut, leaving "8" and so "2.5E8". For 1e-05 the minus is put back, giving "1E-5".
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

std::string RangeText(double low, double high) {
    return LimitText(low) + " to " + LimitText(high);
}

namespace {

// The same water at the constants `to`, from its ions at `from`: alkaline
// water's [H+] goes as Kw / sqrt(Kb·base), the bases' constants moving
// alike, so that ammonia's stands for them; acid water keeps its excess of
// H+ over OH-, as a strong acid does. The ionic strength moves by little.
double MovedH(const Ions& s, const Constants& from, const Constants& to) {
    return s.h * s.h < from.kw ? s.h * (to.kw / from.kw) * std::sqrt(from.kbNh3 / to.kbNh3)
                               : detail::RootWithWater(s.oh - s.h, to.kw);
}
Ions Moved(const Totals& t, const Ions& s, const Constants& from, const Constants& to) {
    return detail::SpeciateNear(t, to, MovedH(s, from, to), s.ionicStrength);
}

SampleResult SampleOf(const Totals& totals, double temperatureC, const Constants& k) {
    SampleResult r;
    r.totals = totals;
    r.species = Speciate(totals, k);
    r.ph = PhOf(r.species);
    r.phNeutral = NeutralPh(k);
    r.extrapolatedAboveC = ExtrapolatedAbove(totals, temperatureC);
    const Constants& k25 = ConstantsAt25();
    const bool at25 = temperatureC == kReferenceTemperatureC;
    // The sample at 25 °C as the dose solves it, from [H+] alone, so that a
    // dose and its sample agree to the last bits.
    const Ions sample25 = at25 ? r.species : Speciate(totals, k25, MovedH(r.species, k, k25));
    r.ph25 = PhOf(sample25);
    r.at25.sc = ConductivityOf(sample25);
    // Without cations to exchange, the exchanger gives back the sample.
    const bool cations = detail::HasCations(totals);
    const Totals exchanged = detail::CationExchanged(totals);
    Totals degassed = exchanged;
    degassed.co2 = 0;
    const Ions exchanged25 = cations ? Speciate(exchanged, k25) : sample25;
    // As detail::Degassed solves it, so that a water without carbon dioxide
    // reads the same CC and DCC to the last bit.
    const Ions degassed25 = Speciate(degassed, k25);
    r.at25.cc = ConductivityOf(exchanged25);
    r.at25.dcc = ConductivityOf(degassed25);
    if (at25) {
        r.atT = r.at25;
        return r;
    }
    if (temperatureC > kMaxCellTemperatureC) {
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        r.atT = {kNone, kNone, kNone};
        return r;
    }
    const Conductances l = ConductancesAt(temperatureC);
    r.atT.sc = ConductivityOf(r.species, l);
    r.atT.cc = cations ? ConductivityOf(Moved(exchanged, exchanged25, k25, k), l) : r.atT.sc;
    r.atT.dcc = ConductivityOf(Moved(degassed, degassed25, k25, k), l);
    return r;
}

// The agent (ppb) that brings the water to a pH: at a fixed [H+] the
// balance is linear in the agent, and the [H+] follows from the pH with the
// activity coefficient of the dosed water's ionic strength, which the passes
// settle.
double DoseFor(double targetPh, const Totals& water, const Constants& k, const Agent& agent) {
    constexpr int kMaxPasses = 30;
    constexpr double kTolerance = 1e-6;
    // Beyond this no pass goes: a target no allowed amount reaches is told
    // from the passes' end.
    constexpr double kFurthest = 10 * kMaxNh3Ppb;
    const double activity = std::pow(10.0, -targetPh);
    double strength = 0;
    double ppb = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const Constants c = detail::AtIonicStrength(k, strength);
        ppb = detail::AgentAt(activity / c.gammaH, water, c, agent);
        if (!(ppb <= kFurthest)) {
            return ppb;
        }
        const double next =
            detail::IonicStrength(Speciate(detail::WithAgent(water, agent, ppb), k));
        const bool settled = std::fabs(next - strength) <= kTolerance * next;
        strength = next;
        if (settled) {
            break;
        }
    }
    // The largest amount's own pH, solved the other way round, may come back
    // a rounding beyond it.
    return ppb <= kMaxNh3Ppb * (1 + kTolerance) ? std::min(ppb, kMaxNh3Ppb) : ppb;
}

}  // namespace

double ExtrapolatedAbove(const Totals& totals, double temperatureC) {
    double above = temperatureC > kFitsToC ? kFitsToC : std::numeric_limits<double>::quiet_NaN();
    for (const Solute& solute : Solutes()) {
        if (totals.*solute.molar > 0 && temperatureC > solute.measuredToC &&
            !(above <= solute.measuredToC)) {
            above = solute.measuredToC;
        }
    }
    return above;
}

std::string ExtrapolatedText(double aboveC, double temperatureC) {
    if (std::isnan(aboveC)) {
        return {};
    }
    std::string text = "extrapolated above " + FigureText(aboveC) + " °C";
    if (temperatureC > kFitsToC) {
        text += ", where pKw is uncertain by 0.1 to 0.4";
    }
    return text;
}

SampleResult Sample(const Amounts& amounts, double temperatureC) {
    return TrySample(amounts, temperatureC).value();
}

Result<SampleResult> TrySample(const Amounts& amounts, double temperatureC) {
    const Result<Totals> totals = TryTotalsOf(amounts);
    if (!totals) {
        return totals.refusal();
    }
    const Result<Constants> k = TryConstantsAt(temperatureC);
    if (!k) {
        return k.refusal();
    }
    // Amounts and temperature are checked before this point, so a refused value is reported
    // without starting a solve.
    return detail::Solving([&] { return SampleOf(*totals, temperatureC, *k); });
}

DoseResult Dose(double targetPh, const Amounts& water, double temperatureC, TargetAt targetAt,
                const Agent& agent) {
    return TryDose(targetPh, water, temperatureC, targetAt, agent).value();
}

Result<DoseResult> TryDose(double targetPh, const Amounts& water, double temperatureC,
                           TargetAt targetAt, const Agent& agent) {
    if (!std::isfinite(targetPh)) {
        return Refused("target pH is not a number");
    }
    const Result<Totals> water0 = TryTotalsOf(agent.without(water));
    if (!water0) {
        return water0.refusal();
    }
    const Result<Constants> k = TryConstantsAt(temperatureC);
    if (!k) {
        return k.refusal();
    }
    const bool at25 = targetAt == TargetAt::Reference;
    const double ppb = DoseFor(targetPh, *water0, at25 ? ConstantsAt25() : *k, agent);
    if (!(ppb <= kMaxNh3Ppb)) {
        return Refused("pH " + FigureText(targetPh) + (at25 ? " at 25 °C" : "") +
                       " is not reached with up to " + LimitText(kMaxNh3Ppb) + " ppb " +
                       AgentName(agent));
    }
    const Totals totals = detail::WithAgent(*water0, agent, ppb);
    return detail::Solving([&] {
        const SampleResult dosed = SampleOf(totals, temperatureC, *k);
        const Amounts dose = agent.amounts(ppb);
        return DoseResult{.nh3Ppb = dose.nh3Ppb,
                          .agent = dose,
                          .ph = dosed.ph,
                          .phNeutral = dosed.phNeutral,
                          .ph25 = dosed.ph25,
                          .extrapolatedAboveC = dosed.extrapolatedAboveC,
                          .at25 = dosed.at25,
                          .atT = dosed.atT};
    });
}

}  // namespace korvela::cycle
