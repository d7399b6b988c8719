#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "cycle/agent.h"
#include "cycle/chemistry.h"
#include "cycle/limits.h"
#include "table/batch.h"
#include "trend/checkseries.h"
#include "trend/decimate.h"
#include "trend/excursions.h"
#include "trend/period.h"
#include "trend/periodstats.h"
#include "trend/timecolumn.h"
#include "trend/timestamps.h"

namespace korvela::trend {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2026-12-15 00:00 in seconds since 1970.
constexpr double kDay = 20802.0 * 86400;

TEST(Timestamps, TheFormsHistoriansWrite) {
    struct Case {
        const char* text;
        DayOrder slashed;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"2026-12-15T08:00:00", DayOrder::Undecided, kDay + 8 * 3600},
        {"2026-12-15 08:00", DayOrder::Undecided, kDay + 8 * 3600},
        {"2026-12-15T08:00:30.25Z", DayOrder::Undecided, kDay + 8 * 3600 + 30.25},
        {"2026-12-15T09:00:00+01:00", DayOrder::Undecided, kDay + 8 * 3600},
        {"2026-12-15T07:30:00-00:30", DayOrder::Undecided, kDay + 8 * 3600},
        {"2026-12-15", DayOrder::Undecided, kDay},
        {" 15.12.2026 08:00:00 ", DayOrder::Undecided, kDay + 8 * 3600},
        {"15.12.2026 8:00", DayOrder::Undecided, kDay + 8 * 3600},
        {"15.12.2026", DayOrder::Undecided, kDay},
        {"15/12/2026 08:00", DayOrder::DayFirst, kDay + 8 * 3600},
        {"12/15/2026 08:00", DayOrder::MonthFirst, kDay + 8 * 3600},
        {"05/06/2026", DayOrder::Undecided, std::nullopt},  // never guessed
        {"29.02.2028", DayOrder::Undecided, kDay + 441 * 86400.0},
        {"29.02.2027", DayOrder::Undecided, std::nullopt},
        {"31.04.2026", DayOrder::Undecided, std::nullopt},
        {"15.13.2026", DayOrder::Undecided, std::nullopt},
        {"15.12.2026 24:00", DayOrder::Undecided, std::nullopt},
        {"15.12.2026 08:60", DayOrder::Undecided, std::nullopt},
        {"2026-12-15 08:00 ", DayOrder::Undecided, kDay + 8 * 3600},
        {"2026-12-15X08:00", DayOrder::Undecided, std::nullopt},
        {"6.4455", DayOrder::Undecided, std::nullopt},
        {"1000", DayOrder::Undecided, std::nullopt},
        {"Bad Input", DayOrder::Undecided, std::nullopt},
        {"", DayOrder::Undecided, std::nullopt},
        // PI, with English months and two- or four-digit years.
        {"15-Dec-26 08:00:00", DayOrder::Undecided, kDay + 8 * 3600},
        {"15-dec-2026 08:00:00.250", DayOrder::Undecided, kDay + 8 * 3600 + 0.25},
        {"15-Dez-2026 08:00:00", DayOrder::Undecided, std::nullopt},
        {"15-Dec-226 08:00", DayOrder::Undecided, std::nullopt},
        // American, with a 12-hour clock: 12 AM is midnight, 12 PM noon.
        {"12/15/2026 8:00:00 AM", DayOrder::MonthFirst, kDay + 8 * 3600},
        {"12/15/2026 2:30:00 PM", DayOrder::MonthFirst, kDay + 14.5 * 3600},
        {"12/15/2026 12:00 AM", DayOrder::MonthFirst, kDay},
        {"12/15/2026 12:05 pm", DayOrder::MonthFirst, kDay + 12 * 3600 + 300},
        {"12/15/2026 13:00 PM", DayOrder::MonthFirst, std::nullopt},
        {"12/15/2026 0:00 AM", DayOrder::MonthFirst, std::nullopt},
        // German, two-digit years in this century.
        {"15.12.26 08:00", DayOrder::Undecided, kDay + 8 * 3600},
        {"15.12.026 08:00", DayOrder::Undecided, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ParseTimestamp(c.text, c.slashed);
        ASSERT_EQ(got.has_value(), c.seconds.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.seconds) << '"' << c.text << '"';
        }
    }
}

TEST(Timestamps, TimesOfDayAndNumbersNamedAsTimes) {
    EXPECT_EQ(ReadTimeOfDay("08:00"), 8 * 3600.0);
    EXPECT_EQ(ReadTimeOfDay("8:00:30 PM"), 20 * 3600.0 + 30);
    EXPECT_EQ(ReadTimeOfDay("15.12.2026"), std::nullopt);
    EXPECT_EQ(ReadTimeOfDay("6,4455"), std::nullopt);
    // 46371.3333... is 2026-12-15 08:00 on the wall clock; Unix seconds are UTC.
    const auto excel = ReadTimeNumber("46371,333333333", TimeNumber::Excel);
    ASSERT_TRUE(excel);
    EXPECT_NEAR(excel->seconds, kDay + 8 * 3600, 1e-3);
    EXPECT_FALSE(excel->absolute);
    const auto unix = ReadTimeNumber("1797321600", TimeNumber::Unix);
    ASSERT_TRUE(unix);
    EXPECT_EQ(unix->seconds, kDay + 8 * 3600);
    EXPECT_TRUE(unix->absolute);
    EXPECT_EQ(TimeNumberOf("6.4455"), TimeNumber::None);  // no plausible time
    EXPECT_EQ(TimeNumberOf("46371.5"), TimeNumber::Excel);
    EXPECT_EQ(TimeNumberOf("1797321600"), TimeNumber::Unix);
    for (const char* header : {"Time", "Zeitstempel", "Datum", "DATE", "timestamp"}) {
        EXPECT_TRUE(NamesTime(header)) << header;
    }
    EXPECT_FALSE(NamesTime("10LAB01CQ001"));
}

TEST(Timestamps, TheDataDecideTheOrderOfASlashedDate) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SlashedOrder(V{"01/02/2026", "13/02/2026"}), DayOrder::DayFirst);
    EXPECT_EQ(SlashedOrder(V{"01/02/2026", "02/13/2026 08:00"}), DayOrder::MonthFirst);
    EXPECT_EQ(SlashedOrder(V{"01/02/2026", "03/04/2026"}), DayOrder::Undecided);
    EXPECT_EQ(SlashedOrder(V{"13/02/2026", "02/13/2026"}), DayOrder::Undecided);
    EXPECT_EQ(SlashedOrder(V{"2026-12-15", "x"}), DayOrder::Undecided);
    EXPECT_TRUE(LooksLikeDate("05/06/2026"));
    EXPECT_FALSE(LooksLikeDate("6,4455"));
}

// Brute force over the same rows: what each pixel column holds, a row at the
// view's end in the last one.
std::vector<std::vector<double>> ByColumn(const std::vector<double>& t, const Figures& v,
                                          double from, double to, std::size_t width) {
    std::vector<std::vector<double>> columns(width);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] < from || t[i] > to || std::isnan(v[i])) {
            continue;
        }
        const auto c = std::min(
            width - 1,
            static_cast<std::size_t>((t[i] - from) * static_cast<double>(width) / (to - from)));
        columns[c].push_back(v[i]);
    }
    return columns;
}

