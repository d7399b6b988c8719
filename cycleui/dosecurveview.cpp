#include "cycleui/dosecurveview.h"

#include <QEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "cycleui/figuretext.h"
#include "qtshared/nicestep.h"
#include "qtshared/savefile.h"
#include "qtshared/text.h"
#include "qtshared/theme.h"

DoseCurveView::DoseCurveView(const CycleModel& model, QWidget* parent)
    : QChartView(new QChart, parent),
      m_model(model),
      m_ppbAxis(new QLogValueAxis),
      m_phAxis(new QValueAxis),
      m_scAxis(new QValueAxis),
      m_phCurve(new QLineSeries),
      m_ph25Curve(new QLineSeries),
      m_scCurve(new QLineSeries),
      m_targetLine(new QLineSeries),
      m_sampleMarker(new QScatterSeries),
      m_doseMarker(new QScatterSeries) {
    QChart* c = chart();
    c->setTitle(tr("Dose curve"));
    m_ppbAxis->setBase(10);
    m_ppbAxis->setRange(CycleModel::kCurveFromPpb, CycleModel::kCurveToPpb);
    m_ppbAxis->setLabelFormat(QStringLiteral("%g"));
    // Eight minor ticks between decades fall on 2 to 9 times the lower one.
    m_ppbAxis->setMinorTickCount(8);
    m_ppbAxis->setTitleText(tr("NH3, ppb"));
    m_phAxis->setTitleText(tr("pH"));
    // Dynamic ticks count from the anchor, so they sit on multiples of the interval wherever the
    // range begins.
    m_phAxis->setTickType(QValueAxis::TicksDynamic);
    m_phAxis->setTickAnchor(0);
    m_phAxis->setTickInterval(0.5);
    m_phAxis->setLabelFormat(QStringLiteral("%.1f"));
    m_scAxis->setTitleText(tr("SC at 25 °C, µS/cm"));
    m_scAxis->setLabelFormat(QStringLiteral("%g"));
    c->addAxis(m_ppbAxis, Qt::AlignBottom);
    c->addAxis(m_phAxis, Qt::AlignLeft);
    c->addAxis(m_scAxis, Qt::AlignRight);

    // A series can attach only to axes of its own chart, so the axes are added above and
    // addSeries() comes before attachAxis(). The chart then owns both.
    const auto add = [c, this](QAbstractSeries* series, const QString& name, QValueAxis* y) {
        series->setName(name);
        c->addSeries(series);
        series->attachAxis(m_ppbAxis);
        series->attachAxis(y);
    };
    add(m_phCurve, tr("pH at 25 °C"), m_phAxis);
    add(m_ph25Curve, tr("pH at 25 °C"), m_phAxis);
    add(m_scCurve, tr("SC"), m_scAxis);
    add(m_targetLine, tr("target"), m_phAxis);
    add(m_sampleMarker, tr("sample"), m_phAxis);
    add(m_doseMarker, tr("dose"), m_phAxis);

    setObjectName(QStringLiteral("Dose curve"));
    setAccessibleName(tr("Dose curve: pH and SC against NH3"));
    // The curve and its legend entry start hidden together, the state that refresh() compares
    // against. The entry can be looked up only once the series is in the chart.
    m_ph25Curve->setVisible(false);
    c->legend()->markers(m_ph25Curve).constFirst()->setVisible(false);
    setRenderHint(QPainter::Antialiasing);
    applyTheme();
    connect(&model, &CycleModel::changed, this, &DoseCurveView::refresh);
    refresh();
}

void DoseCurveView::refresh() {
    if (m_model.sampleStale()) {
        return;  // the last curve stays with the last figures
    }
    const CycleModel::Curve& curve = m_model.curve();
    // The axis is the agent's: its whole amount, a blend in its proportions.
    const QString agent = AgentLabel(m_model.agent());
    const QString axis = tr("%1, ppb").arg(agent);
    if (m_ppbAxis->titleText() != axis) {
        m_ppbAxis->setTitleText(axis);
        setAccessibleName(tr("Dose curve: pH and SC against %1").arg(agent));
    }
    m_phCurve->replace(curve.ph);
    m_ph25Curve->replace(curve.ph25);
    m_scCurve->replace(curve.sc);
    const QString phName = tr("pH at %1").arg(korvela::qtshared::Degrees(m_model.temperature()));
    if (m_phCurve->name() != phName) {
        m_phCurve->setName(phName);
    }
    const bool only25 = curve.ph25.isEmpty();
    if (m_ph25Curve->isVisible() == only25) {
        m_ph25Curve->setVisible(!only25);
        chart()->legend()->markers(m_ph25Curve).constFirst()->setVisible(!only25);
    }
    if (curve.sample) {
        m_sampleMarker->replace(QList<QPointF>{*curve.sample});
    } else {
        m_sampleMarker->clear();
    }
    if (curve.target) {
        m_targetLine->replace(QList<QPointF>{{CycleModel::kCurveFromPpb, *curve.target},
                                             {CycleModel::kCurveToPpb, *curve.target}});
    } else {
        m_targetLine->clear();
    }
    if (curve.dose) {
        m_doseMarker->replace(QList<QPointF>{*curve.dose});
    } else {
        m_doseMarker->clear();
    }
    setAxes(curve);
}

