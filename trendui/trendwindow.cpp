#include "trendui/trendwindow.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <streambuf>

#include "csv/numbers.h"
#include "qtshared/compensations.h"
#include "qtshared/savefile.h"
#include "qtshared/text.h"
#include "qtshared/vectorstate.h"
#include "table/header.h"
#include "trendui/timerange.h"
#include "trendui/timeticks.h"
#include "trendui/trendchart.h"

using korvela::trend::CheckSeries;
using korvela::trend::DayOrder;

namespace {

// The remembered answers for files whose header is the same, cell for cell.
QString SettingsKey(const std::vector<std::string>& header) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const std::string& cell : header) {
        hash.addData(QByteArrayView(cell.data(), static_cast<qsizetype>(cell.size())));
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QStringLiteral("trend/") + QString::fromLatin1(hash.result().toHex().left(16));
}

// One plain entry a quantity, so the settings file reads as the mapping.
void RememberColumns(const std::vector<std::string>& header,
                     const ColumnMappingDialog::Mapping& mapping) {
    QSettings settings;
    settings.beginGroup(SettingsKey(header) + QStringLiteral("/columns"));
    settings.remove(QString());
    for (const auto& [name, column] : mapping) {
        settings.setValue(QString::fromStdString(name), QString::fromStdString(column));
    }
}

// What was remembered for the header, if it still fits it.
ColumnMappingDialog::Mapping RememberedColumns(const std::vector<std::string>& header) {
    QSettings settings;
    settings.beginGroup(SettingsKey(header) + QStringLiteral("/columns"));
    ColumnMappingDialog::Mapping mapping;
    for (const QString& name : settings.childKeys()) {
        mapping.emplace(name.toStdString(), settings.value(name).toString().toStdString());
    }
    return ColumnMappingDialog::Fits(mapping, header) ? mapping : ColumnMappingDialog::Mapping();
}

// One plain answer remembered for files with the header: "dates", "decimal"
// or "zone".
void Remember(const std::vector<std::string>& header, const char* what, const QString& value) {
    QSettings().setValue(SettingsKey(header) + QLatin1Char('/') + QLatin1String(what), value);
}

QString Remembered(const std::vector<std::string>& header, const char* what) {
    return QSettings()
        .value(SettingsKey(header) + QLatin1Char('/') + QLatin1String(what))
        .toString();
}

void RememberDates(const std::vector<std::string>& header, DayOrder order) {
    Remember(header, "dates",
             order == DayOrder::DayFirst ? QStringLiteral("day") : QStringLiteral("month"));
}

DayOrder RememberedDates(const std::vector<std::string>& header) {
    const QString dates = Remembered(header, "dates");
    return dates == QLatin1String("day")     ? DayOrder::DayFirst
           : dates == QLatin1String("month") ? DayOrder::MonthFirst
                                             : DayOrder::Undecided;
}

using korvela::csv::DecimalSign;

void RememberDecimal(const std::vector<std::string>& header, DecimalSign sign) {
    Remember(header, "decimal",
             sign == DecimalSign::Comma ? QStringLiteral(",") : QStringLiteral("."));
}

DecimalSign RememberedDecimal(const std::vector<std::string>& header) {
    return korvela::csv::DecimalSignNamed(Remembered(header, "decimal").toStdString());
}

DecimalSign AskDecimalSign(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Question, QObject::tr("Decimal sign"),
                    message + QLatin1Char('.') + QLatin1Char('\n') +
                        QObject::tr("Which decimal sign do the file's numbers carry?"),
                    QMessageBox::Cancel, parent);
    QPushButton* comma = box.addButton(QObject::tr("Decimal &comma (6,449 is six and a half)"),
                                       QMessageBox::AcceptRole);
    QPushButton* point = box.addButton(QObject::tr("Decimal &point (6.449 is six and a half)"),
                                       QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == comma) {
        return DecimalSign::Comma;
    }
    return box.clickedButton() == point ? DecimalSign::Point : DecimalSign::Undecided;
}

std::optional<QString> AskZone(QWidget* parent, const QString& current) {
    QStringList zones;
    zones << QObject::tr("System (%1)")
                 .arg(QString::fromStdString(korvela::trend::Zone::System().name()));
    zones << TrendWindow::OfferedZones().mid(1);
    const qsizetype at = current.isEmpty() ? 0 : zones.indexOf(current);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QObject::tr("Time zone"),
        QObject::tr("The zone the file's clock runs in (times without an offset are read in "
                    "it, and every time is shown in it):"),
        zones, static_cast<int>(std::max<qsizetype>(at, 0)), true, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return chosen == zones.front() ? QString() : chosen.trimmed();
}

