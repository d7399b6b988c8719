/*
 * Reduces a long time series to one extent per pixel column. ColumnBounds turns a time window into
 * row indices by searching the ascending times, and DecimateRows then boils each index range down
 * to its least, greatest, first and last figure and a flag for a break to its left.
 * SummariseBlocks prepares the extents of fixed blocks of rows, which DecimateRows can read in
 * place of the rows inside a wide column. The overloads that take a window run both steps; callers
 * with several lines over the same times can find the bounds once and reuse them.
 */
#include "trend/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvela::trend {

namespace {

// The running extent of a stretch of rows. The infinities are neutral: the first figure replaces
// both, and a stretch without figures changes nothing when merged into another. For {7, NaN, 5} it
// ends with low 5, high 7 and count 2.
template <typename Value>
struct Extent {
    Value low = std::numeric_limits<Value>::infinity();
    Value high = -std::numeric_limits<Value>::infinity();
    std::size_t count = 0;

    void add(std::span<const Value> values) {
        for (const Value v : values) {
            low = v < low ? v : low;
            high = v > high ? v : high;
            // NaN is the one value not equal to itself, so this counts figures and passes over
            // missing ones.
            count += v == v ? 1 : 0;
        }
    }
};

template <typename Value>
Blocks<Value> Summarise(std::span<const Value> values) {
    Blocks<Value> blocks;
    // Rounded up so that a short last block has its entry too: 70 rows make 3 blocks, the last of
    // 6 rows.
    const std::size_t n = (values.size() + BlockExtremes::kRows - 1) / BlockExtremes::kRows;
    blocks.min.reserve(n);
    blocks.max.reserve(n);
    blocks.count.reserve(n);
    for (std::size_t i = 0; i < values.size(); i += BlockExtremes::kRows) {
        Extent<Value> e;
        e.add(values.subspan(i, std::min(BlockExtremes::kRows, values.size() - i)));
        blocks.min.push_back(e.low);
        blocks.max.push_back(e.high);
        // A block has at most kRows figures, 32, so the count fits in eight bits; a kRows above
        // 255 would not.
        blocks.count.push_back(static_cast<std::uint8_t>(e.count));
    }
    return blocks;
}

}  // namespace

Blocks<float> SummariseBlocks(std::span<const float> values) {
    return Summarise(values);
}

Blocks<double> SummariseBlocks(std::span<const double> values) {
    return Summarise(values);
}

// Column c covers rows bounds[c] up to, not including, bounds[c + 1]; equal bounds mean an empty
// column. Over [0, 100) with 4 columns, a row at 30 gives 30 * 0.04 = 1.2 and falls in column 1.
std::vector<std::size_t> ColumnBounds(std::span<const double> times, double from, double to,
                                      std::size_t width) {
    std::vector<std::size_t> bounds(width + 1, 0);
    // Negated so that a NaN limit is caught as well. With all bounds left at 0, the columns are
    // all empty.
    if (width == 0 || !(to > from)) {
        return bounds;
    }
    const double perColumn = static_cast<double>(width) / (to - from);
    const auto columnOf = [from, perColumn, width](double t) {
        // For a time just below `to` the product can round up to width, so the clamp keeps that
        // row in the last column.
        return std::min(width - 1, static_cast<std::size_t>((t - from) * perColumn));
    };
    using Iterator = std::span<const double>::iterator;
    const Iterator begin = std::lower_bound(times.begin(), times.end(), from);
    const Iterator end = std::lower_bound(begin, times.end(), to);
    Iterator first = begin;
    std::ptrdiff_t previous = 0;  // rows in the column before
    bounds[0] = static_cast<std::size_t>(begin - times.begin());
    for (std::size_t c = 0; c + 1 < width; ++c) {
        // True for this column or an earlier one, so it holds for a leading run of rows and fails
        // after it, as partition_point needs.
        const auto inColumn = [&](double t) { return columnOf(t) <= c; };
        // Rows come at a steady pace, so the column before tells where this
        // one ends to a row or two; galloping from there keeps the search
        // among rows in cache, however long the series.
        Iterator guess = first + std::min(previous, end - first);
        Iterator low = first;
        Iterator high = end;
        std::ptrdiff_t step = 1;
        if (guess != end && inColumn(*guess)) {
            low = guess;
            // Probes at doubling distances. If the column ends 10 rows past the guess, rows +1, +3
            // and +7 are in it and +15 is not, which leaves +7 to +15 for the binary search.
            while (end - low > step && inColumn(low[step])) {
                low += step;
                step *= 2;
            }
            high = end - low > step ? low + step : end;
        } else {
            // The guess lies past the column's end, so the same doubling runs backwards until it
            // meets a row of the column or nears first.
            high = guess;
            while (high - first > step && !inColumn(high[-step])) {
                high -= step;
                step *= 2;
            }
            low = high - first > step ? high - step : first;
        }
        const Iterator last = std::partition_point(low, high, inColumn);
        previous = last - first;
        first = last;
        bounds[c + 1] = static_cast<std::size_t>(last - times.begin());
    }
    // Not searched for: the last column takes what is left up to the end of the window.
    bounds[width] = static_cast<std::size_t>(end - times.begin());
    return bounds;
}

