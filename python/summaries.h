#pragma once

#include <pybind11/pybind11.h>

namespace korvela::python {

// Adds the parts of a run's summary (count_outcomes, count_verdicts,
// summary_fields and the deviations' quantiles and histograms) to the
// module.
void AddSummaries(pybind11::module_& m);

}  // namespace korvela::python
