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

// Slashed dates are kept as text until the whole column has told their order.
bool Slashed(std::string_view cell) {
    return cell.find('/') != std::string_view::npos;
}

std::vector<std::vector<double>*> AllSeries(CheckSeries& s) {
    return {&s.times, &s.measured, &s.calculated, &s.shortcut, &s.deviation, &s.co2, &s.cl};
}

// Rows whose slashed date turned out impossible in the order the column
// decided: left out, and counted.
void DropUndated(CheckSeries& s) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        if (std::isnan(s.times[i])) {
            ++s.undated;
            continue;
        }
        for (std::vector<double>* series : AllSeries(s)) {
            (*series)[kept] = (*series)[i];
        }
        ++kept;
    }
    for (std::vector<double>* series : AllSeries(s)) {
        series->resize(kept);
    }
}

void SortByTime(CheckSeries& s) {
    std::vector<std::size_t> order(s.times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&s](std::size_t a, std::size_t b) { return s.times[a] < s.times[b]; });
    for (std::vector<double>* series : AllSeries(s)) {
        std::vector<double> sorted(series->size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            sorted[i] = (*series)[order[i]];
        }
        *series = std::move(sorted);
    }
}

}  // namespace

CheckSeries LoadCheck(std::istream& in, std::ostream& checked, std::string_view sourceName,
                      const table::BatchOptions& options, DayOrder slashed) {
    CheckSeries s;
    std::vector<std::string> header;
    std::optional<std::size_t> timeIndex;
    bool slashedDates = false;
    std::vector<std::string> slashedCells;  // while their order is unknown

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
        if (!timeIndex) {
            // The first column that holds a date, in the first row that has one.
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (LooksLikeDate(cells[i])) {
                    timeIndex = i;
                    slashedDates = Slashed(cells[i]);
                    break;
                }
            }
        }
        const std::string_view cell =
            timeIndex && *timeIndex < cells.size() ? std::string_view(cells[*timeIndex]) : "";
        double time = kNaN;
        if (slashedDates && slashed == DayOrder::Undecided) {
            if (!LooksLikeDate(cell)) {
                ++s.undated;
                return;
            }
            slashedCells.emplace_back(cell);
        } else {
            const auto parsed = ParseTimestamp(cell, slashed);
            if (!parsed) {
                ++s.undated;
                return;
            }
            time = *parsed;
        }
        s.times.push_back(time);
        s.measured.push_back(row.inputs[5]);
        s.calculated.push_back(row.results[3]);
        s.shortcut.push_back(row.results[4]);
        s.deviation.push_back(row.results[5]);
        s.co2.push_back(row.results[1]);
        s.cl.push_back(row.results[2]);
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
    if (!timeIndex) {
        throw table::UsageError(std::string(sourceName) + ": no column holds dates");
    }
    s.timeColumn = timeIndex < header.size() ? header[*timeIndex] : std::string();
    s.order = slashed;
    if (slashedDates && slashed == DayOrder::Undecided) {
        const std::vector<std::string_view> views(slashedCells.begin(), slashedCells.end());
        s.order = SlashedOrder(views);
        if (s.order == DayOrder::Undecided) {
            throw AmbiguousDates(std::string(sourceName) + ": the dates in " + s.timeColumn +
                                 " read as day/month and as month/day");
        }
        for (std::size_t i = 0; i < slashedCells.size(); ++i) {
            s.times[i] = ParseTimestamp(slashedCells[i], s.order).value_or(kNaN);
        }
    }
    DropUndated(s);
    if (!std::is_sorted(s.times.begin(), s.times.end())) {
        s.reordered = true;
        SortByTime(s);
    }
    return s;
}

}  // namespace korvela::trend
