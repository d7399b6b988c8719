#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calc/fpfault.h"

namespace korvela {

enum class Species { NH3, N2H4, CO2 };

inline constexpr std::array<Species, 3> kAllSpecies{Species::NH3, Species::N2H4, Species::CO2};

struct SpeciesEntry {
    Extended amountPpb = 0;
    // A hundred times the molar concentration: amount * 1e-6 * 100 / molar mass.
    Extended concentration = 0;
};

// The one sample the program works on, zero-filled at start-up.
struct SampleState {
    SpeciesEntry nh3;
    SpeciesEntry n2h4;
    SpeciesEntry co2;
    // The solver's hydrogen-ion estimate, in the same scaled units.
    Extended hydrogen = 0;
    Extended ph = 0;

    SpeciesEntry& entry(Species s);
    const SpeciesEntry& entry(Species s) const;
};

// Constants of one substance.
struct SpeciesInfo {
    const char* name;                         // "NH3", as the user reads it in messages
    Extended factor;                          // 1 / molar mass
    std::optional<Extended> upperLimitPpb;    // larger amounts are clamped to it
    std::optional<Extended> refusedAbovePpb;  // larger amounts are refused
    const char* clampText;                    // put into the box when the amount is clamped
    const char* negativeText;                 // put into the box when the amount was negative
    const char* emptyPrompt;                  // asks the user to fill an empty box
};

const SpeciesInfo& Info(Species s);

// A piece of text on screen that a command reads or replaces: an input box, an
// echo label, the result label or the pH box.
class TextSlot {
public:
    virtual ~TextSlot() = default;
    virtual std::string text() const = 0;
    virtual void setText(std::string_view text) = 0;
};

// A TextSlot that is just a string.
class TextBuffer final : public TextSlot {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string_view text) : text_(text) {}
    std::string text() const override { return text_; }
    void setText(std::string_view text) override { text_ = text; }

private:
    std::string text_;
};

// The "Save" command: commits the amount typed into `box`. An empty box becomes
// "0", a negative amount 0 and an amount over the limit the limit, each with the
// box rewritten. A text that is not a number, one beyond the extended range or
// the substance's refusal limit, and one whose comma may be a thousands
// separator ("1,000") are refused: the substance keeps its committed amount and
// `result` says why.
void SaveSpecies(SampleState& state, Species species, TextSlot& box, TextSlot& echo,
                 TextSlot& result);

// The "New" command: empties the box and commits 0.
void ResetSpecies(SampleState& state, Species species, TextSlot& box, TextSlot& echo,
                  TextSlot& result);

}  // namespace korvela
