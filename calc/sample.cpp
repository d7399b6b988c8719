#include "calc/sample.h"

#include "calc/numtext.h"

namespace korvela {
namespace {

// 1 / 17.0304 correctly rounded, and 1 / 43.9988 worked out from 43.9988 first
// rounded to extended precision (one unit in the last place below the correctly
// rounded quotient). Hex literals keep them independent of the rounding mode.
constexpr Extended kFactorNH3 = 0xf082d68930018a0ep-68L;
constexpr Extended kFactorN2H4 = 0.03125L;
constexpr Extended kFactorCO2 = 0xba2fd86aaa9df4d0p-69L;

// 1 ppb is 1 µg/kg, so more than 1e9 ppb hydrazine is more than the whole
// sample: refused rather than worked into a meaningless pH.
const std::array<SpeciesInfo, 3> kSpeciesInfo{{
    {"NH3", kFactorNH3, 2.5e8L, std::nullopt, "2.5E8", "",
     "Please, input data of ammonia\ror press button Save or New"},
    {"N2H4", kFactorN2H4, std::nullopt, 1e9L, "", "0",
     "Please, input Hidrazine data\ror press button save"},
    {"CO2", kFactorCO2, 17199.0L, std::nullopt, "17199", "0",
     "Please, input Carbon Dioxide data\ror press button save"},
}};

constexpr Extended kMicro = 1e-6L;
constexpr Extended kScale = 100;
constexpr int kEchoWidth = 7;
constexpr int kEchoDecimals = 1;

void Commit(SampleState& state, Species species, Extended amount, TextSlot& echo,
            TextSlot& result) {
    SpeciesEntry& entry = state.entry(species);
    entry.amountPpb = amount;
    entry.concentration = ((amount * kMicro) * kScale) * Info(species).factor;
    echo.setText(FormatFixed(amount, kEchoWidth, kEchoDecimals));
    result.setText("");
}

}  // namespace

SpeciesEntry& SampleState::entry(Species s) {
    switch (s) {
        case Species::NH3:
            return nh3;
        case Species::N2H4:
            return n2h4;
        case Species::CO2:
            break;
    }
    return co2;
}

const SpeciesEntry& SampleState::entry(Species s) const {
    return const_cast<SampleState*>(this)->entry(s);
}

const SpeciesInfo& Info(Species s) {
    return kSpeciesInfo[static_cast<std::size_t>(s)];
}

void SaveSpecies(SampleState& state, Species species, TextSlot& box, TextSlot& echo,
                 TextSlot& result) {
    const SpeciesInfo& info = Info(species);
    state.hydrogen = 1;
    const std::string text = box.text();
    const ReadResult read = ReadNumber(text);
    if (!IsWholeNumber(text, read)) {
        const char* why =
            read.ec == std::errc::result_out_of_range ? ": out of range" : ": not a number";
        result.setText(std::string(info.name) + why);
        return;
    }
    if (IsThousandsComma(text)) {
        result.setText(std::string(info.name) + ": ambiguous comma");
        return;
    }
    if (info.refusedAbovePpb && read.value > *info.refusedAbovePpb) {
        result.setText(std::string(info.name) + ": out of range");
        return;
    }
    // Adding zero turns a typed "-0" into +0, so it never shows as "-0.0".
    Extended amount = read.value + 0;
    if (text.empty()) {
        box.setText("0");
        amount = 0;
    }
    if (amount < 0) {
        amount = 0;
        box.setText(info.negativeText);
    }
    if (info.upperLimitPpb && amount > *info.upperLimitPpb) {
        amount = *info.upperLimitPpb;
        box.setText(info.clampText);
    }
    Commit(state, species, amount, echo, result);
}

void ResetSpecies(SampleState& state, Species species, TextSlot& box, TextSlot& echo,
                  TextSlot& result) {
    box.setText("");
    Commit(state, species, 0, echo, result);
}

}  // namespace korvela
