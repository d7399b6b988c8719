/*
 * Shows a table of pH readings as charts, with an excursion log and a list of refused rows beside
 * them. open() reads only the header, settles the columns and the answers remembered for that
 * header, and fills m_request; load() hands the request to m_loader. The loader answers by
 * signals: showLoaded() puts up the outcome, showProblem() the reason it failed, while askDates()
 * and askDecimal() add an answer to the request and load again. A new zone, compensation, agent or
 * choice of columns means another reading too, but a new tolerance is counted over the outcome
 * kept. The charts point into the series held by m_outcome, so they must let go of it before it is
 * replaced.
 */
#include "trendui/trendwindow.h"
#include "cycle/agent.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <ostream>

#include "csv/numbers.h"
#include "qtshared/compensations.h"
#include "qtshared/limitsfile.h"
#include "qtshared/savefile.h"
#include "qtshared/text.h"
#include "qtshared/vectorstate.h"
#include "table/header.h"
#include "table/proposals.h"
#include "trendui/chartstack.h"
#include "trendui/excursionstable.h"
#include "trendui/exports.h"
#include "trendui/questions.h"
#include "trendui/readout.h"
#include "trendui/refusedlist.h"
#include "trendui/remembered.h"
#include "trendui/report.h"
#include "trendui/timerange.h"
#include "trendui/timeticks.h"
#include "trendui/trendchart.h"
#include "trendui/trendtexts.h"

using korvela::csv::DecimalSign;
using korvela::qtshared::Deviation;
using korvela::trend::CheckSeries;
using korvela::trend::DayOrder;

using namespace korvela::trendui;  // NOLINT(google-build-using-namespace)