// Every column of the decimation holds the extremes of its rows, with the
// blocks' shortcut or without.
void ExpectColumnExtremes(const std::vector<double>& t, const Figures& v) {
    const auto blocks = SummariseBlocks(v);
    for (const auto& [from, to, width] :
         {std::tuple{0.0, 6e6, std::size_t{800}}, std::tuple{1234.5, 98765.0, std::size_t{300}},
          std::tuple{-1e5, 1e7, std::size_t{1}},
          std::tuple{60.0 * 500, 60.0 * 90000, std::size_t{97}}}) {
        const auto columns = Decimate(t, v, from, to, width, 600);
        const auto expected = ByColumn(t, v, from, to, width);
        // The blocks are only a shortcut: every column the same.
        const auto fromBlocks = Decimate(t, v, from, to, width, 600, &blocks);
        ASSERT_EQ(columns.size(), width);
        for (std::size_t c = 0; c < width; ++c) {
            EXPECT_EQ(fromBlocks[c].count, columns[c].count) << c;
            EXPECT_EQ(fromBlocks[c].min, columns[c].min) << c;
            EXPECT_EQ(fromBlocks[c].max, columns[c].max) << c;
            EXPECT_EQ(fromBlocks[c].first, columns[c].first) << c;
            EXPECT_EQ(fromBlocks[c].last, columns[c].last) << c;
            EXPECT_EQ(fromBlocks[c].gapBefore, columns[c].gapBefore) << c;
            ASSERT_EQ(columns[c].count, expected[c].size()) << c;
            if (expected[c].empty()) {
                continue;
            }
            EXPECT_EQ(columns[c].min, *std::min_element(expected[c].begin(), expected[c].end()));
            EXPECT_EQ(columns[c].max, *std::max_element(expected[c].begin(), expected[c].end()));
            EXPECT_EQ(columns[c].first, expected[c].front());
            EXPECT_EQ(columns[c].last, expected[c].back());
        }
    }
}

TEST(Decimate, EachColumnHoldsTheExtremesOfItsRows) {
    std::mt19937_64 random(20261215);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<double> t;
    std::vector<float> v;
    std::uniform_real_distribution<double> jitter(0, 30);
    double time = 0;
    for (int i = 0; i < 100000; ++i) {
        // An uneven clock: repeated times, jitter, and a day's outage now and
        // then, so no column can be told from its neighbour's row count.
        time += (i % 13 == 0 ? 0 : 45 + jitter(random)) + (i % 10007 == 0 ? 86400 : 0);
        t.push_back(time);
        // Rare spikes, and runs of missing figures that start anywhere in a
        // block of rows, some longer than a block.
        v.push_back(static_cast<float>(
            i % 5003 < i % 7 * 40 ? NAN : 9.3 + noise(random) + (i % 7919 == 0 ? 1.5 : 0)));
    }
    // Figures kept, and figures worked out row by row.
    ExpectColumnExtremes(t, v);
    ExpectColumnExtremes(t, Figures(v.size(), [&v](std::size_t row) { return v[row]; }));
}

TEST(Decimate, GapsStayGaps) {
    // A minute apart, a missing value at 5, an outage from 10 to 20 minutes.
    std::vector<double> t;
    std::vector<float> v;
    for (int i = 0; i < 30; ++i) {
        if (i > 10 && i < 20) {
            continue;
        }
        t.push_back(60.0 * i);
        v.push_back(static_cast<float>(i == 5 ? kNaN : 9.0 + i * 0.01));
    }
    EXPECT_DOUBLE_EQ(GapStep(t), 600);
    const auto columns = Decimate(t, v, 0, 1800, 30, GapStep(t));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const bool empty = c == 5 || (c > 10 && c < 20);
        EXPECT_EQ(columns[c].count, empty ? 0u : 1u) << c;
        // Not joined to the left: the first row, after the missing value and
        // after the outage.
        EXPECT_EQ(columns[c].gapBefore, c == 0 || c == 6 || c == 20) << c;
    }
    // Zoomed in past the missing value, the first column still knows.
    EXPECT_TRUE(Decimate(t, v, 360, 480, 2, 600)[0].gapBefore);
    EXPECT_FALSE(Decimate(t, v, 420, 480, 1, 600)[0].gapBefore);
}

// The whole time ends on the last row: a spike there is drawn, in the last
// column, as the one in the first is in the first.
TEST(Decimate, TheFirstAndLastRowsAreDrawn) {
    std::vector<double> t;
    std::vector<float> v;
    for (int i = 0; i < 10000; ++i) {
        t.push_back(60.0 * i);
        v.push_back(i == 0 || i == 9999 ? 11.0F : 9.3F);
    }
    for (const std::size_t width : {std::size_t{1}, std::size_t{7}, std::size_t{800}}) {
        const auto columns = Decimate(t, v, t.front(), t.back(), width, 600);
        EXPECT_EQ(columns.front().max, 11.0F) << width;
        EXPECT_EQ(columns.back().max, 11.0F) << width;
        std::size_t rows = 0;
        for (const PixelColumn& c : columns) {
            rows += c.count;
        }
        EXPECT_EQ(rows, t.size()) << width;
    }
}

TEST(Decimate, NothingToDraw) {
    const std::vector<double> none;
    EXPECT_TRUE(Decimate(none, Figures(), 0, 1, 0, 1).empty());
    EXPECT_EQ(Decimate(none, Figures(), 0, 1, 4, 1).size(), 4u);
    const std::vector<double> one{5};
    EXPECT_EQ(Decimate(one, std::vector<float>{5}, 1, 0, 4, 1)[0].count, 0u);  // an empty range
    EXPECT_TRUE(std::isinf(GapStep(one)));
}

}  // namespace
}  // namespace korvela::trend

