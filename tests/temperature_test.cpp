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

// The formulations' own check values: IAPWS-IF97 region 1 (its table 5),
// R11-07 (pKw 13.906565 at 300 K and 1000 kg/m³) and IF97's saturation
// pressure (its table 35).
TEST(Water, FormulationsReproduceTheirCheckValues) {
    const double k300 = 300 - 273.15;
    EXPECT_LT(RelativeError(1 / WaterDensity(k300, 3), 0.100215168e-2), 1e-9);
    EXPECT_LT(RelativeError(1 / WaterDensity(k300, 80), 0.971180894e-3), 1e-9);
    EXPECT_LT(RelativeError(1 / WaterDensity(500 - 273.15, 3), 0.120241800e-2), 5e-9);
    EXPECT_NEAR(-Log10WaterIonProduct(k300, 1000), 13.906565, 5e-7);
    EXPECT_LT(RelativeError(SaturationPressure(k300), 0.353658941e-2), 1e-8);
    EXPECT_LT(RelativeError(SaturationPressure(500 - 273.15), 0.263889776e1), 1e-8);
    // R8-97 at 25 °C and 0.1 MPa, as python3-iapws gives it.
    EXPECT_NEAR(WaterDielectric(25, 997.047435), 78.4084, 1e-3);
}

// Liquid water from 0 to 350 °C, at 0.1 MPa and on the saturation line
// above 100 °C: IAPWS-95 density, R11-07 pKw and R8-97 dielectric constant as
// Debian's python3-iapws evaluates them, and the Debye–Hückel A from them
// (0.510 at 25 °C, 1.242 at 300 °C). IAPWS 2008 viscosity, its tables.
TEST(Water, OnTheSaturationLineAsIapwsGivesIt) {
    const struct {
        double t, density, pkw, dielectric, a;
    } points[] = {
        {0.01, 999.8431, 14.9459, 87.8994, 0.4904}, {25, 997.0470, 13.9945, 78.4084, 0.5098},
        {95, 961.8873, 12.3321, 56.8245, 0.5915},   {100, 958.3491, 12.2518, 55.5267, 0.5990},
        {150, 917.0077, 11.6413, 44.0305, 0.6871},  {200, 864.6581, 11.3097, 34.7418, 0.8051},
        {250, 798.8942, 11.2049, 26.9994, 0.9716},  {300, 712.1356, 11.3390, 20.1353, 1.2421},
        {350, 574.7065, 11.9191, 13.0436, 1.8878},
    };
    for (const auto& p : points) {
        const double rho = WaterDensity(p.t);
        EXPECT_LT(RelativeError(rho, p.density), 5e-5) << p.t;
        EXPECT_NEAR(-Log10WaterIonProduct(p.t, rho), p.pkw, 2e-4) << p.t;
        EXPECT_LT(RelativeError(WaterDielectric(p.t, rho), p.dielectric), 1e-4) << p.t;
        EXPECT_NEAR(DebyeHuckelAt(p.t).a, p.a, 2e-4) << p.t;
    }
    // Neutral water at 300 °C.
    EXPECT_NEAR(NeutralPh(ConstantsAt(300)), 5.670, 5e-4);
    const struct {
        double t, viscosity;
    } viscosities[] = {{0.01, 1791.2}, {25, 890.0}, {50, 546.4}, {100, 281.7}};
    for (const auto& p : viscosities) {
        EXPECT_LT(RelativeError(WaterViscosity(p.t), p.viscosity), 2e-3) << p.t;
    }
}

// The electrolytic conductivity of pure water by the IAPWS 1990 release's
// limiting conductance of H+ and OH- with R11-07's ionisation constant
// (0.05502, 0.1464, 0.4156, 0.6940 µS/cm at 25, 45, 75 and 95 °C), within
// 0.2 %: the 25 °C figure keeps the ions' own conductances there.
TEST(Conductance, PureWaterOverTemperature) {
    const struct {
        double t, usCm;
    } points[] = {{0.01, 0.011444}, {25, 0.05502}, {45, 0.1464}, {50, 0.17954},
                  {75, 0.4156},     {95, 0.6940},  {100, 0.7762}};
    for (const auto& p : points) {
        EXPECT_LT(RelativeError(PureWaterConductivity(p.t), p.usCm), 2e-3) << p.t;
    }
    EXPECT_EQ(PureWaterConductivity(25), PureWaterConductivity());
    EXPECT_THROW(ConductancesAt(101), InputError);
}

// SC, CC and DCC where the sample is, and unchanged at 25 °C.
TEST(Conductance, SampleAtItsTemperature) {
    const SampleResult at60 = Sample({1000, 50, 200}, 60);
    // The independent model's figures (scripts/reference_check.py).
    EXPECT_NEAR(at60.atT.sc, 11.163, 0.002);
    EXPECT_NEAR(at60.atT.cc, 0.8403, 0.0002);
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
                EXPECT_NEAR(*Uncompensate(*shown, t, how), raw, raw * 1e-8)
                    << CompensationName(how) << ' ' << t << ' ' << raw;
            }
        }
    }
    // Hydrochloric acid conducting 0.2 µS/cm at 25 °C, read at 45 °C.
    const double raw45 = AcidConductivity(AcidFromConductivity(0.2, 25), 45);
    EXPECT_NEAR(*Compensate(raw45, 45, {Kind::NaCl}), 0.17, 0.005);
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
    const ConductivityResult plain = FromConductivity({6.4500, 0.55706, 0.13738, 50, 0});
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