// Builds docks, charts, menus and central widget in that order, then connects the loader, since
// each later step uses widgets made by an earlier one.
TrendWindow::TrendWindow(QWidget* parent) : QMainWindow(parent), m_range(new TimeRange(this)) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("Trend"));
    // The refused rows beside the charts, shown when a file has any.
    m_refusedList = new RefusedList;
    m_refusedDock = new QDockWidget(tr("Refused rows"), this);
    m_refusedDock->setObjectName(QStringLiteral("Refused rows dock"));
    m_refusedDock->setWidget(m_refusedList);
    // Both docks start hidden; showLoaded() decides for each file which of them has something to
    // show.
    addDockWidget(Qt::RightDockWidgetArea, m_refusedDock);
    m_refusedDock->hide();
    connect(m_refusedList, &RefusedList::rowChosen, this, &TrendWindow::showTime);
    // The logbook of excursions, on a tab beside the refused rows.
    m_excursionsTable = new ExcursionsTable;
    m_excursionsDock = new QDockWidget(tr("Excursions"), this);
    m_excursionsDock->setObjectName(QStringLiteral("Excursions dock"));
    m_excursionsDock->setWidget(m_excursionsTable);
    addDockWidget(Qt::RightDockWidgetArea, m_excursionsDock);
    // Qt lays the second dock over the first, so the refused rows lie in front here; showLoaded()
    // raises the excursions when there are some.
    tabifyDockWidget(m_excursionsDock, m_refusedDock);
    m_excursionsDock->hide();
    connect(m_excursionsTable, &ExcursionsTable::stretchChosen, this, &TrendWindow::showStretch);
    // The charts before the menus: View → Charts holds each one.
    m_charts = new ChartStack(m_range);
    // The View menu also takes the toggle actions of both docks, so these have to exist by now.
    // The tolerance box and the progress row do not exist yet, and buildMenus() must not touch
    // them.
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(buildSummaryRow());
    layout->addWidget(buildProgressRow());
    layout->addWidget(m_charts, 1);

    m_readOut = new QLabel;
    m_readOut->setObjectName(QStringLiteral("Trend read-out"));
    m_readOut->setAccessibleName(tr("Figures at the pointer"));
    m_readOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Every figure at the pointer, wrapped in two lines of their own: the
    // text neither widens the window nor moves the charts as it changes.
    m_readOut->setWordWrap(true);
    m_readOut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_readOut->setFixedHeight(2 * fontMetrics().lineSpacing() + 2);
    layout->addWidget(m_readOut);
    setCentralWidget(central);
    connect(m_range, &TimeRange::hoverChanged, this, &TrendWindow::updateReadOut);

    // m_progress is made in buildProgressRow(), so this has to come after the layout is filled.
    // The loader counts in the bar's own range of 0 to 1000.
    connect(&m_loader, &TrendLoader::progress, m_progress, &QProgressBar::setValue);
    connect(&m_loader, &TrendLoader::loaded, this, &TrendWindow::showLoaded);
    connect(&m_loader, &TrendLoader::failed, this, &TrendWindow::showProblem);
    connect(&m_loader, &TrendLoader::ambiguousDates, this, &TrendWindow::askDates);
    connect(&m_loader, &TrendLoader::undecidedDecimal, this, &TrendWindow::askDecimal);

    // The questions are kept as callables, so the code that asks them knows no dialog; an empty
    // optional means that the user cancelled. This one reads m_firstValues and m_request.agent
    // when it is called, not now, so both must be set before asking, as columnsOf() does.
    m_askColumns = [this](const QString& fileName, const std::vector<std::string>& header,
                          const Mapping& guess) -> std::optional<ColumnChoice> {
        ColumnMappingDialog dialog(fileName, header, guess, this, m_firstValues, m_request.agent);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return ColumnChoice{dialog.mapping(), dialog.agent()};
    };
    m_askDates = [this](const QString& message) { return AskDayOrder(this, message); };
    m_askDecimal = [this](const QString& message) { return AskDecimalSign(this, message); };
    m_askZone = [this](const QString& current) { return AskZone(this, current); };
    m_askCompensation = [this](const QString& current) { return AskCompensation(this, current); };
    m_askAgent = [this](const QString& current) { return AskAgent(this, current); };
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
    // setValue() clamps to this range and rounds to two decimals, which is why open() reads the
    // tolerance back from the box: a remembered 3 reaches the request as 2.
    m_tolerance->setRange(0.01, 2);
    m_tolerance->setDecimals(2);
    m_tolerance->setSingleStep(0.05);
    m_tolerance->setPrefix(QStringLiteral("± "));
    m_tolerance->setSuffix(tr(" pH"));
    // Until a file says otherwise, the plant's own limits say it.
    m_tolerance->setValue(m_limits.tolerance());
    // Without this, typing 0.15 would pass through 0.1 on the way, and each step would be
    // remembered and counted over the whole series.
    m_tolerance->setKeyboardTracking(false);
    auto* toleranceLabel = new QLabel(tr("&Tolerance:"));
    toleranceLabel->setBuddy(m_tolerance);
    summaryRow->addWidget(toleranceLabel, 0, Qt::AlignTop);
    summaryRow->addWidget(m_tolerance, 0, Qt::AlignTop);
    // Connected after the first setValue(), so that filling the box is not taken for a change of
    // tolerance.
    connect(m_tolerance, &QDoubleSpinBox::valueChanged, this, &TrendWindow::setTolerance);
    return summaryRow;
}

// Bar and button share one widget, so setLoading() shows or hides them together. An export shows
// the row as well, with Cancel disabled.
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

TrendWindow::~TrendWindow() = default;