namespace korvela::trend {
namespace {

CheckSeries Load(const std::string& text, DayOrder slashed = DayOrder::Undecided,
                 const table::RunSettings& options = {}, std::string* checked = nullptr) {
    std::istringstream in(text);
    std::ostringstream out;
    CheckSeries s = LoadCheck(in, out, "export.csv", options, slashed);
    if (checked != nullptr) {
        *checked = out.str();
    }
    return s;
}

TEST(CheckSeries, AHistorianExportOverTime) {
    const std::string text =
        "Tag;Zeit;10LAB01CQ001;cc_us_cm;dcc_us_cm;ph\r\n"
        "x;15.12.2026 08:00:00;6,4455;0,5584;0,1377;9,45\r\n"
        "x;15.12.2026 08:01:00;Bad Input;0,5584;0,1377;9,45\r\n"
        "x;15.12.2026 08:02:00;6,4455;0,5584;#NV;I/O Timeout\r\n"
        "x;not a time;6,4455;0,5584;0,1377;9,3\r\n"
        "x;15.12.2026 08:04:00;6,4x;0,5584;0,1377;9,3\r\n";
    table::RunSettings options;
    options.columns = {{"sc_us_cm", "10LAB01CQ001"}};
    std::string checked;
    const CheckSeries s = Load(text, DayOrder::Undecided, options, &checked);
    EXPECT_EQ(s.timeColumn, "Zeit");
    ASSERT_EQ(s.times.size(), 4u);
    EXPECT_EQ(s.undated, 1u);
    EXPECT_FALSE(s.reordered);
    EXPECT_DOUBLE_EQ(s.times[1] - s.times[0], 60);
    EXPECT_NEAR(s.calculated[0], 9.3238, 5e-5);
    EXPECT_NEAR(s.deviation[0], 0.1262, 5e-5);
    EXPECT_NEAR(s.cl[0], 10.03, 0.005);
    EXPECT_TRUE(std::isnan(s.calculated[1]));  // missing
    // Its own pH is still read beside the missing SC, never another row's.
    EXPECT_NEAR(s.measured[1], 9.45, 1e-6);
    EXPECT_NEAR(s.co2[2], 259.6, 0.05);  // no DCC: all of the CC is CO2
    EXPECT_TRUE(std::isnan(s.measured[2]));
    EXPECT_TRUE(std::isnan(s.calculated[3]));  // refused
    EXPECT_EQ(s.summary.rows, 5u);
    EXPECT_EQ(s.summary.missing, 1u);
    EXPECT_EQ(s.summary.failed, 1u);
    // The checked table is korvela-calc check's, word for word.
    std::istringstream again(text);
    std::ostringstream expected;
    std::ostringstream diagnostics;
    table::RunCsv(table::Calculation::Check, again, expected, diagnostics, "export.csv", options);
    EXPECT_EQ(checked, expected.str());
}

// A dead pH meter (its 4 mA fault value, pH 0) and a saturated analyser are
// marked rows: the first neither counts as low nor draws at pH 0, the second
// is counted apart from the gaps. DataLink's extra header lines are no rows.
TEST(CheckSeries, MeterFaultsAndAnalysersOutOfRange) {
    const std::string text =
        "Zeit;10LAB01CQ001;cc_us_cm;dcc_us_cm;ph\r\n"
        "Descriptor;SC condensate;CC;DCC;pH\r\n"
        "Eng Units;µS/cm;µS/cm;µS/cm;pH\r\n"
        "15.12.2026 08:00:00;6,4455;0,5584;0,1377;9,30\r\n"
        "15.12.2026 08:01:00;6,4455;0,5584;0,1377;0,000\r\n"
        "15.12.2026 08:02:00;6,4455;Over Range;0,1377;9,30\r\n";
    table::RunSettings options;
    options.columns = {{"sc_us_cm", "10LAB01CQ001"}};
    const CheckSeries s = Load(text, DayOrder::Undecided, options);
    ASSERT_EQ(s.times.size(), 3u);
    EXPECT_EQ(s.states[0].mark(), RowMark::None);
    EXPECT_EQ(s.states[1].mark(), RowMark::MeterFault);
    EXPECT_EQ(s.states[2].mark(), RowMark::OutOfRange);
    EXPECT_TRUE(std::isnan(s.measured[1]));
    EXPECT_TRUE(std::isnan(s.deviation[1]));
    EXPECT_EQ(s.summary.faults, 1u);
    EXPECT_EQ(s.summary.low, 0u);
    EXPECT_EQ(s.summary.outOfRange, 1u);
    EXPECT_EQ(s.summary.missing, 0u);
    EXPECT_EQ(s.summary.rows, 3u);
    EXPECT_EQ(s.summary.headerLines, (std::vector<std::string>{"Descriptor", "Eng Units"}));
}

// Every reading is kept beside what it gives, the agent's whole amount too;
// a refused row keeps none (a pH of 14.5 is no reading to draw), and a
// reading no row holds is no series at all.
TEST(CheckSeries, EveryReadingIsKept) {
    const std::string text =
        "t,sc_us_cm,cc_us_cm,ph\n"
        "2026-12-15 08:00,6.4455,0.5584,9.30\n"
        "2026-12-15 08:01,6.4455,0.5584,14.5\n"
        "2026-12-15 08:02,,0.5584,9.31\n";
    const CheckSeries s = Load(text);
    ASSERT_EQ(s.times.size(), 3u);
    EXPECT_FLOAT_EQ(s.sc[0], 6.4455F);
    EXPECT_FLOAT_EQ(s.cc[0], 0.5584F);
    EXPECT_TRUE(s.dcc.empty());
    EXPECT_TRUE(s.na.empty());
    EXPECT_EQ(s.states[1].mark(), RowMark::Refused);
    for (const auto* series : {&s.measured, &s.sc, &s.cc}) {
        EXPECT_TRUE(std::isnan((*series)[1]));
    }
    const auto sample = cycle::FromConductivity(6.4455, 0.5584);
    EXPECT_NEAR(s.agent[0], sample.nh3Ppb, 1e-3);
    EXPECT_TRUE(std::isnan(s.agent[2]));
    // The measured pH of a row without its SC is a reading all the same.
    EXPECT_FLOAT_EQ(s.measured[2], 9.31F);

    table::RunSettings blend;
    blend.agent = cycle::ParseAgent("ethanolamine=5,nh3=1").value();
    const CheckSeries b =
        Load("t,sc_us_cm,cc_us_cm,dcc_us_cm,na_ppb\n2026-12-15 08:00,6.4455,0.5584,0.1377,1\n",
             DayOrder::Undecided, blend);
    cycle::Measured m{.scUsCm = 6.4455, .ccUsCm = 0.5584, .dccUsCm = 0.1377, .naPpb = 1};
    m.agent = blend.agent;
    const auto r = cycle::FromConductivity(m);
    EXPECT_NEAR(b.agent[0], r.agent.ethanolaminePpb + r.agent.nh3Ppb, 1e-2);
    EXPECT_FLOAT_EQ(b.dcc[0], 0.1377F);
    EXPECT_FLOAT_EQ(b.na[0], 1.0F);
}

// Refused rows grouped by what was wrong, the figures of each reason left
// out, names with digits kept.
TEST(CheckSeries, RefusedRowsByReason) {
    const struct {
        const char* reason;
        const char* pattern;
    } patterns[] = {
        {"measured pH 14.5 is outside 0 to 14", "measured pH … is outside … to …"},
        {"measured pH -3 is outside 0 to 14", "measured pH … is outside … to …"},
        {"so4_ppb 2E9 ppb is outside 0 to 1E9 ppb", "so4_ppb … ppb is outside … to … ppb"},
        {"10LAB01CQ001: \"6,4,4\" carries a decimal comma",
         "10LAB01CQ001: \"…\" carries a decimal comma"},
        {"sc_us_cm: not a number", "sc_us_cm: not a number"},
        {
            "SC 6,449 µS/cm, 1.5.",
            "SC … µS/cm, ….",
        },
    };
    for (const auto& p : patterns) {
        EXPECT_EQ(ReasonPattern(p.reason), p.pattern) << p.reason;
    }
    std::string text = "t,sc_us_cm,cc_us_cm,ph\n";
    for (int i = 0; i < 30; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "2026-12-15 08:%02d,%s,0.5584,%s\n", i,
                      i % 10 == 3 ? "6.4x" : "6.4455", i % 3 == 0 ? "14.5" : "9.3");
        text += line;
    }
    const CheckSeries s = Load(text);
    const RefusedRows& refused = s.refused;
    EXPECT_EQ(refused.total, s.summary.failed);
    ASSERT_EQ(refused.groups.size(), 2u);
    EXPECT_EQ(refused.groups[0].pattern, "measured pH … is outside … to …");
    EXPECT_EQ(refused.groups[0].count, 9u);  // 0, 6, 9, …, 27; 3 is the SC's
    EXPECT_EQ(refused.groups[1].count, 3u);
    EXPECT_EQ(refused.groups[1].pattern,
              "sc_us_cm: \"…\" is not a number (write a number such as … or …)");
    EXPECT_EQ(refused.groups[1].rows.front().reason,
              "sc_us_cm: \"6.4x\" is not a number (write a number such as 6.4 or 2.5E3)");
    EXPECT_EQ(refused.groups[1].rows.front().time, s.times[3]);
    EXPECT_TRUE(std::is_sorted(refused.groups[0].rows.begin(), refused.groups[0].rows.end(),
                               [](const auto& a, const auto& b) { return a.time < b.time; }));
}

// An analyser over its range is a leak's worst minutes: it raises the
// event's level without renaming it. A dead meter is an instrument's entry,
// apart from the water's events, with no action level.
TEST(CheckSeries, SaturatedAnalysersAndDeadMetersInTheLogbook) {
    using cycle::Diagnosis;
    constexpr auto kSalt = static_cast<std::uint8_t>(Diagnosis::SaltWaterLeak);
    constexpr auto kBeyond = static_cast<std::uint8_t>(Diagnosis::CcBeyondRange);
    constexpr auto kDead = static_cast<std::uint8_t>(Diagnosis::PhMeterFault);
    constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
    CheckSeries s;
    for (int minute = 0; minute < 8; ++minute) {
        s.times.push_back(minute * 60.0);
    }
    s.calculated = {9.3F, 9.2F, kNaNf, kNaNf, 9.2F, 9.3F, 9.3F, 9.3F};
    s.cl = {0, 5, kNaNf, kNaNf, 5, 0, 0, 0};
    s.deviation = std::vector<float>(s.times.size(), kNaNf);
    const RowState rows[] = {{RowMark::None, kNoDiagnosis, 0},
                             {RowMark::None, kSalt, 2},
                             {RowMark::OutOfRange, kBeyond, 3},
                             {RowMark::OutOfRange, kBeyond, 3},
                             {RowMark::None, kSalt, 2},
                             {RowMark::MeterFault, kNoDiagnosis, 0, kDead},
                             {RowMark::MeterFault, kNoDiagnosis, 0, kDead},
                             {RowMark::None, kNoDiagnosis, 0}};
    s.states.assign(std::begin(rows), std::end(rows));
    const std::vector<Excursion> found = FindExcursions(s, 600, cycle::DefaultLimits());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].what, Diagnosis::SaltWaterLeak);
    EXPECT_EQ(found[0].level, 3);
    EXPECT_EQ(found[0].rows, 4u);
    EXPECT_EQ(found[0].atLevel[2], 120);
    EXPECT_EQ(found[0].worst, 5);
    EXPECT_FALSE(found[0].instrument);
    EXPECT_EQ(found[1].what, Diagnosis::PhMeterFault);
    EXPECT_TRUE(found[1].instrument);
    EXPECT_EQ(found[1].level, 0);
    EXPECT_EQ(found[1].start, 300);
    EXPECT_EQ(found[1].end, 420);
    EXPECT_EQ(EventCount(found), 1u);
    EXPECT_EQ(InstrumentCount(found), 1u);
}