// Writes the table of the file shown, with the tolerance shown, checked again
// straight into the file: the same rows, verdicts and summary as on screen,
// and no copy of it in memory. Empty when written; else why not.
QString WriteCheckedTable(const TrendLoader::Outcome& outcome, double tolerance,
                          const QString& path) {
    return korvela::qtshared::SaveAtomically(path, [&](std::ostream& out) {
        // A failed write leaves `why` empty and the stream failed, which
        // the file's own error then explains.
        QString why;
        TrendLoader::WriteChecked(outcome, tolerance, out, &why);
        return why;
    });
}

QString Count(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

using korvela::qtshared::Signed;

// "1 row", "2 rows": a screen reader reads the summary out.
QString Rows(std::uint64_t n) {
    return n == 1 ? QObject::tr("1 row") : QObject::tr("%1 rows").arg(Count(n));
}

// A measured pH with the digits its meter gave, not those a float keeps: the
// trailing zeros of four decimals go, down to the two every meter has.
QString MeasuredPh(double ph) {
    QString text = QString::number(ph, 'f', 4);
    while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) > 3) {
        text.chop(1);
    }
    return text;
}

// Which compensation was undone; or that a temperature column was not used.
QStringList CompensationText(const TrendLoader::Request& request,
                             const std::vector<std::string>& header) {
    if (!request.compensation.isEmpty()) {
        return {TrendWindow::tr("The analysers' %1 compensation was undone at the readings' "
                                "temperature.")
                    .arg(request.compensation)};
    }
    const std::string unused = korvela::table::UnusedTemperature(korvela::table::Calculation::Check,
                                                                 header, request.columns, {});
    if (!unused.empty()) {
        return {TrendWindow::tr("%1 is not used: the readings are taken as 25 °C values (View → "
                                "Compensation says how they were compensated).")
                    .arg(QString::fromStdString(unused))};
    }
    return {};
}

// A night or two names its changes; years of rows would read out two a year,
// so they are counted instead.
QStringList ClockChangeTexts(const std::vector<korvela::trend::ClockChange>& changes,
                             const korvela::trend::Zone& zone, const QString& zoneName) {
    QStringList parts;
    if (changes.size() > 2) {
        const auto back =
            std::count_if(changes.begin(), changes.end(), [](const auto& c) { return c.by < 0; });
        parts << TrendWindow::tr(
                     "The clock changed %1 times in %2, %3 of them back; each "
                     "repeated hour is drawn in the order it was written.")
                     .arg(Count(changes.size()), zoneName, Count(static_cast<std::size_t>(back)));
        return parts;
    }
    for (const korvela::trend::ClockChange& change : changes) {
        const QString by = QString::number(std::abs(change.by) / 3600, 'g', 3);
        const QString at = QString::fromStdString(zone.minutesAt(change));
        parts << (change.by < 0 ? TrendWindow::tr("The clock went back %1 h at %2 %3; the "
                                                  "repeated hour is drawn in the order it was "
                                                  "written.")
                                : TrendWindow::tr("The clock went forward %1 h at %2 %3."))
                     .arg(by, at, zoneName);
    }
    return parts;
}

