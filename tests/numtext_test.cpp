/*
 * Pins how numbers are read from text and written as text. Two tables take ReadNumber and
 * FormatFixed through single cases, one test probes the ends of the extended range, and the last
 * sends FormatFixed's output back through ReadNumber and bounds the loss. Values are compared for
 * equality, so fractions need the L suffix: 0.1 as a double is a different number from 0.1L.
 */
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "calc/numtext.h"

namespace korvela {
namespace {

struct ReadCase {
    const char* text;
    Extended value;
    // Offset of the first character that was not used, counted from the start including leading
    // spaces: " 12" stops at 3.
    std::size_t stop;
    std::errc ec;
    // Separate from ec: "12abc" reads as 12 without an error but is not whole, while "12 " is,
    // since only a space is left.
    bool whole;
};

TEST(ReadNumber, Table) {
    // A broken tail falls back to the last complete number: "1e+" gives 1 and stops at 1, "1.2.3"
    // gives 1.2 and stops at 3. Too large a value is an error but is still consumed, so "1e99999"
    // stops at 7; too small a one is a plain 0.
    const ReadCase cases[] = {
        {"", 0, 0, std::errc(), true},
        {"   ", 0, 3, std::errc(), true},
        {"1000", 1000, 4, std::errc(), true},
        {" 12", 12, 3, std::errc(), true},
        {"12 ", 12, 2, std::errc(), true},
        {"12.25", 12.25L, 5, std::errc(), true},
        {"1000,5", 1000.5L, 6, std::errc(), true},
        {"-5", -5, 2, std::errc(), true},
        {"+7", 7, 2, std::errc(), true},
        {".5", 0.5L, 2, std::errc(), true},
        {"5.", 5, 2, std::errc(), true},
        {"3E8", 3e8L, 3, std::errc(), true},
        {"2.5e-3", 2.5e-3L, 6, std::errc(), true},
        {"1e+2", 100, 4, std::errc(), true},
        {"0.1", 0.1L, 3, std::errc(), true},
        {"123456789012345678", 123456789012345678.0L, 18, std::errc(), true},
        {"12abc", 12, 2, std::errc(), false},
        {"1.2.3", 1.2L, 3, std::errc(), false},
        {"1e", 1, 1, std::errc(), false},
        {"1e+", 1, 1, std::errc(), false},
        {"abc", 0, 0, std::errc::invalid_argument, false},
        {"--5", 0, 0, std::errc::invalid_argument, false},
        {"-", 0, 0, std::errc::invalid_argument, false},
        {" .", 0, 1, std::errc::invalid_argument, false},
        {"1e99999", 0, 7, std::errc::result_out_of_range, false},
        {"1e99999999999999999999", 0, 22, std::errc::result_out_of_range, false},
        {"1e-99999", 0, 8, std::errc(), true},
        {"0e99999", 0, 7, std::errc(), true},
        {"1.2e4932", 0, 8, std::errc::result_out_of_range, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const ReadResult r = ReadNumber(c.text);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.stop, c.stop);
        EXPECT_EQ(r.ec, c.ec);
        EXPECT_EQ(IsWholeNumber(c.text, r), c.whole);
    }
}

TEST(ReadNumber, EdgesOfTheExtendedRange) {
    const std::string digits(5000, '9');
    EXPECT_EQ(ReadNumber(digits).ec, std::errc::result_out_of_range);
    // Refused although the value is just under 1: 5000 nines are too many after the point as well.
    EXPECT_EQ(ReadNumber("0." + digits).ec, std::errc::result_out_of_range);
    EXPECT_EQ(ReadNumber("0." + std::string(5000, '0') + "1").value, 0);
    // Just below the largest extended number, about 1.19e4932; the table's 1.2e4932 lies just
    // above it.
    const ReadResult nearTop = ReadNumber("1.1e4932");
    EXPECT_EQ(nearTop.ec, std::errc());
    // The quotient is taken in extended precision first, because the value itself would overflow a
    // double.
    EXPECT_NEAR(static_cast<double>(nearTop.value / (1.1L * std::pow(10.0L, 4932))), 1.0, 1e-15);
}

struct FormatCase {
    Extended value;
    // A minimum, filled with spaces on the left. Longer numbers are not cut: 2.5e8 at width 7
    // takes 11 characters.
    int width;
    int decimals;
    const char* text;
};

TEST(FormatFixed, Table) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    // Halves round away from zero: 12.25 gives 12.3 and -1.25 gives -1.3. 7.1249999999999999996 is
    // 7.125 at 17 decimals and so gives 7.13, while 7.124999999 gives 7.12. A negative value that
    // rounds to zero loses its sign.
    const FormatCase cases[] = {
        {12.25L, 7, 1, "   12.3"},
        {8.0L, 2, 2, "8.00"},
        {7.1249999999999999996L, 2, 2, "7.13"},
        {7.124999999L, 2, 2, "7.12"},
        {10.571L, 2, 2, "10.57"},
        {0, 7, 1, "    0.0"},
        {12, 7, 1, "   12.0"},
        {17199, 7, 1, "17199.0"},
        {2.5e8L, 7, 1, "250000000.0"},
        {1e9L, 7, 1, "1000000000.0"},
        {1000.5L, 7, 1, " 1000.5"},
        {9.995L, 1, 2, "10.00"},
        {99.95L, 1, 1, "100.0"},
        {0.5L, 1, 0, "1"},
        {2.5L, 0, 0, "3"},
        {0.004L, 4, 2, "0.00"},
        {1e-30L, 1, 2, "0.00"},
        {-1.25L, 0, 1, "-1.3"},
        {-0.001L, 0, 2, "0.00"},
        {-0.0L, 7, 1, "    0.0"},
        {1e30L, 0, 0, "1000000000000000000000000000000"},
        {123456789012345678.0L, 0, 0, "123456789012345678"},
        {std::nanl(""), 4, 2, " NAN"},
        {inf, 0, 2, "INF"},
        {-inf, 0, 2, "-INF"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string("expected \"") + c.text + "\"");
        EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text);
    }
}

// Below 10 the text keeps 17 decimals, from 10 up 18 or 19 significant
// digits, so reading it back lands within 1e-17 relative (absolute below 1).
TEST(FormatFixed, RoundTripsThroughReadNumber) {
    for (Extended v = 1e-6L; v < 1e30L; v *= 3.7L) {
        // Forty decimals are more than the text keeps, so the difference measured is FormatFixed's
        // own limit and not a short request.
        const std::string text = FormatFixed(v, 0, 40);
        const ReadResult r = ReadNumber(text);
        ASSERT_EQ(r.ec, std::errc());
        EXPECT_LE(std::fabs(r.value - v), 1e-17L * std::fmax(v, 1)) << text;
    }
}

}  // namespace
}  // namespace korvela
