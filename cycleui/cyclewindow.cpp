#include "cycleui/cyclewindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "table/batch.h"
#include "table/csv.h"
#include "table/numbers.h"

namespace cycle = korvela::cycle;
using korvela::table::FormatPh;
using korvela::table::FormatSignificant;

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QString Ppb(double value) {
    return Text(FormatSignificant(value, 4));
}

QString Degrees(double temperature) {
    return Text(korvela::table::FormatGeneral(temperature)) + QStringLiteral(" °C");
}

// A pH that is off by more than this from what the conductivities imply is
// worth a look at the instruments.
constexpr double kPhTolerance = 0.1;

const char* const kSpeciesNames[] = {"H+",     "OH-", "NH4+", "N2H5+", "HCO3-",
                                     "CO3 2-", "Na+", "Cl-",  "SO4 2-"};
constexpr int kSpeciesCount = 9;
const char* const kIonisedNames[] = {"NH3 ionised", "N2H4 ionised", "CO2 ionised"};

}  // namespace

CycleWindow::CycleWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CycleWindow"));
    setWindowTitle(QStringLiteral("Cycle Chemistry"));
    buildMenus();

    // The sample and its results on the left; the curve on the right, with
    // the analyser check and the dose under it.
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* below = new QHBoxLayout;
    buildInputs(left, top, below);
    left->addStretch();
    top->insertWidget(0, buildChart(), 1);
    right->addLayout(top, 1);
    right->addLayout(below);
    layout->addLayout(left, 0);
    layout->addLayout(right, 1);
    setCentralWidget(central);

    // Every control is made in reading order, left column first, then the
    // species beside the curve, so the keyboard's order is the creation order
    // Qt keeps by default.
    restoreSettings();
    applyTheme();
    recompute();
    for (const InputField& field : m_inputs) {
        connect(field.edit, &QLineEdit::textChanged, this, &CycleWindow::recompute);
    }
    m_inputs[Nh3].edit->setFocus();
}

CycleWindow::~CycleWindow() = default;

void CycleWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("Export &plot…"), this, &CycleWindow::exportPlotDialog);
    file->addAction(tr("Export &results…"), this, &CycleWindow::exportResultsDialog);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* copy = edit->addAction(tr("&Copy summary"), this, &CycleWindow::copySummary);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About korvela-cycle"), this, &CycleWindow::about);
}

void CycleWindow::addInput(QFormLayout* form, Input which, const QString& label,
                           const QString& name, const QString& placeholder) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    InputField& field = m_inputs.at(which);
    field.edit = new QLineEdit;
    field.edit->setObjectName(name);
    field.edit->setAccessibleName(name);
    field.edit->setPlaceholderText(placeholder);
    field.edit->installEventFilter(this);
    field.problem = new QLabel;
    field.problem->setObjectName(name + QStringLiteral(" problem"));
    QFont small = field.problem->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    field.problem->setFont(small);
    field.problem->setVisible(false);
    column->addWidget(field.edit);
    column->addWidget(field.problem);
    auto* caption = new QLabel(label);
    caption->setBuddy(field.edit);
    form->addRow(caption, box);
}

QLineEdit* CycleWindow::addResult(QFormLayout* form, Result which, const QString& label,
                                  const QString& name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setAccessibleName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::TabFocus);
    edit->installEventFilter(this);
    auto* caption = new QLabel(label);
    caption->setObjectName(name + QStringLiteral(" caption"));
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    m_results.at(which) = edit;
    return edit;
}

