#pragma once

#include <string_view>

#include "cycle/result.h"
#include "trend/zone.h"

// A period a report covers, as a plant says it: from one wall-clock time to
// another, or a shift of a day (06-14, 14-22, 22-06, or the plant's own
// hours), read in the plant's zone, so a night shift across the autumn
// change lasts nine hours, as it did.
namespace korvela::trend {

struct Period {
    double from = 0;  // seconds since 1970 UTC
    double to = 0;
};

// "2026-12-15 06:00/2026-12-15 14:00": two times as the trend window reads a
// file's (an offset or "Z" taken as given, else the zone's wall clock).
cycle::Result<Period> ReadPeriod(std::string_view text, const Zone& zone);

// "2026-12-15:06-14", "2026-12-15:22-06" (into the next day),
// "2026-12-15:05:30-13:30": a date and the hours of the shift that starts on
// it.
cycle::Result<Period> ReadShift(std::string_view text, const Zone& zone);

}  // namespace korvela::trend
