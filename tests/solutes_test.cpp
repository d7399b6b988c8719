#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cycle/agent.h"
#include "cycle/chemistry.h"

namespace korvela::cycle {
namespace {

// A text that is refused marks the test as failed but does not stop it. The test goes on with a
// default Agent, which equals nh3, so later failures may only follow from this one.
Agent AgentOf(const char* text) {
    const Result<Agent> agent = ParseAgent(text);
    EXPECT_TRUE(agent.ok()) << text << ": " << (agent.ok() ? "" : agent.refusal().reason);
    return agent.ok() ? *agent : Agent{};
}

// At 25 °C from the records' constants, by the independent model
// (scripts/reference_check.py, activities included): each amine a weak base
// in pure water, acetate a weak acid.
TEST(Solutes, FiguresByHand) {
    struct Case {
        Amounts amounts;
        double ph, sc;  // sc < 0: not checked
    };
    const Case cases[] = {
        {{.morpholinePpb = 2000}, 8.8432, 1.6770},
        {{.ethanolaminePpb = 2000}, 9.2959, 4.8190},
        {{.dimethylaminePpb = 1000}, 9.3230, 5.3283},
        {{.acetatePpb = 100}, 5.8069, 0.6090},
    };
    for (const Case& c : cases) {
        const SampleResult r = Sample(c.amounts);
        EXPECT_NEAR(r.ph, c.ph, 5e-5) << c.ph;
        if (c.sc >= 0) {
            EXPECT_NEAR(r.at25.sc, c.sc, 5e-5) << c.ph;
        }
    }
}

// The exchanger takes the amines' cations and keeps the organic acids, which
// degassing leaves in: CC and DCC of an amine plant's water are its acids'.
TEST(Solutes, ExchangerKeepsTheAcidsAndDegassingTheOrganicOnes) {
    const SampleResult acids = Sample({.co2Ppb = 200, .acetatePpb = 30, .formatePpb = 10});
    const SampleResult organic = Sample({.acetatePpb = 30, .formatePpb = 10});
    // Sampled at 40 °C, yet its at25 figures must match those of the two waters above, sampled at
    // the default temperature.
    const SampleResult plant =
        Sample({.co2Ppb = 200, .ethanolaminePpb = 2000, .acetatePpb = 30, .formatePpb = 10}, 40);
    // The amine is gone after the exchanger, so the plant's CC equals the plain conductivity of
    // water with the same acids alone. DCC also loses the CO2 and equals that of the organic
    // acids.
    EXPECT_NEAR(plant.at25.cc / acids.at25.sc, 1, 1e-12);
    EXPECT_NEAR(plant.at25.dcc / organic.at25.sc, 1, 1e-12);
    // Guards against both sides of the comparison above being merely pure water.
    EXPECT_GT(plant.at25.dcc, PureWaterConductivity() * 1.5);
    EXPECT_LT(plant.atT.dcc, plant.atT.cc);
}

// Every figure of a sample comes back from its conductivities, whatever
// conditions it: the agent in its blend's proportions, at the readings'
// temperature, beside measured organic acids and hydrazine.
TEST(Solutes, ReverseGivesTheAgentBack) {
    struct Case {
        const char* agent;
        Amounts amounts;
        double temperature;
    };
    const Case cases[] = {
        {"ethanolamine", {.co2Ppb = 100, .ethanolaminePpb = 2000}, 25},
        {"morpholine", {.co2Ppb = 300, .clPpb = 5, .morpholinePpb = 8000}, 25},
        {"dimethylamine", {.n2h4Ppb = 20, .co2Ppb = 50, .dimethylaminePpb = 500}, 45},
        {"ethanolamine=5,nh3=1",
         {.nh3Ppb = 400, .co2Ppb = 150, .clPpb = 3, .ethanolaminePpb = 2000, .acetatePpb = 40},
         60},
        {"nh3", {.nh3Ppb = 1000, .co2Ppb = 200, .clPpb = 10, .glycolatePpb = 20}, 25},
    };
    for (const Case& c : cases) {
        const Agent agent = AgentOf(c.agent);
        const SampleResult sample = Sample(c.amounts, c.temperature);
        // Three readings serve to find three unknowns: the amount of agent, the CO2 and the
        // chloride. Hydrazine, sodium, the organic acids and the blend's proportions have to be
        // given.
        Measured m{.scUsCm = sample.atT.sc,
                   .ccUsCm = sample.atT.cc,
                   .dccUsCm = sample.atT.dcc,
                   .n2h4Ppb = c.amounts.n2h4Ppb,
                   .naPpb = 0,
                   .agent = agent};
        // The readings come from atT, so they are entered as taken at the sample's temperature
        // with no compensation. Any other setting would convert values that are already raw.
        m.sc = m.cc = m.dcc = Taken{c.temperature, {Compensation::Kind::None}};
        m.others.acetatePpb = c.amounts.acetatePpb;
        m.others.glycolatePpb = c.amounts.glycolatePpb;
        const ConductivityResult back = FromConductivity(m);
        for (const Solute& solute : Solutes()) {
            if (solute.alkalising) {
                // The tolerance is relative, so an alkalising solute that the sample lacks has a
                // tolerance of 0 and must come back as exactly 0.
                EXPECT_NEAR(back.agent.*solute.ppb, c.amounts.*solute.ppb,
                            1e-6 * c.amounts.*solute.ppb)
                    << c.agent << " " << solute.key;
            }
        }
        EXPECT_NEAR(back.co2Ppb, c.amounts.co2Ppb, 1e-5 * c.amounts.co2Ppb) << c.agent;
        // The absolute part is for the cases without chloride, where a relative tolerance would
        // demand an exact 0.
        EXPECT_NEAR(back.clPpb, c.amounts.clPpb, 1e-5 * c.amounts.clPpb + 1e-6) << c.agent;
        EXPECT_NEAR(back.phT, sample.ph, 1e-6) << c.agent;
        EXPECT_NEAR(back.ph, sample.ph25, 1e-6) << c.agent;
        // The shortcut pH is given for ammonia only; for any other agent it must be NaN.
        EXPECT_EQ(std::isnan(back.phShortcut), !agent.isAmmonia()) << c.agent;
    }
}

// Reading an ETA plant's water as ammonia puts its pH off by several
// hundredths; its own agent gives it back.
TEST(Solutes, AmmoniaIsTheWrongModelForAnEtaPlant) {
    const SampleResult eta = Sample({.co2Ppb = 20, .ethanolaminePpb = 2000});
    // No agent is set, so the first calculation takes the default one, ammonia. The same readings
    // are then used again with the right agent.
    Measured m{.scUsCm = eta.at25.sc, .ccUsCm = eta.at25.cc};
    const double asAmmonia = FromConductivity(m).ph;
    m.agent = AgentOf("ethanolamine");
    EXPECT_GT(std::fabs(asAmmonia - eta.ph), 0.03);
    EXPECT_NEAR(FromConductivity(m).ph, eta.ph, 1e-6);
}

TEST(Solutes, DoseOfTheAgentReachesTheTarget) {
    const Amounts water{.n2h4Ppb = 20, .co2Ppb = 100, .acetatePpb = 20};
    for (const char* text : {"nh3", "morpholine", "ethanolamine=5,nh3=1", "dimethylamine"}) {
        const Agent agent = AgentOf(text);
        for (const TargetAt at : {TargetAt::SampleTemperature, TargetAt::Reference}) {
            const DoseResult dose = Dose(9.4, water, 50, at, agent);
            Amounts dosed = water;
            double total = 0;
            for (const Solute& solute : Solutes()) {
                if (solute.alkalising) {
                    // Only the alkalising amounts are replaced, so the water's hydrazine, CO2 and
                    // acetate stay in the sample that checks the dose.
                    dosed.*solute.ppb = dose.agent.*solute.ppb;
                    total += dose.agent.*solute.ppb;
                }
            }
            const SampleResult r = Sample(dosed, 50);
            // The water is at 50 °C, so the target is met either by the pH at that temperature or
            // by the one referred to 25 °C, as the dose was asked.
            EXPECT_NEAR(at == TargetAt::Reference ? r.ph25 : r.ph, 9.4, 1e-9) << text;
            for (std::size_t i = 0; i < kSoluteCount; ++i) {
                // Each solute must get its share by mass of the total: for ethanolamine=5,nh3=1
                // that is 5/6 and 1/6, and 0 for a solute outside the blend.
                EXPECT_NEAR(dose.agent.*Solutes()[i].ppb, total * agent.share(i), 1e-9 * total)
                    << text;
            }
        }
    }
    // Pins the default arguments: 25 °C, the sample's temperature as the target's, and ammonia as
    // the agent.
    EXPECT_EQ(Dose(9.4, water).nh3Ppb, Dose(9.4, water, 25, TargetAt::SampleTemperature).nh3Ppb);
}

// How much of an agent a water holds: its solutes' sum where they are in the
// blend's proportions; the others are the water's own, kept by `without`.
TEST(Solutes, AgentAmountInWater) {
    const Agent blend = AgentOf("ethanolamine=5,nh3=1");
    const struct {
        Amounts water;
        std::optional<double> held;
    } cases[] = {
        {{.nh3Ppb = 400, .co2Ppb = 20, .ethanolaminePpb = 2000}, 2400},
        {{.nh3Ppb = 400.3, .ethanolaminePpb = 2000}, 2400.3},  // typed to a tenth
        {{.nh3Ppb = 100, .ethanolaminePpb = 2000}, std::nullopt},
        {{.ethanolaminePpb = 2000}, std::nullopt},
        {{.co2Ppb = 20}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blend.amountIn(c.water), c.held) << c.water.nh3Ppb;
        const Amounts rest = blend.without(c.water);
        EXPECT_EQ(rest.nh3Ppb, 0);
        EXPECT_EQ(rest.ethanolaminePpb, 0);
        EXPECT_EQ(rest.co2Ppb, c.water.co2Ppb);
    }
    EXPECT_EQ(AgentOf("morpholine").amountIn({.nh3Ppb = 50, .morpholinePpb = 10}), 10);
}

TEST(Solutes, AgentWords) {
    EXPECT_TRUE(AgentOf("nh3").isAmmonia());
    EXPECT_EQ(Agent{}, AgentOf("nh3"));
    const Agent blend = AgentOf("ethanolamine=5, nh3=1");
    // The text form drops the space that was typed after the comma.
    EXPECT_EQ(AgentText(blend), "ethanolamine=5,nh3=1");
    EXPECT_EQ(AgentName(blend), "ethanolamine and NH3 5:1");
    EXPECT_NEAR(blend.share(*SoluteNamed("ethanolamine")), 5.0 / 6, 1e-15);
    EXPECT_EQ(AgentName(AgentOf("morpholine")), "morpholine");

    // Each entry is a fragment of the reason, not the whole. Hydrazine and acetate have amounts of
    // their own in a sample but are not accepted as agents.
    const struct {
        const char* text;
        const char* says;
    } refused[] = {
        {"ammonia", "agent 'ammonia' is not known"},
        {"", "agent is empty"},
        {"n2h4", "agent 'n2h4' is not known"},
        {"acetate", "agent 'acetate' is not known"},
        {"ethanolamine=0,nh3=1", "part 'ethanolamine=0' is not a number above 0"},
        {"ethanolamine=-1,nh3=1", "is not a number above 0"},
        {"ethanolamine=x,nh3=1", "is not a number above 0"},
        {"ethanolamine=nan,nh3=1", "is not a number above 0"},
        {"nh3=1,nh3=2", "agent nh3 is named twice"},
        {"ethanolamine,nh3=1", "'ethanolamine' has no part in the blend"},
    };
    for (const auto& [text, says] : refused) {
        const Result<Agent> agent = ParseAgent(text);
        // Stops the test here if a text is accepted, since the lines below read the refusal.
        ASSERT_FALSE(agent.ok()) << text;
        EXPECT_NE(agent.refusal().reason.find(says), std::string::npos)
            << text << ": " << agent.refusal().reason;
        EXPECT_NE(agent.refusal().reason.find(
                      "nh3, morpholine, ethanolamine, dimethylamine, or a blend by mass is "
                      "written ethanolamine=5,nh3=1"),
                  std::string::npos)
            << agent.refusal().reason;
    }
}

// The records' constants hold where they were measured and move as their
// sources say: each pKa against the published one.
TEST(Solutes, ConstantsMoveWithTemperature) {
    const auto pka = [](const char* key, double t) {
        const Solute& s = Solutes()[*SoluteNamed(key)];
        const Constants k = ConstantsAt(t);
        const double value = k.*s.constants[0].constant;
        return s.kind == SoluteKind::Base ? -std::log10(k.kw / value) : -std::log10(value);
    };
    // The fits' own values: Ridley et al. (2000) for morpholine, 8.491 at
    // 25 °C and 7.1485 at 95 °C; Harned and Ehlers (1933) for acetic acid,
    // 4.756 at 25 °C rising to 4.770 at 5 °C; Harned and Embree (1934) for
    // formic acid, 3.752 and 3.772.
    const struct {
        const char* key;
        double t, pka, within;
    } cases[] = {{"morpholine", 25, 8.491, 1e-9},   {"morpholine", 95, 7.1485, 1e-4},
                 {"ethanolamine", 25, 9.496, 1e-3}, {"dimethylamine", 25, 10.77, 1e-9},
                 {"acetate", 25, 4.756, 5e-4},      {"acetate", 5, 4.770, 5e-4},
                 {"formate", 25, 3.752, 5e-4},      {"formate", 5, 3.772, 5e-4},
                 {"glycolate", 25, 3.83, 1e-9}};
    for (const auto& c : cases) {
        EXPECT_NEAR(pka(c.key, c.t), c.pka, c.within) << c.key << " at " << c.t;
    }
    // Amines' pKa falls with temperature, by some 0.03 per °C; the organic
    // acids' barely moves.
    EXPECT_NEAR(pka("ethanolamine", 50) - pka("ethanolamine", 25), -0.7, 0.1);
    EXPECT_NEAR(pka("acetate", 50) - pka("acetate", 25), 0.02, 0.02);
    // Each fit goes on smoothly to 300 °C; acetic acid's joins the LLNL
    // expression at 60 °C without a step.
    EXPECT_NEAR(pka("acetate", 60.001) - pka("acetate", 60), 0, 1e-4);
    EXPECT_NEAR(pka("formate", 60.001) - pka("formate", 60), 0, 1e-4);
}

}  // namespace
}  // namespace korvela::cycle