void CycleWindow::buildInputs(QVBoxLayout* column, QHBoxLayout* top, QHBoxLayout* below) {
    auto* sample = new QGroupBox(tr("Sample"));
    auto* sampleForm = new QFormLayout(sample);
    addInput(sampleForm, Nh3, tr("NH3, ppb"), QStringLiteral("NH3, ppb"), QStringLiteral("0"));
    addInput(sampleForm, N2h4, tr("N2H4, ppb"), QStringLiteral("N2H4, ppb"), QStringLiteral("0"));
    addInput(sampleForm, Co2, tr("CO2, ppb"), QStringLiteral("CO2, ppb"), QStringLiteral("0"));
    addInput(sampleForm, Temperature, tr("Temperature, °C"), QStringLiteral("Temperature, °C"),
             QStringLiteral("25"));
    column->addWidget(sample);

    // What a condenser leak or a polisher breakthrough brings, as the ions.
    auto* impurities = new QGroupBox(tr("Impurities"));
    auto* impurityForm = new QFormLayout(impurities);
    addInput(impurityForm, Na, tr("Na, ppb"), QStringLiteral("Na, ppb"), QStringLiteral("0"));
    addInput(impurityForm, Cl, tr("Cl, ppb"), QStringLiteral("Cl, ppb"), QStringLiteral("0"));
    addInput(impurityForm, So4, tr("SO4, ppb"), QStringLiteral("SO4, ppb"), QStringLiteral("0"));
    column->addWidget(impurities);

    auto* results = new QGroupBox(tr("Results"));
    auto* resultForm = new QFormLayout(results);
    m_phCaption = qobject_cast<QLabel*>(resultForm->labelForField(
        addResult(resultForm, Ph, tr("pH at 25 °C"), QStringLiteral("pH"))));
    addResult(resultForm, Ph25, tr("pH at 25 °C"), QStringLiteral("pH at 25 °C"));
    addResult(resultForm, Sc, tr("SC at 25 °C, µS/cm"), QStringLiteral("SC, µS/cm"));
    addResult(resultForm, Cc, tr("CC at 25 °C, µS/cm"), QStringLiteral("CC, µS/cm"));
    addResult(resultForm, Dcc, tr("DCC at 25 °C, µS/cm"), QStringLiteral("DCC, µS/cm"));
    m_staleNote = new QLabel;
    m_staleNote->setObjectName(QStringLiteral("Stale note"));
    m_staleNote->setWordWrap(true);
    m_staleNote->setVisible(false);
    resultForm->addRow(m_staleNote);
    column->addWidget(results);

    auto* species = new QGroupBox(tr("Species"));
    auto* speciesColumn = new QVBoxLayout(species);
    buildSpecies(speciesColumn);
    top->addWidget(species, 0);

    // The readings on the left, what they imply on the right, the verdict
    // under both.
    auto* check = new QGroupBox(tr("Analyser check"));
    auto* checkColumn = new QVBoxLayout(check);
    auto* checkRow = new QHBoxLayout;
    checkColumn->addLayout(checkRow);
    auto* checkForm = new QFormLayout;
    auto* impliedForm = new QFormLayout;
    checkRow->addLayout(checkForm);
    checkRow->addLayout(impliedForm);
    addInput(checkForm, MeasuredSc, tr("Measured SC, µS/cm"), QStringLiteral("Measured SC, µS/cm"),
             QString());
    addInput(checkForm, MeasuredCc, tr("Measured CC, µS/cm"), QStringLiteral("Measured CC, µS/cm"),
             QString());
    addInput(checkForm, MeasuredDcc, tr("Measured DCC, µS/cm"),
             QStringLiteral("Measured DCC, µS/cm"), tr("optional"));
    addInput(checkForm, MeasuredNa, tr("Measured Na, ppb"), QStringLiteral("Measured Na, ppb"),
             tr("optional"));
    addInput(checkForm, MeasuredPh, tr("Measured pH"), QStringLiteral("Measured pH"),
             tr("optional"));
    addResult(impliedForm, Nh3FromConductivity, tr("NH3, ppb"),
              QStringLiteral("NH3 from conductivity, ppb"));
    addResult(impliedForm, Co2FromConductivity, tr("CO2, ppb"),
              QStringLiteral("CO2 from conductivity, ppb"));
    addResult(impliedForm, ClFromConductivity, tr("Cl, ppb"),
              QStringLiteral("Cl from conductivity, ppb"));
    addResult(impliedForm, PhFromConductivity, tr("pH at 25 °C"),
              QStringLiteral("pH from conductivity"));
    addResult(impliedForm, PhShortcut, tr("pH, shortcut"), QStringLiteral("pH, analyser shortcut"));
    m_checkNote = new QLabel;
    m_checkNote->setObjectName(QStringLiteral("Check note"));
    m_checkNote->setWordWrap(true);
    // Room for the longest verdict, asked for up front: a window's minimum
    // size leaves out the height that wrapped text needs at its width.
    m_checkNote->setMinimumHeight(5 * m_checkNote->fontMetrics().lineSpacing());
    m_checkNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    checkColumn->addWidget(m_checkNote);
    checkColumn->addStretch();
    below->addWidget(check, 3);

    auto* dose = new QGroupBox(tr("Dose"));
    auto* doseForm = new QFormLayout(dose);
    addInput(doseForm, TargetPh, tr("Target pH at 25 °C"), QStringLiteral("Target pH at 25 °C"),
             QString());
    addResult(doseForm, Nh3Dose, tr("NH3 dose, ppb"), QStringLiteral("NH3 dose, ppb"));
    m_dosePhCaption = qobject_cast<QLabel*>(doseForm->labelForField(
        addResult(doseForm, DosePh, tr("pH then at 25 °C"), QStringLiteral("pH at the dose"))));
    addResult(doseForm, DoseSc, tr("SC then, µS/cm"), QStringLiteral("SC at the dose, µS/cm"));
    m_doseNote = new QLabel;
    m_doseNote->setObjectName(QStringLiteral("Dose note"));
    m_doseNote->setWordWrap(true);
    doseForm->addRow(m_doseNote);
    below->addWidget(dose, 2);
}

