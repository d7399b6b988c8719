#pragma once

#include <QMainWindow>
#include <QString>

#include "cycleui/cyclemodel.h"
#include "cycleui/fields.h"

class DoseCurveView;
class QLineEdit;
class QLineSeries;
class QScatterSeries;
class QTableWidget;
class TrendWindow;

// The cycle chemistry at a glance: a sample's pH, conductivities and species,
// salts included, the check of an analyser's readings, the ammonia dose for a
// target pH at 25 °C and the dose curve, all recomputed as the user types.
// The window lays out the panels over one model and keeps the menus, the
// summary, the exports and the remembered settings.
class CycleWindow : public QMainWindow {
    Q_OBJECT

public:
    using Input = CycleModel::Input;
    using Result = CycleModel::Result;
    static constexpr int kInputCount = CycleModel::kInputCount;
    static constexpr int kResultCount = CycleModel::kResultCount;
    static constexpr double kCurveFromPpb = CycleModel::kCurveFromPpb;
    static constexpr double kCurveToPpb = CycleModel::kCurveToPpb;

    explicit CycleWindow(QWidget* parent = nullptr);
    ~CycleWindow() override;

    const CycleModel& model() const { return m_model; }
    QLineEdit* input(Input which) const { return m_fields.inputs.at(which)->edit(); }
    QLineEdit* result(Result which) const { return m_fields.results.at(which); }
    // What is wrong with an input, empty when it is fine.
    QString inputProblem(Input which) const { return m_fields.inputs.at(which)->problem(); }
    // True while the sample's results are those of an earlier, valid input.
    bool resultsStale() const { return m_model.sampleStale(); }

    // A plain-text account of every figure, as Ctrl+C copies it.
    QString summary() const;
    // The dose chart as a PNG or SVG file, chosen by the name's suffix.
    bool exportPlot(const QString& path) const;
    // The sample as a CSV row under korvela-calc's sample columns.
    bool exportResults(const QString& path) const;

    // A file of analyser data in a trend window of its own.
    TrendWindow* openTrend(const QString& path);

    QLineSeries* phCurve() const;
    QLineSeries* ph25Curve() const;
    QLineSeries* scCurve() const;
    QLineSeries* targetLine() const;
    QScatterSeries* doseMarker() const;
    QScatterSeries* sampleMarker() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void refresh();
    void copySummary() const;
    void exportPlotDialog();
    void exportResultsDialog();
    void openTrendDialog();
    void about();
    void restoreSettings();
    void saveSettings() const;

    CycleModel m_model;
    Fields m_fields;
    QTableWidget* m_species = nullptr;
    DoseCurveView* m_curve = nullptr;
};
