/*
 * Copies a CSV stream to an output stream, adding three computed columns and an error column to
 * each row. The header is mapped first: a bad header throws UsageError before any output is
 * written, while a bad row only fills its own error cell and the run goes on. For each record,
 * cells pass through ParseNumber into an array, through Compute into the results and through the
 * Append functions into a shared text buffer. The order of names in ColumnsOf ties these steps
 * together: input i is in[i] of Compute and output i is element i of its result.
 */
#include "cli/batch.h"

#include <fast_float/fast_float.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cycle/chemistry.h"

namespace korvela::calccli {
namespace {

// A plain ASCII comparison: the locale has no say, and a negative char, such as a byte of a UTF-8
// sequence, is simply not a digit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// "1,000" or "25.000": one to three digits that are not a lone 0, the
// separator at `at` and exactly three digits, all digits.
bool LooksLikeThousands(std::string_view text, std::size_t at) {
    // The length test alone demands three characters after the separator: "25,000" has it at 2 and
    // is 2 + 4 long. "0,125" fails on the lone 0 and "1000,5" on the position, so both stay
    // decimals. The sign must already be gone, or "-100,000" would have its separator at 4.
    if (at == 0 || at > 3 || text.size() != at + 4 || (at == 1 && text[0] == '0')) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != at && !IsDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// A text that doesn't fit the 64 characters gives an empty string, never a cut number.
std::string ToChars(double value, std::chars_format format, int precision) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

struct Input {
    std::string_view column;
    double fallback;  // for an empty cell or a missing column
    bool required;    // no fallback: the header must have the column
};

// RunCsv collects the inputs in an array of four, so a calculation with a fifth input needs that
// array and Compute's parameter widened.
struct Columns {
    std::vector<Input> inputs;
    std::array<std::string_view, 3> outputs;
};

const Columns& ColumnsOf(Calculation calculation) {
    // Built on the first call and kept until the program ends, so returning references is fine;
    // the views inside point to string literals. A sample row with empty amounts counts them as 0,
    // at the reference temperature.
    static const Columns sample{{{"nh3_ppb", 0, false},
                                 {"n2h4_ppb", 0, false},
                                 {"co2_ppb", 0, false},
                                 {"temperature_c", cycle::kReferenceTemperatureC, false}},
                                {"ph", "sc_us_cm", "cc_us_cm"}};
    // A required input never uses its fallback: a missing column stops the run at the header, and
    // an empty cell fails the row before Compute is reached.
    static const Columns dose{{{"ph", 0, true},
                               {"n2h4_ppb", 0, false},
                               {"co2_ppb", 0, false},
                               {"temperature_c", cycle::kReferenceTemperatureC, false}},
                              {"nh3_ppb", "sc_us_cm", "cc_us_cm"}};
    static const Columns fromConductivity{
        {{"sc_us_cm", 0, true}, {"cc_us_cm", 0, true}, {"n2h4_ppb", 0, false}},
        {"nh3_ppb", "co2_ppb", "ph"}};
    switch (calculation) {
        case Calculation::Sample:
            return sample;
        case Calculation::Dose:
            return dose;
        case Calculation::FromConductivity:
            break;
    }
    return fromConductivity;
}

const char* NameOf(Calculation calculation) {
    switch (calculation) {
        case Calculation::Sample:
            return "sample";
        case Calculation::Dose:
            return "dose";
        case Calculation::FromConductivity:
            break;
    }
    return "from-conductivity";
}

// The three computed values, in the order of Columns::outputs.
std::array<double, 3> Compute(Calculation calculation, const std::array<double, 4>& in) {
    switch (calculation) {
        case Calculation::Sample: {
            // The indexes follow the input lists in ColumnsOf; reordering one without the other
            // would swap quantities silently, as all are doubles. Exceptions are left to RunCsv,
            // which turns them into the row's error.
            const auto r = cycle::Sample({in[0], in[1], in[2]}, in[3]);
            return {r.ph, r.scUsCm, r.ccUsCm};
        }
        case Calculation::Dose: {
            const auto r = cycle::Dose(in[0], in[1], in[2], in[3]);
            return {r.nh3Ppb, r.scUsCm, r.ccUsCm};
        }
        case Calculation::FromConductivity:
            break;
    }
    const auto r = cycle::FromConductivity(in[0], in[1], in[2]);
    return {r.nh3Ppb, r.co2Ppb, r.ph};
}

// The result may be a view of the caller's own text, so it must not outlive it.
std::string_view SourceLabel(std::string_view sourceName) {
    return sourceName == "-" ? std::string_view("<stdin>") : sourceName;
}

}  // namespace

// Strips blanks, then the sign, then settles which separator is the decimal sign, and only then
// converts. With a style that takes decimal commas, " -1,5 " becomes "1,5" with `negative` set and
// ends as -1.5.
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
    // The sign is taken off here because the parser takes no leading plus by default, and so that
    // the thousands test sees digits only.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Demanding a digit or separator here refuses a second sign, as in "+-5", and also "inf" and
    // "nan", which the parser would otherwise accept.
    if (text.empty() || !(IsDigit(text.front()) || text.front() == '.' || text.front() == ',')) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    std::size_t separators = 0;
    std::size_t at = 0;
    // `at` ends on the last separator and is used as a position only when there is exactly one;
    // "1.234,5" has two and is refused in any style.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.' || text[i] == ',') {
            ++separators;
            at = i;
        }
    }
    const char sign = separators > 0 ? text[at] : '.';
    if (separators > 1 || (sign == '.' && !style.point) || (sign == ',' && !style.comma)) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    // Only the separator actually used matters. Where the comma is ambiguous, "1,000" is turned
    // down but "1,50" still reads as 1.5.
    const bool ambiguous = sign == ',' ? style.commaAmbiguous : style.pointAmbiguous;
    if (separators == 1 && ambiguous && LooksLikeThousands(text, at)) {
        return {ParsedNumber::Status::Ambiguous, 0};
    }
    double value = 0;
    // Giving the parser the separator as its decimal point avoids copying the text to swap a comma
    // for a point.
    const fast_float::parse_options options(fast_float::chars_format::general, sign);
    const char* last = text.data() + text.size();
    const auto [end, ec] = fast_float::from_chars_advanced(text.data(), last, value, options);
    // The parser stops without an error at the first character it can't use, so comparing `end`
    // with `last` is what refuses "12abc". A number too large for a double, such as "1e999", is
    // refused here too.
    if (ec != std::errc() || end != last || !std::isfinite(value)) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    return {ParsedNumber::Status::Ok, negative ? -value : value};
}