// Creates the actions once; those that need a file start disabled, and setLoading() alone turns
// them on and off afterwards.
void TrendWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open…"), this, &TrendWindow::openDialog);
    open->setShortcut(QKeySequence::Open);
    m_chooseColumns = file->addAction(tr("Choose &columns…"), this, &TrendWindow::chooseColumns);
    m_reload = file->addAction(tr("&Reload"), this, &TrendWindow::reload);
    m_reload->setShortcut(QKeySequence::Refresh);
    m_follow = file->addAction(tr("&Follow the file"));
    m_follow->setCheckable(true);
    // toggled also fires when code sets the check mark, so setFollowing() blocks the action's
    // signals while it does so.
    connect(m_follow, &QAction::toggled, this, &TrendWindow::setFollowing);
    file->addSeparator();
    m_exportChecked =
        file->addAction(tr("Export &checked table…"), this, &TrendWindow::exportCheckedDialog);
    m_exportCharts = file->addAction(tr("Export c&harts…"), this, &TrendWindow::exportChartsDialog);
    m_report = file->addAction(tr("&Report…"), this, &TrendWindow::reportDialog);
    m_print = file->addAction(tr("&Print…"), this, &TrendWindow::printDialog);
    m_print->setShortcut(QKeySequence::Print);
    // The limits are kept twice: m_limits outlives the request, which open() resets for each file,
    // and m_request.limits serves the file shown. Their tolerance is not put in the box here; the
    // box keeps its value, which logExcursions() lays over them.
    file->addAction(tr("&Limits…"), this, [this] {
        if (const auto chosen = korvela::qtshared::ChooseLimits(this)) {
            m_limits = chosen->limits;
            m_limitsPath = chosen->path;
            m_request.limits = m_limits;
            if (!m_path.isEmpty()) {
                load();
            }
        }
    });
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    m_chooseColumns->setEnabled(false);
    m_reload->setEnabled(false);
    m_follow->setEnabled(false);
    m_exportChecked->setEnabled(false);
    m_exportCharts->setEnabled(false);
    m_report->setEnabled(false);
    m_print->setEnabled(false);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* all = view->addAction(tr("&Whole time"), this, [this] { m_range->showAll(); });
    all->setShortcut(Qt::CTRL | Qt::Key_0);
    QAction* in = view->addAction(tr("Zoom &in"), this, [this] { m_range->zoomIn(); });
    in->setShortcut(QKeySequence::ZoomIn);
    QAction* out = view->addAction(tr("Zoom &out"), this, [this] { m_range->zoomOut(); });
    out->setShortcut(QKeySequence::ZoomOut);
    view->addSeparator();
    m_chooseZone = view->addAction(tr("Time &zone…"), this, &TrendWindow::chooseZone);
    m_chooseZone->setEnabled(false);
    m_chooseCompensation =
        view->addAction(tr("&Compensation…"), this, &TrendWindow::chooseCompensation);
    m_chooseCompensation->setEnabled(false);
    m_chooseAgent = view->addAction(tr("&Alkalising agent…"), this, &TrendWindow::chooseAgent);
    m_chooseAgent->setEnabled(false);
    view->addSeparator();
    m_charts->addMenu(view);
    // Qt keeps a dock's own toggle action in step with the dock, also when the user closes it by
    // its title bar or showLoaded() shows it, so no state is tracked here.
    QAction* excursions = m_excursionsDock->toggleViewAction();
    excursions->setText(tr("E&xcursions"));
    view->addAction(excursions);
    QAction* refused = m_refusedDock->toggleViewAction();
    refused->setText(tr("&Refused rows"));
    view->addAction(refused);
    view->addSeparator();
    // An entry that cannot be chosen: it only tells which mouse gestures the charts take.
    view->addAction(tr("Wheel zooms, drag zooms to a stretch, Shift+drag pans"))->setEnabled(false);
}

// Null until a first file has loaded. The pointer holds only until showLoaded() replaces
// m_outcome, so callers fetch it anew and do not keep it. During a reload it still gives the
// series shown.
const CheckSeries* TrendWindow::series() const {
    return m_outcome ? &m_outcome->series : nullptr;
}

// Counts capacity, not size, since that is what the vectors hold on to. With room for a million
// rows in every column, the times take 8 MB, the ten float columns 40 MB and the states, counted
// at one byte each, 1 MB: 49 MB before the charts add theirs.
std::size_t TrendWindow::bytesKept() const {
    const CheckSeries* s = series();
    if (s == nullptr) {
        return 0;
    }
    std::size_t bytes = s->times.capacity() * sizeof(double);
    for (const auto* figures : {&s->measured, &s->calculated, &s->deviation, &s->co2, &s->cl,
                                &s->sc, &s->cc, &s->dcc, &s->na, &s->agent}) {
        bytes += figures->capacity() * sizeof(float);
    }
    bytes += s->states.capacity();
    return bytes + m_charts->bytesKept();
}

bool TrendWindow::loading() const {
    return m_loader.running();
}

// The button goes grey at once, so a second click does nothing; the row itself stays until
// setLoading() hides it.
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

