// korvela-calc: the cycle chemistry for scripts and spreadsheets.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/interrupt.h"
#include "cli/outputfile.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/limits.h"
#include "table/arguments.h"
#include "table/batch.h"
#include "table/findingtext.h"
#include "table/header.h"
#include "table/rows.h"
#include "table/summaryjson.h"
#include "trend/timecolumn.h"

namespace {

using korvela::csv::FormatGeneral;
using korvela::csv::FormatPh;
using korvela::csv::FormatSignificant;
using korvela::table::Calculation;

constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kInternal = 3;

constexpr const char* kFooter =
    R"(Amounts are in ppb (µg/L), conductivities in µS/cm at 25 °C and the
temperature in °C (0 to 100, default 25). A number may carry a decimal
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
action level, the median and 95th percentile of measured - calculated pH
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

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

void Line(std::string_view label, const std::string& value, std::string_view unit = {}) {
    constexpr std::size_t kLabelWidth = 14;
    // A label as wide as the column or wider ("linear 1.75 %/°C") is kept
    // apart from its figure by one blank.
    const std::size_t width = DisplayWidth(label);
    std::cout << "  " << label << std::string(width < kLabelWidth ? kLabelWidth - width : 1, ' ')
              << value;
    if (!unit.empty()) {
        std::cout << ' ' << unit;
    }
    std::cout << '\n';
}

std::string At(double temperatureC) {
    return "at " + FormatGeneral(temperatureC) + " °C";
}

// How option values are read: either decimal sign, the point as the decimal
// sign, unless --decimal says which one.
korvela::csv::NumberStyle gOptionStyle = korvela::csv::kOptionStyle;

// An option's number, decimal point or comma; anything else is a usage error.
double Number(const std::string& text, const std::string& option,
              std::optional<double> fallback = std::nullopt) {
    using korvela::csv::ParsedNumber;
    const ParsedNumber parsed = korvela::csv::ParseNumber(text, gOptionStyle);
    switch (parsed.status) {
        case ParsedNumber::Status::Ok:
            return parsed.value;
        case ParsedNumber::Status::Empty:
            if (fallback) {
                return *fallback;
            }
            throw CLI::ValidationError(option, "a number is needed");
        case ParsedNumber::Status::Ambiguous:
            // On a command line the point is the decimal sign: "1.000" is one.
            throw CLI::ValidationError(option, "\"" + text +
                                                   "\" is ambiguous: write 1000 for one thousand, "
                                                   "or 1.0 for one");
        case ParsedNumber::Status::OtherSign:
            throw CLI::ValidationError(option,
                                       "\"" + text + "\" has the decimal sign --decimal excludes");
        case ParsedNumber::Status::NotANumber:
            break;
    }
    throw CLI::ValidationError(option, "\"" + text + "\" is not a number");
}

struct Options {
    std::string nh3, n2h4, co2, na, cl, so4, temperature, ph, ph25, sc, cc, dcc, tolerance, csv,
        output, summaryJson, decimal, compensation, reading, alpha, limits, phAt, agent;
    // The amines and organic acids, by their records' places; see Further.
    std::array<std::string, korvela::cycle::kSoluteCount> further;
    std::vector<std::string> columns;  // NAME=HEADER
};

using korvela::table::IsFurtherSolute;

// The further solutes' amounts given as options.
korvela::cycle::Amounts FurtherAmounts(const Options& o) {
    korvela::cycle::Amounts amounts;
    for (std::size_t i = 0; i < korvela::cycle::kSoluteCount; ++i) {
        const korvela::cycle::Solute& solute = korvela::cycle::Solutes()[i];
        if (IsFurtherSolute(solute)) {
            amounts.*solute.ppb = Number(o.further[i], "--" + std::string(solute.key), 0.0);
        }
    }
    return amounts;
}

// The plant's action levels: --limits FILE, else the user's own file, else
// the defaults; --tolerance sets the pH deviation's normal value.
korvela::cycle::Limits LimitsOf(const Options& o) {
    const auto limits =
        o.limits.empty() ? korvela::cycle::UserLimits() : korvela::cycle::ReadLimitsFile(o.limits);
    if (!limits) {
        throw korvela::table::UsageError(limits.refusal().reason);
    }
    korvela::cycle::Limits chosen = *limits;
    if (!o.tolerance.empty()) {
        const double tolerance = Number(o.tolerance, "--tolerance");
        if (const std::string problem = korvela::table::ToleranceProblem(tolerance);
            !problem.empty()) {
            throw CLI::ValidationError("--tolerance", problem);
        }
        chosen.setTolerance(tolerance);
    }
    return chosen;
}

// --agent: ammonia unless said; the refusal names the accepted forms.
korvela::cycle::Agent AgentOf(const Options& o) {
    if (o.agent.empty()) {
        return {};
    }
    const auto agent = korvela::cycle::ParseAgent(o.agent);
    if (!agent) {
        throw CLI::ValidationError("--agent", agent.refusal().reason);
    }
    return *agent;
}

// The agent of a single calculation, whose solutes it gives itself: none of
// them may be given as an amount too.
korvela::cycle::Agent AgentOfOne(const Options& o) {
    const korvela::cycle::Agent agent = AgentOf(o);
    for (std::size_t i = 0; i < agent.count; ++i) {
        const std::size_t place = agent.order[i];
        if (!o.further[place].empty()) {
            const korvela::cycle::Solute& solute = korvela::cycle::Solutes()[place];
            throw CLI::ValidationError(
                "--" + std::string(solute.key),
                korvela::table::AgentSoluteGiven(Calculation::Dose, agent, solute,
                                                 korvela::table::GivenAs::Option));
        }
    }
    return agent;
}

// The agent's solutes, one line each: "ethanolamine dose  1667 ppb".
void AgentLines(const korvela::cycle::Agent& agent, const korvela::cycle::Amounts& amounts,
                const std::string& suffix) {
    for (std::size_t i = 0; i < agent.count; ++i) {
        const korvela::cycle::Solute& solute = korvela::cycle::Solutes()[agent.order[i]];
        Line(std::string(solute.name) + suffix, FormatSignificant(amounts.*solute.ppb, 4), "ppb");
    }
}

// --ph-at, which CLI11 checked against the words.
korvela::table::PhAt PhAtOf(const Options& o) {
    return korvela::table::PhAtNamed(o.phAt).value_or(korvela::table::PhAt::Reference);
}

// The salts, amines and organic acids, named in a heading only when there
// are any, so that clean water reads as before.
std::string Besides(const korvela::cycle::Amounts& a) {
    std::string text;
    for (const korvela::cycle::Solute& solute : korvela::cycle::Solutes()) {
        const double ppb = a.*solute.ppb;
        if ((solute.kind == korvela::cycle::SoluteKind::Strong || IsFurtherSolute(solute)) &&
            ppb != 0) {
            text += ", " + std::string(solute.name) + ' ' + FormatGeneral(ppb) + " ppb";
        }
    }
    return text;
}

korvela::cycle::Amounts Water(const Options& o, const std::string& nh3) {
    korvela::cycle::Amounts water = FurtherAmounts(o);
    water.nh3Ppb = nh3.empty() ? 0.0 : Number(nh3, "--nh3");
    water.n2h4Ppb = Number(o.n2h4, "--n2h4", 0.0);
    water.co2Ppb = Number(o.co2, "--co2", 0.0);
    water.naPpb = Number(o.na, "--na", 0.0);
    water.clPpb = Number(o.cl, "--cl", 0.0);
    water.so4Ppb = Number(o.so4, "--so4", 0.0);
    return water;
}

// --compensation, as korvela-calc and Python read it.
korvela::table::ReadingCompensations Compensations(const std::string& text) {
    std::string problem;
    const auto how = korvela::table::ReadingCompensationsNamed(text, &problem);
    if (!how) {
        throw CLI::ValidationError("--compensation", problem);
    }
    return *how;
}

// The compensations given, as --compensation takes them.
std::string HowShown(const korvela::table::ReadingCompensations& how) {
    using korvela::cycle::CompensationName;
    if (how.sc == how.cc && how.cc == how.dcc) {
        return CompensationName(how.sc);
    }
    return "sc=" + CompensationName(how.sc) + ",cc=" + CompensationName(how.cc) +
           ",dcc=" + CompensationName(how.dcc);
}

// A count with its thousands grouped, as people read it: 270,336.
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

std::string Signed(double value) {
    return (value >= 0 ? "+" : "") + FormatPh(value);
}

// --column NAME=HEADER, for a column the calculation reads.
korvela::table::RunSettings RunSettingsOf(Calculation calculation, const Options& o,
                                          const std::string& command) {
    korvela::table::RunSettings options;
    options.limits = LimitsOf(o);
    options.phAt = PhAtOf(o);
    options.decimal = korvela::csv::DecimalSignNamed(o.decimal);
    options.compensation = Compensations(o.compensation);
    if (!o.temperature.empty()) {
        options.temperature = Number(o.temperature, "--temperature");
    }
    options.alpha = Number(o.alpha, "--alpha", korvela::cycle::kDefaultAlpha);
    options.agent = AgentOf(o);
    for (const std::string& map : o.columns) {
        const auto equals = map.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == map.size()) {
            throw CLI::ValidationError("--column", "\"" + map + "\" is not NAME=HEADER");
        }
        const std::string name = map.substr(0, equals);
        if (!korvela::table::ReadsColumn(calculation, name)) {
            std::string reason = command;
            reason += " reads no column ";
            reason += name;
            throw CLI::ValidationError("--column", reason);
        }
        if (!options.columns.emplace(name, map.substr(equals + 1)).second) {
            throw CLI::ValidationError("--column", name + " is mapped twice");
        }
    }
    return options;
}

