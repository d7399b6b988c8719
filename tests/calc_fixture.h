#pragma once

#include <string>

#include "calc/execute.h"
#include "calc/sample.h"

namespace korvela::testing {

// The text slots of the window, without a window: three input boxes with
// their echoes, the result label and the pH box.
struct Desk {
    SampleState state;
    TextBuffer box[3];
    TextBuffer echo[3];
    TextBuffer result{"Result ="};
    TextBuffer ph;

    TextBuffer& boxOf(Species s) { return box[static_cast<int>(s)]; }

    void save(Species s, const std::string& typed) {
        boxOf(s).setText(typed);
        SaveSpecies(state, s, boxOf(s), echo[static_cast<int>(s)], result);
    }
    void saveAll(const std::string& nh3, const std::string& n2h4, const std::string& co2) {
        save(Species::NH3, nh3);
        save(Species::N2H4, n2h4);
        save(Species::CO2, co2);
    }
    std::optional<Species> execute() {
        return ExecuteCalculation(state, box[0], box[1], box[2], result, ph);
    }
};

}  // namespace korvela::testing
