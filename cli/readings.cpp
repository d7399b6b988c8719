// korvela-calc from-conductivity and check: what the analysers' readings
// imply, and the analyser check of the measured pH against them.
#include <cmath>
#include <iostream>
#include <optional>

#include "cli/command.h"
#include "cli/printing.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "table/arguments.h"
#include "table/findingtext.h"
#include "table/rows.h"

namespace korvela::cli {
namespace {

using csv::FormatGeneral;
using csv::FormatPh;
using csv::FormatSignificant;
using table::Calculation;

// The check's inputs in their places, from the single run's readings.
table::Values CheckInputs(const cycle::Measured& m, double measuredPh) {
    using table::CheckIn;
    using table::PlaceOf;
    // The fallbacks come first, so an input not set below keeps the check's own default.
    table::Values in = table::InputFallbacks(Calculation::Check);
    in[PlaceOf(CheckIn::Sc)] = m.scUsCm;
    in[PlaceOf(CheckIn::Cc)] = m.ccUsCm;
    // The table's inputs are plain numbers, so a DCC not measured has to become kAbsent; 0 would
    // read as a measurement.
    in[PlaceOf(CheckIn::Dcc)] = m.dccUsCm.value_or(table::kAbsent);
    in[PlaceOf(CheckIn::N2h4)] = m.n2h4Ppb;
    in[PlaceOf(CheckIn::Na)] = m.naPpb;
    in[PlaceOf(CheckIn::MeasuredPh)] = measuredPh;
    // RunReadings gives SC, CC and DCC one temperature, so that of SC stands for all three. It
    // must be set in m before this call.
    in[PlaceOf(CheckIn::Temperature)] = m.sc.temperatureC;
    for (const cycle::Solute& solute : cycle::Solutes()) {
        // m.others is filled for the further solutes only. Without the first test, its unfilled
        // amounts could overwrite inputs set above by name; a solute for which the check has no
        // place is skipped.
        const auto k = table::AmountPlace(Calculation::Check, solute);
        if (table::IsFurtherSolute(solute) && k) {
            in[*k] = m.others.*solute.ppb;
        }
    }
    return in;
}

void PrintReadings(const cycle::Measured& m, const table::ReadingCompensations& how, double t) {
    std::cout << "SC " << FormatGeneral(m.scUsCm) << " µS/cm, CC " << FormatGeneral(m.ccUsCm);
    // Each unit is written by the piece that follows its figure, so CC's "µS/cm" comes either
    // here, before DCC, or with the temperature below.
    if (m.dccUsCm) {
        std::cout << " µS/cm, DCC " << FormatGeneral(*m.dccUsCm);
    }
    // Readings without a compensation to undo are taken as values at 25 °C, whatever --temperature
    // says; t then matters only for the pH at the sample.
    std::cout << " µS/cm " << (how.any() ? At(t) : "at 25 °C");
    if (how.any()) {
        std::cout << " as shown, compensated as " << HowShown(how);
    }
    std::cout << ", N2H4 " << FormatGeneral(m.n2h4Ppb) << " ppb";
    // Sodium is kept apart from m.others, hence two calls. Besides() leaves out zeros and amounts
    // not measured, so the line can simply end after N2H4.
    std::cout << Besides({.naPpb = m.naPpb});
    std::cout << Besides(m.others) << '\n';
}

// The pH where the sample is, whenever that is not 25 °C: the pH a meter read
// there is compared with it.
void PrintImplied(const cycle::ConductivityResult& r, const cycle::Agent& agent, bool dcc,
                  double t) {
    AgentLines(agent, r.agent, "");
    Line("CO2", FormatSignificant(r.co2Ppb, 4), "ppb");
    // Without a DCC nothing is known of the strong acids, so nothing is said.
    if (dcc) {
        Line("Cl", FormatSignificant(r.clPpb, 4), "ppb");
    }
    Line("pH at 25 °C", FormatPh(r.ph));
    // At 25 °C the line would repeat the one above. t is exactly this constant when --temperature
    // is not given.
    if (t != cycle::kReferenceTemperatureC) {
        PhLine(t, r.phT, r.phNeutral);
    }
    // The analysers' formula takes the agent for ammonia.
    Line("pH, shortcut",
         !agent.isAmmonia()
             ? "none (an ammonia formula; the agent is " + cycle::AgentName(agent) + ")"
         : std::isnan(r.phShortcut) ? std::string("none (SC - CC/3 is not positive)")
                                    : FormatPh(r.phShortcut));
}

// What the readings imply, and for the check the measured pH against the one
// calculated where it was taken, and the findings.
int RunReadings(Calculation calculation, const Options& o) {
    // SC and CC have no fallback, so an empty one is refused, while hydrazine and sodium count as
    // 0. The values are placed by position and must follow the order of Measured's fields; the
    // third is the DCC, not measured until the option says otherwise.
    cycle::Measured m{o.number(o.sc, "--sc"), o.number(o.cc, "--cc"), std::nullopt,
                      o.number(o.n2h4, "--n2h4", 0.0), o.number(o.na, "--na", 0.0)};
    if (!o.dcc.empty()) {
        m.dccUsCm = o.number(o.dcc, "--dcc");
    }
    m.others = FurtherAmounts(o, table::kAbsent);
    m.agent = AgentOfOne(o);
    const table::ReadingCompensations how = Compensations(o.compensation);
    const table::PhAt phAt = PhAtOf(o);
    // This has to come before t is read: t falls back to 25 °C, and the compensation would then be
    // undone at a temperature nobody gave.
    if (how.any() && o.temperature.empty()) {
        throw CLI::ValidationError("--compensation",
                                   "the readings' compensation is undone at their temperature: "
                                   "--temperature is needed");
    }
    // The same fallback would hide a missing temperature here, and the pH would be compared at 25
    // °C although the readings' temperature was asked for.
    if (phAt == table::PhAt::Readings && o.temperature.empty()) {
        throw CLI::ValidationError("--ph-at",
                                   "the pH is taken at the readings' temperature: "
                                   "--temperature is needed");
    }
    const double t = o.number(o.temperature, "--temperature", cycle::kReferenceTemperatureC);
    // A single run has one temperature for the three cells; only the compensations may differ
    // between them.
    m.sc = {t, how.sc};
    m.cc = {t, how.cc};
    m.dcc = {t, how.dcc};
    // Every value is checked before anything is printed.
    const table::RunSettings settings{.limits = LimitsOf(o),
                                      .phAt = phAt,
                                      .compensation = how,
                                      .temperature = t,
                                      .agent = m.agent};
    // The accuracy comes from the limits just read, so it can only be set now, and it must be in m
    // before either calculation uses it.
    m.accuracy = settings.limits.accuracy;
    // Without --ph the value stays kAbsent, a NaN, and skips the range check. The isnan test
    // further down then leaves out the pH and deviation lines.
    const double measured =
        o.ph.empty() ? table::kAbsent : table::CheckedMeasuredPh(o.number(o.ph, "--ph"));
    // From-conductivity works on m directly and ends here. The check puts the same readings into
    // the table's input places and also takes the settings.
    if (calculation == Calculation::FromConductivity) {
        const auto r = cycle::FromConductivity(m);
        PrintReadings(m, how, t);
        PrintImplied(r, m.agent, m.dccUsCm.has_value(), t);
        ExtrapolatedLine(r.extrapolatedAboveC, t);
        return 0;
    }
    const cycle::Result<table::CheckAnswer> answer =
        table::CheckOf(CheckInputs(m, measured), settings);
    const table::CheckAnswer& a = answer.value();
    PrintReadings(m, how, t);
    PrintImplied(a.implied, m.agent, m.dccUsCm.has_value(), t);
    // The check is useful without a measured pH as well: the implied values and the findings are
    // printed either way.
    if (!std::isnan(measured)) {
        // The temperature comes from the answer, not from t: the pH may be compared at 25 °C while
        // the sample is at 45 °C.
        const std::string where = a.phTemperatureC == cycle::kReferenceTemperatureC
                                      ? std::string("at 25 °C")
                                      : At(a.phTemperatureC);
        Line("pH measured", FormatPh(measured), where);
        // Measured minus calculated, so a meter reading high gives a positive figure: 9.3 against
        // 9.15 is 0.15. The verdict is formed from the unformatted values and the tolerance, and
        // is printed where Line() puts a unit.
        Line("deviation", csv::FormatDeviation(measured - a.calculatedPh),
             table::VerdictName(
                 table::VerdictOf(measured, a.calculatedPh, settings.limits.tolerance())));
    }
    std::cout << table::FindingsText(a.findings, "\n") << '\n';
    ExtrapolatedLine(a.implied.extrapolatedAboveC, t);
    // The exit status says that the check ran, not how it came out: a deviation beyond the
    // tolerance still returns 0. Refusals leave as exceptions.
    return 0;
}

// A Command's run is called with the options alone, so this and RunCheck each fix the calculation
// for the shared function.
int RunFromConductivity(const Options& o) {
    return RunReadings(Calculation::FromConductivity, o);
}

int RunCheck(const Options& o) {
    return RunReadings(Calculation::Check, o);
}

// The compensations as --compensation takes them, each with its name.
std::string CompensationHelp() {
    std::string help;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        // The table's order shows in the help, which calls the first entry the default, so moving
        // entries in kCompensations changes what the help claims.
        help += help.empty() ? "" : ", ";
        help += std::string(choice.word);
        // The name is added only where it tells more than the word itself.
        if (choice.word != choice.name) {
            help += " (" + std::string(choice.name) + ")";
        }
    }
    return help;
}

// From-conductivity's options, which the check shares.
Command AddConductivities(CLI::App* sub, Calculation calculation, Options& o) {
    // The SC and CC options are kept and handed on in Command::required instead of being marked
    // required on the parser here, because the subcommand also takes a file through --csv.
    auto* sc = sub->add_option("--sc", o.sc, "specific conductivity at 25 °C, µS/cm")
                   ->option_text("US_CM");
    auto* cc =
        sub->add_option("--cc", o.cc, "cation conductivity at 25 °C, µS/cm")->option_text("US_CM");
    // Not measured is different from 0: without this option m.dccUsCm stays empty and no Cl is
    // printed.
    sub->add_option("--dcc", o.dcc,
                    "degassed cation conductivity at 25 °C, µS/cm (default: not measured)")
        ->option_text("US_CM");
    AddAgent(sub, o, "which the SC gives");
    sub->add_option("--n2h4", o.n2h4, "hydrazine, ppb (default 0)")->option_text("PPB");
    sub->add_option("--na", o.na, "sodium measured, ppb (default 0)")->option_text("PPB");
    AddFurther(sub, o);
    sub->add_option("--compensation", o.compensation,
                    "how the analysers compensated the readings to 25 °C: one of " +
                        CompensationHelp() + " (" + FormatGeneral(cycle::kDefaultAlpha) +
                        " %/°C) or linear:A (A %/°C), the first the default; or "
                        "sc=…,cc=…,dcc=… each")
        ->option_text("WHAT");
    sub->add_option("--temperature", o.temperature,
                    "of the sample in the analysers' cells, °C (in a file: the column "
                    "temperature_c, or sc_, cc_, dcc_temperature_c each)")
        ->option_text("C");
    sub->add_option("--limits", o.limits,
                    "the plant's action levels and the analysers' accuracy (default: " +
                        cycle::UserLimitsPath() +
                        " where it exists, else the "
                        "defaults the README lists)")
        ->option_text("FILE");
    // The members are initialised in the order written, so AddCsv adds its options after those
    // above, and they follow them in the help.
    return {.app = sub,
            .calculation = calculation,
            .csv = AddCsv(sub, o),
            .required = {sc, cc},
            .run = calculation == Calculation::Check ? RunCheck : RunFromConductivity};
}

}  // namespace

