#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "calc/fpfault.h"

namespace korvela {

struct ReadResult {
    Extended value = 0;
    // Index of the first character not taken as part of the number. Blanks
    // before the number are taken, blanks after it are not.
    std::size_t stop = 0;
    // std::errc() on success; invalid_argument when no digit was found (value 0);
    // result_out_of_range when the number is beyond the extended range.
    std::errc ec{};
};

// Reads an optionally signed decimal number with an optional fraction ("." or
// ",") and an optional exponent, after leading blanks. An empty or blank text
// reads as 0. Never throws and never faults; the caller decides what to make of
// text after `stop`.
ReadResult ReadNumber(std::string_view text) noexcept;

// True when the whole text is one number, with blanks allowed on either side.
bool IsWholeNumber(std::string_view text, const ReadResult& read) noexcept;

// True for a text such as "1,000" or "25,000" whose comma may as well be a
// thousands separator as a decimal sign: blanks aside, an optional sign, one to
// three digits that are not a lone 0, the only comma and exactly three digits.
// "1,5", "0,125", "12,25" and "1000,5" are plain decimal commas.
bool IsThousandsComma(std::string_view text) noexcept;

// Fixed-point text of `value` with `decimals` digits after the point,
// right-aligned by leading blanks in a field of `width` (never cut). The value
// is first rounded to 18 or 19 significant digits, then cut to `decimals`,
// rounding half up on the first dropped digit, so 7.1249999999999999996 with
// two decimals reads "7.13".
std::string FormatFixed(Extended value, int width, int decimals);

}  // namespace korvela
