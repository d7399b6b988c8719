// A trend window's charts: the stack, their colours and which are shown.
#include "trendui/chartstack.h"

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "trendui/remembered.h"
#include "trendui/trendchart.h"

using korvela::trendui::Remember;
using korvela::trendui::Remembered;

namespace {

// A line's colours: the first on a light background, the second, lighter, on
// a dark one.
struct Colours {
    QColor light;
    QColor dark;
};
// Colours are shared between charts: blue draws both the measured pH and SC, rose both CC and Cl,
// so a change here shows in more than one chart.
const Colours kBlue{QColor(0x1f, 0x5f, 0xbf), QColor(0x7f, 0xb0, 0xff)};
const Colours kOrange{QColor(0xd9, 0x48, 0x0f), QColor(0xff, 0xa9, 0x4d)};
const Colours kGreen{QColor(0x2b, 0x8a, 0x3e), QColor(0x8c, 0xe9, 0x9a)};
const Colours kViolet{QColor(0x70, 0x48, 0xe8), QColor(0xb1, 0x97, 0xfc)};
const Colours kRose{QColor(0xc2, 0x25, 0x5c), QColor(0xf7, 0x83, 0xac)};
const Colours kBrown{QColor(0x86, 0x4a, 0x00), QColor(0xff, 0xc0, 0x78)};
const Colours kTeal{QColor(0x0b, 0x72, 0x85), QColor(0x66, 0xd9, 0xe8)};

TrendChart::Line LineOf(const QString& name, korvela::trend::Figures values, const Colours& c,
                        bool right = false) {
    return {name, std::move(values), c.light, c.dark, right};
}

}  // namespace

ChartStack::ChartStack(TimeRange* range, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("charts"));
    auto* charts = new QVBoxLayout(this);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(2);
    m_ph = new TrendChart(QStringLiteral("pH over time"), tr("pH at 25 °C"), range);
    m_deviation = new TrendChart(QStringLiteral("Deviation over time"),
                                 tr("measured − calculated pH"), range);
    m_conductivity = new TrendChart(QStringLiteral("Conductivity over time"), tr("µS/cm"), range);
    m_species = new TrendChart(QStringLiteral("CO2 and chloride over time"), tr("ppb"), range);
    m_agent = new TrendChart(QStringLiteral("Alkalising agent over time"), tr("ppb"), range);
    // Adding a chart to the layout makes this widget its parent, and so its owner. The local
    // layout hides the method of the same name, hence the explicit this.
    for (TrendChart* chart : this->charts()) {
        charts->addWidget(chart, 1);
    }
    labelLowest();
}

// This order is relied on elsewhere: it is the order from top to bottom, that of the menu's names,
// and the index that ties a chart to its action.
std::vector<TrendChart*> ChartStack::charts() const {
    return {m_ph, m_deviation, m_conductivity, m_species, m_agent};
}

// The time axis's labels under the lowest chart shown.
void ChartStack::labelLowest() const {
    const std::vector<TrendChart*> all = charts();
    // Searched from the bottom up: with the last chart hidden, the fourth gets the labels.
    // isHidden tells only whether the chart itself was hidden, so this also works before the
    // window is on screen, when isVisible would be false for all.
    const auto lowest =
        std::find_if(all.rbegin(), all.rend(), [](const TrendChart* c) { return !c->isHidden(); });
    for (TrendChart* chart : all) {
        chart->setTimeLabels(lowest != all.rend() && chart == *lowest);
    }
}

// Each action starts ticked whatever the charts show, and restore sets the ticks only of actions
// that exist, so the menu has to be built before restore is called.
void ChartStack::addMenu(QMenu* view) {
    QMenu* shown = view->addMenu(tr("C&harts"));
    const std::vector<TrendChart*> all = charts();
    // Must follow the order of charts(), as names and charts are paired by index alone.
    const QString names[] = {tr("&pH"), tr("&Deviation"), tr("&Conductivity (SC, CC, DCC)"),
                             tr("CO2 and c&hloride"), tr("&Alkalising agent and sodium")};
    for (std::size_t i = 0; i < all.size(); ++i) {
        QAction* action = shown->addAction(names[i]);
        action->setCheckable(true);
        action->setChecked(true);
        TrendChart* chart = all[i];
        connect(action, &QAction::toggled, this, [this, chart](bool on) { setShown(chart, on); });
        m_actions.push_back(action);
    }
}

