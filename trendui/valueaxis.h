#pragma once

#include <QString>
#include <vector>

// A chart's value axis: its range, with room above and below the data so
// that no line runs along a border, and round ticks labelled with the
// digits their step needs (2.5 steps read 0.0, 2.5, 5.0, never 0, 3, 5).
struct ValueAxis {
    double low = 0;
    double high = 1;
    double step = 0.1;

    // About one tick per `pixelsPerTick` of `pixels`, and never fewer than
    // four, for data from `lowest` to `highest` (NaN or reversed: none, a
    // range of 0 to 1).
    static ValueAxis For(double lowest, double highest, int pixels, int pixelsPerTick = 40);

    // The ticks within the range, each a whole number of steps, so that no
    // sum of steps drifts (0.30000000000000004).
    std::vector<double> ticks() const;
};

// A tick's label: as many decimals as the step has, no "-0".
QString TickText(double value, double step);
