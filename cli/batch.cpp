#include "cli/batch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cycle/chemistry.h"

namespace korvela::calccli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1,000" or "25.000": one to three digits that are not a lone 0, the
// separator and exactly three digits.
bool LooksLikeThousands(std::string_view text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos || at == 0 || at > 3 || text.size() != at + 4) {
        return false;
    }
    if (at == 1 && text[0] == '0') {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), IsDigit) &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 1, text.end(), IsDigit);
}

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

struct Spec {
    std::vector<Input> inputs;
    std::array<std::string_view, 3> outputs;
};

const Spec& SpecOf(Calculation calculation) {
    static const Spec sample{{{"nh3_ppb", 0, false},
                              {"n2h4_ppb", 0, false},
                              {"co2_ppb", 0, false},
                              {"temperature_c", cycle::kReferenceTemperatureC, false}},
                             {"ph", "sc_us_cm", "cc_us_cm"}};
    static const Spec dose{{{"ph", 0, true},
                            {"n2h4_ppb", 0, false},
                            {"co2_ppb", 0, false},
                            {"temperature_c", cycle::kReferenceTemperatureC, false}},
                           {"nh3_ppb", "sc_us_cm", "cc_us_cm"}};
    static const Spec fromConductivity{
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

// The three computed values, in the order of Spec::outputs.
std::array<double, 3> Compute(Calculation calculation, const std::array<double, 4>& in) {
    switch (calculation) {
        case Calculation::Sample: {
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

std::string_view SourceLabel(std::string_view sourceName) {
    return sourceName == "-" ? std::string_view("<stdin>") : sourceName;
}

}  // namespace

ParsedNumber ParseNumber(std::string_view text, NumberStyle style) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {ParsedNumber::Status::Empty, 0};
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || !(IsDigit(body.front()) || body.front() == '.' || body.front() == ',')) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    const bool hasPoint = body.find('.') != std::string_view::npos;
    const bool hasComma = body.find(',') != std::string_view::npos;
    if ((hasPoint && !style.point) || (hasComma && !style.comma) || (hasPoint && hasComma)) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    if ((style.commaAmbiguous && LooksLikeThousands(body, ',')) ||
        (style.pointAmbiguous && LooksLikeThousands(body, '.'))) {
        return {ParsedNumber::Status::Ambiguous, 0};
    }
    std::string plain(body);
    std::replace(plain.begin(), plain.end(), ',', '.');
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
        return {ParsedNumber::Status::NotANumber, 0};
    }
    return {ParsedNumber::Status::Ok, negative ? -value : value};
}

std::string FormatPh(double value) { return ToChars(value, std::chars_format::fixed, 4); }

std::string FormatGeneral(double value) {
    return ToChars(value, std::chars_format::general, 6);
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
    const Spec& spec = SpecOf(calculation);

    std::vector<std::optional<std::size_t>> columns;
    for (const Input& input : spec.inputs) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            std::string_view name = header.fields[i].value;
            const auto a = name.find_first_not_of(' ');
            name = a == std::string_view::npos ? std::string_view()
                                               : name.substr(a, name.find_last_not_of(' ') - a + 1);
            if (name != input.column) {
                continue;
            }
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
        columns.push_back(found);
    }

    const NumberStyle style = dialect.delimiter == ';'    ? kSemicolonFileStyle
                              : dialect.delimiter == '\t' ? kTabFileStyle
                                                          : kCommaFileStyle;
    const char delimiter = dialect.delimiter;
    const std::size_t width = header.fields.size();

    std::string buffer;
    buffer.reserve(1 << 17);
    if (dialect.byteOrderMark) {
        buffer += "\xEF\xBB\xBF";
    }
    for (const csv::Field& field : header.fields) {
        buffer += field.raw;
        buffer += delimiter;
    }
    for (std::string_view name : spec.outputs) {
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
        error = record.error;
        if (error.empty() && record.fields.size() > width) {
            error = std::to_string(record.fields.size()) + " fields where the header has " +
                    std::to_string(width) + "; the extra ones:";
            for (std::size_t i = width; i < record.fields.size(); ++i) {
                error += " \"" + record.fields[i].value + "\"";
            }
        }
        std::array<double, 4> values{};
        for (std::size_t i = 0; i < spec.inputs.size() && error.empty(); ++i) {
            const Input& input = spec.inputs[i];
            const auto& column = columns[i];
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
                error = e.what();
            }
        }

        for (std::size_t i = 0; i < width; ++i) {
            if (i < record.fields.size()) {
                const csv::Field& field = record.fields[i];
                if (record.error.empty()) {
                    buffer += field.raw;
                } else {
                    csv::AppendField(buffer, field.value, delimiter);
                }
            }
            buffer += delimiter;
        }
        for (std::size_t i = 0; i < spec.outputs.size(); ++i) {
            if (error.empty()) {
                std::string text = spec.outputs[i] == "ph" ? FormatPh(results[i])
                                                           : FormatGeneral(results[i]);
                if (dialect.decimalComma) {
                    std::replace(text.begin(), text.end(), '.', ',');
                }
                buffer += text;
            }
            buffer += delimiter;
        }
        if (!error.empty()) {
            ++summary.failed;
            csv::AppendField(buffer, error, delimiter);
            diagnostics << SourceLabel(sourceName) << ':' << record.line << ": " << error << '\n';
        }
        buffer += dialect.newline;
        if (buffer.size() >= (1 << 16)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
    return summary;
}

}  // namespace korvela::calccli
