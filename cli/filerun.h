#pragma once

#include <string>

#include "cli/options.h"
#include "table/catalogue.h"

// korvela-calc's run of a subcommand over every row of a file (--csv): the
// table to standard output or --output, the summary to standard error and
// --summary-json, each output whole or not at all.
namespace korvela::cli {

// The exit status: 0, kRefused where a row was refused or an output could
// not be written, kInternal where a row could not be solved, 128 + the
// signal that interrupted it.
int RunCsvFile(table::Calculation calculation, const Options& o, const std::string& command);

}  // namespace korvela::cli
