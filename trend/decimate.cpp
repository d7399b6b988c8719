#include "trend/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace korvela::trend {

namespace {

// Least, greatest and count of rows [from, to) of `values`, a span of kept
// figures or a function, with no branch a missing figure (NaN, which no
// comparison is true for) could take.
struct Extent {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    std::size_t count = 0;

    template <typename Values>
    void add(const Values& values, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const float v = values[i];
            low = v < low ? v : low;
            high = v > high ? v : high;
            count += v == v ? 1 : 0;
        }
    }
};

// In parallel: a file's series are summarised while the chemist waits for
// the summary, and some are worked out row by row.
template <typename Values>
BlockExtremes Summarise(const Values& values, std::size_t rows) {
    constexpr std::size_t kRows = BlockExtremes::kRows;
    BlockExtremes blocks;
    const std::size_t n = (rows + kRows - 1) / kRows;
    blocks.min.resize(n);
    blocks.max.resize(n);
    blocks.count.resize(n);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 1024),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t k = range.begin(); k < range.end(); ++k) {
                              Extent e;
                              e.add(values, k * kRows, std::min(rows, (k + 1) * kRows));
                              blocks.min[k] = e.low;
                              blocks.max[k] = e.high;
                              blocks.count[k] = static_cast<std::uint8_t>(e.count);
                          }
                      });
    return blocks;
}

// Figures worked out, read as a series kept is.
struct Derived {
    const Figures::Derive& derive;
    float operator[](std::size_t row) const { return derive(row); }
};

// Calls `f` with the figures in the form that reads fastest: the span of a
// series kept, the function of one worked out.
template <typename F>
auto WithValues(const Figures& values, F f) {
    if (values.derive()) {
        return f(Derived{values.derive()});
    }
    return f(values.kept());
}

}  // namespace

BlockExtremes SummariseBlocks(const Figures& values) {
    return WithValues(values, [&values](const auto& v) { return Summarise(v, values.size()); });
}

std::vector<std::size_t> ColumnBounds(std::span<const double> times, double from, double to,
                                      std::size_t width) {
    std::vector<std::size_t> bounds(width + 1, 0);
    if (width == 0 || !(to > from)) {
        return bounds;
    }
    const double perColumn = static_cast<double>(width) / (to - from);
    const auto columnOf = [from, perColumn, width](double t) {
        return std::min(width - 1, static_cast<std::size_t>((t - from) * perColumn));
    };
    using Iterator = std::span<const double>::iterator;
    const Iterator begin = std::lower_bound(times.begin(), times.end(), from);
    // The view's last instant is in its last column: the whole time ends on
    // the file's last row, which must be drawn.
    const Iterator end = std::upper_bound(begin, times.end(), to);
    Iterator first = begin;
    std::ptrdiff_t previous = 0;  // rows in the column before
    bounds[0] = static_cast<std::size_t>(begin - times.begin());
    for (std::size_t c = 0; c + 1 < width; ++c) {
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
            while (end - low > step && inColumn(low[step])) {
                low += step;
                step *= 2;
            }
            high = end - low > step ? low + step : end;
        } else {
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
    bounds[width] = static_cast<std::size_t>(end - times.begin());
    return bounds;
}

namespace {

// One column's rows, [b, e).
template <typename Values>
PixelColumn ColumnOf(std::span<const double> times, const Values& values, std::size_t b,
                     std::size_t e, double maxStep, const BlockExtremes* blocks) {
    Extent extent;
    constexpr std::size_t kRows = BlockExtremes::kRows;
    if (blocks != nullptr && e - b >= 2 * kRows) {
        const std::size_t firstBlock = (b + kRows - 1) / kRows;
        const std::size_t endBlock = e / kRows;
        extent.add(values, b, firstBlock * kRows);
        for (std::size_t k = firstBlock; k < endBlock; ++k) {
            extent.low = std::min(extent.low, blocks->min[k]);
            extent.high = std::max(extent.high, blocks->max[k]);
            extent.count += blocks->count[k];
        }
        extent.add(values, endBlock * kRows, e);
    } else {
        extent.add(values, b, e);
    }
    if (extent.count == 0) {
        return {};
    }
    std::size_t f = b;
    while (std::isnan(values[f])) {
        ++f;
    }
    std::size_t l = e - 1;
    while (std::isnan(values[l])) {
        --l;
    }
    // Joined to the row before only if that row has a figure and is near
    // enough in time; a gap inside the column shows as the column's own
    // vertical extent.
    const bool gap = f == 0 || std::isnan(values[f - 1]) || times[f] - times[f - 1] >= maxStep;
    return {
        extent.low,   extent.high, static_cast<double>(values[f]), static_cast<double>(values[l]),
        extent.count, gap};
}

// The columns in parallel: a redraw after a zoom must fit in a frame.
template <typename Values>
std::vector<PixelColumn> DecimateRows(std::span<const double> times, const Values& values,
                                      std::span<const std::size_t> bounds, double maxStep,
                                      const BlockExtremes* blocks) {
    const std::size_t width = bounds.empty() ? 0 : bounds.size() - 1;
    std::vector<PixelColumn> columns(width);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, width, 64),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t c = range.begin(); c < range.end(); ++c) {
                              columns[c] = ColumnOf(times, values, bounds[c], bounds[c + 1],
                                                    maxStep, blocks);
                          }
                      });
    return columns;
}

}  // namespace

std::vector<PixelColumn> Decimate(std::span<const double> times, const Figures& values,
                                  std::span<const std::size_t> bounds, double maxStep,
                                  const BlockExtremes* blocks) {
    if (times.size() != values.size()) {
        return std::vector<PixelColumn>(bounds.empty() ? 0 : bounds.size() - 1);
    }
    return WithValues(
        values, [&](const auto& v) { return DecimateRows(times, v, bounds, maxStep, blocks); });
}

std::vector<PixelColumn> Decimate(std::span<const double> times, const Figures& values, double from,
                                  double to, std::size_t width, double maxStep,
                                  const BlockExtremes* blocks) {
    if (width == 0 || !(to > from) || times.size() != values.size()) {
        return std::vector<PixelColumn>(width);
    }
    return Decimate(times, values, ColumnBounds(times, from, to, width), maxStep, blocks);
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