// A shift is read on the plant's wall clock: the night across the autumn
// change lasts nine hours, the spring one seven; what is not a period or a
// shift is refused with what is accepted.
TEST(Periods, ShiftsAndPeriodsOnThePlantsClock) {
    const Zone berlin = *Zone::Named("Europe/Berlin");
    const struct {
        const char* shift;
        double hours;
    } shifts[] = {{"2026-12-15:06-14", 8}, {"2026-12-15:22-06", 8},       {"2026-10-24:22-06", 9},
                  {"2026-03-28:22-06", 7}, {"2026-12-15:05:30-13:30", 8}, {"2026-12-15:14-22", 8}};
    for (const auto& c : shifts) {
        const auto p = ReadShift(c.shift, berlin);
        ASSERT_TRUE(p.ok()) << c.shift << ": " << p.refusal().reason;
        EXPECT_EQ((p->to - p->from) / 3600, c.hours) << c.shift;
    }
    // 06:00 CET is 05:00 UTC.
    EXPECT_EQ(berlin.minutes(ReadShift("2026-12-15:06-14", berlin)->from), "2026-12-15 06:00");
    const auto period = ReadPeriod("2026-12-15 06:00/2026-12-15T14:00:00Z", berlin);
    ASSERT_TRUE(period.ok());
    EXPECT_EQ((period->to - period->from) / 3600, 9);
    for (const char* bad : {"2026-12-15", "2026-12-15:06", "2026-12-15:25-06", "15.12.2026x:06-14",
                            "2026-12-15:06-06", "2026-12-15 06:00:06-14"}) {
        EXPECT_FALSE(ReadShift(bad, berlin).ok()) << bad;
    }
    EXPECT_NE(ReadShift("x", berlin).refusal().reason.find("\"2026-12-15:22-06\""),
              std::string::npos);
    EXPECT_FALSE(ReadPeriod("2026-12-15 14:00/2026-12-15 06:00", berlin).ok());
    EXPECT_FALSE(ReadPeriod("2026-12-15 06:00", berlin).ok());
}

// A report's readings over a period: the rows from its start up to its end,
// what was not measured left out.
TEST(Periods, EachReadingsLeastMeanAndGreatest) {
    CheckSeries s;
    s.times = {0, 60, 120, 180};
    s.sc = {6.0F, 6.2F, 6.4F, 9.0F};
    s.na = {std::nanf(""), 1.0F, 3.0F, 5.0F};
    const auto stats = StatsOver(s, 0, 180);
    const auto& sc = stats[static_cast<std::size_t>(Reading::Sc)];
    EXPECT_EQ(sc.rows, 3u);
    EXPECT_FLOAT_EQ(sc.least, 6.0F);
    EXPECT_NEAR(sc.mean, 6.2, 1e-6);
    EXPECT_FLOAT_EQ(sc.greatest, 6.4F);
    const auto& na = stats[static_cast<std::size_t>(Reading::Na)];
    EXPECT_EQ(na.rows, 2u);
    EXPECT_NEAR(na.mean, 2, 1e-6);
    EXPECT_EQ(stats[static_cast<std::size_t>(Reading::Dcc)].rows, 0u);
    EXPECT_TRUE(std::isnan(stats[static_cast<std::size_t>(Reading::Dcc)].mean));
}

