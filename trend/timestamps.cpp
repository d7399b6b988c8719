/*
 * Reads dates and times, written out or as plain numbers, into seconds since 1970. A Scanner eats
 * the text from the front; ReadTimestamp picks the date's form by the first separator, DaySeconds
 * turns the date into seconds, and TimeOfDay and Clock read the rest. Where a result isn't
 * absolute, its seconds are a wall clock counted as if it were UTC, and the caller must still
 * apply a zone. SlashedOrder settles day and month from many cells, because one cell often can't.
 * Text that doesn't fit a form gives nullopt.
 */
#include "trend/timestamps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>

#include "csv/numbers.h"

namespace korvela::trend {
namespace {

// Reads the text's fields off the front, one at a time.
class Scanner {
public:
    // Blanks go from both ends, so a blank met later has something after it; Clock relies on this.
    // The scanner only views the text, which must outlive it.
    explicit Scanner(std::string_view text) : m_text(text) {
        while (!m_text.empty() && (m_text.front() == ' ' || m_text.front() == '\t')) {
            m_text.remove_prefix(1);
        }
        while (!m_text.empty() && (m_text.back() == ' ' || m_text.back() == '\t')) {
            m_text.remove_suffix(1);
        }
    }

    bool done() const { return m_text.empty(); }
    // The '\0' at the end matches no separator, so take() fails there without a test of its own.
    char peek() const { return m_text.empty() ? '\0' : m_text.front(); }

    // A failed take consumes nothing, so callers can try one separator after another.
    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        m_text.remove_prefix(1);
        return true;
    }

    // A number of `least` to `most` digits.
    std::optional<int> number(std::size_t least, std::size_t most) {
        // Stops after `most` digits and leaves the rest for the next field. Digits are consumed
        // even when there are too few, so a caller can't try again and has to give up. Callers ask
        // for four at most, which keeps the value far inside an int.
        int value = 0;
        std::size_t digits = 0;
        while (digits < most && !m_text.empty() && m_text.front() >= '0' && m_text.front() <= '9') {
            value = value * 10 + (m_text.front() - '0');
            m_text.remove_prefix(1);
            ++digits;
        }
        m_digits = digits;
        return digits >= least ? std::optional(value) : std::nullopt;
    }

    // How many digits the last number had.
    std::size_t digits() const { return m_digits; }

    // A word of ASCII letters, as written.
    std::string_view word() {
        std::size_t n = 0;
        while (n < m_text.size() &&
               ((m_text[n] >= 'A' && m_text[n] <= 'Z') || (m_text[n] >= 'a' && m_text[n] <= 'z'))) {
            ++n;
        }
        const std::string_view taken = m_text.substr(0, n);
        m_text.remove_prefix(n);
        return taken;
    }

    // Fractions of a second after a point or comma, and their first nine
    // digits as nanoseconds.
    double fraction(std::int32_t& nanos) {
        // `place` reaches 0 after nine digits, so later ones still add to the value but not to the
        // nanoseconds, which stay below a second. For "25" the sums are 0.25 and 200,000,000 +
        // 50,000,000.
        double value = 0;
        double scale = 0.1;
        std::int32_t place = 100'000'000;
        nanos = 0;
        while (!m_text.empty() && m_text.front() >= '0' && m_text.front() <= '9') {
            value += (m_text.front() - '0') * scale;
            nanos += (m_text.front() - '0') * place;
            scale /= 10;
            place /= 10;
            m_text.remove_prefix(1);
        }
        return value;
    }

private:
    std::string_view m_text;
    std::size_t m_digits = 0;
};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// "Oct" or "oct": the month of an English abbreviation; 0 for none.
int MonthNamed(std::string_view word) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int m = 0; m < 12; ++m) {
        if (SameLetters(word, kMonths[m])) {
            return m + 1;
        }
    }
    return 0;
}

// A year of four digits, or of two in this century ("26" is 2026).
std::optional<int> Year(Scanner& s) {
    const auto year = s.number(2, 4);
    // Three digits are neither form of year. Both forms need the digit count, since the value
    // alone can't tell "26" from "0026".
    if (!year || s.digits() == 3) {
        return std::nullopt;
    }
    return s.digits() == 2 ? 2000 + *year : *year;
}