// Shows or hides one chart, then brings its tick, the time labels and the remembered choice into
// line. Hiding the only chart left finds no others, turns the request back into showing, and the
// tick the user just removed is set again.
void ChartStack::setShown(TrendChart* chart, bool shown) {
    const std::vector<TrendChart*> all = charts();
    const auto at =
        static_cast<std::size_t>(std::find(all.begin(), all.end(), chart) - all.begin());
    if (at >= all.size()) {
        return;
    }
    const auto others = std::count_if(all.begin(), all.end(), [chart](const TrendChart* c) {
        return c != chart && !c->isHidden();
    });
    // A window of no chart would draw nothing: the last one stays.
    shown = shown || others == 0;
    chart->setHidden(!shown);
    if (at < m_actions.size()) {
        // Without the blocker, setting the tick would emit toggled and call this method again.
        const QSignalBlocker quiet(m_actions[at]);
        m_actions[at]->setChecked(shown);
    }
    labelLowest();
    // Until restore has given a header there is nothing to file the choice under, so it is not
    // kept.
    if (!m_header.empty()) {
        QStringList names;
        for (const TrendChart* c : all) {
            if (!c->isHidden()) {
                names << c->objectName();
            }
        }
        // Names are joined by commas and split at them in restore, so a chart's object name must
        // not contain one.
        Remember(m_header, "charts", names.join(QLatin1Char(',')));
    }
}

void ChartStack::restore(const std::vector<std::string>& header) {
    // Kept first, so that later changes in setShown are remembered under this header.
    m_header = header;
    const QString remembered = Remembered(m_header, "charts");
    const QStringList names = remembered.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const std::vector<TrendChart*> all = charts();
    // When nothing is remembered, or no remembered name belongs to a chart, all are shown; the
    // stack therefore never comes up empty.
    const bool any = std::any_of(all.begin(), all.end(), [&names](const TrendChart* c) {
        return names.contains(c->objectName());
    });
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool shown = !any || names.contains(all[i]->objectName());
        all[i]->setHidden(!shown);
        if (i < m_actions.size()) {
            const QSignalBlocker quiet(m_actions[i]);
            m_actions[i]->setChecked(shown);
        }
    }
    labelLowest();
}

void ChartStack::clearSeries() const {
    for (TrendChart* chart : charts()) {
        chart->clearSeries();
    }
}

void ChartStack::setSeries(const korvela::trend::CheckSeries& s, const QString& agentName,
                           double gap, double tolerance) {
    // The shortcut is worked out row by row when asked for, by a function that holds the series by
    // reference: the series must outlive every use of that line. Hidden charts are filled too, so
    // showing one later needs no new call.
    m_ph->setSeries(
        s.times,
        {LineOf(tr("measured"), s.measured, kBlue), LineOf(tr("calculated"), s.calculated, kOrange),
         LineOf(
             tr("shortcut"),
             {s.times.size(), [&s](std::size_t row) { return korvela::trend::ShortcutAt(s, row); }},
             kGreen)},
        gap);
    m_deviation->setSeries(s.times, {LineOf(tr("deviation"), s.deviation, kViolet)}, gap);
    m_deviation->setBand(tolerance);
    for (TrendChart* chart : charts()) {
        chart->setRowMarks(s.states);
    }
    std::vector<TrendChart::Line> conductivity{LineOf(tr("CC"), s.cc, kRose)};
    // DCC is optional: without its figures the chart gets no such line at all, rather than an
    // empty one. Sodium is treated the same way below.
    if (!s.dcc.empty()) {
        conductivity.push_back(LineOf(tr("DCC"), s.dcc, kBrown));
    }
    conductivity.push_back(LineOf(tr("SC"), s.sc, kBlue, true));
    m_conductivity->setSeries(s.times, std::move(conductivity), gap);
    m_species->setSeries(
        s.times, {LineOf(tr("CO2"), s.co2, kTeal), LineOf(tr("Cl"), s.cl, kRose, true)}, gap);
    std::vector<TrendChart::Line> dosed{LineOf(agentName, s.agent, kGreen)};
    if (!s.na.empty()) {
        dosed.push_back(LineOf(tr("Na"), s.na, kViolet, true));
    }
    m_agent->setSeries(s.times, std::move(dosed), gap);
}

// Changes the band alone, so a new tolerance needs no series set again.
void ChartStack::setTolerance(double tolerance) {
    m_deviation->setBand(tolerance);
}

void ChartStack::paintShown(QPainter& painter) const {
    for (TrendChart* chart : charts()) {
        if (!chart->isHidden()) {
            // Each chart paints from its own origin, so the painter is moved to its place in the
            // stack and put back afterwards. Otherwise the moves would add up: charts at 200 and
            // 400 would have the second drawn at 600.
            painter.save();
            painter.translate(chart->geometry().topLeft());
            chart->paintTo(painter);
            painter.restore();
        }
    }
}

// Gives the keyboard to the topmost chart shown; hidden ones are passed over.
void ChartStack::focusFirst() const {
    for (TrendChart* chart : charts()) {
        if (!chart->isHidden()) {
            chart->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Hidden charts count as well, since they are given their series like the others.
std::size_t ChartStack::bytesKept() const {
    std::size_t bytes = 0;
    for (const TrendChart* chart : charts()) {
        bytes += chart->bytesKept();
    }
    return bytes;
}
