#include "trend/checkseries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>

namespace korvela::trend {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where a file keeps its times: one column of dates (with a neighbouring
// column of times of day, where the date stands alone), or numbers in a
// column whose header names a time.
struct TimeColumn {
    std::size_t date = 0;
    std::optional<std::size_t> timeOfDay;
    TimeNumber number = TimeNumber::None;
    bool slashed = false;  // slashed dates are kept as text until their order is known
};

// The first column that holds a date in a row; failing that, the first
// column named as a time that holds a plausible time number.
std::optional<TimeColumn> FindTimeColumn(const std::vector<std::string>& header,
                                         const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!LooksLikeDate(cells[i])) {
            continue;
        }
        TimeColumn column{i, std::nullopt, TimeNumber::None,
                          cells[i].find('/') != std::string::npos};
        const auto read = ReadTimestamp(cells[i], DayOrder::DayFirst);
        const auto either = read ? read : ReadTimestamp(cells[i], DayOrder::MonthFirst);
        if (either && either->dateOnly && i + 1 < cells.size() && ReadTimeOfDay(cells[i + 1])) {
            column.timeOfDay = i + 1;
        }
        return column;
    }
    for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) {
        const TimeNumber number = TimeNumberOf(cells[i]);
        if (number != TimeNumber::None && NamesTime(header[i])) {
            return TimeColumn{i, std::nullopt, number, false};
        }
    }
    return std::nullopt;
}

// The row's time as text: the date, and the time of day after it.
std::string TimeText(const std::vector<std::string>& cells, const TimeColumn& column) {
    std::string text = column.date < cells.size() ? cells[column.date] : std::string();
    if (column.timeOfDay && *column.timeOfDay < cells.size()) {
        text += ' ';
        text += cells[*column.timeOfDay];
    }
    return text;
}

std::optional<Timestamp> ReadTime(std::string_view text, const TimeColumn& column,
                                  DayOrder slashed) {
    if (column.number != TimeNumber::None) {
        return ReadTimeNumber(text, column.number);
    }
    return ReadTimestamp(text, slashed);
}

double InstantOf(const Timestamp& t, WallClock& clock) {
    if (t.absolute) {
        clock.absolute(t.seconds);
        return t.seconds;
    }
    return clock.instant(t.seconds);
}

template <typename F>
void EachSeries(CheckSeries& s, F f) {
    f(s.times);
    f(s.measured);
    f(s.calculated);
    f(s.shortcut);
    f(s.deviation);
    f(s.co2);
    f(s.cl);
}

// Rows whose slashed date turned out impossible in the order the column
// decided: left out, and counted.
void DropUndated(CheckSeries& s) {
    std::vector<bool> keep(s.times.size());
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        keep[i] = !std::isnan(s.times[i]);
    }
    s.undated += static_cast<std::size_t>(std::count(keep.begin(), keep.end(), false));
    EachSeries(s, [&keep](auto& series) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < series.size(); ++i) {
            if (keep[i]) {
                series[kept++] = series[i];
            }
        }
        series.resize(kept);
    });
}

void SortByTime(CheckSeries& s) {
    std::vector<std::size_t> order(s.times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&s](std::size_t a, std::size_t b) { return s.times[a] < s.times[b]; });
    EachSeries(s, [&order](auto& series) {
        std::remove_reference_t<decltype(series)> sorted(series.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            sorted[i] = series[order[i]];
        }
        series = std::move(sorted);
    });
}

float Kept(double value) {
    return static_cast<float>(value);
}

}  // namespace

Outside CountOutside(std::span<const double> deviation, double tolerance) {
    Outside outside;
    for (const double d : deviation) {
        const table::Verdict verdict = table::VerdictOf(d, tolerance);
        outside.high += verdict == table::Verdict::High ? 1 : 0;
        outside.low += verdict == table::Verdict::Low ? 1 : 0;
    }
    return outside;
}

