/*
 * Suggests which column of a plant export's header holds each reading of the check.
 * ProposeCheckColumns() brings every name to one plain form with Folded(), then asks Says() about
 * each quantity and column, and keeps a quantity only if exactly one column fits. The word tests
 * behind Says() expect folded text. They overlap, since a degassed conductivity may also be named
 * a cation conductivity, so Says() excludes the more specific kinds before it accepts a more
 * general one.
 */
#include "table/proposals.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "table/catalogue.h"

namespace korvela::table {
namespace {

// A name in lower case, German umlauts and ß spelled out, every other mark a
// space, so that words are found whatever the export wrote around them.
std::string Folded(std::string_view name) {
    // The blanks at both ends let HasWord() find a first or last word too: "pH-Wert" becomes " ph
    // wert ".
    std::string out = " ";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // In UTF-8 these letters are 0xc3 and a second byte, which ++i consumes. Each `continue`
        // goes on with the for loop, so that byte is not folded again.
        if (c == 0xc3 && i + 1 < name.size()) {
            switch (static_cast<unsigned char>(name[++i])) {
                case 0xa4:
                case 0x84:
                    out += "ae";
                    continue;
                case 0xb6:
                case 0x96:
                    out += "oe";
                    continue;
                case 0xbc:
                case 0x9c:
                    out += "ue";
                    continue;
                case 0x9f:
                    out += "ss";
                    continue;
                default:
                    out += ' ';
                    continue;
            }
        }
        if (c == 0xc2 && i + 1 < name.size()) {  // µ and °
            const auto next = static_cast<unsigned char>(name[++i]);
            // µ joins the letters after it, so "µS/cm" becomes "us/cm"; ° begins a new word, so
            // "25°C" becomes "25 degc".
            out += next == 0xb5 ? "u" : next == 0xb0 ? " deg" : " ";
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c == '/') {
            // Kept because Conductivity() looks for "us/cm".
            out += '/';
        } else {
            out += ' ';
        }
    }
    return out + ' ';
}

// For short marks that also occur inside other words: "na" is found in "Na ppb" but not in
// "Analyse".
bool HasWord(const std::string& folded, std::string_view word) {
    return folded.find(" " + std::string(word) + " ") != std::string::npos;
}

bool HasPart(const std::string& folded, std::string_view part) {
    return folded.find(part) != std::string::npos;
}

bool Degassed(const std::string& f) {
    return HasWord(f, "dcc") || HasPart(f, "degas") || HasPart(f, "entgast");
}

// "Säureleitfähigkeit" is caught by "saeure". It has a mark of plain conductivity as well, which
// is why sc_us_cm excludes what this accepts.
bool Cation(const std::string& f) {
    return HasWord(f, "cc") || HasWord(f, "kat") || HasPart(f, "kation") || HasPart(f, "cation") ||
           HasWord(f, "acid") || HasPart(f, "saeure");
}

bool Conductivity(const std::string& f) {
    return HasWord(f, "sc") || HasWord(f, "lf") || HasPart(f, "leitfaehig") ||
           HasPart(f, "conductiv") || HasPart(f, "us/cm") || HasWord(f, "cond");
}

bool Temperature(const std::string& f) {
    return HasPart(f, "temp") || HasWord(f, "deg") || HasWord(f, "degc") || HasWord(f, "c");
}

// Whether a column's name says it holds the quantity.
bool Says(std::string_view quantity, const std::string& f) {
    if (quantity == "dcc_us_cm") {
        return Degassed(f);
    }
    if (quantity == "cc_us_cm") {
        return !Degassed(f) && Cation(f);
    }
    if (quantity == "sc_us_cm") {
        // "LF Temp °C" has marks of both conductivity and temperature, so neither sc_us_cm nor
        // temperature_c takes it.
        return !Degassed(f) && !Cation(f) && !Temperature(f) && Conductivity(f);
    }
    if (quantity == "ph") {
        return (HasWord(f, "ph") || HasPart(f, " ph wert")) && !Temperature(f);
    }
    if (quantity == "na_ppb") {
        return HasWord(f, "na") || HasPart(f, "natrium") || HasPart(f, "sodium");
    }
    if (quantity == "n2h4_ppb") {
        return HasWord(f, "n2h4") || HasPart(f, "hydrazin");
    }
    if (quantity == "temperature_c") {
        return Temperature(f) && !Conductivity(f);
    }
    return false;
}

constexpr std::array<std::string_view, 7> kProposed = {
    "sc_us_cm", "cc_us_cm", "dcc_us_cm", "n2h4_ppb", "na_ppb", "ph", "temperature_c"};

}  // namespace

std::map<std::string, std::string, std::less<>> ProposeCheckColumns(
    std::span<const std::string> header) {
    std::vector<std::string> folded;
    folded.reserve(header.size());
    for (const std::string& name : header) {
        folded.push_back(Folded(name));
    }
    std::map<std::string, std::string, std::less<>> proposed;
    for (const std::string_view quantity : kProposed) {
        if (!ReadsColumn(Calculation::Check, quantity)) {
            continue;
        }
        // With "LF Kondensat" and "LF Dampf" in the header, both places are collected for sc_us_cm
        // and nothing is proposed for it.
        std::vector<std::size_t> fits;
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (Says(quantity, folded[i])) {
                fits.push_back(i);
            }
        }
        // One column alone, or the chemist chooses.
        if (fits.size() == 1) {
            // Gives the header's own spelling, not the folded one, because FitHeader() compares a
            // mapped name with the cells exactly.
            proposed.emplace(std::string(quantity), header[fits.front()]);
        }
    }
    return proposed;
}

}  // namespace korvela::table
