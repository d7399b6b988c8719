#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qtshared/limitsfile.h"
#include "trend/excursions.h"
#include "trendui/chartstack.h"
#include "trendui/columnmappingdialog.h"
#include "trendui/trendloader.h"

struct ReportContent;
class QDockWidget;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPainter;
class QProgressBar;
class ExcursionsTable;
class QPushButton;
class QTimer;
class RefusedList;
class TimeRange;
class TrendChart;

// Months of analyser data from a historian export or a korvela-calc file: the
// check over every row, run in the background, and drawn over one time axis
// as the measured, calculated and shortcut pH, the deviation against the
// tolerance, the measured conductivities, the CO2 and chloride, and the
// alkalising agent with the sodium, with a summary a screen reader reads.
class TrendWindow : public QMainWindow {
    Q_OBJECT

public:
    using Mapping = ColumnMappingDialog::Mapping;
    // The columns chosen, and the alkalising agent where it was asked with
    // them (korvela-calc's --agent word).
    struct ColumnChoice {
        Mapping columns;
        std::optional<QString> agent;
    };
    // Asked when a file's columns are not named as korvela-calc names them,
    // or another column is proposed; nothing means the user cancelled.
    using ColumnQuestion = std::function<std::optional<ColumnChoice>(
        const QString& fileName, const std::vector<std::string>& header, const Mapping& guess)>;
    // Asked when slashed dates read both ways; Undecided means cancelled.
    using DateQuestion = std::function<korvela::trend::DayOrder(const QString& message)>;
    // Asked when the numbers read with either decimal sign; Undecided means
    // cancelled.
    using DecimalQuestion = std::function<korvela::csv::DecimalSign(const QString& message)>;
    // Asked for the zone of the file's wall clock, given the current one;
    // nothing means cancelled, an empty name the system's zone.
    using ZoneQuestion = std::function<std::optional<QString>(const QString& current)>;
    // Asked for the readings' compensation, given the current word; nothing
    // means cancelled.
    using CompensationQuestion = std::function<std::optional<QString>(const QString& current)>;
    using AgentQuestion = std::function<std::optional<QString>(const QString& current)>;

    explicit TrendWindow(QWidget* parent = nullptr);
    ~TrendWindow() override;

    void open(const QString& path);
    // Asks for a file to open, starting beside `beside` (the file shown),
    // else where the last one was.
    static QString AskForFile(QWidget* parent, const QString& beside = {});
    // Asks again which column is which, and checks the file anew.
    void chooseColumns();
    // Reads the file shown again, as it is now, keeping the view.
    void reload();
    // Reads what the historian appends to the file, every few seconds while
    // on: the charts grow, and a view at the end follows it.
    void setFollowing(bool on);
    bool following() const;
    // How often Follow looks at the file, for a test's sake.
    void setFollowInterval(int milliseconds) { m_followMs = milliseconds; }
    void cancel();
    bool loading() const;
    // How far the measured pH may be from the calculated one and still be
    // ok; checks the open file again.
    void setTolerance(double tolerance);
    // Reads the file's wall-clock times in another zone (an IANA name; empty
    // for the system's), remembered for files with the same header. False,
    // with nothing changed, for a name the tz database does not hold.
    bool setZone(const QString& name);
    // Asks for the zone, and reads the file in it.
    void chooseZone();
    // Undoes the analysers' compensation of the readings (korvela-calc's
    // --compensation word; empty for 25 °C values) at the temperature of the
    // file's temperature_c (or sc_, cc_, dcc_temperature_c) column,
    // remembered for files with the same header. False, with nothing
    // changed, for a word that is none.
    bool setCompensation(const QString& word);
    void chooseCompensation();
    // The plant's alkalising agent, as korvela-calc's --agent takes it;
    // false, and nothing changed, for one it refuses.
    bool setAgent(const QString& word);
    void chooseAgent();

    // Choices that stand for every file opened, over what is remembered for
    // its header and without being remembered: a report made without a
    // display says its columns, zone and agent on its command line. An empty
    // one leaves the remembered choice.
    struct Fixed {
        Mapping columns;
        QString zone;
        QString agent;
    };
    void fix(const Fixed& fixed) { m_fixed = fixed; }
    // The plant's limits and the file they came from (empty: the defaults),
    // for the files opened after.
    void setLimits(const korvela::cycle::Limits& limits, const QString& path);

    // The dialogs, replaced by tests.
    void setColumnQuestion(ColumnQuestion question) { m_askColumns = std::move(question); }
    void setDateQuestion(DateQuestion question) { m_askDates = std::move(question); }
    void setDecimalQuestion(DecimalQuestion question) { m_askDecimal = std::move(question); }
    void setZoneQuestion(ZoneQuestion question) { m_askZone = std::move(question); }
    void setAgentQuestion(AgentQuestion question) { m_askAgent = std::move(question); }
    void setCompensationQuestion(CompensationQuestion question) {
        m_askCompensation = std::move(question);
    }