void PrintSummary(Calculation calculation, const korvela::table::RunSummary& s,
                  const korvela::cycle::Limits& limits, const korvela::cycle::Agent& agent) {
    if (!s.headerLines.empty()) {
        std::cerr << "korvela-calc: skipped the lines under the header that hold no reading:";
        for (const std::string& line : s.headerLines) {
            std::cerr << " \"" << line << '"';
        }
        std::cerr << '\n';
    }
    std::cerr << "korvela-calc: " << s.rows << (s.rows == 1 ? " row: " : " rows: ") << s.computed()
              << " computed, " << s.missing << " missing, " << s.failed << " refused";
    if (s.outOfRange > 0) {
        std::cerr << ", " << s.outOfRange << " out of range (an analyser beyond its range)";
    }
    if (s.unsolved > 0) {
        std::cerr << ", " << s.unsolved << " not solved (an internal error: please report it)";
    }
    std::cerr << '\n';
    if (korvela::table::TakesAgent(calculation)) {
        std::cerr << "korvela-calc: alkalising agent: " << korvela::cycle::AgentName(agent);
        if (calculation != Calculation::Dose && !agent.isAmmonia()) {
            std::cerr << "; ph_shortcut is left empty: the analysers' formula takes the agent "
                         "for ammonia";
        }
        std::cerr << '\n';
    }
    if (calculation != Calculation::Check) {
        return;
    }
    if (s.faults > 0) {
        std::cerr << "korvela-calc: " << s.faults << (s.faults == 1 ? " row" : " rows")
                  << " with a pH meter fault (a pH no working meter shows, or one value "
                     "frozen), not judged\n";
    }
    if (!s.timed && limits.phFrozenMinutes > 0 && s.checked + s.faults > 0) {
        std::cerr << "korvela-calc: " << korvela::table::kNoTimesRead
                  << " (a column of dates that read one way only gives them)\n";
    }
    const std::string findings = korvela::table::FindingCountsText(s.findings);
    std::cerr << "korvela-calc: worst findings: "
              << (findings.empty() ? std::string("none above its normal value") : findings) << '\n';
    if (s.checked == 0) {
        std::cerr << "korvela-calc: " << korvela::table::kNoMeasuredPh << '\n';
        return;
    }
    std::cerr << "korvela-calc: measured - calculated pH over " << s.checked
              << (s.checked == 1 ? " row" : " rows") << ": median " << Signed(s.medianDeviation)
              << ", 95th percentile " << Signed(s.deviation95) << "; " << s.high << " high, "
              << s.low << " low (tolerance " << FormatGeneral(limits.tolerance()) << ")\n";
}

