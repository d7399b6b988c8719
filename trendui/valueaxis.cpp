#include "trendui/valueaxis.h"

#include <algorithm>
#include <cmath>

#include "qtshared/nicestep.h"

namespace {

constexpr std::size_t kLeastTicks = 4;

// A round step that leaves about `count` ticks over `span`.
double StepFor(double span, double count) {
    return korvela::qtshared::NiceStep(span / std::max(1.0, count));
}

}  // namespace

ValueAxis ValueAxis::For(double lowest, double highest, int pixels, int pixelsPerTick) {
    double low = lowest;
    double high = highest;
    if (!(high >= low)) {
        low = 0;
        high = 1;
    }
    // One value: a range around it, a hundredth of it or 0.05 either way.
    if (high - low < 1e-9 * std::max(1.0, std::abs(high))) {
        const double half = std::max(0.05, std::abs(high) * 0.01);
        low -= half;
        high += half;
    }
    // A line at the highest or lowest value stays clear of the border.
    const double pad = (high - low) * 0.08;
    ValueAxis axis;
    axis.low = low - pad;
    axis.high = high + pad;
    axis.step = StepFor(axis.high - axis.low, std::max(2, pixels / std::max(1, pixelsPerTick)));
    // A value is read off an axis between labelled ticks: a chart a few
    // rows high still gets enough of them to read one, however short it is.
    double raw = axis.step;
    for (int i = 0; i < 64 && axis.ticks().size() < kLeastTicks; ++i) {
        raw *= 0.8;
        axis.step = korvela::qtshared::NiceStep(raw);
    }
    return axis;
}

std::vector<double> ValueAxis::ticks() const {
    std::vector<double> ticks;
    const auto first = static_cast<long long>(std::ceil(low / step - 1e-9));
    const auto last = static_cast<long long>(std::floor(high / step + 1e-9));
    for (long long k = first; k <= last && ticks.size() < 1000; ++k) {
        ticks.push_back(static_cast<double>(k) * step);
    }
    return ticks;
}

QString TickText(double value, double step) {
    // The fewest decimals that write the step itself: 2.5 needs one, 0.25 two.
    int decimals = 0;
    while (decimals < 9) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled) {
            break;
        }
        ++decimals;
    }
    return QString::number(std::abs(value) < step / 2 ? 0.0 : value, 'f', decimals);
}
