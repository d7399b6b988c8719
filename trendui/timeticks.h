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

std::vector<TimeTick> TimeTicks(double from, double to, double pixels, double pixelsPerLabel,
                                const korvela::trend::Zone& zone = korvela::trend::Zone::Utc());

// A time as the read-out shows it, with the zone's abbreviation, so the two
// passes of an hour the clock repeats are told apart: "2026-10-25 02:30:00
// CEST", then "2026-10-25 02:30:00 CET".
QString TimeText(double time, const korvela::trend::Zone& zone = korvela::trend::Zone::Utc());
// The wall-clock time of an instant, to the minute, "2026-10-25 02:30".
QString MinuteText(double time, const korvela::trend::Zone& zone);
