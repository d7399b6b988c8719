/*
 * Gathers refused rows into groups whose reasons differ only in their figures and quoted text.
 * RefusedCollector::add takes one refused row at a time, reduces its reason to a pattern, counts
 * it and keeps the first rows in full. A later call of take joins the kept rows to their times,
 * orders groups and rows, and leaves the collector empty.
 */
#include "trend/refused.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korvela::trend {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Part of a name: a figure joined to one is no figure.
bool IsWordChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The length of the figure at `at` ("-3", "2.5E8", "6,449"), 0 for none.
std::size_t FigureAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) {
        ++end;
    }
    if (end >= text.size() || !IsDigit(text[end])) {
        return 0;
    }
    // A point or comma belongs to the figure only with a digit after it, so "6,449" is one figure
    // and the comma in "14, " stays text.
    while (end < text.size() &&
           (IsDigit(text[end]) || ((text[end] == '.' || text[end] == ',') &&
                                   end + 1 < text.size() && IsDigit(text[end + 1])))) {
        ++end;
    }
    // An exponent counts only if it has a digit. In "2E" the end stays at the E, where the last
    // test finds a letter and returns 0.
    if (end + 1 < text.size() && (text[end] == 'E' || text[end] == 'e')) {
        std::size_t exponent = end + 1;
        if (text[exponent] == '-' || text[exponent] == '+') {
            ++exponent;
        }
        if (exponent < text.size() && IsDigit(text[exponent])) {
            end = exponent;
            while (end < text.size() && IsDigit(text[end])) {
                ++end;
            }
        }
    }
    return end < text.size() && IsWordChar(text[end]) ? 0 : end - at;
}

}  // namespace

std::string ReasonPattern(std::string_view reason) {
    std::string pattern;
    pattern.reserve(reason.size());
    for (std::size_t i = 0; i < reason.size();) {
        if (reason[i] == '"') {
            const std::size_t close = reason.find('"', i + 1);
            if (close != std::string_view::npos) {
                pattern += "\"…\"";
                i = close + 1;
                continue;
            }
        }
        // Looks back in the reason, not in the pattern, so the 4 of "so4" stays. "0-14" becomes
        // "…-…": the dash follows a digit and is copied, then 14 starts afresh.
        const bool wordBefore = i > 0 && IsWordChar(reason[i - 1]);
        if (const std::size_t figure = wordBefore ? 0 : FigureAt(reason, i); figure > 0) {
            pattern += "…";
            i += figure;
            continue;
        }
        pattern += reason[i++];
    }
    return pattern;
}

void RefusedCollector::add(std::size_t place, std::string_view reason) {
    ++m_total;
    std::string pattern = ReasonPattern(reason);
    ++m_counts[pattern];
    // The counts above go on when the list is full, so they stay exact while the list stays
    // bounded.
    if (m_listed.size() < RefusedRows::kListed) {
        m_listed.push_back({place, std::string(reason), std::move(pattern)});
    }
}

RefusedRows RefusedCollector::take(const std::vector<double>& times) {
    RefusedRows out;
    out.total = m_total;
    // An ordered map, so that after the stable sort groups with equal counts stand in the order of
    // their patterns.
    std::map<std::string, RefusedGroup> groups;
    for (auto& [pattern, count] : m_counts) {
        // Made from the counts first, so a pattern with no listed row still has its group.
        groups[pattern] = {pattern, count, {}};
    }
    for (auto& [place, reason, pattern] : m_listed) {
        // A place past the last time is treated as a row without a date: it leaves the list but
        // stays in the counts.
        const double time = place < times.size() ? times[place] : std::nan("");
        if (std::isnan(time)) {
            continue;
        }
        RefusedGroup& group = groups[pattern];
        group.rows.push_back({time, std::move(reason)});
        ++out.listed;
    }
    for (auto& [pattern, group] : groups) {
        std::stable_sort(group.rows.begin(), group.rows.end(),
                         [](const RefusedRow& a, const RefusedRow& b) { return a.time < b.time; });
        out.groups.push_back(std::move(group));
    }
    std::stable_sort(
        out.groups.begin(), out.groups.end(),
        [](const RefusedGroup& a, const RefusedGroup& b) { return a.count > b.count; });
    m_listed.clear();
    m_counts.clear();
    m_total = 0;
    return out;
}

}  // namespace korvela::trend
