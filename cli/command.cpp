// The options several of korvela-calc's subcommands share.
#include "cli/command.h"

#include "cycle/solutes.h"

namespace korvela::cli {

// Each option binds to a member of `o` by reference, so `o` has to outlive the parse. The caller
// gets the --csv option back to keep in its Command, as AddCompensate does.
CLI::Option* AddCsv(CLI::App* sub, Options& o) {
    auto* csv = sub->add_option("--csv", o.csv, "compute every row of FILE (- for standard input)")
                    ->option_text("FILE");
    // The needs(csv) tie makes the parser reject this option when --csv is absent, because a
    // single calculation has no use for it.
    sub->add_option("--output", o.output,
                    "write the results to FILE, whole or not at all: an interrupted run leaves "
                    "none (default: standard output)")
        ->option_text("FILE")
        ->needs(csv);
    sub->add_option("--summary-json", o.summaryJson,
                    "write the run's summary (the rows computed, missing and refused; for a "
                    "check the deviations, the verdicts and the worst findings) to FILE as "
                    "JSON, whole or not at all")
        ->option_text("FILE")
        ->needs(csv);
    // The NAME=HEADER text is not split or checked at this point.
    sub->add_option("--column", o.columns,
                    "read the column NAME from the file's column HEADER, a historian's tag "
                    "say (repeatable)")
        ->option_text("NAME=HEADER")
        ->needs(csv);
    // A file's cells decide its decimal sign; this says it where they
    // cannot, or overrides them.
    sub->add_option("--decimal", o.decimal,
                    "the decimal sign of the numbers, \",\" or \".\" (default: as the file's "
                    "numbers decide)")
        ->option_text("SIGN")
        ->check(CLI::IsMember({",", ".", "comma", "point"}));
    sub->add_option("--encoding", o.encoding,
                    "the file's text, cp1252 for a Windows export, read and the results written "
                    "in it; bytes that are no text of it are refused (default: UTF-8, as is)")
        ->option_text("ENC")
        ->needs(csv);
    return csv;
}

void AddFurther(CLI::App* sub, Options& o) {
    // One index serves both the solute table and `o.further`, so that member needs a slot for each
    // of the kSoluteCount records, in the table's order. Slots of solutes that are not further
    // ones are passed over, not closed up.
    for (std::size_t i = 0; i < cycle::kSoluteCount; ++i) {
        const cycle::Solute& solute = cycle::Solutes()[i];
        if (table::IsFurtherSolute(solute)) {
            // An acid's amount is entered as its anion, which the help text has to say; other
            // kinds read plain ppb.
            const bool acid = solute.kind == cycle::SoluteKind::Acid;
            // The record's key becomes the option name, so a key "acetate" gives --acetate. CLI11
            // throws on a name registered twice, so a further solute's key must not repeat one the
            // subcommand already has, such as "na".
            sub->add_option("--" + std::string(solute.key), o.further[i],
                            std::string(solute.name) + (acid ? ", ppb of the anion" : ", ppb") +
                                " (default 0)")
                ->option_text("PPB");
        }
    }
}

void AddSalts(CLI::App* sub, Options& o) {
    sub->add_option("--na", o.na, "sodium, ppb of the ion (default 0)")->option_text("PPB");
    sub->add_option("--cl", o.cl, "chloride, ppb of the ion (default 0)")->option_text("PPB");
    sub->add_option("--so4", o.so4, "sulfate, ppb of the ion (default 0)")->option_text("PPB");
    // Since this registers the further solutes as well, a subcommand that calls AddSalts must not
    // call AddFurther itself.
    AddFurther(sub, o);
}

// `what` lands in the middle of the help sentence, so pass a phrase without a capital or a full
// stop.
void AddAgent(CLI::App* sub, Options& o, const std::string& what) {
    sub->add_option("--agent", o.agent,
                    "the plant's alkalising agent, " + what + ": one of " + cycle::AgentWords() +
                        " (default nh3), or a blend by mass such as ethanolamine=5,nh3=1; a "
                        "column <agent>_ppb for each")
        ->option_text("AGENT");
}

}  // namespace korvela::cli
