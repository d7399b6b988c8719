/*
 * Turns the text of a compensation setting into one cycle::Compensation for each of the three
 * readings. Text without an equals sign is one word for all three; otherwise it is cut at commas
 * and each part sets the reading it names. Both ways share one word lookup, and an unknown word or
 * reading ends the parse with a reason in `problem`.
 */
#include "table/compensations.h"

#include <iterator>

#include <algorithm>

#include "cycle/compensation.h"

namespace korvela::table {

std::optional<ReadingCompensations> ReadingCompensationsNamed(std::string_view text,
                                                              std::string* problem) {
    ReadingCompensations all;
    if (text.empty()) {
        return all;
    }
    // Writes through `problem` unchecked, so callers must pass a string.
    const auto named = [problem](std::string_view word) -> std::optional<cycle::Compensation> {
        const auto how = cycle::CompensationNamed(word);
        if (!how) {
            *problem = "\"" + std::string(word) + "\" is none of " + cycle::CompensationWords();
        }
        return how;
    };
    if (text.find('=') == std::string_view::npos) {
        const auto how = named(text);
        if (!how) {
            return std::nullopt;
        }
        all.sc = all.cc = all.dcc = *how;
        return all;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string_view part = rest.substr(0, rest.find(','));
        // The + 1 drops the comma too, and the min covers the last part, which has none:
        // "sc=nacl,cc=25" leaves "cc=25", then nothing.
        rest.remove_prefix(std::min(rest.size(), part.size() + 1));
        const auto equals = part.find('=');
        const std::string_view reading = part.substr(0, equals);
        // In the order of kReadingWords, since the index of the matching word picks the pointer;
        // the assertion compares only the lengths.
        cycle::Compensation* const readings[] = {&all.sc, &all.cc, &all.dcc};
        static_assert(std::size(readings) == std::size(kReadingWords));
        cycle::Compensation* which = nullptr;
        for (std::size_t i = 0; i < std::size(kReadingWords); ++i) {
            which = reading == kReadingWords[i] ? readings[i] : which;
        }
        // A bare "sc" beside other parts matches a reading but has no equals sign, so the second
        // test is what refuses it.
        if (which == nullptr || equals == std::string_view::npos) {
            *problem = "\"" + std::string(part) + "\" names no reading: sc=, cc= or dcc=";
            return std::nullopt;
        }
        const auto how = named(part.substr(equals + 1));
        if (!how) {
            return std::nullopt;
        }
        *which = *how;
    }
    return all;
}

}  // namespace korvela::table
