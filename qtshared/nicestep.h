#pragma once

#include <cmath>

// The step between a chart's ticks, the same kind of round number in every
// chart of the windows.
namespace korvela::qtshared {

// The smallest round step not below `raw`: 1, 2, 2.5 or 5 times a power of
// ten. A step a rounding error above a round one is that round one.
inline double NiceStep(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * magnitude >= raw * (1 - 1e-12)) {
            return m * magnitude;
        }
    }
    return 10 * magnitude;
}

}  // namespace korvela::qtshared