struct Date {
    int year, month, day;
};

std::optional<double> DaySeconds(const Date& d) {
    using namespace std::chrono;
    const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)},
                             std::chrono::day{static_cast<unsigned>(d.day)}};
    // ok() knows the length of each month, so 31 April and 29 February 2026 are refused.
    // 1970-01-02 is day 1 and gives 86400.
    if (d.month < 1 || d.day < 1 || !ymd.ok()) {
        return std::nullopt;
    }
    return static_cast<double>(sys_days{ymd}.time_since_epoch().count()) * 86400.0;
}

// "HH:MM[:SS[.fff]]" with an optional " AM" or " PM" (12 AM is midnight,
// 12 PM noon), as seconds into the day.
std::optional<double> Clock(Scanner& s, std::int32_t& nanos) {
    nanos = 0;
    const auto hour = s.number(1, 2);
    if (!hour || !s.take(':')) {
        return std::nullopt;
    }
    const auto minute = s.number(2, 2);
    if (!minute) {
        return std::nullopt;
    }
    double seconds = 0;
    if (s.take(':')) {
        const auto whole = s.number(2, 2);
        // A leap second, written as 60, is refused.
        if (!whole || *whole > 59) {
            return std::nullopt;
        }
        seconds = *whole;
        if (s.take('.') || s.take(',')) {
            seconds += s.fraction(nanos);
        }
    }
    int h = *hour;
    // After a blank only AM or PM may follow, so "06:00 +02:00" is refused: the word read there is
    // empty. An offset has to touch the time.
    if (s.peek() == ' ') {
        while (s.take(' ')) {
        }
        const std::string_view half = s.word();
        const bool am = SameLetters(half, "AM");
        if (!(am || SameLetters(half, "PM")) || h < 1 || h > 12) {
            return std::nullopt;
        }
        // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives
        // 12 and 6 PM gives 18.
        h = h % 12 + (am ? 0 : 12);
    }
    if (h > 23 || *minute > 59) {
        return std::nullopt;
    }
    return h * 3600.0 + *minute * 60.0 + seconds;
}

// The time of day after the date: "[ |T]HH:MM[:SS[.fff]]", and an offset after
// an ISO one. Nothing at all is midnight.
std::optional<Timestamp> TimeOfDay(Scanner& s, bool iso) {
    if (s.done()) {
        return Timestamp{0, false, true};
    }
    if (!(s.take(' ') || (iso && s.take('T')))) {
        return std::nullopt;
    }
    // More than one blank may stand between date and time.
    while (s.take(' ')) {
    }
    std::int32_t nanos = 0;
    const auto clock = Clock(s, nanos);
    if (!clock) {
        return std::nullopt;
    }
    double offset = 0;
    bool absolute = false;
    // The sign is taken first and the colon is optional, so "+02:00" and "+0200" read alike; "+02"
    // lacks its minutes and is refused.
    if (iso && (s.peek() == '+' || s.peek() == '-')) {
        double sign = 1;
        if (s.take('-')) {
            sign = -1;
        } else {
            s.take('+');
        }
        const auto h = s.number(2, 2);
        s.take(':');
        const auto m = s.number(2, 2);
        if (!h || !m || *h > 23 || *m > 59) {
            return std::nullopt;
        }
        offset = sign * (*h * 3600.0 + *m * 60.0);
        absolute = true;
    } else if (iso && s.take('Z')) {
        absolute = true;
    }
    // Anything left over refuses the whole text, so "06:00x" isn't read as 06:00.
    if (!s.done()) {
        return std::nullopt;
    }
    // The offset is subtracted to reach UTC: 06:00+02:00 gives 21600 - 7200 = 14400. The result
    // may leave the day, as 01:00+02:00 gives -3600, which falls on the day before once the date
    // is added.
    return Timestamp{*clock - offset, absolute, false, nanos};
}

