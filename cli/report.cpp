// korvela-calc report: the trend window's report of a file as a PDF, made
// without a display for a nightly job. The window's program makes it, so the
// report is the one a chemist prints from the window.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace korvela::cli {
namespace {

// korvela-cycle beside this program (installed, both are in one folder), or
// in the build tree's room for it, or on PATH.
std::string CycleProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const auto& candidate :
             {self.parent_path() / "korvela-cycle",
              self.parent_path().parent_path() / "cycleui" / "korvela-cycle"}) {
            if (std::filesystem::is_regular_file(candidate, error) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
    }
    return "korvela-cycle";
}

}  // namespace

CLI::App* AddReport(CLI::App& app, ReportOptions& r) {
    CLI::App* sub = app.add_subcommand(
        "report",
        "the trend window's report of a historian export or korvela-calc file, as a PDF, "
        "without a display");
    sub->add_option("FILE", r.file, "the file to report on")->required();
    sub->add_option("--output,-o", r.output, "the PDF to write, whole or not at all")->required();
    auto* period = sub->add_option("--period", r.period,
                                   "the period, \"2026-12-15 06:00/2026-12-15 14:00\" (the "
                                   "plant's wall clock unless an offset is given)");
    auto* shift = sub->add_option("--shift", r.shift,
                                  "a shift, \"2026-12-15:06-14\"; \"2026-12-15:22-06\" runs into "
                                  "the next day; the plant's own hours as \"05:30-13:30\"");
    period->excludes(shift);
    sub->add_option("--zone", r.zone, "the zone of the file's wall-clock times, Europe/Berlin");
    sub->add_option("--agent", r.agent, "the plant's alkalising agent, as for check");
    sub->add_option("--limits", r.limits, "the plant's limits file, as for check");
    sub->add_option("--column", r.columns,
                    "NAME=HEADER: a reading from a column named otherwise (repeatable)");
    return sub;
}

int RunReport(const ReportOptions& r) {
    std::vector<std::string> args{CycleProgram(), r.file, "--report", r.output};
    const auto given = [&args](const char* name, const std::string& value) {
        if (!value.empty()) {
            args.emplace_back(name);
            args.push_back(value);
        }
    };
    given("--period", r.period);
    given("--shift", r.shift);
    given("--zone", r.zone);
    given("--agent", r.agent);
    given("--limits", r.limits);
    for (const std::string& column : r.columns) {
        given("--column", column);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::cout.flush();
    execvp(argv[0], argv.data());
    std::cerr << "korvela-calc: could not start korvela-cycle, which makes the report: "
              << std::strerror(errno) << '\n';
    return kRefused;
}

}  // namespace korvela::cli
