/*
 * Ties one CycleModel to the panels that edit and show it, and turns what the model holds into a
 * summary to copy, a CSV row and a saved plot. Typed text goes from an input box to setInput, and
 * the model's changed signal brings refresh, which puts problems and figures beside or into the
 * boxes. The boxes are reached through m_fields, whose places follow the Input and Result enums.
 * The summary and the CSV row read the model, not the widgets, and mark a sample that has gone
 * stale. Settings are saved on close and read back in the constructor under keys made from object
 * names.
 */
#include "cycleui/cyclewindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "cycleui/checkpanel.h"
#include "cycleui/compensationpanel.h"
#include "cycleui/dosecurveview.h"
#include "cycleui/dosepanel.h"
#include "cycleui/figuretext.h"
#include "cycleui/resultspanel.h"
#include "cycleui/samplepanel.h"
#include "cycleui/speciespanel.h"
#include "qtshared/limitsfile.h"
#include "qtshared/savefile.h"
#include "qtshared/text.h"
#include "table/batch.h"
#include "table/catalogue.h"
#include "table/rows.h"
#include "trendui/trendwindow.h"

namespace cycle = korvela::cycle;
using korvela::csv::FormatPh;
using korvela::qtshared::Degrees;
using korvela::qtshared::Ppb;

// The order of the steps matters: the panels come first, then the changed signal, then the
// remembered settings, and only then the typing connections. The loops below reach through each
// place of m_fields without a null test, so the panels have to have filled them all by then.
CycleWindow::CycleWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CycleWindow"));
    setWindowTitle(QStringLiteral("Cycle Chemistry"));
    buildMenus();

    // The sample and its results on the left; the curve and the species on
    // the right, with the analyser check and the dose under them. Every
    // control is made in reading order, left column first, then the species
    // beside the curve, so the keyboard's order is the creation order Qt
    // keeps by default.
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    // The inner layouts and the panels are made without a parent. Adding each layout to the one
    // above it hands them to the central widget, which then owns and deletes them.
    auto* left = new QVBoxLayout;
    left->addWidget(new SamplePanel(m_model, m_fields));
    left->addWidget(new ResultsPanel(m_model, m_fields));
    left->addStretch();
    auto* species = new SpeciesPanel(m_model);
    m_species = species->table();
    auto* check = new CheckPanel(m_model, m_fields);
    auto* dose = new DosePanel(m_model, m_fields);
    m_curve = new DoseCurveView(m_model);
    // The species and what the analysers' algorithms make of the sample
    // share a place: one is read at a time.
    auto* tables = new QTabWidget;
    tables->setObjectName(QStringLiteral("Tables"));
    tables->addTab(species, tr("&Species"));
    tables->addTab(new CompensationPanel(m_model), tr("Co&mpensation"));
    auto* top = new QHBoxLayout;
    // Stretch 1 against 0 gives the spare width to the curve, while the tables keep the width they
    // ask for.
    top->addWidget(m_curve, 1);
    top->addWidget(tables, 0);
    auto* below = new QHBoxLayout;
    // The spare width is shared 3 to 2, so of 1000 pixels the check gets about 600 and the dose
    // about 400, as far as their minimum sizes allow.
    below->addWidget(check, 3);
    below->addWidget(dose, 2);
    auto* right = new QVBoxLayout;
    right->addLayout(top, 1);
    right->addLayout(below);

    layout->addLayout(left, 0);
    layout->addLayout(right, 1);
    setCentralWidget(central);

    // Connected before the settings are restored, so a change the restore makes in the model
    // already reaches the boxes. refresh uses m_fields, which is why this cannot come before the
    // panels.
    connect(&m_model, &CycleModel::changed, this, &CycleWindow::refresh);
    restoreSettings();
    // Typing is connected after restoreSettings, so filling the boxes there does not send the
    // model one input at a time; it gets them together through setInputs. The index is cast
    // straight to Input, so a box at the wrong place would feed another input.
    for (std::size_t i = 0; i < m_fields.inputs.size(); ++i) {
        QLineEdit* edit = m_fields.inputs.at(i)->edit();
        // Lets eventFilter see Ctrl+C before the line edit takes it for itself.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this,
                [this, i](const QString& text) { m_model.setInput(static_cast<Input>(i), text); });
    }
    for (ResultField* field : m_fields.results) {
        field->installEventFilter(this);
    }
    // Fills the boxes once whatever the restore did, so the first view does not depend on changed
    // having been emitted.
    refresh();
    m_fields.inputs[CycleModel::Nh3]->edit()->setFocus();
}