// The logbook's events: findings of one family above normal, row after
// row, across a change of finding and a short return to normal; another
// family, ten minutes at normal or an outage end one, and the outage is an
// entry of its own; a row not computed neither ends nor extends one; each
// row lasts a sampling interval; the worst is that of the reading showing
// it, the chloride for a leak.
TEST(CheckSeries, ExcursionsAreEventsNotRows) {
    using cycle::Diagnosis;
    constexpr auto kAcid = static_cast<std::uint8_t>(Diagnosis::StrongAcid);
    constexpr auto kSalt = static_cast<std::uint8_t>(Diagnosis::SaltWaterLeak);
    constexpr auto kAir = static_cast<std::uint8_t>(Diagnosis::AirInLeakage);
    constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
    CheckSeries s;
    // Minute rows; a return to normal of a minute at 05, and of fourteen
    // minutes from 07 to 21 (read every five); an outage from 23 to 90.
    s.times = {0, 60, 120, 180, 240, 300, 360, 420, 480, 840, 1140, 1260, 1320, 1380, 5400, 5460};
    s.calculated = std::vector<float>(s.times.size(), 9.3F);
    s.calculated[3] = kNaNf;
    const unsigned char findings[] = {
        kNoDiagnosis, kAcid,        kSalt,        kSalt, kSalt, kNoDiagnosis, kAcid, kAcid,
        kNoDiagnosis, kNoDiagnosis, kNoDiagnosis, kAcid, kAir,  kAir,         kAir,  kNoDiagnosis};
    const int levels[] = {0, 2, 3, 3, 3, 0, 2, 2, 0, 0, 0, 1, 2, 2, 2, 0};
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        s.states.emplace_back(RowMark::None, findings[i], levels[i]);
    }
    s.cl = {0, 5, 12, 13, 11, 1, 6, 5, 0, 0, 0, 3, 1, 1, 1, 1};
    s.na = {0, 1, 6.5, 7, 6, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    s.co2 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 150, 210, 180, 90};
    s.deviation = std::vector<float>(s.times.size(), kNaNf);
    cycle::Limits limits = cycle::DefaultLimits();
    const std::vector<Excursion> found = FindExcursions(s, 600, limits);
    ASSERT_EQ(found.size(), 5u);
    // The leak, read as strong acids and salt water, across two minutes at
    // normal: one event, named by its highest level, its worst the chloride.
    EXPECT_EQ(found[0].what, Diagnosis::SaltWaterLeak);
    EXPECT_EQ(found[0].start, 60);
    EXPECT_EQ(found[0].end, 480);  // the last row, 07, and its minute
    EXPECT_EQ(found[0].rows, 5u);  // the row not computed is none of them
    EXPECT_EQ(found[0].level, 3);
    EXPECT_EQ(found[0].worst, 12);
    EXPECT_EQ(found[0].atLevel[2], 120);
    EXPECT_EQ(found[0].atLevel[1], 180);
    // Fourteen minutes at normal part it from the next.
    EXPECT_EQ(found[1].what, Diagnosis::StrongAcid);
    EXPECT_EQ(found[1].start, 1260);
    EXPECT_EQ(found[1].end, 1320);  // one row: one minute, never none
    // Another family ends it.
    EXPECT_EQ(found[2].what, Diagnosis::AirInLeakage);
    EXPECT_EQ(found[2].end, 1440);
    EXPECT_EQ(found[2].worst, 210);
    // The outage, and after it an event of its own.
    EXPECT_TRUE(found[3].outage);
    EXPECT_EQ(found[3].start, 1440);
    EXPECT_EQ(found[3].end, 5400);
    EXPECT_EQ(found[4].start, 5400);
    EXPECT_EQ(found[4].rows, 1u);
    EXPECT_EQ(WorstUnit(Diagnosis::CationConductivity), "µS/cm");
    // A plant's own merge time: at 15 minutes the acid at 21 joins the leak.
    limits.mergeMinutes = 15;
    EXPECT_EQ(FindExcursions(s, 600, limits).size(), 4u);
    // A meter drifting past its tolerance crosses it back and forth with
    // its noise, an hour apart: one event, held by the hysteresis below
    // the normal value; back well under it, the event ends.
    CheckSeries drift;
    for (int i = 0; i < 600; ++i) {
        drift.times.push_back(60.0 * i);
        drift.calculated.push_back(9.3F);
        drift.states.emplace_back(RowMark::None, kNoDiagnosis, 0);
        const bool crossing = i % 60 == 0;
        drift.deviation.push_back(i >= 480 ? 0.01F : crossing ? 0.105F : 0.095F);
    }
    const auto drifting = FindExcursions(drift, 600, cycle::DefaultLimits());
    ASSERT_EQ(drifting.size(), 1u);
    EXPECT_EQ(drifting[0].what, Diagnosis::PhMeterHigh);
    EXPECT_EQ(drifting[0].rows, 8u);
    EXPECT_EQ(drifting[0].start, 0);
    EXPECT_EQ(drifting[0].end, 420 * 60 + 60);

    // As a file gives them: a chloride ingress from 08:10 to 08:19.
    std::string text = "t,sc_us_cm,cc_us_cm,dcc_us_cm\n";
    for (int i = 0; i < 30; ++i) {
        const auto r = cycle::Sample({1000, 0, 20, 0, i >= 10 && i < 20 ? 10.0 : 0.0});
        char line[128];
        std::snprintf(line, sizeof line, "2026-12-15 08:%02d,%.6g,%.6g,%.6g\n", i, r.at25.sc,
                      r.at25.cc, r.at25.dcc);
        text += line;
    }
    const CheckSeries file = Load(text);
    const auto ingress = FindExcursions(file, GapStep(file.times), cycle::DefaultLimits());
    ASSERT_EQ(ingress.size(), 1u);
    EXPECT_EQ(ingress[0].what, Diagnosis::StrongOrOrganicAcids);
    EXPECT_EQ(ingress[0].end - ingress[0].start, 10 * 60);  // ten rows, ten minutes
    EXPECT_NEAR(ingress[0].worst, 10, 0.1);

    // A meter reading high beside a worse finding is logged all the same,
    // by its own tolerance.
    CheckSeries meter = s;
    meter.times = {0, 60, 120, 180, 240, 300, 360, 420, 4000, 4060};
    meter.deviation = {0.01F, 0.15F, 0.2F, 0.12F, std::nanf(""), 0.13F, 0.02F, 0.01F, 0.3F, 0.01F};
    auto judged = FindExcursions(meter, 600, cycle::DefaultLimits());
    const auto high = std::find_if(judged.begin(), judged.end(), [](const Excursion& e) {
        return e.what == Diagnosis::PhMeterHigh;
    });
    ASSERT_NE(high, judged.end());
    EXPECT_EQ(high->start, 60);
    EXPECT_EQ(high->end, 360);  // the row without a measured pH does not end it
    EXPECT_FLOAT_EQ(static_cast<float>(high->worst), 0.2F);
    EXPECT_TRUE(std::is_sorted(judged.begin(), judged.end(),
                               [](const auto& a, const auto& b) { return a.start < b.start; }));
    cycle::Limits wide = cycle::DefaultLimits();
    wide.setTolerance(0.25);
    judged = FindExcursions(meter, 600, wide);
    EXPECT_EQ(std::count_if(judged.begin(), judged.end(),
                            [](const Excursion& e) { return e.what == Diagnosis::PhMeterHigh; }),
              1);  // 0.3 after the outage alone
}

