/*
 * Turns typed text into extended-precision numbers and numbers back into fixed-point text, without
 * using the locale. Reading stops at the first character that cannot belong to the number and
 * reports that position with an error code, so a caller passes the result on to IsWholeNumber to
 * learn whether anything but blanks follows. Writing scales the magnitude below 16, converts it
 * exactly to an integer of 17 decimals, and does the final rounding on the decimal digits. Both
 * directions share one constant table of powers of ten.
 */
#include "calc/numtext.h"

#include "calc/thousands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace korvela {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 10^n is exact in the 64-bit significand up to n = 27 (5^27 < 2^64).
constexpr int kExactPowers = 27;

constexpr std::array<Extended, kExactPowers + 1> kPowersOfTen = [] {
    std::array<Extended, kExactPowers + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kExactPowers; ++i) {
        p[i] = p[i - 1] * 10;
    }
    return p;
}();

// Exact only for 0 to 27; outside that the power comes from std::pow and may be rounded, overflow
// to infinity or underflow to zero.
Extended PowerOfTen(int n) {
    if (n >= 0 && n <= kExactPowers) {
        // The table has kExactPowers + 1 entries; cppcheck misreads its size.
        // cppcheck-suppress containerOutOfBounds
        return kPowersOfTen[n];
    }
    return std::pow(Extended{10}, static_cast<Extended>(n));
}

// Exponents beyond this already leave the extended range by a wide margin;
// capping them keeps the digit loop free of integer overflow.
constexpr int kExponentCap = 100000;

}  // namespace

ReadResult ReadNumber(std::string_view text) noexcept {
    ReadResult r;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    if (i == text.size()) {
        r.stop = i;
        return r;
    }
    const std::size_t start = i;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    Extended digits = 0;
    int mantissaDigits = 0;
    int fractionDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        // Accumulating in floating point means a long run of digits loses precision or becomes
        // infinite instead of wrapping; the finite check at the end catches the infinity.
        digits = digits * 10 + (text[i] - '0');
        ++mantissaDigits;
        ++i;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        std::size_t j = i + 1;
        while (j < text.size() && IsDigit(text[j])) {
            digits = digits * 10 + (text[j] - '0');
            ++mantissaDigits;
            ++fractionDigits;
            ++j;
        }
        // Accepts "5." and ".5", but a lone separator has no digits and falls through to the error
        // below.
        if (mantissaDigits > 0) {
            i = j;
        }
    }
    if (mantissaDigits == 0) {
        // The stop goes back to before the sign, so "-abc" counts as nothing consumed.
        r.stop = start;
        r.ec = std::errc::invalid_argument;
        return r;
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        // An "e" without digits after it is not part of the number: "5e+" reads as 5 and stops at
        // the "e".
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                exponent = std::min(exponent * 10 + (text[j] - '0'), kExponentCap);
                ++j;
            }
            if (expNegative) {
                exponent = -exponent;
            }
            i = j;
        }
    }
    r.stop = i;

    const int scale = exponent - fractionDigits;
    Extended value = digits;
    // Zero skips the scaling because zero times an infinite power would be NaN, as in "0e99999".
    if (digits != 0 && scale != 0) {
        // Dividing by an exact power keeps "12.25" exactly 12.25.
        if (scale < 0 && -scale <= kExactPowers) {
            value = digits / PowerOfTen(-scale);
        } else {
            value = digits * PowerOfTen(scale);
        }
    }
    // Only results too large end here; one too small, such as "1e-100000", becomes zero without an
    // error.
    if (!std::isfinite(value)) {
        r.ec = std::errc::result_out_of_range;
        value = 0;
    }
    r.value = negative ? -value : value;
    return r;
}

// Whole means that the number takes up the whole text apart from trailing blanks, not that it is
// an integer: "12.5 " passes, "12.5x" does not.
bool IsWholeNumber(std::string_view text, const ReadResult& read) noexcept {
    if (read.ec != std::errc()) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(read.stop), text.end(), IsBlank);
}

bool IsThousandsComma(std::string_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    // The comma's index is taken after trimming, so it counts from the first character after the
    // sign: " -1,234" gives 1.
    return LooksLikeThousands(text, text.find(','));
}