int RunCsvFile(Calculation calculation, const Options& o, const std::string& command) {
    const std::string& path = o.csv;
    korvela::table::RunSettings options = RunSettingsOf(calculation, o, command);
    options.clockFor = korvela::trend::RowClockFor(korvela::trend::DayOrder::Undecided);
    if (korvela::table::TemperatureUnused(calculation, options.compensation, options.phAt)) {
        if (!std::isnan(options.temperature)) {
            std::cerr << "korvela-calc: "
                      << korvela::table::UnusedTemperatureNote("--temperature", options.hints)
                      << '\n';
        }
        // A temperature beside readings taken as 25 °C values is never
        // passed over in silence.
        options.hooks.onHeader = [&options, calculation](const std::vector<std::string>& header) {
            std::vector<std::string> names;
            names.reserve(header.size());
            for (const std::string& cell : header) {
                names.emplace_back(korvela::table::ColumnName(cell));
            }
            const std::string unused = korvela::table::UnusedTemperature(
                calculation, names, options.columns, options.compensation, options.phAt);
            if (!unused.empty()) {
                std::cerr << "korvela-calc: "
                          << korvela::table::UnusedTemperatureNote(unused, options.hints) << '\n';
            }
        };
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            std::cerr << "korvela-calc: cannot open " << path << ": " << std::strerror(errno)
                      << '\n';
            return kUsage;
        }
        in = &file;
    }
    std::optional<korvela::cli::OutputFile> output;
    std::optional<korvela::cli::OutputFile> summaryJson;
    try {
        if (!o.output.empty()) {
            output.emplace(o.output);
        }
        if (!o.summaryJson.empty()) {
            summaryJson.emplace(o.summaryJson);
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kUsage;
    }
    const korvela::cli::Interrupts interrupts;
    options.cancel = interrupts.stop();
    const auto summary = korvela::table::RunCsv(
        calculation, *in, output ? output->stream() : std::cout, std::cerr, path, options);
    // A signal may also cut a read short, which then looks like the end of
    // the input.
    if (summary.cancelled || interrupts.signal() != 0) {
        // What was written stops at a row boundary and looks finished: say
        // that it is not, or, writing a file, leave none.
        std::cerr << "korvela-calc: interrupted after " << Grouped(summary.rows)
                  << (summary.rows == 1 ? " row; " : " rows; ")
                  << (output ? "nothing written to " + o.output : "the output is incomplete")
                  << '\n';
        return 128 + interrupts.signal();
    }
    std::string error;
    if (output ? !output->commit(error) : !std::cout) {
        std::cerr << "korvela-calc: " << (output ? error : "could not write the results") << '\n';
        return kRefused;
    }
    if (summaryJson) {
        summaryJson->stream() << korvela::table::SummaryJson(calculation, summary, options.limits,
                                                             options.agent);
        if (!summaryJson->commit(error)) {
            std::cerr << "korvela-calc: " << error << '\n';
            return kRefused;
        }
    }
    PrintSummary(calculation, summary, options.limits, options.agent);
    return summary.unsolved > 0 ? kInternal : summary.failed > 0 ? kRefused : 0;
}

