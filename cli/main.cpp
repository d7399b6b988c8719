// korvela-calc: the cycle chemistry for scripts and spreadsheets. Each
// subcommand has a file of its own; this one parses the command line and
// runs the subcommand given.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/filerun.h"
#include "cli/options.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "table/catalogue.h"

namespace {

using korvela::cli::Command;
using korvela::cli::kInternal;
using korvela::cli::kRefused;
using korvela::cli::kUsage;
using korvela::cli::Options;
using korvela::table::Calculation;

// Turns the command line into one calculation, file run or report, and its outcome into an exit
// status. Main registers the subcommands on one CLI::App, all but the report sharing a single
// Options, and parses. RunParsed then picks the subcommand that was given and either hands a --csv
// run to RunCsvFile or checks the required values and calls the Command's own run function. Errors
// travel as exceptions up to Main, which maps each kind to a status, so the functions below it
// throw rather than exit.
constexpr const char* kFooter =
    R"(Amounts are in ppb (µg/kg), conductivities in µS/cm at 25 °C and the
temperature in °C (0 to 350, default 25; conductivities at the temperature
to 100, where analyser cells measure). A number may carry a decimal
point or a decimal comma.

Sodium, chloride and sulfate (--na, --cl, --so4) are ppb of the ions, the
amines (--morpholine, --ethanolamine, --dimethylamine) ppb of the amine and
the organic acids (--acetate, --formate, --glycolate) ppb of the anion. CC
is the sample after a hydrogen-form cation exchanger, DCC the same degassed:
only the strong and organic acids remain; from-conductivity reports the
strong ones as their equivalent of chloride, beyond the organic acids
measured. A dose's target is the pH at the temperature
(--ph) or at 25 °C (--ph25), as plant guidelines state it.

With --csv FILE (- for standard input) every row of the file is computed.
Its first line names the columns: nh3_ppb, n2h4_ppb, co2_ppb, na_ppb,
cl_ppb, so4_ppb, morpholine_ppb, ethanolamine_ppb, dimethylamine_ppb,
acetate_ppb, formate_ppb, glycolate_ppb, temperature_c, ph or ph25 (the target, for dose; the
measured pH, for check, at ph_temperature_c if given), sc_us_cm, cc_us_cm
and dcc_us_cm, in any
order; --column NAME=HEADER reads one from a column named otherwise, a
historian's tag say. An empty amount counts as 0, an empty temperature as 25
and an empty DCC or measured pH as none measured. Every input column is
copied to standard output, followed by the computed ones and an error
column. Fields may be separated by ",", ";" or tabs. The numbers' own
decimal signs decide the file's: "0,5584" or "6,4" means a decimal comma,
"0.5584" a decimal point. Where no number decides, a ";" file has decimal
commas and a "," file points; a tab file whose "6,449" could be read either
way is refused until --decimal , or --decimal . says which. A file with
both signs is refused. Figures are written with the file's decimal sign.

Missing is not wrong: a row without a value it needs (an empty cell, a
historian's state such as "Bad Input", "[-11059] No Good Data" or "---", a
spreadsheet's "#NV") is kept and says "missing: ..." in its error cell; an
analyser "Over Range" makes it "out of range: ...", counted apart. A summary
goes to standard error; check adds the meter faults, the worst findings by
action level, the instruments' findings apart, the median and 95th percentile of measured - calculated pH
and the rows high and low against --tolerance.

The check judges by the plant's action levels: --limits FILE, else
~/.config/korvela/limits.conf where it exists, else the defaults (see the
manual page).

Exit status: 0 when every row was computed or missing, 1 when a value was
refused (each such row is named on standard error; the other rows are
computed), 2 for a usage error, 3 when a calculation failed on values it
accepted: an internal error, reported with its inputs. A file run cut short by
Ctrl+C or SIGTERM says how many rows were written and exits 130 or 143; with
--output FILE it leaves no file.
)";

// The options a file run takes besides --csv; every other one is for a single
// calculation.
void FileOptionsOnly(const std::vector<Command>& commands) {
    // Reads each subcommand's option list as it stands now, so it has to run after the Add
    // functions; an option registered later would be accepted beside --csv without a word.
    for (const Command& c : commands) {
        for (CLI::Option* option : c.app->get_options()) {
            const std::string& name = option->get_name();
            // These two calculations start from measured values, so how the readings were
            // compensated, their temperature and the limits hold for a whole file too.
            const bool readings = c.calculation == Calculation::FromConductivity ||
                                  c.calculation == Calculation::Check;
            // The --csv option has to count as a file option itself: CLI11 throws when an option
            // is made to exclude itself. Help stays usable beside --csv for the same reason of
            // being listed here.
            const bool file = option == c.csv || name == "--column" || name == "--decimal" ||
                              name == "--encoding" || name == "--output" ||
                              name == "--summary-json" || name == "--agent" ||
                              std::find(c.alsoForFiles.begin(), c.alsoForFiles.end(), option) !=
                                  c.alsoForFiles.end() ||
                              option == c.app->get_help_ptr() ||
                              (readings && (name == "--compensation" || name == "--temperature" ||
                                            name == "--limits")) ||
                              (c.calculation == Calculation::Compensate && name == "--alpha");
            if (!file) {
                // CLI11 makes an exclusion mutual, so the order on the command line does not
                // matter. For example, dose --ph25 9.2 --csv FILE fails in the parse, while dose
                // --agent with --csv passes.
                option->excludes(c.csv);
            }
        }
    }
}

// Checked by hand after the parse, not with CLI11's required(), because a --csv run needs none of
// these values. The exception thrown here is caught in Main like one from the parse itself.
void RequireValues(const Command& c) {
    if (c.eitherRequired) {
        // With eitherRequired set, required must hold two non-null options, as both are read
        // without a check.
        if (c.required[0]->count() == 0 && c.required[1]->count() == 0) {
            // The constructor taking an exit code keeps the message as written; the one taking
            // only a name would append its own "is required".
            throw CLI::RequiredError(c.required[0]->get_name() + " or " +
                                         c.required[1]->get_name() + " is required (or --csv FILE)",
                                     CLI::ExitCodes::RequiredError);
        }
        // Both being given is not tested here; dose has the parser exclude that.
        return;
    }
    for (CLI::Option* option : c.required) {
        // A null entry is skipped, so a Command may leave places in required unfilled.
        if (option != nullptr && option->count() == 0) {
            throw CLI::RequiredError(option->get_name() + " is required (or --csv FILE)",
                                     CLI::ExitCodes::RequiredError);
        }
    }
}

// Runs the subcommand given, once parsed.
int RunParsed(const std::vector<Command>& commands, Options& o) {
    // Settled before any subcommand runs, so file runs and single calculations start from the same
    // number style. Undecided leaves o.numbers as it was.
    const korvela::csv::DecimalSign sign = korvela::csv::DecimalSignNamed(o.decimal);
    if (sign != korvela::csv::DecimalSign::Undecided) {
        o.numbers = korvela::csv::StyleOf(sign);
    }
    for (const Command& c : commands) {
        if (!c.app->parsed()) {
            continue;
        }
        // Tested before RequireValues, which would otherwise refuse a file run for lacking the
        // single values.
        if (c.csv->count() > 0) {
            return korvela::cli::RunCsvFile(c.calculation, o, c.app->get_name());
        }
        RequireValues(c);
        const int status = c.run(o);
        // A full disk or a closed pipe takes what was printed: said, not
        // passed over as success.
        errno = 0;
        // Buffered text may meet its first write error only here. Without the flush that would
        // happen at exit, after the status had been chosen.
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "korvela-calc: could not write the results"
                      << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string())
                      << '\n';
            // Replaces the calculation's own status, even a 0, since the results did not arrive.
            return kRefused;
        }
        return status;
    }
    // Reached only if no Command's subcommand was parsed; the report, which has no Command, is
    // dealt with in Main beforehand.
    return kUsage;
}

