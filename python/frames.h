#pragma once

#include <pybind11/pybind11.h>

namespace korvela::python {

// Adds fit_header, run_frame, time_column and read_times, the runs over a
// frame's columns, to the module.
void AddFrames(pybind11::module_& m);

}  // namespace korvela::python
