#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "table/batch.h"
#include "table/deviations.h"
#include "table/proposals.h"
#include "table/rows.h"
#include "table/summaryjson.h"

namespace korvela {
namespace {

using csv::ParsedNumber;
using table::Calculation;

// The dialect is copied out after the last record, when the reader has seen the header and settled
// it. Records with an error are kept like the others, so callers have to look at error themselves.
std::vector<csv::Record> ReadAll(const std::string& text, csv::Dialect* dialect = nullptr) {
    std::istringstream in(text);
    csv::Reader reader(in);
    std::vector<csv::Record> records;
    csv::Record r;
    while (reader.next(r)) {
        records.push_back(r);
    }
    if (dialect != nullptr) {
        *dialect = reader.dialect();
    }
    return records;
}

// Takes the unquoted values alone, so records can be compared whatever quoting they were written
// with.
std::vector<std::string> Values(const csv::Record& r) {
    std::vector<std::string> v;
    for (const auto& f : r.fields) {
        v.push_back(f.value);
    }
    return v;
}

TEST(Csv, QuotedFieldsAsRfc4180HasThem) {
    const auto records =
        ReadAll("a,b,c\r\n\"x, y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n,,\r\nlast,1,2");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Values(records[1]), (std::vector<std::string>{"x, y", "say \"hi\"", "two\r\nlines"}));
    // raw keeps the cell as the file has it, outer quotes and doubled quotes included, which is
    // what lets a run copy input cells unchanged.
    EXPECT_EQ(records[1].fields[1].raw, "\"say \"\"hi\"\"\"");
    EXPECT_EQ(Values(records[2]), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Values(records[3]), (std::vector<std::string>{"last", "1", "2"}));
    // A record is numbered by the line it starts on.
    EXPECT_EQ(records[2].line, 4u);
    EXPECT_EQ(records[3].line, 5u);
}

TEST(Csv, DialectFromTheHeader) {
    struct Case {
        const char* text;
        char delimiter;
        bool decimalComma;
        const char* newline;
        bool bom;
    };
    const Case cases[] = {
        {"a,b\n1,2\n", ',', false, "\n", false},
        {"a;b\r\n1,5;2\r\n", ';', true, "\r\n", false},
        {"a\tb\n1\t2\n", '\t', false, "\n", false},
        {"\"x;y\",b\n1,2\n", ',', false, "\n", false},  // a quoted ";" is text
        {"\xEF\xBB\xBFnh3_ppb;b\n1;2\n", ';', true, "\n", true},
        // An old spreadsheet's lines end in a carriage return alone.
        {"a;b\r1,5;2\r", ';', true, "\r", false},
        {"a,b\r\"x\ry\",2", ',', false, "\r", false},
    };
    for (const Case& c : cases) {
        csv::Dialect d;
        const auto records = ReadAll(c.text, &d);
        EXPECT_EQ(d.delimiter, c.delimiter) << c.text;
        EXPECT_EQ(d.decimalComma, c.decimalComma) << c.text;
        EXPECT_EQ(d.newline, c.newline) << c.text;
        EXPECT_EQ(d.byteOrderMark, c.bom) << c.text;
        ASSERT_EQ(records.size(), 2u) << c.text;
        EXPECT_EQ(records[0].fields.size(), 2u) << c.text;
    }
}

TEST(Csv, BlankLinesSkippedAndAnOpenQuoteReported) {
    const auto records = ReadAll("a\n\n1\n\r\n2\n\"open");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].fields[0].value, "2");
    EXPECT_EQ(records[3].fields[0].value, "open");
    EXPECT_EQ(records[3].error, "a quote opened on line 6 is not closed");
    EXPECT_TRUE(records[1].error.empty());
}

// A stray quote takes its own line only: the rows after it are read, whether
// the input ends before a closing quote or a megabyte of lines passes first.
TEST(Csv, AStrayQuoteIsRefusedOnItsLineAndTheRowsAfterItRead) {
    std::string many = "2,3\n";
    for (int i = 1; i < 200000; ++i) {
        many += std::to_string(i) + ",7\n";
    }
    struct Case {
        std::string text;
        std::size_t rows;  // after the quote's
    };
    const Case cases[] = {
        {"h,v\n1,\"open \"\"q\"\"\n2,3\n4,5\n", 2},
        {"h;v\r\n1;\"open\r\n2;3\r\n", 1},
        {"h,v\n1,\"open\n" + many, 200000},
        {"h,v\n1,\"open\n" + many + "x\"\n9,9\n\"", 200003},
    };
    for (const Case& c : cases) {
        const auto records = ReadAll(c.text);
        ASSERT_EQ(records.size(), 2 + c.rows) << c.text.substr(0, 30);
        EXPECT_EQ(records[1].line, 2u);
        EXPECT_EQ(records[1].error, "a quote opened on line 2 is not closed");
        ASSERT_EQ(records[1].fields.size(), 2u);
        EXPECT_EQ(records[1].fields[1].value.substr(0, 4), "open");
        EXPECT_EQ(records[2].line, 3u);
        EXPECT_EQ(records[2].fields[0].value, "2");
        EXPECT_TRUE(records[2].error.empty());
    }
}

TEST(Csv, WrittenFieldsReadBack) {
    // Each value is one that careless writing would lose or split: a delimiter, a quote, a line
    // break, nothing at all, and blanks at both ends. a;b is a hazard just for the semicolon
    // round.
    const std::vector<std::string> values = {"plain", "a;b", "q\"uote", "line\nbreak", "", " pad "};
    for (const char delimiter : {',', ';', '\t'}) {
        std::string line;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                line += delimiter;
            }
            csv::AppendField(line, values[i], delimiter);
        }
        // A header line that shows the delimiter.
        const std::string header = std::string("h") + delimiter + "h";
        std::string text = header;
        text += '\n';
        text += line;
        text += '\n';
        const auto records = ReadAll(text);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(Values(records[1]), values) << "delimiter " << static_cast<int>(delimiter);
    }
}

// Records read from blocks that nextBlock cut, each by a reader of its own, are
// the records the stream's reader gives: the same cells, lines and errors.
// A line no table row comes near (a dump without line breaks) is refused as
// it is met, quoting its start, and the rows after it are read.
TEST(Csv, ALineLongerThanAnyRowIsRefusedAndReadingGoesOn) {
    // Two MiB, well over the 1 MB bound named in the error.
    const std::string huge(2 << 20, 'x');
    // The long text stands bare, behind a quote that is never closed, and in a second cell. The
    // quoted one matters most: read as an ordinary open quote it would swallow the row 3,4 as
    // well.
    for (const std::string& line : {huge, "\"" + huge, "a," + huge}) {
        const std::vector<csv::Record> records = ReadAll("h,v\n1,2\n" + line + "\n3,4\n");
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[2].line, 3u);
        EXPECT_EQ(records[2].fields.size(), 1u);
        EXPECT_EQ(records[2].error, "a line longer than 1 MB, which no table row is: \"" +
                                        line.substr(0, 40) + "…\"");
        EXPECT_EQ(Values(records[3]), (std::vector<std::string>{"3", "4"}));
        EXPECT_EQ(records[3].line, 4u);
    }
}