// SC, CC and DCC at 25 °C, and where the sample is when that is elsewhere.
template <typename Result>
void Conductivities(const Result& r, double t) {
    Line("SC at 25 °C", FormatSignificant(r.at25.sc, 4), "µS/cm");
    Line("CC at 25 °C", FormatSignificant(r.at25.cc, 4), "µS/cm");
    Line("DCC at 25 °C", FormatSignificant(r.at25.dcc, 4), "µS/cm");
    if (t != korvela::cycle::kReferenceTemperatureC) {
        Line("SC " + At(t), FormatSignificant(r.atT.sc, 4), "µS/cm");
        Line("CC " + At(t), FormatSignificant(r.atT.cc, 4), "µS/cm");
        Line("DCC " + At(t), FormatSignificant(r.atT.dcc, 4), "µS/cm");
    }
}

int RunSample(const Options& o) {
    namespace cycle = korvela::cycle;
    // A sample is of conditioned water: ammonia, or an amine plant's own.
    std::string amines;
    bool conditioned = !o.nh3.empty();
    for (std::size_t i = 0; i < cycle::kSoluteCount; ++i) {
        const cycle::Solute& solute = cycle::Solutes()[i];
        if (solute.alkalising && IsFurtherSolute(solute)) {
            amines += (amines.empty() ? "--" : ", --") + std::string(solute.key);
            conditioned = conditioned || !o.further[i].empty();
        }
    }
    if (!conditioned) {
        throw CLI::RequiredError("--nh3 is required, or an amine (" + amines + "), or --csv FILE",
                                 CLI::ExitCodes::RequiredError);
    }
    const double t = Number(o.temperature, "--temperature", cycle::kReferenceTemperatureC);
    const cycle::Amounts amounts = Water(o, o.nh3);
    const auto r = cycle::Sample(amounts, t);
    std::cout << "NH3 " << FormatGeneral(amounts.nh3Ppb) << " ppb, N2H4 "
              << FormatGeneral(amounts.n2h4Ppb) << " ppb, CO2 " << FormatGeneral(amounts.co2Ppb)
              << " ppb" << Besides(amounts) << ' ' << At(t) << '\n';
    Line("pH " + At(t), FormatPh(r.ph));
    if (t != cycle::kReferenceTemperatureC) {
        Line("pH at 25 °C", FormatPh(r.ph25));
    }
    Conductivities(r, t);
    return 0;
}

int RunDose(const Options& o) {
    namespace cycle = korvela::cycle;
    const double t = Number(o.temperature, "--temperature", cycle::kReferenceTemperatureC);
    const bool at25 = !o.ph25.empty();
    const double ph = at25 ? Number(o.ph25, "--ph25") : Number(o.ph, "--ph");
    const cycle::Agent agent = AgentOfOne(o);
    const cycle::Amounts water = Water(o, {});
    const auto r =
        cycle::Dose(ph, water, t,
                    at25 ? cycle::TargetAt::Reference : cycle::TargetAt::SampleTemperature, agent);
    std::cout << "pH " << FormatGeneral(ph) << ' ' << At(at25 ? cycle::kReferenceTemperatureC : t)
              << " with N2H4 " << FormatGeneral(water.n2h4Ppb) << " ppb, CO2 "
              << FormatGeneral(water.co2Ppb) << " ppb" << Besides(water);
    if (at25 && t != cycle::kReferenceTemperatureC) {
        std::cout << ", sample " << At(t);
    }
    std::cout << '\n';
    AgentLines(agent, r.agent, " dose");
    if (at25 && t != cycle::kReferenceTemperatureC) {
        Line("pH " + At(t), FormatPh(r.ph));
    }
    Conductivities(r, t);
    return 0;
}

