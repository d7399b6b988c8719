#pragma once

#include <QObject>
#include <limits>

#include "trend/zone.h"

// The stretch of time the trend charts show, shared so that zooming or
// panning one moves them all, and the time under the pointer, so that every
// chart marks it.
class TimeRange : public QObject {
    Q_OBJECT

public:
    explicit TimeRange(QObject* parent = nullptr);

    // The data's whole stretch, which the view never leaves, and the least
    // span it may be zoomed to. Shows all of it.
    void setFull(double from, double to, double leastSpan);
    double fullFrom() const { return m_fullFrom; }
    double fullTo() const { return m_fullTo; }

    double from() const { return m_from; }
    double to() const { return m_to; }
    void setView(double from, double to);
    // Narrows (factor < 1) or widens the view about `anchor`, which stays put,
    // or about the view's middle.
    void zoom(double factor, double anchor);
    void zoom(double factor) { zoom(factor, m_from / 2 + m_to / 2); }
    // One step in or out about the middle, as the keys and the menu take it.
    void zoomIn() { zoom(kZoomStep); }
    void zoomOut() { zoom(1 / kZoomStep); }
    static constexpr double kZoomStep = 0.5;
    // Moves the view by a fraction of its span, later for a positive one.
    void pan(double fraction);
    void showAll();

    // The wall clock times are shown on.
    const korvela::trend::Zone& zone() const { return m_zone; }
    void setZone(const korvela::trend::Zone& zone) {
        m_zone = zone;
        emit viewChanged();
    }

    // NaN when the pointer is over no chart.
    double hover() const { return m_hover; }
    void setHover(double time);

signals:
    void viewChanged();
    void hoverChanged();

private:
    double m_fullFrom = 0;
    double m_fullTo = 1;
    double m_leastSpan = 1;
    double m_from = 0;
    double m_to = 1;
    double m_hover = std::numeric_limits<double>::quiet_NaN();
    korvela::trend::Zone m_zone = korvela::trend::Zone::Utc();
};