// Starts in the folder of `beside`, or in the one last used where `beside` is empty. Returns an
// empty path on cancel, and then leaves the remembered folder as it was.
QString TrendWindow::AskForFile(QWidget* parent, const QString& beside) {
    QSettings settings;
    const QString folder = beside.isEmpty()
                               ? settings.value(QStringLiteral("trend/folder")).toString()
                               : QFileInfo(beside).absolutePath();
    QString path = QFileDialog::getOpenFileName(parent, tr("Open analyser data"), folder,
                                                tr("Tables (*.csv *.txt *.tsv);;All files (*)"));
    if (!path.isEmpty()) {
        settings.setValue(QStringLiteral("trend/folder"), QFileInfo(path).absolutePath());
    }
    return path;
}

void TrendWindow::openDialog() {
    const QString path = AskForFile(this, m_path);
    if (!path.isEmpty()) {
        open(path);
    }
}

// Which column holds each reading: fixed, remembered, named as the command
// names them, or asked (with the agent); nothing where the chemist cancelled.
std::optional<TrendWindow::Mapping> TrendWindow::columnsOf(
    const QString& path, const std::vector<std::string>& header,
    const std::vector<std::string>& firstValues) {
    // Fixed columns win over remembered ones, and either skips the question. Where both are empty
    // and asIs holds, the empty mapping itself is returned: the file's own names already serve as
    // the readings' names.
    Mapping mapping = m_fixed.columns.empty() ? RememberedColumns(header) : m_fixed.columns;
    // Proposed from the columns' names and units, for the chemist to
    // confirm; a file that names its readings as the command does is asked
    // only where another of its columns is proposed (a "Temperatur [°C]").
    const Mapping proposed = korvela::table::ProposeCheckColumns(header);
    // all_of is true for an empty proposal, so NamedAsIs() alone decides where nothing was
    // proposed.
    const bool asIs = ColumnMappingDialog::NamedAsIs(header) &&
                      std::all_of(proposed.begin(), proposed.end(),
                                  [](const auto& p) { return p.first == p.second; });
    if (mapping.empty() && !asIs) {
        // Set before the call, because the question put up by default reads both members rather
        // than taking them as arguments.
        m_firstValues = firstValues;
        m_request.agent = Remembered(header, "agent");
        const auto chosen = m_askColumns(QFileInfo(path).fileName(), header, proposed);
        if (!chosen) {
            return std::nullopt;
        }
        mapping = chosen->columns;
        RememberColumns(header, mapping);
        // The agent does not travel in the returned mapping: it is remembered under the header
        // here, and open() reads it back when it builds the request. An empty text stands for
        // ammonia.
        if (chosen->agent) {
            const auto agent = korvela::cycle::ParseAgent(chosen->agent->toStdString());
            // A word not taken is said once the file is shown; ammonia meanwhile.
            Remember(header, "agent",
                     agent && !agent->isAmmonia()
                         ? QString::fromStdString(korvela::cycle::AgentText(*agent))
                         : QString());
            if (!agent) {
                statusBar()->showMessage(QString::fromStdString(agent.refusal().reason) +
                                         tr(": the file is read for ammonia."));
            }
        }
    }
    return mapping;
}

