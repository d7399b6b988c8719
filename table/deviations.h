#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvela::table {

// The deviations of the rows checked, to 1e-4 pH, the precision they are
// written with: a histogram keeps the quantiles exact at that precision in
// bounded memory, whatever the length of the input.
class Deviations {
public:
    // Counts `deviation` `times` times.
    void add(double deviation, std::uint64_t times = 1) { addBin(BinOf(deviation), times); }

    // The bin a deviation is counted in, in units of the precision; and the
    // counts of a bin, for a run counted in parts.
    static long BinOf(double deviation) {
        return std::lround(std::clamp(deviation, -kSpan, kSpan) * kPerUnit);
    }
    void addBin(long bin, std::uint64_t times) {
        m_counts[static_cast<std::size_t>(std::clamp(bin, -kOffset, kOffset) + kOffset)] += times;
        m_count += times;
    }

    std::uint64_t count() const { return m_count; }

    // The value below which the fraction `q` of the deviations lie.
    double quantile(double q) const {
        if (m_count == 0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const auto rank = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(m_count)));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < m_counts.size(); ++i) {
            seen += m_counts[i];
            if (seen >= std::max<std::uint64_t>(rank, 1)) {
                return static_cast<double>(static_cast<long>(i) - kOffset) / kPerUnit;
            }
        }
        return kSpan;
    }

private:
    static constexpr double kSpan = 14;
    static constexpr double kPerUnit = 1e4;
    static constexpr long kOffset = 140000;
    std::vector<std::uint64_t> m_counts = std::vector<std::uint64_t>(2 * kOffset + 1);
    std::uint64_t m_count = 0;
};

}  // namespace korvela::table
