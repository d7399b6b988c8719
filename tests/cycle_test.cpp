#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calc/numtext.h"
#include "calc_fixture.h"
#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "cycle/dosecurve.h"

namespace korvela::cycle {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// |actual - expected| within half a unit of the last digit shown.
void ExpectShown(double actual, double expected, double unit, const std::string& what) {
    EXPECT_LE(std::fabs(actual - expected), unit / 2) << what << ": " << actual;
}

// A figure as a table gives it: its value and the unit of its last digit; a
// unit of 0 where the table does not give it.
struct Shown {
    double value = 0;
    double unit = 0;
};

// Four significant digits, as published tables give conductivities.
Shown Sig4(double value) {
    return {value, std::pow(10.0, std::floor(std::log10(value)) - 3)};
}

// Samples of conditioned water, and samples holding salts as a condenser
// leak or a polisher breakthrough leaves them, from an independent model
// (scripts/reference_check.py: its own arithmetic on the same constants and
// activities, with IAPWS-95 water).
TEST(Cycle, SampleTable) {
    struct Case {
        Amounts amounts;
        double temperature;
        Shown ph, sc, cc, dcc;
    };
    const Case cases[] = {
        {{0, 0, 0}, 25, {6.9973, 1e-4}, {0.05496, 1e-5}, {0.05496, 1e-5}, {}},
        {{1000, 0, 0}, 25, {9.3843, 1e-4}, {6.665, 1e-3}, {}, {}},
        {{0, 0, 1000}, 25, {5.5277, 1e-4}, {1.168, 1e-3}, {1.168, 1e-3}, {}},
        {{1000, 50, 200}, 25, {9.3277, 1e-4}, {6.453, 1e-3}, {0.4818, 1e-4}, {}},
        {{1000, 50, 200}, 10, {9.837, 1e-3}, {6.453, 1e-3}, {0.4818, 1e-4}, {}},
        {{1000, 50, 200}, 60, {8.365, 1e-3}, {6.453, 1e-3}, {0.4818, 1e-4}, {}},
        {{0, 0, 0, 0, 10}, 25, {6.5029, 1e-4}, Sig4(0.1374), Sig4(0.1374), Sig4(0.1374)},
        {{0, 0, 0, 0, 0, 10}, 25, {6.6042, 1e-4}, Sig4(0.1114), Sig4(0.1114), Sig4(0.1114)},
        {{0, 0, 0, 574.8}, 25, {9.3900, 1e-4}, Sig4(6.170), Sig4(0.05496), Sig4(0.05496)},
        {{1000, 0, 0, 5, 10}, 25, {9.3836, 1e-4}, Sig4(6.691), Sig4(0.1374), Sig4(0.1374)},
        {{1000, 50, 200, 0, 10}, 25, {9.3244, 1e-4}, Sig4(6.450), Sig4(0.5571), Sig4(0.1374)},
        {{1000, 50, 200, 0, 10}, 60, {8.362, 1e-3}, {}, {}, {}},
        {{1000, 50, 200, 20, 30, 10}, 25, {9.3255, 1e-4}, Sig4(6.561), Sig4(0.7884), Sig4(0.4536)},
    };
    for (const Case& c : cases) {
        const Amounts& a = c.amounts;
        const std::string row = std::to_string(a.nh3Ppb) + "/" + std::to_string(a.n2h4Ppb) + "/" +
                                std::to_string(a.co2Ppb) + " Na " + std::to_string(a.naPpb) +
                                " Cl " + std::to_string(a.clPpb) + " SO4 " +
                                std::to_string(a.so4Ppb) + " at " + std::to_string(c.temperature);
        const SampleResult r = Sample(a, c.temperature);
        ExpectShown(r.ph, c.ph.value, c.ph.unit, row + " pH");
        for (const auto& [figure, shown, what] : {std::tuple{r.at25.sc, c.sc, " SC"},
                                                  {r.at25.cc, c.cc, " CC"},
                                                  {r.at25.dcc, c.dcc, " DCC"}}) {
            if (shown.unit > 0) {
                ExpectShown(figure, shown.value, shown.unit, row + what);
            }
        }
        // The species satisfy the charge balance they were solved from.
        const Ions& s = r.species;
        EXPECT_NEAR(
            (s.h + s.nh4 + s.n2h5 + s.na) / (s.oh + s.hco3 + 2 * s.co3 + s.cl + 2 * s.so4 + s.hso4),
            1.0, 1e-9)
            << row;
        // Two solves of one water agree to far below the figures' digits.
        EXPECT_LE(r.at25.dcc, r.at25.cc * (1 + 1e-8)) << row;
    }
}

TEST(Cycle, DoseTable) {
    struct Case {
        double ph, n2h4, co2, temperature, nh3, unit;
    };
    const Case cases[] = {
        {9.4, 0, 200, 25, 1267, 1},
        {9.2, 50, 200, 25, 677.4, 0.1},
        {9.4, 0, 200, 40, 6590, 10},
    };
    for (const Case& c : cases) {
        const DoseResult r = Dose(c.ph, {0, c.n2h4, c.co2}, c.temperature);
        ExpectShown(r.nh3Ppb, c.nh3, c.unit, "dose for pH " + std::to_string(c.ph));
        // The dosed water has the target pH, and its conductivities are those of
        // a sample with that ammonia.
        const SampleResult check = Sample({r.nh3Ppb, c.n2h4, c.co2}, c.temperature);
        EXPECT_NEAR(check.ph, c.ph, 1e-9);
        EXPECT_NEAR(check.at25.sc, r.at25.sc, 1e-9);
        EXPECT_NEAR(check.at25.cc, r.at25.cc, 1e-12);
    }
}

TEST(Cycle, FromConductivityTable) {
    const ConductivityResult r = FromConductivity(6.4534, 0.48178, 50);
    ExpectShown(r.nh3Ppb, 1000, 1, "NH3");
    ExpectShown(r.co2Ppb, 200, 1, "CO2");
    ExpectShown(r.ph, 9.33, 0.01, "pH");
}

// At 25 °C the weak solutes' constants are the window's, a base's Ka the
// window's Kw over its Kb; water's is IAPWS R11-07's there.
TEST(Cycle, ConstantsAt25AreTheWindowsAndMoveSmoothly) {
    const Constants at25 = ConstantsAt(25);
    EXPECT_NEAR(-std::log10(at25.kw), 13.9945, 5e-5);
    EXPECT_NEAR(at25.kbNh3, 1.76e-5 * at25.kw / 1.008e-14, 1e-18);
    EXPECT_NEAR(at25.kbN2h4, 9.8e-7 * at25.kw / 1.008e-14, 1e-20);
    EXPECT_EQ(at25.k1Co2, 4.45e-7);
    EXPECT_EQ(at25.k2Co2, 4.69e-11);
    // Just beside 25 °C the fits give the same values: no jump.
    const Constants near = ConstantsAt(25.000001);
    for (double Constants::*c :
         {&Constants::kw, &Constants::kbNh3, &Constants::kbN2h4, &Constants::k1Co2,
          &Constants::k2Co2, &Constants::kbMorpholine, &Constants::kaAcetate, &Constants::kaHso4}) {
        EXPECT_NEAR(near.*c / at25.*c, 1, 1e-6);
    }
}

TEST(Cycle, Refusals) {
    struct Case {
        const char* what;
        void (*call)();
        const char* message;
    };
    const Case cases[] = {
        {"below 0 °C", [] { ConstantsAt(-0.1); }, "temperature -0.1 °C is outside 0 to 350 °C"},
        {"above 350 °C",
         [] {
             Sample({1000, 0, 0}, 350.5);
         },
         "temperature 350.5 °C is outside 0 to 350 °C"},
        {"a cell above 100 °C", [] { ConductancesAt(120); },
         "temperature 120 °C is outside 0 to 100 °C, where analyser cells measure"},
        {"temperature NaN", [] { Dose(9.4, {}, kNaN); }, "temperature is not a number"},
        {"negative NH3",
         [] {
             Sample({-1, 0, 0});
         },
         "NH3 -1 ppb is outside 0 to 2.5E8 ppb"},
        {"NH3 over the limit",
         [] {
             Sample({2.6e8, 0, 0});
         },
         "NH3 2.6e+08 ppb is outside 0 to 2.5E8 ppb"},
        {"N2H4 over the sample",
         [] {
             Sample({0, 1.1e9, 0});
         },
         "N2H4 1.1e+09 ppb is outside 0 to 1E9 ppb"},
        {"CO2 infinite",
         [] {
             Sample({0, 0, kInf});
         },
         "CO2 inf ppb is outside 0 to 1E9 ppb"},
        {"CO2 NaN",
         [] {
             Dose(9, {0, 0, kNaN});
         },
         "CO2 is not a number"},
        {"target pH NaN", [] { Dose(kNaN, {}); }, "target pH is not a number"},
        {"target unreachable", [] { Dose(13, {}); },
         "pH 13 is not reached with up to 2.5E8 ppb NH3"},
        {"SC negative", [] { FromConductivity(-1, 0); }, "SC -1 µS/cm is not a conductivity"},
        {"CC NaN", [] { FromConductivity(1, kNaN); }, "CC is not a number"},
        {"SC below pure water", [] { FromConductivity(0.05, 0.055); },
         "SC 0.05 µS/cm is below the 0.055 µS/cm of the sample without ammonia: "
         "not ammonia-conditioned water"},
        {"SC beyond the most ammonia", [] { FromConductivity(1e5, 0.055); },
         "SC 100000 µS/cm is beyond what 2.5E8 ppb NH3 gives"},
        {"CC beyond the most carbon dioxide", [] { FromConductivity(1e5, 1e159); },
         "CC 1e+159 µS/cm is beyond what 1E9 ppb CO2 gives"},
        {"N2H4 negative", [] { FromConductivity(10, 1, -5); },
         "N2H4 -5 ppb is outside 0 to 1E9 ppb"},
        {"Na negative",
         [] {
             Sample({0, 0, 0, -1});
         },
         "Na -1 ppb is outside 0 to 1E9 ppb"},
        {"Cl over the sample",
         [] {
             Dose(9, {0, 0, 0, 0, 2e9});
         },
         "Cl 2e+09 ppb is outside 0 to 1E9 ppb"},
        {"SO4 NaN",
         [] {
             Sample({0, 0, 0, 0, 0, kNaN});
         },
         "SO4 is not a number"},
        {"target at 25 °C unreachable", [] { Dose(13, {}, 60, TargetAt::Reference); },
         "pH 13 at 25 °C is not reached with up to 2.5E8 ppb NH3"},
        {"DCC NaN",
         [] {
             FromConductivity({6, 0.5, kNaN});
         },
         "DCC is not a number"},
        {"DCC above CC",
         [] {
             FromConductivity({6, 0.5, 0.6});
         },
         "DCC 0.6 µS/cm is above the CC 0.5 µS/cm: stripping the carbon dioxide cannot raise it"},
        {"DCC below pure water",
         [] {
             FromConductivity({6, 0.5, 0.05});
         },
         "DCC 0.05 µS/cm is below the 0.0549645 µS/cm of pure water by more than 2 %, the "
         "analyser's accuracy"},
        {"CC below pure water", [] { FromConductivity(6, 0.05); },
         "CC 0.05 µS/cm is below the 0.0549645 µS/cm of pure water by more than 2 %, the "
         "analyser's accuracy"},
        {"DCC beyond the most chloride",
         [] {
             FromConductivity({1e9, 1e9, 1e8});
         },
         "DCC 1e+08 µS/cm is beyond what 1E9 ppb Cl gives"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const InputError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

// The conductivities ASTM D4519 and D5128 tabulate. The ideal model is not
// tuned to them; it lands within 3 % for the acid and 1 % for the rest.
TEST(Cycle, PublishedConductivities) {
    EXPECT_NEAR(Sample({0, 0, 0, 0, 10}).at25.cc / 0.1344, 1, 0.03);
    EXPECT_NEAR(Sample({0, 0, 200}).at25.cc / 0.48, 1, 0.01);
    EXPECT_NEAR(Sample({0, 0, 1000}).at25.cc / 1.17, 1, 0.01);
    const double naOfNaoh = 1000 * kMolarMassNa / 39.997;  // 1.0 mg/L NaOH
    const SampleResult naoh = Sample({0, 0, 0, naOfNaoh});
    EXPECT_NEAR(naoh.at25.sc / 6.229, 1, 0.01);
    EXPECT_NEAR(naoh.ph / 9.40, 1, 0.01);
}

TEST(Cycle, ShortcutPh) {
    EXPECT_NEAR(ShortcutPh(6.449, 0.4829), 9.3624, 5e-5);
    EXPECT_NEAR(ShortcutPh(6.4455, 0.5584), 9.3604, 5e-5);
    for (const auto& [sc, cc] : {std::pair{1.0, 3.0}, std::pair{1.0, 4.0}, std::pair{0.0, 0.0},
                                 std::pair{kNaN, 1.0}, std::pair{1.0, kNaN}}) {
        EXPECT_TRUE(std::isnan(ShortcutPh(sc, cc))) << sc << " " << cc;
    }
}

TEST(Cycle, FromConductivityWithDegassedConductivity) {
    const ConductivityResult r = FromConductivity({6.4500, 0.55706, 0.13738, 50});
    ExpectShown(r.nh3Ppb, 1000, 1, "NH3");
    ExpectShown(r.co2Ppb, 200.0, 0.1, "CO2");
    ExpectShown(r.clPpb, 10.00, 0.01, "Cl");
    ExpectShown(r.ph, 9.3244, 1e-4, "pH");
    ExpectShown(r.phShortcut, 9.3607, 1e-4, "shortcut");
    // Without the DCC every microsiemens of CC is taken for carbon dioxide.
    const ConductivityResult blind = FromConductivity(6.4500, 0.55706, 50);
    ExpectShown(blind.nh3Ppb, 1012, 1, "NH3 without DCC");
    ExpectShown(blind.co2Ppb, 258.5, 0.1, "CO2 without DCC");
    EXPECT_TRUE(std::isnan(blind.clPpb)) << "chloride without a DCC is not known";
    ExpectShown(blind.ph, 9.3144, 1e-4, "pH without DCC");
    // A DCC equal to the CC: all strong acid, no carbon dioxide.
    const SampleResult acid = Sample({1000, 0, 0, 0, 10});
    const ConductivityResult noCo2 = FromConductivity({acid.at25.sc, acid.at25.cc, acid.at25.dcc});
    EXPECT_EQ(noCo2.co2Ppb, 0);
    EXPECT_NEAR(noCo2.clPpb, 10, 1e-6);
}

// Back from SC, CC, DCC and the measured sodium to the amounts. Chloride is
// recovered exactly; sulfate comes back as its equivalent of chloride, off by
// the ratio of the two ions' conductivities per charge.
TEST(Cycle, RoundTripWithSalts) {
    int recovered = 0;
    for (const double nh3 : {100.0, 1000.0, 1e4}) {
        for (const double co2 : {0.0, 200.0, 3000.0}) {
            for (const double na : {0.0, 5.0, 200.0}) {
                for (const double cl : {0.0, 1.0, 30.0, 500.0}) {
                    const Amounts a{nh3, 50, co2, na, cl};
                    const SampleResult s = Sample(a);
                    const std::string row = std::to_string(nh3) + "/" + std::to_string(co2) +
                                            " Na " + std::to_string(na) + " Cl " +
                                            std::to_string(cl);
                    if (s.at25.sc < Sample({0, 50, co2, na, cl}).at25.sc) {
                        continue;  // refused as not ammonia-conditioned, as shown above
                    }
                    const ConductivityResult back =
                        FromConductivity({s.at25.sc, s.at25.cc, s.at25.dcc, 50, na});
                    EXPECT_NEAR(back.nh3Ppb / nh3, 1, 1e-6) << row;
                    EXPECT_NEAR(back.co2Ppb, co2, 1e-6 * co2 + 1e-6) << row;
                    EXPECT_NEAR(back.clPpb, cl, 1e-6 * cl + 1e-6) << row;
                    // The activity coefficients settle to a millionth of the
                    // ionic strength each way: far below the pH's last digit.
                    EXPECT_NEAR(back.ph, s.ph, 1e-7) << row;
                    ++recovered;
                }
            }
        }
    }
    EXPECT_GE(recovered, 90);
    const SampleResult sulfate = Sample({1000, 0, 200, 0, 0, 20});
    const ConductivityResult back =
        FromConductivity({sulfate.at25.sc, sulfate.at25.cc, sulfate.at25.dcc});
    const double equivalent = 20 * 2 * kMolarMassCl / kMolarMassSo4;
    EXPECT_NEAR(back.clPpb / equivalent, 1, 0.06);
    EXPECT_NEAR(back.co2Ppb / 200, 1, 0.01);
}

// A target at 25 °C for a sample at another temperature: the dose that gives
// that pH at 25 °C, whatever the sample's temperature, and its pH there.
// The pairs are what the balance left of each salt's ion: with the free
// ions they make up the totals at every temperature, and they grow as the
// water's dielectric constant falls.
TEST(Cycle, SaltsPairAsTheBalanceHadThem) {
    const Totals totals = TotalsOf({.nh3Ppb = 500, .co2Ppb = 20, .naPpb = 100, .clPpb = 100});
    double before = 0;
    for (const double t : {25.0, 150.0, 300.0}) {
        const Constants k = ConstantsAt(t);
        const Ions s = Speciate(totals, k);
        const Pairs p = PairsOf(totals, s, k);
        EXPECT_NEAR((s.na + p.naoh + p.nacl) / totals.na, 1, 1e-12) << t;
        EXPECT_NEAR((s.cl + p.hcl + p.nacl) / totals.cl, 1, 1e-12) << t;
        EXPECT_GT(p.nacl, before) << t;
        before = p.nacl;
    }
}

TEST(Cycle, DoseForATargetAt25) {
    const DoseResult at25 = Dose(9.4, {0, 0, 200});
    for (const double t : {5.0, 25.0, 60.0, 95.0}) {
        const DoseResult r = Dose(9.4, {0, 0, 200}, t, TargetAt::Reference);
        EXPECT_NEAR(r.nh3Ppb / at25.nh3Ppb, 1, 1e-12) << t;
        EXPECT_NEAR(r.ph25, 9.4, 1e-9) << t;
        EXPECT_NEAR(r.ph, Sample({r.nh3Ppb, 0, 200}, t).ph, 1e-9) << t;
        EXPECT_NEAR(r.at25.sc, at25.at25.sc, 1e-9) << t;
    }
    ExpectShown(Dose(9.4, {0, 0, 200}, 60, TargetAt::Reference).nh3Ppb, 1267, 1, "at 60 °C");
    // The pH at the temperature, as the target was read before: fifty times more.
    EXPECT_GT(Dose(9.4, {0, 0, 200}, 60).nh3Ppb, 50000);
    const DoseResult salty = Dose(9.4, {0, 0, 200, 0, 10});
    ExpectShown(salty.nh3Ppb, 1279, 1, "with chloride");
    ExpectShown(salty.at25.sc, 7.569, 1e-3, "SC with chloride");
    // The sample's own ammonia is what the dose replaces, not what it adds to.
    EXPECT_EQ(Dose(9.4, {5000, 0, 200}).nh3Ppb, at25.nh3Ppb);
}

TEST(Cycle, LimitsThemselvesPass) {
    EXPECT_NO_THROW(Sample({kMaxNh3Ppb, kMaxAmountPpb, kMaxAmountPpb}, 0));
    EXPECT_NO_THROW(Sample({0, 0, 0}, 100));
    EXPECT_NO_THROW(Sample({0, 0, 0, kMaxAmountPpb}));
    EXPECT_NO_THROW(Sample({0, 0, kMaxAmountPpb, 0, kMaxAmountPpb, kMaxAmountPpb}, 100));
    EXPECT_NO_THROW(Sample({kMaxNh3Ppb, kMaxAmountPpb, 0, kMaxAmountPpb, kMaxAmountPpb}, 0));
    EXPECT_NO_THROW(Dose(Sample({kMaxNh3Ppb, 0, 0}).ph, {}));
}

// The window's pH text for the same amounts, from its own solver.
std::string WindowPh(double nh3, double n2h4, double co2) {
    testing::Desk desk;
    const auto text = [](double v) { return FormatFixed(v, 0, 6); };
    desk.saveAll(text(nh3), text(n2h4), text(co2));
    desk.execute();
    return desk.ph.text();
}

// The window's chemistry is the ideal solution at 25 °C; this one takes
// activities and IAPWS water, which move the cycle's waters' pH by a few
// thousandths: within the window's last digit and that much. Where the
// amounts are far beyond a cycle's the activities move it further.
TEST(Cycle, AgreesWithTheWindowAt25) {
    for (const double nh3 : {0.0, 0.5, 3.0, 40.0, 1000.0, 2.7e4}) {
        for (const double n2h4 : {0.0, 2.0, 50.0, 1000.0}) {
            for (const double co2 : {0.0, 1.0, 200.0, 1000.0}) {
                const double ph = Sample({nh3, n2h4, co2}).ph;
                const double window = std::stod(WindowPh(nh3, n2h4, co2));
                EXPECT_LE(std::fabs(ph - window), 0.005 + 0.004)
                    << nh3 << "/" << n2h4 << "/" << co2 << ": " << ph;
            }
        }
    }
}

// The balance at a root, accurate to far more than the results show, for any
// start: the iteration keeps a bracket whatever the guess. The activity
// coefficients settle to a millionth of the ionic strength, which leaves
// roots from different starts apart by less than 1e-7 of [H+].
TEST(Cycle, SpeciateFromAnyGuess) {
    const Totals cases[] = {{0, 0, 0},
                            {5.9e-5, 0, 0},
                            {0, 0, 2.3e-5},
                            {5.9e-5, 1.6e-6, 4.5e-6},
                            {14.7, 0, 0},
                            {0, 31.25, 0},
                            {0, 0, 22.7},
                            {1e-9, 1e-9, 1e-9},
                            {0, 0, 0, 43.5},
                            {0, 0, 0, 0, 28.2},
                            {5.9e-5, 0, 4.5e-6, 2e-7, 3e-7, 1e-7},
                            {0, 0, 22.7, 43.5, 0, 10.4},
                            {1e-6, 0, 0, 4e-7, 4e-7}};
    const double guesses[] = {0,     -1,   kNaN,  kInf, -kInf,  1e-300,
                              1e300, 1e-3, 1e-14, 1e-7, 0.9999, 5e-324};
    for (const double t : {0.0, 25.0, 100.0, 300.0}) {
        const Constants k = ConstantsAt(t);
        for (const Totals& totals : cases) {
            const double reference = Speciate(totals, k).h;
            const Ions s = Speciate(totals, k);
            EXPECT_NEAR((s.h + s.nh4 + s.n2h5 + s.na) /
                            (s.oh + s.hco3 + 2 * s.co3 + s.cl + 2 * s.so4 + s.hso4),
                        1.0, 1e-11);
            for (const double guess : guesses) {
                EXPECT_NEAR(Speciate(totals, k, guess).h / reference, 1.0, 1e-7)
                    << "guess " << guess << " at " << t << " °C, NH3 " << totals.nh3;
            }
            for (const double factor : {1e-6, 0.5, 2.0, 1e6}) {
                EXPECT_NEAR(Speciate(totals, k, reference * factor).h / reference, 1.0, 1e-7);
            }
        }
    }
}

// Back from the conductivities of a sample to its amounts. Where a little
// ammonia lowers SC below that of the carbon dioxide alone (H+ gives way to
// the slower NH4+), the sample is refused rather than answered twice.
TEST(Cycle, RoundTripThroughConductivity) {
    int recovered = 0;
    for (const double nh3 : {1.0, 30.0, 500.0, 2000.0, 1e5}) {
        for (const double n2h4 : {0.0, 50.0, 2000.0}) {
            for (const double co2 : {0.0, 10.0, 200.0, 5000.0}) {
                const SampleResult s = Sample({nh3, n2h4, co2});
                const double scAlone = Sample({0, n2h4, co2}).at25.sc;
                const std::string row =
                    std::to_string(nh3) + "/" + std::to_string(n2h4) + "/" + std::to_string(co2);
                if (s.at25.sc < scAlone) {
                    EXPECT_THROW(FromConductivity(s.at25.sc, s.at25.cc, n2h4), InputError) << row;
                    continue;
                }
                const ConductivityResult back = FromConductivity(s.at25.sc, s.at25.cc, n2h4);
                EXPECT_NEAR(back.nh3Ppb / nh3, 1, 1e-6) << row;
                EXPECT_NEAR(back.co2Ppb, co2, 1e-6 * co2 + 1e-9) << row;
                EXPECT_NEAR(back.ph, s.ph, 1e-7) << row;
                ++recovered;
            }
        }
    }
    EXPECT_GE(recovered, 50);
}

// Heavily dosed waters, as old plants ran them, read back from their own
// conductivities: the ionic strength that lowers them is undone as well.
TEST(Cycle, HeavilyDosedWatersReadBack) {
    const SampleResult dosed = Sample({.nh3Ppb = 9000, .n2h4Ppb = 300, .co2Ppb = 1500});
    const ConductivityResult back = FromConductivity(dosed.at25.sc, dosed.at25.cc, 300);
    EXPECT_NEAR(back.nh3Ppb / 9000, 1, 1e-5);
    EXPECT_NEAR(back.co2Ppb / 1500, 1, 1e-5);
    EXPECT_NEAR(back.ph, dosed.ph, 1e-6);
    // Morpholine at 20 ppm beside ethanolamine, read as their blend.
    const Amounts amines{.morpholinePpb = 20000, .ethanolaminePpb = 5000};
    const SampleResult plant = Sample(amines);
    Measured m{.scUsCm = plant.at25.sc, .ccUsCm = plant.at25.cc};
    m.agent = *ParseAgent("morpholine=4,ethanolamine=1");
    const ConductivityResult blend = FromConductivity(m);
    EXPECT_NEAR(blend.agent.morpholinePpb / 20000, 1, 1e-5);
    EXPECT_NEAR(blend.agent.ethanolaminePpb / 5000, 1, 1e-5);
}

// Pure water read within the analyser's accuracy is pure water, CC and DCC
// alike; clearly below it is refused.
TEST(Cycle, PureWaterWithinTheAnalysersAccuracy) {
    const double pure = Sample({}).at25.cc;
    for (const double reading : {pure * 0.981, pure * 0.995, pure}) {
        const ConductivityResult r = FromConductivity({5, reading, reading});
        EXPECT_EQ(r.co2Ppb, 0) << reading;
        EXPECT_EQ(r.clPpb, 0) << reading;
        EXPECT_EQ(r.ccPure, reading < pure) << reading;
        EXPECT_EQ(r.dccPure, reading < pure) << reading;
    }
    // A clean day's DCC of 0.0547 with a CC above it: kept, no acid.
    EXPECT_TRUE(FromConductivity({5, 0.0706, 0.0547}).dccPure);
    for (const double reading : {0.0, pure * 0.97}) {
        EXPECT_FALSE(TryFromConductivity({5, reading}).ok()) << reading;
        EXPECT_FALSE(TryFromConductivity({5, 0.2, reading}).ok()) << reading;
    }
    Measured strict{5, pure * 0.99};
    strict.accuracy = 0.005;
    EXPECT_FALSE(TryFromConductivity(strict).ok());
}

// Sodium the SC cannot hold is the sodium analyser's doubt: the figures are
// those without it. Sodium not measured (NaN) is worked out as none.
TEST(Cycle, SodiumTheScCannotHold) {
    const ConductivityResult without = FromConductivity({6, 0.5, std::nullopt, 0, 0});
    const ConductivityResult doubtful = FromConductivity({6, 0.5, std::nullopt, 0, 5000});
    EXPECT_TRUE(doubtful.naDisregarded);
    EXPECT_EQ(doubtful.nh3Ppb, without.nh3Ppb);
    const ConductivityResult notMeasured = FromConductivity({6, 0.5, std::nullopt, 0, kNaN});
    EXPECT_FALSE(notMeasured.naDisregarded);
    EXPECT_EQ(notMeasured.nh3Ppb, without.nh3Ppb);
}

TEST(Cycle, ScOfTheOtherSolutesAloneMeansNoAmmonia) {
    // SC equal to that of the hydrazine and carbon dioxide alone: no ammonia.
    const SampleResult alone = Sample({0, 50, 200});
    EXPECT_NEAR(FromConductivity(alone.at25.sc, alone.at25.cc, 50).nh3Ppb, 0, 1e-6);
}

TEST(Cycle, DoseRisesWithTheTargetAndIsZeroBelowTheWatersOwnPh) {
    for (const double t : {5.0, 25.0, 90.0}) {
        for (const double co2 : {0.0, 200.0, 3000.0}) {
            const double own = Sample({0, 50, co2}, t).ph;
            EXPECT_EQ(Dose(own - 0.01, {0, 50, co2}, t).nh3Ppb, 0);
            double last = 0;
            for (double ph = own + 0.05; ph < own + 3.5; ph += 0.05) {
                const double dose = Dose(ph, {0, 50, co2}, t).nh3Ppb;
                EXPECT_GT(dose, last) << "pH " << ph << " at " << t << " °C, CO2 " << co2;
                last = dose;
            }
        }
    }
}

}  // namespace
}  // namespace korvela::cycle

namespace korvela::cycle {
namespace {

// Each point of the dose curve is the sample of the water so dosed: solved
// from the point before, it lands where a solve of its own does.
TEST(Cycle, DoseCurveIsTheSamplesAlongIt) {
    const Agent blend = ParseAgent("ethanolamine=5,nh3=1").value();
    const Amounts water{.n2h4Ppb = 20, .co2Ppb = 150, .clPpb = 2};
    const DoseCurve warm = DoseCurveOf(water, blend, 60);
    ASSERT_EQ(warm.ppb.size(), static_cast<std::size_t>(DoseCurve::kPoints));
    EXPECT_DOUBLE_EQ(warm.ppb.front(), DoseCurve::kFromPpb);
    EXPECT_NEAR(warm.ppb.back(), DoseCurve::kToPpb, 1e-6);
    for (const std::size_t i : {std::size_t{0}, std::size_t{120}, std::size_t{240}}) {
        Amounts dosed = water;
        dosed.ethanolaminePpb = warm.ppb[i] * 5 / 6;
        dosed.nh3Ppb = warm.ppb[i] / 6;
        const SampleResult r = Sample(dosed, 60);
        EXPECT_NEAR(warm.ph[i], r.ph, 1e-9) << i;
        EXPECT_NEAR(warm.ph25[i], r.ph25, 1e-9) << i;
        EXPECT_NEAR(warm.sc[i], r.at25.sc, 1e-9 * r.at25.sc) << i;
    }
    EXPECT_TRUE(DoseCurveOf(water, blend, 25).ph25.empty());
}

}  // namespace
}  // namespace korvela::cycle