CycleWindow::~CycleWindow() = default;

// Every box from the model: the reasons beside the inputs, the figures and
// whether they are stale.
void CycleWindow::refresh() {
    // Just the problem is shown here, not the text, which stays as the user typed it. Writing the
    // text back could fire textChanged and lead into setInput again from within its own update.
    for (std::size_t i = 0; i < m_fields.inputs.size(); ++i) {
        m_fields.inputs.at(i)->showProblem(m_model.problem(static_cast<Input>(i)));
    }
    for (std::size_t i = 0; i < m_fields.results.size(); ++i) {
        const auto which = static_cast<Result>(i);
        m_fields.results.at(i)->show(FigureText(which, m_model.figure(which)),
                                     m_model.stale(which));
    }
}

// This accessor and those after it pass on the curve view's own series; the window keeps no copy,
// so the pointers are good no longer than the view is.
QLineSeries* CycleWindow::phCurve() const {
    return m_curve->phCurve();
}
QLineSeries* CycleWindow::ph25Curve() const {
    return m_curve->ph25Curve();
}
QLineSeries* CycleWindow::scCurve() const {
    return m_curve->scCurve();
}
QLineSeries* CycleWindow::targetLine() const {
    return m_curve->targetLine();
}
QScatterSeries* CycleWindow::doseMarker() const {
    return m_curve->doseMarker();
}
QScatterSeries* CycleWindow::sampleMarker() const {
    return m_curve->sampleMarker();
}

// Runs before any panel exists. That works because it only connects actions: their handlers use
// m_curve and the fields when the user picks them, after construction.
void CycleWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open =
        file->addAction(tr("&Open analyser data…"), this, &CycleWindow::openTrendDialog);
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();
    file->addAction(tr("Export &plot…"), this, &CycleWindow::exportPlotDialog);
    file->addAction(tr("Export &results…"), this, &CycleWindow::exportResultsDialog);
    file->addSeparator();
    file->addAction(tr("&Limits…"), this, [this] {
        // When nothing is chosen, the model keeps its limits and the status bar its message.
        if (const auto chosen = korvela::qtshared::ChooseLimits(this)) {
            m_model.setLimits(chosen->limits);
            statusBar()->showMessage(tr("Limits from %1").arg(chosen->path));
        }
    });
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* copy = edit->addAction(tr("&Copy summary"), this, &CycleWindow::copySummary);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works wherever the focus is in the window, but a line edit would claim the same
    // keys first; eventFilter settles which of the two gets them.
    copy->setShortcutContext(Qt::WindowShortcut);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About korvela-cycle"), this, &CycleWindow::about);
}

