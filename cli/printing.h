#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "table/compensations.h"

// How korvela-calc prints a single calculation for people: a label, its
// figure and unit on a line, the labels in one column.
namespace korvela::cli {

void Line(std::string_view label, const std::string& value, std::string_view unit = {});

// "at 45 °C".
std::string At(double temperatureC);

// A count with its thousands grouped, as people read it: 270,336.
std::string Grouped(std::uint64_t n);

// The salts, amines and organic acids, named in a heading only when there
// are any, so that clean water reads as before: ", Cl 10 ppb".
std::string Besides(const cycle::Amounts& a);

// SC, CC and DCC at 25 °C, and where the sample is when that is elsewhere.
// The pH at the sample's temperature, above 100 °C with neutral water's
// beside it.
void PhLine(double t, double ph, double phNeutral);
// What the figures say where a fit is used beyond its range; nothing where
// every fit holds.
void ExtrapolatedLine(double aboveC, double temperatureC);
void ConductivityLines(const cycle::Conductivities& at25, const cycle::Conductivities& atT,
                       double t);

// The agent's solutes, one line each: "ethanolamine dose  1667 ppb".
void AgentLines(const cycle::Agent& agent, const cycle::Amounts& amounts,
                const std::string& suffix);

// The compensations given, as --compensation takes them.
std::string HowShown(const table::ReadingCompensations& how);

}  // namespace korvela::cli
