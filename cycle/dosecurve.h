#pragma once

#include <vector>

#include "cycle/agent.h"
#include "cycle/chemistry.h"

// The dose curve: what a water becomes as its agent is dosed, from a trace to
// far more than any plant doses, for a chart of the dose against the pH and
// the SC.
namespace korvela::cycle {

struct DoseCurve {
    // Points log-spaced over the agent's amount, ppb.
    static constexpr int kPoints = 241;
    static constexpr double kFromPpb = 1;
    static constexpr double kToPpb = 100000;

    std::vector<double> ppb;   // the agent's whole amount at each point
    std::vector<double> ph;    // at the water's temperature
    std::vector<double> ph25;  // at 25 °C; empty where that is the water's
    std::vector<double> sc;    // at 25 °C
    double phLow = 14;         // the lowest and highest pH of either curve
    double phHigh = 0;
    double scHigh = 0;
};

// `water` (whose own agent is left out) dosed with `agent`'s blend at
// `temperatureC`. Each point is solved from the one before, so the curve
// takes little more than one solve a point.
DoseCurve DoseCurveOf(const Amounts& water, const Agent& agent, double temperatureC);

}  // namespace korvela::cycle
