#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cycle/agent.h"
#include "cycle/solutes.h"
#include "table/catalogue.h"
#include "table/compensations.h"
#include "table/run.h"

// The checks of a run's arguments that more than one front end makes, and
// the sentences they say of them, each worded once. A front end passes its own
// way of naming things (an option, a keyword, a column); the rule and the
// words are these.
namespace korvela::table {

// Where a check's pH was measured, as --ph-at and ph_at= say it: at 25 °C
// (the meter compensates) or at the readings' temperature.
inline constexpr std::string_view kPhAtWords[] = {"25", "temperature"};
// Nothing for a word not among them.
std::optional<PhAt> PhAtNamed(std::string_view word);

// Why a dose's target is not one: given as the pH at the temperature (ph) and
// at 25 °C (ph25) both, or as neither; empty where it is given once.
std::string DoseTargetProblem(bool ph, bool ph25);

// Why a tolerance is no pH difference a deviation may be judged by; empty
// where it is one (0 or more).
std::string ToleranceProblem(double tolerance);

// How a caller's user gave a solute of the agent as an amount too: an option
// of the command (--ethanolamine), a keyword of Python (ethanolamine=) or a
// column of a table (ethanolamine_ppb).
enum class GivenAs { Option, Keyword, Column };

// Why a solute of the agent may not also be given: the calculation gives it
// itself.
std::string AgentSoluteGiven(Calculation calculation, const cycle::Agent& agent,
                             const cycle::Solute& solute, GivenAs given);

// The first of `keys` (solutes' keys: "morpholine") that names a solute of
// the agent, said as AgentSoluteGiven says it; empty where none does.
std::string AgentSolutesGiven(Calculation calculation, const cycle::Agent& agent,
                              std::span<const std::string> keys, GivenAs given);

// Whether readings taken as 25 °C values leave the readings' temperature
// unused: a from-conductivity's or a check's, unless the check's pH was
// measured at that temperature. `phAtTemperature`: the caller returns the pH
// at the readings' temperature too (Python's arrays do for
// from-conductivity), which uses it.
bool TemperatureUnused(Calculation calculation, const ReadingCompensations& compensation, PhAt phAt,
                       bool phAtTemperature = false);

// What is said of a temperature left unused, `temperature` naming it (a
// column, or the caller's hint), `hints` saying how the compensation is
// given.
std::string UnusedTemperatureNote(std::string_view temperature, const Hints& hints);

}  // namespace korvela::table
