// Historian exports read into columns: what each column holds, the cells
// that hold no number, the times in the zone, and a file read in parts as
// it is read whole.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/catalogue.h"
#include "trend/export.h"

namespace korvela::trend {
namespace {

using Kind = ExportLayout::Kind;

// A German export with a units line under the header, a tag column of text,
// the state words historians write, and the night the clock went back.
const std::string kExport =
    "Zeit;SC;CC;pH;Tag\r\n"
    "Eng Units;µS/cm;µS/cm;pH;\r\n"
    "25.10.2026 01:59;6,445;0,558;9,450;a\r\n"
    "25.10.2026 02:00;Bad Input;0,558;9,450;a\r\n"
    "25.10.2026 02:30;6,449;0,558;;b\r\n"
    "25.10.2026 02:00;6,449;Over Range;9,3;c\r\n"
    "25.10.2026 02:30;1.000;0,558;9,300;d\r\n"
    "25.10.2026 03:00;6,4x;0,558;9,3;e\r\n";

ExportOptions Berlin() {
    ExportOptions options;
    options.columns = {{"sc_us_cm", "SC"}, {"cc_us_cm", "CC"}};
    options.zone = Zone::Named("Europe/Berlin");
    return options;
}

TEST(Export, ColumnsStatesAndTheRepeatedHour) {
    std::istringstream in(kExport);
    const Export read = ReadExport(in, "export.csv", Berlin());
    const ExportLayout& layout = read.layout;
    EXPECT_EQ(layout.kinds, (std::vector<Kind>{Kind::Time, Kind::Number, Kind::Number, Kind::Number,
                                               Kind::Text}));
    EXPECT_EQ(layout.headerLines, std::vector<std::string>{"Eng Units"});
    EXPECT_EQ(layout.decimal, csv::DecimalSign::Comma);
    ASSERT_EQ(read.rows, 6u);
    EXPECT_DOUBLE_EQ(read.columns[1].numbers[0], 6.445);
    EXPECT_TRUE(std::isnan(read.columns[1].numbers[1]));
    EXPECT_TRUE(std::isnan(read.columns[3].numbers[2]));  // empty, and no state
    EXPECT_EQ(read.columns[4].text, (std::vector<std::string>{"a", "a", "b", "c", "d", "e"}));
    // Every cell of a number column that holds no number, as written.
    ASSERT_EQ(read.cells.size(), 4u);
    const auto cell = [&read](std::size_t i) {
        return std::to_string(read.cells[i].row) + " " + read.layout.header[read.cells[i].column] +
               " " + read.cells[i].text;
    };
    EXPECT_EQ(cell(0), "1 SC Bad Input");
    EXPECT_EQ(cell(1), "3 CC Over Range");
    EXPECT_EQ(cell(2), "4 SC 1.000");
    EXPECT_EQ(cell(3), "5 SC 6,4x");
    // The hour written twice is read as summer time, then winter time: the
    // instants go on in the file's order, half an hour apart.
    ASSERT_EQ(read.times.size(), 6u);
    const double start = read.times[1];
    EXPECT_DOUBLE_EQ(start, 1792886400);  // 2026-10-25 00:00 UTC
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(read.times[i] - read.times[i - 1], 1800) << i;
    }
    EXPECT_FALSE(read.wallClock);
    // Without a zone, the wall-clock times stay as written.
    ExportOptions none = Berlin();
    none.zone.reset();
    std::istringstream again(kExport);
    const Export wall = ReadExport(again, "export.csv", none);
    EXPECT_TRUE(wall.wallClock);
    EXPECT_DOUBLE_EQ(wall.times[3], wall.times[1]);  // 02:00 twice
}

TEST(Export, WhatTheFileCannotTellIsAsked) {
    const auto read = [](const std::string& text, const ExportOptions& options = {}) {
        std::istringstream in(text);
        return ReadExport(in, "export.csv", options);
    };
    // A tab file whose numbers read either way.
    EXPECT_THROW(read("t\tsc_us_cm\n2026-01-01 00:00\t1,000\n"), table::UndecidedDecimal);
    ExportOptions comma;
    comma.decimal = csv::DecimalSign::Comma;
    EXPECT_DOUBLE_EQ(read("t\tsc_us_cm\n2026-01-01 00:00\t1,000\n", comma).columns[1].numbers[0],
                     1);
    EXPECT_THROW(read("a;b\n1;2\n", Berlin()), table::UsageError);  // SC is no column
    // A row with more fields than the header: read as far as it goes, the
    // rest said in the command's words.
    const Export wide = read("t,sc_us_cm\n2026-01-01 00:00,6.4,x,y\n");
    ASSERT_EQ(wide.broken.size(), 1u);
    EXPECT_EQ(wide.broken[0].second,
              "4 fields where the header has 2; the extra ones: \"x\" \"y\"");
    EXPECT_DOUBLE_EQ(wide.columns[1].numbers[0], 6.4);
    // Slashed dates in an order no date decides, then decided by a later one.
    EXPECT_THROW(read("t,sc_us_cm\n01/02/2026 00:00,6.4\n02/01/2026 00:00,6.4\n"), AmbiguousDates);
    const Export decided =
        read("t,sc_us_cm\n01/02/2026 00:00,6.4\n02/01/2026 00:00,6.4\n13/01/2026 00:00,6.4\n");
    EXPECT_EQ(decided.layout.order, DayOrder::DayFirst);
    EXPECT_DOUBLE_EQ(decided.times[1] - decided.times[0], -86400 * 30);
}

// Read in two parts at every line boundary between its rows, with the lines
// before as the clock's lead-in, a file gives what it gives read whole.
TEST(Export, PartsReadAsTheWhole) {
    std::istringstream in(kExport);
    const Export whole = ReadExport(in, "export.csv", Berlin());
    std::istringstream start(kExport);
    const ExportLayout layout = ReadExportLayout(start, "export.csv", Berlin());
    const std::size_t rows = kExport.find('\n', kExport.find('\n') + 1) + 1;
    for (std::size_t cut = rows; cut < kExport.size(); cut = kExport.find('\n', cut) + 1) {
        const Export first =
            ReadExportPart(std::string_view(kExport).substr(0, cut), {}, true, layout, Berlin());
        const Export second =
            ReadExportPart(std::string_view(kExport).substr(cut),
                           std::string_view(kExport).substr(0, cut), false, layout, Berlin());
        ASSERT_EQ(first.rows + second.rows, whole.rows) << cut;
        std::vector<double> times = first.times;
        times.insert(times.end(), second.times.begin(), second.times.end());
        EXPECT_EQ(times, whole.times) << "cut at byte " << cut;
        ASSERT_EQ(first.cells.size() + second.cells.size(), whole.cells.size());
        for (std::size_t i = 0; i < second.cells.size(); ++i) {
            EXPECT_EQ(second.cells[i].row + first.rows, whole.cells[first.cells.size() + i].row);
        }
        std::vector<double> sc = first.columns[1].numbers;
        sc.insert(sc.end(), second.columns[1].numbers.begin(), second.columns[1].numbers.end());
        ASSERT_EQ(sc.size(), whole.columns[1].numbers.size());
        for (std::size_t i = 0; i < sc.size(); ++i) {
            EXPECT_TRUE(sc[i] == whole.columns[1].numbers[i] ||
                        (std::isnan(sc[i]) && std::isnan(whole.columns[1].numbers[i])));
        }
    }
}

}  // namespace
}  // namespace korvela::trend