// A deviation kept as a float is counted at every tolerance in thousandths
// as the exact figure is: beside a tolerance, at it, and far from any.
TEST(CheckSeries, AKeptDeviationIsCountedAsTheExactOne) {
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> spread(-2.5, 2.5);
    std::vector<double> deviations(20000);
    std::generate(deviations.begin(), deviations.end(), [&] { return spread(random); });
    for (int k = 1; k <= 2000; k += 7) {
        const double at = k / kToleranceSteps;
        for (const double d : {at, std::nextafter(at, 0.0), std::nextafter(at, 3.0)}) {
            deviations.push_back(d);
            deviations.push_back(-d);
        }
    }
    for (const double d : deviations) {
        const float kept = KeptDeviation(d);
        ASSERT_NEAR(kept, d, 1e-6);
        for (const double t :
             {0.01, 0.1, 0.15, 0.25, 1.0, 0.123, std::round(std::abs(d) * 1000) / 1000}) {
            ASSERT_EQ(table::VerdictOf(kept, t), table::VerdictOf(d, t)) << d << " at ±" << t;
        }
    }
    EXPECT_TRUE(std::isnan(KeptDeviation(std::nan(""))));
}

// A row's mark, findings and level share two bytes; each comes back as it
// went in.
TEST(CheckSeries, ARowsStateKeepsEachPart) {
    const auto code = [](unsigned d) {
        return d == cycle::kDiagnoses ? kNoDiagnosis : static_cast<unsigned char>(d);
    };
    for (const RowMark mark :
         {RowMark::None, RowMark::OutOfRange, RowMark::MeterFault, RowMark::Refused}) {
        for (unsigned finding = 0; finding <= cycle::kDiagnoses; ++finding) {
            for (int level = 0; level <= 3; ++level) {
                for (const unsigned instrument : {0u, finding, unsigned{cycle::kDiagnoses}}) {
                    const RowState state(mark, code(finding), level, code(instrument));
                    EXPECT_EQ(state.mark(), mark);
                    EXPECT_EQ(state.finding(), code(finding));
                    EXPECT_EQ(state.level(), level);
                    EXPECT_EQ(state.instrument(), code(instrument));
                }
            }
        }
    }
    EXPECT_EQ(RowState().finding(), kNoDiagnosis);
    EXPECT_EQ(RowState().instrument(), kNoDiagnosis);
    EXPECT_EQ(RowState().mark(), RowMark::None);
}

// A meter that stands at one value while the water's pH moves is frozen
// from the first row of its stand, once it has stood for the limits' time,
// however the rows are ordered, cut into blocks or gapped; a stand while the
// water hardly moved is a historian's deadband, no fault. The command and the
// trend window count the same rows.
TEST(CheckSeries, AFrozenMeterIsAFaultFromItsFirstRow) {
    // One-second rows: a moving meter for 1000 s, then 9.38 for 4000 s, one
    // reading lost within it, while the SC rises (the calculated pH moves
    // some 0.06 over the stand). 4000 rows run across the blocks rows are
    // computed in.
    const auto rowsOf = [](double rise) {
        std::string rows;
        for (int i = 0; i < 5000; ++i) {
            const std::string ph = i == 3000  ? ""
                                   : i < 1000 ? (i % 2 == 0 ? "9.35" : "9.36")
                                              : "9.38";
            char line[96];
            std::snprintf(line, sizeof line, "2026-12-15 %02d:%02d:%02d,%.5f,0.5584,0.1377,",
                          i / 3600, i / 60 % 60, i % 60, 6.4455 * (1 + rise * i));
            rows += line + ph + "\n";
        }
        return rows;
    };
    const std::string rows = rowsOf(5e-5);
    const std::string header = "time,sc_us_cm,cc_us_cm,dcc_us_cm,ph\n";
    // Frozen after an hour: the whole stand, 1000 to 4999 but the lost row.
    table::RunSettings hour;
    hour.limits.phFrozenMinutes = 60;
    constexpr std::uint64_t kFrozen = 3999;

    std::string checked;
    const CheckSeries s = Load(header + rows, DayOrder::Undecided, hour, &checked);
    EXPECT_TRUE(s.summary.timed);
    EXPECT_EQ(s.summary.faults, kFrozen);
    EXPECT_EQ(static_cast<std::uint64_t>(
                  std::count_if(s.states.begin(), s.states.end(),
                                [](RowState r) { return r.mark() == RowMark::MeterFault; })),
              kFrozen);
    EXPECT_EQ(s.states[999].mark(), RowMark::None);
    EXPECT_EQ(s.states[1000].mark(), RowMark::MeterFault);
    EXPECT_EQ(s.states[1000].instrument(),
              static_cast<unsigned char>(cycle::Diagnosis::PhMeterFrozen));
    EXPECT_NE(checked.find("\n2026-12-15 00:16:40,6.76778,0.5584,0.1377,9.38,"), std::string::npos);
    EXPECT_NE(checked.find(",fault,strong_or_organic_acids,3,ph_meter_frozen,,\n"),
              std::string::npos);

    // A deadband's stand: the same rows while the SC holds. Nothing moved,
    // so nothing is frozen.
    EXPECT_EQ(Load(header + rowsOf(0), DayOrder::Undecided, hour).summary.faults, 0u);

    // The command's run: the same rows.
    table::RunSettings command = hour;
    command.clockFor = RowClockFor(DayOrder::Undecided);
    std::istringstream in(header + rows);
    std::ostringstream out;
    std::ostringstream diagnostics;
    EXPECT_EQ(
        table::RunCsv(table::Calculation::Check, in, out, diagnostics, "e.csv", command).faults,
        kFrozen);
    EXPECT_EQ(out.str(), checked);

    // Newest first: the same stand, frozen whole.
    std::vector<std::string> lines;
    std::istringstream split(rows);
    for (std::string line; std::getline(split, line);) {
        lines.push_back(line + "\n");
    }
    std::reverse(lines.begin(), lines.end());
    std::string reversed = header;
    for (const std::string& line : lines) {
        reversed += line;
    }
    EXPECT_EQ(Load(reversed, DayOrder::Undecided, hour).summary.faults, kFrozen);

    // Set longer than the stand, or off: nothing is frozen.
    table::RunSettings longer = hour;
    longer.limits.phFrozenMinutes = 70;
    EXPECT_EQ(Load(header + rows, DayOrder::Undecided, longer).summary.faults, 0u);
    longer.limits.phFrozenMinutes = 0;
    EXPECT_EQ(Load(header + rows, DayOrder::Undecided, longer).summary.faults, 0u);

    // A gap in the record shows nothing: the same value either side of
    // three hours without rows is no stand.
    EXPECT_EQ(Load(header + "2026-12-15 00:00:00,6.4455,0.5584,0.1377,9.38\n"
                            "2026-12-15 03:00:00,6.4455,0.5584,0.1377,9.38\n"
                            "2026-12-15 03:01:00,6.4455,0.5584,0.1377,9.38\n",
                   DayOrder::Undecided, hour)
                  .summary.faults,
              0u);

    // Without times there is no telling, and the summary says so.
    std::istringstream untimed("sc_us_cm,cc_us_cm,ph\n6.4455,0.5584,9.38\n6.4455,0.5584,9.38\n");
    const table::RunSummary none =
        table::RunCsv(table::Calculation::Check, untimed, out, diagnostics, "e.csv", command);
    EXPECT_FALSE(none.timed);
    EXPECT_EQ(none.faults, 0u);
}