// Reads the header at once and leaves the rows to load(). The path, the header and the outcome
// shown are replaced only after the columns are settled, so a header that cannot be read or a
// cancelled choice leaves them in place.
void TrendWindow::open(const QString& path) {
    m_loader.cancel();
    // Another file is no reload of the one shown, and is not followed.
    m_keptView.reset();
    if (following()) {
        setFollowing(false);
    }
    QString problem;
    std::vector<std::string> firstValues;
    std::vector<std::string> header = TrendLoader::ReadHeader(path, &problem, &firstValues);
    if (!problem.isEmpty()) {
        showProblem(problem);
        return;
    }
    const std::optional<Mapping> mapping = columnsOf(path, header, firstValues);
    if (!mapping) {
        // Where a file is already open the summary is left alone, as it still describes that file.
        if (m_path.isEmpty()) {
            setSummary(tr("%1 was not opened: no columns were chosen.")
                           .arg(QDir::toNativeSeparators(path)));
        }
        // Emitted here too, so that nobody waits for the end of a load that was never started.
        emit finished();
        return;
    }
    m_path = path;
    // A fresh request, so that no answer given for the previous file carries over. Every field the
    // loader needs is filled again below, the limits among them, since this clears those as well.
    m_request = {};
    // A tolerance is a file's, as its other answers are: one widened for a
    // noisy meter must not hide another meter's offset in the next file.
    bool remembered = false;
    // Text that is no number, an empty one included, leaves `remembered` false, and the limits'
    // tolerance is used.
    const double tolerance = Remembered(header, "tolerance").toDouble(&remembered);
    {
        // m_header is still the previous file's here. Unblocked, the change would run
        // setTolerance(), which would remember this file's tolerance under that header.
        const QSignalBlocker quiet(m_tolerance);
        m_tolerance->setValue(remembered ? tolerance : m_limits.tolerance());
    }
    m_request.tolerance = m_tolerance->value();
    m_request.limits = m_limits;
    m_request.path = path;
    m_request.columns = *mapping;
    m_request.slashed = RememberedDates(header);
    m_request.decimal = RememberedDecimal(header);
    m_request.zone = Remembered(header, "zone");
    m_request.compensation = Remembered(header, "compensation");
    m_request.agent = Remembered(header, "agent");
    if (!korvela::cycle::ParseAgent(m_request.agent.toStdString())) {
        m_request.agent.clear();  // a word this version no longer takes: ammonia
    }
    // Fixed answers override remembered ones for this run without being remembered themselves. The
    // zone is replaced before the check below, so a fixed zone the database does not hold is
    // dropped too.
    if (!m_fixed.zone.isEmpty()) {
        m_request.zone = m_fixed.zone;
    }
    if (!m_fixed.agent.isEmpty()) {
        m_request.agent = m_fixed.agent;
    }
    if (!m_request.zone.isEmpty() && !korvela::trend::Zone::Named(m_request.zone.toStdString())) {
        m_request.zone.clear();  // a zone the database no longer holds
    }
    // Moved last, because the lookups above still need `header`; from here on only m_header may be
    // used.
    m_header = std::move(header);
    m_firstValues = std::move(firstValues);
    m_charts->restore(m_header);
    load();
}

// Asks again for the file already open, offering the mapping in use as the guess instead of a
// proposal made from the header.
void TrendWindow::chooseColumns() {
    if (m_path.isEmpty() || m_header.empty()) {
        return;
    }
    const auto chosen = m_askColumns(QFileInfo(m_path).fileName(), m_header, m_request.columns);
    if (!chosen) {
        return;
    }
    RememberColumns(m_header, chosen->columns);
    // Set before setAgent(), which loads by itself: the one load then has both the new columns and
    // the new agent. Should the agent's word be refused, load() below still applies the columns.
    m_request.columns = chosen->columns;
    if (chosen->agent && setAgent(*chosen->agent)) {
        return;  // loaded with it
    }
    load();
}

// Reads the same file with the same request and keeps the stretch in view. Does nothing while a
// load runs.
void TrendWindow::reload() {
    if (m_path.isEmpty() || loading()) {
        return;
    }
    // Without an outcome the range shows nothing worth keeping. showLoaded() takes the kept view
    // up and clears it.
    if (m_outcome) {
        m_keptView = std::pair{m_range->from(), m_range->to()};
    }
    load();
}

// The timer's own state is the answer, so there is no flag to fall out of step; the timer is null
// until following is first switched.
bool TrendWindow::following() const {
    return m_followTimer != nullptr && m_followTimer->isActive();
}

// Reached from the menu and from open(). The timer is made on first use, and the check mark is set
// at the end so that it agrees whichever way the call came.
void TrendWindow::setFollowing(bool on) {
    if (m_followTimer == nullptr) {
        m_followTimer = new QTimer(this);
        connect(m_followTimer, &QTimer::timeout, this, &TrendWindow::followTick);
    }
    if (on) {
        m_followTimer->start(m_followMs);
    } else {
        m_followTimer->stop();
    }
    // Blocked, because the change of the check mark would otherwise call this method again through
    // toggled.
    const QSignalBlocker quiet(m_follow);
    m_follow->setChecked(on);
}