// The analysers' algorithms in the words of their menus; the answer is
// korvela-calc's word for the one chosen.
std::optional<QString> AskCompensation(QWidget* parent, const QString& current) {
    const QList<korvela::qtshared::CompensationItem> choices =
        korvela::qtshared::CompensationItems();
    const auto currentHow = korvela::cycle::CompensationNamed(current.toStdString());
    QStringList names;
    int at = 0;
    for (const auto& [label, word] : choices) {
        if (korvela::cycle::CompensationNamed(word.toStdString()) ==
            currentHow.value_or(korvela::cycle::Compensation{})) {
            at = static_cast<int>(names.size());
        }
        names << label;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QObject::tr("Compensation"),
        QObject::tr("How did the analysers compensate the readings? It is undone at the "
                    "temperature in temperature_c."),
        names, at, false, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return choices[names.indexOf(chosen)].word;
}

DayOrder AskDayOrder(QWidget* parent, const QString& message) {
    QMessageBox box(
        QMessageBox::Question, QObject::tr("Dates"),
        message + QLatin1Char('.') + QLatin1Char('\n') + QObject::tr("How are they written?"),
        QMessageBox::Cancel, parent);
    QPushButton* day = box.addButton(QObject::tr("&Day first (31/12)"), QMessageBox::AcceptRole);
    QPushButton* month =
        box.addButton(QObject::tr("&Month first (12/31)"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == day) {
        return DayOrder::DayFirst;
    }
    return box.clickedButton() == month ? DayOrder::MonthFirst : DayOrder::Undecided;
}

}  // namespace

TrendWindow::TrendWindow(QWidget* parent) : QMainWindow(parent), m_range(new TimeRange(this)) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("Trend"));
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(buildSummaryRow());
    layout->addWidget(buildProgressRow());
    layout->addWidget(buildCharts(), 1);

    m_readOut = new QLabel;
    m_readOut->setObjectName(QStringLiteral("Trend read-out"));
    m_readOut->setAccessibleName(tr("Figures at the pointer"));
    m_readOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_readOut->setMinimumHeight(fontMetrics().height());
    layout->addWidget(m_readOut);
    setCentralWidget(central);
    connect(m_range, &TimeRange::hoverChanged, this, &TrendWindow::updateReadOut);

    connect(&m_loader, &TrendLoader::progress, m_progress, &QProgressBar::setValue);
    connect(&m_loader, &TrendLoader::loaded, this, &TrendWindow::showLoaded);
    connect(&m_loader, &TrendLoader::failed, this, &TrendWindow::showProblem);
    connect(&m_loader, &TrendLoader::ambiguousDates, this, &TrendWindow::askDates);
    connect(&m_loader, &TrendLoader::undecidedDecimal, this, &TrendWindow::askDecimal);

    m_askColumns = [this](const QString& fileName, const std::vector<std::string>& header,
                          const Mapping& guess) -> std::optional<Mapping> {
        ColumnMappingDialog dialog(fileName, header, guess, this, m_firstValues);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.mapping();
    };
    m_askDates = [this](const QString& message) { return AskDayOrder(this, message); };
    m_askDecimal = [this](const QString& message) { return AskDecimalSign(this, message); };
    m_askZone = [this](const QString& current) { return AskZone(this, current); };
    m_askCompensation = [this](const QString& current) { return AskCompensation(this, current); };
    // At most the screen, which at twice the scale may be smaller than this.
    resize(QSize(1100, 820).boundedTo(screen()->availableSize()));
}

