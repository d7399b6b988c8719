#pragma once

#include <pybind11/pybind11.h>

namespace korvela::python {

// Adds run_elements, the calculations over numpy arrays, to the module.
void AddElements(pybind11::module_& m);

}  // namespace korvela::python