// Setup comes before the inner try, so an exception thrown while options are registered goes to
// the handlers in main.
int Main(int argc, char** argv) {
    CLI::App app{
        "pH, conductivity and ammonia dose of water-steam cycle samples (NH3, N2H4 and CO2 "
        "in water).",
        "korvela-calc"};
    app.set_version_flag("--version", std::string("korvela-calc ") + KORVELA_VERSION);
    // Exactly one subcommand: none, or a second one, is a parse error and ends as a usage error.
    app.require_subcommand(1);
    app.footer(kFooter);

    // Bound by reference to the options of the five commands below, so it has to live until the
    // chosen one has run.
    Options o;
    const std::vector<Command> commands{
        korvela::cli::AddSample(app, o), korvela::cli::AddDose(app, o),
        korvela::cli::AddFromConductivity(app, o), korvela::cli::AddCheck(app, o),
        korvela::cli::AddCompensate(app, o)};
    FileOptionsOnly(commands);
    korvela::cli::ReportOptions report;
    const CLI::App* reporting = korvela::cli::AddReport(app, report);

    try {
        app.parse(argc, argv);
        // Asked first because the report has its own options and is not among the commands
        // RunParsed searches.
        if (reporting->parsed()) {
            return korvela::cli::RunReport(report);
        }
        return RunParsed(commands, o);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help and --version too; exit prints their text and returns 0, or
        // prints the error and returns its code.
        const int status = app.exit(e);
        // CLI11's own codes, such as 106 for a missing required option, are folded into kUsage to
        // keep the exit statuses the footer promises.
        return status == 0 ? 0 : kUsage;
    } catch (const korvela::table::UsageError& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kUsage;
    } catch (const korvela::cycle::InputError& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kRefused;
    } catch (const korvela::cycle::SolveError& e) {
        std::cerr << "korvela-calc: internal error: " << e.what() << "; please report it\n";
        // Kept apart from InputError: the values were accepted, yet the calculation failed on
        // them.
        return kInternal;
    } catch (const std::exception& e) {
        // Has to stay last, since an earlier handler for the base class would take the exceptions
        // derived from it and lose their statuses.
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kRefused;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before any input or output, as its effect is implementation-defined afterwards.
    // From here on C stdio and the C++ streams are buffered apart, so mixing them could reorder
    // output.
    std::ios::sync_with_stdio(false);
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
    } catch (...) {
        // Catches what is not a std::exception, which would otherwise end in std::terminate with
        // no exit status of the program's own.
        std::cerr << "korvela-calc: unexpected failure\n";
    }
    // Both handlers fall through to here.
    return kRefused;
}
