// korvela-calc dose: the agent for a target pH, and the dosed water's
// conductivities.
#include <iostream>

#include "cli/command.h"
#include "cli/printing.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"

namespace korvela::cli {
namespace {

// Solves for the dose of one alkalising agent that brings the given water to a target pH, then
// prints the dose and the dosed water's conductivities. AddDose ties the options to a shared
// Options and returns a Command naming RunDose, which runs once parsing has filled that object.
// RunDose expects one of --ph and --ph25 to be set.
int RunDose(const Options& o) {
    using csv::FormatGeneral;
    const double t = o.number(o.temperature, "--temperature", cycle::kReferenceTemperatureC);
    const bool at25 = !o.ph25.empty();
    const double ph = at25 ? o.number(o.ph25, "--ph25") : o.number(o.ph, "--ph");
    const cycle::Agent agent = AgentOfOne(o);
    const cycle::Amounts water = Water(o, {});
    const auto r =
        cycle::Dose(ph, water, t,
                    at25 ? cycle::TargetAt::Reference : cycle::TargetAt::SampleTemperature, agent);
    std::cout << "pH " << FormatGeneral(ph) << ' ' << At(at25 ? cycle::kReferenceTemperatureC : t)
              << " with N2H4 " << FormatGeneral(water.n2h4Ppb) << " ppb, CO2 "
              << FormatGeneral(water.co2Ppb) << " ppb" << Besides(water);
    // For --ph25 9.2 --temperature 60 the first line gives the target at 25 °C, so the sample's 60
    // °C must be added; with --ph the target already stands at t.
    if (at25 && t != cycle::kReferenceTemperatureC) {
        std::cout << ", sample " << At(t);
    }
    std::cout << '\n';
    AgentLines(agent, r.agent, " dose");
    if (at25 && t != cycle::kReferenceTemperatureC) {
        // Only a target stated at 25 °C leaves the pH at t to be reported as a result.
        PhLine(t, r.ph, r.phNeutral);
    } else if (t > cycle::kMaxCellTemperatureC) {
        Line("neutral " + At(t), csv::FormatPh(r.phNeutral));
    }
    ConductivityLines(r.at25, r.atT, t);
    ExtrapolatedLine(r.extrapolatedAboveC, t);
    return 0;
}

}  // namespace

// The options keep references into o, so o must outlive the parse.
Command AddDose(CLI::App& app, Options& o) {
    auto* dose =
        app.add_subcommand("dose", "NH3 for a target pH; SC, CC and DCC of the dosed water");
    auto* ph = dose->add_option("--ph", o.ph, "target pH at the temperature")->option_text("PH");
    auto* ph25 = dose->add_option("--ph25", o.ph25,
                                  "target pH at 25 °C, as guidelines state it; the pH at the "
                                  "temperature is then a result")
                     ->option_text("PH");
    // RunDose prefers --ph25 when both are set, so the parser refuses the pair.
    ph->excludes(ph25);
    AddAgent(dose, o, "which the dose is of");
    dose->add_option("--n2h4", o.n2h4, "hydrazine, ppb (default 0)")->option_text("PPB");
    dose->add_option("--co2", o.co2, "carbon dioxide, ppb (default 0)")->option_text("PPB");
    AddSalts(dose, o);
    dose->add_option("--temperature", o.temperature, "°C (default 25)")->option_text("C");
    return {.app = dose,
            .calculation = table::Calculation::Dose,
            .csv = AddCsv(dose, o),
            .required = {ph, ph25},
            .eitherRequired = true,
            .run = RunDose};
}

}  // namespace korvela::cli
