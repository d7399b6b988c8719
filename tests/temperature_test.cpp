#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycle/water.h"

namespace korvela::cycle {
namespace {

using Kind = Compensation::Kind;

double RelativeError(double got, double want) {
    return std::abs(got - want) / std::abs(want);
}

// IAPWS's own tables of liquid water on the saturation line.
TEST(Water, ViscosityAndDensityAsIapwsTabulates) {
    const struct {
        double t, viscosity, density;
    } points[] = {
        {0.01, 1791.2, 999.79}, {25, 890.0, 997.0}, {50, 546.4, 988.0}, {100, 281.7, 958.35}};
    for (const auto& p : points) {
        EXPECT_LT(RelativeError(WaterViscosity(p.t), p.viscosity), 2e-3) << p.t;
        EXPECT_LT(RelativeError(WaterDensity(p.t), p.density), 1e-4) << p.t;
    }
}

// The electrolytic conductivity of pure water, IAPWS 1990 (0.1 MPa), within
// 5 %; at 25 °C exactly the figure of before.
TEST(Conductance, PureWaterOverTemperature) {
    const struct {
        double t, usCm;
    } points[] = {{0, 0.0115}, {25, 0.0550}, {50, 0.1707}, {75, 0.3882}, {100, 0.765}};
    for (const auto& p : points) {
        EXPECT_LT(RelativeError(PureWaterConductivity(p.t), p.usCm), 0.05) << p.t;
    }
    EXPECT_EQ(PureWaterConductivity(25), PureWaterConductivity());
    EXPECT_THROW(ConductancesAt(101), InputError);
}

// SC, CC and DCC where the sample is, and unchanged at 25 °C.
TEST(Conductance, SampleAtItsTemperature) {
    const SampleResult at60 = Sample({1000, 50, 200}, 60);
    EXPECT_NEAR(at60.atT.sc, 10.9, 0.1);
    EXPECT_NEAR(at60.atT.cc, 0.79, 0.01);
    EXPECT_GT(at60.atT.dcc, at60.at25.dcc);
    const SampleResult at25 = Sample({1000, 50, 200, 5, 10, 3});
    EXPECT_EQ(at25.atT.sc, at25.at25.sc);
    EXPECT_EQ(at25.atT.cc, at25.at25.cc);
    EXPECT_EQ(at25.atT.dcc, at25.at25.dcc);
}

// Each compensation undone gives the raw reading back, and the NaCl
// algorithm shows an acid sample read warm well below its true value.
TEST(Compensation, RoundTripsAndTheWarmAcidSample) {
    for (const Kind kind : {Kind::None, Kind::Linear, Kind::NaCl, Kind::Hcl, Kind::Nh3}) {
        for (const double t : {5.0, 25.0, 45.0, 90.0}) {
            for (const double times : {1.5, 10.0, 500.0}) {
                const double raw = times * PureWaterConductivity(t);
                const Compensation how{kind, 1.8};
                const Result<double> shown = Compensate(raw, t, how);
                ASSERT_TRUE(shown) << CompensationName(how) << ' ' << t << ' ' << raw;
                EXPECT_NEAR(*Uncompensate(*shown, t, how), raw, raw * 1e-9)
                    << CompensationName(how) << ' ' << t << ' ' << raw;
            }
        }
    }
    // Hydrochloric acid conducting 0.2 µS/cm at 25 °C, read at 45 °C.
    const double raw45 = AcidConductivity(AcidFromConductivity(0.2, 25), 45);
    EXPECT_NEAR(*Compensate(raw45, 45, {Kind::NaCl}), 0.16, 0.005);
    EXPECT_NEAR(*Compensate(raw45, 45, {Kind::Hcl}), 0.2, 1e-9);
    EXPECT_NEAR(*Compensate(2.2, 36, {Kind::Linear, 2.0}), 2.2 / 1.22, 1e-12);

    const Result<double> belowPure = Compensate(0.05, 45, {Kind::Hcl});
    ASSERT_FALSE(belowPure);
    EXPECT_NE(belowPure.refusal().reason.find("below the"), std::string::npos);
    EXPECT_FALSE(Compensate(1, 120, {Kind::NaCl}));
}

TEST(Compensation, Named) {
    const struct {
        const char* word;
        bool known;
        Kind kind;
        double alpha;
    } cases[] = {{"25", true, Kind::Reference, 2},
                 {"none", true, Kind::None, 2},
                 {"nacl", true, Kind::NaCl, 2},
                 {"hcl", true, Kind::Hcl, 2},
                 {"nh3", true, Kind::Nh3, 2},
                 {"linear", true, Kind::Linear, 2},
                 {"linear:1.7", true, Kind::Linear, 1.7},
                 {"linear:", false, Kind::None, 0},
                 {"linear:x", false, Kind::None, 0},
                 // Analysers offer 0 to about 10 %/°C; beyond, no figure is a water's.
                 {"linear:0", true, Kind::Linear, 0},
                 {"linear:10", true, Kind::Linear, 10},
                 {"linear:-0.5", false, Kind::None, 0},
                 {"linear:10.5", false, Kind::None, 0},
                 {"NaCl", false, Kind::None, 0},
                 {"", false, Kind::None, 0}};
    for (const auto& c : cases) {
        const auto named = CompensationNamed(c.word);
        ASSERT_EQ(named.has_value(), c.known) << c.word;
        if (named) {
            EXPECT_EQ(named->kind, c.kind) << c.word;
            EXPECT_DOUBLE_EQ(named->alpha, c.alpha) << c.word;
            EXPECT_EQ(CompensationNamed(CompensationName(*named)), named) << c.word;
        }
    }
}

// A coefficient outside 0 to 10 %/°C is refused by the compensation itself,
// whoever asks: an infinite or negative conductivity was shown before.
TEST(Compensation, ALinearCoefficientHasItsRange) {
    for (const double alpha : {-5.0, -100.0, 10.5, 1e308}) {
        const Compensation how{Kind::Linear, alpha};
        const auto shown = Compensate(3, 45, how);
        ASSERT_FALSE(shown.ok()) << alpha;
        EXPECT_NE(shown.refusal().reason.find("is outside 0 to 10 %/°C"), std::string::npos)
            << shown.refusal().reason;
        EXPECT_FALSE(Uncompensate(3, 45, how).ok()) << alpha;
        EXPECT_FALSE(AlphaProblem(alpha).empty()) << alpha;
    }
    EXPECT_TRUE(AlphaProblem(0).empty());
    EXPECT_TRUE(AlphaProblem(10).empty());
}

// The amounts back from readings taken warm: raw, or as an analyser
// compensating each way showed them.
TEST(Compensation, AmountsBackFromWarmReadings) {
    const double t = 45;
    const SampleResult sample = Sample({1000, 50, 200, 0, 10}, t);
    for (const Kind kind : {Kind::None, Kind::Linear, Kind::NaCl, Kind::Hcl, Kind::Nh3}) {
        const Compensation how{kind};
        Measured m{*Compensate(sample.atT.sc, t, how), *Compensate(sample.atT.cc, t, how),
                   *Compensate(sample.atT.dcc, t, how), 50, 0};
        m.sc = m.cc = m.dcc = Taken{t, how};
        const ConductivityResult r = FromConductivity(m);
        const std::string name = CompensationName(how);
        EXPECT_LT(RelativeError(r.nh3Ppb, 1000), 0.015) << name;
        EXPECT_LT(RelativeError(r.co2Ppb, 200), 0.015) << name;
        EXPECT_LT(RelativeError(r.clPpb, 10), 0.015) << name;
        EXPECT_NEAR(r.ph, sample.ph25, 0.002) << name;
        EXPECT_NEAR(r.phT, sample.ph, 0.002) << name;
    }
    // Read as 25 °C values, as before, the same figures as always.
    const ConductivityResult plain = FromConductivity({6.4455, 0.5584, 0.1377, 50, 0});
    EXPECT_EQ(plain.ph, plain.phT);
    // A warm reading below pure water's is refused by name.
    Measured cold{0.01, 0.055, std::nullopt, 0, 0};
    cold.sc = Taken{45, {Kind::None}};
    const auto refused = TryFromConductivity(cold);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.refusal().reason.rfind("SC", 0), 0u) << refused.refusal().reason;
}

}  // namespace
}  // namespace korvela::cycle
