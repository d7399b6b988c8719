#include "trend/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvela::trend {

std::vector<PixelColumn> Decimate(std::span<const double> times, std::span<const double> values,
                                  double from, double to, std::size_t width, double maxStep) {
    std::vector<PixelColumn> columns(width);
    if (width == 0 || !(to > from) || times.size() != values.size()) {
        return columns;
    }
    const double perColumn = static_cast<double>(width) / (to - from);
    // From the row before the view, so a line into the view's first column
    // knows whether it may be drawn.
    auto begin = std::lower_bound(times.begin(), times.end(), from);
    std::size_t i = static_cast<std::size_t>(begin - times.begin());
    bool broken = true;  // nothing to join the next row to
    double lastTime = -std::numeric_limits<double>::infinity();
    if (i > 0) {
        lastTime = times[i - 1];
        broken = std::isnan(values[i - 1]);
    }
    for (; i < times.size() && times[i] < to; ++i) {
        const double t = times[i];
        const double v = values[i];
        if (std::isnan(v)) {
            broken = true;
            continue;
        }
        const bool gap = broken || t - lastTime >= maxStep;
        lastTime = t;
        broken = false;
        const auto c = std::min(width - 1, static_cast<std::size_t>((t - from) * perColumn));
        PixelColumn& column = columns[c];
        if (column.count == 0) {
            column = {v, v, v, v, 1, gap};
            continue;
        }
        column.min = std::min(column.min, v);
        column.max = std::max(column.max, v);
        column.last = v;
        ++column.count;
        // A gap inside a column shows as the column's own vertical extent; the
        // column is cut from the left only for a gap before its first row.
    }
    return columns;
}

double GapStep(std::span<const double> times) {
    if (times.size() < 2) {
        return std::numeric_limits<double>::infinity();
    }
    // The median of a sample of steps is enough, and bounded in cost.
    std::vector<double> steps;
    const std::size_t stride = std::max<std::size_t>(1, times.size() / 4096);
    for (std::size_t i = stride; i < times.size(); i += stride) {
        steps.push_back((times[i] - times[i - stride]) / static_cast<double>(stride));
    }
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle > 0 ? 10 * *middle : std::numeric_limits<double>::infinity();
}

}  // namespace korvela::trend
