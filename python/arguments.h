#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "csv/numbers.h"
#include "cycle/agent.h"
#include "cycle/limits.h"
#include "table/catalogue.h"
#include "table/compensations.h"

// The package's keyword arguments read as korvela-calc reads its options:
// the same words, the same refusals (ValueError, in the command's words).
namespace korvela::python {

// command=: "sample", "check", ...
table::Calculation CalculationOf(const std::string& command);
// compensation=, as the command's --compensation reads it.
table::ReadingCompensations CompensationsNamed(const std::string& text);
// The limits limits= names: a file, or the user's own (their file where there
// is one, else the defaults) for an empty path; the tolerance sets the pH
// deviation's normal value unless it is NaN.
cycle::Limits LimitsNamed(const std::string& path, double tolerance);
// agent= as the command's --agent reads it; "" is ammonia.
cycle::Agent AgentNamed(const std::string& text);
// alpha=, the linear compensation's coefficient: ValueError outside its
// range.
double AlphaChecked(double alpha);
// ph_at=: "25" or "temperature".
table::PhAt PhAtNamed(const std::string& where);
// decimal=: "," or "." (or "" for the cells to decide).
csv::DecimalSign SignNamed(const std::string& decimal);

// Adds agent_given, check_tolerance and check_dose_target to the module.
void AddArguments(pybind11::module_& m);

}  // namespace korvela::python
