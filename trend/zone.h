#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace date {
class time_zone;
}

// The time zone a plant's wall clock runs in, from the tz database: local
// times without an offset are read in it, and every time is shown in it.
namespace korvela::trend {

// A change of the zone's offset from UTC, a clock going forward or back.
struct ClockChange {
    double at = 0;  // the instant, seconds since 1970 UTC
    double by = 0;  // seconds; negative when the clock goes back
};

// "2026-10-25 06:00" for seconds since 1970 on a wall clock.
std::string WallMinutes(double local);

class Zone {
public:
    // The system's zone: TZ if it names one, else /etc/localtime; UTC where
    // neither does.
    static Zone System();
    // Nothing for a name the database does not hold.
    static std::optional<Zone> Named(std::string_view name);
    static Zone Utc();
    // Every zone the database holds, by name, in order; each one Named reads.
    static std::vector<std::string> Names();

    // Its IANA name, "Europe/Berlin".
    const std::string& name() const { return m_name; }

    // Seconds from UTC at an instant.
    double offset(double utc) const;
    // The abbreviation the zone's clock goes by at an instant, "CEST" or
    // "CET", so the two passes of a repeated hour are told apart.
    std::string abbreviation(double utc) const;
    // The wall-clock time of an instant, as seconds since 1970 on that clock.
    double toLocal(double utc) const { return utc + offset(utc); }

    // The instants a wall-clock time stands for: one where it is unique; in
    // the hour a clock repeats, the first pass (summer time) and the second.
    // A time the clock skipped is read with the offset before the change.
    struct Instants {
        double first = 0;
        double second = 0;
    };
    Instants fromLocal(double local) const;

    // The first change of the offset after `from` up to `to`, if any.
    std::optional<ClockChange> changeBetween(double from, double to) const;

    // "2026-10-25 06:00": the wall-clock time of an instant to the minute.
    std::string minutes(double utc) const { return WallMinutes(toLocal(utc)); }
    // The wall clock at a change, as it read up to it: "2026-10-25 03:00"
    // when summer time ends.
    std::string minutesAt(const ClockChange& change) const {
        return WallMinutes(change.at + offset(change.at - 1));
    }

private:
    Zone(const date::time_zone* zone, std::string name) : m_zone(zone), m_name(std::move(name)) {}

    const date::time_zone* m_zone = nullptr;  // none for UTC
    std::string m_name;
    // The last answer of offset() and the span it holds for: rows come in
    // time order, so nearly every question falls in it.
    mutable double m_begin = 1;
    mutable double m_end = 0;
    mutable double m_offset = 0;
};

// Reads a file's wall-clock times in order into instants. At the autumn
// change a clock repeats an hour: a step back into that hour that the second
// reading of the hour turns into a step forward is the clock going back, so
// the rows keep their order, the first pass read as summer time and the
// second as winter time.
class WallClock {
public:
    explicit WallClock(const Zone& zone) : m_zone(zone) {}

    double instant(double local);
    // A time with its own offset, or otherwise absolute, in its place.
    void absolute(double utc) {
        m_previous = utc;
        m_previousLocal = std::numeric_limits<double>::quiet_NaN();
    }

private:
    const Zone& m_zone;
    double m_previous = std::numeric_limits<double>::quiet_NaN();
    double m_previousLocal = std::numeric_limits<double>::quiet_NaN();
    bool m_secondPass = false;
};

}  // namespace korvela::trend
