#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/agent.h"
#include "cycle/limits.h"
#include "table/catalogue.h"
#include "table/run.h"

// A run's summary as JSON, for pipelines: the figures korvela-calc says on
// its standard error, under the names korvela.frame.summary gives them
// ("rows", "computed", "missing", "refused", "unsolved", "out_of_range"; for
// a check "checked", "median", "percentile_95", "high", "low", "faults"),
// with the agent, the tolerance, the worst findings and the header lines
// skipped. A figure not known is null.
namespace korvela::table {

// The summary's fields, in the order the JSON and korvela.frame.summary give
// them (each only the fields it has).
inline constexpr std::string_view kSummaryFields[] = {
    "calculation",   "rows",         "computed",    "missing",     "refused",
    "unsolved",      "out_of_range", "agent",       "checked",     "median",
    "percentile_95", "high",         "low",         "faults",      "tolerance",
    "timed",         "findings",     "instruments", "header_lines"};

std::string SummaryJson(Calculation calculation, const RunSummary& summary,
                        const cycle::Limits& limits, const cycle::Agent& agent);

// The summary's findings as it lists them: each diagnosis in order, its
// highest level first, with its rows (level 0 for an instrument's); those
// with rows alone.
struct FindingRows {
    int diagnosis = 0;
    int level = 0;
    std::uint64_t rows = 0;
};
std::vector<FindingRows> ListedFindings(const FindingCounts& counts);
std::vector<FindingRows> ListedInstruments(const FindingCounts& counts);

}  // namespace korvela::table