// The two leading numbers of a slashed date, without deciding their order.
std::optional<std::pair<int, int>> SlashedFields(std::string_view text) {
    // Stops after the year's four digits and ignores the time behind them, since only the two
    // leading numbers bear on the order.
    Scanner s(text);
    const auto a = s.number(1, 2);
    if (!a || !s.take('/')) {
        return std::nullopt;
    }
    const auto b = s.number(1, 2);
    if (!b || !s.take('/') || !s.number(4, 4)) {
        return std::nullopt;
    }
    return std::pair(*a, *b);
}

}  // namespace

std::optional<Timestamp> ReadTimestamp(std::string_view text, DayOrder slashed) {
    Scanner s(text);
    const auto first = s.number(1, 4);
    if (!first) {
        return std::nullopt;
    }
    // Kept now because the next number overwrites it. The count tells a leading day
    // ("25-Oct-2026") from a leading year ("2026-10-25").
    const std::size_t firstDigits = s.digits();
    Date date{};
    bool iso = false;
    if (s.take('-')) {
        if (firstDigits <= 2) {
            // "25-Oct-2026" and "25-Oct-26", as PI writes them.
            const int month = MonthNamed(s.word());
            if (month == 0 || !s.take('-')) {
                return std::nullopt;
            }
            const auto year = Year(s);
            if (!year) {
                return std::nullopt;
            }
            date = {*year, month, *first};
        } else {
            const auto month = s.number(2, 2);
            // The lower bound refuses a first number of three digits, or of four that start with a
            // zero.
            if (*first < 1000 || !month || !s.take('-')) {
                return std::nullopt;
            }
            const auto day = s.number(2, 2);
            if (!day) {
                return std::nullopt;
            }
            date = {*first, *month, *day};
            iso = true;
        }
    } else if (s.take('.')) {
        const auto month = s.number(1, 2);
        // The first number may have four digits here, and std::chrono::day is only sure to hold 0
        // to 255, so larger values must stop before DaySeconds.
        if (*first > 31 || !month || !s.take('.')) {
            return std::nullopt;
        }
        const auto year = Year(s);
        if (!year) {
            return std::nullopt;
        }
        date = {*year, *month, *first};
    } else if (s.take('/')) {
        const auto second = s.number(1, 2);
        // While the order is Undecided no slashed date is read, not even one such as 25/10/2026
        // that could be only one way round.
        if (*first > 31 || !second || !s.take('/') || slashed == DayOrder::Undecided) {
            return std::nullopt;
        }
        const auto year = s.number(4, 4);
        if (!year) {
            return std::nullopt;
        }
        // 10/11/2026 is 10 November with the day first and 11 October with the month first.
        date = slashed == DayOrder::DayFirst ? Date{*year, *second, *first}
                                             : Date{*year, *first, *second};
    } else {
        return std::nullopt;
    }
    const auto day = DaySeconds(date);
    const auto time = TimeOfDay(s, iso);
    if (!day || !time) {
        return std::nullopt;
    }
    // The nanoseconds travel beside the sum because a double near today's dates can't hold them.
    return Timestamp{*day + time->seconds, time->absolute, time->dateOnly, time->nanos};
}

// Drops the `absolute` flag, so a caller can't tell UTC from a wall clock; ReadTimestamp keeps it.
std::optional<double> ParseTimestamp(std::string_view text, DayOrder slashed) {
    const auto read = ReadTimestamp(text, slashed);
    return read ? std::optional(read->seconds) : std::nullopt;
}

std::optional<double> ReadTimeOfDay(std::string_view text) {
    Scanner s(text);
    std::int32_t nanos = 0;
    const auto clock = Clock(s, nanos);
    // The clock must fill the whole text, so a time with an offset is refused here.
    return clock && s.done() ? clock : std::nullopt;
}

