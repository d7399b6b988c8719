#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

// The timestamps of plant historian exports: ISO 8601 ("2026-12-15T08:00:00",
// "2026-12-15 08:00", with a "Z" or an offset), day-first dotted dates
// ("15.12.2026 08:00:00") and slashed ones ("12/15/2026 08:00"), whose order
// of day and month the data must decide.
namespace korvela::trend {

enum class DayOrder { Undecided, DayFirst, MonthFirst };

// A file's slashed dates read both as day first and as month first; the
// caller asks which, and reads again with the answer.
class AmbiguousDates : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A time as a file gives it: seconds since 1970-01-01 00:00, on the plant's
// wall clock unless `absolute` (an offset or "Z" was given, or Unix seconds),
// then UTC.
struct Timestamp {
    double seconds = 0;
    bool absolute = false;
    bool dateOnly = false;  // a date without a time of day
    // The part of a second, in nanoseconds, exactly as written, which the
    // seconds' double cannot hold (".123" is .122999906 in it); to the
    // microsecond for a spreadsheet's or Unix number. `seconds` is the whole
    // seconds and this, to within a microsecond.
    std::int32_t nanos = 0;
};

// A time's nanoseconds since 1970, exact: the whole seconds of a
// Timestamp's (or an instant made of it by whole seconds of offset) and its
// nanos.
std::int64_t NanosecondsOf(double seconds, std::int32_t nanos);

// Also "25-Oct-2026 06:00:00[.fff]" and "25-Oct-26 06:00" (English months),
// "25.10.26 06:00" (two-digit years are 20xx) and "10/25/2026 2:30:00 PM".
// Nothing for a text that is not such a timestamp or names no real date or
// time ("31.02.2026", "24:30", "13:00 PM"). A slashed date is read only in a
// decided order.
std::optional<Timestamp> ReadTimestamp(std::string_view text,
                                       DayOrder slashed = DayOrder::Undecided);

// ReadTimestamp's seconds, the offset applied.
std::optional<double> ParseTimestamp(std::string_view text, DayOrder slashed = DayOrder::Undecided);

// A time of day alone, "06:00", "06:00:00.5" or "6:00 AM", as seconds into
// the day: the second of a date column and a time column.
std::optional<double> ReadTimeOfDay(std::string_view text);

// Numbers that are times, in a column whose header says it holds times:
// spreadsheet serial days (1900 date system, on the wall clock) and Unix
// seconds (UTC), each only within 1990 to 2100.
enum class TimeNumber { None, Excel, Unix };
std::optional<Timestamp> ReadTimeNumber(std::string_view text, TimeNumber kind);
TimeNumber TimeNumberOf(std::string_view text);
// "Zeit", "Timestamp", "Datum", "date", ...
bool NamesTime(std::string_view header);

// The forms read, for a message to someone whose file has none of them.
std::string_view TimeForms();

// The order a column's slashed dates can only have: day first if a first
// number is above 12, month first if a second one is; Undecided when every
// date reads both ways, or when the dates contradict each other.
DayOrder SlashedOrder(const std::vector<std::string_view>& cells);

// Whether the text looks like a date at all, in any of the forms above.
bool LooksLikeDate(std::string_view text);

}  // namespace korvela::trend
