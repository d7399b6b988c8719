/*
 * Finds stretches of rows where a pH meter repeats one value while the calculated pH moves, and
 * reports their rows through a callback. add() extends or restarts the open stand m_stand and
 * keeps its undecided rows in m_pending; once frozen() holds, release() reports them and empties
 * the list. For rows watched in parts, joinFreezes() tells whether two stands must be watched
 * again as one, and joinNext() judges the pending rows together with the next part's first stand.
 * Rows must come in order, since a reading's time is compared only with the one before it.
 */
#include "table/frozenmeter.h"

#include <algorithm>
#include <cmath>

namespace korvela::table {

// 60 frozen minutes give 3600 s to stand and at most 900 s between neighbouring readings.
FrozenMeterWatch::FrozenMeterWatch(double frozenMinutes, double change)
    : m_frozenSeconds(frozenMinutes * 60), m_gapSeconds(frozenMinutes * 60 / 4), m_change(change) {}

bool FrozenMeterWatch::frozen(const MeterStand& stand) const {
    // A stand without any calculated pH still has its infinite starting limits, so the difference
    // is minus infinity and it is not found frozen.
    return m_frozenSeconds > 0 &&
           std::abs(stand.lastSeconds - stand.firstSeconds) >= m_frozenSeconds &&
           stand.greatestCalculated - stand.leastCalculated > m_change;
}

bool FrozenMeterWatch::joins(const MeterStand& earlier, const MeterStand& later) const {
    return !std::isnan(earlier.ph) && later.ph == earlier.ph &&
           std::abs(later.firstSeconds - earlier.lastSeconds) <= m_gapSeconds;
}

namespace {

// One stand of two that join, from the first's first reading to the far end
// of the second, whichever way the rows run.
MeterStand Joined(const MeterStand& earlier, const MeterStand& later) {
    MeterStand joined = earlier;
    const double first = earlier.firstSeconds;
    joined.lastSeconds = std::abs(later.lastSeconds - first) > std::abs(later.firstSeconds - first)
                             ? later.lastSeconds
                             : later.firstSeconds;
    joined.leastCalculated = std::min(earlier.leastCalculated, later.leastCalculated);
    joined.greatestCalculated = std::max(earlier.greatestCalculated, later.greatestCalculated);
    joined.frozen = earlier.frozen || later.frozen;
    return joined;
}

}  // namespace

bool FrozenMeterWatch::joinFreezes(const MeterStand& earlier, const MeterStand& later) const {
    if (!joins(earlier, later)) {
        return false;
    }
    const MeterStand joined = Joined(earlier, later);
    // Where both stands were found frozen, their rows have been told already and watching them
    // again would add nothing.
    return (joined.frozen || frozen(joined)) && !(earlier.frozen && later.frozen);
}

void FrozenMeterWatch::release(const Frozen& frozenRow) {
    const double stood = std::abs(m_stand.lastSeconds - m_stand.firstSeconds) / 60;
    for (const std::size_t row : m_pending) {
        frozenRow(row, stood);
    }
    // Emptied so that no row is told twice; the stand stays marked frozen, so add() tells each
    // later row of it at once.
    m_pending.clear();
}

void FrozenMeterWatch::add(const MeterReading& r, const Frozen& frozenRow) {
    if (m_frozenSeconds <= 0 || std::isnan(r.ph) || std::isnan(r.seconds)) {
        return;
    }
    const bool gap = !(std::abs(r.seconds - m_stand.lastSeconds) <= m_gapSeconds);
    if (r.ph != m_stand.ph || gap) {
        // A stand that ends undecided was no frozen meter.
        m_pending.clear();
        m_stand = MeterStand{.ph = r.ph, .firstSeconds = r.seconds, .lastSeconds = r.seconds};
    }
    m_stand.lastSeconds = r.seconds;
    if (!std::isnan(r.calculatedPh)) {
        m_stand.leastCalculated = std::min(m_stand.leastCalculated, r.calculatedPh);
        m_stand.greatestCalculated = std::max(m_stand.greatestCalculated, r.calculatedPh);
    }
    m_pending.push_back(r.row);
    if (m_stand.frozen || frozen(m_stand)) {
        m_stand.frozen = true;
        release(frozenRow);
    }
}

std::size_t FrozenMeterWatch::undecidedFrom() const {
    return m_pending.empty() ? kNoRow : m_pending.front();
}

void FrozenMeterWatch::joinNext(const MeterStand& next, const Frozen& frozenRow) {
    if (m_pending.empty() || !joins(m_stand, next)) {
        return;
    }
    m_stand = Joined(m_stand, next);
    if (m_stand.frozen || frozen(m_stand)) {
        m_stand.frozen = true;
        release(frozenRow);
    }
}

}  // namespace korvela::table