TEST(CheckSeries, SlashedDatesAreNeverGuessed) {
    const std::string both =
        "time,sc_us_cm,cc_us_cm\n05/06/2026 08:00,6.4455,0.5584\n"
        "06/06/2026 08:00,6.4455,0.5584\n";
    EXPECT_THROW(Load(both), AmbiguousDates);
    const CheckSeries asked = Load(both, DayOrder::DayFirst);
    EXPECT_DOUBLE_EQ(asked.times[1] - asked.times[0], 86400);
    EXPECT_EQ(asked.order, DayOrder::DayFirst);
    // A day above 12 decides.
    const CheckSeries told = Load(both + "06/13/2026 08:00,6.4455,0.5584\n");
    EXPECT_EQ(told.order, DayOrder::MonthFirst);
    EXPECT_DOUBLE_EQ(told.times[1] - told.times[0], 31 * 86400.0);  // 6 May to 6 June
}

TEST(CheckSeries, RowsOutOfOrderAreSortedAndFilesWithoutDatesRefused) {
    const CheckSeries s = Load(
        "t,sc_us_cm,cc_us_cm,ph\n2026-12-15 08:02,6.4455,0.5584,9.1\n"
        "2026-12-15 08:00,6.4455,0.5584,9.2\n2026-12-15 08:00,6.4455,0.5584,9.3\n");
    EXPECT_TRUE(s.reordered);
    ASSERT_EQ(s.times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(s.times.begin(), s.times.end()));
    // Repeated times keep their order; each figure moved with its time.
    EXPECT_FLOAT_EQ(s.measured[0], 9.2F);
    EXPECT_FLOAT_EQ(s.measured[1], 9.3F);
    EXPECT_FLOAT_EQ(s.measured[2], 9.1F);
    EXPECT_THROW(Load("id,sc_us_cm,cc_us_cm\n1,6.4455,0.5584\n"), table::UsageError);
    EXPECT_THROW(Load("t,sc_us_cm,cc_us_cm\r\n"), table::UsageError);
}

// Stretches out of order among rows in order are sorted each on its own; the
// result must be a whole sort's, rows that share a time in written order.
TEST(CheckSeries, StretchesOutOfOrderSortAsAWhole) {
    const std::vector<std::vector<int>> minutes = {
        {0, 1, 2, 3, 1, 2, 4, 5},        // an hour written twice, briefly
        {0, 5, 6, 7, 1, 8, 9, 2, 10},    // two stretches, the second reaching back
        {3, 4, 5, 0, 1, 6, 2, 7},        // a later row pulls the stretch further back
        {0, 1, 1, 1, 0, 1, 2},           // shared times keep the order written
        {9, 0, 8, 1, 7, 2, 6, 3, 5, 4},  // no order at all
        {0, 1, 2, 3, 4, 5, 6, 0},        // the last row goes first
    };
    for (const std::vector<int>& written : minutes) {
        std::string text = "t,sc_us_cm,cc_us_cm,ph\n";
        for (std::size_t i = 0; i < written.size(); ++i) {
            char row[64];
            std::snprintf(row, sizeof row, "2026-12-15 08:%02d,6.4455,0.5584,%.1f\n", written[i],
                          8 + static_cast<double>(i) / 10);
            text += row;
        }
        std::vector<std::size_t> expected(written.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return written[a] < written[b]; });
        const CheckSeries s = Load(text);
        ASSERT_EQ(s.times.size(), written.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_FLOAT_EQ(s.measured[i], 8 + static_cast<float>(expected[i]) / 10)
                << "row " << i << " of " << ::testing::PrintToString(written);
            EXPECT_EQ(s.times[i] - s.times[0],
                      60.0 * (written[expected[i]] - written[expected[0]]));
        }
    }
}

// The plant's clock as each export writes it, read in its zone: each file's
// rows as instants (UTC), the changes of the clock between them, and the
// rows' order.
TEST(CheckSeries, WallClocksInTheirZones) {
    const auto zone = [](const char* name) {
        const auto z = Zone::Named(name);
        EXPECT_TRUE(z) << name;
        return z.value_or(Zone::Utc());
    };
    // 2026-10-25 00:00 UTC.
    constexpr double kOct25 = 20751.0 * 86400;
    constexpr double kMar29 = 20541.0 * 86400;
    constexpr double kNov1 = 20758.0 * 86400;
    struct Case {
        const char* name;
        const char* zone;
        std::string rows;  // time,sc_us_cm,cc_us_cm
        std::vector<double> times;
        std::vector<double> changes;  // by, in hours
        bool reordered;
        bool newestFirst = false;
        std::uint64_t skipped = 0;
    } cases[] = {
        {"autumn in Berlin: the hour twice, in file order",
         "Europe/Berlin",
         "25.10.2026 01:30\n25.10.2026 02:00\n25.10.2026 02:30\n25.10.2026 02:00\n"
         "25.10.2026 02:30\n25.10.2026 03:00\n",
         {kOct25 - 1800, kOct25, kOct25 + 1800, kOct25 + 3600, kOct25 + 5400, kOct25 + 7200},
         {-1},
         false},
        {"spring in Berlin: no hour missing",
         "Europe/Berlin",
         "29.03.2026 01:30\n29.03.2026 03:00\n29.03.2026 03:30\n",
         {kMar29 + 1800, kMar29 + 3600, kMar29 + 5400},
         {1},
         false},
        {"autumn in New York",
         "America/New_York",
         "11/01/2026 1:30 AM\n11/01/2026 1:00 AM\n11/01/2026 1:30 AM\n11/01/2026 2:00 AM\n"
         "11/13/2026 2:00 AM\n",
         {kNov1 + 5.5 * 3600, kNov1 + 6 * 3600, kNov1 + 6.5 * 3600, kNov1 + 7 * 3600,
          kNov1 + 12 * 86400 + 7 * 3600},
         {-1},
         false},
        {"an offset is an instant, in any zone",
         "Europe/Berlin",
         "2026-10-25T02:30:00+02:00\n2026-10-25T02:30:00+01:00\n2026-10-25T02:00:00Z\n",
         {kOct25 + 1800, kOct25 + 5400, kOct25 + 7200},
         {-1},
         false},
        {"a step back that is no change is sorted",
         "Europe/Berlin",
         "15.12.2026 08:30\n15.12.2026 08:00\n",
         {kOct25 + 51 * 86400 + 7 * 3600, kOct25 + 51 * 86400 + 7.5 * 3600},
         {},
         true},
        {"the hour twice where no clock changes is sorted",
         "UTC",
         "25.10.2026 02:00\n25.10.2026 02:30\n25.10.2026 02:00\n25.10.2026 02:30\n",
         {kOct25 + 7200, kOct25 + 7200, kOct25 + 9000, kOct25 + 9000},
         {},
         true},
        {"autumn in Berlin written newest first: winter time's pass first",
         "Europe/Berlin",
         "25.10.2026 03:00\n25.10.2026 02:30\n25.10.2026 02:00\n25.10.2026 02:30\n"
         "25.10.2026 02:00\n25.10.2026 01:30\n",
         {kOct25 - 1800, kOct25, kOct25 + 1800, kOct25 + 3600, kOct25 + 5400, kOct25 + 7200},
         {-1},
         false,
         true},
        {"a clock on standard time all year, read in Berlin: the skipped hour",
         "Europe/Berlin",
         "29.03.2026 01:30\n29.03.2026 02:00\n29.03.2026 02:30\n29.03.2026 03:00\n",
         {kMar29 + 1800, kMar29 + 3600, kMar29 + 3600, kMar29 + 5400},
         {1},
         true,
         false,
         2},
        {"autumn in Berlin sorted by the times' text: each time twice, a pair of passes",
         "Europe/Berlin",
         "25.10.2026 01:30\n25.10.2026 02:00\n25.10.2026 02:00\n25.10.2026 02:30\n"
         "25.10.2026 02:30\n25.10.2026 03:00\n",
         {kOct25 - 1800, kOct25, kOct25 + 1800, kOct25 + 3600, kOct25 + 5400, kOct25 + 7200},
         {-1},
         true},
        {"the same clock read as the fixed offset it keeps",
         "UTC+01:00",
         "29.03.2026 01:30\n29.03.2026 02:00\n29.03.2026 02:30\n29.03.2026 03:00\n",
         {kMar29 + 1800, kMar29 + 3600, kMar29 + 5400, kMar29 + 7200},
         {},
         false},
    };
    for (const Case& c : cases) {
        std::string text = "time,sc_us_cm,cc_us_cm\n";
        std::istringstream lines(c.rows);
        for (std::string line; std::getline(lines, line);) {
            text += "\"" + line + "\",6.4455,0.5584\n";
        }
        std::istringstream in(text);
        std::ostringstream out;
        const CheckSeries s =
            LoadCheck(in, out, "export.csv", {}, DayOrder::MonthFirst, zone(c.zone));
        EXPECT_EQ(s.zone, c.zone) << c.name;
        ASSERT_EQ(s.times.size(), c.times.size()) << c.name;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(s.times[i], c.times[i]) << c.name << ", row " << i;
        }
        ASSERT_EQ(s.clockChanges.size(), c.changes.size()) << c.name;
        for (std::size_t i = 0; i < c.changes.size(); ++i) {
            EXPECT_EQ(s.clockChanges[i].by, c.changes[i] * 3600) << c.name;
        }
        EXPECT_EQ(s.reordered, c.reordered) << c.name;
        EXPECT_EQ(s.newestFirst, c.newestFirst) << c.name;
        EXPECT_EQ(s.skipped.count, c.skipped) << c.name;
    }
    const Zone berlin = zone("Europe/Berlin");
    EXPECT_EQ(berlin.minutes(kOct25 + 3600), "2026-10-25 02:00");
    EXPECT_EQ(berlin.minutesAt({kOct25 + 3600, -3600}), "2026-10-25 03:00");
    EXPECT_EQ(berlin.minutesAt({kMar29 + 3600, 3600}), "2026-03-29 02:00");
    EXPECT_FALSE(Zone::Named("Europe/Atlantis"));
}