    QString path() const { return m_path; }
    const TrendLoader* loader() const { return &m_loader; }
    QString summaryText() const;
    QString readOut() const;
    TimeRange* range() const { return m_range; }
    TrendChart* phChart() const { return m_charts->phChart(); }
    TrendChart* deviationChart() const { return m_charts->deviationChart(); }
    TrendChart* speciesChart() const { return m_charts->speciesChart(); }
    TrendChart* conductivityChart() const { return m_charts->conductivityChart(); }
    TrendChart* agentChart() const { return m_charts->agentChart(); }
    // The refused rows by reason, beside the charts while there are any.
    RefusedList* refusedList() const { return m_refusedList; }
    QDockWidget* refusedDock() const { return m_refusedDock; }
    // The excursions, beside the charts while there are any.
    ExcursionsTable* excursionsTable() const { return m_excursionsTable; }
    QDockWidget* excursionsDock() const { return m_excursionsDock; }
    // Shows a stretch on the charts with a little time either side.
    void showStretch(double from, double to);
    // Shows a time on the charts: its stretch of the view, the pointer at
    // it, its figures read out.
    void showTime(double time);
    // Every chart, top to bottom, shown or not.
    std::vector<TrendChart*> charts() const { return m_charts->charts(); }
    // Shows or hides a chart (View → Charts), remembered for files with the
    // same header; the last one shown stays.
    void setChartShown(TrendChart* chart, bool shown) { m_charts->setShown(chart, shown); }
    // The memory the shown file's series and the charts' summaries of them
    // take.
    std::size_t bytesKept() const;
    // The series drawn; null before a file is loaded.
    const korvela::trend::CheckSeries* series() const;

    // The checked table as korvela-calc check writes it; the charts shown as
    // one PNG or SVG, chosen by the name's suffix, under their title and the
    // summary. False, with the reason in
    // `problem`, when it cannot be written.
    bool exportChecked(const QString& path, QString* problem = nullptr) const;
    bool exportCharts(const QString& path) const;
    // The report of the period shown (File → Report): the file, the zone
    // and the period, the summary, the charts, the excursions and the
    // refused rows by reason, as a PDF. The reason where it could not be
    // written, empty when it was.
    QString writeReport(const QString& path) const;
    // The exported charts' title: the file, the period shown with its year,
    // and the zone.
    QString chartsTitle() const;

signals:
    // A load ended: drawn, refused, or cancelled.
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QHBoxLayout* buildSummaryRow();
    QWidget* buildProgressRow();
    // The title line and the summary above the charts in an export.
    int headingHeight() const;
    void paintCharts(QPainter& painter, int headingHeight) const;
    void openDialog();
    std::optional<Mapping> columnsOf(const QString& path, const std::vector<std::string>& header,
                                     const std::vector<std::string>& firstValues);
    void exportCheckedDialog();
    void exportChartsDialog();
    QString askBeside(const QString& title, const QString& ending, const QString& filter);
    void reportDialog();
    void printDialog();
    ReportContent report() const;
    void reportPeriod(ReportContent& content) const;
    void load();
    void showLoaded(const std::shared_ptr<const TrendLoader::Outcome>& outcome);
    // The excursions found again, for the tolerance shown, and listed.
    void logExcursions();
    // +, −, Home and the arrows at once, unless the user is typing.
    void focusFirstChart();
    void showProblem(const QString& message);
    void askDates(const QString& message);
    void askDecimal(const QString& message);
    void showSummary();
    void setSummary(const QString& text);
    void updateReadOut();
    void setLoading(bool loading);
    void followTick();

    TrendLoader m_loader;
    TimeRange* m_range;
    QLabel* m_summary;
    QDoubleSpinBox* m_tolerance;
    QLabel* m_readOut;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QWidget* m_progressRow;
    ChartStack* m_charts = nullptr;
    RefusedList* m_refusedList = nullptr;
    QDockWidget* m_refusedDock = nullptr;
    ExcursionsTable* m_excursionsTable = nullptr;
    // The file's excursions, by the limits and the tolerance shown.
    std::vector<korvela::trend::Excursion> m_excursions;
    QDockWidget* m_excursionsDock = nullptr;
    QAction* m_exportChecked = nullptr;
    QAction* m_exportCharts = nullptr;
    QAction* m_report = nullptr;
    QAction* m_print = nullptr;
    QAction* m_chooseColumns = nullptr;
    QAction* m_chooseZone = nullptr;
    QAction* m_chooseCompensation = nullptr;
    QAction* m_chooseAgent = nullptr;
    QAction* m_reload = nullptr;
    QAction* m_follow = nullptr;
    QTimer* m_followTimer = nullptr;
    // The view to keep over the next load, a reload's: nothing for a new file.
    std::optional<std::pair<double, double>> m_keptView;
    qint64 m_readSize = -1;  // of the file as last read, for Follow
    // A historian appends every few seconds to a minute; reading a large
    // file again takes seconds, so Follow looks no more often than this.
    int m_followMs = 5000;
    bool m_exporting = false;  // a checked table is being written

    QString m_path;
    std::vector<std::string> m_header;
    std::vector<std::string> m_firstValues;  // of each column, shown as the columns are chosen
    TrendLoader::Request m_request;
    // The plant's action levels, as File → Limits chose them.
    korvela::cycle::Limits m_limits = korvela::qtshared::RememberedLimits().limits;
    QString m_limitsPath = korvela::qtshared::RememberedLimits().path;  // empty: the defaults
    std::shared_ptr<const TrendLoader::Outcome> m_outcome;
    ColumnQuestion m_askColumns;
    Fixed m_fixed;
    DateQuestion m_askDates;
    DecimalQuestion m_askDecimal;
    ZoneQuestion m_askZone;
    CompensationQuestion m_askCompensation;
    AgentQuestion m_askAgent;
};
