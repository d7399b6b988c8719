/*
 * Shows the pH of the saved concentrations: the solver leaves its hydrogen figure in the state,
 * and the logarithm taken from it is checked for faults before anything is stored or displayed.
 */
#include "calc/execute.h"

#include <array>
#include <cmath>

#include "calc/numtext.h"
#include "calc/solver.h"

namespace korvela {

Extended PhFromHydrogen(Extended h) {
    ClearFaults();
    Pin(h);
    static const Extended ln10 = std::log(10.0L);
    // For h = 1e-5 the logarithm is taken of 1e-7, which gives pH 7.
    Extended ph = -(std::log(h * 0.01L) / ln10);
    Pin(ph);
    ThrowIfFaulted({ph});
    return ph;
}

std::optional<Species> ExecuteCalculation(SampleState& state, const TextSlot& nh3Box,
                                          const TextSlot& n2h4Box, const TextSlot& co2Box,
                                          TextSlot& result, TextSlot& phBox) {
    const std::array<const TextSlot*, 3> boxes{&nh3Box, &n2h4Box, &co2Box};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->text().empty()) {
            result.setText("Absent some data ");
            return kAllSpecies[i];
        }
    }
    HydrogenSolver(state);
    // Held in a local because this call may throw.
    const Extended ph = PhFromHydrogen(state.hydrogen);
    state.ph = ph;
    result.setText("");
    phBox.setText(FormatFixed(ph, 2, 2));
    return std::nullopt;
}

}  // namespace korvela
