#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "csv/numbers.h"
#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "cycle/limits.h"
#include "cycle/solutes.h"
#include "table/catalogue.h"
#include "table/compensations.h"
#include "table/run.h"

// korvela-calc's options as given, and how each is read into what the
// library takes; a value that does not read is a usage error
// (CLI::ValidationError) naming its option.
namespace korvela::cli {

struct Options {
    std::string nh3, n2h4, co2, na, cl, so4, temperature, ph, ph25, sc, cc, dcc, tolerance, csv,
        output, summaryJson, decimal, compensation, reading, alpha, limits, phAt, agent, zone,
        encoding;
    // The check's file run also gives the logbook: its events, outages and
    // instruments' entries, as the trend window keeps them.
    bool events = false;
    // The amines and organic acids, by their records' places; see
    // table::IsFurtherSolute.
    std::array<std::string, cycle::kSoluteCount> further;
    std::vector<std::string> columns;  // NAME=HEADER
    // How the options' numbers are read: either decimal sign, the point as
    // the decimal sign, unless --decimal says which one.
    csv::NumberStyle numbers = csv::kOptionStyle;

    // An option's number; the fallback where it is empty, if there is one.
    double number(const std::string& text, const std::string& option,
                  std::optional<double> fallback = std::nullopt) const;
};

// The further solutes' amounts given as options.
// `notGiven` for an amount not given: none (0) for a sample, not measured
// (NaN) for readings, whose check tells organic acids not measured from none.
cycle::Amounts FurtherAmounts(const Options& o, double notGiven = 0.0);
// The water's amounts: `nh3` (empty: none) and the others given.
cycle::Amounts Water(const Options& o, const std::string& nh3);

// The plant's action levels: --limits FILE, else the user's own file, else
// the defaults; --tolerance sets the pH deviation's normal value.
cycle::Limits LimitsOf(const Options& o);

// --agent: ammonia unless said; the refusal names the accepted forms.
cycle::Agent AgentOf(const Options& o);
// The agent of a single calculation, whose solutes it gives itself: none of
// them may be given as an amount too.
cycle::Agent AgentOfOne(const Options& o);

// --alpha, the linear compensation's coefficient, %/°C; the default where
// it is not given.
double AlphaOf(const Options& o);

// --ph-at, which the parser checked against its words.
table::PhAt PhAtOf(const Options& o);

// --compensation, as korvela-calc and Python read it.
table::ReadingCompensations Compensations(const std::string& text);

// A file run's settings from the options; `command` names the subcommand in
// a refusal of --column.
table::RunSettings RunSettingsOf(table::Calculation calculation, const Options& o,
                                 const std::string& command);

}  // namespace korvela::cli
