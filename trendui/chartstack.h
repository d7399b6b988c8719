#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "trend/checkseries.h"

class QAction;
class QMenu;
class QPainter;
class TimeRange;
class TrendChart;

// A trend window's charts on one time axis, top to bottom: the measured,
// calculated and shortcut pH; the deviation against the tolerance; the
// conductivities; CO2 and chloride; the alkalising agent with the sodium.
// Each line has a colour for a light and one for a dark background; which
// charts are shown is chosen under View → Charts and remembered for files
// with the same header; the time axis is labelled under the lowest shown.
class ChartStack : public QWidget {
    Q_OBJECT

public:
    explicit ChartStack(TimeRange* range, QWidget* parent = nullptr);

    // Every chart, top to bottom, shown or not.
    std::vector<TrendChart*> charts() const;
    TrendChart* phChart() const { return m_ph; }
    TrendChart* deviationChart() const { return m_deviation; }
    TrendChart* conductivityChart() const { return m_conductivity; }
    TrendChart* speciesChart() const { return m_species; }
    TrendChart* agentChart() const { return m_agent; }

    // Adds the Charts menu, a check box for each chart, to `view`.
    void addMenu(QMenu* view);
    // Shows or hides a chart, remembered for files with the header; the
    // last one shown stays.
    void setShown(TrendChart* chart, bool shown);
    // The charts shown for files with `header`, all of them at first.
    void restore(const std::vector<std::string>& header);

    // The charts let go of the series they point into, before it goes.
    void clearSeries() const;
    // Every chart's lines from the series, the agent named `agentName`; the
    // deviation's band is ±`tolerance`.
    void setSeries(const korvela::trend::CheckSeries& s, const QString& agentName, double gap,
                   double tolerance);
    void setTolerance(double tolerance);

    // The charts shown, each where it stands, drawn afresh.
    void paintShown(QPainter& painter) const;
    // The first chart shown takes the keys: +, −, Home and the arrows.
    void focusFirst() const;
    // The memory the charts' summaries of the series take.
    std::size_t bytesKept() const;

private:
    void labelLowest() const;

    TrendChart* m_ph;
    TrendChart* m_deviation;
    TrendChart* m_conductivity;
    TrendChart* m_species;
    TrendChart* m_agent;
    std::vector<QAction*> m_actions;  // View → Charts, in the charts' order
    std::vector<std::string> m_header;
};
