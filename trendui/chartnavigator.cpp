/*
 * Turns mouse, wheel and key input into changes of a shared time range. A press records the
 * pointer and the range as they stand. A pan then moves the range live from that record, while a
 * zoom only marks a band until the release sets the view. The hover time goes through the same
 * range object, with NaN for no hover.
 */
#include "trendui/chartnavigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "trendui/timerange.h"

// Linear between the plot's edges: with the left at 100, a width of 500 and a range of 1000 s, x =
// 350 is 500 s after the start. The floor of 1 keeps a plot with no width from dividing by zero.
double ChartNavigator::timeAt(double x) const {
    return m_range->from() +
           (x - m_plot.left()) * (m_range->to() - m_range->from()) / std::max(1, m_plot.width());
}

bool ChartNavigator::press(const QMouseEvent& event) {
    const bool pan =
        event.button() == Qt::MiddleButton ||
        (event.button() == Qt::LeftButton && (event.modifiers() & Qt::ShiftModifier) != 0);
    if (pan) {
        m_drag = Drag::Pan;
    } else if (event.button() == Qt::LeftButton) {
        m_drag = Drag::Zoom;
    } else {
        return false;
    }
    m_pressX = m_dragX = event.position().x();
    m_pressFrom = m_range->from();
    m_pressTo = m_range->to();
    return true;
}

void ChartNavigator::move(const QMouseEvent& event) {
    const double x = event.position().x();
    if (m_drag == Drag::Pan) {
        // Measured from the range at the press, since the live one moves with each step and the
        // shift would add up. On 500 pixels over 1000 s, 50 pixels to the right shift the view 100
        // s back.
        const double shift =
            (m_pressX - x) * (m_pressTo - m_pressFrom) / std::max(1, m_plot.width());
        m_range->setView(m_pressFrom + shift, m_pressTo + shift);
    } else if (m_drag == Drag::Zoom) {
        m_dragX =
            std::clamp(x, static_cast<double>(m_plot.left()), static_cast<double>(m_plot.right()));
    }
    m_range->setHover(x >= m_plot.left() && x <= m_plot.right()
                          ? timeAt(x)
                          : std::numeric_limits<double>::quiet_NaN());
}

void ChartNavigator::release() {
    // A click is no zoom: a few pixels of drag are a shaking hand.
    if (m_drag == Drag::Zoom && std::abs(m_dragX - m_pressX) > 3) {
        m_range->setView(timeAt(std::min(m_pressX, m_dragX)), timeAt(std::max(m_pressX, m_dragX)));
    }
    m_drag = Drag::None;
}

void ChartNavigator::doubleClick() {
    m_range->showAll();
}

void ChartNavigator::wheel(const QWheelEvent& event) {
    const QPoint delta = event.angleDelta();
    // Qt reports 120 for one notch of a common wheel; finer devices give fractions of a step.
    const double steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    const bool sideways = delta.y() == 0 || (event.modifiers() & Qt::ShiftModifier) != 0;
    if (sideways) {
        m_range->pan(-0.1 * steps);
    } else {
        // A power, so equal turns cancel out: one notch gives 0.8, one back 1.25.
        m_range->zoom(std::pow(0.8, steps), timeAt(event.position().x()));
    }
}

bool ChartNavigator::key(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Left:
            m_range->pan(-0.1);
            return true;
        case Qt::Key_Right:
            m_range->pan(0.1);
            return true;
        case Qt::Key_PageUp:
            m_range->pan(-1);
            return true;
        case Qt::Key_PageDown:
            m_range->pan(1);
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Up:
            m_range->zoomIn();
            return true;
        case Qt::Key_Minus:
        case Qt::Key_Down:
            m_range->zoomOut();
            return true;
        case Qt::Key_Home:
        case Qt::Key_0:
            m_range->showAll();
            return true;
        default:
            return false;
    }
}

void ChartNavigator::leave() {
    m_range->setHover(std::numeric_limits<double>::quiet_NaN());
}

std::optional<std::pair<double, double>> ChartNavigator::zoomBand() const {
    if (m_drag != Drag::Zoom) {
        return std::nullopt;
    }
    return std::pair{std::min(m_pressX, m_dragX), std::max(m_pressX, m_dragX)};
}
