#pragma once

#include <QRect>
#include <optional>
#include <utility>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class TimeRange;

// How the pointer, the wheel and the keys move a chart's time range: a drag
// marks a stretch to zoom into, a shifted or middle-button drag pans, the
// wheel zooms about the pointer, the arrows and pages pan, and a double click
// or Home shows all. Kept apart from drawing, so a chart only forwards events
// and paints what this says.
class ChartNavigator {
public:
    explicit ChartNavigator(TimeRange* range) : m_range(range) {}

    // The area the figures are drawn in, where x turns into time.
    void setPlot(const QRect& plot) { m_plot = plot; }

    // Each is true when the event was taken.
    bool press(const QMouseEvent& event);
    bool key(const QKeyEvent& event);
    void move(const QMouseEvent& event);
    void release();
    void doubleClick();
    void wheel(const QWheelEvent& event);
    // The pointer left the chart.
    void leave();

    // The pixels a zoom drag has marked, left and right; nothing otherwise.
    std::optional<std::pair<double, double>> zoomBand() const;

    // The time at pixel column `x` of the plot.
    double timeAt(double x) const;

private:
    enum class Drag { None, Zoom, Pan };

    TimeRange* m_range;
    QRect m_plot;
    Drag m_drag = Drag::None;
    double m_pressX = 0;
    double m_dragX = 0;
    double m_pressFrom = 0;
    double m_pressTo = 0;
};