// The file read again once it has grown; a file that shrank or was replaced
// is read again too, as it is now.
void TrendWindow::followTick() {
    // A tick skipped during a load or an export loses nothing, as the next one compares the sizes
    // again.
    if (m_path.isEmpty() || loading() || m_exporting) {
        return;
    }
    // load() notes the new size as it starts, so one change leads to one reload. A file that has
    // gone counts as size 0 in Qt and is likewise tried once, not at every tick.
    const qint64 size = QFileInfo(m_path).size();
    if (size != m_readSize) {
        reload();
    }
}

// Starts a reading with m_request as it stands, so callers change the request first.
// setTolerance() calls this in the middle of a load, and relies on start() to take the place of
// the one running.
void TrendWindow::load() {
    setWindowTitle(tr("%1 – Trend").arg(QFileInfo(m_path).fileName()));
    // Taken before the reading, not after it: if the file grows from 10,000 to 10,200 bytes
    // meanwhile, the next tick sees the difference and reads the new rows. Taken afterwards, the
    // size would match and they would be missed.
    m_readSize = QFileInfo(m_path).size();
    setSummary(tr("Reading %1…").arg(QDir::toNativeSeparators(m_path)));
    m_progress->setValue(0);
    setLoading(true);
    m_loader.start(m_request);
}

// Called by code and by the box. With 0.20 in the box, setTolerance(0.3) finds a difference and
// sets the box; its valueChanged calls back with 0.3, the two agree, and that inner call does the
// work while the outer one returns.
void TrendWindow::setTolerance(double tolerance) {
    if (!m_header.empty()) {
        Remember(m_header, "tolerance", QString::number(tolerance));
    }
    if (m_tolerance->value() != tolerance) {
        m_tolerance->setValue(tolerance);
        return;  // the box's own change comes back here
    }
    m_request.tolerance = tolerance;
    // The running load was started with the old tolerance, so it is begun again with the new one.
    if (loading()) {
        load();
        return;
    }
    // The deviations are kept, so another tolerance is a count over them,
    // not a second reading of the file.
    if (m_outcome) {
        // The excursions are logged before the summary, which gives their number. The docks stay
        // shown or hidden as they are, so that trying out tolerances does not move the window
        // about.
        m_charts->setTolerance(tolerance);
        logExcursions();
        showSummary();
    }
}

// Returns false for an unknown name before anything is changed. Times are placed in a zone as the
// file is read, so a new zone needs another load, where a tolerance does not. An empty name clears
// the choice and is not looked up.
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

// Checks the word first, so a refused one leaves request, memory and charts untouched; a word that
// is taken is remembered under the header and the file read again.
bool TrendWindow::setCompensation(const QString& word) {
    std::string problem;
    const auto how = korvela::table::ReadingCompensationsNamed(word.toStdString(), &problem);
    if (!how) {
        return false;
    }
    // Readings taken as 25 °C values are the file as it stands: no word.
    m_request.compensation = how->any() ? word : QString();
    if (!m_header.empty()) {
        Remember(m_header, "compensation", m_request.compensation);
    }
    if (!m_path.isEmpty()) {
        load();
    }
    return true;
}

// Accepts blanks around the word, and stores the agent as AgentText() writes it rather than as
// typed, so that one agent is kept in one spelling and open() can parse it again.
bool TrendWindow::setAgent(const QString& word) {
    const auto agent = korvela::cycle::ParseAgent(word.trimmed().toStdString());
    if (!agent) {
        return false;
    }
    // Ammonia is the file as the command reads it: no word.
    m_request.agent =
        agent->isAmmonia() ? QString() : QString::fromStdString(korvela::cycle::AgentText(*agent));
    if (!m_header.empty()) {
        Remember(m_header, "agent", m_request.agent);
    }
    if (!m_path.isEmpty()) {
        load();
    }
    return true;
}

// Starts no load, unlike the menu's Limits entry. The limits take effect with the next load, or
// earlier in the excursion log if the tolerance changes.
void TrendWindow::setLimits(const korvela::cycle::Limits& limits, const QString& path) {
    m_limits = limits;
    m_limitsPath = path;
    m_request.limits = limits;
}

