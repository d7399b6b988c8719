#include "trend/timestamps.h"

#include <chrono>
#include <cstddef>

namespace korvela::trend {
namespace {

// Reads the text's fields off the front, one at a time.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {
        while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t')) {
            text_.remove_prefix(1);
        }
        while (!text_.empty() && (text_.back() == ' ' || text_.back() == '\t')) {
            text_.remove_suffix(1);
        }
    }

    bool done() const { return text_.empty(); }
    char peek() const { return text_.empty() ? '\0' : text_.front(); }

    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        text_.remove_prefix(1);
        return true;
    }

    // A number of `least` to `most` digits.
    std::optional<int> number(std::size_t least, std::size_t most) {
        int value = 0;
        std::size_t digits = 0;
        while (digits < most && !text_.empty() && text_.front() >= '0' && text_.front() <= '9') {
            value = value * 10 + (text_.front() - '0');
            text_.remove_prefix(1);
            ++digits;
        }
        return digits >= least ? std::optional(value) : std::nullopt;
    }

    // Fractions of a second after a point or comma.
    double fraction() {
        double value = 0;
        double scale = 0.1;
        while (!text_.empty() && text_.front() >= '0' && text_.front() <= '9') {
            value += (text_.front() - '0') * scale;
            scale /= 10;
            text_.remove_prefix(1);
        }
        return value;
    }

private:
    std::string_view text_;
};

struct Date {
    int year, month, day;
};

std::optional<double> DaySeconds(const Date& d) {
    using namespace std::chrono;
    const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)},
                             std::chrono::day{static_cast<unsigned>(d.day)}};
    if (d.month < 1 || d.day < 1 || !ymd.ok()) {
        return std::nullopt;
    }
    return static_cast<double>(sys_days{ymd}.time_since_epoch().count()) * 86400.0;
}

// The time of day after the date: "[ |T]HH:MM[:SS[.fff]]", and an offset after
// an ISO one. Nothing at all is midnight.
std::optional<double> TimeOfDay(Scanner& s, bool iso) {
    if (s.done()) {
        return 0.0;
    }
    if (!(s.take(' ') || (iso && s.take('T')))) {
        return std::nullopt;
    }
    while (s.take(' ')) {
    }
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
        if (!whole || *whole > 59) {
            return std::nullopt;
        }
        seconds = *whole;
        if (s.take('.') || s.take(',')) {
            seconds += s.fraction();
        }
    }
    if (*hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    double offset = 0;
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
    } else if (iso) {
        s.take('Z');
    }
    if (!s.done()) {
        return std::nullopt;
    }
    return *hour * 3600.0 + *minute * 60.0 + seconds - offset;
}

// The two leading numbers of a slashed date, without deciding their order.
std::optional<std::pair<int, int>> SlashedFields(std::string_view text) {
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

std::optional<double> ParseTimestamp(std::string_view text, DayOrder slashed) {
    Scanner s(text);
    const auto first = s.number(1, 4);
    if (!first) {
        return std::nullopt;
    }
    Date date{};
    bool iso = false;
    if (s.take('-')) {
        const auto month = s.number(2, 2);
        if (*first < 1000 || !month || !s.take('-')) {
            return std::nullopt;
        }
        const auto day = s.number(2, 2);
        if (!day) {
            return std::nullopt;
        }
        date = {*first, *month, *day};
        iso = true;
    } else if (s.take('.')) {
        const auto month = s.number(1, 2);
        if (*first > 31 || !month || !s.take('.')) {
            return std::nullopt;
        }
        const auto year = s.number(4, 4);
        if (!year) {
            return std::nullopt;
        }
        date = {*year, *month, *first};
    } else if (s.take('/')) {
        const auto second = s.number(1, 2);
        if (*first > 31 || !second || !s.take('/') || slashed == DayOrder::Undecided) {
            return std::nullopt;
        }
        const auto year = s.number(4, 4);
        if (!year) {
            return std::nullopt;
        }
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
    return *day + *time;
}

DayOrder SlashedOrder(const std::vector<std::string_view>& cells) {
    bool dayFirst = false;
    bool monthFirst = false;
    for (const std::string_view cell : cells) {
        const auto fields = SlashedFields(cell);
        if (!fields) {
            continue;
        }
        dayFirst = dayFirst || fields->first > 12;
        monthFirst = monthFirst || fields->second > 12;
    }
    if (dayFirst == monthFirst) {
        return DayOrder::Undecided;
    }
    return dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
}

bool LooksLikeDate(std::string_view text) {
    return ParseTimestamp(text, DayOrder::DayFirst).has_value() ||
           ParseTimestamp(text, DayOrder::MonthFirst).has_value();
}

}  // namespace korvela::trend