void CycleWindow::buildSpecies(QVBoxLayout* column) {
    m_species = new QTableWidget(kSpeciesCount + 3, 1);
    m_species->setObjectName(QStringLiteral("Species"));
    m_species->setAccessibleName(tr("Species"));
    m_species->setHorizontalHeaderLabels({tr("amount")});
    QStringList rows;
    for (const char* name : kSpeciesNames) {
        rows << QString::fromLatin1(name) + QStringLiteral(", µmol/L");
    }
    for (const char* name : kIonisedNames) {
        rows << QString::fromLatin1(name) + QStringLiteral(", %");
    }
    m_species->setVerticalHeaderLabels(rows);
    m_species->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_species->horizontalHeader()->setStretchLastSection(true);
    // Rows of a height fixed from the font, and room asked for all of them;
    // where a small screen gives less, the table scrolls rather than hide a
    // row.
    const int rowHeight = m_species->fontMetrics().height() + 6;
    m_species->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_species->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_species->setMinimumHeight(rowHeight * m_species->rowCount() +
                                m_species->horizontalHeader()->sizeHint().height() +
                                2 * m_species->frameWidth());
    // Wide enough for the longest row name and figure at any scale, so a
    // small remembered window cannot clip them.
    const QFontMetrics metrics(m_species->font());
    m_species->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("N2H4 ionised, %")) +
                               metrics.horizontalAdvance(QStringLiteral("0.0000000")) +
                               14 * metrics.averageCharWidth());
    for (int row = 0; row < m_species->rowCount(); ++row) {
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_species->setItem(row, 0, item);
    }
    column->addWidget(m_species);
}

QWidget* CycleWindow::buildChart() {
    m_chart = new QChart;
    m_chart->setTitle(tr("Dose curve"));
    m_ppbAxis = new QLogValueAxis;
    m_ppbAxis->setBase(10);
    m_ppbAxis->setRange(kCurveFromPpb, kCurveToPpb);
    m_ppbAxis->setLabelFormat(QStringLiteral("%g"));
    m_ppbAxis->setMinorTickCount(8);
    m_ppbAxis->setTitleText(tr("NH3, ppb"));
    m_phAxis = new QValueAxis;
    m_phAxis->setTitleText(tr("pH"));
    m_phAxis->setTickType(QValueAxis::TicksDynamic);
    m_phAxis->setTickAnchor(0);
    m_phAxis->setTickInterval(0.5);
    m_phAxis->setLabelFormat(QStringLiteral("%.1f"));
    m_scAxis = new QValueAxis;
    m_scAxis->setTitleText(tr("SC at 25 °C, µS/cm"));
    m_scAxis->setLabelFormat(QStringLiteral("%g"));
    m_chart->addAxis(m_ppbAxis, Qt::AlignBottom);
    m_chart->addAxis(m_phAxis, Qt::AlignLeft);
    m_chart->addAxis(m_scAxis, Qt::AlignRight);

    const auto add = [this](QAbstractSeries* series, const QString& name, QValueAxis* y) {
        series->setName(name);
        m_chart->addSeries(series);
        series->attachAxis(m_ppbAxis);
        series->attachAxis(y);
    };
    m_phCurve = new QLineSeries;
    add(m_phCurve, tr("pH at 25 °C"), m_phAxis);
    m_ph25Curve = new QLineSeries;
    add(m_ph25Curve, tr("pH at 25 °C"), m_phAxis);
    m_scCurve = new QLineSeries;
    add(m_scCurve, tr("SC"), m_scAxis);
    m_targetLine = new QLineSeries;
    add(m_targetLine, tr("target"), m_phAxis);
    m_sampleMarker = new QScatterSeries;
    add(m_sampleMarker, tr("sample"), m_phAxis);
    m_doseMarker = new QScatterSeries;
    add(m_doseMarker, tr("dose"), m_phAxis);

    m_chartView = new QChartView(m_chart);
    m_chartView->setObjectName(QStringLiteral("Dose curve"));
    m_chartView->setAccessibleName(tr("Dose curve: pH and SC against NH3"));
    m_ph25Curve->setVisible(false);
    m_chart->legend()->markers(m_ph25Curve).constFirst()->setVisible(false);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(400, 300);
    return m_chartView;
}

void CycleWindow::applyTheme() {
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    m_chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    m_chart->setBackgroundBrush(palette().brush(QPalette::Window));
    QPen target(palette().color(QPalette::WindowText), 1, Qt::DashLine);
    m_targetLine->setPen(target);
    QPen curve = m_phCurve->pen();
    curve.setWidthF(2);
    m_phCurve->setPen(curve);
    // The pH at 25 °C dashed and in a shade further from the background: the
    // same water, read at the reference temperature. The dose lies on it, so
    // shares its colour.
    curve.setStyle(Qt::DashLine);
    curve.setColor(dark ? curve.color().lighter(150) : curve.color().darker(150));
    m_ph25Curve->setPen(curve);
    m_doseMarker->setColor(curve.color());
    for (QScatterSeries* marker : {m_sampleMarker, m_doseMarker}) {
        marker->setMarkerSize(11);
    }
    m_doseMarker->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
}

void CycleWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) &&
        m_chart != nullptr) {
        applyTheme();
    }
}

std::optional<double> CycleWindow::read(Input which, double fallback, bool required) {
    using korvela::table::ParsedNumber;
    const QString text = m_inputs.at(which).edit->text();
    const ParsedNumber n =
        korvela::table::ParseNumber(text.toStdString(), korvela::table::kOptionStyle);
    switch (n.status) {
        case ParsedNumber::Status::Ok:
            setProblem(which, QString());
            return n.value;
        case ParsedNumber::Status::Empty:
            setProblem(which, QString());
            if (required) {
                return std::nullopt;
            }
            return fallback;
        case ParsedNumber::Status::Ambiguous:
            setProblem(which, tr("ambiguous: write 1000 or 1.5"));
            return std::nullopt;
        case ParsedNumber::Status::NotANumber:
            break;
    }
    setProblem(which, tr("not a number"));
    return std::nullopt;
}

void CycleWindow::setProblem(Input which, const QString& problem) {
    InputField& field = m_inputs.at(which);
    if (field.problem->text() == problem && field.problem->isVisible() == !problem.isEmpty()) {
        return;
    }
    field.problem->setText(problem);
    field.problem->setVisible(!problem.isEmpty());
    QPalette p = field.problem->palette();
    p.setColor(QPalette::WindowText, palette().color(QPalette::Window).lightness() < 128
                                         ? QColor(0xff, 0x80, 0x80)
                                         : QColor(0xb0, 0x00, 0x00));
    field.problem->setPalette(p);
    // The reason travels with the box, so a screen reader says it there.
    field.edit->setAccessibleDescription(problem);
    field.edit->setProperty("problem", !problem.isEmpty());
    field.edit->setStyleSheet(problem.isEmpty() ? QString()
                                                : QStringLiteral("QLineEdit { border: 2px solid "
                                                                 "#c00000; }"));
}

QString CycleWindow::inputProblem(Input which) const {
    return m_inputs.at(which).problem->text();
}