// The check's inputs in their places, from the single run's readings.
korvela::table::Values CheckInputs(const korvela::cycle::Measured& m, double measuredPh) {
    using korvela::table::CheckIn;
    using korvela::table::PlaceOf;
    korvela::table::Values in = korvela::table::InputFallbacks(korvela::table::Calculation::Check);
    in[PlaceOf(CheckIn::Sc)] = m.scUsCm;
    in[PlaceOf(CheckIn::Cc)] = m.ccUsCm;
    in[PlaceOf(CheckIn::Dcc)] = m.dccUsCm.value_or(korvela::table::kAbsent);
    in[PlaceOf(CheckIn::N2h4)] = m.n2h4Ppb;
    in[PlaceOf(CheckIn::Na)] = m.naPpb;
    in[PlaceOf(CheckIn::MeasuredPh)] = measuredPh;
    in[PlaceOf(CheckIn::Temperature)] = m.sc.temperatureC;
    for (const korvela::cycle::Solute& solute : korvela::cycle::Solutes()) {
        const auto k = korvela::table::AmountPlace(Calculation::Check, solute);
        if (IsFurtherSolute(solute) && k) {
            in[*k] = m.others.*solute.ppb;
        }
    }
    return in;
}

void PrintReadings(const korvela::cycle::Measured& m,
                   const korvela::table::ReadingCompensations& how, double t) {
    std::cout << "SC " << FormatGeneral(m.scUsCm) << " µS/cm, CC " << FormatGeneral(m.ccUsCm);
    if (m.dccUsCm) {
        std::cout << " µS/cm, DCC " << FormatGeneral(*m.dccUsCm);
    }
    std::cout << " µS/cm " << (how.any() ? At(t) : "at 25 °C");
    if (how.any()) {
        std::cout << " as shown, compensated as " << HowShown(how);
    }
    std::cout << ", N2H4 " << FormatGeneral(m.n2h4Ppb) << " ppb";
    std::cout << Besides({.naPpb = m.naPpb});
    std::cout << Besides(m.others) << '\n';
}

// The pH where the sample is, whenever that is not 25 °C: the pH a meter read
// there is compared with it.
void PrintImplied(const korvela::cycle::ConductivityResult& r, const korvela::cycle::Agent& agent,
                  bool dcc, double t) {
    AgentLines(agent, r.agent, "");
    Line("CO2", FormatSignificant(r.co2Ppb, 4), "ppb");
    // Without a DCC nothing is known of the strong acids, so nothing is said.
    if (dcc) {
        Line("Cl", FormatSignificant(r.clPpb, 4), "ppb");
    }
    Line("pH at 25 °C", FormatPh(r.ph));
    if (t != korvela::cycle::kReferenceTemperatureC) {
        Line("pH " + At(t), FormatPh(r.phT));
    }
    // The analysers' formula takes the agent for ammonia.
    Line("pH, shortcut",
         !agent.isAmmonia()
             ? "none (an ammonia formula; the agent is " + korvela::cycle::AgentName(agent) + ")"
         : std::isnan(r.phShortcut) ? std::string("none (SC - CC/3 is not positive)")
                                    : FormatPh(r.phShortcut));
}