namespace {

// Significant digits kept below the decimal point before the cut.
constexpr int kRoundingDecimals = 17;

// round(x * 10^17) to nearest, ties to even, exactly, for 0 <= x < 16.
std::uint64_t ScaledDigits(Extended x) {
    if (x == 0) {
        return 0;
    }
    int e = 0;
    const Extended f = std::frexp(x, &e);  // x = f * 2^e, f in [0.5, 1)
    // The significand has 64 bits, so this is an exact integer from 2^63 up to 2^64, and its
    // product with 5^17 stays below 2^104.
    const auto m = static_cast<std::uint64_t>(std::ldexp(f, 64));
    constexpr unsigned __int128 kFivePow17 = 762939453125ULL;
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * kFivePow17;
    // x * 10^17 = product * 2^-shift, and x < 16 keeps shift above 40.
    const int shift = 64 - kRoundingDecimals - e;
    // The product is then far below half a unit, and the shifts below stay within 128 bits.
    if (shift >= 120) {
        return 0;
    }
    const unsigned __int128 one = 1;
    auto q = static_cast<std::uint64_t>(product >> shift);
    const unsigned __int128 rest = product & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    if (rest > half || (rest == half && (q & 1U) != 0)) {
        ++q;
    }
    return q;
}

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string FormatFixed(Extended value, int width, int decimals) {
    decimals = std::max(decimals, 0);
    std::string text;
    if (std::isnan(value)) {
        text = "NAN";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-INF" : "INF";
    } else {
        const Extended magnitude = std::fabs(value);
        // Bring the magnitude below 16 so that 17 decimals fit in 64 bits.
        int shift = 0;
        Extended scaled = magnitude;
        if (magnitude >= 10) {
            if (magnitude >= kPowersOfTen[kExactPowers]) {
                shift = static_cast<int>(std::floor(std::log10(magnitude))) - 1;
            }
            // The logarithm is only an estimate; these two loops settle on the smallest shift that
            // brings the quotient below 16. For 123.456 that is 1, giving 12.3456.
            while (shift > 0 && magnitude / PowerOfTen(shift - 1) < 16) {
                --shift;
            }
            while (magnitude / PowerOfTen(shift) >= 16) {
                ++shift;
            }
            scaled = magnitude / PowerOfTen(shift);
        }
        std::string digits = std::to_string(ScaledDigits(scaled));
        if (digits.size() < kRoundingDecimals + 1) {
            digits.insert(0, kRoundingDecimals + 1 - digits.size(), '0');
        }
        // The shift moves the decimal point back: 12.3456 gives 19 digits, and 19 - 17 + 1 leaves
        // 3 before the point. With two decimals 5 digits are kept, and the 6 after them rounds
        // 12345 up to "123.46".
        auto integerDigits = digits.size() - kRoundingDecimals + static_cast<std::size_t>(shift);
        const std::size_t keep = integerDigits + static_cast<std::size_t>(decimals);
        if (keep < digits.size()) {
            // A half rounds away from zero, so 0.125 with two decimals becomes "0.13".
            const bool roundUp = digits[keep] >= '5';
            digits.resize(keep);
            if (roundUp) {
                IncrementDigits(digits);
                // A carry out of the top adds a digit before the point: 9.999 with two decimals
                // goes from "999" to "1000" and prints as "10.00".
                if (digits.size() > keep) {
                    ++integerDigits;
                }
            }
        } else {
            digits.append(keep - digits.size(), '0');
        }
        const auto firstSignificant = digits.find_first_not_of('0');
        const std::size_t leadingZeros =
            std::min(firstSignificant == std::string::npos ? digits.size() : firstSignificant,
                     integerDigits - 1);
        // Tested on the rounded digits, so -0.004 with two decimals prints as "0.00" without a
        // minus.
        const bool allZero = firstSignificant == std::string::npos;
        if (std::signbit(value) && !allZero) {
            text = "-";
        }
        text.append(digits, leadingZeros, integerDigits - leadingZeros);
        if (decimals > 0) {
            text += '.';
            text.append(digits, integerDigits, static_cast<std::size_t>(decimals));
        }
    }
    // Pads on the left only; text wider than the field is kept whole, and a zero or negative width
    // adds nothing.
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

}  // namespace korvela
