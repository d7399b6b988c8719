#pragma once

#include <iosfwd>
#include <string_view>

#include "table/catalogue.h"
#include "table/run.h"

// The runner of a calculation over every row of a CSV input, as korvela-calc
// runs it on files and the windows on what they open.
namespace korvela::table {

// Computes every row of a CSV input, writing each with its input cells, the
// computed cells and an `error` cell to `out`, and a line naming each refused
// row to `diagnostics`. A row lacking a needed value (an empty cell, a
// historian's state word or a spreadsheet's error marker) is kept and says so
// in `error`; it is missing, not refused. Throws UsageError when the header
// does not fit the calculation, and UndecidedDecimal when the file's decimal
// sign is not known. The decimal sign is decided by the numbers of the
// columns read: a separator followed by other than three digits decides it;
// where none does, a ";" file has decimal commas and a "," file points.
RunSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                  std::ostream& diagnostics, std::string_view sourceName,
                  const RunSettings& options = {});

}  // namespace korvela::table
