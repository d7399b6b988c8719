/*
 * Times a run of one exact pH value; its start, value and last time persist between calls, so rows
 * must come in order.
 */
#include "table/frozenmeter.h"

#include <cmath>

namespace korvela::table {

double FrozenMeterWatch::stood(double ph, double seconds) {
    if (std::isnan(ph) || std::isnan(seconds)) {
        return kNone;
    }
    // Negated so that the first reading, with m_last still NaN, counts as a gap and starts a run.
    const bool gap = !(std::abs(seconds - m_last) <= m_gapSeconds);
    m_last = seconds;
    if (ph != m_value || gap) {
        m_value = ph;
        m_since = seconds;
        return 0;
    }
    return std::abs(seconds - m_since) / 60;
}

}  // namespace korvela::table
