// korvela-calc sample: the pH and conductivities of a water of known
// composition.
#include <iostream>

#include "cli/command.h"
#include "cli/printing.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"

namespace korvela::cli {
namespace {

// Refuses a sample with no ammonia or amine before anything is printed, then turns the options
// into amounts with Water, has cycle::Sample work out the results at the chosen temperature, and
// prints composition, pH and conductivities in that order.
int RunSample(const Options& o) {
    // A sample is of conditioned water: ammonia, or an amine plant's own.
    std::string amines;
    // Only presence is tested, not the amount: an explicit --nh3 0 still counts as conditioned.
    bool conditioned = !o.nh3.empty();
    for (std::size_t i = 0; i < cycle::kSoluteCount; ++i) {
        const cycle::Solute& solute = cycle::Solutes()[i];
        if (solute.alkalising && table::IsFurtherSolute(solute)) {
            amines += (amines.empty() ? "--" : ", --") + std::string(solute.key);
            // The index i is shared: o.further must keep the order of cycle::Solutes(), or an
            // amine would be matched with another's option.
            conditioned = conditioned || !o.further[i].empty();
        }
    }
    // AddSample can't mark --nh3 as required, since an amine may replace it, so the check is made
    // here.
    if (!conditioned) {
        throw CLI::RequiredError("--nh3 is required, or an amine (" + amines + "), or --csv FILE",
                                 CLI::ExitCodes::RequiredError);
    }
    using csv::FormatGeneral;
    const double t = o.number(o.temperature, "--temperature", cycle::kReferenceTemperatureC);
    const cycle::Amounts amounts = Water(o, o.nh3);
    const auto r = cycle::Sample(amounts, t);
    std::cout << "NH3 " << FormatGeneral(amounts.nh3Ppb) << " ppb, N2H4 "
              << FormatGeneral(amounts.n2h4Ppb) << " ppb, CO2 " << FormatGeneral(amounts.co2Ppb)
              << " ppb" << Besides(amounts) << ' ' << At(t) << '\n';
    PhLine(t, r.ph, r.phNeutral);
    // At the reference temperature this line would only repeat the pH just printed.
    if (t != cycle::kReferenceTemperatureC) {
        Line("pH at 25 °C", csv::FormatPh(r.ph25));
    }
    ConductivityLines(r.at25, r.atT, t);
    ExtrapolatedLine(r.extrapolatedAboveC, t);
    return 0;
}

}  // namespace

// CLI11 writes into the fields of `o` while parsing, so `o` must outlive the parse.
Command AddSample(CLI::App& app, Options& o) {
    auto* sample =
        app.add_subcommand("sample", "pH at the sample's temperature; SC, CC and DCC at 25 °C");
    // An amine plant's sample may hold no ammonia at all: the amine stands in
    // for it.
    sample->add_option("--nh3", o.nh3, "ammonia, ppb (default 0 where an amine is given)")
        ->option_text("PPB");
    sample->add_option("--n2h4", o.n2h4, "hydrazine, ppb (default 0)")->option_text("PPB");
    sample->add_option("--co2", o.co2, "carbon dioxide, ppb (default 0)")->option_text("PPB");
    AddSalts(sample, o);
    sample->add_option("--temperature", o.temperature, "°C (default 25)")->option_text("C");
    return {.app = sample,
            .calculation = table::Calculation::Sample,
            .csv = AddCsv(sample, o),
            .run = RunSample};
}

}  // namespace korvela::cli
