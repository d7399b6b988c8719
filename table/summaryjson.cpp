/*
 * Writes a run's summary as a single line of JSON, appended piece by piece to one string.
 * SummaryJson() opens an Object on that string; each of its calls adds a separator, an escaped
 * name and a value, and its destructor adds the closing brace. Nested arrays and objects write to
 * the same string, so calls must be made in the order the text is to have, and an inner object
 * must end before anything follows it. ListedFindings() and ListedInstruments() first reduce the
 * count tables to the entries that have rows.
 */
#include "table/summaryjson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "table/rows.h"

namespace korvela::table {
namespace {

// How many bytes the UTF-8 sequence at `at` takes; 0 where the bytes there
// are none (an export in another encoding, a torn character).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    // The lead byte sets the length. 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could
    // only begin a longer form of an ASCII one, and from 0xF5 on the character would lie beyond
    // U+10FFFF, so all of these give 0.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    // A sequence cut off by the end of the text stops here, which keeps the loop below within
    // bounds.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Neither a longer form of a shorter character, nor a surrogate, nor
    // beyond U+10FFFF.
    const auto second = static_cast<unsigned char>(text[at + 1 < text.size() ? at + 1 : at]);
    // The second byte is enough to tell: E0 9F BF would spell U+07FF, which fits two bytes, ED A0
    // 80 is the surrogate U+D800, and F4 90 80 80 is U+110000.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

// A text as a JSON string: quotes, backslashes and control characters
// escaped, UTF-8 as it is, and a byte that is no UTF-8 as the character of
// that number (a Windows export's "µ" is \u00b5), so the JSON stays valid.
void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out.append(text.substr(i, length));
                // The loop's own ++i takes the last byte: a two-byte character at 4 leaves i at 5,
                // and the next round starts at 6.
                i += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The shortest text that reads back as the number; null for NaN.
void AppendNumber(std::string& out, double value) {
    // Infinities become null as well, since JSON has no way to write them.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    // to_chars ignores the locale, so the decimal sign is a point everywhere, as JSON requires.
    // The longest shortest form of a double is 24 characters, which fits the buffer.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out.append(text, ec == std::errc() ? end : text);
}

// A JSON object whose braces follow its scope: the constructor writes the opening one, the
// destructor the closing one. Copying is deleted because a copy would close the object a second
// time. The string must outlive it.
class Object {
public:
    explicit Object(std::string& out) : m_out(out) { m_out += '{'; }
    ~Object() { m_out += '}'; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Returns the string with the name written, and the caller must append exactly one value
    // before the next key. Two counts in a row give {"rows": 5, "computed": 4 and the brace
    // follows at the end of the scope.
    std::string& key(std::string_view name) {
        m_out += m_first ? "" : ", ";
        m_first = false;
        AppendString(m_out, name);
        m_out += ": ";
        return m_out;
    }
    void count(std::string_view name, std::uint64_t value) { key(name) += std::to_string(value); }
    void number(std::string_view name, double value) { AppendNumber(key(name), value); }
    void text(std::string_view name, std::string_view value) { AppendString(key(name), value); }

private:
    std::string& m_out;
    bool m_first = true;
};

}  // namespace

std::vector<FindingRows> ListedFindings(const FindingCounts& counts) {
    std::vector<FindingRows> listed;
    for (std::size_t d = 0; d < counts.rows.size(); ++d) {
        // Level n is stored at n - 1. With {4, 0, 1} for diagnosis 2 this lists level 3 with 1
        // row, then level 1 with 4, and skips level 2.
        for (int level = 3; level >= 1; --level) {
            if (const std::uint64_t rows = counts.rows[d][static_cast<std::size_t>(level - 1)];
                rows > 0) {
                listed.push_back({static_cast<int>(d), level, rows});
            }
        }
    }
    return listed;
}

std::vector<FindingRows> ListedInstruments(const FindingCounts& counts) {
    std::vector<FindingRows> listed;
    for (std::size_t d = 0; d < counts.instruments.size(); ++d) {
        if (const std::uint64_t rows = counts.instruments[d]; rows > 0) {
            // Instrument findings are counted without a level, so the level is always 0 here.
            listed.push_back({static_cast<int>(d), 0, rows});
        }
    }
    return listed;
}

std::string SummaryJson(Calculation calculation, const RunSummary& s, const cycle::Limits& limits,
                        const cycle::Agent& agent) {
    std::string out;
    {
        // The inner block ends the object before the return below. Without it the closing brace
        // would be added to `out` only after the returned string had been built, and be lost.
        Object o(out);
        // Names and order match kSummaryFields, so a field added, moved or renamed here needs the
        // same change there.
        o.text("calculation", CommandName(calculation));
        o.count("rows", s.rows);
        o.count("computed", s.computed());
        o.count("missing", s.missing);
        o.count("refused", s.failed);
        o.count("unsolved", s.unsolved);
        o.count("out_of_range", s.outOfRange);
        if (TakesAgent(calculation)) {
            o.text("agent", cycle::AgentText(agent));
        }
        if (calculation == Calculation::Check) {
            o.count("checked", s.checked);
            // With nothing checked the median and percentile are given as null, so that a 0 is not
            // taken for a perfect match.
            o.number("median", s.checked > 0 ? s.medianDeviation : std::nan(""));
            o.number("percentile_95", s.checked > 0 ? s.deviation95 : std::nan(""));
            o.count("high", s.high);
            o.count("low", s.low);
            o.count("faults", s.faults);
            o.number("tolerance", limits.tolerance());
            o.key("timed") += s.timed ? "true" : "false";
            // `findings` is the whole output string, not a separate one: the brackets and each
            // nested Object go straight into it.
            std::string& findings = o.key("findings");
            findings += '[';
            for (const FindingRows& f : ListedFindings(s.findings)) {
                // A string ending in '[' means no entry yet; after one it ends in the '}' that its
                // Object wrote on leaving the loop body.
                findings += findings.back() == '[' ? "" : ", ";
                Object finding(findings);
                finding.text("finding", FindingName(f.diagnosis));
                finding.count("level", static_cast<std::uint64_t>(f.level));
                finding.count("rows", f.rows);
            }
            findings += ']';
            std::string& instruments = o.key("instruments");
            instruments += '[';
            // Same scheme as above, but without a level field.
            for (const FindingRows& f : ListedInstruments(s.findings)) {
                instruments += instruments.back() == '[' ? "" : ", ";
                Object finding(instruments);
                finding.text("finding", FindingName(f.diagnosis));
                finding.count("rows", f.rows);
            }
            instruments += ']';
        }
        // Written for every calculation, as [] where no header lines were skipped.
        std::string& lines = o.key("header_lines");
        lines += '[';
        for (std::size_t i = 0; i < s.headerLines.size(); ++i) {
            lines += i == 0 ? "" : ", ";
            AppendString(lines, s.headerLines[i]);
        }
        lines += ']';
    }
    return out + '\n';
}

}  // namespace korvela::table