namespace {

// A figure of the model for the summary, as its box shows it.
QString Shown(const CycleModel& model, CycleModel::Result which) {
    return FigureText(which, model.figure(which));
}

// An input as a number, with the window's decimal point whatever sign was
// typed, so one copied line carries one decimal sign.
QString Typed(const CycleModel& model, CycleModel::Input which) {
    const std::optional<double> value = model.value(which);
    // An input that is empty or wrong gives an empty string, so CheckLine tests the optional
    // readings before it writes their labels.
    return value ? korvela::qtshared::Text(korvela::csv::FormatGeneral(*value)) : QString();
}

QString SpeciesLine(const CycleModel& model, bool ionised) {
    QStringList species;
    for (const CycleModel::SpeciesRow& row : model.species()) {
        if (row.ionised == ionised) {
            const QString name = QString::fromStdString(row.name);
            // An ionised row's name loses its last eight characters, the length of " ionised", and
            // its figure gains a percent sign: "NH3 ionised" is written as "NH3", the figure and "
            // %". The cut is not checked, so each row flagged as ionised must have a name with
            // that ending.
            species << (ionised ? name.chopped(int(std::string_view(" ionised").size())) : name) +
                           QLatin1Char(' ') + SpeciesText(row) +
                           (ionised ? QStringLiteral(" %") : QString());
        }
    }
    return species.join(QStringLiteral(", "));
}

// The figures of the agent's solutes, "NH3 1258 ppb" or "ethanolamine 1048 ppb,
// NH3 209.6 ppb", from the results each stands in.
QString AgentLine(const CycleModel& model, bool dose) {
    QStringList parts;
    const cycle::Agent& agent = model.agent();
    // Only the first count places of order are read; each is an index into Solutes(). The parts
    // come out in the agent's order, not in that of kAgentResults.
    for (std::size_t i = 0; i < agent.count; ++i) {
        const cycle::Solute& solute = cycle::Solutes().at(agent.order.at(i));
        for (const CycleModel::AgentResults& entry : CycleModel::kAgentResults) {
            // The solute's key finds the pair of results it stands in. A solute without an entry
            // in kAgentResults would drop out of the line with no sign, so a new agent solute
            // needs an entry there.
            if (entry.key == solute.key) {
                const CycleModel::Result which = dose ? entry.dose : entry.fromConductivity;
                parts << CycleWindow::tr("%1 %2 ppb")
                             .arg(QString::fromStdString(std::string(solute.name)),
                                  Shown(model, which));
            }
        }
    }
    return parts.join(QStringLiteral(", "));
}

// The analyser check's line: what was measured, and what it comes to.
QString CheckLine(const CycleModel& model) {
    using M = CycleModel;
    QString measured = CycleWindow::tr("SC %1 µS/cm, CC %2 µS/cm")
                           .arg(Typed(model, M::MeasuredSc), Typed(model, M::MeasuredCc));
    if (model.value(M::MeasuredDcc)) {
        measured += CycleWindow::tr(", DCC %1 µS/cm").arg(Typed(model, M::MeasuredDcc));
    }
    if (model.value(M::MeasuredNa)) {
        measured += CycleWindow::tr(", Na %1 ppb").arg(Typed(model, M::MeasuredNa));
    }
    if (model.value(M::MeasuredOrganic)) {
        measured += CycleWindow::tr(", organic acids %1 ppb").arg(Typed(model, M::MeasuredOrganic));
    }
    QString found = CycleWindow::tr("%1, CO2 %2 ppb")
                        .arg(AgentLine(model, false), Shown(model, M::Co2FromConductivity));
    const M::Figure& cl = model.figure(M::ClFromConductivity);
    // Chloride has three cases: not measured is said in words, a known figure is written, and a
    // figure that is neither leaves no trace in the line.
    if (cl.notMeasured) {
        found += CycleWindow::tr(", Cl not measured");
    } else if (cl.known()) {
        found += CycleWindow::tr(", Cl %1 ppb").arg(Shown(model, M::ClFromConductivity));
    }
    found += CycleWindow::tr(", pH %1").arg(Shown(model, M::PhFromConductivity));
    if (model.figure(M::PhShortcut).known()) {
        found += CycleWindow::tr(" (analyser shortcut %1)").arg(Shown(model, M::PhShortcut));
    }
    return CycleWindow::tr("Analyser check: %1 -> %2").arg(measured, found);
}

}  // namespace

