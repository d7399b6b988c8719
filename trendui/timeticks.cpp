#include "trendui/timeticks.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <array>
#include <cmath>

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;
// The room a date alone takes, against a label of a date and a time.
constexpr double kDateOnlyRoom = 0.55;

using korvela::trend::Zone;

// The wall clock's date and time at an instant. The zone's engine gives the
// wall-clock seconds; Qt only names their fields, with no zone of its own.
QDateTime At(double time, const Zone& zone) {
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::floor(zone.toLocal(time) * 1000)), QTimeZone::utc());
}

// Seconds from UTC on the zone's wall clock at an instant.
double OffsetAt(double time, const Zone& zone) {
    return zone.offset(time);
}

// The instant a day begins on the zone's wall clock.
double StartOf(const QDate& day, const Zone& zone) {
    const QDateTime midnight(day, QTime(0, 0), QTimeZone::utc());
    return zone.fromLocal(static_cast<double>(midnight.toSecsSinceEpoch())).first;
}

// Calendar months, for spans where days are too many to mark.
std::vector<TimeTick> MonthTicks(double from, double to, int months, const Zone& zone) {
    std::vector<TimeTick> ticks;
    const QDate first = At(from, zone).date();
    QDate month(first.year(), 1 + (first.month() - 1) / months * months, 1);
    const QLocale locale;
    for (; StartOf(month, zone) <= to; month = month.addMonths(months)) {
        const double t = StartOf(month, zone);
        if (t < from) {
            continue;
        }
        ticks.push_back({t, month.month() == 1 || ticks.empty()
                                ? locale.toString(month, QStringLiteral("MMM yyyy"))
                                : locale.toString(month, QStringLiteral("MMM"))});
    }
    return ticks;
}

// The least round step, in seconds, that leaves `wanted` seconds between
// marks; 0 where only months are long enough.
double StepFor(double wanted) {
    static constexpr std::array<double, 22> kSteps = {
        1,        2,           5,           10,           15,           30,
        kMinute,  2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
        kHour,    2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay,
        2 * kDay, 3 * kDay,    7 * kDay,    14 * kDay};
    for (const double s : kSteps) {
        if (s >= wanted) {
            return s;
        }
    }
    return 0;
}

// The seconds between labels: those of a date and a time, `wanted`, or where
// that is a day or more, those of a date alone, which takes about half the
// room, so that a month's axis labels its days, not one a week.
double LabelRoom(double wanted) {
    const double step = StepFor(wanted);
    return step == 0 || step >= kDay ? std::max(kDay, wanted * kDateOnlyRoom) : wanted;
}

int MonthsFor(double wanted) {
    for (const int months : {1, 2, 3, 6, 12, 24, 60}) {
        if (months * 30.4 * kDay >= wanted) {
            return months;
        }
    }
    return 120;
}

}  // namespace

std::vector<korvela::trend::ClockChange> ClockChangesIn(double from, double to, const Zone& zone) {
    std::vector<korvela::trend::ClockChange> changes;
    for (double at = from; at < to && changes.size() < 1000;) {
        const auto change = zone.changeBetween(at, to);
        if (!change) {
            break;
        }
        changes.push_back(*change);
        at = change->at;
    }
    return changes;
}

std::vector<TimeTick> TimeTicks(double from, double to, double pixels, double pixelsPerLabel,
                                const Zone& zone) {
    if (!(to > from) || !(pixels > 0)) {
        return {};
    }
    const double wanted = LabelRoom((to - from) * pixelsPerLabel / pixels);
    const double step = StepFor(wanted);
    if (step == 0) {
        return MonthTicks(from, to, MonthsFor(wanted), zone);
    }
    std::vector<TimeTick> ticks;
    const QLocale locale;
    // Where the view spans a new year, a date says its year where the year
    // is new to the axis, so no one reads December as of the later year.
    const bool years = At(from, zone).date().year() != At(to, zone).date().year();
    int labelledYear = 0;
    const auto mark = [&](double t, double local) {
        const QDateTime at = At(t, zone);
        QString label;
        const bool midnight = std::fmod(local, kDay) == 0;
        if (step >= kDay || midnight || ticks.empty()) {
            const bool newYear = years && at.date().year() != labelledYear;
            labelledYear = at.date().year();
            label = locale.toString(
                at.date(), newYear ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM"));
            if (step < kDay && !midnight) {
                label += QLatin1Char(' ') + at.toString(QStringLiteral("HH:mm"));
            }
        } else if (step < kMinute) {
            label = at.toString(QStringLiteral("HH:mm:ss"));
        } else {
            label = at.toString(QStringLiteral("HH:mm"));
        }
        if (step < kDay) {
            const Zone::Instants instants = zone.fromLocal(local);
            if (instants.second != instants.first) {
                label += QLatin1Char(' ') + QString::fromStdString(zone.abbreviation(t));
            }
        }
        ticks.push_back({t, label});
    };
    // Round times on the wall clock. Up to an hour apart the marks step in
    // real time, so an hour the clock repeats is marked twice and one it
    // skips not at all; a change by a part of the step puts them back on
    // round times. Longer steps are taken on the wall clock.
    const double offset = OffsetAt(from, zone);
    if (step <= kHour) {
        for (double t = std::ceil((from + offset) / step) * step - offset; t <= to;) {
            const double local = t + OffsetAt(t, zone);
            const double stray = local - std::floor(local / step) * step;
            if (stray != 0) {
                t += step - stray;
                continue;
            }
            if (t >= from) {
                mark(t, local);
            }
            t += step;
        }
        return ticks;
    }
    for (double local = std::ceil((from + offset) / step) * step;; local += step) {
        double t = local - OffsetAt(local - offset, zone);
        if (OffsetAt(t, zone) + t != local) {
            t = local - offset;
        }
        if (t > to) {
            break;
        }
        if (t < from || (!ticks.empty() && t <= ticks.back().time)) {
            continue;
        }
        mark(t, local);
    }
    return ticks;
}

QString TimeText(double time, const Zone& zone) {
    const QDateTime at = At(time, zone);
    return at.toString(std::fmod(time, 1.0) == 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                 : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QLatin1Char(' ') + QString::fromStdString(zone.abbreviation(time));
}

QString MinuteText(double time, const Zone& zone) {
    return At(time, zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
