#pragma once

#include <QString>
#include <vector>

#include "trend/zone.h"

// Where a time axis is marked and what the marks say: round minutes, hours,
// days or months, whichever leaves room for their labels; the date is shown
// where a day or a year begins. Times are seconds since 1970 UTC, marked and
// labelled on the wall clock of `zone`: the zone the file's times were read
// in, by the same engine, so that nothing is drawn in a zone other than the
// one read.
struct TimeTick {
    double time = 0;
    QString label;
};

// A mark in the hour a clock repeats carries the zone's abbreviation ("02:30
// CEST", then "02:30 CET"), so the two passes are told apart on the axis.
std::vector<TimeTick> TimeTicks(double from, double to, double pixels, double pixelsPerLabel,
                                const korvela::trend::Zone& zone = korvela::trend::Zone::Utc());

// The changes of the zone's clock from `from` to `to`, for a mark on the
// axis at each.
std::vector<korvela::trend::ClockChange> ClockChangesIn(double from, double to,
                                                        const korvela::trend::Zone& zone);

// A time as the read-out shows it, with the zone's abbreviation, so the two
// passes of an hour the clock repeats are told apart: "2026-10-25 02:30:00
// CEST", then "2026-10-25 02:30:00 CET".
QString TimeText(double time, const korvela::trend::Zone& zone = korvela::trend::Zone::Utc());
// The wall-clock time of an instant, to the minute, "2026-10-25 02:30".
QString MinuteText(double time, const korvela::trend::Zone& zone);