QString CycleWindow::summary() const {
    using M = CycleModel;
    QStringList lines;
    lines << QStringLiteral("korvela-cycle");
    // The sample, its amounts and its temperature are those of the last one that computed, which
    // may differ from what the boxes hold now; the sample line then ends in "(stale)".
    const auto& sample = m_model.sample();
    const cycle::Amounts& a = m_model.amounts();
    const double t = m_model.temperature();
    // Ends early with the title and one sentence, as the lines below would have no figures to
    // write.
    if (!sample) {
        lines << tr("No valid sample.");
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // The amines and organic acids where the sample holds them.
    QString further;
    // Starts after the classic solutes, which the sample line names one by one. This relies on
    // Solutes() listing the classic ones first.
    for (std::size_t i = cycle::kClassicSoluteCount; i < cycle::kSoluteCount; ++i) {
        const cycle::Solute& solute = cycle::Solutes().at(i);
        // Each solute record carries a pointer to its own member of Amounts, so the loop needs no
        // list of names. An amount of exactly zero counts as not held.
        if (a.*solute.ppb != 0) {
            further +=
                tr(", %1 %2 ppb")
                    .arg(QString::fromStdString(std::string(solute.name)), Ppb(a.*solute.ppb));
        }
    }
    // All nine texts go in with one arg call, which fills the places in a single pass, so a
    // percent sign inside an inserted text is not taken for another place. An empty seventh or
    // ninth text leaves no gap.
    lines << tr("Sample: NH3 %1 ppb, N2H4 %2 ppb, CO2 %3 ppb, Na %4 ppb, Cl %5 ppb, SO4 %6 ppb%7 "
                "at %8%9")
                 .arg(Ppb(a.nh3Ppb), Ppb(a.n2h4Ppb), Ppb(a.co2Ppb), Ppb(a.naPpb), Ppb(a.clPpb),
                      Ppb(a.so4Ppb), further, Degrees(t),
                      m_model.sampleStale() ? tr(" (stale)") : QString());
    lines << tr("pH at %1: %2").arg(Degrees(t), Shown(m_model, M::Ph));
    lines << tr("pH at 25 °C: %1").arg(Shown(m_model, M::Ph25));
    lines << tr("SC at 25 °C: %1 µS/cm").arg(Shown(m_model, M::Sc));
    lines << tr("CC at 25 °C: %1 µS/cm").arg(Shown(m_model, M::Cc));
    lines << tr("DCC at 25 °C: %1 µS/cm").arg(Shown(m_model, M::Dcc));
    lines << tr("Species at %1, µmol/L: %2").arg(Degrees(t), SpeciesLine(m_model, false));
    lines << tr("Ionised: %1").arg(SpeciesLine(m_model, true));
    // The agent is named only when it is not ammonia, which is also what an empty agent input
    // means.
    if (!m_model.agent().isAmmonia()) {
        lines << tr("Alkalising agent: %1").arg(AgentLabel(m_model.agent()));
    }
    // The pH from the conductivities stands for the whole check: without it neither the check's
    // line nor its note is written.
    const bool checked = m_model.figure(M::PhFromConductivity).known();
    if (checked) {
        lines << CheckLine(m_model);
    }
    if (const QString note = CheckNote(m_model.checkFindings()); !note.isEmpty() && checked) {
        lines << note;
    }
    // Either the dose is written or, when there is none, the model's note in its place; with
    // neither, the summary has no dose line.
    if (m_model.figure(M::DosePh).known()) {
        lines << tr("Dose for pH %1 at 25 °C: %2, pH then at %3: %4, SC %5 µS/cm")
                     .arg(Typed(m_model, M::TargetPh), AgentLine(m_model, true), Degrees(t),
                          Shown(m_model, M::DosePh), Shown(m_model, M::DoseSc));
    } else if (!m_model.doseNote().isEmpty()) {
        lines << tr("Dose: %1").arg(m_model.doseNote());
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CycleWindow::copySummary() const {
    QGuiApplication::clipboard()->setText(summary());
}

bool CycleWindow::exportPlot(const QString& path) const {
    return m_curve->save(path);
}

// Writes the sample as a small CSV text, lets the table runner compute the results from it, and
// saves what the runner gives. The figures are therefore worked out again from the amounts and the
// temperature, not copied from the boxes.
bool CycleWindow::exportResults(const QString& path) const {
    // Without a sample there is no row to write; the caller gets the same false as for a failed
    // save.
    if (!m_model.sample()) {
        return false;
    }
    // The sample as one row of `korvela-calc sample --csv`, written by the
    // command's own runner, so the file joins others column for column.
    namespace table = korvela::table;
    const cycle::Amounts& a = m_model.amounts();
    // The braces set each place to zero, so a place that is not filled below reads as an amount of
    // none.
    table::Values inputs{};
    for (const cycle::Solute& solute : cycle::Solutes()) {
        inputs.at(table::AmountPlace(table::Calculation::Sample, solute).value()) = a.*solute.ppb;
    }
    inputs[table::PlaceOf(table::SampleIn::Temperature)] = m_model.temperature();
    // An amine or organic acid the sample does not hold is no column of it,
    // so that an ammonia plant's row reads as it always has.
    std::vector<std::size_t> written;
    // columns and inputs must run in the same order, as the loops below use one index for both.
    const auto columns = table::InputColumns(table::Calculation::Sample);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!table::IsFurtherAmount(columns[i]) || inputs[i] != 0) {
            written.push_back(i);
        }
    }
    std::string text;
    // The header and the row walk the same list of indices, so leaving a column out removes its
    // name and its number together.
    for (const std::size_t i : written) {
        text += (text.empty() ? "" : ",") + std::string(columns[i].name);
    }
    text += '\n';
    for (const std::size_t i : written) {
        // The comma depends on the column's index, not on its place in written. The row lines up
        // with the header as long as column 0 is written, which holds whenever that column is not
        // a further amount.
        text += (i > 0 ? "," : "") + korvela::csv::FormatGeneral(inputs[i]);
    }
    text += '\n';
    std::istringstream in(text);
    std::ostringstream out;
    std::ostringstream diagnostics;
    table::RunSettings options;
    // Says outright that the numbers just written use a decimal point, since the comma separates
    // the fields here.
    options.decimal = korvela::csv::DecimalSign::Point;
    table::RunCsv(table::Calculation::Sample, in, out, diagnostics, "cycle window", options);
    std::string rows = out.str();
    // What the window shows is the last valid sample's; an input typed since
    // that is not valid is said in the error cell, which is empty otherwise.
    if (m_model.sampleStale() && rows.size() >= 2 && rows.ends_with(",\n")) {
        // Only the newline is taken off; the comma before it opens the empty error cell. A row
        // ending in "7.2," thus gets the message right after that comma, and the newline goes back
        // on. A row whose error cell already holds text does not end in a comma and is left alone.
        rows.pop_back();
        korvela::csv::AppendField(rows, "stale: an input is not valid", ',');
        rows += '\n';
    }
    // The rows are complete in memory before the save begins. The writer returns an empty string
    // because it has no problem of its own to report, and an empty result from the save means
    // success.
    const QString problem = korvela::qtshared::SaveAtomically(path, [&](std::ostream& file) {
        file << rows;
        return QString();
    });
    return problem.isEmpty();
}

// Each call opens a new window. It is a child of this one, so it goes when this one does, and it
// deletes itself when closed; the returned pointer must not be used after that.
TrendWindow* CycleWindow::openTrend(const QString& path) {
    auto* trend = new TrendWindow(this);
    // The flag makes the child a window of its own instead of a widget inside this one. It is set
    // before show because changing window flags hides a widget.
    trend->setWindowFlag(Qt::Window);
    trend->setAttribute(Qt::WA_DeleteOnClose);
    trend->show();
    trend->open(path);
    return trend;
}

void CycleWindow::openTrendDialog() {
    const QString path = TrendWindow::AskForFile(this);
    if (!path.isEmpty()) {
        openTrend(path);
    }
}

void CycleWindow::exportPlotDialog() {
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export plot"), QStringLiteral("dose-curve.png"),
                                     tr("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
    // An empty path means the dialog was cancelled, which is not an error and brings no message.
    if (path.isEmpty()) {
        return;
    }
    if (!exportPlot(path)) {
        QMessageBox::warning(this, windowTitle(), tr("Could not write %1.").arg(path));
    }
}

void CycleWindow::exportResultsDialog() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export results"), QStringLiteral("sample.csv"), tr("CSV file (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    if (!exportResults(path)) {
        QMessageBox::warning(this, windowTitle(), tr("Could not write %1.").arg(path));
    }
}

void CycleWindow::about() {
    QMessageBox::about(
        this, tr("About korvela-cycle"),
        tr("<p><b>korvela-cycle %1</b></p><p>The cycle chemistry of water holding ammonia or "
           "the amines plants condition their water with, hydrazine and carbon dioxide, with "
           "sodium, chloride, sulfate and organic acids: pH, conductivities, species, the "
           "analyser check and the dose of the alkalising agent.</p><p>Free software under the GNU "
           "General Public License, "
           "version 3 or later.</p>")
            .arg(QCoreApplication::applicationVersion()));
}

bool CycleWindow::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C copies the summary unless there is selected text to copy.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit != nullptr && !edit->hasSelectedText() &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            // A line edit accepts this event to keep Ctrl+C for itself. Stopping the event here,
            // before the edit sees it, leaves it unaccepted, so the Copy summary shortcut fires.
            // With text selected the event passes on and the edit copies its selection.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Must run after the panels are in the window and before typing is connected: it needs the boxes,
// and it hands the model all the inputs in one call.
void CycleWindow::restoreSettings() {
    QSettings settings;
    // Fails when no geometry is stored, as on a first start, and the window then takes the size
    // its contents ask for, cut to the screen.
    if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        // Qt opens a window at no more than two thirds of the screen, which
        // would squeeze the curve and the tables; the whole screen is fine.
        resize(sizeHint().boundedTo(screen()->availableSize()));
    }
    std::array<QString, CycleModel::kInputCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        QLineEdit* edit = m_fields.inputs.at(i)->edit();
        // The key comes from the edit's object name, so the names must differ from each other, and
        // renaming a box loses its remembered text. A missing key gives an empty string, which is
        // an empty input.
        texts.at(i) =
            settings.value(QStringLiteral("inputs/%1").arg(edit->objectName())).toString();
        edit->setText(texts.at(i));
    }
    m_model.setInputs(texts);
    const korvela::qtshared::ChosenLimits limits = korvela::qtshared::RememberedLimits();
    m_model.setLimits(limits.limits);
    // The limits are passed to the model in either case; a problem with the remembered ones is
    // only told in the status bar.
    if (!limits.problem.isEmpty()) {
        statusBar()->showMessage(limits.problem);
    }
    // The analysers' compensations, by korvela-calc's word for each.
    for (QComboBox* box : findChildren<QComboBox*>()) {
        if (box->isEditable()) {
            continue;  // an input's, remembered with the inputs
        }
        const QString word =
            settings.value(QStringLiteral("compensation/%1").arg(box->objectName())).toString();
        const int at = box->findData(word);
        // findData gives -1 for a word the box does not offer. Such a word, like a missing one,
        // leaves the box at its present choice.
        if (!word.isEmpty() && at >= 0) {
            box->setCurrentIndex(at);
        }
    }
}

// Mirrors restoreSettings: the keys and the test that skips editable boxes have to stay the same
// in both, or a setting is written and not found again.
void CycleWindow::saveSettings() const {
    QSettings settings;
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    // The text is stored as typed, valid or not, so a half-finished input comes back as it was
    // along with its problem.
    for (const InputField* field : m_fields.inputs) {
        settings.setValue(QStringLiteral("inputs/%1").arg(field->edit()->objectName()),
                          field->edit()->text());
    }
    for (const QComboBox* box : findChildren<QComboBox*>()) {
        if (box->isEditable()) {
            continue;
        }
        // Stores the word behind the choice, not its index or label, so the setting survives a
        // change in the order or wording of the choices.
        settings.setValue(QStringLiteral("compensation/%1").arg(box->objectName()),
                          box->currentData());
    }
}

void CycleWindow::closeEvent(QCloseEvent* event) {
    // Saved while the window still has its geometry and its boxes; the base class handles the
    // close afterwards.
    saveSettings();
    QMainWindow::closeEvent(event);
}
