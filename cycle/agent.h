#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/result.h"
#include "cycle/solutes.h"

// The plant's alkalising agent: ammonia, an amine, or a blend of them by
// mass. The dose and the readings' reverse give the agent in its blend's
// proportions.
namespace korvela::cycle {

struct Agent {
    // Each solute's part of the agent by mass, as the blend was written (5
    // and 1 for "ethanolamine=5,nh3=1"); 0 for a solute not in it. Ammonia
    // alone unless said otherwise.
    std::array<double, kSoluteCount> parts = {1};
    // The agent's solutes' places in Solutes(), in the order they were named.
    std::array<std::size_t, kSoluteCount> order = {0};
    std::size_t count = 1;

    bool isAmmonia() const { return count == 1 && order[0] == 0; }
    // Whether the solute at a place in Solutes() is part of the agent.
    bool holds(std::size_t solute) const { return parts.at(solute) > 0; }
    // A solute's share of the agent's mass, 0 to 1.
    double share(std::size_t solute) const;
    // The solute's mol/L in one ppb of the agent.
    double molarPerPpb(std::size_t solute) const;
    // The amounts `ppb` of the agent holds.
    Amounts amounts(double ppb) const;
    // How much of the agent `water` holds, ppb: the sum of its solutes there,
    // where they stand in the agent's proportions (to a thousandth of the
    // sum); nothing where they do not, as the agent then cannot have brought
    // them alone.
    std::optional<double> amountIn(const Amounts& water) const;
    // `water` with none of the agent's solutes: what a dose of it is added to.
    Amounts without(Amounts water) const;
    bool operator==(const Agent&) const = default;
};

// "nh3", "ethanolamine", or a blend by mass as "ethanolamine=5,nh3=1"; the
// refusal names what is wrong and the accepted forms.
Result<Agent> ParseAgent(std::string_view text);
// The agent as ParseAgent reads it back: "nh3", "ethanolamine=5,nh3=1".
std::string AgentText(const Agent& agent);
// The agent as messages name it: "NH3", "ethanolamine", "ethanolamine and NH3
// 5:1".
std::string AgentName(const Agent& agent);

// The words ParseAgent takes alone, in the records' order; and as a list
// for a message: "nh3, morpholine, …".
std::vector<std::string> AgentWordList();
std::string AgentWords();

}  // namespace korvela::cycle
