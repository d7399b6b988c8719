/*
 * Checks the hydrogen solver from the formula up. ChargeBalance is held against a second,
 * unexpanded writing of the same equation and a numeric slope; then the solver runs on known
 * samples, from odd start estimates, under a step bound and over grids. A fresh Desk turns amounts
 * given as text into a SampleState. HydrogenSolver takes its start from that state's hydrogen and
 * writes the root back there, so the tests that compare starts copy the state before each run.
 */
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/execute.h"
#include "calc/numtext.h"
#include "calc/solver.h"
#include "calc_fixture.h"

namespace korvela {
namespace {

using testing::Desk;

// The charge balance written plainly, multiplied by h*P*Q*R.
Extended PlainBalance(Extended h, Extended n, Extended z, Extended c) {
    const Extended kbNH3 = 1.76e-3L, kbN2H4 = 9.8e-5L, kw = 1.008e-10L, k1 = 4.45e-5L,
                   k2 = 4.69e-9L;
    // These are the denominators of the ion shares. The share kbNH3 * h / q runs from near 0 at
    // small h to near 1 at large h; at h = 1e-9 it is about 0.017.
    const Extended p = kbN2H4 * h + kw;
    const Extended q = kbNH3 * h + kw;
    const Extended r = h * h + k1 * h + k1 * k2;
    const Extended ions = h + n * kbNH3 * h / q + z * kbN2H4 * h / p;
    const Extended anions = kw / h + c * (k1 * h + 2 * k1 * k2) / r;
    // The factor clears the fractions and leaves a polynomial of degree six in h. It is positive
    // for h > 0, so it changes neither the root nor the sign.
    return h * p * q * r * (ions - anions);
}

// Away from the root both forms agree closely; a wrong coefficient, power or
// sign in the expanded tables shows up at once.
TEST(ChargeBalance, MatchesThePlainFormAndItsDerivative) {
    // The columns go in as n, z and c. One amount at a time comes first, so a failure points at
    // the terms that amount brings in; the last row tests their products.
    const Extended concentrations[][3] = {
        {0, 0, 0}, {5.87e-3L, 0, 0}, {0, 3.1e-3L, 0}, {0, 0, 2.27e-3L}, {1.5, 2.0, 3.9e-2L}};
    for (const auto& x : concentrations) {
        for (const Extended h : {1.0L, 3e-2L, 1e-4L, 1e-9L, 1e-12L}) {
            const BalanceValue b = ChargeBalance(h, x[0], x[1], x[2]);
            const Extended plain = PlainBalance(h, x[0], x[1], x[2]);
            // The step is relative because h spans twelve decades. The error of a central
            // difference falls with the square of the step, far below the bound of 1e-7 used for
            // the slope.
            const Extended dh = h * 1e-7L;
            const Extended slope =
                (PlainBalance(h + dh, x[0], x[1], x[2]) - PlainBalance(h - dh, x[0], x[1], x[2])) /
                (2 * dh);
            EXPECT_NEAR(static_cast<double>(b.f / plain), 1.0, 1e-12) << static_cast<double>(h);
            EXPECT_NEAR(static_cast<double>(b.derivative / slope), 1.0, 1e-7)
                << static_cast<double>(h);
        }
    }
}

struct PhCase {
    const char* nh3;
    const char* n2h4;
    const char* co2;
    const char* ph;
};

// Pure water, each amount alone, and mixtures. 250000000 and 17199 are also the tops of the
// sweep's grids for the same two amounts.
const PhCase kPhCases[] = {
    {"0", "0", "0", "7.00"},          {"1000", "0", "0", "9.39"},
    {"0", "1000", "0", "8.70"},       {"0", "0", "1000", "5.53"},
    {"1000", "100", "1000", "9.06"},  {"100", "10", "5000", "5.36"},
    {"250000000", "0", "0", "12.20"}, {"0", "0", "17199", "4.89"},
    {"1", "1", "1", "7.14"},          {"12.5", "0", "0", "7.85"},
};

std::string Label(const PhCase& c) {
    return std::string(c.nh3) + " / " + c.n2h4 + " / " + c.co2 + " ppb";
}

// Each press starts from the hydrogen the press before it left in the state, so a result that
// drifted with repetition would show by the third.
TEST(HydrogenSolver, KnownSamplesAndRepeatsShowTheSamePh) {
    for (const PhCase& c : kPhCases) {
        SCOPED_TRACE(Label(c));
        Desk desk;
        desk.saveAll(c.nh3, c.n2h4, c.co2);
        for (int press = 0; press < 3; ++press) {
            EXPECT_EQ(desk.execute(), std::nullopt);
            EXPECT_EQ(desk.ph.text(), c.ph) << "press " << press + 1;
        }
        // From its own root the solver takes one step and stays put.
        const Extended root = desk.state.hydrogen;
        // The return value is the number of steps. The root is copied out beforehand because this
        // call writes to the same field.
        EXPECT_EQ(HydrogenSolver(desk.state), 1);
        EXPECT_NEAR(static_cast<double>(desk.state.hydrogen / root), 1.0, 1e-15);
    }
}

// The root is unique, so every start estimate must find the same one.
TEST(HydrogenSolver, AnyStartEstimateFindsTheSameRoot) {
    const Extended starts[] = {0,
                               -1,
                               -1e-9L,
                               1e-30L,
                               1e-300L,
                               1e-12L,
                               1e-7L,
                               2.9e-4L,
                               1.0L,
                               1e3L,
                               std::numeric_limits<Extended>::min()};
    for (const PhCase& c : kPhCases) {
        SCOPED_TRACE(Label(c));
        Desk reference;
        reference.saveAll(c.nh3, c.n2h4, c.co2);
        HydrogenSolver(reference.state);
        for (const Extended start : starts) {
            // Copying keeps the concentrations equal between runs, so the start is the one thing
            // that differs, and leaves the reference root untouched.
            SampleState state = reference.state;
            state.hydrogen = start;
            const int steps = HydrogenSolver(state);
            EXPECT_LE(steps, 150) << "start " << static_cast<double>(start);
            EXPECT_NEAR(static_cast<double>(state.hydrogen / reference.state.hydrogen), 1.0, 1e-15)
                << "start " << static_cast<double>(start);
        }
    }
}

// Three steps are too few for this sample. The throw does not roll the state back: the last
// estimate stays there, positive and moved from its start, and a second call continues from it.
TEST(HydrogenSolver, StopsAtTheStepBoundWithTheLastStepKept) {
    Desk desk;
    desk.saveAll("1000", "0", "0");
    const SampleState before = desk.state;
    try {
        HydrogenSolver(desk.state, 3);
        FAIL() << "expected ConvergenceFailure";
    } catch (const ConvergenceFailure& e) {
        EXPECT_STREQ(e.what(), "pH calculation did not converge");
    }
    EXPECT_GT(desk.state.hydrogen, 0);
    EXPECT_NE(desk.state.hydrogen, before.hydrogen);
    // Carrying on from the kept step reaches the root.
    HydrogenSolver(desk.state);
    EXPECT_EQ(FormatFixed(PhFromHydrogen(desk.state.hydrogen), 2, 2), "9.39");
}

// Over log-spaced grids of all three amounts, and from odd start estimates,
// the solver converges, never faults, stays within 150 steps and shows the
// same pH text whatever it starts from.
TEST(HydrogenSolver, SweepConvergesFromEveryStart) {
    // Gives "0" and 30 points from 0.01 to top at a constant ratio; for top = 1e12 each point is
    // about 3 times the one before. The 1.0 in the exponent keeps the division out of integers,
    // where it would give 0 for every point but the last.
    auto grid = [](double top) {
        std::vector<std::string> amounts{"0"};
        constexpr int kPoints = 30;
        for (int i = 0; i < kPoints; ++i) {
            amounts.push_back(std::to_string(0.01 * std::pow(top / 0.01, i / (kPoints - 1.0))));
        }
        return amounts;
    };
    const auto nh3 = grid(2.5e8);
    const auto n2h4 = grid(1e12);
    const auto co2 = grid(17199);
    int largest = 0;
    Extended previousRoot = 1;
    for (const std::string& a : nh3) {
        for (const std::string& b : n2h4) {
            for (const std::string& c : co2) {
                Desk desk;
                desk.saveAll(a, b, c);
                std::string text;
                Extended root = 0;
                // previousRoot stands for a user who changes the sample and solves again. It jumps
                // far when an inner grid wraps from its top back to 0. With 31 amounts a side this
                // makes 148955 solves.
                for (const Extended start : {1.0L, 0.0L, -1e-9L, 1e-30L, previousRoot}) {
                    SampleState state = desk.state;
                    state.hydrogen = start;
                    int steps = 0;
                    ASSERT_NO_THROW(steps = HydrogenSolver(state))
                        << a << " / " << b << " / " << c << " from " << static_cast<double>(start);
                    largest = std::max(largest, steps);
                    const std::string shown = FormatFixed(PhFromHydrogen(state.hydrogen), 2, 2);
                    // The first start sets the text and root that the other four are held to; an
                    // empty text marks that none has run yet.
                    if (text.empty()) {
                        text = shown;
                        root = state.hydrogen;
                    }
                    ASSERT_EQ(shown, text)
                        << a << " / " << b << " / " << c << " from " << static_cast<double>(start);
                }
                previousRoot = root;
            }
        }
    }
    EXPECT_LE(largest, 150);
    RecordProperty("largest_step_count", largest);
    std::cout << "largest step count: " << largest << "\n";
}

// More base never lowers the pH, more carbon dioxide never raises it.
TEST(HydrogenSolver, PhIsMonotonicInEachAmount) {
    // Must stay in ascending order, since neighbours are compared as lower and higher: 0, 0.01,
    // 0.03, 0.1 and so on to 3e8.
    std::vector<std::string> amounts{"0"};
    for (int e = -2; e <= 8; ++e) {
        amounts.push_back("1e" + std::to_string(e));
        amounts.push_back("3e" + std::to_string(e));
    }
    // A new Desk for each call keeps one sample's root from becoming the next one's start.
    auto ph = [](const std::string& nh3, const std::string& n2h4, const std::string& co2) {
        Desk desk;
        desk.saveAll(nh3, n2h4, co2);
        HydrogenSolver(desk.state);
        return PhFromHydrogen(desk.state.hydrogen);
    };
    // Room for rounding where a small amount beside a huge one leaves the pH practically
    // unchanged.
    const Extended slack = 1e-12L;
    for (const std::string& a : amounts) {
        for (const std::string& b : amounts) {
            for (std::size_t i = 1; i < amounts.size(); ++i) {
                const std::string& lo = amounts[i - 1];
                const std::string& hi = amounts[i];
                EXPECT_GE(ph(hi, a, b), ph(lo, a, b) - slack) << "NH3 " << lo << "→" << hi;
                EXPECT_GE(ph(a, hi, b), ph(a, lo, b) - slack) << "N2H4 " << lo << "→" << hi;
                EXPECT_LE(ph(a, b, hi), ph(a, b, lo) + slack) << "CO2 " << lo << "→" << hi;
            }
        }
    }
}

}  // namespace
}  // namespace korvela