TEST(Csv, BlocksReadAsTheWholeDoes) {
    const auto sameAsWhole = [](const std::string& text, std::size_t records) {
        const std::vector<csv::Record> expected = ReadAll(text);
        csv::Record r;
        std::istringstream in(text);
        csv::Reader cutter(in);
        std::vector<csv::Record> got;
        ASSERT_TRUE(cutter.next(r) || expected.empty());
        if (!expected.empty()) {
            got.push_back(r);
        }
        std::string block;
        std::size_t line = 0;
        while (cutter.nextBlock(block, line, records)) {
            csv::Reader rows(block, cutter.dialect(), line);
            while (rows.next(r)) {
                got.push_back(r);
            }
        }
        ASSERT_EQ(got.size(), expected.size()) << records << " a block: " << text.substr(0, 60);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(Values(got[i]), Values(expected[i])) << i;
            EXPECT_EQ(got[i].line, expected[i].line) << i;
            EXPECT_EQ(got[i].error, expected[i].error) << i;
            ASSERT_EQ(got[i].fields.size(), expected[i].fields.size());
            for (std::size_t j = 0; j < got[i].fields.size(); ++j) {
                EXPECT_EQ(got[i].fields[j].raw, expected[i].fields[j].raw);
            }
        }
    };
    // A quote whose partner or end lies past the reader's 64 KiB buffer.
    const std::string pad(65536 - 9, 'x');
    std::string lines;  // more than a megabyte of them
    while (lines.size() <= (1u << 20)) {
        lines += pad.substr(0, 999) + "\n";
    }
    const std::string cases[] = {
        "a,b\n1,2\n3,4\n",
        "a;b\r\n\"x;\r\ny\";2\r\n\r\n\"say \"\"hi\"\"\";4\r\n5;6",
        "a,b\nx\"y,\"z\nw\"\n1,2\n",
        "a,b\n\n\n1,2\n\n",
        "a,b\n1,\"open\n2,3\n",
        "a\tb\n\"q\"\"\"\t2\nplain\t\"\"\n",
        "h,v\n" + pad + ",\"\"\"\"\"\"\nnext,1\n",
        "h,v\n" + pad + ",\"\"\"\"\"\nmore\"\nnext,1\n",
        "h,v\n" + pad + "xx,\"a\nb\"\nnext,1\n",
        "h,v\n" + pad + "x,\"\"\n" + pad + ",\"a\"\"\"\"\n",
        "h,v\n1,2\n" + std::string(2 << 20, 'x') + "\n3,4\n",
        "h,v\n1,2\n\"" + std::string(2 << 20, 'x') + "\n3,4\n",
        "h,v\n1,\"open\n" + lines + "2,\"x\n3,4\n",
        "h,v\n" + pad + ",\"open\n" + std::string(3 << 19, '3') + "\n4,\"\"\"\n5\n",
        "h,v\n1,\"" + std::string((1 << 20) - 4, 'y') + "\n" + pad + "\n2,3",
    };
    for (const std::string& text : cases) {
        for (const std::size_t records : {1, 2, 3, 1024}) {
            sameAsWhole(text, records);
        }
    }
}

TEST(Table, Numbers) {
    struct Case {
        const char* text;
        csv::NumberStyle style;
        ParsedNumber::Status status;
        double value;
    };
    using S = ParsedNumber::Status;
    // A separator with exactly three digits behind it may group thousands: 1,000 and 250,000 are
    // ambiguous. 0,125 is not, as no group of thousands starts with 0, and neither is 1000,5. The
    // option style takes either sign but reads 1.000 as 1. In a point file 1,5 can only be the
    // other sign, while 1,000 stays ambiguous there.
    const Case cases[] = {
        {"1000", csv::kOptionStyle, S::Ok, 1000},
        {" 12.5 ", csv::kOptionStyle, S::Ok, 12.5},
        {"12,5", csv::kOptionStyle, S::Ok, 12.5},
        {"+2.5E8", csv::kOptionStyle, S::Ok, 2.5e8},
        {"-0,125", csv::kOptionStyle, S::Ok, -0.125},
        {".5", csv::kOptionStyle, S::Ok, 0.5},
        {"1,000", csv::kOptionStyle, S::Ambiguous, 0},
        {"250,000", csv::kOptionStyle, S::Ambiguous, 0},
        {"0,125", csv::kOptionStyle, S::Ok, 0.125},
        {"1000,5", csv::kOptionStyle, S::Ok, 1000.5},
        {"1.000", csv::kOptionStyle, S::Ok, 1},
        {"", csv::kOptionStyle, S::Empty, 0},
        {"   ", csv::kOptionStyle, S::Empty, 0},
        {"abc", csv::kOptionStyle, S::NotANumber, 0},
        {"12abc", csv::kOptionStyle, S::NotANumber, 0},
        {"1.2.3", csv::kOptionStyle, S::NotANumber, 0},
        {"1.2,3", csv::kOptionStyle, S::NotANumber, 0},
        {"inf", csv::kOptionStyle, S::NotANumber, 0},
        {"nan", csv::kOptionStyle, S::NotANumber, 0},
        {"1e999", csv::kOptionStyle, S::NotANumber, 0},
        {"--5", csv::kOptionStyle, S::NotANumber, 0},
        {"0x10", csv::kOptionStyle, S::NotANumber, 0},
        // A file's decided sign: the other one is told apart from no number.
        {"1,5", csv::StyleOf(csv::DecimalSign::Point), S::OtherSign, 0},
        {"1.000", csv::StyleOf(csv::DecimalSign::Point), S::Ok, 1},
        {"1,000", csv::StyleOf(csv::DecimalSign::Point), S::Ambiguous, 0},
        {"1,000", csv::StyleOf(csv::DecimalSign::Comma), S::Ok, 1},
        {"1.000", csv::StyleOf(csv::DecimalSign::Comma), S::Ambiguous, 0},
        {"2.5", csv::StyleOf(csv::DecimalSign::Comma), S::OtherSign, 0},
        {"1,000", csv::StyleOf(csv::DecimalSign::Undecided), S::Ambiguous, 0},
        {"1.000", csv::StyleOf(csv::DecimalSign::Undecided), S::Ambiguous, 0},
        {"0.125", csv::StyleOf(csv::DecimalSign::Undecided), S::Ok, 0.125},
        {"1,25", csv::StyleOf(csv::DecimalSign::Undecided), S::Ok, 1.25},
    };
    for (const Case& c : cases) {
        const ParsedNumber n = csv::ParseNumber(c.text, c.style);
        EXPECT_EQ(n.status, c.status) << '"' << c.text << '"';
        // A value is promised for Ok alone. The comparison is exact, so parsing has to give the
        // very double the compiler makes of the literal.
        if (c.status == S::Ok) {
            EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
        }
    }
}