void AppendFixed(std::string& out, double value, int decimals) {
    // Through a 64-bit integer where it holds the scaled value, which is many
    // times quicker than to_chars with a precision; to_chars otherwise.
    static constexpr std::array<double, 10> kPowers{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // `decimals` must be 0 to 9; at() throws for anything else, a negative count included, since
    // the cast makes it huge.
    const double scaled = std::fabs(value) * kPowers.at(static_cast<std::size_t>(decimals));
    // Written as a negation so that NaN also takes the slow path, as infinity does. Below 1e17 the
    // value is well inside 64 bits, which keeps the cast below defined.
    if (!(scaled < 1e17)) {
        out += ToChars(value, std::chars_format::fixed, decimals);
        return;
    }
    // In the default rounding mode halves go to the even neighbour: 0.125 with two decimals scales
    // to 12.5 and gives 12, so "0.12".
    const auto units = static_cast<std::uint64_t>(std::nearbyint(scaled));
    // At most 17 digits can arise below the limit, so the conversion can't fail and its error code
    // is ignored.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, units);
    (void)ec;
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    // The sign is written only if a nonzero digit survives rounding: -0.00004 with four decimals
    // reads "0.0000", not "-0.0000".
    if (value < 0 && units != 0) {
        out += '-';
    }
    // The number of digits before the point, negative when zeros are needed after it. With four
    // decimals, 7.25 gives "72500" and whole = 1, so "7.2500"; 0.0025 gives "25" and whole = -2,
    // so "0.", two zeros and "25".
    const auto whole = static_cast<std::ptrdiff_t>(text.size()) - decimals;
    if (whole <= 0) {
        out += '0';
    } else {
        out += text.substr(0, static_cast<std::size_t>(whole));
    }
    if (decimals > 0) {
        out += '.';
        out.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, -whole)), '0');
        out += text.substr(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, whole)));
    }
}

