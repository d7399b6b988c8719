#pragma once

#include <string>
#include <string_view>

// Numbers as plant data carry them: read with either decimal sign, refusing
// what could be a thousands separator; written with a point, for files and
// for people.
namespace korvela::table {

// Which decimal signs a number may carry. A sign that is not the text's usual
// one, standing as a thousands separator would ("1,000", "25.000"), is refused
// as ambiguous rather than read a thousand times too small.
struct NumberStyle {
    bool point = true;
    bool comma = false;
    bool pointAmbiguous = false;
    bool commaAmbiguous = false;
};

inline constexpr NumberStyle kOptionStyle{true, true, false, true};       // command line
inline constexpr NumberStyle kCommaFileStyle{true, false, false, false};  // "," files
inline constexpr NumberStyle kSemicolonFileStyle{true, true, true, false};
inline constexpr NumberStyle kTabFileStyle{true, true, false, true};

struct ParsedNumber {
    enum class Status { Ok, Empty, NotANumber, Ambiguous };
    Status status = Status::Empty;
    double value = 0;
};

// A decimal number with an optional sign and exponent, blanks around it
// allowed. Infinities and NaN are not numbers here.
ParsedNumber ParseNumber(std::string_view text, NumberStyle style);

// A cell that holds no value rather than a wrong one: a plant historian's
// state ("Bad Input", "I/O Timeout", "No Data"), any such word (letters and
// no digit), or a spreadsheet's error marker ("#NV", "#N/A", "#DIV/0!").
bool IsNoValue(std::string_view text);

// pH with four decimals.
std::string FormatPh(double value);

// Six significant digits, an exponent only for very small or large values;
// for files.
std::string FormatGeneral(double value);

// Fixed-point text with `digits` significant digits, trailing zeros kept
// ("6.660", "0.05498", "1260"); for people.
std::string FormatSignificant(double value, int digits);

// Appends `value` with `decimals` decimals (at most 9).
void AppendFixed(std::string& out, double value, int decimals);

// Appends FormatGeneral's text.
void AppendGeneral(std::string& out, double value);

}  // namespace korvela::table
