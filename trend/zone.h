#pragma once

#include <cstdint>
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
    // Nothing for a name the database does not hold. A fixed offset from
    // UTC is named "UTC+01:00" or "UTC-05:00" (also "UTC+1", "GMT+0530"): a
    // clock kept on standard time all year, without the database's
    // inverted "Etc/GMT-1".
    static std::optional<Zone> Named(std::string_view name);
    // The name of a fixed offset, "UTC+01:00" for 3600 seconds; "UTC" for 0.
    static std::string FixedName(double offsetSeconds);
    static Zone Utc();
    // Every zone the database holds, by name, in order; each one Named reads.
    static std::vector<std::string> Names();
    // The zones whose clock repeats the wall-clock time `local` (seconds
    // since 1970 on the wall clock), the system's first where it does.
    static std::vector<std::string> RepeatingAt(double local);

    // Its IANA name, "Europe/Berlin".
    const std::string& name() const { return m_name; }
    // UTC or an offset from it, which never changes.
    bool fixed() const { return m_zone == nullptr; }

    // Seconds from UTC at an instant.
    double offset(double utc) const;
    // The abbreviation the zone's clock goes by at an instant, "CEST" or
    // "CET", so the two passes of a repeated hour are told apart.
    std::string abbreviation(double utc) const;
    // The wall-clock time of an instant, as seconds since 1970 on that clock.
    double toLocal(double utc) const { return utc + offset(utc); }

    // The instants a wall-clock time stands for: one where it is unique; in
    // the hour a clock repeats, the first pass (summer time) and the second.
    // A time the clock skipped is read with the offset before the change,
    // and said to be skipped.
    struct Instants {
        double first = 0;
        double second = 0;
        bool skipped = false;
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
    Zone(const date::time_zone* zone, std::string name, double fixed = 0)
        : m_zone(zone), m_name(std::move(name)), m_offset(fixed) {}

    const date::time_zone* m_zone = nullptr;  // none for UTC and a fixed offset
    std::string m_name;
    // The last answer of offset() and the span it holds for: rows come in
    // time order, so nearly every question falls in it. Without a zone of the
    // database, the offset is the fixed one, and the span holds nothing.
    mutable double m_begin = 1;
    mutable double m_end = 0;
    mutable double m_offset = 0;
};

// Times of a file the zone's clock never showed: the hour it skips in spring.
struct SkippedTimes {
    std::uint64_t count = 0;
    double firstLocal = std::numeric_limits<double>::quiet_NaN();  // the first met
    double offsetBefore = 0;  // the zone's offset before that change, seconds
};

// Reads a file's wall-clock times in order into instants. At the autumn
// change a clock repeats an hour: a step back into that hour that the second
// reading of the hour turns into a step forward is the clock going back, so
// the rows keep their order, the first pass read as summer time and the
// second as winter time. A file written newest first meets the hour the
// other way round, its second pass first: the step into the hour tells
// which. A file sorted by its times' text writes each time of the hour twice
// in a row: the pair is the two passes.
class WallClock {
public:
    explicit WallClock(const Zone& zone) : m_zone(zone) {}

    double instant(double local);
    const SkippedTimes& skipped() const { return m_skipped; }
    // Rows of the repeated hour that came as pairs of one wall-clock time, as
    // a file sorted by its time's text writes them: the first of each read
    // as summer time, the second as winter time.
    std::uint64_t pairedInRepeat() const { return m_paired; }
    // The wall-clock time of the first row after a step back of about an
    // hour where the zone's clock repeats none: a file written on a clock
    // that went back, read in another zone. NaN where there is none.
    double steppedBack() const { return m_steppedBack; }
    // A time with its own offset, or otherwise absolute, in its place.
    void absolute(double utc) {
        m_previous = utc;
        m_previousLocal = std::numeric_limits<double>::quiet_NaN();
    }

private:
    const Zone& m_zone;
    double m_previous = std::numeric_limits<double>::quiet_NaN();
    double m_previousLocal = std::numeric_limits<double>::quiet_NaN();
    bool m_inRepeat = false;     // in the hour the clock repeats
    bool m_secondPass = false;   // and in its second (winter time) pass
    bool m_newestFirst = false;  // the rows' direction outside that hour
    SkippedTimes m_skipped;
    std::uint64_t m_paired = 0;
    double m_steppedBack = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace korvela::trend