// The pH has four fixed decimals, so 6.99995 shows as 7.0000. The general form gives up to six
// significant digits, drops trailing zeros and may use an exponent; the significant form keeps its
// zeros and writes no exponent in these cases.
TEST(Table, Formatting) {
    EXPECT_EQ(csv::FormatPh(9.329516236587503), "9.3295");
    EXPECT_EQ(csv::FormatPh(6.99995), "7.0000");
    EXPECT_EQ(csv::FormatPh(12.25), "12.2500");
    struct Case {
        double value;
        const char* general;
        const char* significant4;
    };
    // 9.99996 to four digits has to be rounded before its decimals are counted: it becomes 10.00,
    // where counting first would give 10.000. Digits before the point are not cut, hence
    // 250000000, and zero is a plain 0.
    const Case cases[] = {
        {6.448790068643509, "6.44879", "6.449"},
        {0.05498362362376638, "0.0549836", "0.05498"},
        {1260.0454694093078, "1260.05", "1260"},
        {673.7736668811121, "673.774", "673.8"},
        {6.66, "6.66", "6.660"},
        {9.99996, "9.99996", "10.00"},
        {999999.7, "1e+06", "1000000"},
        {2.5e8, "2.5e+08", "250000000"},
        {0.00001234, "1.234e-05", "0.00001234"},
        {0, "0", "0"},
        {-1.5, "-1.5", "-1.500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv::FormatGeneral(c.value), c.general) << c.value;
        EXPECT_EQ(csv::FormatSignificant(c.value, 4), c.significant4) << c.value;
    }
}

struct BatchRun {
    std::string out;
    std::string diagnostics;
    table::RunSummary summary;
};

// Runs with default options. The name plant.csv is just a label for messages, no such file is
// opened, and exceptions from RunCsv pass through to the test.
BatchRun RunOn(Calculation calculation, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream diagnostics;
    BatchRun r;
    r.summary = table::RunCsv(calculation, in, out, diagnostics, "plant.csv");
    r.out = out.str();
    r.diagnostics = diagnostics.str();
    return r;
}

// A cell quoted in a message is safe to print: a terminal never runs its
// control characters (a title change, a screen clear), and a huge one is cut.
TEST(Csv, CellsArePrintableInMessages) {
    const struct {
        std::string cell;
        std::string shown;
    } cases[] = {
        {"  Bad Input ", "Bad Input"},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a\tb\x7f", "a\\x09b\\x7f"},
        {std::string(41, 'x'), std::string(40, 'x') + "… (41 bytes)"},
        {std::string(40, 'x'), std::string(40, 'x')},
        {"Störung " + std::string(40, 'o'), "Störung " + std::string(32, 'o') + "… (49 bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv::Printable(c.cell), c.shown) << c.cell;
    }
    // The extra fields of a row are quoted so.
    const BatchRun r =
        RunOn(Calculation::Sample, "nh3_ppb\n1000,\x1b[2J" + std::string(900000, 'x') + "\n");
    EXPECT_NE(r.diagnostics.find("\"\\x1b[2J" + std::string(36, 'x') + "… (900004 bytes)\""),
              std::string::npos)
        << r.diagnostics.substr(0, 200);
    EXPECT_LT(r.diagnostics.size(), 200u);
}

TEST(Table, SampleRowsKeepTheirCellsAndBadOnesSayWhy) {
    const BatchRun r = RunOn(Calculation::Sample,
                             "time,co2_ppb,nh3_ppb,\"note, free\"\n"
                             "08:00,200,1000,\"as \"\"usual\"\"\"\n"
                             "09:00,2O0,1000,x\n"
                             "10:00,0,-3,y\n"
                             "11:00,0,1000\n"
                             "12:00,0,0,z,surplus\n");
    EXPECT_EQ(r.out,
              "time,co2_ppb,nh3_ppb,\"note, "
              "free\",ph,ph_neutral,sc_us_cm,cc_us_cm,dcc_us_cm,sc_t_us_cm,cc_t_us_cm,dcc_t_us_cm,"
              "ph25,extrapolated_above_c,error\n"
              "08:00,200,1000,\"as "
              "\"\"usual\"\"\",9.3269,6.9973,6.44332,0.481779,0.0549645,6.44332,0.481779,0.0549645,"
              "9.3269,,\n"
              "09:00,2O0,1000,x,,,,,,,,,,,\"co2_ppb: \"\"2O0\"\" is not a number (write a number "
              "such as 6.4 or 2.5E3)\"\n"
              "10:00,0,-3,y,,,,,,,,,,,NH3 -3 ppb is outside 0 to 2.5E8 ppb\n"
              "11:00,0,1000,,9.3843,6.9973,6.66536,0.0549645,0.0549645,6.66536,0.0549645,0.0549645,"
              "9.3843,,\n"
              "12:00,0,0,z,,,,,,,,,,,\"5 fields where the header has 4; the extra ones: "
              "\"\"surplus\"\"\"\n");
    EXPECT_EQ(
        r.diagnostics,
        "plant.csv:3: co2_ppb: \"2O0\" is not a number (write a number such as 6.4 or 2.5E3)\n"
        "plant.csv:4: NH3 -3 ppb is outside 0 to 2.5E8 ppb\n"
        "plant.csv:6: 5 fields where the header has 4; the extra ones: \"surplus\"\n");
    EXPECT_EQ(r.summary.rows, 5u);
    EXPECT_EQ(r.summary.failed, 3u);
}

TEST(Table, SemicolonFilesUseTheDecimalComma) {
    const BatchRun r =
        RunOn(Calculation::Dose,
              "ph;co2_ppb;temperature_c\r\n9,4;200;25\r\n9,2;1.000;25\r\n9,4;200;40\r\n");
    EXPECT_EQ(
        r.out,
        "ph;co2_ppb;temperature_c;nh3_ppb;sc_us_cm;cc_us_cm;dcc_us_cm;sc_t_us_cm;cc_t_us_cm;dcc_t_"
        "us_cm;ph25;ph_neutral;extrapolated_above_c;error\r\n"
        "9,4;200;25;1267,36;7,52714;0,481779;0,0549645;7,52714;0,481779;0,0549645;9,4000;6,9973;;"
        "\r\n"
        "9,2;1.000;25;;;;;;;;;;;co2_ppb: ambiguous: a thousands separator or a decimal sign?\r\n"
        "9,4;200;40;6590,82;20,1182;0,481779;0,0549645;27,0091;0,647498;0,117543;9,8470;6,7671;;"
        "\r\n");
    EXPECT_EQ(r.summary.failed, 1u);
}

// A file's decimal sign, decided by its numbers: a separator followed by other
// than three digits decides; the separator decides where no number does.
TEST(Table, DecimalSignDecidedPerFile) {
    const std::string integers = [] {
        std::string rows;
        for (int i = 0; i < 3000; ++i) {
            rows += "6\t1\n";
        }
        return rows;
    }();
    struct Case {
        const char* name;
        std::string input;
        csv::DecimalSign option;
        const char* refusal;  // a part of the UndecidedDecimal message; none: run
        const char* row;      // the start of the first row written
    } cases[] = {
        {"a tab file's 0,5584 decides", "sc_us_cm\tcc_us_cm\n6,449\t0,5584\n",
         csv::DecimalSign::Undecided, nullptr, "6,449\t0,5584\t1014,59\t"},
        {"a tab file's 1.5 decides", "sc_us_cm\tcc_us_cm\n6.449\t0.5584\n",
         csv::DecimalSign::Undecided, nullptr, "6.449\t0.5584\t1014.59\t"},
        {"nothing decides a tab file", "sc_us_cm\tcc_us_cm\n6,449\t0,558\n",
         csv::DecimalSign::Undecided, "\"6,449\" (sc_us_cm, line 2) reads with a decimal comma",
         nullptr},
        {"--decimal , says", "sc_us_cm\tcc_us_cm\n6,449\t0,558\n", csv::DecimalSign::Comma, nullptr,
         "6,449\t0,558\t1014,52\t"},
        {"a ; file means commas", "sc_us_cm;cc_us_cm\n6,449;0,558\n", csv::DecimalSign::Undecided,
         nullptr, "6,449;0,558;1014,52;"},
        {"a , file means points", "sc_us_cm,cc_us_cm\n6.449,0.558\n", csv::DecimalSign::Undecided,
         nullptr, "6.449,0.558,1014.52,"},
        {"both signs", "sc_us_cm;cc_us_cm\n6,4455;0,5584\n6.4;0.5\n", csv::DecimalSign::Undecided,
         "both decimal signs: \"6,4455\" (sc_us_cm, line 2) and \"6.4\" (sc_us_cm, line 3)",
         nullptr},
        {"whole numbers need nothing decided", "sc_us_cm\tcc_us_cm\n" + integers,
         csv::DecimalSign::Undecided, nullptr, "6\t1\t"},
        {"a late number decides",
         "sc_us_cm\tcc_us_cm\n" + integers + "6,449\t0,5584\n6,449\t0,558\n",
         csv::DecimalSign::Undecided, nullptr, "6\t1\t"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        std::ostringstream diagnostics;
        table::RunSettings options;
        options.decimal = c.option;
        try {
            const auto summary = table::RunCsv(Calculation::FromConductivity, in, out, diagnostics,
                                               "plant.csv", options);
            EXPECT_EQ(c.refusal, nullptr) << c.name << ": not refused";
            const std::string text = out.str();
            const std::string first = text.substr(text.find('\n') + 1);
            EXPECT_EQ(first.rfind(c.row, 0), 0u) << c.name << ": " << first.substr(0, 80);
            EXPECT_EQ(summary.failed, 0u) << c.name << ": " << diagnostics.str();
        } catch (const table::UndecidedDecimal& e) {
            ASSERT_NE(c.refusal, nullptr) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos)
                << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("--decimal , or --decimal ."), std::string::npos)
                << e.what();
        }
    }
}

// Cells of the other sign than the one decided are refused by name, not read.
TEST(Table, TheOtherDecimalSignIsRefusedByName) {
    // The first row decides the comma, and 71680 rows of whole numbers then separate it from the
    // cell with a point. At that distance the one row is refused, whereas the two signs on
    // neighbouring rows in the test above refuse the whole file.
    std::string input = "sc_us_cm\tcc_us_cm\n6,4455\t0,5584\n";
    for (int i = 0; i < 70 * 1024; ++i) {
        input += "6\t0\n";
    }
    input += "6.4\t0.5584\n";
    const BatchRun r = RunOn(Calculation::FromConductivity, input);
    EXPECT_EQ(r.summary.decimal, csv::DecimalSign::Comma);
    EXPECT_NE(r.diagnostics.find(
                  "sc_us_cm: \"6.4\" carries a decimal point where the file's numbers carry a "
                  "decimal comma"),
              std::string::npos)
        << r.diagnostics.substr(0, 300);
}

TEST(Table, FromConductivityAndEmptyCells) {
    const BatchRun r = RunOn(Calculation::FromConductivity,
                             "sc_us_cm\tcc_us_cm\tn2h4_ppb\n6.449\t0.4829\t50\n6.449\t\t\n");
    EXPECT_EQ(r.out,
              "sc_us_cm\tcc_us_cm\tn2h4_ppb\tnh3_ppb\tco2_ppb\tcl_ppb\tph\tph_shortcut\t"
              "extrapolated_above_c\terror\n"
              "6.449\t0.4829\t50\t999.155\t200.818\t\t9.3272\t9.3624\t\t\n"
              "6.449\t\t\t\t\t\t\t\t\tmissing: cc_us_cm\n");
}

TEST(Table, WhatHoldsNoValue) {
    for (const char* text :
         {"Bad Input", "I/O Timeout", "No Data", "Shutdown", "Calc Failed", "Pt Created",
          "Over Range", "#NV", "#N/A", "#DIV/0!", " #WERT! ", "oops", "n/a", "Störung",
          "[-11059] No Good Data For Calculation", "-", "--", " --- "}) {
        EXPECT_TRUE(csv::IsNoValue(text)) << text;
    }
    for (const char* text : {"", "  ", "1,000", "12abc", "2O0", "1e5", ".", "--5", "0x10", "-1"}) {
        EXPECT_FALSE(csv::IsNoValue(text)) << text;
    }
    // Digits of another script are a number written otherwise, refused as
    // one: a full-width pH was taken for a state, and its meter not checked.
    for (const char* text : {"９.３５", "９", "٣٫٥", "३.५", "pH ９"}) {
        EXPECT_FALSE(csv::IsNoValue(text)) << text;
    }
    for (const char* text : {"Over Range", "Under Range", "Over Rng", "OverRange", "Overflow",
                             "UNDER_RANGE", " over-range "}) {
        EXPECT_TRUE(csv::IsOutOfRange(text)) << text;
    }
    for (const char* text : {"Bad Input", "Over", "Range", "Overrange 5", ""}) {
        EXPECT_FALSE(csv::IsOutOfRange(text)) << text;
    }
}

// What historians write beside their readings: DataLink's extra header
// lines, states with error codes, placeholders, a saturated analyser. The
// first are skipped and named; a state in an optional measurement (DCC, Na,
// the pH) leaves it not measured, said in the error cell; a saturated
// analyser makes the row out of range, not missing.
TEST(Table, HistorianStatesAndHeaderLines) {
    std::istringstream in(
        "Zeit;SC;CC;DCC;Na;ph\n"
        "Descriptor;Spez. LF;Kat. LF;Entg. Kat. LF;Natrium;pH-Wert\n"
        "Eng Units;µS/cm;µS/cm;µS/cm;ppb;pH\n"
        "15.12.2026 08:00;6,4455;0,5584;0,1377;Bad Input;9,30\n"
        "15.12.2026 08:01;[-11059] No Good Data For Calculation;0,5584;0,1377;1;9,30\n"
        "15.12.2026 08:02;6,4455;Over Range;---;1;9,30\n"
        "15.12.2026 08:03;6,4455;0,5584;-;1;-\n");
    std::ostringstream out;
    std::ostringstream diagnostics;
    table::RunSettings options;
    options.columns = {
        {"sc_us_cm", "SC"}, {"cc_us_cm", "CC"}, {"dcc_us_cm", "DCC"}, {"na_ppb", "Na"}};
    const table::RunSummary s =
        table::RunCsv(Calculation::Check, in, out, diagnostics, "plant.csv", options);
    EXPECT_EQ(s.headerLines, (std::vector<std::string>{"Descriptor", "Eng Units"}));
    EXPECT_EQ(s.rows, 4u);
    EXPECT_EQ(s.missing, 1u);
    EXPECT_EQ(s.outOfRange, 1u);
    EXPECT_EQ(s.failed, 0u);
    EXPECT_EQ(s.computed(), 2u);
    const std::string text = out.str();
    EXPECT_EQ(text.find("Descriptor"), std::string::npos) << text;
    for (const char* said :
         {";not measured: na_ppb (Bad Input)\n",
          ";missing: sc_us_cm ([-11059] No Good Data For Calculation)\n",
          ";out of range: cc_us_cm (Over Range)\n", ";\"not measured: dcc_us_cm (-), ph (-)\"\n"}) {
        EXPECT_NE(text.find(said), std::string::npos) << said << " in\n" << text;
    }
}

// A clean day: minute rows whose DCC scatters by the analysers' 2 % around
// pure water's are pure water, every one computed, none refused.
TEST(Table, ACleanDayKeepsEveryRow) {
    // Half of the rows have a DCC below that of pure water, by up to 2 %, which no real water can
    // show. They have to pass as analyser scatter. CC scatters half as much and stays above DCC
    // throughout, since a DCC above the CC is refused.
    const double pure = cycle::PureWaterConductivity();
    std::string text = "sc_us_cm,cc_us_cm,dcc_us_cm,ph\n";
    for (int minute = 0; minute < 1440; ++minute) {
        // An even spread from -2 % to +2 %, the ends among it.
        const double scatter = -0.02 + 0.04 * minute / 1439.0;
        text += "5.2," + csv::FormatGeneral(0.0706 * (1 + scatter / 2)) + "," +
                csv::FormatGeneral(pure * (1 + scatter)) + ",9.3\n";
    }
    // FormatGeneral wrote the values with six significant digits, fine enough to keep the scatter.
    const BatchRun r = RunOn(Calculation::Check, text);
    EXPECT_EQ(r.summary.rows, 1440u);
    EXPECT_EQ(r.summary.computed(), 1440u) << r.diagnostics;
    EXPECT_EQ(r.summary.failed, 0u);
    EXPECT_EQ(r.out.find("below"), std::string::npos);
}

// A historian's export as it comes: tags for names, German numbers, gaps
// written as the historian's states or a spreadsheet's markers.
TEST(Table, CheckOnAHistorianExport) {
    std::istringstream in(
        "Zeit;10LAB01CQ001;10LAB01CQ002;DCC;ph\r\n"
        "15.12.2026 08:00;6,4455;0,5584;0,1377;9,45\r\n"
        "15.12.2026 08:01;Bad Input;0,5584;0,1377;9,45\r\n"
        "15.12.2026 08:02;6,4455;0,5584;#NV;9,30\r\n"
        "15.12.2026 08:03;6,4455;;0,1377;\r\n"
        "15.12.2026 08:04;6,4x55;0,5584;0,1377;9,3\r\n"
        "15.12.2026 08:05;6,4455;0,5584;0,1377;Calc Failed\r\n"
        "15.12.2026 08:06;6,4455;0,5584;0,1377;9,0\r\n"
        "15.12.2026 08:07;6,4455;0,5584;0,6;9,3\r\n"
        "15.12.2026 08:08;6,4455;0,5584;0,1377;15\r\n");
    std::ostringstream out;
    std::ostringstream diagnostics;
    table::RunSettings options;
    options.columns = {
        {"sc_us_cm", "10LAB01CQ001"}, {"cc_us_cm", "10LAB01CQ002"}, {"dcc_us_cm", "DCC"}};
    const table::RunSummary s =
        table::RunCsv(Calculation::Check, in, out, diagnostics, "plant.csv", options);
    const std::string head =
        "Zeit;10LAB01CQ001;10LAB01CQ002;DCC;ph;nh3_ppb;co2_ppb;cl_ppb;ph_calc;"
        "ph_shortcut;ph_deviation;ph_check;finding;action_level;instrument;error\r\n";
    EXPECT_EQ(
        out.str(),
        "Zeit;10LAB01CQ001;10LAB01CQ002;DCC;ph;nh3_ppb;co2_ppb;cl_ppb;ph_calc;ph_shortcut;ph_"
        "deviation;ph_check;finding;action_level;instrument;extrapolated_above_c;error\r\n"
        "15.12.2026 "
        "08:00;6,4455;0,5584;0,1377;9,45;1001,5;200,818;10,0303;9,3238;9,3604;0,1262;high;strong_"
        "or_organic_acids;3;none;;\r\n"
        "15.12.2026 08:01;Bad Input;0,5584;0,1377;9,45;;;;;;;;;;;;missing: sc_us_cm (Bad Input)\r\n"
        "15.12.2026 "
        "08:02;6,4455;0,5584;#NV;9,30;1013,77;259,561;;9,3137;9,3604;-0,0137;ok;cation_"
        "conductivity;2;none;;not measured: dcc_us_cm (#NV)\r\n"
        "15.12.2026 08:03;6,4455;;0,1377;;;;;;;;;;;;;missing: cc_us_cm\r\n"
        "15.12.2026 08:04;6,4x55;0,5584;0,1377;9,3;;;;;;;;;;;;\"10LAB01CQ001 (sc_us_cm): "
        "\"\"6,4x55\"\" is not a number (write a number such as 6,4 or 2,5E3)\"\r\n"
        "15.12.2026 08:05;6,4455;0,5584;0,1377;Calc "
        "Failed;1001,5;200,818;10,0303;9,3238;9,3604;;;strong_or_organic_acids;3;none;;not "
        "measured: ph (Calc Failed)\r\n"
        "15.12.2026 "
        "08:06;6,4455;0,5584;0,1377;9,0;1001,5;200,818;10,0303;9,3238;9,3604;-0,3238;low;strong_or_"
        "organic_acids;3;none;;\r\n"
        "15.12.2026 08:07;6,4455;0,5584;0,6;9,3;;;;;;;;;;;;DCC 0.6 µS/cm is above the CC 0.5584 "
        "µS/cm: stripping the carbon dioxide cannot raise it\r\n"
        "15.12.2026 08:08;6,4455;0,5584;0,1377;15;;;;;;;;;;;;measured pH 15 is outside 0 to "
        "14\r\n");
    EXPECT_EQ(s.rows, 9u);
    EXPECT_EQ(s.missing, 2u);
    EXPECT_EQ(s.failed, 3u);
    EXPECT_EQ(s.computed(), 4u);
    EXPECT_EQ(s.checked, 3u);
    EXPECT_EQ(s.high, 1u);
    EXPECT_EQ(s.low, 1u);
    EXPECT_DOUBLE_EQ(s.medianDeviation, -0.0137);
    EXPECT_DOUBLE_EQ(s.deviation95, 0.1262);
    // Only refusals are named on standard error; gaps are no fault.
    EXPECT_EQ(diagnostics.str().find("missing"), std::string::npos);
}

// A window keeps the figures rather than the text: every row reaches it in
// input order, with what the file says of it, and the progress ends at the
// input's end.
TEST(Table, RowsHandedOverInOrder) {
    std::string text = "t,sc_us_cm,cc_us_cm,ph\n";
    for (int i = 0; i < 5000; ++i) {
        const std::string sc = i % 97 == 0 ? "Bad Input" : i % 89 == 0 ? "6.4x" : "6.4455";
        text += std::to_string(i) + "," + sc + ",0.5584,9.3" + std::to_string(i % 10) + "\n";
    }
    std::istringstream in(text);
    std::ostringstream out;
    std::ostringstream diagnostics;
    // A row's result lives only as long as the call: what is kept is copied.
    struct Row {
        std::size_t line;
        table::RowOutcome outcome;
        std::string first;
        std::vector<double> inputs;
        std::vector<double> results;
    };
    std::vector<Row> rows;
    std::uint64_t progress = 0;
    table::RunSettings options;
    options.hooks.onRow = [&](const table::RowResult& r) {
        rows.push_back({r.line,
                        r.outcome,
                        r.cells->at(0),
                        {r.inputs.begin(), r.inputs.end()},
                        {r.results.begin(), r.results.end()}});
    };
    options.hooks.onProgress = [&](std::uint64_t bytes) {
        EXPECT_GE(bytes, progress);
        progress = bytes;
    };
    const table::RunSummary s =
        table::RunCsv(Calculation::Check, in, out, diagnostics, "plant.csv", options);
    ASSERT_EQ(rows.size(), 5000u);
    EXPECT_EQ(progress, text.size());
    EXPECT_FALSE(s.cancelled);
    const auto written = ReadAll(out.str());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(r.line, i + 2);
        EXPECT_EQ(r.first, std::to_string(i));
        const csv::Record& line = written.at(i + 1);
        const auto outcome = table::OutcomeOfError(line.fields.back().value);
        EXPECT_EQ(r.outcome, outcome) << i;
        ASSERT_EQ(r.results.size(), table::OutputColumns(Calculation::Check).size());
        using table::PlaceOf;
        const double calculated = r.results[PlaceOf(table::CheckOut::PhCalc)];
        if (outcome == table::RowOutcome::Computed) {
            // ph_calc, as written with four decimals, after the input's four cells.
            EXPECT_NEAR(calculated,
                        std::stod(line.fields.at(4 + PlaceOf(table::CheckOut::PhCalc)).value), 5e-5)
                << i;
            EXPECT_NEAR(r.inputs[PlaceOf(table::CheckIn::MeasuredPh)] - calculated,
                        r.results[PlaceOf(table::CheckOut::PhDeviation)], 1e-12);
        } else {
            EXPECT_TRUE(std::isnan(calculated)) << i;
        }
    }
    EXPECT_EQ(s.missing, 52u);

    // A run for its rows alone writes nothing and stops at nothing: every
    // row is handed over, with the same summary, and neither stream is
    // touched (one without a buffer would fail at the first write).
    std::istringstream again(text);
    std::ostream none(nullptr);
    std::size_t handed = 0;
    options.writeTable = false;
    options.hooks.onRow = [&](const table::RowResult& r) {
        handed += r.line == handed + 2 ? 1 : 0;
    };
    options.hooks.onProgress = nullptr;
    const table::RunSummary alone =
        table::RunCsv(Calculation::Check, again, none, none, "plant.csv", options);
    EXPECT_EQ(handed, 5000u);
    EXPECT_EQ(alone.rows, s.rows);
    EXPECT_EQ(alone.missing, s.missing);
    EXPECT_EQ(alone.failed, s.failed);
    EXPECT_EQ(alone.medianDeviation, s.medianDeviation);
}