void AppendGeneral(std::string& out, double value) {
    constexpr int kDigits = 6;
    const double magnitude = std::fabs(value);
    // printf's %g keeps fixed notation for exponents -4 to 5.
    if (!(magnitude >= 1e-4 && magnitude < 999999.5)) {
        // From 999999.5 on, six digits round up to 1000000, which needs an exponent. NaN and
        // infinity land here as well, and either zero is written as a plain "0".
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
    // 25 reaches five bounds, so the exponent is 1 and four decimals are asked for: "25.0000",
    // trimmed to "25". The smallest magnitudes reach none, giving -4 and nine decimals, the most
    // AppendFixed takes.
    const int exponent = static_cast<int>(above) - 4;
    const std::size_t start = out.size();
    AppendFixed(out, value, std::clamp(kDigits - 1 - exponent, 0, 9));
    // The search begins at `start` because `out` may already hold other cells with points. Without
    // a point nothing is trimmed, or "100000" would lose its zeros. A carry does no harm: 9.999999
    // becomes "10.00000" and then "10".
    if (out.find('.', start) != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
}

// Uses the same four decimals as the pH cells of RunCsv, but always with a point.
std::string FormatPh(double value) {
    std::string text;
    AppendFixed(text, value, 4);
    return text;
}

std::string FormatGeneral(double value) {
    std::string text;
    AppendGeneral(text, value);
    return text;
}

// Unlike FormatGeneral, keeps trailing zeros: 7.1 with three digits reads "7.10". Digits before
// the point are never dropped, so 12345 with three digits stays "12345".
std::string FormatSignificant(double value, int digits) {
    // Zero and non-finite values have no usable decimal exponent; converting their logarithm to
    // int would be undefined.
    if (value == 0 || !std::isfinite(value)) {
        return ToChars(value, std::chars_format::fixed, 0);
    }
    // floor, not truncation, is needed below 1: 0.05 has the logarithm -1.3, so the exponent is
    // -2, and three digits take four decimals, "0.0500".
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = std::max(0, digits - 1 - exponent);
    std::string text = ToChars(value, std::chars_format::fixed, decimals);
    // Rounding can carry into one more digit before the point (9.9996 reads
    // "10.000"); one decimal fewer keeps the count.
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    if (decimals > 0 && std::fabs(rounded) >= std::pow(10.0, exponent + 1)) {
        // Formats `value` again rather than shortening the text, so it is rounded only once. With
        // four digits, 9.9996 goes from "10.000" to "10.00".
        text = ToChars(value, std::chars_format::fixed, --decimals);
    }
    return text;
}

BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName) {
    csv::Reader reader(in);
    csv::Record header;
    if (!reader.next(header)) {
        throw UsageError(std::string(SourceLabel(sourceName)) + ": no header line");
    }
    if (!header.error.empty()) {
        throw UsageError(std::string(SourceLabel(sourceName)) + ": header: " + header.error);
    }
    const csv::Dialect& dialect = reader.dialect();
    const Columns& columns = ColumnsOf(calculation);

    // Runs parallel to columns.inputs; an empty entry marks an optional column the header lacks.
    std::vector<std::optional<std::size_t>> positions;  // of each input in the header
    for (const Input& input : columns.inputs) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            std::string_view name = header.fields[i].value;
            // Only spaces around a name are ignored; case counts. A name of nothing but spaces
            // must be caught here, since substr throws on npos.
            const auto a = name.find_first_not_of(' ');
            name = a == std::string_view::npos ? std::string_view()
                                               : name.substr(a, name.find_last_not_of(' ') - a + 1);
            if (name != input.column) {
                continue;
            }
            // The scan goes on after a match so that a duplicate input column is found. Other
            // columns may repeat, as they are only copied.
            if (found) {
                throw UsageError(std::string(SourceLabel(sourceName)) + ": the column " +
                                 std::string(input.column) + " stands twice in the header");
            }
            found = i;
        }
        if (!found && input.required) {
            throw UsageError(std::string(SourceLabel(sourceName)) + ": " + NameOf(calculation) +
                             " needs a column " + std::string(input.column));
        }
        positions.push_back(found);
    }

    const NumberStyle style = dialect.delimiter == ';'    ? kSemicolonFileStyle
                              : dialect.delimiter == '\t' ? kTabFileStyle
                                                          : kCommaFileStyle;
    const char delimiter = dialect.delimiter;
    // Every output row gets exactly this many input cells, so the added columns line up whatever
    // the row's own length.
    const std::size_t width = header.fields.size();

    std::string buffer;
    // Twice the size at which the buffer is written out, so the row that crosses that mark rarely
    // forces a reallocation.
    buffer.reserve(1 << 17);
    // The UTF-8 byte order mark has meaning only as the very first bytes, so it goes in ahead of
    // the header.
    if (dialect.byteOrderMark) {
        buffer += "\xEF\xBB\xBF";
    }
    for (const csv::Field& field : header.fields) {
        buffer += field.raw;
        buffer += delimiter;
    }
    for (std::string_view name : columns.outputs) {
        buffer += name;
        buffer += delimiter;
    }
    buffer += "error";
    buffer += dialect.newline;

    BatchSummary summary;
    csv::Record record;
    std::string error;
    while (reader.next(record)) {
        ++summary.rows;
        // The first problem wins: once `error` is set, the remaining inputs are not parsed and
        // nothing is computed.
        error = record.error;
        if (error.empty() && record.fields.size() > width) {
            error = std::to_string(record.fields.size()) + " fields where the header has " +
                    std::to_string(width) + "; the extra ones:";
            // Extra fields have no column to go to, so the copy below drops them and the message
            // is where their text survives.
            for (std::size_t i = width; i < record.fields.size(); ++i) {
                error += " \"" + record.fields[i].value + "\"";
            }
        }
        std::array<double, 4> values{};
        for (std::size_t i = 0; i < columns.inputs.size() && error.empty(); ++i) {
            const Input& input = columns.inputs[i];
            const auto& column = positions[i];
            // A column absent from the header and a row too short to reach it both read as empty
            // text, and so follow the same path as an empty cell.
            const std::string_view text = column && *column < record.fields.size()
                                              ? std::string_view(record.fields[*column].value)
                                              : std::string_view();
            const ParsedNumber number = ParseNumber(text, style);
            switch (number.status) {
                case ParsedNumber::Status::Ok:
                    values[i] = number.value;
                    break;
                case ParsedNumber::Status::Empty:
                    if (input.required) {
                        error = std::string(input.column) + ": empty";
                    }
                    values[i] = input.fallback;
                    break;
                case ParsedNumber::Status::NotANumber:
                    error = std::string(input.column) + ": not a number";
                    break;
                case ParsedNumber::Status::Ambiguous:
                    error = std::string(input.column) +
                            ": ambiguous: a thousands separator or a decimal sign?";
                    break;
            }
        }
        std::array<double, 3> results{};
        if (error.empty()) {
            try {
                results = Compute(calculation, values);
            } catch (const std::exception& e) {
                // One row the calculation can't handle costs only that row; the zeros left in
                // `results` are not written.
                error = e.what();
            }
        }

        for (std::size_t i = 0; i < width; ++i) {
            if (i < record.fields.size()) {
                const csv::Field& field = record.fields[i];
                // Tests the reader's own error, not `error`: a row that merely holds a bad number
                // is copied as it stood, while one the reader flagged has its cells written anew
                // from their values.
                if (record.error.empty()) {
                    buffer += field.raw;
                } else {
                    csv::AppendField(buffer, field.value, delimiter);
                }
            }
            buffer += delimiter;
        }
        // A failed row still writes the delimiters of its empty result cells, which keeps the
        // message in the error column.
        for (std::size_t i = 0; i < columns.outputs.size(); ++i) {
            if (error.empty()) {
                const std::size_t start = buffer.size();
                // Chosen by name because pH comes first in one output list and last in another.
                if (columns.outputs[i] == "ph") {
                    AppendFixed(buffer, results[i], 4);
                } else {
                    AppendGeneral(buffer, results[i]);
                }
                // Only the text from `start` on is changed; points in the input cells before it
                // must stay as they were.
                if (dialect.decimalComma) {
                    std::replace(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.end(),
                                 '.', ',');
                }
            }
            buffer += delimiter;
        }
        if (!error.empty()) {
            ++summary.failed;
            csv::AppendField(buffer, error, delimiter);
            diagnostics << SourceLabel(sourceName) << ':' << record.line << ": " << error << '\n';
        }
        buffer += dialect.newline;
        // Checked between rows only, so memory stays bounded by this size plus one row.
        if (buffer.size() >= (1 << 16)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    // Writes what is left over, which is just the header when the input has no rows.
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
    return summary;
}

}  // namespace korvela::calccli
