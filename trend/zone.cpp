#include "trend/zone.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace korvela::trend {
namespace {

date::sys_seconds SysAt(double utc) {
    return date::sys_seconds(std::chrono::seconds(static_cast<long long>(std::floor(utc))));
}

double Count(date::sys_seconds at) {
    return static_cast<double>(at.time_since_epoch().count());
}

}  // namespace

Zone Zone::Utc() {
    return Zone(nullptr, "UTC");
}

std::optional<Zone> Zone::Named(std::string_view name) {
    if (name == "UTC" || name == "Etc/UTC") {
        return Utc();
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
        return 0;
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
        return "UTC";
    }
    return m_zone->get_info(SysAt(utc)).abbrev;
}

Zone::Instants Zone::fromLocal(double local) const {
    if (m_zone == nullptr) {
        return {local, local};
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
    return {first, first};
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
    double chosen = at.first;
    if (at.second != at.first) {
        // In the repeated hour: a step back that the second reading makes a
        // step forward is the clock going back; the hour's later rows then
        // keep the second reading.
        if (!m_secondPass && local < m_previousLocal && at.first <= m_previous &&
            at.second > m_previous) {
            m_secondPass = true;
        }
        chosen = m_secondPass ? at.second : at.first;
    } else {
        m_secondPass = false;
    }
    m_previous = chosen;
    m_previousLocal = local;
    return chosen;
}

}  // namespace korvela::trend