void CycleWindow::setResult(Result which, const QString& text) {
    QLineEdit* edit = m_results.at(which);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

void CycleWindow::markStale(Result which, bool stale) {
    QLineEdit* edit = m_results.at(which);
    QFont f = edit->font();
    f.setItalic(stale);
    edit->setFont(f);
    edit->setAccessibleDescription(stale ? tr("stale: an input is not valid") : QString());
}

void CycleWindow::setStale(bool stale) {
    if (stale == m_stale) {
        return;
    }
    m_stale = stale;
    for (int which = 0; which < kResultCount; ++which) {
        markStale(static_cast<Result>(which), stale);
    }
    m_species->setEnabled(!stale);
    m_staleNote->setText(stale ? tr("These results are for the last valid input; fix the marked "
                                    "one to update them.")
                               : QString());
    m_staleNote->setVisible(stale);
}

void CycleWindow::recompute() {
    struct Range {
        double low, high;
        const char* text;
    };
    const auto within = [this](Input which, std::optional<double> v, Range r) {
        if (v && !(*v >= r.low && *v <= r.high)) {
            setProblem(which, tr("outside %1").arg(QString::fromUtf8(r.text)));
            return std::optional<double>();
        }
        return v;
    };
    const auto nh3 = within(Nh3, read(Nh3, 0, false), {0, cycle::kMaxNh3Ppb, "0 to 2.5E8 ppb"});
    const auto n2h4 = within(N2h4, read(N2h4, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto co2 = within(Co2, read(Co2, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto t = within(Temperature, read(Temperature, cycle::kReferenceTemperatureC, false),
                          {cycle::kMinTemperatureC, cycle::kMaxTemperatureC, "0 to 100 °C"});
    const auto na = within(Na, read(Na, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto cl = within(Cl, read(Cl, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    const auto so4 = within(So4, read(So4, 0, false), {0, cycle::kMaxAmountPpb, "0 to 1E9 ppb"});
    if (!(nh3 && n2h4 && co2 && t && na && cl && so4)) {
        setStale(true);
        return;
    }
    const cycle::Amounts amounts{*nh3, *n2h4, *co2, *na, *cl, *so4};
    try {
        updateSample(amounts, *t);
        updateCurve(amounts, *t);
    } catch (const std::exception& e) {
        m_staleNote->setText(QString::fromUtf8(e.what()));
        setStale(true);
        return;
    }
    setStale(false);
    updateDose(amounts, *t);
    updateCheck(amounts);
}

void CycleWindow::updateSample(const cycle::Amounts& amounts, double temperature) {
    const cycle::SampleResult r = cycle::Sample(amounts, temperature);
    m_sample = r;
    m_amounts = amounts;
    m_temperature = temperature;
    m_phCaption->setText(tr("pH at %1").arg(Degrees(temperature)));
    setResult(Ph, Text(FormatPh(r.ph)));
    setResult(Ph25, Text(FormatPh(r.ph25)));
    setResult(Sc, Text(FormatSignificant(r.scUsCm, 4)));
    setResult(Cc, Text(FormatSignificant(r.ccUsCm, 4)));
    setResult(Dcc, Text(FormatSignificant(r.dccUsCm, 4)));
    const cycle::Species& s = r.species;
    const double ions[] = {s.h, s.oh, s.nh4, s.n2h5, s.hco3, s.co3, s.na, s.cl, s.so4};
    int row = 0;
    for (const double molar : ions) {
        m_species->item(row++, 0)->setText(Text(FormatSignificant(molar * 1e6, 4)));
    }
    const double ionised[] = {r.totals.nh3 > 0 ? 100 * s.nh4 / r.totals.nh3 : 0,
                              r.totals.n2h4 > 0 ? 100 * s.n2h5 / r.totals.n2h4 : 0,
                              r.totals.co2 > 0 ? 100 * (s.hco3 + s.co3) / r.totals.co2 : 0};
    for (const double percent : ionised) {
        m_species->item(row++, 0)->setText(Text(FormatSignificant(percent, 3)));
    }
}

void CycleWindow::updateCurve(const cycle::Amounts& amounts, double temperature) {
    const bool only25 = temperature == cycle::kReferenceTemperatureC;
    QList<QPointF> ph;
    QList<QPointF> ph25;
    QList<QPointF> sc;
    ph.reserve(kCurvePoints);
    ph25.reserve(only25 ? 0 : kCurvePoints);
    sc.reserve(kCurvePoints);
    const double span = std::log10(kCurveToPpb / kCurveFromPpb);
    double phLow = 14;
    double phHigh = 0;
    double scHigh = 0;
    // The pH at the temperature, and at 25 °C with SC: each point takes two
    // solutions, each started from the previous point's.
    const cycle::Constants atT = cycle::ConstantsAt(temperature);
    const cycle::Constants at25 = cycle::ConstantsAt(cycle::kReferenceTemperatureC);
    double hT = 0;
    double h25 = 0;
    for (int i = 0; i < kCurvePoints; ++i) {
        const double ppb = kCurveFromPpb * std::pow(10.0, span * i / (kCurvePoints - 1));
        cycle::Amounts dosed = amounts;
        dosed.nh3Ppb = ppb;
        const cycle::Totals totals = cycle::ToTotals(dosed);
        const cycle::Species sT = cycle::Speciate(totals, atT, hT);
        const cycle::Species s25 =
            temperature == cycle::kReferenceTemperatureC ? sT : cycle::Speciate(totals, at25, h25);
        hT = sT.h;
        h25 = s25.h;
        const double pH = cycle::PhOf(sT);
        const double pH25 = cycle::PhOf(s25);
        const double conductivity = cycle::ConductivityOf(s25);
        ph.append({ppb, pH});
        if (!only25) {
            ph25.append({ppb, pH25});
        }
        sc.append({ppb, conductivity});
        phLow = std::min({phLow, pH, pH25});
        phHigh = std::max({phHigh, pH, pH25});
        scHigh = std::max(scHigh, conductivity);
    }
    m_phCurve->replace(ph);
    m_ph25Curve->replace(ph25);
    m_scCurve->replace(sc);
    const QString phName = tr("pH at %1").arg(Degrees(temperature));
    if (m_phCurve->name() != phName) {
        m_phCurve->setName(phName);
    }
    if (m_ph25Curve->isVisible() == only25) {
        m_ph25Curve->setVisible(!only25);
        m_chart->legend()->markers(m_ph25Curve).constFirst()->setVisible(!only25);
    }
    if (amounts.nh3Ppb >= kCurveFromPpb && amounts.nh3Ppb <= kCurveToPpb && m_sample) {
        m_sampleMarker->replace(QList<QPointF>{{amounts.nh3Ppb, m_sample->ph}});
    } else {
        m_sampleMarker->clear();
    }
    // Each change of an axis lays the whole chart out again, the costliest part
    // of an edit, so the ranges move only in half pH units and nice SC steps.
    const double phMin = std::floor(phLow * 2) / 2;
    const double phMax = std::ceil(phHigh * 2) / 2;
    // Half a pH unit between ticks, or whole units over a wider range.
    const double interval = phMax - phMin > 3 ? 1.0 : 0.5;
    if (m_phAxis->tickInterval() != interval) {
        m_phAxis->setTickInterval(interval);
    }
    if (m_phAxis->min() != phMin || m_phAxis->max() != phMax) {
        m_phAxis->setRange(phMin, phMax);
    }
    // SC gets as many steps as pH, each a round number, so both share a grid.
    const int steps = static_cast<int>(std::lround((phMax - phMin) / interval));
    const double raw = std::max(scHigh, 1e-3) * 1.05 / steps;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    if (m_scAxis->tickCount() != steps + 1) {
        m_scAxis->setTickCount(steps + 1);
    }
    if (m_scAxis->min() != 0 || m_scAxis->max() != step * steps) {
        m_scAxis->setRange(0, step * steps);
    }
}

void CycleWindow::updateDose(const cycle::Amounts& amounts, double temperature) {
    const auto target = [this] {
        const auto v = read(TargetPh, 0, true);
        if (v && !(*v >= 0 && *v <= 14)) {
            setProblem(TargetPh, tr("outside 0 to 14"));
            return std::optional<double>();
        }
        return v;
    }();
    const Result doseResults[] = {Nh3Dose, DosePh, DoseSc};
    if (!target && !inputProblem(TargetPh).isEmpty()) {
        // A bad target keeps the last dose on show, marked as stale.
        for (const Result which : doseResults) {
            markStale(which, true);
        }
        return;
    }
    for (const Result which : doseResults) {
        markStale(which, false);
    }
    m_dosePhCaption->setText(tr("pH then at %1").arg(Degrees(temperature)));
    m_doseMarker->clear();
    const auto clear = [this, &doseResults] {
        for (const Result which : doseResults) {
            setResult(which, QString());
        }
    };
    if (!target) {
        m_targetLine->clear();
        clear();
        m_doseNote->clear();
        return;
    }
    m_targetLine->replace(QList<QPointF>{{kCurveFromPpb, *target}, {kCurveToPpb, *target}});
    if (*target < m_phAxis->min() || *target > m_phAxis->max()) {
        m_phAxis->setRange(std::min(m_phAxis->min(), std::floor(*target * 2) / 2),
                           std::max(m_phAxis->max(), std::ceil(*target * 2) / 2));
    }
    // Plant guidelines state their targets at 25 °C, whatever the sample's
    // temperature.
    try {
        const cycle::DoseResult r =
            cycle::Dose(*target, amounts, temperature, cycle::TargetAt::Reference);
        setResult(Nh3Dose, Ppb(r.nh3Ppb));
        setResult(DosePh, Text(FormatPh(r.ph)));
        setResult(DoseSc, Text(FormatSignificant(r.scUsCm, 4)));
        m_doseNote->setText(r.nh3Ppb == 0 ? tr("The water reaches pH %1 at 25 °C without ammonia.")
                                                .arg(Text(FormatPh(*target)))
                                          : QString());
        if (r.nh3Ppb >= kCurveFromPpb && r.nh3Ppb <= kCurveToPpb) {
            m_doseMarker->replace(QList<QPointF>{{r.nh3Ppb, r.ph25}});
        }
    } catch (const cycle::InputError& e) {
        clear();
        m_doseNote->setText(QString::fromUtf8(e.what()));
    }
}

void CycleWindow::updateCheck(const cycle::Amounts& amounts) {
    const auto notNegative = [this](Input which, double fallback, bool required) {
        const auto v = read(which, fallback, required);
        if (v && *v < 0) {
            setProblem(which, tr("must not be negative"));
            return std::optional<double>();
        }
        return v;
    };
    const auto sc = notNegative(MeasuredSc, 0, true);
    const auto cc = notNegative(MeasuredCc, 0, true);
    const auto dcc = notNegative(MeasuredDcc, 0, true);
    const double na = notNegative(MeasuredNa, 0, false).value_or(0);
    if (na > cycle::kMaxAmountPpb) {
        setProblem(MeasuredNa, tr("outside 0 to 1E9 ppb"));
    }
    const auto measuredPh = read(MeasuredPh, 0, true);
    if (measuredPh && !(*measuredPh >= 0 && *measuredPh <= 14)) {
        setProblem(MeasuredPh, tr("outside 0 to 14"));
    }
    const Result checked[] = {Nh3FromConductivity, Co2FromConductivity, ClFromConductivity,
                              PhFromConductivity, PhShortcut};
    const bool bad = !inputProblem(MeasuredSc).isEmpty() || !inputProblem(MeasuredCc).isEmpty() ||
                     !inputProblem(MeasuredDcc).isEmpty() || !inputProblem(MeasuredNa).isEmpty();
    for (const Result which : checked) {
        markStale(which, bad);
    }
    if (bad) {
        return;  // the last figures stay, marked as stale
    }
    const auto clear = [this, &checked] {
        for (const Result which : checked) {
            setResult(which, QString());
        }
    };
    const auto note = [this](const QString& text, bool highlighted) {
        m_checkNote->setText(text);
        m_checkNote->setStyleSheet(
            highlighted ? QStringLiteral("QLabel { background: #fff0b0; color: #5a3800; padding: "
                                         "2px; }")
                        : QString());
    };
    if (!sc || !cc) {
        clear();
        note(tr("Enter SC and CC to check them against each other."), false);
        return;
    }
    const cycle::Measured measured{*sc, *cc, dcc, amounts.n2h4Ppb, na};
    try {
        const cycle::ConductivityResult r = cycle::FromConductivity(measured);
        setResult(Nh3FromConductivity, Ppb(r.nh3Ppb));
        setResult(Co2FromConductivity, Ppb(r.co2Ppb));
        // Without a DCC nothing is known of the strong acids.
        setResult(ClFromConductivity, dcc ? Ppb(r.clPpb) : QString());
        setResult(PhFromConductivity, Text(FormatPh(r.ph)));
        setResult(PhShortcut, std::isnan(r.phShortcut) ? QString() : Text(FormatPh(r.phShortcut)));
        if (!measuredPh || !inputProblem(MeasuredPh).isEmpty()) {
            note(QString(), false);
            return;
        }
        const double difference = *measuredPh - r.ph;
        const QString signedDifference = (difference >= 0 ? QStringLiteral("+") : QString()) +
                                         QString::number(difference, 'f', 2);
        if (std::fabs(difference) > kPhTolerance) {
            note(tr("Measured pH %1 against the conductivities' pH: the pH meter or a "
                    "conductivity analyser needs a look, or the water holds more than the figures "
                    "here. %2")
                     .arg(signedDifference, checkExplanation(measured, r)),
                 true);
        } else {
            note(tr("Measured pH %1: within ±0.1 of the conductivities' pH.").arg(signedDifference),
                 false);
        }
    } catch (const cycle::InputError& e) {
        clear();
        note(QString::fromUtf8(e.what()), false);
    }
}

QString CycleWindow::checkExplanation(const cycle::Measured& measured,
                                      const cycle::ConductivityResult& r) const {
    if (!measured.dccUsCm) {
        return tr(
            "Without a DCC all of the CC is taken for CO2; a measured DCC tells chloride "
            "from CO2.");
    }
    // What the strong acids add to pure water's conductivity, against what the
    // carbon dioxide adds on top of them.
    const double acids = *measured.dccUsCm - cycle::PureWaterConductivity();
    const double co2 = measured.ccUsCm - *measured.dccUsCm;
    if (acids <= 0 && co2 <= 0) {
        return tr("The CC is that of pure water: neither chloride nor CO2 explains it.");
    }
    return acids > co2
               ? tr("Chloride (strong acids, %1 ppb as Cl) explains most of the CC: look for a "
                    "condenser leak.")
                     .arg(Ppb(r.clPpb))
               : tr("CO2 (%1 ppb) explains most of the CC: look for air in-leakage.")
                     .arg(Ppb(r.co2Ppb));
}

QString CycleWindow::summary() const {
    QStringList lines;
    lines << QStringLiteral("korvela-cycle");
    if (!m_sample) {
        lines << tr("No valid sample.");
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    lines << tr("Sample: NH3 %1 ppb, N2H4 %2 ppb, CO2 %3 ppb, Na %4 ppb, Cl %5 ppb, SO4 %6 ppb "
                "at %7%8")
                 .arg(Ppb(m_amounts.nh3Ppb), Ppb(m_amounts.n2h4Ppb), Ppb(m_amounts.co2Ppb),
                      Ppb(m_amounts.naPpb), Ppb(m_amounts.clPpb), Ppb(m_amounts.so4Ppb),
                      Degrees(m_temperature), m_stale ? tr(" (stale)") : QString());
    lines << tr("pH at %1: %2").arg(Degrees(m_temperature), result(Ph)->text());
    lines << tr("pH at 25 °C: %1").arg(result(Ph25)->text());
    lines << tr("SC at 25 °C: %1 µS/cm").arg(result(Sc)->text());
    lines << tr("CC at 25 °C: %1 µS/cm").arg(result(Cc)->text());
    lines << tr("DCC at 25 °C: %1 µS/cm").arg(result(Dcc)->text());
    QStringList species;
    for (int row = 0; row < kSpeciesCount; ++row) {
        species << QString::fromLatin1(kSpeciesNames[row]) + QLatin1Char(' ') +
                       m_species->item(row, 0)->text();
    }
    lines << tr("Species at %1, µmol/L: %2").arg(Degrees(m_temperature), species.join(", "));
    lines << tr("Ionised: NH3 %1 %, N2H4 %2 %, CO2 %3 %")
                 .arg(m_species->item(kSpeciesCount, 0)->text(),
                      m_species->item(kSpeciesCount + 1, 0)->text(),
                      m_species->item(kSpeciesCount + 2, 0)->text());
    if (!result(PhFromConductivity)->text().isEmpty()) {
        QString measured = tr("SC %1 µS/cm, CC %2 µS/cm")
                               .arg(input(MeasuredSc)->text(), input(MeasuredCc)->text());
        if (!input(MeasuredDcc)->text().trimmed().isEmpty()) {
            measured += tr(", DCC %1 µS/cm").arg(input(MeasuredDcc)->text());
        }
        if (!input(MeasuredNa)->text().trimmed().isEmpty()) {
            measured += tr(", Na %1 ppb").arg(input(MeasuredNa)->text());
        }
        QString found =
            tr("NH3 %1 ppb, CO2 %2 ppb")
                .arg(result(Nh3FromConductivity)->text(), result(Co2FromConductivity)->text());
        if (!result(ClFromConductivity)->text().isEmpty()) {
            found += tr(", Cl %1 ppb").arg(result(ClFromConductivity)->text());
        }
        found += tr(", pH %1").arg(result(PhFromConductivity)->text());
        if (!result(PhShortcut)->text().isEmpty()) {
            found += tr(" (analyser shortcut %1)").arg(result(PhShortcut)->text());
        }
        lines << tr("Analyser check: %1 -> %2").arg(measured, found);
    }
    if (!m_checkNote->text().isEmpty() && !result(PhFromConductivity)->text().isEmpty()) {
        lines << m_checkNote->text();
    }
    if (!result(Nh3Dose)->text().isEmpty()) {
        lines << tr("Dose for pH %1 at 25 °C: NH3 %2 ppb, pH then at %3: %4, SC %5 µS/cm")
                     .arg(input(TargetPh)->text(), result(Nh3Dose)->text(), Degrees(m_temperature),
                          result(DosePh)->text(), result(DoseSc)->text());
    } else if (!m_doseNote->text().isEmpty()) {
        lines << tr("Dose: %1").arg(m_doseNote->text());
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CycleWindow::copySummary() const {
    QGuiApplication::clipboard()->setText(summary());
}

bool CycleWindow::exportPlot(const QString& path) const {
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(m_chartView->size());
        svg.setViewBox(m_chartView->rect());
        svg.setTitle(tr("Dose curve"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        m_chartView->render(&painter);
        return painter.end();
    }
    return m_chartView->grab().save(path, "PNG");
}

bool CycleWindow::exportResults(const QString& path) const {
    if (!m_sample) {
        return false;
    }
    // The columns of `korvela-calc sample --csv`, so the file joins others.
    std::string row =
        "nh3_ppb,n2h4_ppb,co2_ppb,na_ppb,cl_ppb,so4_ppb,temperature_c,ph,sc_us_cm,cc_us_cm,"
        "dcc_us_cm,error\n";
    using korvela::table::FormatGeneral;
    for (const double v : {m_amounts.nh3Ppb, m_amounts.n2h4Ppb, m_amounts.co2Ppb, m_amounts.naPpb,
                           m_amounts.clPpb, m_amounts.so4Ppb, m_temperature}) {
        row += FormatGeneral(v) + ',';
    }
    row += FormatPh(m_sample->ph) + ',' + FormatGeneral(m_sample->scUsCm) + ',' +
           FormatGeneral(m_sample->ccUsCm) + ',' + FormatGeneral(m_sample->dccUsCm) + ',';
    if (m_stale) {
        korvela::csv::AppendField(row, "stale: an input is not valid", ',');
    }
    row += '\n';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(row.data(), static_cast<qint64>(row.size())) ==
               static_cast<qint64>(row.size()) &&
           file.flush();
}

void CycleWindow::exportPlotDialog() {
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export plot"), QStringLiteral("dose-curve.png"),
                                     tr("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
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
        tr("<p><b>korvela-cycle %1</b></p><p>The cycle chemistry of water holding ammonia, "
           "hydrazine and carbon dioxide, with sodium, chloride and sulfate: pH, conductivities, "
           "species, the analyser check and the ammonia dose.</p><p>Free software under the GNU "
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
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CycleWindow::restoreSettings() {
    QSettings settings;
    if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        // Qt opens a window at no more than two thirds of the screen, which
        // would squeeze the curve and the tables; the whole screen is fine.
        resize(sizeHint().boundedTo(screen()->availableSize()));
    }
    for (int i = 0; i < kInputCount; ++i) {
        m_inputs.at(i).edit->setText(
            settings.value(QStringLiteral("inputs/%1").arg(m_inputs.at(i).edit->objectName()))
                .toString());
    }
}

void CycleWindow::saveSettings() const {
    QSettings settings;
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    for (const InputField& field : m_inputs) {
        settings.setValue(QStringLiteral("inputs/%1").arg(field.edit->objectName()),
                          field.edit->text());
    }
}

void CycleWindow::closeEvent(QCloseEvent* event) {
    saveSettings();
    QMainWindow::closeEvent(event);
}
