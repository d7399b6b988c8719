#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <optional>

#include "cycle/chemistry.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QLogValueAxis;
class QScatterSeries;
class QTableWidget;
class QValueAxis;

// The cycle chemistry at a glance: a sample's pH, conductivities and species,
// salts included, the check of an analyser's readings, the ammonia dose for a
// target pH at 25 °C and the dose curve, all recomputed as the user types.
class CycleWindow : public QMainWindow {
    Q_OBJECT

public:
    // Inputs, in keyboard order.
    enum Input {
        Nh3,
        N2h4,
        Co2,
        Temperature,
        Na,
        Cl,
        So4,
        MeasuredSc,
        MeasuredCc,
        MeasuredDcc,
        MeasuredNa,
        MeasuredPh,
        TargetPh
    };
    static constexpr int kInputCount = 13;

    // Results, by their accessible names.
    enum Result {
        Ph,
        Ph25,
        Sc,
        Cc,
        Dcc,
        Nh3FromConductivity,
        Co2FromConductivity,
        ClFromConductivity,
        PhFromConductivity,
        PhShortcut,
        Nh3Dose,
        DosePh,
        DoseSc
    };
    static constexpr int kResultCount = 13;

    // Points of the dose curve, log-spaced over its NH3 axis.
    static constexpr int kCurvePoints = 241;
    static constexpr double kCurveFromPpb = 1;
    static constexpr double kCurveToPpb = 100000;

    explicit CycleWindow(QWidget* parent = nullptr);
    ~CycleWindow() override;

    QLineEdit* input(Input which) const { return m_inputs.at(which).edit; }
    QLineEdit* result(Result which) const { return m_results.at(which); }
    // What is wrong with an input, empty when it is fine.
    QString inputProblem(Input which) const;
    // True while the sample's results are those of an earlier, valid input.
    bool resultsStale() const { return m_stale; }

    // A plain-text account of every figure, as Ctrl+C copies it.
    QString summary() const;
    // The dose chart as a PNG or SVG file, chosen by the name's suffix.
    bool exportPlot(const QString& path) const;
    // The sample as a CSV row under korvela-calc's sample columns.
    bool exportResults(const QString& path) const;

    QChart* chart() const { return m_chart; }
    // The pH at the sample's temperature, and at 25 °C when that differs.
    QLineSeries* phCurve() const { return m_phCurve; }
    QLineSeries* ph25Curve() const { return m_ph25Curve; }
    QLineSeries* scCurve() const { return m_scCurve; }
    QLineSeries* targetLine() const { return m_targetLine; }
    QScatterSeries* doseMarker() const { return m_doseMarker; }
    QScatterSeries* sampleMarker() const { return m_sampleMarker; }

public slots:
    // Works out every figure and the curve from the inputs as they stand.
    void recompute();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct InputField {
        QLineEdit* edit = nullptr;
        QLabel* problem = nullptr;
    };

    void buildMenus();
    void buildInputs(class QVBoxLayout* column, class QHBoxLayout* top, class QHBoxLayout* below);
    void buildSpecies(class QVBoxLayout* column);
    QWidget* buildChart();
    void addInput(class QFormLayout* form, Input which, const QString& label, const QString& name,
                  const QString& placeholder);
    QLineEdit* addResult(class QFormLayout* form, Result which, const QString& label,
                         const QString& name);
    std::optional<double> read(Input which, double fallback, bool required);
    void setProblem(Input which, const QString& problem);
    void setResult(Result which, const QString& text);
    void setStale(bool stale);
    // Shows one result in italics and tells assistive technology it is stale.
    void markStale(Result which, bool stale);
    void updateSample(const korvela::cycle::Amounts& amounts, double temperature);
    void updateCurve(const korvela::cycle::Amounts& amounts, double temperature);
    void updateDose(const korvela::cycle::Amounts& amounts, double temperature);
    void updateCheck(const korvela::cycle::Amounts& amounts);
    // Why a measured pH may disagree: what the CC consists of.
    QString checkExplanation(const korvela::cycle::Measured& measured,
                             const korvela::cycle::ConductivityResult& r) const;
    void applyTheme();
    void copySummary() const;
    void exportPlotDialog();
    void exportResultsDialog();
    void about();
    void restoreSettings();
    void saveSettings() const;

    std::array<InputField, kInputCount> m_inputs{};
    std::array<QLineEdit*, kResultCount> m_results{};
    QLabel* m_phCaption = nullptr;      // "pH at 60 °C", following the temperature
    QLabel* m_dosePhCaption = nullptr;  // likewise for the dosed water
    QTableWidget* m_species = nullptr;
    QLabel* m_staleNote = nullptr;
    QLabel* m_checkNote = nullptr;
    QLabel* m_doseNote = nullptr;
    bool m_stale = false;

    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QLogValueAxis* m_ppbAxis = nullptr;
    QValueAxis* m_phAxis = nullptr;
    QValueAxis* m_scAxis = nullptr;
    QLineSeries* m_phCurve = nullptr;
    QLineSeries* m_ph25Curve = nullptr;
    QLineSeries* m_scCurve = nullptr;
    QLineSeries* m_targetLine = nullptr;
    QScatterSeries* m_doseMarker = nullptr;
    QScatterSeries* m_sampleMarker = nullptr;

    // The last sample that computed, for the summary and the export.
    std::optional<korvela::cycle::SampleResult> m_sample;
    korvela::cycle::Amounts m_amounts;
    double m_temperature = korvela::cycle::kReferenceTemperatureC;
};
