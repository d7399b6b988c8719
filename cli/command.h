#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <vector>

#include "cli/options.h"
#include "table/catalogue.h"

// A subcommand of korvela-calc: its options, registered on the parser, and
// what runs it once they are parsed. Each subcommand has a file of its own.
namespace korvela::cli {

inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;
inline constexpr int kInternal = 3;

struct Command {
    CLI::App* app = nullptr;
    table::Calculation calculation = table::Calculation::Sample;
    CLI::Option* csv = nullptr;
    // The options it cannot run without unless it reads a file.
    std::array<CLI::Option*, 2> required{};
    bool eitherRequired = false;  // one of the two is enough
    // Its own options a file run takes too, besides those all share.
    std::vector<const CLI::Option*> alsoForFiles{};
    // Runs the single calculation, once the options are parsed.
    int (*run)(const Options& o) = nullptr;
};

Command AddSample(CLI::App& app, Options& o);
Command AddDose(CLI::App& app, Options& o);
Command AddFromConductivity(CLI::App& app, Options& o);
Command AddCheck(CLI::App& app, Options& o);
Command AddCompensate(CLI::App& app, Options& o);

// The report subcommand's options: no calculation of its own, it hands the
// file to the trend window's program.
struct ReportOptions {
    std::string file;
    std::string output;
    std::string period;
    std::string shift;
    std::string zone;
    std::string agent;
    std::string limits;
    std::vector<std::string> columns;
};
CLI::App* AddReport(CLI::App& app, ReportOptions& r);
// Replaces this process with korvela-cycle's report; returns only where it
// could not be started.
int RunReport(const ReportOptions& r);

// The options every subcommand's file run takes: --csv (returned),
// --output, --summary-json, --column, --decimal.
CLI::Option* AddCsv(CLI::App* sub, Options& o);
// --morpholine, --acetate, …: what else the water holds, from the records.
void AddFurther(CLI::App* sub, Options& o);
// --na, --cl, --so4 and the further solutes.
void AddSalts(CLI::App* sub, Options& o);
// --agent, `what` saying what it is the agent of.
void AddAgent(CLI::App* sub, Options& o, const std::string& what);

}  // namespace korvela::cli