namespace {

// A number of seconds holds no more than microseconds of them at today's
// dates.
Timestamp ToTheMicrosecond(double seconds, bool absolute) {
    // Half a microsecond is added before the floor, so a value just short of a second goes to the
    // next one: 99.9999998 gives 100, and the remainder of -0.2 microseconds rounds to 0. The
    // clamp catches a remainder that rounds to -1.
    const double whole = std::floor(seconds + 5e-7);
    const auto micros = static_cast<std::int32_t>(std::llround((seconds - whole) * 1e6));
    return Timestamp{seconds, absolute, false, std::clamp(micros, 0, 999'999) * 1000};
}

}  // namespace

std::int64_t NanosecondsOf(double seconds, std::int32_t nanos) {
    // Takes the fraction off and rounds, which restores the exact whole second, then adds the
    // nanoseconds as integers. 1000.25 with 250,000,000 gives 1000 and then 1,000,250,000,000.
    // `nanos` must be the fraction of these same seconds, or the rounding can land on another
    // second.
    return std::llround(seconds - nanos * 1e-9) * 1'000'000'000LL + nanos;
}

std::optional<Timestamp> ReadTimeNumber(std::string_view text, TimeNumber kind) {
    const csv::ParsedNumber n = csv::ParseNumber(text, {true, true, false, false});
    if (n.status != csv::ParsedNumber::Status::Ok) {
        return std::nullopt;
    }
    // Days since 30 Dec 1899, as spreadsheets count them past February 1900
    // (they hold 1900 a leap year), and seconds since 1970 UTC; a plant's
    // data lie between 1990 and 2100.
    constexpr double kExcel1990 = 32874;
    constexpr double kExcel2100 = 73051;
    constexpr double kUnix1990 = 631152000;
    constexpr double kUnix2100 = 4102444800;
    constexpr double kExcelEpoch = -25569;  // 1899-12-30, in days since 1970
    switch (kind) {
        case TimeNumber::Excel:
            if (n.value >= kExcel1990 && n.value < kExcel2100) {
                // Spreadsheet days follow a wall clock, so the result isn't absolute, while Unix
                // seconds are. Day 32874 - 25569 = 7305 days, and times 86400 that is 631152000,
                // the same lower bound as for Unix seconds.
                return ToTheMicrosecond((n.value + kExcelEpoch) * 86400.0, false);
            }
            break;
        case TimeNumber::Unix:
            if (n.value >= kUnix1990 && n.value < kUnix2100) {
                return ToTheMicrosecond(n.value, true);
            }
            break;
        case TimeNumber::None:
            break;
    }
    return std::nullopt;
}

TimeNumber TimeNumberOf(std::string_view text) {
    // The two ranges lie far apart, so a number fits one kind at most and the order of trial
    // doesn't matter.
    for (const TimeNumber kind : {TimeNumber::Excel, TimeNumber::Unix}) {
        if (ReadTimeNumber(text, kind)) {
            return kind;
        }
    }
    return TimeNumber::None;
}

bool NamesTime(std::string_view header) {
    std::string lower;
    for (const char c : header) {
        lower += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    // Matched anywhere in the name, so "Messzeit" counts, but so does "Update"; FindTimeColumn
    // therefore asks for a plausible number as well.
    for (const std::string_view word : {"time", "zeit", "datum", "date", "stamp"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

DayOrder SlashedOrder(const std::vector<std::string_view>& cells) {
    bool dayFirst = false;
    bool monthFirst = false;
    for (const std::string_view cell : cells) {
        const auto fields = SlashedFields(cell);
        if (!fields) {
            continue;
        }
        // A number above 12 can't be a month: 25/10/2026 speaks for the day first, 10/25/2026 for
        // the month first, and 10/11/2026 for neither.
        dayFirst = dayFirst || fields->first > 12;
        monthFirst = monthFirst || fields->second > 12;
    }
    // Equal flags mean no cell decided it or that cells contradict each other, and neither case
    // allows a choice.
    if (dayFirst == monthFirst) {
        return DayOrder::Undecided;
    }
    return dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
}

bool LooksLikeDate(std::string_view text) {
    // Slashed dates need both orders tried; the other forms read the same in either.
    return ReadTimestamp(text, DayOrder::DayFirst).has_value() ||
           ReadTimestamp(text, DayOrder::MonthFirst).has_value();
}

std::string_view TimeForms() {
    // Has to keep step with the forms read above and in FindTimeColumn, so a new form needs its
    // example here.
    return "2026-10-25 06:00, 25.10.2026 06:00, 25.10.26 06:00, 25-Oct-2026 06:00, "
           "10/25/2026 6:00 AM, a date and a time in two columns, and spreadsheet day numbers "
           "or Unix seconds in a column named as a time";
}

}  // namespace korvela::trend
