#include "trend/zone.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string_view>

namespace korvela::trend {
namespace {

date::sys_seconds SysAt(double utc) {
    return date::sys_seconds(std::chrono::seconds(static_cast<long long>(std::floor(utc))));
}

double Count(date::sys_seconds at) {
    return static_cast<double>(at.time_since_epoch().count());
}

// "UTC+01:00", "UTC-5", "GMT+0530": the offset in seconds; nothing for any
// other text. Clocks run from UTC-12 to UTC+14.
std::optional<double> FixedOffset(std::string_view name) {
    if (!(name.starts_with("UTC") || name.starts_with("GMT")) || name.size() < 5) {
        return std::nullopt;
    }
    const char sign = name[3];
    if (sign != '+' && sign != '-') {
        return std::nullopt;
    }
    std::string_view rest = name.substr(4);
    const auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string_view hours = rest;
    std::string_view minutes;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        hours = rest.substr(0, colon);
        minutes = rest.substr(colon + 1);
        if (minutes.size() != 2) {
            return std::nullopt;
        }
    } else if (rest.size() == 4) {
        hours = rest.substr(0, 2);
        minutes = rest.substr(2);
    }
    if (!digits(hours) || hours.size() > 2 || (!minutes.empty() && !digits(minutes))) {
        return std::nullopt;
    }
    const int h = std::stoi(std::string(hours));
    const int m = minutes.empty() ? 0 : std::stoi(std::string(minutes));
    const int seconds = (sign == '+' ? 1 : -1) * (h * 3600 + m * 60);
    if (m >= 60 || seconds > 14 * 3600 || seconds < -12 * 3600) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::string Zone::FixedName(double offsetSeconds) {
    const auto total = static_cast<long long>(std::llround(offsetSeconds / 60));
    if (total == 0) {
        return "UTC";
    }
    const long long minutes = total < 0 ? -total : total;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02lld:%02lld", total < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

Zone Zone::Utc() {
    return Zone(nullptr, "UTC");
}

std::optional<Zone> Zone::Named(std::string_view name) {
    if (name == "UTC" || name == "Etc/UTC") {
        return Utc();
    }
    if (const std::optional<double> fixed = FixedOffset(name)) {
        return *fixed == 0 ? Utc() : Zone(nullptr, FixedName(*fixed), *fixed);
    }
    try {
        const date::time_zone* zone = date::locate_zone(name);
        return Zone(zone, std::string(zone->name()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> Zone::Names() {
    std::vector<std::string> names;
    try {
        // Read from the system's zoneinfo, which holds the old names too
        // ("Asia/Calcutta", "US/Eastern") as exports and people still write
        // them.
        for (const date::time_zone& zone : date::get_tzdb().zones) {
            names.emplace_back(zone.name());
        }
    } catch (const std::exception&) {
        // No database: UTC alone.
    }
    if (std::find(names.begin(), names.end(), "UTC") == names.end()) {
        names.emplace_back("UTC");
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> Zone::RepeatingAt(double local) {
    std::vector<std::string> zones;
    const Zone system = System();
    for (const std::string& name : Names()) {
        const std::optional<Zone> zone = Named(name);
        if (!zone) {
            continue;
        }
        const Instants at = zone->fromLocal(local);
        if (at.second != at.first) {
            zones.push_back(name);
        }
    }
    // The areas where plants are, before the islands, the poles and the
    // database's old names; the system's zone before all.
    const auto rank = [&system](const std::string& name) {
        static constexpr std::string_view kAreas[] = {"Europe/",    "America/", "Asia/",
                                                      "Australia/", "Africa/",  "Pacific/",
                                                      "Indian/",    "Atlantic/"};
        if (name == system.name()) {
            return 0;
        }
        for (std::size_t i = 0; i < std::size(kAreas); ++i) {
            if (name.starts_with(kAreas[i])) {
                return static_cast<int>(i) + 1;
            }
        }
        return static_cast<int>(std::size(kAreas)) + 1;
    };
    std::stable_sort(
        zones.begin(), zones.end(),
        [&rank](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return zones;
}

Zone Zone::System() {
    // A TZ of ":Europe/Berlin" names the same zone; a POSIX rule such as
    // "CET-1CEST" is no name the database holds, and is left to the system's.
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string_view name(tz);
        if (name.front() == ':') {
            name.remove_prefix(1);
        }
        if (auto zone = Named(name)) {
            return *zone;
        }
    }
    try {
        const date::time_zone* zone = date::current_zone();
        return Zone(zone, std::string(zone->name()));
    } catch (const std::exception&) {
        return Utc();
    }
}

double Zone::offset(double utc) const {
    if (m_zone == nullptr) {
        return m_offset;
    }
    if (!(utc >= m_begin && utc < m_end)) {
        const date::sys_info info = m_zone->get_info(SysAt(utc));
        m_begin = Count(info.begin);
        m_end = Count(info.end);
        m_offset = static_cast<double>(info.offset.count());
    }
    return m_offset;
}

std::string Zone::abbreviation(double utc) const {
    if (m_zone == nullptr) {
        if (m_offset == 0) {
            return "UTC";
        }
        // As the database abbreviates its fixed zones: "+01", "+0530".
        std::string text = m_name.substr(3);  // "+01:00"
        return text.ends_with(":00") ? text.substr(0, 3) : text.substr(0, 3) + text.substr(4);
    }
    return m_zone->get_info(SysAt(utc)).abbrev;
}

Zone::Instants Zone::fromLocal(double local) const {
    if (m_zone == nullptr) {
        return {local - m_offset, local - m_offset};
    }
    // Away from a change the offset of the time read with the last offset
    // holds; only near one is the database asked about the wall clock.
    constexpr double kNear = 2 * 86400;
    const double guess = local - m_offset;
    if (guess >= m_begin + kNear && guess < m_end - kNear) {
        return {guess, guess};
    }
    const date::local_seconds at(std::chrono::seconds(static_cast<long long>(std::floor(local))));
    const date::local_info info = m_zone->get_info(at);
    const double first = local - static_cast<double>(info.first.offset.count());
    switch (info.result) {
        case date::local_info::unique:
            offset(first);
            return {first, first};
        case date::local_info::ambiguous:
            return {first, local - static_cast<double>(info.second.offset.count())};
        case date::local_info::nonexistent:
            break;
    }
    return {first, first, true};
}

std::optional<ClockChange> Zone::changeBetween(double from, double to) const {
    if (m_zone == nullptr || !(to > from)) {
        return std::nullopt;
    }
    const date::sys_info info = m_zone->get_info(SysAt(from));
    const double end = Count(info.end);
    if (!(end <= to)) {
        return std::nullopt;
    }
    const date::sys_info next = m_zone->get_info(info.end);
    const double by = static_cast<double>((next.offset - info.offset).count());
    if (by == 0) {
        return std::nullopt;  // only the abbreviation or the rule changed
    }
    return ClockChange{end, by};
}

std::string WallMinutes(double local) {
    const auto at =
        date::sys_seconds(std::chrono::seconds(static_cast<long long>(std::floor(local))));
    return date::format("%Y-%m-%d %H:%M", std::chrono::time_point_cast<std::chrono::minutes>(at));
}

double WallClock::instant(double local) {
    const Zone::Instants at = m_zone.fromLocal(local);
    if (at.skipped) {
        if (m_skipped.count++ == 0) {
            m_skipped.firstLocal = local;
            m_skipped.offsetBefore = local - at.first;
        }
    }
    double chosen = at.first;
    if (at.second != at.first) {
        if (m_inRepeat && local == m_previousLocal && m_previous == at.first && !m_newestFirst) {
            // The same time again straight after its summer-time reading:
            // its winter-time pass, written beside it.
            ++m_paired;
            m_previous = at.second;
            return at.second;
        }
        if (!m_inRepeat) {
            // Rows running back in time meet the hour's later pass first:
            // they come down into it from the hour after.
            m_inRepeat = true;
            if (!std::isnan(m_previousLocal) && local != m_previousLocal) {
                m_newestFirst = local < m_previousLocal;
            }
            m_secondPass = m_newestFirst;
        } else if (!m_secondPass && !m_newestFirst && local < m_previousLocal &&
                   at.first <= m_previous && at.second > m_previous) {
            // A step back that the second reading makes a step forward is the
            // clock going back; the hour's later rows keep the second reading.
            m_secondPass = true;
        } else if (m_secondPass && m_newestFirst && local > m_previousLocal &&
                   at.second >= m_previous && at.first < m_previous) {
            // Newest first, the same step the other way: into summer time.
            m_secondPass = false;
        }
        chosen = m_secondPass ? at.second : at.first;
    } else {
        // A step back of about an hour where this clock repeats nothing.
        constexpr double kHourBack = 3600;
        if (std::isnan(m_steppedBack) && !m_newestFirst && local < m_previousLocal &&
            std::abs(m_previousLocal - local - kHourBack) <= kHourBack / 4) {
            m_steppedBack = local;
        }
        m_inRepeat = false;
        m_secondPass = false;
        if (local != m_previousLocal && !std::isnan(m_previousLocal)) {
            m_newestFirst = local < m_previousLocal;
        }
    }
    m_previous = chosen;
    m_previousLocal = local;
    return chosen;
}

}  // namespace korvela::trend