void DoseCurveView::setAxes(const CycleModel::Curve& curve) {
    // Each change of an axis lays the whole chart out again, the costliest part
    // of an edit, so the ranges move only in half pH units and nice SC steps.
    double phMin = std::floor(curve.phLow * 2) / 2;
    double phMax = std::ceil(curve.phHigh * 2) / 2;
    // Half a pH unit between ticks, or whole units over a wider range.
    const double interval = phMax - phMin > 3 ? 1.0 : 0.5;
    if (m_phAxis->tickInterval() != interval) {
        m_phAxis->setTickInterval(interval);
    }
    // SC gets as many steps as pH, each a round number, so both share a grid.
    const int steps = static_cast<int>(std::lround((phMax - phMin) / interval));
    const double raw = std::max(curve.scHigh, 1e-3) * 1.05 / steps;
    const double step = korvela::qtshared::NiceStep(raw);
    if (m_scAxis->tickCount() != steps + 1) {
        m_scAxis->setTickCount(steps + 1);
    }
    if (m_scAxis->min() != 0 || m_scAxis->max() != step * steps) {
        m_scAxis->setRange(0, step * steps);
    }
    // The target line is always in view.
    if (curve.target) {
        phMin = std::min(phMin, std::floor(*curve.target * 2) / 2);
        phMax = std::max(phMax, std::ceil(*curve.target * 2) / 2);
    }
    if (m_phAxis->min() != phMin || m_phAxis->max() != phMax) {
        m_phAxis->setRange(phMin, phMax);
    }
}

void DoseCurveView::applyTheme() {
    QChart* c = chart();
    const bool dark = korvela::qtshared::IsDark(this);
    // setTheme() overwrites the series' colours and pens and the background, so it must come
    // before all the settings below.
    c->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    c->setBackgroundBrush(palette().brush(QPalette::Window));
    QPen target(palette().color(QPalette::WindowText), 1, Qt::DashLine);
    m_targetLine->setPen(target);
    QPen curve = m_phCurve->pen();
    curve.setWidthF(2);
    m_phCurve->setPen(curve);
    // The pH at 25 °C dashed and in a shade further from the background: the
    // same water, read at the reference temperature. The dose lies on it, so
    // shares its colour.
    curve.setStyle(Qt::DashLine);
    // Only the local copy of the pen changes here, after the solid curve has taken it.
    curve.setColor(dark ? curve.color().lighter(150) : curve.color().darker(150));
    m_ph25Curve->setPen(curve);
    m_doseMarker->setColor(curve.color());
    for (QScatterSeries* marker : {m_sampleMarker, m_doseMarker}) {
        marker->setMarkerSize(11);
    }
    m_doseMarker->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    fitLegend();
}

QSize DoseCurveView::sizeHint() const {
    constexpr int kWidth = 600;
    constexpr int kHeight = 330;
    // A long legend can push the minimum beyond 600, and the hint then follows it.
    return {std::max(kWidth, minimumWidth()), kHeight};
}

void DoseCurveView::fitLegend() {
    // Wide enough for every name in the legend in the theme's font, the pH
    // curve's at its longest ("pH at 100 °C"): an elided "pH a..." would not
    // tell the two pH curves apart.
    const QFontMetrics metrics(chart()->legend()->font());
    int width = metrics.horizontalAdvance(tr("pH at %1").arg(korvela::qtshared::Degrees(100)));
    // The hidden 25 °C curve counts too, so the minimum stays put when it appears. With a font
    // height of 16, each series adds 48 pixels besides its name.
    for (const QAbstractSeries* series : chart()->series()) {
        if (series != m_phCurve) {
            width += metrics.horizontalAdvance(series->name());
        }
        width += 3 * metrics.height();  // the marker and the spacing
    }
    setMinimumSize(std::max(400, width), 300);
}

void DoseCurveView::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) {
        applyTheme();
    }
}

bool DoseCurveView::save(const QString& path) {
    // Any other suffix, or none, gives a PNG.
    const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    // The callback returns an empty string for success and a reason for failure; save() reports
    // only which of the two it was.
    return korvela::qtshared::SaveDeviceAtomically(
               path,
               [this, svg](QIODevice& device) {
                   if (!svg) {
                       return grab().save(&device, "PNG") ? QString()
                                                          : tr("the picture was not written");
                   }
                   QSvgGenerator generator;
                   generator.setOutputDevice(&device);
                   generator.setSize(size());
                   // The view box matches the size, so widget coordinates map one to one into the
                   // drawing.
                   generator.setViewBox(rect());
                   generator.setTitle(tr("Dose curve"));
                   QPainter painter;
                   if (!painter.begin(&generator)) {
                       return tr("the picture was not written");
                   }
                   render(&painter);
                   // The generator writes the SVG out when painting ends, so end() must run while
                   // the device is still open, and its result counts.
                   return painter.end() ? QString() : tr("the picture was not written");
               })
        .isEmpty();
}