namespace {

// Needs bounds that never decrease and stay within the series, and blocks made from these same
// values. A column without figures keeps the defaults of PixelColumn, with count 0.
template <typename Value>
std::vector<PixelColumn> DecimateRows(std::span<const double> times, std::span<const Value> values,
                                      std::span<const std::size_t> bounds, double maxStep,
                                      const Blocks<Value>* blocks) {
    const std::size_t width = bounds.empty() ? 0 : bounds.size() - 1;
    std::vector<PixelColumn> columns(width);
    if (times.size() != values.size()) {
        return columns;
    }
    for (std::size_t c = 0; c < width; ++c) {
        const std::size_t b = bounds[c];
        const std::size_t e = bounds[c + 1];
        // Only the least, the greatest and the count per row, with no branch
        // a missing figure (NaN, which no comparison is true for) could take.
        Extent<Value> extent;
        constexpr std::size_t kRows = Blocks<Value>::kRows;
        // Two blocks' worth of rows hold at least one whole block wherever the range starts. Rows
        // 10 to 79 read rows 10 to 31 singly, block 1 for rows 32 to 63, then rows 64 to 79
        // singly.
        if (blocks != nullptr && e - b >= 2 * kRows) {
            const std::size_t firstBlock = (b + kRows - 1) / kRows;
            const std::size_t endBlock = e / kRows;
            extent.add(values.subspan(b, firstBlock * kRows - b));
            for (std::size_t k = firstBlock; k < endBlock; ++k) {
                extent.low = std::min(extent.low, blocks->min[k]);
                extent.high = std::max(extent.high, blocks->max[k]);
                extent.count += blocks->count[k];
            }
            extent.add(values.subspan(endBlock * kRows, e - endBlock * kRows));
        } else {
            extent.add(values.subspan(b, e - b));
        }
        if (extent.count == 0) {
            continue;
        }
        // The count is above zero here, so this scan and the one from the end both meet a figure
        // before they leave the column.
        std::size_t f = b;
        while (std::isnan(values[f])) {
            ++f;
        }
        std::size_t l = e - 1;
        while (std::isnan(values[l])) {
            --l;
        }
        // Joined to the row before only if that row has a figure and is
        // near enough in time; a gap inside the column shows as the column's
        // own vertical extent.
        const bool gap = f == 0 || std::isnan(values[f - 1]) || times[f] - times[f - 1] >= maxStep;
        columns[c] = {extent.low,
                      extent.high,
                      static_cast<double>(values[f]),
                      static_cast<double>(values[l]),
                      extent.count,
                      gap};
    }
    return columns;
}

template <typename Value>
std::vector<PixelColumn> DecimateRange(std::span<const double> times, std::span<const Value> values,
                                       double from, double to, std::size_t width, double maxStep,
                                       const Blocks<Value>* blocks) {
    // Unusable input still gives `width` columns, empty ones, so the result has the same length
    // either way.
    if (width == 0 || !(to > from) || times.size() != values.size()) {
        return std::vector<PixelColumn>(width);
    }
    return DecimateRows(times, values, ColumnBounds(times, from, to, width), maxStep, blocks);
}

}  // namespace

std::vector<PixelColumn> Decimate(std::span<const double> times, std::span<const float> values,
                                  std::span<const std::size_t> bounds, double maxStep,
                                  const BlockExtremes* blocks) {
    return DecimateRows(times, values, bounds, maxStep, blocks);
}

std::vector<PixelColumn> Decimate(std::span<const double> times, std::span<const double> values,
                                  std::span<const std::size_t> bounds, double maxStep,
                                  const Blocks<double>* blocks) {
    return DecimateRows(times, values, bounds, maxStep, blocks);
}

std::vector<PixelColumn> Decimate(std::span<const double> times, std::span<const float> values,
                                  double from, double to, std::size_t width, double maxStep,
                                  const BlockExtremes* blocks) {
    return DecimateRange(times, values, from, to, width, maxStep, blocks);
}

std::vector<PixelColumn> Decimate(std::span<const double> times, std::span<const double> values,
                                  double from, double to, std::size_t width, double maxStep,
                                  const Blocks<double>* blocks) {
    return DecimateRange(times, values, from, to, width, maxStep, blocks);
}

// Finds the first row at or after the time and compares it with the row before. The strict
// comparison gives a tie to the later row: between rows at 10 and 20, time 15 picks 20.
std::size_t NearestRow(std::span<const double> times, double time) {
    const auto at = std::lower_bound(times.begin(), times.end(), time);
    const auto row = static_cast<std::size_t>(at - times.begin());
    // The size is tested first because past the last row `at` must not be read; the last row is
    // the answer then.
    if (row == times.size() || (row > 0 && time - times[row - 1] < *at - time)) {
        return row > 0 ? row - 1 : 0;
    }
    return row;
}

double GapStep(std::span<const double> times) {
    if (times.size() < 2) {
        return std::numeric_limits<double>::infinity();
    }
    // The median of a sample of steps is enough, and bounded in cost.
    std::vector<double> steps;
    // Keeps the sample below 8192 steps however long the series: 10000 rows give a stride of 2 and
    // 4999 steps, each averaged over its stride.
    const std::size_t stride = std::max<std::size_t>(1, times.size() / 4096);
    for (std::size_t i = stride; i < times.size(); i += stride) {
        steps.push_back((times[i] - times[i - stride]) / static_cast<double>(stride));
    }
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    // A median step of 60 s makes 600 s a gap. Where the median is not positive, as when most rows
    // repeat a time, infinity means that no finite step counts as one.
    return *middle > 0 ? 10 * *middle : std::numeric_limits<double>::infinity();
}

}  // namespace korvela::trend
