#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

// Time series of millions of rows drawn at the speed of one frame: each pixel
// column shows the least and the greatest value of the rows under it, so no
// spike is lost, and the work is one pass over the rows in view. Figures are
// kept as float: seven digits are far finer than a pixel, and a year of rows
// takes half the memory.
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

// The figures of a series, one a row, NaN where there is none: kept, or
// worked out row by row from figures that are (the analysers' pH from SC and
// CC), which costs a year of rows no memory.
class Figures {
public:
    using Derive = std::function<float(std::size_t row)>;
    Figures() = default;
    Figures(std::span<const float> kept) : m_kept(kept), m_rows(kept.size()) {}         // NOLINT
    Figures(const std::vector<float>& kept) : Figures(std::span<const float>(kept)) {}  // NOLINT
    Figures(std::size_t rows, Derive derive) : m_derive(std::move(derive)), m_rows(rows) {}

    std::size_t size() const { return m_rows; }
    bool empty() const { return m_rows == 0; }
    float operator[](std::size_t row) const { return m_derive ? m_derive(row) : m_kept[row]; }
    // The figures kept, empty for figures worked out.
    std::span<const float> kept() const { return m_kept; }
    const Derive& derive() const { return m_derive; }

private:
    std::span<const float> m_kept;
    Derive m_derive;
    std::size_t m_rows = 0;
};

// The least and the greatest figure and the count of figures of each block of
// kRows rows of a series, made once, so that a column over millions of rows
// reads its blocks rather than its rows: a whole year redraws from a few
// megabytes instead of tens.
struct BlockExtremes {
    static constexpr std::size_t kRows = 128;
    std::vector<float> min;  // +inf for a block without figures
    std::vector<float> max;  // -inf for one
    std::vector<std::uint8_t> count;
};

BlockExtremes SummariseBlocks(const Figures& values);

// The rows of a series (times ascending) that fall in [from, to], spread over
// `width` columns. Rows `maxStep` or more apart are not joined. `blocks`, the
// series' own, makes it faster and changes nothing.
std::vector<PixelColumn> Decimate(std::span<const double> times, const Figures& values, double from,
                                  double to, std::size_t width, double maxStep,
                                  const BlockExtremes* blocks = nullptr);

// The same in two steps, for lines that share their times: where each of
// `width` columns over [from, to] begins, and the last one ends (width + 1
// row indices), then each line over those columns.
std::vector<std::size_t> ColumnBounds(std::span<const double> times, double from, double to,
                                      std::size_t width);
std::vector<PixelColumn> Decimate(std::span<const double> times, const Figures& values,
                                  std::span<const std::size_t> bounds, double maxStep,
                                  const BlockExtremes* blocks = nullptr);

// The row whose time is nearest to `time`, the later of two as near; the
// series must not be empty.
std::size_t NearestRow(std::span<const double> times, double time);

// A step between rows that counts as a gap: ten times the median step, so a
// night's outage shows while the usual jitter of a historian's clock does not.
double GapStep(std::span<const double> times);

}  // namespace korvela::trend
