/*
 * Drives the Execute command through a desk that holds one sample's state together with its text
 * boxes and labels. Saved amounts feed the solver, and the command then answers in one of three
 * ways: nothing on success, the first species whose box is empty, or a thrown fault. The tests
 * check that answer together with what is left in the state and on the labels, since the last two
 * outcomes must leave the shown pH alone. The conversion from estimate to pH is also called
 * directly.
 */
#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "calc/execute.h"
#include "calc/solver.h"
#include "calc_fixture.h"

namespace korvela {
namespace {

using testing::Desk;

TEST(ExecuteCalculation, ShowsThePhAndEmptiesTheResultLabel) {
    Desk desk;
    desk.saveAll("1000", "0", "0");
    desk.result.setText("Result =");
    EXPECT_EQ(desk.execute(), std::nullopt);
    EXPECT_EQ(desk.ph.text(), "9.39");
    EXPECT_EQ(desk.result.text(), "");
    // Exact equality on purpose: the state keeps the unrounded pH of the final stored estimate,
    // while the box shows two decimals.
    EXPECT_EQ(desk.state.ph, PhFromHydrogen(desk.state.hydrogen));
}

TEST(ExecuteCalculation, AnEmptyBoxIsReportedAndNothingElseChanges) {
    for (Species empty : kAllSpecies) {
        Desk desk;
        desk.saveAll("1000", "100", "1000");
        desk.execute();
        // The reset empties the box. The snapshot comes after it, so that only changes made by the
        // second Execute can fail the comparisons.
        ResetSpecies(desk.state, empty, desk.boxOf(empty), desk.echo[0], desk.result);
        const SampleState before = desk.state;

        EXPECT_EQ(desk.execute(), empty);
        EXPECT_EQ(desk.result.text(), "Absent some data ");
        EXPECT_EQ(desk.ph.text(), "9.06");
        EXPECT_EQ(desk.state.hydrogen, before.hydrogen);
        EXPECT_EQ(desk.state.ph, before.ph);
    }
}

TEST(ExecuteCalculation, NamesTheFirstEmptyBox) {
    Desk desk;
    desk.boxOf(Species::NH3).setText("5");
    EXPECT_EQ(desk.execute(), Species::N2H4);
    // The other two boxes are still empty here, so the answer moves back to NH3 by order alone.
    desk.boxOf(Species::NH3).setText("");
    EXPECT_EQ(desk.execute(), Species::NH3);
}

// Text typed but never saved counts only as "not empty": the saved
// concentrations (all zero in a fresh program) are what the solver uses.
TEST(ExecuteCalculation, BeforeAnySaveShowsPureWater) {
    Desk desk;
    for (TextBuffer& box : desk.box) {
        box.setText("1000");
    }
    EXPECT_EQ(desk.execute(), std::nullopt);
    EXPECT_EQ(desk.ph.text(), "7.00");
    EXPECT_EQ(desk.result.text(), "");
}

// A flag left over from earlier work is not this command's fault.
TEST(ExecuteCalculation, IgnoresFlagsRaisedBeforeIt) {
    Desk desk;
    desk.saveAll("100", "10", "5000");
    // Floating-point flags stay set until something clears them, so a command that only tested
    // them after solving would throw here.
    std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    EXPECT_EQ(desk.execute(), std::nullopt);
    EXPECT_EQ(desk.ph.text(), "5.36");
}

struct FaultCase {
    const char* name;
    // A plain function pointer would not do, because the case with the NaN uses a lambda that
    // captures.
    std::function<void(SampleState&)> spoil;
    const char* message;
};

// A fault ends the command: the pH, both labels and the last completed
// estimate stay as they were. Runs at -O0 and -O2 through the two presets.
TEST(ExecuteCalculation, FaultsLeaveEverythingAsItWas) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    // In the first case the estimate 2^4000 still fits an 80-bit extended, but its sixth power,
    // 2^24000, passes the limit near 2^16384. A quiet NaN goes through plain sums without raising
    // a flag, yet must be reported. Two infinities of opposite effect give infinity minus
    // infinity, which is invalid.
    const FaultCase cases[] = {
        {"estimate whose sixth power overflows",
         [](SampleState& s) { s.hydrogen = std::ldexp(Extended{1}, 4000); }, kOverflow},
        {"concentration that is not a number", [nan](SampleState& s) { s.nh3.concentration = nan; },
         kInvalidOperation},
        {"infinite concentrations that cancel",
         [](SampleState& s) {
             s.nh3.concentration = std::numeric_limits<Extended>::infinity();
             s.co2.concentration = std::numeric_limits<Extended>::infinity();
         },
         kInvalidOperation},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.saveAll("1000", "0", "0");
        desk.execute();
        desk.result.setText("Result =");
        c.spoil(desk.state);
        // Taken after the spoiling, so the damaged estimate itself is what must survive: the
        // command may not tidy it up.
        const SampleState before = desk.state;
        try {
            desk.execute();
            ADD_FAILURE() << "expected a fault";
        } catch (const ArithmeticFault& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(desk.result.text(), "Result =");
        EXPECT_EQ(desk.ph.text(), "9.39");
        EXPECT_EQ(desk.state.ph, before.ph);
        EXPECT_EQ(desk.state.hydrogen, before.hydrogen);
    }
}

TEST(PhFromHydrogen, FaultsOnEstimatesThatAreNotPositive) {
    // Minus zero compares equal to zero and so counts as a division by zero, not as a negative
    // estimate.
    const struct {
        Extended h;
        const char* message;
    } cases[] = {{0, kDivisionByZero},
                 {-0.0L, kDivisionByZero},
                 {-5.2e-10L, kInvalidOperation},
                 {std::numeric_limits<Extended>::infinity(), kInvalidOperation}};
    for (const auto& c : cases) {
        try {
            PhFromHydrogen(c.h);
            ADD_FAILURE() << "no fault for h = " << static_cast<double>(c.h);
        } catch (const ArithmeticFault& e) {
            EXPECT_STREQ(e.what(), c.message) << static_cast<double>(c.h);
        }
    }
    // Underflow and inexact results are no faults.
    EXPECT_GT(PhFromHydrogen(std::numeric_limits<Extended>::min() * 1000), 4900);
    // The pH is two more than the plain negative logarithm of the estimate: 1e-5 gives 5 + 2 = 7.
    EXPECT_NEAR(static_cast<double>(PhFromHydrogen(1e-5L)), 7.0, 1e-15);
}

}  // namespace
}  // namespace korvela
