#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Time series of millions of rows drawn at the speed of one frame: each pixel
// column shows the least and the greatest value of the rows under it, so no
// spike is lost, and the work is one pass over the rows in view.
namespace korvela::trend {

struct PixelColumn {
    double min = 0;
    double max = 0;
    double first = 0;  // the first and last values in the column, for joining
    double last = 0;   // it to its neighbours
    std::size_t count = 0;
    // The data broke off before this column's first row (a missing value or a
    // step longer than the series' gap), so it is not joined to the left.
    bool gapBefore = false;
};

// The rows of a series (times ascending, NaN for a missing value) that fall in
// [from, to), spread over `width` columns. Rows `maxStep` or more apart are
// not joined.
std::vector<PixelColumn> Decimate(std::span<const double> times, std::span<const double> values,
                                  double from, double to, std::size_t width, double maxStep);

// A step between rows that counts as a gap: ten times the median step, so a
// night's outage shows while the usual jitter of a historian's clock does not.
double GapStep(std::span<const double> times);

}  // namespace korvela::trend