TEST(Table, CancelStopsReadingAndSaysSo) {
    std::string text = "sc_us_cm,cc_us_cm\n";
    for (int i = 0; i < 100000; ++i) {
        text += "6.4455,0.5584\n";
    }
    std::istringstream in(text);
    std::ostringstream out;
    std::ostringstream diagnostics;
    std::atomic<bool> cancel{false};
    table::RunSettings options;
    options.cancel = &cancel;
    options.hooks.onRow = [&cancel](const table::RowResult& r) {
        if (r.line > 100) {
            cancel = true;
        }
    };
    const table::RunSummary s =
        table::RunCsv(Calculation::FromConductivity, in, out, diagnostics, "plant.csv", options);
    EXPECT_TRUE(s.cancelled);
    EXPECT_LT(s.rows, 100000u);
    EXPECT_GT(s.rows, 100u);
    EXPECT_EQ(ReadAll(out.str()).size(), s.rows + 1);
}

// std::cin is tied to std::cout: reading it flushes the output first. Rows are
// read on one thread and written on another, so a flush from the reading would
// meet a write in the same buffer (korvela-calc once wrote its heading twice
// that way). The run unties the input while it reads, and ties it back.
TEST(Table, ReadingNeverFlushesTheOutput) {
    // Flushing a stream ends in sync of its buffer, so counting there catches each flush whichever
    // side causes it. The counter is atomic because reading and writing run on different threads.
    struct CountingBuffer : std::stringbuf {
        std::atomic<int> syncs{0};
        int sync() override {
            ++syncs;
            return std::stringbuf::sync();
        }
    };
    std::string text = "sc_us_cm,cc_us_cm\n";
    for (int i = 0; i < 20000; ++i) {
        text += "6.4455,0.5584\n";
    }
    std::istringstream in(text);
    CountingBuffer buffer;
    std::ostream out(&buffer);
    // A string stream is tied to nothing by default; this gives it the tie that std::cin has.
    in.tie(&out);
    std::ostringstream diagnostics;
    table::RunCsv(Calculation::FromConductivity, in, out, diagnostics, "plant.csv");
    EXPECT_LE(buffer.syncs.load(), 1);  // the run's own flush at the end
    EXPECT_EQ(in.tie(), &out);
    EXPECT_EQ(ReadAll(buffer.str()).size(), 20001u);
}

