#pragma once

#include <pybind11/pybind11.h>

// Adds read_export, the reader of historian exports, to the module.
void AddExportReading(pybind11::module_& m);