// The parser writes into o when it runs, after this returns, so o must outlive the parse. The
// subcommand belongs to app, and the Command only points to it.
Command AddFromConductivity(CLI::App& app, Options& o) {
    return AddConductivities(app.add_subcommand("from-conductivity",
                                                "Cl from DCC, CO2 from CC, NH3 from SC; the pH at "
                                                "25 °C and the analysers' shortcut"),
                             Calculation::FromConductivity, o);
}

Command AddCheck(CLI::App& app, Options& o) {
    // The shared options are added first; what follows extends the same subcommand, so
    // from-conductivity does not get these options.
    Command check = AddConductivities(
        app.add_subcommand(
            "check", "the analyser check: what SC, CC and DCC imply, against the measured pH"),
        Calculation::Check, o);
    check.app->add_option("--ph", o.ph, "measured pH (default: none), at 25 °C unless --ph-at says")
        ->option_text("PH");
    // The accepted words come from the table, so a word added there is accepted here without a
    // change. IsMember refuses others while parsing, which leaves PhAtOf's fallback for the option
    // not given.
    const std::vector<std::string> phAtWords(std::begin(table::kPhAtWords),
                                             std::end(table::kPhAtWords));
    auto* phAt = check.app
                     ->add_option("--ph-at", o.phAt,
                                  "where the pH was measured: 25 (the default: the meter "
                                  "compensates to 25 °C) or temperature (at the readings'; in a "
                                  "file a column ph_temperature_c says it row by row)")
                     ->check(CLI::IsMember(phAtWords))
                     ->option_text("WHERE");
    auto* tolerance =
        check.app
            ->add_option("--tolerance", o.tolerance,
                         "pH difference still ok (default: the limits' ph_deviation, 0.1)")
            ->option_text("PH");
    auto* events = check.app->add_flag(
        "--events", o.events,
        "with --csv, the logbook on standard error too: each event with its start, end, highest "
        "level, worst and time at each level, the outages and the instruments' entries, as the "
        "trend window keeps them (the rows' times are held meanwhile)");
    // needs() makes the parser refuse --zone without --events.
    auto* zone = check.app
                     ->add_option("--zone", o.zone,
                                  "the zone the file's wall-clock times are read and the logbook "
                                  "is written in (default: the system's)")
                     ->option_text("NAME")
                     ->needs(events);
    // These options are handed on as applying to file runs too. --ph is not among them: it gives
    // one measured value, for the single run.
    check.alsoForFiles = {tolerance, phAt, events, zone};
    return check;
}

}  // namespace korvela::cli
