/*
 * Picks the column that holds a table's times from one sample row, then reads rows by that choice.
 * RowClockFor's outer function runs FindTimeColumn once, on the header and first row, and the
 * reader it returns passes each row through TimeText and ReadTime. Without a usable column the
 * clock comes back empty.
 */
#include "trend/timecolumn.h"

#include <limits>

namespace korvela::trend {

std::optional<TimeColumn> FindTimeColumn(const std::vector<std::string>& header,
                                         const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!LooksLikeDate(cells[i])) {
            continue;
        }
        TimeColumn column{i, std::nullopt, TimeNumber::None,
                          cells[i].find('/') != std::string::npos};
        // Read again to learn whether the date stands alone. "10/25/2026" has no month 25, so only
        // the second order reads it.
        const auto read = ReadTimestamp(cells[i], DayOrder::DayFirst);
        const auto either = read ? read : ReadTimestamp(cells[i], DayOrder::MonthFirst);
        if (either && either->dateOnly && i + 1 < cells.size() && ReadTimeOfDay(cells[i + 1])) {
            column.timeOfDay = i + 1;
        }
        return column;
    }
    // Numbers come second and need a telling header, since a measured 40000 would pass for a
    // spreadsheet day.
    for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) {
        const TimeNumber number = TimeNumberOf(cells[i]);
        if (number != TimeNumber::None && NamesTime(header[i])) {
            return TimeColumn{i, std::nullopt, number, false};
        }
    }
    return std::nullopt;
}

std::optional<Timestamp> ReadTime(std::string_view text, const TimeColumn& column,
                                  DayOrder slashed) {
    if (column.number != TimeNumber::None) {
        return ReadTimeNumber(text, column.number);
    }
    return ReadTimestamp(text, slashed);
}

table::ClockFor RowClockFor(DayOrder slashed) {
    return [slashed](const std::vector<std::string>& header,
                     const std::vector<std::string>& firstRow) -> table::RowClock {
        const std::optional<TimeColumn> found = FindTimeColumn(header, firstRow);
        if (!found || (found->slashed && slashed == DayOrder::Undecided)) {
            return {};
        }
        // The column is captured by value because `found` ends with this call.
        return [column = *found, slashed](const csv::Record& row) -> table::RowTime {
            const std::string text =
                TimeText(column, [&row](std::size_t i) -> std::optional<std::string_view> {
                    // A row cut short before its time of day still yields its date, read as
                    // midnight.
                    if (i >= row.fields.size()) {
                        return std::nullopt;
                    }
                    return row.fields[i].value;
                });
            const std::optional<Timestamp> time = ReadTime(text, column, slashed);
            return time ? table::RowTime{time->seconds, time->absolute} : table::RowTime{};
        };
    };
}

}  // namespace korvela::trend