void TrendWindow::chooseAgent() {
    const auto chosen = m_askAgent(m_request.agent);
    if (!chosen || setAgent(*chosen)) {
        return;
    }
    // setAgent() tells only that the word was refused, so it is parsed once more for the reason.
    // The test below asks for a refusal only where there is one.
    const auto refused = korvela::cycle::ParseAgent(chosen->toStdString());
    QMessageBox::warning(
        this, tr("Alkalising agent"),
        QString::fromStdString(refused ? std::string() : refused.refusal().reason) +
            QLatin1Char('\n') + tr("The agent stays as it was."));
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
    // The zone named in the message is the one the rows shown were read in, or the system's where
    // nothing has loaded.
    if (!setZone(*chosen)) {
        QMessageBox::warning(
            this, tr("Time zone"),
            tr("There is no time zone \"%1\"; the times stay in %2. A zone is named as "
               "Europe/Berlin, a fixed offset as UTC+01:00.")
                .arg(*chosen,
                     QString::fromStdString(series() ? series()->zone
                                                     : korvela::trend::Zone::System().name())));
    }
}

// Works out each action's state from m_path, m_header, m_outcome and m_exporting, so it has to be
// called after these change; showLoaded() stores the outcome first for that reason. Follow stays
// enabled during a load, so that following can be stopped while a file is being read.
void TrendWindow::setLoading(bool loading) {
    m_progressRow->setVisible(loading || m_exporting);
    m_cancel->setEnabled(loading);
    m_chooseColumns->setEnabled(!loading && !m_header.empty());
    m_reload->setEnabled(!loading && !m_path.isEmpty());
    m_follow->setEnabled(!m_path.isEmpty());
    m_chooseZone->setEnabled(!loading && !m_header.empty());
    m_chooseCompensation->setEnabled(!loading && !m_header.empty());
    m_chooseAgent->setEnabled(!loading && !m_header.empty());
    m_exportChecked->setEnabled(!loading && !m_exporting && m_outcome != nullptr);
    m_exportCharts->setEnabled(!loading && m_outcome != nullptr);
    m_report->setEnabled(!loading && m_outcome != nullptr);
    m_print->setEnabled(!loading && m_outcome != nullptr);
}

// Dates such as 03/04 can be the 3rd of April or the 4th of March. The answer is remembered for
// the header, so the next file with the same columns is not asked about, and the file is then read
// again from its start.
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

// Works as askDates() does. A file may raise both questions in turn; the answer to the first is
// already in m_request when the second comes, so it is not asked twice.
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

// Ends a load that failed or a file that was never begun. m_outcome is left alone, so the charts
// of an earlier file stay in place under the message.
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

// Puts a finished outcome on screen. The order matters: the range gets its zone and ends before
// the charts and tables that use it, and the excursions are found before the dock and the summary
// that depend on them.
void TrendWindow::showLoaded(const std::shared_ptr<const TrendLoader::Outcome>& outcome) {
    // The charts point into the series shown: they let go of it before it
    // goes.
    m_charts->clearSeries();
    m_outcome = outcome;
    const CheckSeries& s = outcome->series;
    // The times are drawn in the zone they were read in, by the same engine.
    m_range->setZone(korvela::trend::Zone::Named(s.zone).value_or(korvela::trend::Zone::Utc()));
    const double gap = korvela::trend::GapStep(s.times);
    const double first = s.times.empty() ? 0 : s.times.front();
    const double last = s.times.empty() ? 0 : s.times.back();
    // Zoomed in no further than a few rows across the whole chart. A reload
    // keeps the view, and a view at the end follows the rows appended.
    const double oldStart = m_range->fullFrom();
    const double oldEnd = m_range->fullTo();
    // This overwrites the full stretch, so the old ends are read just above. A gap step of 600 s
    // gives a narrowest view of 300 s; where the step is not finite, 60 s is used.
    m_range->setFull(first, last, std::isfinite(gap) ? gap / 2 : 60);
    if (m_keptView) {
        const auto [from, to] = *m_keptView;
        // Used once, so that a later load not begun by reload() does not get this view.
        m_keptView.reset();
        // The whole time stays the whole time, grown.
        if (from > oldStart || to < oldEnd) {
            // Say the file ran from 0 to 1000 and now ends at 1200. A view of 800 to 1000 touched
            // the old end and moves by 200, to 1000 to 1200; a view of 300 to 500 did not, and
            // stays where it was.
            const double shift = to >= oldEnd ? last - oldEnd : 0;
            m_range->setView(from + shift, to + shift);
        }
    }

    // The agent's name comes from the request that was loaded, not from m_request, so it fits the
    // figures drawn.
    m_charts->setSeries(
        s,
        QString::fromStdString(korvela::cycle::AgentName(TrendLoader::AgentOf(outcome->request))),
        gap, m_tolerance->value());
    m_refusedList->setRows(s.refused, m_range->zone());
    m_refusedDock->setVisible(s.refused.total > 0);
    logExcursions();
    m_excursionsDock->setVisible(!m_excursions.empty());
    if (!m_excursions.empty()) {
        m_excursionsDock->raise();
    }
    showSummary();
    setLoading(false);
    // The pointer may be resting on a chart, and the row beneath it is now another one.
    updateReadOut();
    focusFirstChart();
    emit finished();
}

