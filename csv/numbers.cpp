#include "csv/numbers.h"

#include "calc/thousands.h"

#include <fast_float/fast_float.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace korvela::csv {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string ToChars(double value, std::chars_format format, int precision) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

namespace {

// Whether `text` holds a digit of another script ("９", "٣", "३"), in UTF-8:
// such a cell is a number written otherwise, to be refused as one, never a
// state word whose reading was not made. The scripts' digits stand in runs of
// ten from these zeros.
bool HoldsOtherDigit(std::string_view text) {
    static constexpr char32_t kZeros[] = {
        0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
        0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090,
        0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40,
        0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Every one of those digits takes two or three bytes.
        if (lead < 0xC0 || lead >= 0xF0) {
            continue;
        }
        const std::size_t length = lead < 0xE0 ? 2 : 3;
        if (i + length > text.size()) {
            return false;
        }
        char32_t code = lead & (length == 2 ? 0x1F : 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        for (const char32_t zero : kZeros) {
            if (code >= zero && code < zero + 10) {
                return true;
            }
        }
        i += length - 1;
    }
    return false;
}

}  // namespace

bool IsNoValue(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    // A spreadsheet's marker, or a historian's error code ("[-11059] No Good
    // Data For Calculation"), whose digits are no reading.
    if (!text.empty() && (text.front() == '#' || text.front() == '[')) {
        return true;
    }
    // The placeholders "-", "--", "---" of a report for no value.
    if (!text.empty() && text.find_first_not_of('-') == std::string_view::npos) {
        return true;
    }
    if (HoldsOtherDigit(text)) {
        return false;
    }
    bool letter = false;
    for (const char c : text) {
        if (IsDigit(c)) {
            return false;
        }
        letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 (static_cast<unsigned char>(c) & 0x80) != 0;
    }
    return letter;
}

OutOfRange RangeState(std::string_view text) {
    // Letters alone, lower case, so that "Over Range", "OverRange" and
    // "over rng" are one word.
    std::string word;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            word += static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            word += c;
        } else if (!IsBlank(c) && c != '-' && c != '_') {
            return OutOfRange::No;
        }
    }
    static constexpr std::array<std::string_view, 6> kWords = {
        "overrange", "underrange", "overrng", "underrng", "overflow", "underflow"};
    if (std::find(kWords.begin(), kWords.end(), word) == kWords.end()) {
        return OutOfRange::No;
    }
    return word.starts_with("over") ? OutOfRange::Over : OutOfRange::Under;
}

bool IsOutOfRange(std::string_view text) {
    return RangeState(text) != OutOfRange::No;
}

ParsedNumber ParseNumber(std::string_view text, NumberStyle style) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return {ParsedNumber::Status::Empty, 0};
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(IsDigit(text.front()) || text.front() == '.' || text.front() == ',')) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    // With the point as the only decimal sign fast_float's own rules suffice
    // for a plain number; it stops at a comma or a second point, and then
    // the text is looked at closely.
    if (style.point && !style.comma && !style.pointAmbiguous) {
        double value = 0;
        const char* last = text.data() + text.size();
        const auto [end, ec] = fast_float::from_chars(text.data(), last, value);
        if (ec == std::errc() && end == last && std::isfinite(value)) {
            return {ParsedNumber::Status::Ok, negative ? -value : value};
        }
    }
    std::size_t separators = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.' || text[i] == ',') {
            ++separators;
            at = i;
        }
    }
    const char sign = separators > 0 ? text[at] : '.';
    if (separators > 1) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    const bool allowed = separators == 0 || (sign == ',' ? style.comma : style.point);
    const bool ambiguous = !allowed || (sign == ',' ? style.commaAmbiguous : style.pointAmbiguous);
    if (separators == 1 && ambiguous && LooksLikeThousands(text, at)) {
        return {ParsedNumber::Status::Ambiguous, 0};
    }
    double value = 0;
    const fast_float::parse_options options(fast_float::chars_format::general, sign);
    const char* last = text.data() + text.size();
    const auto [end, ec] = fast_float::from_chars_advanced(text.data(), last, value, options);
    if (ec != std::errc() || end != last || !std::isfinite(value)) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    if (!allowed) {
        return {ParsedNumber::Status::OtherSign, 0};
    }
    return {ParsedNumber::Status::Ok, negative ? -value : value};
}

NumberStyle StyleOf(DecimalSign sign) {
    switch (sign) {
        case DecimalSign::Point:
            return {.point = true, .comma = false};
        case DecimalSign::Comma:
            return {.point = false, .comma = true};
        case DecimalSign::Undecided:
            break;
    }
    return {.point = true, .comma = true, .pointAmbiguous = true, .commaAmbiguous = true};
}

namespace {

// The one separator of a number read with either sign, and how many digits
// follow it before an exponent; nothing for a cell that is no such number.
std::optional<std::pair<char, std::size_t>> Separator(std::string_view cell) {
    if (ParseNumber(cell, {.point = true, .comma = true}).status != ParsedNumber::Status::Ok) {
        return std::nullopt;
    }
    const std::size_t at = cell.find_first_of(".,");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t digits = 0;
    while (at + 1 + digits < cell.size() && IsDigit(cell[at + 1 + digits])) {
        ++digits;
    }
    return std::pair(cell[at], digits);
}

std::string Quoted(std::string_view cell, std::string_view where) {
    std::string text = "\"";
    text += cell;
    text += '"';
    if (!where.empty()) {
        text += " (";
        text += where;
        text += ')';
    }
    return text;
}

}  // namespace

