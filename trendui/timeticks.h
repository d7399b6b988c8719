#pragma once

#include <QString>
#include <QTimeZone>
#include <vector>

// Where a time axis is marked and what the marks say: round minutes, hours,
// days or months, whichever leaves room for their labels; the date is shown
// where a day or a year begins. Times are seconds since 1970 UTC, marked and
// labelled on the wall clock of `zone`.
struct TimeTick {
    double time = 0;
    QString label;
};

std::vector<TimeTick> TimeTicks(double from, double to, double pixels, double pixelsPerLabel,
                                const QTimeZone& zone = QTimeZone::utc());

// A time as the read-out shows it, with the zone's abbreviation, so the two
// passes of an hour the clock repeats are told apart: "2026-10-25 02:30:00
// CEST", then "2026-10-25 02:30:00 CET".
QString TimeText(double time, const QTimeZone& zone = QTimeZone::utc());
