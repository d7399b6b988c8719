/*
 * Exercises saving and resetting one substance's amount through plain text buffers standing for
 * the input box, the echo and the result line. A test builds its own state and buffers, calls
 * SaveSpecies or ResetSpecies, then checks both the buffers and the stored entry. Input falls into
 * three groups: accepted as typed, corrected in the box, or refused with a message while the
 * earlier amount stays. A successful save also sets the shared hydrogen value to 1, whereas a
 * reset leaves it alone, so tests that check it set it beforehand.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "calc/sample.h"

namespace korvela {
namespace {

struct SaveCase {
    Species species;
    const char* typed;
    const char* box;  // the box's text afterwards
    // Right-aligned to seven characters with one decimal; longer numbers widen it, as 250000000.0
    // does.
    const char* echo;
    Extended amount;
};

TEST(SaveSpecies, CommitsCorrectsAndEchoes) {
    // Corrections differ by substance. A negative amount empties the NH3 box but puts "0" in the
    // others. Above its limit NH3 drops to 2.5E8 and CO2 to 17199, while text exactly at the limit
    // stays as typed. A comma serves as the decimal mark, so "12,25" is 12.25, echoed as 12.3
    // because the half rounds up. Three digits after a comma pass only behind a leading zero here,
    // as in "0,125". Blanks count as zero and remain in the box, but an empty box becomes "0".
    const SaveCase cases[] = {
        {Species::NH3, "", "0", "    0.0", 0},
        {Species::NH3, "-5", "", "    0.0", 0},
        {Species::N2H4, "-5", "0", "    0.0", 0},
        {Species::CO2, "-5", "0", "    0.0", 0},
        {Species::NH3, "-0", "-0", "    0.0", 0},
        {Species::NH3, "3E8", "2.5E8", "250000000.0", 2.5e8L},
        {Species::NH3, "2.5E8", "2.5E8", "250000000.0", 2.5e8L},
        {Species::NH3, "2.5e8", "2.5e8", "250000000.0", 2.5e8L},
        {Species::CO2, "17200", "17199", "17199.0", 17199},
        {Species::CO2, "17199", "17199", "17199.0", 17199},
        {Species::CO2, "1e300", "17199", "17199.0", 17199},
        {Species::N2H4, "1e9", "1e9", "1000000000.0", 1e9L},
        {Species::N2H4, "12.25", "12.25", "   12.3", 12.25L},
        {Species::CO2, " 12", " 12", "   12.0", 12},
        {Species::NH3, "1000,5 ", "1000,5 ", " 1000.5", 1000.5L},
        {Species::NH3, "1,5", "1,5", "    1.5", 1.5L},
        {Species::CO2, "0,125", "0,125", "    0.1", 0.125L},
        {Species::N2H4, "12,25", "12,25", "   12.3", 12.25L},
        {Species::CO2, "1,0000", "1,0000", "    1.0", 1},
        {Species::N2H4, "0,500", "0,500", "    0.5", 0.5L},
        {Species::N2H4, "   ", "   ", "    0.0", 0},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(std::string(Info(c.species).name) + " typed \"" + c.typed + "\"");
        SampleState state;
        // Any value other than 1 works here; it lets the last check prove that the save overwrote
        // it.
        state.hydrogen = 3e-7L;
        // Echo and result start with stale text, so a save that failed to write them would show.
        TextBuffer box(c.typed), echo("old"), result("Result =");
        SaveSpecies(state, c.species, box, echo, result);
        EXPECT_EQ(box.text(), c.box);
        EXPECT_EQ(echo.text(), c.echo);
        EXPECT_EQ(result.text(), "");
        EXPECT_EQ(state.entry(c.species).amountPpb, c.amount);
        // Negative zero compares equal to 0, so the amount check alone would let "-0" store a
        // signed zero.
        EXPECT_FALSE(std::signbit(state.entry(c.species).amountPpb));
        EXPECT_EQ(state.hydrogen, 1);
    }
}

// ((amount * 1e-6) * 100) / molar mass, a hundred times mol/L.
TEST(SaveSpecies, StoresScaledMolarConcentration) {
    struct {
        Species species;
        Extended molarMass;
    } const cases[] = {{Species::NH3, 17.0304L}, {Species::N2H4, 32}, {Species::CO2, 43.9988L}};
    for (const auto& c : cases) {
        SampleState state;
        TextBuffer box("1000"), echo, result;
        SaveSpecies(state, c.species, box, echo, result);
        const Extended expected = 1000e-6L * 100 / c.molarMass;
        // Comparing the ratio with 1 makes the tolerance relative, whatever the size of the
        // concentration. For N2H4 the expected value is 0.1 / 32 = 0.003125.
        EXPECT_NEAR(static_cast<double>(state.entry(c.species).concentration / expected), 1.0,
                    1e-15)
            << Info(c.species).name;
    }
}

// Each factor is the extended quotient 1 / (molar mass as an extended real).
TEST(SaveSpecies, FactorsAreExtendedQuotients) {
    EXPECT_EQ(Info(Species::NH3).factor, 1.0L / 17.0304L);
    // 1/32 is a power of two, so this factor is exact in binary and can be written as a plain
    // decimal.
    EXPECT_EQ(Info(Species::N2H4).factor, 0.03125L);
    EXPECT_EQ(Info(Species::CO2).factor, 1.0L / 43.9988L);
    // Scaling by 2^69 moves the factor between 2^63 and 2^64, where a 64-bit significand is a
    // whole number, so the comparison covers its last bit.
    EXPECT_EQ(std::ldexp(Info(Species::CO2).factor, 69), 13416179767600608464.0L);
}

struct RefusalCase {
    Species species;
    const char* typed;
    const char* message;
};

TEST(SaveSpecies, RefusesTextThatIsNotANumberAndKeepsTheCommittedAmount) {
    // N2H4 above 1e9 is refused, not lowered to the limit as NH3 and CO2 are. An exponent too
    // large to represent is refused even when negative, although "-5" is corrected. A comma before
    // exactly three digits is ambiguous after a nonzero whole part: "1,000" could mean 1 or 1000.
    const RefusalCase cases[] = {
        {Species::NH3, "12abc", "NH3: not a number"},
        {Species::NH3, "1.2.3", "NH3: not a number"},
        {Species::N2H4, "abc", "N2H4: not a number"},
        {Species::CO2, "--5", "CO2: not a number"},
        {Species::CO2, "1e", "CO2: not a number"},
        {Species::N2H4, "1e99999", "N2H4: out of range"},
        {Species::NH3, "-1e99999", "NH3: out of range"},
        {Species::N2H4, "1.000000001e9", "N2H4: out of range"},
        {Species::N2H4, "1e12", "N2H4: out of range"},
        {Species::N2H4, "1e4932", "N2H4: out of range"},
        {Species::NH3, "1,000", "NH3: ambiguous comma"},
        {Species::N2H4, "25,000", "N2H4: ambiguous comma"},
        {Species::CO2, " 250,000 ", "CO2: ambiguous comma"},
        {Species::NH3, "-1,000", "NH3: ambiguous comma"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.typed);
        SampleState state;
        // Committing 500 first gives the refusal something nonzero to preserve; from a fresh
        // state, an entry wrongly cleared to zero would go unnoticed.
        TextBuffer box("500"), echo, result;
        SaveSpecies(state, c.species, box, echo, result);
        // Held by value, so the second save cannot alter what the entry is compared with.
        const SpeciesEntry committed = state.entry(c.species);

        box.setText(c.typed);
        SaveSpecies(state, c.species, box, echo, result);
        EXPECT_EQ(result.text(), c.message);
        EXPECT_EQ(box.text(), c.typed);
        EXPECT_EQ(echo.text(), "  500.0");
        EXPECT_EQ(state.entry(c.species).amountPpb, committed.amountPpb);
        EXPECT_EQ(state.entry(c.species).concentration, committed.concentration);
    }
}

TEST(ResetSpecies, ClearsTheBoxAndCommitsZeroButKeepsTheEstimate) {
    for (Species s : kAllSpecies) {
        SampleState state;
        TextBuffer box("1000"), echo, result;
        SaveSpecies(state, s, box, echo, result);
        // Set after the save, which would otherwise replace it with 1.
        state.hydrogen = 4e-8L;
        result.setText("Absent some data ");

        ResetSpecies(state, s, box, echo, result);
        // A reset leaves the box empty, whereas saving an empty box writes "0" into it.
        EXPECT_EQ(box.text(), "");
        EXPECT_EQ(echo.text(), "    0.0");
        EXPECT_EQ(result.text(), "");
        EXPECT_EQ(state.entry(s).amountPpb, 0);
        EXPECT_EQ(state.entry(s).concentration, 0);
        EXPECT_EQ(state.hydrogen, 4e-8L);
    }
}

// A Save commits its own substance and leaves the others as they were.
TEST(SampleState, ASaveChangesItsOwnSubstanceOnly) {
    for (const Species saved : {Species::NH3, Species::N2H4, Species::CO2}) {
        SCOPED_TRACE(Info(saved).name);
        SampleState state;
        TextBuffer box("1000"), echo, result;
        SaveSpecies(state, saved, box, echo, result);
        for (const Species other : {Species::NH3, Species::N2H4, Species::CO2}) {
            // 1000 lies below every substance's limit, so the same text is stored unchanged for
            // all three.
            EXPECT_EQ(state.entry(other).amountPpb, other == saved ? 1000 : 0) << Info(other).name;
        }
    }
    // Reads the named fields directly, tying them to the entries that the loop above reached
    // through entry().
    SampleState state;
    TextBuffer box("17"), echo, result;
    SaveSpecies(state, Species::CO2, box, echo, result);
    EXPECT_EQ(state.co2.amountPpb, 17);
    EXPECT_EQ(state.nh3.amountPpb + state.n2h4.amountPpb, 0);
}

}  // namespace
}  // namespace korvela