// --column maps a name only where the calculation reads it: every input of
// its layouts (dose's two targets), never a figure it only writes; and the
// amines and acids read are the solute records' own.
TEST(Table, ColumnsEveryCalculationReads) {
    for (const Calculation calculation : table::kCalculations) {
        const std::string command(table::CommandName(calculation));
        const auto input = [calculation](std::string_view name) {
            return std::ranges::any_of(std::array{false, true}, [&](bool at25) {
                return std::ranges::any_of(
                    table::InputColumns(calculation, at25),
                    [name](const table::InputColumn& in) { return in.name == name; });
            });
        };
        for (const bool at25 : {false, true}) {
            for (const table::InputColumn& in : table::InputColumns(calculation, at25)) {
                EXPECT_TRUE(table::ReadsColumn(calculation, in.name)) << command << in.name;
            }
            for (const table::OutputColumn& out : table::OutputColumns(calculation, at25)) {
                EXPECT_EQ(table::ReadsColumn(calculation, out.name), input(out.name))
                    << command << out.name;
            }
        }
        EXPECT_FALSE(table::ReadsColumn(calculation, "sc_us_cm_typo")) << command;
    }
    // A sample may hold every solute there is.
    for (const cycle::Solute& solute : cycle::Solutes()) {
        const std::string name = table::AmountColumn(solute);
        EXPECT_EQ(table::IsFurtherAmount({name}), table::IsFurtherSolute(solute)) << name;
        EXPECT_TRUE(table::ReadsColumn(Calculation::Sample, name)) << name;
    }
}