CheckSeries LoadCheck(std::istream& in, std::ostream& checked, std::string_view sourceName,
                      const table::BatchOptions& options, DayOrder slashed, const Zone& wallZone,
                      std::uint64_t inputBytes) {
    CheckSeries s;
    s.zone = wallZone.name();
    // A copy, so its cache of the last offset is this thread's alone.
    const Zone zone = wallZone;  // NOLINT(performance-unnecessary-copy-initialization)
    WallClock clock(zone);
    std::vector<std::string> header;
    std::optional<TimeColumn> timeColumn;
    std::string firstCell;                  // of the first column, for a message
    std::vector<std::string> slashedCells;  // while their order is unknown
    std::string text;
    // The text of the first rows, for how many rows the input holds.
    constexpr std::size_t kSampleRows = 1 << 14;
    std::uint64_t sampledBytes = 0;
    std::size_t sampledRows = 0;

    table::BatchOptions run = options;
    run.onHeader = [&header, &options](const std::vector<std::string>& names) {
        header = names;
        if (options.onHeader) {
            options.onHeader(names);
        }
    };
    run.onRow = [&](const table::RowResult& row) {
        if (options.onRow) {
            options.onRow(row);
        }
        const std::vector<std::string>& cells = *row.cells;
        if (firstCell.empty() && !cells.empty()) {
            firstCell = cells.front();
        }
        if (inputBytes > 0 && sampledRows < kSampleRows) {
            for (const std::string& cell : cells) {
                sampledBytes += cell.size() + 1;
            }
            if (++sampledRows == kSampleRows) {
                const double rows = static_cast<double>(inputBytes) * kSampleRows /
                                    static_cast<double>(std::max<std::uint64_t>(sampledBytes, 1));
                const auto expected = static_cast<std::size_t>(rows * 1.02) + 1024;
                EachSeries(s, [expected](auto& series) { series.reserve(expected); });
            }
        }
        if (!timeColumn) {
            timeColumn = FindTimeColumn(header, cells);
        }
        if (!timeColumn) {
            ++s.undated;
            return;
        }
        text = TimeText(cells, *timeColumn);
        double time = kNaN;
        if (timeColumn->slashed && slashed == DayOrder::Undecided) {
            if (!LooksLikeDate(text)) {
                ++s.undated;
                return;
            }
            slashedCells.push_back(text);
        } else {
            const auto read = ReadTime(text, *timeColumn, slashed);
            if (!read) {
                ++s.undated;
                return;
            }
            time = InstantOf(*read, clock);
        }
        using In = table::CheckIn;
        using Out = table::CheckOut;
        if (row.outcome == table::RowOutcome::Computed && std::isnan(row.input(In::Dcc))) {
            ++s.withoutDcc;
        }
        s.times.push_back(time);
        s.measured.push_back(Kept(row.input(In::MeasuredPh)));
        s.calculated.push_back(Kept(row.result(Out::PhCalc)));
        s.shortcut.push_back(Kept(row.result(Out::PhShortcut)));
        s.deviation.push_back(row.result(Out::PhDeviation));
        s.co2.push_back(Kept(row.result(Out::Co2)));
        s.cl.push_back(Kept(row.result(Out::Cl)));
    };
    // The refused rows are named in the checked table's error column; a list
    // of them on the side would grow with the file.
    std::ostream nowhere(nullptr);
    s.summary = table::RunCsv(table::Calculation::Check, in, checked, nowhere, sourceName, run);
    if (s.summary.rows == 0) {
        if (s.summary.cancelled) {
            return s;
        }
        throw table::UsageError(std::string(sourceName) + ": no rows under the header");
    }
    if (!timeColumn) {
        const std::string column = header.empty() ? std::string() : header.front();
        throw table::UsageError(std::string(sourceName) + ": no column holds dates: \"" + column +
                                "\" holds \"" + firstCell + "\"; dates are read as " +
                                std::string(TimeForms()));
    }
    s.timeColumn = timeColumn->date < header.size() ? header[timeColumn->date] : std::string();
    if (timeColumn->timeOfDay && *timeColumn->timeOfDay < header.size()) {
        s.timeColumn += " " + header[*timeColumn->timeOfDay];
    }
    s.order = slashed;
    if (timeColumn->slashed && slashed == DayOrder::Undecided) {
        const std::vector<std::string_view> views(slashedCells.begin(), slashedCells.end());
        s.order = SlashedOrder(views);
        if (s.order == DayOrder::Undecided) {
            throw AmbiguousDates(std::string(sourceName) + ": the dates in " + s.timeColumn +
                                 " read as day/month and as month/day");
        }
        for (std::size_t i = 0; i < slashedCells.size(); ++i) {
            const auto read = ReadTimestamp(slashedCells[i], s.order);
            s.times[i] = read ? InstantOf(*read, clock) : kNaN;
        }
    }
    DropUndated(s);
    if (!std::is_sorted(s.times.begin(), s.times.end())) {
        s.reordered = true;
        SortByTime(s);
    }
    for (std::size_t i = 1; i < s.times.size(); ++i) {
        if (zone.offset(s.times[i - 1]) != zone.offset(s.times[i])) {
            if (const auto change = zone.changeBetween(s.times[i - 1], s.times[i])) {
                s.clockChanges.push_back(*change);
            }
        }
    }
    // What the vectors grew by while rows came is given back, unless it is
    // little: giving it back copies them, and the copy would be the peak.
    EachSeries(s, [](auto& series) {
        if (series.capacity() - series.size() > series.size() / 16) {
            series.shrink_to_fit();
        }
    });
    return s;
}

}  // namespace korvela::trend
