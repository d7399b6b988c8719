/*
 * Turns the written form of an alkalising agent into parts by mass, and converts between ppb of
 * the agent and ppb of its solutes. ParseAgent splits the text at commas and has PartOf check each
 * piece; the first refusal ends the parse. Parts stay as written and share() scales them at each
 * use, so only their ratio matters to the amounts. `parts` is indexed by a solute's place in
 * Solutes(), while the first `count` entries of `order` say which places to visit and in what
 * order the texts name them.
 */
#include "cycle/agent.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "cycle/figures.h"

namespace korvela::cycle {
namespace {

constexpr std::string_view kBlendForm = "a blend by mass is written ethanolamine=5,nh3=1";

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

Refusal AgentRefused(const std::string& what) {
    return Refused("agent " + what + "; the agent is one of " + AgentWords() + ", or " +
                   std::string(kBlendForm));
}

// One part "ethanolamine=5" or "nh3" of a blend: the solute's place and its
// part by mass.
Result<std::pair<std::size_t, double>> PartOf(std::string_view text, bool alone) {
    const auto equals = text.find('=');
    // Without an equals sign `equals` is npos, and substr then takes the whole piece.
    const std::string word = Trimmed(text.substr(0, equals));
    const std::optional<std::size_t> place = SoluteNamed(word);
    // A solute that exists but is not alkalising is refused in the same words as an unknown one.
    if (!place || !Solutes()[*place].alkalising) {
        return AgentRefused(word.empty() ? "is empty" : "'" + word + "' is not known");
    }
    if (equals == std::string_view::npos) {
        if (!alone) {
            return AgentRefused("'" + word + "' has no part in the blend");
        }
        return std::pair{*place, 1.0};
    }
    const std::string number = Trimmed(text.substr(equals + 1));
    double part = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), part);
    // The number must fill the whole text, so "5x" is refused. from_chars also reads "inf" and
    // "nan": the negated comparison catches NaN, isfinite the infinity.
    if (ec != std::errc() || end != number.data() + number.size() || !(part > 0) ||
        !std::isfinite(part)) {
        return AgentRefused("part '" + std::string(text) + "' is not a number above 0");
    }
    return std::pair{*place, part};
}

}  // namespace

double Agent::share(std::size_t solute) const {
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += parts[order[i]];
    }
    // For ethanolamine=5,nh3=1 the shares are 5/6 and 1/6. At least one part must be above 0, or
    // this divides by zero.
    return parts[solute] / total;
}

double Agent::molarPerPpb(std::size_t solute) const {
    // One ppb is taken as 1e-6 g per litre, which the molar mass turns into moles.
    return share(solute) * 1e-6 / Solutes()[solute].molarMass;
}

Amounts Agent::amounts(double ppb) const {
    Amounts out;
    for (std::size_t i = 0; i < count; ++i) {
        out.*Solutes()[order[i]].ppb = ppb * share(order[i]);
    }
    return out;
}

std::optional<double> Agent::amountIn(const Amounts& water) const {
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += water.*Solutes()[order[i]].ppb;
    }
    constexpr double kProportion = 1e-3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t place = order[i];
        // For a 5:1 agent, 50 and 10 ppb match and give 60. With 50 and 11 the total is 61, the
        // first should be 50.83, and the gap of 0.83 exceeds the 0.061 allowed. Water with none of
        // the solutes gives 0, not nothing, since 0 > 0 is false.
        if (std::abs(water.*Solutes()[place].ppb - total * share(place)) > kProportion * total) {
            return std::nullopt;
        }
    }
    return total;
}

Amounts Agent::without(Amounts water) const {
    for (std::size_t i = 0; i < count; ++i) {
        water.*Solutes()[order[i]].ppb = 0;
    }
    return water;
}

Result<Agent> ParseAgent(std::string_view text) {
    Agent agent;
    // A default Agent is ammonia alone; left in place, it would join every blend and make "nh3"
    // seem named twice.
    agent.parts = {};
    agent.count = 0;
    const bool alone = text.find(',') == std::string_view::npos;
    std::size_t start = 0;
    // Reaching text.size() is allowed so that empty text, or the empty piece after a trailing
    // comma, still goes to PartOf and is refused.
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        const Result<std::pair<std::size_t, double>> part =
            PartOf(text.substr(start, comma - start), alone);
        if (!part) {
            return part.refusal();
        }
        const auto [place, amount] = *part;
        // Refusing repeats also keeps `count` within `order`, which has one slot for each solute.
        if (agent.parts[place] > 0) {
            return AgentRefused(std::string(Solutes()[place].key) + " is named twice");
        }
        agent.parts[place] = amount;
        agent.order[agent.count++] = place;
        start = comma + 1;
    }
    return agent;
}

std::string AgentText(const Agent& agent) {
    // A lone agent's part is dropped: "nh3=3" is written back as "nh3", which has the same share
    // of 1.
    if (agent.count == 1) {
        return std::string(Solutes()[agent.order[0]].key);
    }
    std::string text;
    for (std::size_t i = 0; i < agent.count; ++i) {
        const std::size_t place = agent.order[i];
        text += (i == 0 ? "" : ",") + std::string(Solutes()[place].key) + "=" +
                detail::FigureText(agent.parts[place]);
    }
    return text;
}

std::string AgentName(const Agent& agent) {
    std::string names;
    std::string ratio;
    for (std::size_t i = 0; i < agent.count; ++i) {
        const std::size_t place = agent.order[i];
        const bool last = i + 1 == agent.count;
        // Three solutes read "a, b and c", with their parts following as "5:2:1".
        names += (i == 0 ? "" : last ? " and " : ", ") + std::string(Solutes()[place].name);
        ratio += (i == 0 ? "" : ":") + detail::FigureText(agent.parts[place]);
    }
    return agent.count == 1 ? names : names + " " + ratio;
}

std::vector<std::string> AgentWordList() {
    std::vector<std::string> words;
    for (const Solute& solute : Solutes()) {
        // The same flag PartOf tests, so the words listed are those it accepts.
        if (solute.alkalising) {
            words.emplace_back(solute.key);
        }
    }
    return words;
}

std::string AgentWords() {
    std::string words;
    for (const std::string& word : AgentWordList()) {
        words += (words.empty() ? "" : ", ") + word;
    }
    return words;
}

}  // namespace korvela::cycle
