#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

// What korvela-calc does with its input, apart from parsing its arguments.
namespace korvela::calccli {

enum class Calculation { Sample, Dose, FromConductivity };

// Input the command cannot work with at all (a header without a needed
// column, say); the command exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// pH with four decimals.
std::string FormatPh(double value);

// Six significant digits, an exponent only for very small or large values;
// for files.
std::string FormatGeneral(double value);

// Fixed-point text with `digits` significant digits, trailing zeros kept
// ("6.660", "0.05498", "1260"); for people.
std::string FormatSignificant(double value, int digits);

struct BatchSummary {
    std::size_t rows = 0;
    std::size_t failed = 0;
};

// Computes every row of a CSV input, writing each with its input cells, the
// computed cells and an `error` cell to `out`, and a line naming each failed
// row to `diagnostics`. Throws UsageError when the header does not fit the
// calculation.
BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName);

}  // namespace korvela::calccli
