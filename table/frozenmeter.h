#pragma once

#include <limits>

// How long a meter has shown one value to its last digit, row after row. A
// working pH meter's last digit moves within minutes; one that stands still
// shows no sample. The rows come in the file's order, oldest or newest
// first: the time a value has stood is counted either way.
namespace korvela::table {

class FrozenMeterWatch {
public:
    // `frozenMinutes`: the time after which a meter that stands is frozen.
    // Readings further apart than a quarter of it show nothing of what the
    // meter did between them, so they make no stand.
    explicit FrozenMeterWatch(double frozenMinutes) : m_gapSeconds(frozenMinutes * 60 / 4) {}

    // The minutes the meter has shown `ph` by `seconds`, counted from the
    // first reading of this run of one value; NaN for a row without a pH or a
    // time, which neither ends a run nor adds to it (a lost reading is not a
    // change of reading).
    double stood(double ph, double seconds);

private:
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double m_gapSeconds;
    double m_value = kNone;
    double m_since = kNone;
    double m_last = kNone;
};

}  // namespace korvela::table
