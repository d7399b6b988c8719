#pragma once

#include <pybind11/pybind11.h>

// Adds write_csv, the writer of results as the command writes them, to the
// module.
void AddCsvWriting(pybind11::module_& m);