std::string_view TypedNumberProblem(ParsedNumber::Status status) {
    switch (status) {
        case ParsedNumber::Status::Ok:
            return {};
        case ParsedNumber::Status::Empty:
            return "a number is needed";
        case ParsedNumber::Status::Ambiguous:
            // Typed numbers take the point as the decimal sign: "1.000" is one.
            return "ambiguous: write 1000 for one thousand, or 1.0 for one";
        case ParsedNumber::Status::OtherSign:
            return "in the decimal sign not chosen";
        case ParsedNumber::Status::NotANumber:
            break;
    }
    return "not a number";
}

std::string NumberAccepted(NumberStyle style) {
    return style.point ? "write a number such as 6.4 or 2.5E3"
                       : "write a number such as 6,4 or 2,5E3";
}

DecimalSign DecimalSignOf(std::string_view cell) {
    const auto separator = Separator(cell);
    if (!separator || separator->second == 3) {
        return DecimalSign::Undecided;
    }
    return separator->first == ',' ? DecimalSign::Comma : DecimalSign::Point;
}

bool NeedsDecimalSign(std::string_view cell) {
    const auto separator = Separator(cell);
    if (!separator || separator->second != 3) {
        return false;
    }
    // "0,125" and "0.125" are no thousands, whatever the sign.
    return ParseNumber(cell, StyleOf(DecimalSign::Undecided)).status ==
           ParsedNumber::Status::Ambiguous;
}

void DecimalVote::add(std::string_view cell, std::string_view where) {
    // Most cells of a file are plain readings; the cheap test comes first.
    if (cell.find_first_of(".,") == std::string_view::npos) {
        return;
    }
    switch (DecimalSignOf(cell)) {
        case DecimalSign::Point:
            if (m_point.empty()) {
                m_point = Quoted(cell, where);
            }
            return;
        case DecimalSign::Comma:
            if (m_comma.empty()) {
                m_comma = Quoted(cell, where);
            }
            return;
        case DecimalSign::Undecided:
            break;
    }
    if (m_undecidable.empty() && NeedsDecimalSign(cell)) {
        m_undecidable = Quoted(cell, where);
    }
}

DecimalSign DecimalVote::decided() const {
    if (m_point.empty() == m_comma.empty()) {
        return DecimalSign::Undecided;
    }
    return m_point.empty() ? DecimalSign::Comma : DecimalSign::Point;
}

DecimalSign DecimalSignNamed(std::string_view option) {
    if (option == "," || option == "comma") {
        return DecimalSign::Comma;
    }
    if (option == "." || option == "point") {
        return DecimalSign::Point;
    }
    return DecimalSign::Undecided;
}

void AppendFixed(std::string& out, double value, int decimals) {
    // Through a 64-bit integer where it holds the scaled value, which is many
    // times quicker than to_chars with a precision; to_chars otherwise.
    static constexpr std::array<double, 10> kPowers{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scaled = std::fabs(value) * kPowers.at(static_cast<std::size_t>(decimals));
    if (!(scaled < 1e17)) {
        out += ToChars(value, std::chars_format::fixed, decimals);
        return;
    }
    const auto units = static_cast<std::uint64_t>(std::nearbyint(scaled));
    // Digits from the right into a buffer, appended at once.
    char text[32];
    char* const end = text + sizeof text;
    char* first = end;
    std::uint64_t rest = units;
    for (int i = 0; i < decimals; ++i) {
        *--first = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (decimals > 0) {
        *--first = '.';
    }
    do {
        *--first = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0 && units != 0) {
        *--first = '-';
    }
    out.append(first, static_cast<std::size_t>(end - first));
}

void AppendGeneral(std::string& out, double value) {
    constexpr int kDigits = 6;
    const double magnitude = std::fabs(value);
    // printf's %g keeps fixed notation for exponents -4 to 5.
    if (!(magnitude >= 1e-4 && magnitude < 999999.5)) {
        out +=
            magnitude == 0 ? std::string("0") : ToChars(value, std::chars_format::general, kDigits);
        return;
    }
    // The decimal exponent by comparison: a logarithm costs more than the
    // rest of the formatting.
    static constexpr std::array<double, 10> kBounds{1e-3, 1e-2, 1e-1, 1,   1e1,
                                                    1e2,  1e3,  1e4,  1e5, 1e6};
    std::size_t above = 0;  // how many bounds the magnitude reaches
    while (above < kBounds.size() - 1 && magnitude >= kBounds.at(above)) {
        ++above;
    }
    const int exponent = static_cast<int>(above) - 4;
    const std::size_t start = out.size();
    AppendFixed(out, value, std::clamp(kDigits - 1 - exponent, 0, 9));
    if (out.find('.', start) != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
}

std::string FormatPh(double value) {
    std::string text;
    AppendFixed(text, value, 4);
    return text;
}

std::string FormatDeviation(double value) {
    std::string text = FormatPh(value);
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text.starts_with('-') ? text : "+" + text;
}

std::string FormatGeneral(double value) {
    std::string text;
    AppendGeneral(text, value);
    return text;
}

std::string FormatSignificant(double value, int digits) {
    if (value == 0 || !std::isfinite(value)) {
        return ToChars(value, std::chars_format::fixed, 0);
    }
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = std::max(0, digits - 1 - exponent);
    std::string text = ToChars(value, std::chars_format::fixed, decimals);
    // Rounding can carry into one more digit before the point (9.9996 reads
    // "10.000"); one decimal fewer keeps the count.
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    if (decimals > 0 && std::fabs(rounded) >= std::pow(10.0, exponent + 1)) {
        text = ToChars(value, std::chars_format::fixed, --decimals);
    }
    return text;
}

}  // namespace korvela::csv
