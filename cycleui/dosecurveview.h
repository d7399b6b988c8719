#pragma once

#include <QtCharts/QChartView>

#include "cycleui/cyclemodel.h"

class QLineSeries;
class QLogValueAxis;
class QScatterSeries;
class QValueAxis;

// pH and SC against the ammonia from 1 to 100,000 ppb, with the sample, the
// target and the dose marked; a sample not at 25 °C shows its pH at its
// temperature and, dashed, at 25 °C, on which the target and the dose lie.
class DoseCurveView : public QChartView {
    Q_OBJECT

public:
    explicit DoseCurveView(const CycleModel& model, QWidget* parent = nullptr);

    // The same whatever the curve holds, so that typing never moves the
    // panels beside it.
    QSize sizeHint() const override;

    QLineSeries* phCurve() const { return m_phCurve; }
    QLineSeries* ph25Curve() const { return m_ph25Curve; }
    QLineSeries* scCurve() const { return m_scCurve; }
    QLineSeries* targetLine() const { return m_targetLine; }
    QScatterSeries* doseMarker() const { return m_doseMarker; }
    QScatterSeries* sampleMarker() const { return m_sampleMarker; }

    // The chart as a PNG or SVG file, chosen by the name's suffix.
    bool save(const QString& path);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyTheme();
    void fitLegend();
    void setAxes(const CycleModel::Curve& curve);

    const CycleModel& m_model;
    QLogValueAxis* m_ppbAxis;
    QValueAxis* m_phAxis;
    QValueAxis* m_scAxis;
    QLineSeries* m_phCurve;
    QLineSeries* m_ph25Curve;
    QLineSeries* m_scCurve;
    QLineSeries* m_targetLine;
    QScatterSeries* m_sampleMarker;
    QScatterSeries* m_doseMarker;
};
