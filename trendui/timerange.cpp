/*
 * Keeps the visible stretch of time inside the data's full stretch and signals changes to its
 * listeners. Zooming, panning and showing all go through setView, which does the clamping; setFull
 * sets the limits and has to come first.
 */
#include "trendui/timerange.h"

#include <algorithm>
#include <cmath>

TimeRange::TimeRange(QObject* parent) : QObject(parent) {}

void TimeRange::setFull(double from, double to, double leastSpan) {
    // A file of one row, or of one instant, still gets an axis to draw on.
    if (!(to > from)) {
        from -= 30;
        to += 30;
    }
    m_fullFrom = from;
    m_fullTo = to;
    m_leastSpan = std::clamp(leastSpan, 1e-3, to - from);
    m_from = from;
    m_to = to;
    m_hover = std::numeric_limits<double>::quiet_NaN();
    emit viewChanged();
}

// Keeps the span and shifts the view when it would pass an end: with data over 0 to 100, asking
// for 90 to 130 gives 60 to 100. An unchanged view emits nothing.
void TimeRange::setView(double from, double to) {
    if (std::isnan(from) || std::isnan(to)) {
        return;
    }
    if (from > to) {
        std::swap(from, to);
    }
    const double full = m_fullTo - m_fullFrom;
    double span = std::clamp(to - from, m_leastSpan, full);
    const double middle = from / 2 + to / 2;
    from = std::clamp(middle - span / 2, m_fullFrom, m_fullTo - span);
    to = from + span;
    if (from == m_from && to == m_to) {
        return;
    }
    m_from = from;
    m_to = to;
    emit viewChanged();
}

void TimeRange::zoom(double factor, double anchor) {
    const double span = (m_to - m_from) * factor;
    // The anchor keeps its share of the view: halving 0 to 100 about 25 gives 12.5 to 62.5, with
    // 25 still a quarter in.
    const double share = m_to > m_from ? (anchor - m_from) / (m_to - m_from) : 0.5;
    // At the least span a zoom in must not creep sideways.
    if (span < m_leastSpan && m_to - m_from <= m_leastSpan) {
        return;
    }
    const double from = anchor - share * span;
    setView(from, from + span);
}

void TimeRange::pan(double fraction) {
    const double shift = (m_to - m_from) * fraction;
    setView(m_from + shift, m_to + shift);
}

void TimeRange::showAll() {
    setView(m_fullFrom, m_fullTo);
}

void TimeRange::setHover(double time) {
    // NaN is unequal to itself, so without the second test each repeated NaN would signal again.
    if (time == m_hover || (std::isnan(time) && std::isnan(m_hover))) {
        return;
    }
    m_hover = time;
    emit hoverChanged();
}
