// The dose curve of a water and its agent.
#include "cycle/dosecurve.h"

#include <algorithm>
#include <cmath>

#include "cycle/solutes.h"

namespace korvela::cycle {

// Sweeps the agent's amount upward in even steps of its logarithm, and at each point speciates the
// dosed water for its pH and conductivity. Both temperatures share the same totals but use their
// own constants, and each carries its own [H+] forward as the next start. The extremes are
// gathered in the same pass.
DoseCurve DoseCurveOf(const Amounts& water, const Agent& agent, double temperatureC) {
    const bool only25 = temperatureC == kReferenceTemperatureC;
    DoseCurve curve;
    curve.ppb.reserve(DoseCurve::kPoints);
    curve.ph.reserve(DoseCurve::kPoints);
    curve.ph25.reserve(only25 ? 0 : DoseCurve::kPoints);
    curve.sc.reserve(DoseCurve::kPoints);
    const double span = std::log10(DoseCurve::kToPpb / DoseCurve::kFromPpb);
    // The pH at the temperature, and at 25 °C with SC: each point takes two
    // solutions, each started from the previous point's.
    const Constants atT = ConstantsAt(temperatureC);
    const Constants at25 = ConstantsAt(kReferenceTemperatureC);
    // Zero does not count as a known [H+], so the first point's solve estimates its own start.
    double hT = 0;
    double h25 = 0;
    const Amounts undosed = agent.without(water);
    for (int i = 0; i < DoseCurve::kPoints; ++i) {
        // With a span of 5 over 240 steps, point 48 is 10^(5 * 48 / 240) = 10 ppb.
        const double ppb =
            DoseCurve::kFromPpb * std::pow(10.0, span * i / (DoseCurve::kPoints - 1));
        Amounts dosed = undosed;
        for (std::size_t k = 0; k < agent.count; ++k) {
            const std::size_t place = agent.order[k];
            dosed.*Solutes()[place].ppb = ppb * agent.share(place);
        }
        const Totals totals = TotalsOf(dosed);
        const Ions sT = Speciate(totals, atT, hT);
        // At exactly 25 °C one solution serves both curves, which saves the second solve.
        const Ions s25 = only25 ? sT : Speciate(totals, at25, h25);
        hT = sT.h;
        h25 = s25.h;
        const double pH = PhOf(sT);
        const double pH25 = PhOf(s25);
        const double conductivity = ConductivityOf(s25);
        curve.ppb.push_back(ppb);
        curve.ph.push_back(pH);
        if (!only25) {
            curve.ph25.push_back(pH25);
        }
        curve.sc.push_back(conductivity);
        // At 25 °C pH25 equals pH, so the limits hold although ph25 stays empty.
        curve.phLow = std::min({curve.phLow, pH, pH25});
        curve.phHigh = std::max({curve.phHigh, pH, pH25});
        curve.scHigh = std::max(curve.scHigh, conductivity);
    }
    return curve;
}

}  // namespace korvela::cycle
