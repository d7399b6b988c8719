/*
 * Turns the text of a `--period` or a `--shift` into two instants in seconds since 1970 UTC. Both
 * readers cut the text at its separators, read each piece into an optional and test the pieces
 * together, so a malformed text gets one message that shows the right form. Wall-clock times stay
 * in local seconds until Instant takes them through the zone.
 */
#include "trend/period.h"

#include <charconv>
#include <optional>
#include <string>

#include "trend/timestamps.h"

namespace korvela::trend {
namespace {

constexpr double kDay = 86400;

// A wall-clock time as an instant: the first pass of a repeated hour for a
// period's start, the second for its end, so the period holds the hour whole.
double Instant(double local, const Zone& zone, bool end) {
    const Zone::Instants at = zone.fromLocal(local);
    return end ? at.second : at.first;
}

std::optional<double> TimeOf(std::string_view text, const Zone& zone, bool end) {
    const std::optional<Timestamp> read = ReadTimestamp(text);
    if (!read) {
        return std::nullopt;
    }
    return read->absolute ? read->seconds : Instant(read->seconds, zone, end);
}

// "06", "6" or "05:30" as seconds after midnight, below a day.
std::optional<double> HourOf(std::string_view text) {
    int hours = 0;
    int minutes = 0;
    const std::size_t colon = text.find(':');
    const std::string_view h = text.substr(0, colon);
    // from_chars stops at the first character it can't use, so its end is compared with the
    // text's: "6h" stops after the 6 and is refused.
    if (h.empty() || h.size() > 2 ||
        std::from_chars(h.data(), h.data() + h.size(), hours).ptr != h.data() + h.size()) {
        return std::nullopt;
    }
    if (colon != std::string_view::npos) {
        const std::string_view m = text.substr(colon + 1);
        if (m.size() != 2 ||
            std::from_chars(m.data(), m.data() + m.size(), minutes).ptr != m.data() + m.size()) {
            return std::nullopt;
        }
    }
    // Hour 24 is refused, so a shift that ends at midnight is written "16-00".
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    return hours * 3600.0 + minutes * 60.0;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text.substr(0, 60)) + "\"";
}

}  // namespace

cycle::Result<Period> ReadPeriod(std::string_view text, const Zone& zone) {
    const std::size_t slash = text.find('/');
    const std::optional<double> from =
        slash == std::string_view::npos ? std::nullopt : TimeOf(text.substr(0, slash), zone, false);
    const std::optional<double> to =
        slash == std::string_view::npos ? std::nullopt : TimeOf(text.substr(slash + 1), zone, true);
    if (!from || !to) {
        return cycle::Refused("--period " + Quoted(text) +
                              ": two times with a slash between, such as \"2026-12-15 "
                              "06:00/2026-12-15 14:00\"");
    }
    // Compared as instants, with the zone already applied; an empty period is refused along with a
    // reversed one.
    if (!(*to > *from)) {
        return cycle::Refused("--period " + Quoted(text) + ": the end is not after the start");
    }
    return Period{*from, *to};
}

cycle::Result<Period> ReadShift(std::string_view text, const Zone& zone) {
    const std::size_t colon = text.find(':');
    // The date has dashes of its own, so the search starts at the colon: in "2026-12-15:06-14" it
    // passes over those at 4 and 7 and finds the one at 13.
    const std::size_t dash = text.find('-', colon == std::string_view::npos ? 0 : colon);
    const std::optional<Timestamp> day =
        colon == std::string_view::npos ? std::nullopt : ReadTimestamp(text.substr(0, colon));
    const std::optional<double> start = dash == std::string_view::npos
                                            ? std::nullopt
                                            : HourOf(text.substr(colon + 1, dash - colon - 1));
    const std::optional<double> end =
        dash == std::string_view::npos ? std::nullopt : HourOf(text.substr(dash + 1));
    // Equal hours could mean no time at all or a whole day, so they are refused.
    if (!day || !day->dateOnly || day->absolute || !start || !end || *start == *end) {
        return cycle::Refused("--shift " + Quoted(text) +
                              ": a date and the shift's hours, such as \"2026-12-15:06-14\", "
                              "\"2026-12-15:22-06\" (into the next day) or "
                              "\"2026-12-15:05:30-13:30\"");
    }
    const double midnight = day->seconds;
    // An end before the start belongs to the next day: 22-06 gives 21600 + 86400 = 108000 seconds
    // past midnight. The day is added on the wall clock, before the zone is asked, so a clock
    // change inside the shift alters its length and not its closing hour.
    const double last = midnight + *end + (*end < *start ? kDay : 0);
    return Period{Instant(midnight + *start, zone, false), Instant(last, zone, true)};
}

}  // namespace korvela::trend
