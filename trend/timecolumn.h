#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/run.h"
#include "trend/timestamps.h"

// Where a historian export keeps its times, and each row's time read from
// there.
namespace korvela::trend {

// One column of dates (with a neighbouring column of times of day, where the
// date stands alone), or numbers in a column whose header names a time.
struct TimeColumn {
    std::size_t date = 0;
    std::optional<std::size_t> timeOfDay;
    TimeNumber number = TimeNumber::None;
    bool slashed = false;  // slashed dates are kept as text until their order is known
};

// The first column that holds a date in a row; failing that, the first
// column named as a time that holds a plausible time number.
std::optional<TimeColumn> FindTimeColumn(const std::vector<std::string>& header,
                                         const std::vector<std::string>& cells);

// The row's time as text: the date, and the time of day after it. `cell(i)`
// is the row's cell i, nothing past the row's end.
template <typename CellOf>
std::string TimeText(const TimeColumn& column, CellOf cell) {
    const std::optional<std::string_view> date = cell(column.date);
    std::string text(date.value_or(std::string_view()));
    if (column.timeOfDay) {
        if (const std::optional<std::string_view> time = cell(*column.timeOfDay)) {
            text += ' ';
            text += *time;
        }
    }
    return text;
}

std::optional<Timestamp> ReadTime(std::string_view text, const TimeColumn& column,
                                  DayOrder slashed);

// Reads each row's time on the file's own clock (UTC where a time carries an
// offset): enough to tell how long a reading stood. Slashed dates are read in
// `slashed` order; while that is Undecided a file of them has no clock.
table::ClockFor RowClockFor(DayOrder slashed);

}  // namespace korvela::trend
