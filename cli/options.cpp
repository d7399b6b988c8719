// korvela-calc's options, read into what the library takes.
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "csv/csv.h"
#include "cycle/compensation.h"
#include "table/arguments.h"

namespace korvela::cli {

// Turns the options' texts into numbers, amounts, limits, an agent and a file run's settings, and
// throws where a text does not read. Numbers go through number(), which returns the parsed value;
// the fallback stands in only for an empty text, so a malformed one is refused even where there is
// a default. Values with a narrower range are then checked by the reader that asked for them, as
// AlphaOf and LimitsOf do. RunSettingsOf calls the other readers for a file run, and the first
// refusal ends it with no settings returned.
double Options::number(const std::string& text, const std::string& option,
                       std::optional<double> fallback) const {
    using csv::ParsedNumber;
    const ParsedNumber parsed = csv::ParseNumber(text, numbers);
    if (parsed.status == ParsedNumber::Status::Ok) {
        return parsed.value;
    }
    if (parsed.status == ParsedNumber::Status::Empty) {
        if (fallback) {
            return *fallback;
        }
        throw CLI::ValidationError(option, std::string(csv::TypedNumberProblem(parsed.status)));
    }
    std::string problem = "\"" + csv::Printable(text) + "\" is " +
                          std::string(csv::TypedNumberProblem(parsed.status));
    if (parsed.status == ParsedNumber::Status::NotANumber) {
        problem += " (" + csv::NumberAccepted(numbers) + ")";
    }
    throw CLI::ValidationError(option, problem);
}

cycle::Amounts FurtherAmounts(const Options& o, double notGiven) {
    cycle::Amounts amounts;
    for (std::size_t i = 0; i < cycle::kSoluteCount; ++i) {
        const cycle::Solute& solute = cycle::Solutes()[i];
        // The same index i serves o.further and Solutes(), so both must keep the records' order.
        // Solutes that are not further ones are skipped and stay as Amounts initialises them;
        // Water fills some of those by name.
        if (table::IsFurtherSolute(solute)) {
            amounts.*solute.ppb = o.number(o.further[i], "--" + std::string(solute.key), notGiven);
        }
    }
    return amounts;
}

cycle::Amounts Water(const Options& o, const std::string& nh3) {
    cycle::Amounts water = FurtherAmounts(o);
    // The ammonia text comes from the caller, not from o. Its empty case is settled here because
    // number() gets no fallback for it.
    water.nh3Ppb = nh3.empty() ? 0.0 : o.number(nh3, "--nh3");
    water.n2h4Ppb = o.number(o.n2h4, "--n2h4", 0.0);
    water.co2Ppb = o.number(o.co2, "--co2", 0.0);
    water.naPpb = o.number(o.na, "--na", 0.0);
    water.clPpb = o.number(o.cl, "--cl", 0.0);
    water.so4Ppb = o.number(o.so4, "--so4", 0.0);
    return water;
}

cycle::Limits LimitsOf(const Options& o) {
    const auto limits = o.limits.empty() ? cycle::UserLimits() : cycle::ReadLimitsFile(o.limits);
    if (!limits) {
        // The refused file may be the user's own, with no --limits given, so the reason goes out
        // without an option's name.
        throw table::UsageError(limits.refusal().reason);
    }
    cycle::Limits chosen = *limits;
    if (!o.tolerance.empty()) {
        const double tolerance = o.number(o.tolerance, "--tolerance");
        // The tolerance is checked before it is set, so a refused value never enters the limits.
        // It overrides the one the file or the defaults gave.
        if (const std::string problem = table::ToleranceProblem(tolerance); !problem.empty()) {
            throw CLI::ValidationError("--tolerance", problem);
        }
        chosen.setTolerance(tolerance);
    }
    return chosen;
}

cycle::Agent AgentOf(const Options& o) {
    if (o.agent.empty()) {
        return {};
    }
    const auto agent = cycle::ParseAgent(o.agent);
    if (!agent) {
        throw CLI::ValidationError("--agent", agent.refusal().reason);
    }
    return *agent;
}

cycle::Agent AgentOfOne(const Options& o) {
    const cycle::Agent agent = AgentOf(o);
    for (std::size_t i = 0; i < agent.count; ++i) {
        const std::size_t place = agent.order[i];
        // The text is tested, not its value: an agent's solute given as 0 is refused too.
        // agent.order holds places that index both o.further and Solutes().
        if (!o.further[place].empty()) {
            const cycle::Solute& solute = cycle::Solutes()[place];
            throw CLI::ValidationError("--" + std::string(solute.key),
                                       table::AgentSoluteGiven(table::Calculation::Dose, agent,
                                                               solute, table::GivenAs::Option));
        }
    }
    return agent;
}

double AlphaOf(const Options& o) {
    // The default passes the same range check as a given value.
    const double alpha = o.number(o.alpha, "--alpha", cycle::kDefaultAlpha);
    if (const std::string problem = cycle::AlphaProblem(alpha); !problem.empty()) {
        throw CLI::ValidationError("--alpha", problem);
    }
    return alpha;
}

table::PhAt PhAtOf(const Options& o) {
    // A name that is not known, an empty one included, falls back to Reference without a refusal.
    return table::PhAtNamed(o.phAt).value_or(table::PhAt::Reference);
}

table::ReadingCompensations Compensations(const std::string& text) {
    std::string problem;
    const auto how = table::ReadingCompensationsNamed(text, &problem);
    if (!how) {
        throw CLI::ValidationError("--compensation", problem);
    }
    return *how;
}

table::RunSettings RunSettingsOf(table::Calculation calculation, const Options& o,
                                 const std::string& command) {
    table::RunSettings settings;
    settings.limits = LimitsOf(o);
    settings.phAt = PhAtOf(o);
    settings.decimal = csv::DecimalSignNamed(o.decimal);
    settings.compensation = Compensations(o.compensation);
    // Unlike the single calculation, a file run does not put 25 °C in for a temperature not given:
    // the setting keeps its initial value.
    if (!o.temperature.empty()) {
        settings.temperature = o.number(o.temperature, "--temperature");
    }
    settings.alpha = AlphaOf(o);
    settings.agent = AgentOf(o);
    // --column NAME=HEADER, for a column the calculation reads.
    for (const std::string& map : o.columns) {
        const auto equals = map.find('=');
        // The first '=' divides, so a header may hold further ones: "x=a=b" maps x to "a=b".
        // Neither side may be empty: "=a" has its sign at 0, and in "x=" the sign is at 1, so
        // equals + 1 is 2, the text's size.
        if (equals == std::string::npos || equals == 0 || equals + 1 == map.size()) {
            throw CLI::ValidationError("--column",
                                       "\"" + csv::Printable(map) + "\" is not NAME=HEADER");
        }
        const std::string name = map.substr(0, equals);
        if (!table::ReadsColumn(calculation, name)) {
            std::string reason = command;
            reason += " reads no column ";
            reason += name;
            throw CLI::ValidationError("--column", reason);
        }
        // emplace keeps an earlier entry and reports false, so a second mapping of a name is
        // refused even where it repeats the same header.
        if (!settings.columns.emplace(name, map.substr(equals + 1)).second) {
            throw CLI::ValidationError("--column", name + " is mapped twice");
        }
    }
    return settings;
}

}  // namespace korvela::cli