// The summary a screen reader reads, and the tolerance beside it.
QHBoxLayout* TrendWindow::buildSummaryRow() {
    m_summary = new QLabel(tr("Open a historian export or a korvela-calc file with File → Open."));
    m_summary->setObjectName(QStringLiteral("Trend summary"));
    m_summary->setAccessibleName(QStringLiteral("Trend summary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_summary->setFocusPolicy(Qt::StrongFocus);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->addWidget(m_summary, 1);
    // Plants judge their pH meters by their own tolerance; a change checks
    // the file again, so the summary and the checked table agree with it.
    m_tolerance = new QDoubleSpinBox;
    m_tolerance->setObjectName(QStringLiteral("Tolerance"));
    m_tolerance->setAccessibleName(tr("Tolerance, pH"));
    m_tolerance->setRange(0.01, 2);
    m_tolerance->setDecimals(2);
    m_tolerance->setSingleStep(0.05);
    m_tolerance->setPrefix(QStringLiteral("± "));
    m_tolerance->setSuffix(tr(" pH"));
    m_tolerance->setValue(
        QSettings()
            .value(QStringLiteral("trend/tolerance"), korvela::table::kPhTolerance)
            .toDouble());
    m_tolerance->setKeyboardTracking(false);
    auto* toleranceLabel = new QLabel(tr("&Tolerance:"));
    toleranceLabel->setBuddy(m_tolerance);
    summaryRow->addWidget(toleranceLabel, 0, Qt::AlignTop);
    summaryRow->addWidget(m_tolerance, 0, Qt::AlignTop);
    connect(m_tolerance, &QDoubleSpinBox::valueChanged, this, &TrendWindow::setTolerance);
    return summaryRow;
}

QWidget* TrendWindow::buildProgressRow() {
    m_progressRow = new QWidget;
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar;
    m_progress->setAccessibleName(tr("Reading the file"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_cancel = new QPushButton(tr("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &TrendWindow::cancel);
    progressLayout->addWidget(m_progress, 1);
    progressLayout->addWidget(m_cancel);
    m_progressRow->hide();
    return m_progressRow;
}

// Three charts on one time axis, labelled only under the lowest.
QWidget* TrendWindow::buildCharts() {
    m_charts = new QWidget;
    m_charts->setObjectName(QStringLiteral("charts"));
    auto* charts = new QVBoxLayout(m_charts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(2);
    m_ph = new TrendChart(QStringLiteral("pH over time"), tr("pH at 25 °C"), m_range);
    m_deviation = new TrendChart(QStringLiteral("Deviation over time"),
                                 tr("measured − calculated pH"), m_range);
    m_species = new TrendChart(QStringLiteral("CO2 and chloride over time"), tr("ppb"), m_range);
    m_ph->setTimeLabels(false);
    m_deviation->setTimeLabels(false);
    charts->addWidget(m_ph, 1);
    charts->addWidget(m_deviation, 1);
    charts->addWidget(m_species, 1);
    return m_charts;
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open…"), this, &TrendWindow::openDialog);
    open->setShortcut(QKeySequence::Open);
    m_chooseColumns = file->addAction(tr("Choose &columns…"), this, &TrendWindow::chooseColumns);
    file->addSeparator();
    m_exportChecked =
        file->addAction(tr("Export &checked table…"), this, &TrendWindow::exportCheckedDialog);
    m_exportCharts = file->addAction(tr("Export c&harts…"), this, &TrendWindow::exportChartsDialog);
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    m_chooseColumns->setEnabled(false);
    m_exportChecked->setEnabled(false);
    m_exportCharts->setEnabled(false);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* all = view->addAction(tr("&Whole time"), this, [this] { m_range->showAll(); });
    all->setShortcut(Qt::CTRL | Qt::Key_0);
    QAction* in = view->addAction(tr("Zoom &in"), this, [this] { m_range->zoom(0.5); });
    in->setShortcut(QKeySequence::ZoomIn);
    QAction* out = view->addAction(tr("Zoom &out"), this, [this] { m_range->zoom(2); });
    out->setShortcut(QKeySequence::ZoomOut);
    view->addSeparator();
    m_chooseZone = view->addAction(tr("Time &zone…"), this, &TrendWindow::chooseZone);
    m_chooseZone->setEnabled(false);
    m_chooseCompensation =
        view->addAction(tr("&Compensation…"), this, &TrendWindow::chooseCompensation);
    m_chooseCompensation->setEnabled(false);
    view->addSeparator();
    view->addAction(tr("Wheel zooms, drag zooms to a stretch, Shift+drag pans"))->setEnabled(false);
}

const CheckSeries* TrendWindow::series() const {
    return m_outcome ? &m_outcome->series : nullptr;
}

std::size_t TrendWindow::bytesKept() const {
    const CheckSeries* s = series();
    if (s == nullptr) {
        return 0;
    }
    std::size_t bytes =
        s->times.capacity() * sizeof(double) + s->deviation.capacity() * sizeof(double);
    for (const auto* figures : {&s->measured, &s->calculated, &s->shortcut, &s->co2, &s->cl}) {
        bytes += figures->capacity() * sizeof(float);
    }
    return bytes + m_ph->bytesKept() + m_deviation->bytesKept() + m_species->bytesKept();
}

bool TrendWindow::loading() const {
    return m_loader.running();
}

void TrendWindow::cancel() {
    m_loader.cancel();
    m_cancel->setEnabled(false);
}

QString TrendWindow::summaryText() const {
    return m_summary->text();
}

QString TrendWindow::readOut() const {
    return m_readOut->text();
}

QString TrendWindow::AskForFile(QWidget* parent) {
    QSettings settings;
    QString path = QFileDialog::getOpenFileName(
        parent, tr("Open analyser data"), settings.value(QStringLiteral("trend/folder")).toString(),
        tr("Tables (*.csv *.txt *.tsv);;All files (*)"));
    if (!path.isEmpty()) {
        settings.setValue(QStringLiteral("trend/folder"), QFileInfo(path).absolutePath());
    }
    return path;
}

void TrendWindow::openDialog() {
    const QString path = AskForFile(this);
    if (!path.isEmpty()) {
        open(path);
    }
}

void TrendWindow::open(const QString& path) {
    m_loader.cancel();
    QString problem;
    std::vector<std::string> firstValues;
    std::vector<std::string> header = TrendLoader::ReadHeader(path, &problem, &firstValues);
    if (!problem.isEmpty()) {
        showProblem(problem);
        return;
    }
    Mapping mapping = RememberedColumns(header);
    const bool asIs = ColumnMappingDialog::NamedAsIs(header);
    if (mapping.empty() && !asIs) {
        m_firstValues = firstValues;
        const auto chosen = m_askColumns(QFileInfo(path).fileName(), header, {});
        if (!chosen) {
            if (m_path.isEmpty()) {
                setSummary(tr("%1 was not opened: no columns were chosen.")
                               .arg(QDir::toNativeSeparators(path)));
            }
            emit finished();
            return;
        }
        mapping = *chosen;
        RememberColumns(header, mapping);
    }
    m_path = path;
    m_request = {};
    m_request.tolerance = m_tolerance->value();
    m_request.path = path;
    m_request.columns = mapping;
    m_request.slashed = RememberedDates(header);
    m_request.decimal = RememberedDecimal(header);
    m_request.zone = Remembered(header, "zone");
    m_request.compensation = Remembered(header, "compensation");
    if (!m_request.zone.isEmpty() && !korvela::trend::Zone::Named(m_request.zone.toStdString())) {
        m_request.zone.clear();  // a zone the database no longer holds
    }
    m_header = std::move(header);
    m_firstValues = std::move(firstValues);
    load();
}

void TrendWindow::chooseColumns() {
    if (m_path.isEmpty() || m_header.empty()) {
        return;
    }
    const auto chosen = m_askColumns(QFileInfo(m_path).fileName(), m_header, m_request.columns);
    if (!chosen) {
        return;
    }
    RememberColumns(m_header, *chosen);
    m_request.columns = *chosen;
    load();
}

void TrendWindow::load() {
    setWindowTitle(tr("%1 – Trend").arg(QFileInfo(m_path).fileName()));
    setSummary(tr("Reading %1…").arg(QDir::toNativeSeparators(m_path)));
    m_progress->setValue(0);
    setLoading(true);
    m_loader.start(m_request);
}

void TrendWindow::setTolerance(double tolerance) {
    QSettings().setValue(QStringLiteral("trend/tolerance"), tolerance);
    if (m_tolerance->value() != tolerance) {
        m_tolerance->setValue(tolerance);
        return;  // the box's own change comes back here
    }
    m_request.tolerance = tolerance;
    if (loading()) {
        load();
        return;
    }
    // The deviations are kept, so another tolerance is a count over them,
    // not a second reading of the file.
    if (m_outcome) {
        m_deviation->setBand(tolerance);
        showSummary();
    }
}

bool TrendWindow::setZone(const QString& name) {
    if (!name.isEmpty() && !korvela::trend::Zone::Named(name.toStdString())) {
        return false;
    }
    m_request.zone = name;
    if (!m_header.empty()) {
        Remember(m_header, "zone", name);
    }
    if (!m_path.isEmpty()) {
        load();
    }
    return true;
}

bool TrendWindow::setCompensation(const QString& word) {
    std::string problem;
    if (!korvela::table::ReadingCompensationsNamed(word.toStdString(), &problem)) {
        return false;
    }
    m_request.compensation = word == QLatin1String("25") ? QString() : word;
    if (!m_header.empty()) {
        Remember(m_header, "compensation", m_request.compensation);
    }
    if (!m_path.isEmpty()) {
        load();
    }
    return true;
}

void TrendWindow::chooseCompensation() {
    const auto chosen = m_askCompensation(m_request.compensation);
    if (chosen && !setCompensation(*chosen)) {
        QMessageBox::warning(
            this, tr("Compensation"),
            tr("\"%1\" is no compensation; the readings stay as they were.").arg(*chosen));
    }
}

void TrendWindow::chooseZone() {
    const auto chosen = m_askZone(m_request.zone);
    if (!chosen) {
        return;
    }
    if (!setZone(*chosen)) {
        QMessageBox::warning(
            this, tr("Time zone"),
            tr("There is no time zone \"%1\"; the times stay in %2.")
                .arg(*chosen,
                     QString::fromStdString(series() ? series()->zone
                                                     : korvela::trend::Zone::System().name())));
    }
}

void TrendWindow::setLoading(bool loading) {
    m_progressRow->setVisible(loading || m_exporting);
    m_cancel->setEnabled(loading);
    m_chooseColumns->setEnabled(!loading && !m_header.empty());
    m_chooseZone->setEnabled(!loading && !m_header.empty());
    m_chooseCompensation->setEnabled(!loading && !m_header.empty());
    m_exportChecked->setEnabled(!loading && !m_exporting && m_outcome != nullptr);
    m_exportCharts->setEnabled(!loading && m_outcome != nullptr);
}

void TrendWindow::askDates(const QString& message) {
    const DayOrder order = m_askDates(message);
    if (order == DayOrder::Undecided) {
        showProblem(message + tr("; not opened."));
        return;
    }
    RememberDates(m_header, order);
    m_request.slashed = order;
    load();
}

void TrendWindow::askDecimal(const QString& message) {
    const DecimalSign sign = m_askDecimal(message);
    if (sign == DecimalSign::Undecided) {
        showProblem(message + tr("; not opened."));
        return;
    }
    RememberDecimal(m_header, sign);
    m_request.decimal = sign;
    load();
}

void TrendWindow::showProblem(const QString& message) {
    setLoading(false);
    setSummary(tr("Could not open the file: %1").arg(message));
    emit finished();
}

void TrendWindow::setSummary(const QString& text) {
    m_summary->setText(text);
    // The label keeps its name, so the news goes out as its description too.
    m_summary->setAccessibleDescription(text);
}

void TrendWindow::showLoaded(const std::shared_ptr<const TrendLoader::Outcome>& outcome) {
    // The charts point into the series shown: they let go of it before it
    // goes.
    for (TrendChart* chart : {m_ph, m_deviation, m_species}) {
        chart->clearSeries();
    }
    m_outcome = outcome;
    const CheckSeries& s = outcome->series;
    // The times are drawn in the zone they were read in, by the same engine.
    m_range->setZone(korvela::trend::Zone::Named(s.zone).value_or(korvela::trend::Zone::Utc()));
    const double gap = korvela::trend::GapStep(s.times);
    const double first = s.times.empty() ? 0 : s.times.front();
    const double last = s.times.empty() ? 0 : s.times.back();
    // Zoomed in no further than a few rows across the whole chart.
    m_range->setFull(first, last, std::isfinite(gap) ? gap / 2 : 60);

    m_ph->setSeries(
        s.times,
        {{tr("measured"), s.measured, QColor(0x1f, 0x5f, 0xbf), QColor(0x7f, 0xb0, 0xff)},
         {tr("calculated"), s.calculated, QColor(0xd9, 0x48, 0x0f), QColor(0xff, 0xa9, 0x4d)},
         {tr("shortcut"), s.shortcut, QColor(0x2b, 0x8a, 0x3e), QColor(0x8c, 0xe9, 0x9a)}},
        gap);
    m_deviation->setSeries(
        s.times,
        {{tr("deviation"), {}, QColor(0x70, 0x48, 0xe8), QColor(0xb1, 0x97, 0xfc), s.deviation}},
        gap);
    m_deviation->setBand(m_tolerance->value());
    m_species->setSeries(s.times,
                         {{tr("CO2"), s.co2, QColor(0x0b, 0x72, 0x85), QColor(0x66, 0xd9, 0xe8)},
                          {tr("Cl"), s.cl, QColor(0xc2, 0x25, 0x5c), QColor(0xf7, 0x83, 0xac)}},
                         gap);
    showSummary();
    setLoading(false);
    updateReadOut();
    emit finished();
}

void TrendWindow::showSummary() {
    const TrendLoader::Outcome& outcome = *m_outcome;
    const CheckSeries& s = outcome.series;
    const auto& sum = s.summary;
    const double tolerance = m_tolerance->value();
    const korvela::trend::Zone zone =
        korvela::trend::Zone::Named(s.zone).value_or(korvela::trend::Zone::Utc());
    const QString zoneName = QString::fromStdString(s.zone);
    QStringList parts;
    parts << tr("%1: %2 read, %3 computed, %4 missing, %5 refused.")
                 .arg(QFileInfo(outcome.request.path).fileName(), Rows(sum.rows),
                      Count(sum.computed()), Count(sum.missing), Count(sum.failed));
    if (sum.unsolved > 0) {
        parts << tr("%1 could not be solved: an internal error, named in the checked table; "
                    "please report it.")
                     .arg(Rows(sum.unsolved));
    }
    if (!s.times.empty()) {
        parts << tr("From %1 to %2 %3.")
                     .arg(QString::fromStdString(zone.minutes(s.times.front())),
                          QString::fromStdString(zone.minutes(s.times.back())), zoneName);
    }
    parts << ClockChangeTexts(s.clockChanges, zone, zoneName);
    if (sum.checked == 0) {
        parts << tr("No measured pH, so no deviation.");
    } else {
        const korvela::trend::Outside outside =
            tolerance == outcome.tolerance ? korvela::trend::Outside{sum.high, sum.low}
                                           : korvela::trend::CountOutside(s.deviation, tolerance);
        parts << tr("Median deviation %1 pH (95th percentile %2).")
                     .arg(Signed(sum.medianDeviation, 3), Signed(sum.deviation95, 3));
        const QString checked =
            sum.checked == 1 ? tr("1 checked row") : tr("%1 checked rows").arg(Count(sum.checked));
        parts << tr("Outside ±%1 pH: %2 of %3 (%4 high, %5 low).")
                     .arg(QString::number(tolerance), Count(outside.high + outside.low), checked,
                          Count(outside.high), Count(outside.low));
    }
    if (s.withoutDcc > 0) {
        parts << (s.withoutDcc == 1 ? tr("1 row has no DCC: its CC was taken as CO2 alone, and "
                                         "its chloride is not known.")
                                    : tr("%1 rows have no DCC: their CC was taken as CO2 alone, "
                                         "and their chloride is not known.")
                                          .arg(Count(s.withoutDcc)));
    }
    if (sum.failed > 0) {
        parts << tr("The checked table names why each refused row was refused.");
    }
    if (s.undated > 0) {
        const QString column = QString::fromStdString(s.timeColumn);
        parts << (s.undated == 1 ? tr("1 row without a date in %1 is not drawn.").arg(column)
                                 : tr("%1 rows without a date in %2 are not drawn.")
                                       .arg(Count(s.undated), column));
    }
    parts << CompensationText(outcome.request, m_header);
    if (s.reordered) {
        parts << tr("The rows were not in time order; they are drawn in time order.");
    }
    if (sum.cancelled) {
        parts << tr("Cancelled: only the rows read until then are shown.");
    }
    if (outcome.changed) {
        parts << tr(
            "The file changed while it was read; open it again for the figures as they "
            "are now.");
    }
    setSummary(parts.join(QLatin1Char(' ')));
}

void TrendWindow::updateReadOut() {
    const double hover = m_range->hover();
    const CheckSeries* s = series();
    if (s == nullptr || s->times.empty() || std::isnan(hover)) {
        m_readOut->setText(QString());
        return;
    }
    const std::size_t row = korvela::trend::NearestRow(s->times, hover);
    using korvela::qtshared::Ppb;
    using korvela::qtshared::Text;
    const auto ph = [](double v) {
        return std::isnan(v) ? QStringLiteral("–") : Text(korvela::csv::FormatPh(v));
    };
    const auto ppb = [](double v) {
        return std::isnan(v) ? QStringLiteral("–") : korvela::qtshared::PpbFromConductivity(v);
    };
    // A row computed without a DCC has no chloride: not measured, not none.
    const bool computed = !std::isnan(s->calculated[row]);
    const QString cl = computed && std::isnan(s->cl[row]) ? tr("Cl not measured")
                                                          : tr("Cl %1 ppb").arg(ppb(s->cl[row]));
    m_readOut->setText(
        tr("%1   measured pH %2   calculated %3   shortcut %4   deviation %5   CO2 %6 ppb   %7")
            .arg(TimeText(s->times[row], m_range->zone()) + QLatin1Char(' ') +
                     QString::fromStdString(m_range->zone().name()),
                 std::isnan(s->measured[row]) ? QStringLiteral("–") : MeasuredPh(s->measured[row]),
                 ph(s->calculated[row]), ph(s->shortcut[row]),
                 std::isnan(s->deviation[row]) ? QStringLiteral("–") : Signed(s->deviation[row], 4),
                 ppb(s->co2[row]), cl));
}

bool TrendWindow::exportChecked(const QString& path, QString* problem) const {
    const QString why = m_outcome ? WriteCheckedTable(*m_outcome, m_tolerance->value(), path)
                                  : tr("There is no checked table yet.");
    if (problem != nullptr) {
        *problem = why;
    }
    return why.isEmpty();
}

QStringList TrendWindow::OfferedZones() {
    // The zones the file's times are read in, and drawn in, by one engine.
    QStringList zones{QString()};
    for (const std::string& name : korvela::trend::Zone::Names()) {
        zones << QString::fromStdString(name);
    }
    return zones;
}

QString TrendWindow::chartsTitle() const {
    const korvela::trend::Zone& zone = m_range->zone();
    const auto at = [&zone](double time) { return MinuteText(time, zone); };
    return tr("%1: %2 to %3 %4")
        .arg(QFileInfo(m_path).fileName(), at(m_range->from()), at(m_range->to()),
             QString::fromStdString(zone.name()));
}

// The three charts under a title line that says whose they are and when, so
// a picture pasted into a report still tells.
void TrendWindow::paintCharts(QPainter& painter, int titleHeight) const {
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(8, 0, m_charts->width() - 16, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, chartsTitle());
    m_charts->render(&painter, QPoint(0, titleHeight));
}

bool TrendWindow::exportCharts(const QString& path) const {
    const int titleHeight = fontMetrics().height() * 2;
    const QSize size(m_charts->width(), m_charts->height() + titleHeight);
    const bool svg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    const QString notWritten = tr("the picture was not written");
    return korvela::qtshared::SaveDeviceAtomically(
               path,
               [&](QIODevice& device) {
                   if (svg) {
                       QSvgGenerator generator;
                       generator.setOutputDevice(&device);
                       generator.setSize(size);
                       generator.setViewBox(QRect(QPoint(0, 0), size));
                       generator.setTitle(chartsTitle());
                       QPainter painter;
                       if (!painter.begin(&generator)) {
                           return notWritten;
                       }
                       painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
                       paintCharts(painter, titleHeight);
                       return painter.end() ? QString() : notWritten;
                   }
                   // Twice the screen's pixels, so the picture stays sharp in
                   // a report.
                   const qreal scale = 2;
                   QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
                   image.setDevicePixelRatio(scale);
                   image.fill(palette().color(QPalette::Base));
                   {
                       QPainter painter(&image);
                       paintCharts(painter, titleHeight);
                   }
                   // The picture's format by its name, as QImage::save takes it.
                   QByteArray format = QFileInfo(path).suffix().toLatin1();
                   if (format.isEmpty()) {
                       format = "PNG";
                   }
                   return image.save(&device, format.constData()) ? QString() : notWritten;
               })
        .isEmpty();
}

void TrendWindow::exportCheckedDialog() {
    if (!m_outcome) {
        return;
    }
    // Named after the file whose table it is, the one shown.
    const QString suggested =
        QFileInfo(m_outcome->request.path).completeBaseName() + QStringLiteral("-checked.csv");
    const QString path = QFileDialog::getSaveFileName(this, tr("Export checked table"), suggested,
                                                      tr("CSV file (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    // Checking a year of rows again takes seconds: on a thread of the pool,
    // with the window answering and the outcome kept alive for it.
    m_exportChecked->setEnabled(false);
    m_exporting = true;
    m_progressRow->show();
    m_progress->setRange(0, 0);
    m_cancel->hide();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        m_exporting = false;
        m_progress->setRange(0, 1000);
        m_cancel->show();
        setLoading(loading());
        const QString problem = watcher->result();
        if (!problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("Could not write %1: %2").arg(path, problem));
        }
    });
    watcher->setFuture(
        QtConcurrent::run([outcome = m_outcome, tolerance = m_tolerance->value(), path] {
            korvela::qtshared::CleanVectorState();
            return WriteCheckedTable(*outcome, tolerance, path);
        }));
}

void TrendWindow::exportChartsDialog() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export charts"), QFileInfo(m_path).completeBaseName() + QStringLiteral(".png"),
        tr("PNG image (*.png);;SVG drawing (*.svg)"));
    if (path.isEmpty()) {
        return;
    }
    if (!exportCharts(path)) {
        QMessageBox::warning(this, windowTitle(), tr("Could not write %1.").arg(path));
    }
}

void TrendWindow::closeEvent(QCloseEvent* event) {
    m_loader.cancel();
    QMainWindow::closeEvent(event);
}