// A clock kept on standard time is a fixed offset, named the way people
// write it, with the sign as written (the database's Etc/GMT-1 is UTC+1).
TEST(CheckSeries, FixedOffsetsAreZones) {
    const struct {
        const char* name;
        const char* named;  // nullptr: no zone
        double offset;
    } cases[] = {
        {"UTC+01:00", "UTC+01:00", 3600},
        {"UTC+1", "UTC+01:00", 3600},
        {"UTC-05:00", "UTC-05:00", -18000},
        {"GMT+0530", "UTC+05:30", 19800},
        {"UTC+14:00", "UTC+14:00", 50400},
        {"UTC+00:00", "UTC", 0},
        {"UTC+15", nullptr, 0},
        {"UTC-13:00", nullptr, 0},
        {"UTC+1:5", nullptr, 0},
        {"UTC+01:60", nullptr, 0},
        {"UTC+", nullptr, 0},
        {"UTC1", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::optional<Zone> zone = Zone::Named(c.name);
        ASSERT_EQ(zone.has_value(), c.named != nullptr) << c.name;
        if (zone) {
            EXPECT_EQ(zone->name(), c.named);
            EXPECT_EQ(zone->offset(1e9), c.offset) << c.name;
            EXPECT_EQ(zone->fromLocal(1e9 + c.offset).first, 1e9) << c.name;
            EXPECT_FALSE(zone->changeBetween(0, 2e9)) << c.name;
            EXPECT_EQ(Zone::Named(zone->name())->name(), zone->name()) << c.name;
        }
    }
    EXPECT_EQ(Zone::Named("Etc/GMT-1")->offset(1e9), 3600);
    EXPECT_EQ(Zone::Named("UTC+1")->abbreviation(1e9), Zone::Named("Etc/GMT-1")->abbreviation(1e9));
    EXPECT_EQ(Zone::Named("UTC+05:30")->abbreviation(1e9), "+0530");
}

// Where a file keeps its time: a date column and a time column beside it, a
// spreadsheet's day numbers or Unix seconds under a header that names a time,
// and never a plain number column.
TEST(CheckSeries, TimeColumnsOfEveryKind) {
    const auto first = [](const std::string& text) { return Load(text).times.at(0); };
    constexpr double k8 = kDay + 8 * 3600;
    EXPECT_EQ(first("Datum;Uhrzeit;sc_us_cm;cc_us_cm\n15.12.2026;08:00:00;6,4455;0,5584\n"), k8);
    EXPECT_EQ(Load("Date,Time,sc_us_cm,cc_us_cm\n15.12.2026,8:00 AM,6.4455,0.5584\n").timeColumn,
              "Date Time");
    EXPECT_NEAR(first("Zeit;sc_us_cm;cc_us_cm\n46371,333333333;6,4455;0,5584\n"), k8, 1e-3);
    EXPECT_EQ(first("timestamp,sc_us_cm,cc_us_cm\n1797321600,6.4455,0.5584\n"), k8);
    EXPECT_EQ(first("x,Time,sc_us_cm,cc_us_cm\n1,15-Dec-26 08:00:00,6.4455,0.5584\n"), k8);
    // A number column not named as a time is never one.
    try {
        Load("Messzeit,t0,sc_us_cm,cc_us_cm\nt0,46371.5,6.4455,0.5584\n");
        ADD_FAILURE() << "a file without dates opened";
    } catch (const table::UsageError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("no column holds dates: \"Messzeit\" holds \"t0\"; dates are read as "
                            "2026-10-25 06:00, 25.10.2026 06:00"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("25-Oct-2026 06:00, 10/25/2026 6:00 AM"), std::string::npos) << what;
    }
    // One unreadable time among good ones: kept out, counted.
    const CheckSeries some = Load(
        "Zeit;sc_us_cm;cc_us_cm\n15.12.2026 08:00;6,4455;0,5584\nBad Input;6,4455;0,5584\n"
        "2026-12-15T08:02;6,4455;0,5584\n");
    EXPECT_EQ(some.times.size(), 2u);
    EXPECT_EQ(some.undated, 1u);
    EXPECT_EQ(some.times[1] - some.times[0], 120);
    // Rows computed without a DCC are counted, and have no chloride.
    EXPECT_EQ(some.withoutDcc, 2u);
    EXPECT_TRUE(std::isnan(some.cl[0]));
}

}  // namespace
}  // namespace korvela::trend
