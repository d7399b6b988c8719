// korvela-calc compensate: what each analyser algorithm shows at 25 °C for
// one raw reading.
#include <iostream>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/printing.h"
#include "csv/numbers.h"
#include "cycle/compensation.h"

namespace korvela::cli {
namespace {

// Runs after parsing, through Command::run. The only status it returns is 0.
int RunCompensate(const Options& o) {
    const double raw = o.number(o.reading, "--reading");
    const double t = o.number(o.temperature, "--temperature");
    const double alpha = AlphaOf(o);
    // The figures are collected before anything is printed, so an exception while computing one
    // leaves no heading or half a table on standard output.
    std::vector<std::pair<std::string, std::string>> shown;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        // ShownCompensations filters the same table by the same flag, which keeps the help text
        // and this output listing the same algorithms in the same order.
        if (choice.shown) {
            const cycle::Compensation how{choice.kind, alpha};
            shown.emplace_back(cycle::CompensationLabel(how),
                               csv::FormatSignificant(cycle::Compensate(raw, t, how).value(), 4));
        }
    }
    std::cout << "Raw reading " << csv::FormatGeneral(raw) << " µS/cm " << At(t)
              << ", as each compensation shows it at 25 °C\n";
    for (const auto& [label, figure] : shown) {
        Line(label, figure, "µS/cm");
    }
    return 0;
}

// The algorithms compensate shows.
std::string ShownCompensations() {
    // The separator goes before each name except the first: two shown names a and b give "a, b",
    // and none gives an empty string.
    std::string names;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        if (choice.shown) {
            names += names.empty() ? "" : ", ";
            names += choice.name;
        }
    }
    return names;
}

}  // namespace

// The parser owns the subcommand and its options, so the pointers in the returned Command are
// valid only as long as `app` lives.
Command AddCompensate(CLI::App& app, Options& o) {
    auto* sub =
        app.add_subcommand("compensate", "what each analyser algorithm (" + ShownCompensations() +
                                             ") shows at 25 °C for a raw "
                                             "conductivity at a temperature");
    // Neither this option nor --temperature is marked required on the parser, which would also
    // reject a --csv run; they are listed in Command::required instead.
    auto* reading = sub->add_option("--reading", o.reading,
                                    "raw conductivity at the temperature, "
                                    "µS/cm")
                        ->option_text("US_CM");
    auto* temperature =
        sub->add_option("--temperature", o.temperature, "of the sample in the cell, °C")
            ->option_text("C");
    sub->add_option("--alpha", o.alpha,
                    "the linear compensation's coefficient, %/°C (default " +
                        csv::FormatGeneral(cycle::kDefaultAlpha) + ")")
        ->option_text("A");
    // `eitherRequired` stays false, so a single calculation needs both options. The initialisers
    // run in order, so AddCsv registers the file options after the three above.
    return {.app = sub,
            .calculation = table::Calculation::Compensate,
            .csv = AddCsv(sub, o),
            .required = {reading, temperature},
            .run = RunCompensate};
}

}  // namespace korvela::cli