// Finds the excursions anew from the series kept, with the tolerance now in the box. Without an
// outcome the log is emptied.
void TrendWindow::logExcursions() {
    m_excursions.clear();
    if (m_outcome) {
        // A copy, so the box's tolerance is laid over the limits without changing those in the
        // request.
        korvela::cycle::Limits limits = m_request.limits;
        limits.setTolerance(m_tolerance->value());
        const CheckSeries& s = m_outcome->series;
        m_excursions = korvela::trend::FindExcursions(s, korvela::trend::GapStep(s.times), limits);
    }
    m_excursionsTable->setExcursions(m_excursions, m_range->zone());
}

void TrendWindow::focusFirstChart() {
    // +, −, Home and the arrows work at once, without a click on a chart
    // first; a field the user is typing in keeps the keys.
    QWidget* focused = QApplication::focusWidget();
    // Only a field inside this window counts as typing here.
    const bool typing = focused != nullptr && isAncestorOf(focused) &&
                        (qobject_cast<QLineEdit*>(focused) != nullptr ||
                         qobject_cast<QAbstractSpinBox*>(focused) != nullptr);
    if (!typing) {
        m_charts->focusFirst();
    }
}

// Needs an outcome and an up-to-date m_excursions, so logExcursions() goes first. That list holds
// the outages along with the events of the water, and the two are counted apart.
void TrendWindow::showSummary() {
    setSummary(SummaryText(*m_outcome, m_tolerance->value(), m_header,
                           korvela::trend::EventCount(m_excursions), Medium::Window,
                           OutageCount(m_excursions)));
}

void TrendWindow::updateReadOut() {
    const double hover = m_range->hover();
    const CheckSeries* s = series();
    // A hover of NaN means that the pointer is on no time. The test for empty times keeps
    // NearestRow() from being asked for a row where there are none.
    if (s == nullptr || s->times.empty() || std::isnan(hover)) {
        m_readOut->setText(QString());
        return;
    }
    m_readOut->setText(ReadOutText(*s, korvela::trend::NearestRow(s->times, hover), m_range->zone(),
                                   QString::fromStdString(korvela::cycle::AgentName(
                                       TrendLoader::AgentOf(m_outcome->request)))));
}

void TrendWindow::showTime(double time) {
    // A view wider than a day shows a day about the time; a narrower one
    // keeps its span.
    constexpr double kDay = 86400;
    // From a view of a week the span becomes 86,400 s, half a day either side of the time; a view
    // of two hours stays two hours, with the time moved to its middle.
    const double span = std::min(m_range->to() - m_range->from(), kDay);
    m_range->setView(time - span / 2, time + span / 2);
    // Sets the hover as if the pointer were there, so the read-out gives the figures nearest the
    // chosen row.
    m_range->setHover(time);
}

void TrendWindow::showStretch(double from, double to) {
    // A tenth of the stretch either side, and half an hour at least, so the
    // readings before and after it are seen.
    const double margin = std::max(0.1 * (to - from), 1800.0);
    m_range->setView(from - margin, to + margin);
    m_range->setHover(from);
}

// A closed window may live on as an object, so the reading is stopped here and not left to the
// destructor.
void TrendWindow::closeEvent(QCloseEvent* event) {
    m_loader.cancel();
    QMainWindow::closeEvent(event);
}