// From-conductivity, and the check: what the readings imply, the measured pH
// against the one calculated where it was taken, and the findings.
int RunFromConductivity(Calculation calculation, const Options& o) {
    namespace cycle = korvela::cycle;
    cycle::Measured m{Number(o.sc, "--sc"), Number(o.cc, "--cc"), std::nullopt,
                      Number(o.n2h4, "--n2h4", 0.0), Number(o.na, "--na", 0.0)};
    if (!o.dcc.empty()) {
        m.dccUsCm = Number(o.dcc, "--dcc");
    }
    m.others = FurtherAmounts(o);
    m.agent = AgentOfOne(o);
    const korvela::table::ReadingCompensations how = Compensations(o.compensation);
    const korvela::table::PhAt phAt = PhAtOf(o);
    if (how.any() && o.temperature.empty()) {
        throw CLI::ValidationError("--compensation",
                                   "the readings' compensation is undone at their temperature: "
                                   "--temperature is needed");
    }
    if (phAt == korvela::table::PhAt::Readings && o.temperature.empty()) {
        throw CLI::ValidationError("--ph-at",
                                   "the pH is taken at the readings' temperature: "
                                   "--temperature is needed");
    }
    const double t = Number(o.temperature, "--temperature", cycle::kReferenceTemperatureC);
    m.sc = {t, how.sc};
    m.cc = {t, how.cc};
    m.dcc = {t, how.dcc};
    // Every value is checked before anything is printed.
    const korvela::table::RunSettings context{.limits = LimitsOf(o),
                                              .phAt = phAt,
                                              .compensation = how,
                                              .temperature = t,
                                              .agent = m.agent};
    m.accuracy = context.limits.accuracy;
    const double measured = o.ph.empty() ? korvela::table::kAbsent
                                         : korvela::table::CheckedMeasuredPh(Number(o.ph, "--ph"));
    if (calculation == Calculation::FromConductivity) {
        const auto r = cycle::FromConductivity(m);
        PrintReadings(m, how, t);
        PrintImplied(r, m.agent, m.dccUsCm.has_value(), t);
        return 0;
    }
    const korvela::cycle::Result<korvela::table::CheckAnswer> answer =
        korvela::table::CheckOf(CheckInputs(m, measured), context);
    const korvela::table::CheckAnswer& a = answer.value();
    PrintReadings(m, how, t);
    PrintImplied(a.implied, m.agent, m.dccUsCm.has_value(), t);
    if (!std::isnan(measured)) {
        const std::string where = a.phTemperatureC == cycle::kReferenceTemperatureC
                                      ? std::string("at 25 °C")
                                      : At(a.phTemperatureC);
        Line("pH measured", FormatPh(measured), where);
        Line("deviation", Signed(measured - a.calculatedPh),
             korvela::table::VerdictName(
                 korvela::table::VerdictOf(measured, a.calculatedPh, context.limits.tolerance())));
    }
    std::cout << korvela::table::FindingsText(a.findings, "\n") << '\n';
    return 0;
}

// What each analyser algorithm shows at 25 °C for one raw reading.
int RunCompensate(const Options& o) {
    namespace cycle = korvela::cycle;
    const double raw = Number(o.reading, "--reading");
    const double t = Number(o.temperature, "--temperature");
    const double alpha = Number(o.alpha, "--alpha", cycle::kDefaultAlpha);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        if (choice.shown) {
            const cycle::Compensation how{choice.kind, alpha};
            shown.emplace_back(cycle::CompensationLabel(how),
                               FormatSignificant(cycle::Compensate(raw, t, how).value(), 4));
        }
    }
    std::cout << "Raw reading " << FormatGeneral(raw) << " µS/cm " << At(t)
              << ", as each compensation shows it at 25 °C\n";
    for (const auto& [label, figure] : shown) {
        Line(label, figure, "µS/cm");
    }
    return 0;
}

int RunOne(Calculation calculation, const Options& o) {
    switch (calculation) {
        case Calculation::Compensate:
            return RunCompensate(o);
        case Calculation::Sample:
            return RunSample(o);
        case Calculation::Dose:
            return RunDose(o);
        case Calculation::FromConductivity:
        case Calculation::Check:
            break;
    }
    return RunFromConductivity(calculation, o);
}

// A subcommand, and the options it cannot run without unless it reads a file.
struct Command {
    CLI::App* app;
    Calculation calculation;
    CLI::Option* csv;
    std::array<CLI::Option*, 2> required;
    bool eitherRequired = false;  // one of the two is enough
};

CLI::Option* AddCsv(CLI::App* sub, Options& o) {
    auto* csv = sub->add_option("--csv", o.csv, "compute every row of FILE (- for standard input)")
                    ->option_text("FILE");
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
    return csv;
}

