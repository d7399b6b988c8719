/*
 * Makes readings from waters of known composition, runs the check on them and holds the findings,
 * action levels and wording to what a chemist would say of that water. A Panel goes through
 * InputsOf, where the chemistry model works out its conductivities, and on to table::CheckOf. The
 * first table of cases also sends it through CommandSays as a CSV row, so that the direct call and
 * the command cannot drift apart. The later tests hold the pH meter's verdicts and the reading of
 * limits files, refusals included. They share no state but the process environment, which the last
 * test changes for a while.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cycle/chemistry.h"
#include "cycle/judgement.h"
#include "cycle/limits.h"
#include "table/batch.h"
#include "table/catalogue.h"
#include "table/findingtext.h"
#include "table/rows.h"

namespace korvela {
namespace {

using cycle::Diagnosis;
using table::CheckIn;
using table::PlaceOf;

// Stands for a reading that was not taken. NaN equals nothing, itself included, so the code asks
// std::isnan and never compares with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A panel's readings as the check takes them, made from a sample so that
// they agree with each other as real readings of that water would.
struct Panel {
    // The cases fill a Panel by position, so {{1000, 0, 5}, kNaN, 8.85, 45} is water, no sodium
    // reading, pH 8.85 and 45 °C. A field put in between would shift the values of the cases after
    // it, often without a compile error.
    cycle::Amounts water;
    double naReading = kNaN;  // NaN: no sodium analyser
    double ph = kNaN;         // measured; NaN: none
    double temperatureC = kNaN;
    // False leaves the DCC out altogether, even where dccOverride holds a value.
    bool withDcc = true;
    // A DCC to report in place of the one worked out from the water, for an analyser that
    // disagrees with it; NaN keeps the worked-out one.
    double dccOverride = kNaN;
    double acetateMeasured = kNaN;  // by the lab's ion chromatography; NaN: not
};

// Turns a panel into the check's input row. SC, CC and DCC come from the model's 25 °C results, so
// they agree with each other; the sodium, pH, temperature and acetate readings are passed on as
// the panel gives them and may contradict the water on purpose.
table::Values InputsOf(const Panel& p) {
    // The model needs some temperature even when none was measured. The substitute is used here
    // only: the row below still gets the panel's own NaN, so the check knows that no temperature
    // was read.
    const double t = std::isnan(p.temperatureC) ? cycle::kReferenceTemperatureC : p.temperatureC;
    const cycle::SampleResult s = cycle::Sample(p.water, t);
    table::Values in;
    // Places not set below, such as PhTemperature, must count as not measured; left unset they
    // would be judged as readings.
    in.fill(kNaN);
    in[PlaceOf(CheckIn::Sc)] = s.at25.sc;
    in[PlaceOf(CheckIn::Cc)] = s.at25.cc;
    // Three outcomes in this order: no analyser gives NaN, no override gives the water's own DCC,
    // and otherwise the override stands.
    in[PlaceOf(CheckIn::Dcc)] = !p.withDcc                  ? kNaN
                                : std::isnan(p.dccOverride) ? s.at25.dcc
                                                            : p.dccOverride;
    in[PlaceOf(CheckIn::N2h4)] = p.water.n2h4Ppb;
    // Taken from the reading and not from the water, so that an analyser can be wrong: the case
    // with 50000 here has no sodium in its water, and its conductivity shows that.
    in[PlaceOf(CheckIn::Na)] = p.naReading;
    in[PlaceOf(CheckIn::MeasuredPh)] = p.ph;
    in[PlaceOf(CheckIn::Temperature)] = p.temperatureC;
    in[PlaceOf(CheckIn::Acetate)] = p.acetateMeasured;
    return in;
}

// A row's finding, level and instrument as korvela-calc check --csv writes
// them for the panel's readings: the command's own path.
std::vector<std::string> CommandSays(const table::Values& in, const table::RunSettings& settings) {
    // Pairs each input place with its column name in the file. A place without a pair is dropped
    // on the way to the command, so an input that InputsOf starts to set needs its pair here too,
    // or the two paths judge different rows.
    const std::pair<CheckIn, const char*> columns[] = {{CheckIn::Sc, "sc_us_cm"},
                                                       {CheckIn::Cc, "cc_us_cm"},
                                                       {CheckIn::Dcc, "dcc_us_cm"},
                                                       {CheckIn::N2h4, "n2h4_ppb"},
                                                       {CheckIn::Na, "na_ppb"},
                                                       {CheckIn::MeasuredPh, "ph"},
                                                       {CheckIn::Temperature, "temperature_c"},
                                                       {CheckIn::Acetate, "acetate_ppb"}};
    std::string text;
    std::ostringstream row;
    // Seventeen significant digits bring a double back exactly, so the command judges the very
    // values CheckOf gets. The default of six could move a reading across a limit.
    row.precision(17);
    for (const auto& [place, name] : columns) {
        // Asked before the name is appended, because the same answer decides the comma in the
        // header and in the row. Asked afterwards, it would put a comma before the row's first
        // cell and shift the values by one column.
        const bool first = text.empty();
        text += std::string(first ? "" : ",") + name;
        row << (first ? "" : ",");
        // A reading not taken becomes an empty cell, with its comma kept, so the cells stay under
        // their names.
        if (const double v = in[PlaceOf(place)]; !std::isnan(v)) {
            row << v;
        }
    }
    std::istringstream input(text + "\n" + row.str() + "\n");
    std::ostringstream out;
    std::ostringstream diagnostics;
    table::RunCsv(table::Calculation::Check, input, out, diagnostics, "case.csv", settings);
    std::istringstream lines(out.str());
    std::string header;
    std::string cells;
    std::getline(lines, header);
    std::getline(lines, cells);
    // Splits at plain commas and knows no quotes, so the cells looked up must stand before any
    // quoted cell with a comma in it. An empty cell at the very end is lost: "a,,b," gives three
    // parts, not four.
    const auto split = [](const std::string& line) {
        std::vector<std::string> parts;
        std::istringstream in(line);
        for (std::string part; std::getline(in, part, ',');) {
            parts.push_back(part);
        }
        return parts;
    };
    const std::vector<std::string> names = split(header);
    const std::vector<std::string> values = split(cells);
    std::vector<std::string> said;
    // The outer loop runs over the wanted names, so the answer comes in this order wherever the
    // columns stand in the output. The caller compares it with a list in the same order.
    for (const char* wanted : {"finding", "action_level", "instrument"}) {
        // Both sizes bound the index because the row can split into fewer parts than the header
        // when its last cell is empty.
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (names[i] == wanted) {
                said.push_back(values[i]);
            }
        }
    }
    return said;
}

// Filled by position as well; the members with defaults come last so that the plain cases can
// leave them out.
struct Case {
    const char* what;
    Panel panel;
    table::PhAt phAt;
    // Compared only when level is above 0. In a case with level 0 no finding may be there at all,
    // and the StrongAcid written in those rows is just a filler.
    Diagnosis worst;
    int level;  // 0: nothing above normal
    // An instrument's finding, said apart from the water's.
    std::optional<Diagnosis> instrument = std::nullopt;
    // Parsed by cycle::ParseAgent and dereferenced without a test, so it must be a name that
    // function accepts.
    const char* agent = "nh3";
    double organicBackground = 0;  // the limits' organic_background_ppb
};

// An amine plant's water: the amine, a little CO2 and its breakdown's acids.
Panel AminePlant(double morpholine, double ethanolamine, double co2, double acetate, double formate,
                 double acetateMeasured = kNaN) {
    cycle::Amounts water;
    water.morpholinePpb = morpholine;
    water.ethanolaminePpb = ethanolamine;
    water.co2Ppb = co2;
    water.acetatePpb = acetate;
    water.formatePpb = formate;
    Panel p{water};
    // Kept apart from the acetate in the water, which always raises the conductivities. With 20 in
    // the water and NaN here, the ethanolamine case is a level 3 finding; with 20 here too, the
    // acid is accounted for and nothing is above normal.
    p.acetateMeasured = acetateMeasured;
    return p;
}

// The check's findings on the waters a plant chemist meets, at the default
// action levels: the worst finding and its level.
TEST(Judgement, WhatAChemistWouldSay) {
    using P = table::PhAt;
    // The amounts in the inner braces go by position: the fourth is sodium, the fifth chloride and
    // the sixth sulfate. The sea water case shows it, with 5.6 = 0.56 × 10. The number after them
    // is the sodium analyser's reading, which has to be given again because the check never sees
    // the water itself.
    const Case cases[] = {
        {"excellent condensate",
         {{1000, 0, 5, 0, 0.1}, 0.05, 9.35},
         P::Reference,
         Diagnosis::StrongAcid,
         0},
        {"chloride ingress",
         {{1000, 0, 5, 0, 30}},
         P::Reference,
         Diagnosis::StrongOrOrganicAcids,
         3},
        {"a little chloride",
         {{1000, 0, 5, 0, 3}},
         P::Reference,
         Diagnosis::StrongOrOrganicAcids,
         1},
        {"caustic: sodium, no acid",
         {{1000, 0, 5, 20}, 20},
         P::Reference,
         Diagnosis::AlkaliIngress,
         3},
        {"sea water: Na 0.56 × Cl",
         {{1000, 0, 5, 5.6, 10}, 5.6},
         P::Reference,
         Diagnosis::SaltWaterLeak,
         3},
        {"chloride with a little sodium",
         {{1000, 0, 5, 2.5, 30}, 2.5},
         P::Reference,
         Diagnosis::StrongOrOrganicAcids,
         3},
        {"sodium sulfate: salt, as the DCC cannot tell the anion",
         {{1000, 0, 5, 3, 0, 6.3}, 3},
         P::Reference,
         Diagnosis::SaltWaterLeak,
         2},
        {"sodium the SC cannot hold",
         {{1000, 0, 5}, 50000},
         P::Reference,
         Diagnosis::StrongAcid,
         0,
         Diagnosis::SodiumAnalyser},
        {"sodium without a DCC",
         {{1000, 0, 5, 5}, 5, kNaN, kNaN, false},
         P::Reference,
         Diagnosis::Sodium,
         2},
        {"air in-leakage", {{1000, 0, 120}}, P::Reference, Diagnosis::AirInLeakage, 2},
        {"CC high without a DCC",
         {{1000, 0, 60}, kNaN, kNaN, kNaN, false},
         P::Reference,
         Diagnosis::CationConductivity,
         1},
        // A dead meter is no chemistry event, however far it reads.
        {"dead pH meter",
         {{1000, 0, 5}, kNaN, 0.0},
         P::Reference,
         Diagnosis::StrongAcid,
         0,
         Diagnosis::PhMeterFault},
        {"dead pH meter in a chloride ingress",
         {{1000, 0, 5, 0, 30}, kNaN, 0.0},
         P::Reference,
         Diagnosis::StrongOrOrganicAcids,
         3,
         Diagnosis::PhMeterFault},
        {"meter reads high", {{1000, 0, 5}, kNaN, 9.75}, P::Reference, Diagnosis::PhMeterHigh, 2},
        {"meter reads low", {{1000, 0, 5}, kNaN, 9.25}, P::Reference, Diagnosis::PhMeterLow, 1},
        {"a good meter at 45 °C, read there",
         {{1000, 0, 5}, kNaN, 8.85, 45},
         P::Readings,
         Diagnosis::StrongAcid,
         0},
        {"the same meter taken as at 25 °C",
         {{1000, 0, 5}, kNaN, 8.85, 45},
         P::Reference,
         Diagnosis::PhMeterLow,
         3},
        {"DCC a hair below pure water",
         {{1000, 0, 5}, kNaN, kNaN, kNaN, true, 0.0547},
         P::Reference,
         Diagnosis::StrongAcid,
         0},
        // Its analyser is named; the SC and CC are still judged.
        {"DCC 9 % below pure water, air in the CC",
         {{1000, 0, 120}, kNaN, kNaN, kNaN, true, 0.050},
         P::Reference,
         Diagnosis::CationConductivity,
         2,
         Diagnosis::DccAnalyser},
        {"DCC 9 % below pure water",
         {{1000, 0, 5}, kNaN, 9.35, kNaN, true, 0.050},
         P::Reference,
         Diagnosis::StrongAcid,
         0,
         Diagnosis::DccAnalyser},
        // Organic acids are measured in the lab: without them a DCC beyond
        // the strong acids may be an amine's breakdown, and is said so.
        {"ethanolamine, its acetate not measured", AminePlant(0, 2000, 5, 20, 0), P::Reference,
         Diagnosis::StrongOrOrganicAcids, 3, std::nullopt, "ethanolamine"},
        {"morpholine, acetate and formate not measured", AminePlant(10000, 0, 5, 30, 20),
         P::Reference, Diagnosis::StrongOrOrganicAcids, 3, std::nullopt, "morpholine"},
        {"ethanolamine, its acetate measured", AminePlant(0, 2000, 5, 20, 0, 20), P::Reference,
         Diagnosis::StrongAcid, 0, std::nullopt, "ethanolamine"},
        {"ethanolamine, the plant's background of acetate", AminePlant(0, 2000, 5, 20, 0),
         P::Reference, Diagnosis::StrongAcid, 0, std::nullopt, "ethanolamine", 20},
        // Judged beyond the acids measured: no strong acids, and the CC of
        // the acetate and CO2 together above its normal value.
        {"morpholine, acetate measured", AminePlant(5000, 0, 20, 40, 0, 40), P::Reference,
         Diagnosis::CationConductivity, 1, std::nullopt, "morpholine"},
        // The breakdown is said at its own level; the CC they raise is the
        // turbine's limit, at its own.
        {"amine breakdown: organic acids measured above normal",
         AminePlant(5000, 0, 5, 250, 0, 250), P::Reference, Diagnosis::CationConductivity, 3,
         std::nullopt, "morpholine"},
        // One scale: a DCC under the chloride's DCC is no chloride above it.
        {"DCC 0.146 at 1000 ppb NH3",
         {{1000, 0, 5, 0, 10.7}},
         P::Reference,
         Diagnosis::StrongOrOrganicAcids,
         3},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that one plant's agent or acetate background does not carry
        // over into the next.
        table::RunSettings context;
        context.phAt = c.phAt;
        context.agent = *cycle::ParseAgent(c.agent);
        context.limits.organicBackgroundPpb = c.organicBackground;
        const auto answer = table::CheckOf(InputsOf(c.panel), context);
        ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.refusal().reason;
        const cycle::Finding* worst = answer->findings.worst();
        const std::string said = table::FindingsText(answer->findings);
        const cycle::Finding* instrument = answer->findings.instrument();
        // The command, reading the same readings from a file, says the same.
        const std::vector<std::string> command = CommandSays(InputsOf(c.panel), context);
        // Built from the direct answer and not from the case's expected values: this comparison
        // only shows that both paths agree, and the expectations below show that they are right.
        // No finding is written as kNoFinding's name, with level 0.
        const std::vector<std::string> expected = {
            std::string(
                table::FindingName(worst ? static_cast<int>(worst->what) : table::kNoFinding)),
            std::to_string(worst ? worst->level : 0),
            std::string(table::FindingName(instrument ? static_cast<int>(instrument->what)
                                                      : table::kNoFinding))};
        EXPECT_EQ(command, expected) << c.what;
        // A case that names no instrument demands that none is found, so a false alarm about an
        // analyser fails here as well.
        if (c.instrument) {
            ASSERT_NE(instrument, nullptr) << c.what << ": " << said;
            EXPECT_EQ(instrument->what, *c.instrument) << c.what << ": " << said;
            // An instrument's finding carries no action level. In the chloride ingress with the
            // dead pH meter, the 3 comes from the acids alone.
            EXPECT_EQ(instrument->level, 0) << c.what;
            EXPECT_NE(said.find("Instrument: "), std::string::npos) << said;
        } else {
            EXPECT_EQ(instrument, nullptr) << c.what << ": " << said;
        }
        // The text is tested by its opening, as rfind from position 0 finds only a prefix. The
        // opening differs when an instrument is at fault, since then not everything is within its
        // normal value.
        if (c.level == 0) {
            EXPECT_EQ(worst, nullptr) << c.what << ": " << said;
            EXPECT_EQ(said.rfind(c.instrument ? "The water is within its normal values"
                                              : "Everything is within its normal value.",
                                 0),
                      0u)
                << said;
            // With nothing found, worst is null, and the checks below would stop the test.
            continue;
        }
        ASSERT_NE(worst, nullptr) << c.what;
        EXPECT_EQ(worst->what, c.worst) << c.what << ": " << said;
        EXPECT_EQ(worst->level, c.level) << c.what << ": " << said;
        EXPECT_NE(said.find("Action level " + std::to_string(c.level)), std::string::npos) << said;
    }
    // In the table this water's worst finding is the CC at level 3, which hides the organic acids'
    // own level 2. Only the full text shows that both are said, each at its own level.
    const auto breakdown = table::CheckOf(InputsOf(AminePlant(5000, 0, 5, 250, 0, 250)),
                                          {.agent = *cycle::ParseAgent("morpholine")});
    ASSERT_TRUE(breakdown.ok());
    EXPECT_NE(table::FindingsText(breakdown->findings)
                  .find("Action level 2: organic acids 250 ppb (acetate, formate, glycolate): "
                        "amine or organic breakdown"),
              std::string::npos)
        << table::FindingsText(breakdown->findings);
}

// Sodium above its normal value is always said, beside what else is found;
// chloride with sodium in sea water's ratio is a leak whatever the sodium's
// own level; the leak names the chloride that sets its level.
TEST(Judgement, SodiumIsAlwaysSaidAndSeaWaterIsALeak) {
    struct SaltCase {
        const char* what;
        Panel panel;
        Diagnosis worst;
        int level;
        bool sodiumSaid;  // a finding of the sodium itself
        const char* text;
    };
    // Sodium over chloride is 5 / 5 = 1.0, 2.0 / 3.1 = 0.65 and 5.57 / 10 = 0.56. The first is too
    // much sodium for a leak, so acids and sodium are said separately. In the second the sodium
    // raises no level, and the chloride's 3.1 sets level 1.
    const SaltCase cases[] = {
        {"Na:Cl 1.0, not sea water",
         {{1000, 0, 5, 5, 5}, 5},
         Diagnosis::StrongOrOrganicAcids,
         2,
         true,
         "sodium 5.00 ppb, which the strong acids"},
        {"sea water's ratio, the sodium at its normal value",
         {{1000, 0, 5, 2.0, 3.1}, 2.0},
         Diagnosis::SaltWaterLeak,
         1,
         false,
         "chloride 3.1"},
        {"sea water with its sulfate",
         {{1000, 0, 5, 5.57, 10, 1.4}, 5.57},
         Diagnosis::SaltWaterLeak,
         3,
         false,
         "with sodium 5.57 ppb in the ratio of sea or cooling water"},
    };
    for (const SaltCase& c : cases) {
        const auto answer = table::CheckOf(InputsOf(c.panel), {});
        ASSERT_TRUE(answer.ok()) << c.what;
        const std::string said = table::FindingsText(answer->findings);
        const cycle::Finding* worst = answer->findings.worst();
        ASSERT_NE(worst, nullptr) << c.what << ": " << said;
        EXPECT_EQ(worst->what, c.worst) << c.what << ": " << said;
        EXPECT_EQ(worst->level, c.level) << c.what << ": " << said;
        // Looks through all the findings, as worst() gives just one and the sodium may stand
        // beside a higher one.
        bool sodium = false;
        for (const cycle::Finding& f : answer->findings.all()) {
            sodium = sodium || f.what == Diagnosis::Sodium;
        }
        // Holds both ways: a leak already names its sodium, so a separate sodium finding beside it
        // would fail.
        EXPECT_EQ(sodium, c.sodiumSaid) << c.what << ": " << said;
        EXPECT_NE(said.find(c.text), std::string::npos) << c.what << ": " << said;
    }
}

TEST(Judgement, ThePureWaterNoteAndTheMetersTemperature) {
    Panel clean{{1000, 0, 5}};
    // Under pure water's 0.055 µS/cm by less than one percent: worth a note in the text, but not a
    // finding against the analyser as 0.050 is in the table above.
    clean.dccOverride = 0.0547;
    const auto answer = table::CheckOf(InputsOf(clean), {});
    ASSERT_TRUE(answer.ok());
    EXPECT_NE(table::FindingsText(answer->findings).find("DCC 0.0547 µS/cm is below pure water's"),
              std::string::npos);
    // Pure water's own reading, to the analyser's last digit, is no note.
    clean.dccOverride = 0.0550;
    const auto exact = table::CheckOf(InputsOf(clean), {});
    ASSERT_TRUE(exact.ok());
    // The whole text is compared, so even a harmless note would fail.
    EXPECT_EQ(table::FindingsText(exact->findings), "Everything is within its normal value.");
    // Read where it was taken, the meter's pH is compared with the pH there.
    Panel warm{{1000, 0, 5}, kNaN, 8.85, 45};
    table::RunSettings there;
    there.phAt = table::PhAt::Readings;
    const auto atT = table::CheckOf(InputsOf(warm), there);
    ASSERT_TRUE(atT.ok());
    EXPECT_EQ(atT->phTemperatureC, 45);
    // The check is given conductivities, not the ammonia, and must work its way back to the
    // water's pH at 45 °C. The model's own answer for the same amounts is the yardstick, and the
    // small tolerance leaves room for solving.
    EXPECT_NEAR(atT->calculatedPh, cycle::Sample({1000, 0, 5}, 45).ph, 1e-6);
    // Taken as at 25 °C, the same meter is told why it may read low.
    const auto asAt25 = table::CheckOf(InputsOf(warm), {});
    ASSERT_TRUE(asAt25.ok());
    EXPECT_NE(table::FindingsText(asAt25->findings)
                  .find("It reads the conductivities' pH at 45 °C: is it read at the sample's "
                        "temperature rather than at 25 °C?"),
              std::string::npos)
        << table::FindingsText(asAt25->findings);
    // This panel has no temperature, so there is no other pH to compare the meter with, and the
    // hint must stay away although the meter reads low.
    const auto low = table::CheckOf(InputsOf({{1000, 0, 5}, kNaN, 9.25}), {});
    ASSERT_TRUE(low.ok());
    EXPECT_EQ(table::FindingsText(low->findings).find("It reads the conductivities' pH at"),
              std::string::npos);
    // A row's own ph_temperature_c says it for that row.
    table::Values own = InputsOf(warm);
    // The settings stay at their defaults here, so the 45 °C can come only from the cell. The
    // result must equal the one reached through PhAt::Readings to the last bit.
    own[PlaceOf(CheckIn::PhTemperature)] = 45;
    const auto byCell = table::CheckOf(own, {});
    ASSERT_TRUE(byCell.ok());
    EXPECT_EQ(byCell->calculatedPh, atT->calculatedPh);
}

TEST(Judgement, VerdictsNeverCallADeadOrFrozenMeterLow) {
    // A meter reading low that has stood at its value for the frozen time
    // is a frozen meter, not a low reading.
    const Panel low{{1000, 0, 5}, kNaN, 9.25};
    // The two values stand on either side of the default frozen time of 120 minutes, and the limit
    // itself already counts as frozen.
    for (const double minutes : {119.0, 120.0}) {
        // The third argument is how long the meter has stood at its value, in minutes. A single
        // row cannot tell this, so the caller supplies it.
        const auto answer = table::CheckOf(InputsOf(low), {}, minutes);
        ASSERT_TRUE(answer.ok());
        const cycle::Finding* worst = answer->findings.worst();
        const cycle::Finding* instrument = answer->findings.instrument();
        if (minutes < 120) {
            ASSERT_NE(worst, nullptr);
            EXPECT_EQ(worst->what, Diagnosis::PhMeterLow);
            EXPECT_EQ(worst->level, 1);
            EXPECT_EQ(instrument, nullptr);
        } else {
            // A frozen meter's deviation says nothing of the water.
            EXPECT_EQ(worst, nullptr);
            ASSERT_NE(instrument, nullptr);
            EXPECT_EQ(instrument->what, Diagnosis::PhMeterFrozen);
        }
    }
    EXPECT_NE(table::FindingsText(table::CheckOf(InputsOf(low), {}, 120.0)->findings)
                  .find("the pH meter has shown 9.25 to the last digit for 120 minutes"),
              std::string::npos);
    // The arguments are the measured pH, the calculated pH and the tolerance. A reading of 0.0 is
    // a fault and not a very low pH, while 6.5 against 6.9 is 0.4 below, beyond the 0.1 allowed,
    // and is low.
    EXPECT_EQ(table::VerdictOf(0.0, 9.4, 0.1), table::Verdict::Fault);
    EXPECT_EQ(table::VerdictOf(6.5, 6.9, 0.1), table::Verdict::Low);  // acid water, a low meter
    EXPECT_EQ(table::VerdictOf(9.2, 9.4, 0.1), table::Verdict::Low);
    // Water barely conditioned: 6.98 against 7.06 is within the tolerance.
    EXPECT_EQ(table::VerdictOf(6.98, 7.06, 0.1), table::Verdict::Ok);
    EXPECT_EQ(table::VerdictName(table::Verdict::Fault), "fault");
}

TEST(Limits, ReadFromThePlantsFile) {
    // The text also tries the forms a hand-edited file takes: a Windows line end, a comment after
    // the values and an empty line. What it leaves out must keep its default.
    const auto limits = cycle::ReadLimits(
        "# our unit 3\r\n"
        "cc_us_cm 0.15 0.3 0.5   # tighter than the defaults\n"
        "\n"
        "na_ppb 1\n"
        "accuracy_percent 3\n"
        "ph_frozen_minutes 30\n");
    ASSERT_TRUE(limits.ok()) << limits.refusal().reason;
    // A value at the normal limit is still normal. With 0.15, 0.3 and 0.5, the reading 0.15 gives
    // 0, 0.2 gives 1, 0.31 gives 2 and 0.6 gives 3.
    EXPECT_EQ(limits->of(cycle::Quantity::Cc, 0.15), 0);
    EXPECT_EQ(limits->of(cycle::Quantity::Cc, 0.2), 1);
    EXPECT_EQ(limits->of(cycle::Quantity::Cc, 0.31), 2);
    EXPECT_EQ(limits->of(cycle::Quantity::Cc, 0.6), 3);
    // One value: above it is action level 1, whatever the amount.
    EXPECT_EQ(limits->of(cycle::Quantity::Na, 1e6), 1);
    EXPECT_EQ(limits->of(cycle::Quantity::Cl, 5), 2);  // the default kept
    // The file gives a percentage and the limits hold a fraction, so 3 becomes 0.03.
    EXPECT_EQ(limits->accuracy, 0.03);
    EXPECT_FALSE(limits->frozen(29.9));
    EXPECT_TRUE(limits->frozen(30));
    // A time or an amount that is not known raises nothing: NaN is neither frozen nor above any
    // level.
    EXPECT_FALSE(cycle::DefaultLimits().frozen(kNaN));
    EXPECT_EQ(limits->of(cycle::Quantity::Cc, kNaN), 0);
}

TEST(Limits, BadFilesAreRefusedWithTheirLine) {
    // The whole message is compared, so a new quantity or a changed wording in ReadLimits has to
    // be followed here, the list of accepted names included.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"cc_us_cm 0.2\nsilica_ppb 10\n",
         "line 2: \"silica_ppb\" is not a quantity; accepted: cc_us_cm, dcc_us_cm, na_ppb, "
         "cl_ppb, so4_ppb, co2_ppb, ph_deviation, organic_acids_ppb, accuracy_percent, "
         "ph_frozen_minutes, ph_frozen_change, merge_minutes, organic_background_ppb"},
        {"ph_frozen_change 14\n",
         "line 1: ph_frozen_change takes one change of pH below 14, which the calculated pH "
         "moves over a frozen meter's stand"},
        {"dcc_us_cm 0.2\ncl_ppb 3\n",
         "line 2: dcc_us_cm and cl_ppb (line 1) both set the strong acids' levels, which are one "
         "scale: give one, and the other is worked out from it"},
        {"dcc_us_cm 0.05\n", "line 1, dcc_us_cm: 0.05 µS/cm is not above pure water's 0.055 µS/cm"},
        {"organic_background_ppb 10 20\n",
         "line 1: organic_background_ppb takes one amount, ppb as acetate (0: none)"},
        {"na_ppb 2 8 4\n", "line 1, na_ppb: levels out of order: 4 is not above 8"},
        {"na_ppb 2 2\n", "line 1, na_ppb: levels out of order: 2 is not above 2"},
        {"cl_ppb two\n", "line 1: \"two\" is not a value of 0 or more"},
        {"cl_ppb -1\n", "line 1: \"-1\" is not a value of 0 or more"},
        {"cl_ppb 2,5\n", "line 1: \"2,5\" is not a value of 0 or more"},
        {"so4_ppb\n",
         "line 1, so4_ppb: a normal value and up to two more, where action levels 2 and 3 "
         "begin, are needed"},
        {"so4_ppb 1 2 3 4\n",
         "line 1, so4_ppb: a normal value and up to two more, where action levels 2 and 3 "
         "begin, are needed"},
        {"accuracy_percent 150\n", "line 1: accuracy_percent takes one percentage below 100"},
        {"ph_frozen_minutes 30 60\n",
         "line 1: ph_frozen_minutes takes one number of minutes (0: not looked for)"},
        {"merge_minutes 5 10\n", "line 1: merge_minutes takes one number of minutes"},
        {"cl_ppb 2 4 8\n# later\ncl_ppb 5\n",
         "line 3: cl_ppb is given again (first on line 1): one line each"},
    };
    for (const auto& c : cases) {
        const auto limits = cycle::ReadLimits(c.text);
        // Stops the test at a text that is wrongly accepted, as there would be no refusal to read
        // the reason from.
        ASSERT_FALSE(limits.ok()) << c.text;
        EXPECT_EQ(limits.refusal().reason, c.reason);
    }
    // Written out as a report states them, the limits read back the same.
    for (const char* text :
         {"",
          "cl_ppb 1 3\nna_ppb 0.5\naccuracy_percent 5\nph_frozen_minutes 0\nmerge_minutes 30\n"}) {
        const auto limits = cycle::ReadLimits(text);
        ASSERT_TRUE(limits.ok());
        // A file that gives both dcc_us_cm and cl_ppb is refused, as a case above shows, so this
        // succeeds only if LimitsText writes one of the two.
        const auto again = cycle::ReadLimits(cycle::LimitsText(*limits));
        ASSERT_TRUE(again.ok()) << cycle::LimitsText(*limits);
        EXPECT_EQ(cycle::LimitsText(*again), cycle::LimitsText(*limits));
        // Equal texts alone do not prove equal limits: a value rounded or left out at the first
        // writing would give the same text the second time. The levels that a single-value line
        // leaves open must come back equal as well.
        for (std::size_t q = 0; q < cycle::kQuantities; ++q) {
            EXPECT_EQ(again->levels[q].normal, limits->levels[q].normal);
            EXPECT_EQ(again->levels[q].level2, limits->levels[q].level2);
            EXPECT_EQ(again->levels[q].level3, limits->levels[q].level3);
        }
        EXPECT_EQ(again->accuracy, limits->accuracy);
        EXPECT_EQ(again->phFrozenMinutes, limits->phFrozenMinutes);
        EXPECT_EQ(again->mergeMinutes, limits->mergeMinutes);
    }
    // A file asked for by name must exist, unlike the user's own file below, whose absence means
    // the defaults.
    const auto missing = cycle::ReadLimitsFile("/nonexistent/limits.conf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.refusal().reason, "/nonexistent/limits.conf: cannot be read");
    // The user's own file: none is the defaults, a link to one that is gone
    // is said.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("korvela-limits-" + std::to_string(::getpid()));
    // Only the folder is made, not the file, so the first UserLimits finds no limits.conf. The
    // process id in the path keeps test runs at the same time out of each other's way.
    std::filesystem::create_directories(config / "korvela");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_TRUE(cycle::UserLimits().ok());
    // A symlink can be made without its target. It has to come after the check above, which needs
    // the folder still empty.
    std::filesystem::create_symlink("/nonexistent/limits.conf", config / "korvela" / "limits.conf");
    const auto dangling = cycle::UserLimits();
    ::unsetenv("XDG_CONFIG_HOME");
    // The variable and the folder are cleared before the assertions, because a failing ASSERT
    // leaves the test at once and would leave both behind for later tests. The result is already
    // held in dangling, and remove_all deletes the link itself without following it.
    std::filesystem::remove_all(config);
    ASSERT_FALSE(dangling.ok());
    EXPECT_EQ(dangling.refusal().reason,
              (config / "korvela" / "limits.conf").string() +
                  ": a link to /nonexistent/limits.conf, which does not exist");
}

}  // namespace
}  // namespace korvela
