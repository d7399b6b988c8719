#pragma once

#include <optional>

#include "calc/sample.h"

namespace korvela {

// The pH of a scaled hydrogen-ion concentration h: -(ln(h * 0.01) / ln 10).
// Throws ArithmeticFault when h is not positive.
Extended PhFromHydrogen(Extended h);

// The "Execute" command. When every input box holds text, solves for the
// hydrogen ions from the saved concentrations, stores the pH and shows it in
// `phBox` with two decimals, and returns nothing. Otherwise writes
// "Absent some data " into `result`, changes nothing else and returns the first
// empty box's substance. Faults propagate as exceptions with the state's pH,
// `result` and `phBox` untouched.
std::optional<Species> ExecuteCalculation(SampleState& state, const TextSlot& nh3Box,
                                          const TextSlot& n2h4Box, const TextSlot& co2Box,
                                          TextSlot& result, TextSlot& phBox);

}  // namespace korvela