// --morpholine, --acetate, …: what else the water holds, from the records.
void AddFurther(CLI::App* sub, Options& o) {
    for (std::size_t i = 0; i < korvela::cycle::kSoluteCount; ++i) {
        const korvela::cycle::Solute& solute = korvela::cycle::Solutes()[i];
        if (IsFurtherSolute(solute)) {
            const bool acid = solute.kind == korvela::cycle::SoluteKind::Acid;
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
    AddFurther(sub, o);
}

void AddAgent(CLI::App* sub, Options& o, const std::string& what) {
    sub->add_option("--agent", o.agent,
                    "the plant's alkalising agent, " + what + ": one of " +
                        korvela::cycle::AgentWords() +
                        " (default nh3), or a blend by mass such as ethanolamine=5,nh3=1; a "
                        "column <agent>_ppb for each")
        ->option_text("AGENT");
}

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
    return {sample, Calculation::Sample, AddCsv(sample, o), {nullptr, nullptr}};
}

Command AddDose(CLI::App& app, Options& o) {
    auto* dose =
        app.add_subcommand("dose", "NH3 for a target pH; SC, CC and DCC of the dosed water");
    auto* ph = dose->add_option("--ph", o.ph, "target pH at the temperature")->option_text("PH");
    auto* ph25 = dose->add_option("--ph25", o.ph25,
                                  "target pH at 25 °C, as guidelines state it; the pH at the "
                                  "temperature is then a result")
                     ->option_text("PH");
    ph->excludes(ph25);
    AddAgent(dose, o, "which the dose is of");
    dose->add_option("--n2h4", o.n2h4, "hydrazine, ppb (default 0)")->option_text("PPB");
    dose->add_option("--co2", o.co2, "carbon dioxide, ppb (default 0)")->option_text("PPB");
    AddSalts(dose, o);
    dose->add_option("--temperature", o.temperature, "°C (default 25)")->option_text("C");
    return {dose, Calculation::Dose, AddCsv(dose, o), {ph, ph25}, true};
}

// The compensations as --compensation takes them, each with its name.
std::string CompensationHelp() {
    std::string help;
    for (const korvela::cycle::CompensationChoice& choice : korvela::cycle::kCompensations) {
        help += help.empty() ? "" : ", ";
        help += std::string(choice.word);
        if (choice.word != choice.name) {
            help += " (" + std::string(choice.name) + ")";
        }
    }
    return help;
}

// The algorithms compensate shows.
std::string ShownCompensations() {
    std::string names;
    for (const korvela::cycle::CompensationChoice& choice : korvela::cycle::kCompensations) {
        if (choice.shown) {
            names += names.empty() ? "" : ", ";
            names += choice.name;
        }
    }
    return names;
}

Command AddCompensate(CLI::App& app, Options& o) {
    auto* sub =
        app.add_subcommand("compensate", "what each analyser algorithm (" + ShownCompensations() +
                                             ") shows at 25 °C for a raw "
                                             "conductivity at a temperature");
    auto* reading = sub->add_option("--reading", o.reading,
                                    "raw conductivity at the temperature, "
                                    "µS/cm")
                        ->option_text("US_CM");
    auto* temperature =
        sub->add_option("--temperature", o.temperature, "of the sample in the cell, °C")
            ->option_text("C");
    sub->add_option("--alpha", o.alpha,
                    "the linear compensation's coefficient, %/°C (default " +
                        FormatGeneral(korvela::cycle::kDefaultAlpha) + ")")
        ->option_text("A");
    return {sub, Calculation::Compensate, AddCsv(sub, o), {reading, temperature}};
}

// From-conductivity's options, which the check shares.
Command AddConductivities(CLI::App* sub, Calculation calculation, Options& o) {
    auto* sc = sub->add_option("--sc", o.sc, "specific conductivity at 25 °C, µS/cm")
                   ->option_text("US_CM");
    auto* cc =
        sub->add_option("--cc", o.cc, "cation conductivity at 25 °C, µS/cm")->option_text("US_CM");
    sub->add_option("--dcc", o.dcc,
                    "degassed cation conductivity at 25 °C, µS/cm (default: not measured)")
        ->option_text("US_CM");
    AddAgent(sub, o, "which the SC gives");
    sub->add_option("--n2h4", o.n2h4, "hydrazine, ppb (default 0)")->option_text("PPB");
    sub->add_option("--na", o.na, "sodium measured, ppb (default 0)")->option_text("PPB");
    AddFurther(sub, o);
    sub->add_option("--compensation", o.compensation,
                    "how the analysers compensated the readings to 25 °C: one of " +
                        CompensationHelp() + " (" + FormatGeneral(korvela::cycle::kDefaultAlpha) +
                        " %/°C) or linear:A (A %/°C), the first the default; or "
                        "sc=…,cc=…,dcc=… each")
        ->option_text("WHAT");
    sub->add_option("--temperature", o.temperature,
                    "of the sample in the analysers' cells, °C (in a file: the column "
                    "temperature_c, or sc_, cc_, dcc_temperature_c each)")
        ->option_text("C");
    sub->add_option("--limits", o.limits,
                    "the plant's action levels and the analysers' accuracy (default: " +
                        korvela::cycle::UserLimitsPath() +
                        " where it exists, else the "
                        "defaults the README lists)")
        ->option_text("FILE");
    return {sub, calculation, AddCsv(sub, o), {sc, cc}};
}

// The options a file run takes besides --csv; every other one is for a single
// calculation.
void FileOptionsOnly(const std::vector<Command>& commands,
                     std::initializer_list<const CLI::Option*> checkOptions) {
    for (const Command& c : commands) {
        for (CLI::Option* option : c.app->get_options()) {
            const std::string& name = option->get_name();
            const bool readings = c.calculation == Calculation::FromConductivity ||
                                  c.calculation == Calculation::Check;
            const bool file =
                option == c.csv || name == "--column" || name == "--decimal" ||
                name == "--output" || name == "--summary-json" || name == "--agent" ||
                std::find(checkOptions.begin(), checkOptions.end(), option) != checkOptions.end() ||
                option == c.app->get_help_ptr() ||
                (readings &&
                 (name == "--compensation" || name == "--temperature" || name == "--limits")) ||
                (c.calculation == Calculation::Compensate && name == "--alpha");
            if (!file) {
                option->excludes(c.csv);
            }
        }
    }
}

void RequireValues(const Command& c) {
    if (c.eitherRequired) {
        if (c.required[0]->count() == 0 && c.required[1]->count() == 0) {
            throw CLI::RequiredError(c.required[0]->get_name() + " or " +
                                         c.required[1]->get_name() + " is required (or --csv FILE)",
                                     CLI::ExitCodes::RequiredError);
        }
        return;
    }
    for (CLI::Option* option : c.required) {
        if (option != nullptr && option->count() == 0) {
            throw CLI::RequiredError(option->get_name() + " is required (or --csv FILE)",
                                     CLI::ExitCodes::RequiredError);
        }
    }
}

// Runs the subcommand given, once parsed.
int RunParsed(const std::vector<Command>& commands, const Options& o) {
    const korvela::csv::DecimalSign sign = korvela::csv::DecimalSignNamed(o.decimal);
    if (sign != korvela::csv::DecimalSign::Undecided) {
        gOptionStyle = korvela::csv::StyleOf(sign);
    }
    for (const Command& c : commands) {
        if (!c.app->parsed()) {
            continue;
        }
        if (c.csv->count() > 0) {
            return RunCsvFile(c.calculation, o, c.app->get_name());
        }
        RequireValues(c);
        return RunOne(c.calculation, o);
    }
    return kUsage;
}

int Main(int argc, char** argv) {
    CLI::App app{
        "pH, conductivity and ammonia dose of water-steam cycle samples (NH3, N2H4 and CO2 "
        "in water).",
        "korvela-calc"};
    app.set_version_flag("--version", std::string("korvela-calc ") + KORVELA_VERSION);
    app.require_subcommand(1);
    app.footer(kFooter);

    Options o;
    std::vector<Command> commands{AddSample(app, o), AddDose(app, o)};
    commands.push_back(
        AddConductivities(app.add_subcommand("from-conductivity",
                                             "Cl from DCC, CO2 from CC, NH3 from SC; the pH at "
                                             "25 °C and the analysers' shortcut"),
                          Calculation::FromConductivity, o));
    const Command check = AddConductivities(
        app.add_subcommand(
            "check", "the analyser check: what SC, CC and DCC imply, against the measured pH"),
        Calculation::Check, o);
    check.app->add_option("--ph", o.ph, "measured pH (default: none), at 25 °C unless --ph-at says")
        ->option_text("PH");
    auto* phAt =
        check.app
            ->add_option("--ph-at", o.phAt,
                         "where the pH was measured: 25 (the default: the meter "
                         "compensates to 25 °C) or temperature (at the readings'; in a "
                         "file a column ph_temperature_c says it row by row)")
            ->check(CLI::IsMember(std::vector<std::string>(std::begin(korvela::table::kPhAtWords),
                                                           std::end(korvela::table::kPhAtWords))))
            ->option_text("WHERE");
    auto* tolerance =
        check.app
            ->add_option("--tolerance", o.tolerance,
                         "pH difference still ok (default: the limits' ph_deviation, 0.1)")
            ->option_text("PH");
    commands.push_back(check);
    commands.push_back(AddCompensate(app, o));
    FileOptionsOnly(commands, {tolerance, phAt});

    try {
        app.parse(argc, argv);
        return RunParsed(commands, o);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsage;
    } catch (const korvela::table::UsageError& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kUsage;
    } catch (const korvela::cycle::InputError& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kRefused;
    } catch (const korvela::cycle::SolveError& e) {
        std::cerr << "korvela-calc: internal error: " << e.what() << "; please report it\n";
        return kInternal;
    } catch (const std::exception& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
        return kRefused;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "korvela-calc: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "korvela-calc: unexpected failure\n";
    }
    return kRefused;
}
