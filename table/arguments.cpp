// The checks of a run's arguments that more than one front end makes.
#include "table/arguments.h"

#include <algorithm>

#include "table/rows.h"

namespace korvela::table {

// Matches exactly, by position: the first word is Reference and the second Readings, so reordering
// kPhAtWords would swap their meaning.
std::optional<PhAt> PhAtNamed(std::string_view word) {
    if (word == kPhAtWords[0]) {
        return PhAt::Reference;
    }
    if (word == kPhAtWords[1]) {
        return PhAt::Readings;
    }
    return std::nullopt;
}

std::string DoseTargetProblem(bool ph, bool ph25) {
    // Exactly one target is right, so equal flags cover both mistakes: two targets and none.
    if (ph != ph25) {
        return {};
    }
    return std::string("dose takes its target from ph or from ph25 (at 25 °C), ") +
           (ph ? "not from both" : "one of them");
}

// Asking for `>= 0`, not refusing `< 0`, also turns away NaN, which fails every comparison. Zero
// passes.
std::string ToleranceProblem(double tolerance) {
    return tolerance >= 0 ? std::string() : std::string("a pH difference of 0 or more is needed");
}

// For morpholine the column wording names morpholine_ppb, the option wording --morpholine and the
// keyword wording morpholine=. The keyword's sentence stands after the switch, so every path
// returns one.
std::string AgentSoluteGiven(Calculation calculation, const cycle::Agent& agent,
                             const cycle::Solute& solute, GivenAs given) {
    const std::string key(solute.key);
    const std::string agentText = cycle::AgentText(agent);
    switch (given) {
        case GivenAs::Column:
            return AmountColumn(solute) + " is an input column, and " + std::string(solute.name) +
                   " is part of the agent " + agentText + ", which the " +
                   std::string(CommandName(calculation)) +
                   " gives: drop the column, or name another agent";
        case GivenAs::Option:
            return key + " is part of the agent " + agentText +
                   ", which the calculation gives: drop --" + key + ", or name another agent";
        case GivenAs::Keyword:
            break;
    }
    return key + "= is part of the agent " + agentText + ", which the calculation gives: drop " +
           key + "=, or name another agent";
}

std::string AgentSolutesGiven(Calculation calculation, const cycle::Agent& agent,
                              std::span<const std::string> keys, GivenAs given) {
    // The agent's order, not that of `keys`, decides which solute is named when several match, and
    // one is reported at a time. `order` holds indexes into cycle::Solutes().
    for (std::size_t i = 0; i < agent.count; ++i) {
        const cycle::Solute& solute = cycle::Solutes()[agent.order[i]];
        if (std::find(keys.begin(), keys.end(), solute.key) != keys.end()) {
            return AgentSoluteGiven(calculation, agent, solute, given);
        }
    }
    return {};
}

bool TemperatureUnused(Calculation calculation, const ReadingCompensations& compensation, PhAt phAt,
                       bool phAtTemperature) {
    // Any compensation puts the temperature to use. Beyond that, from-conductivity looks only at
    // phAtTemperature and a check only at phAt. The other calculations answer false whatever is
    // passed.
    switch (calculation) {
        case Calculation::FromConductivity:
            return !compensation.any() && !phAtTemperature;
        case Calculation::Check:
            return !compensation.any() && phAt != PhAt::Readings;
        case Calculation::Sample:
        case Calculation::Dose:
        case Calculation::Compensate:
            break;
    }
    return false;
}

// `temperature` opens the sentence as it stands, so it should read as a subject, such as
// temperature_c.
std::string UnusedTemperatureNote(std::string_view temperature, const Hints& hints) {
    std::string note(temperature);
    note +=
        " is not used: the readings are taken as 25 °C values (say how they were "
        "compensated with ";
    note += hints.compensation;
    note += ')';
    return note;
}

}  // namespace korvela::table
