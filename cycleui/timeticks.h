#pragma once

#include <QString>
#include <vector>

// Where a time axis is marked and what the marks say: round minutes, hours,
// days or months, whichever leaves room for their labels; the date is shown
// where a day or a year begins. Times are seconds since 1970 on the plant's
// own clock.
struct TimeTick {
    double time = 0;
    QString label;
};

std::vector<TimeTick> TimeTicks(double from, double to, double pixels, double pixelsPerLabel);

// A time as the read-out shows it: "2026-12-15 08:00:00".
QString TimeText(double time);
