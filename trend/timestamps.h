#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The timestamps of plant historian exports: ISO 8601 ("2026-12-15T08:00:00",
// "2026-12-15 08:00", with a "Z" or an offset), day-first dotted dates
// ("15.12.2026 08:00:00") and slashed ones ("12/15/2026 08:00"), whose order
// of day and month the data must decide.
namespace korvela::trend {

enum class DayOrder { Undecided, DayFirst, MonthFirst };

// Seconds since 1970-01-01 00:00, the time taken as it stands (a plant's own
// clock) unless it carries an offset. Nothing for a text that is not such a
// timestamp or names no real date or time ("31.02.2026", "24:30"). A slashed
// date is read only in a decided order.
std::optional<double> ParseTimestamp(std::string_view text, DayOrder slashed = DayOrder::Undecided);

// The order a column's slashed dates can only have: day first if a first
// number is above 12, month first if a second one is; Undecided when every
// date reads both ways, or when the dates contradict each other.
DayOrder SlashedOrder(const std::vector<std::string_view>& cells);

// Whether the text looks like a date at all, in any of the forms above.
bool LooksLikeDate(std::string_view text);

}  // namespace korvela::trend