TEST(Table, HeadersThatDoNotFit) {
    const struct {
        Calculation calculation;
        const char* input;
        const char* message;
    } cases[] = {
        {Calculation::Dose, "co2_ppb\n1\n",
         "plant.csv: dose needs a column ph (or ph25 for a target at 25 °C)"},
        {Calculation::Dose, "ph,ph25\n9,9\n",
         "plant.csv: dose takes its target from ph or from ph25 (at 25 °C), not from both"},
        {Calculation::FromConductivity, "sc_us_cm\n1\n",
         "plant.csv: from-conductivity needs a column cc_us_cm"},
        {Calculation::Sample, "nh3_ppb,nh3_ppb\n1,2\n",
         "plant.csv: the column nh3_ppb stands twice in the header"},
        {Calculation::Sample, "", "plant.csv: no header line"},
        {Calculation::Sample, "\"nh3_ppb\n",
         "plant.csv: header: a quote opened on line 1 is not closed"},
        // None of the columns read: every row would be pure water.
        {Calculation::Sample, "NH3;N2H4;CO2\n1000;0;200\n",
         "plant.csv: no column of the header is one sample reads (nh3_ppb, n2h4_ppb, co2_ppb, "
         "na_ppb, cl_ppb, so4_ppb, …): name the columns so, or map them with --column "
         "NAME=HEADER"},
        {Calculation::Sample, "NH3_ppb,CO2_ppb\n1000,200\n",
         "plant.csv: no column of the header is one sample reads (nh3_ppb, n2h4_ppb, co2_ppb, "
         "na_ppb, cl_ppb, so4_ppb, …); \"NH3_ppb\" would be nh3_ppb, in lower case: name the "
         "columns so, or map them with --column NAME=HEADER"},
    };
    for (const auto& c : cases) {
        try {
            RunOn(c.calculation, c.input);
            ADD_FAILURE() << c.input << ": accepted";
        } catch (const table::UsageError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // One column is one quantity, however it is mapped.
    for (const std::map<std::string, std::string, std::less<>>& columns :
         {std::map<std::string, std::string, std::less<>>{{"sc_us_cm", "A"}, {"cc_us_cm", "A"}},
          std::map<std::string, std::string, std::less<>>{{"sc_us_cm", "cc_us_cm"}}}) {
        std::istringstream in("A,cc_us_cm,ph\n6.4,0.5,9.3\n");
        std::ostringstream out;
        const table::RunSettings settings{.columns = columns};
        try {
            table::RunCsv(Calculation::Check, in, out, out, "plant.csv", settings);
            ADD_FAILURE() << "one column read as two quantities was accepted";
        } catch (const table::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find("is read as both sc_us_cm and cc_us_cm"),
                      std::string::npos)
                << e.what();
        }
    }
    // A known column the calculation does not use may stand twice; both are copied.
    EXPECT_EQ(RunOn(Calculation::FromConductivity, "nh3_ppb,sc_us_cm,cc_us_cm,nh3_ppb\n1,0,0,2\n")
                  .out.substr(0, 44),
              "nh3_ppb,sc_us_cm,cc_us_cm,nh3_ppb,nh3_ppb,co");
}

// A solve that fails on values the chemistry accepted is the program's
// fault: named as an internal error with the row's inputs, counted apart from
// the refused rows, and the rows around it still computed.
TEST(Table, AFailedSolveIsAnInternalErrorNotABadRow) {
    struct Restore {
        ~Restore() { cycle::SetSolveStepLimit(0); }
    } restore;
    // The default limits' DCC is worked out by a solve, once: before the
    // solves are made to fail.
    static_cast<void>(cycle::DefaultLimits());
    cycle::SetSolveStepLimit(1);
    const BatchRun r = RunOn(Calculation::Sample, "nh3_ppb,co2_ppb\n1000,200\n-3,0\n");
    EXPECT_EQ(r.summary.rows, 2u);
    EXPECT_EQ(r.summary.unsolved, 1u);
    EXPECT_EQ(r.summary.failed, 1u);
    EXPECT_EQ(r.summary.computed(), 0u);
    const std::string unsolved =
        "internal error: the pH calculation did not converge for nh3_ppb=1000, n2h4_ppb=0, "
        "co2_ppb=200, na_ppb=0, cl_ppb=0, so4_ppb=0, temperature_c=25; please report it";
    EXPECT_NE(r.out.find("1000,200,,,,,,,,,,,\"" + unsolved + "\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.diagnostics.find("plant.csv:2: " + unsolved), std::string::npos);
    // The bad value is still the user's.
    EXPECT_NE(r.out.find("-3,0,,,,,,,,,,,NH3 -3 ppb is outside"), std::string::npos) << r.out;

    const auto solved = cycle::TrySample({1000, 0, 200});
    ASSERT_FALSE(solved);
    EXPECT_EQ(solved.refusal().kind, cycle::Refusal::Kind::Solve);
    EXPECT_THROW(cycle::Sample({1000, 0, 200}), cycle::SolveError);
    cycle::SetSolveStepLimit(0);
    EXPECT_TRUE(cycle::TrySample({1000, 0, 200}));
    EXPECT_EQ(cycle::TrySample({-1}).refusal().kind, cycle::Refusal::Kind::Input);
}

// Years of one-second rows pass 2^32; a count that wrapped would say four
// billion rows were a handful.
TEST(Table, CountsPast32Bits) {
    table::Deviations deviations;
    const std::uint64_t many = (std::uint64_t{1} << 32) + 5;
    deviations.add(0.25, many);
    deviations.add(-0.5, 3);
    EXPECT_EQ(deviations.count(), many + 3);
    EXPECT_DOUBLE_EQ(deviations.quantile(0.5), 0.25);
    EXPECT_DOUBLE_EQ(deviations.quantile(0.0), -0.5);
    static_assert(sizeof(table::RunSummary::rows) == 8 && sizeof(table::RowResult::line) == 8);
}

}  // namespace
}  // namespace korvela

namespace korvela::table {
namespace {

// The columns a chemist would pick, proposed from the names and units plants
// write; none where two columns could be it, none from a bare tag.
TEST(Proposals, ColumnsFromTheirNamesAndUnits) {
    using M = std::map<std::string, std::string, std::less<>>;
    const struct {
        std::vector<std::string> header;
        M proposed;
    } cases[] = {
        {{"Zeit", "LF Kondensat [µS/cm]", "Kat. LF [µS/cm]", "LF entgast", "pH-Wert",
          "Temperatur [°C]"},
         {{"sc_us_cm", "LF Kondensat [µS/cm]"},
          {"cc_us_cm", "Kat. LF [µS/cm]"},
          {"dcc_us_cm", "LF entgast"},
          {"ph", "pH-Wert"},
          {"temperature_c", "Temperatur [°C]"}}},
        {{"Time", "Specific conductivity", "Cation conductivity", "Degassed CC", "Sodium ppb",
          "Hydrazine"},
         {{"sc_us_cm", "Specific conductivity"},
          {"cc_us_cm", "Cation conductivity"},
          {"dcc_us_cm", "Degassed CC"},
          {"na_ppb", "Sodium ppb"},
          {"n2h4_ppb", "Hydrazine"}}},
        {{"Zeit", "Säureleitfähigkeit", "Leitfähigkeit", "Natrium"},
         {{"sc_us_cm", "Leitfähigkeit"},
          {"cc_us_cm", "Säureleitfähigkeit"},
          {"na_ppb", "Natrium"}}},
        // Two SCs: the chemist says which.
        {{"t", "LF Speisewasser", "LF Kondensat", "KAT LF"}, {{"cc_us_cm", "KAT LF"}}},
        {{"Zeit", "10LAB01CQ001", "10LAB01CQ002"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProposeCheckColumns(c.header), c.proposed) << c.header[1];
    }
}

}  // namespace
}  // namespace korvela::table

namespace korvela::table {
namespace {

// The summary for pipelines: the names the frames' summary gives, null for a
// figure not known, and the file's own text escaped.
TEST(SummaryJsonOfARun, NamesNullsAndEscapes) {
    RunSummary s;
    s.rows = 3;
    s.failed = 1;
    s.headerLines = {"Eng \"Units\"\t"};
    s.findings.add(0, 3, table::kNoFinding);
    s.findings.add(0, 0, static_cast<int>(cycle::Diagnosis::PhMeterFrozen));
    const std::string json = SummaryJson(Calculation::Check, s, cycle::DefaultLimits(), {});
    for (const char* part :
         {"\"calculation\": \"check\"",
          "\"rows\": 3, \"computed\": 2, \"missing\": 0, \"refused\": 1", "\"agent\": \"nh3\"",
          "\"median\": null", "\"percentile_95\": null", "\"tolerance\": 0.1",
          "{\"finding\": \"strong_acid\", \"level\": 3, \"rows\": 1}",
          "\"instruments\": [{\"finding\": \"ph_meter_frozen\", \"rows\": 1}]",
          "\"header_lines\": [\"Eng \\\"Units\\\"\\t\"]"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    }
    const std::string sample = SummaryJson(Calculation::Sample, s, cycle::DefaultLimits(), {});
    EXPECT_EQ(sample.find("median"), std::string::npos) << sample;
    EXPECT_EQ(sample.find("agent"), std::string::npos) << sample;
    // A header line in another encoding keeps the JSON valid: its bytes that
    // are no UTF-8 are written as characters of their numbers.
    s.headerLines = {"Eng \xB5S/cm", "µS/cm", "\xED\xA0\x80"};
    const std::string windows = SummaryJson(Calculation::Sample, s, cycle::DefaultLimits(), {});
    EXPECT_NE(windows.find("[\"Eng \\u00b5S/cm\", \"µS/cm\", \"\\u00ed\\u00a0\\u0080\"]"),
              std::string::npos)
        << windows;
    // A check's summary has every field, in the order korvela.frame.summary
    // keeps too.
    std::vector<std::string> keys;
    for (std::size_t depth = 0, i = 0; i < json.size(); ++i) {
        depth += json[i] == '{' || json[i] == '[' ? 1 : 0;
        depth -= json[i] == '}' || json[i] == ']' ? 1 : 0;
        if (depth == 1 && json.compare(i, 3, "\": ") == 0) {
            const std::size_t open = json.rfind('"', i - 1);
            keys.push_back(json.substr(open + 1, i - open - 1));
        }
    }
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(table::kSummaryFields),
                                             std::end(table::kSummaryFields)))
        << json;
}

}  // namespace
}  // namespace korvela::table

namespace korvela::table {
namespace {

// A file whose lines end in a carriage return alone is read row by row, as
// its other line ends are, and written back with them.
TEST(Table, CarriageReturnsAloneEndTheLines) {
    std::istringstream in("sc_us_cm;cc_us_cm\r6,4455;0,5584\r6,4;0,5\r");
    std::ostringstream out;
    std::ostringstream diagnostics;
    const RunSummary s = RunCsv(Calculation::FromConductivity, in, out, diagnostics, "old.csv");
    EXPECT_EQ(s.rows, 2u);
    EXPECT_EQ(s.computed(), 2u);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind("6,4455;0,5584;1014,", 0), std::string::npos);  // the header first
    EXPECT_NE(text.find("\r6,4455;0,5584;1013,"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvela::table
