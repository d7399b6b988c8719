// What a trend window makes of the file shown: the checked table, the charts
// as a picture, the report as a PDF and on paper, each asked for beside the
// file and written whole or not at all.
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtConcurrent/QtConcurrentRun>

#include "csv/numbers.h"
#include "qtshared/vectorstate.h"
#include "table/findingtext.h"
#include "trend/periodstats.h"
#include "trendui/chartstack.h"
#include "trendui/excursionstable.h"
#include "trendui/exports.h"
#include "trendui/report.h"
#include "trendui/timerange.h"
#include "trendui/timeticks.h"
#include "trendui/trendtexts.h"
#include "trendui/trendwindow.h"

using namespace korvela::trendui;  // NOLINT(google-build-using-namespace)

// Returns true exactly when the reason from WriteCheckedTable is empty. It does its work on the
// calling thread, where exportCheckedDialog hands the same call to the pool.
bool TrendWindow::exportChecked(const QString& path, QString* problem) const {
    // The tolerance is the spin box's present value, not the one the load used, so the table is
    // judged as the window is now.
    const QString why = m_outcome ? WriteCheckedTable(*m_outcome, m_tolerance->value(), path)
                                  : tr("There is no checked table yet.");
    // Written on success too, so a caller's old message is cleared. A null pointer means the
    // caller wants only the yes or no.
    if (problem != nullptr) {
        *problem = why;
    }
    return why.isEmpty();
}

// All four texts go into one arg call, which fills the places in a single pass. With chained calls
// a file named "a%2.csv" would have its own "%2" replaced by the start time.
QString TrendWindow::chartsTitle() const {
    const korvela::trend::Zone& zone = m_range->zone();
    const auto at = [&zone](double time) { return MinuteText(time, zone); };
    return tr("%1: %2 to %3 %4")
        .arg(QFileInfo(m_path).fileName(), at(m_range->from()), at(m_range->to()),
             QString::fromStdString(zone.name()));
}

// Must measure just as paintCharts draws: the same width, with 8 pixels left free on each side,
// the same wrapping and the window's plain font. The 10000 is only room enough for the text to
// wrap in. With a font 16 high and a summary of three 16-pixel lines it gives 32 + 48 + 8 = 88,
// the last 8 being the gap above the charts.
int TrendWindow::headingHeight() const {
    const QRect summary = fontMetrics().boundingRect(QRect(0, 0, m_charts->width() - 16, 10000),
                                                     Qt::TextWordWrap, summaryText());
    return fontMetrics().height() * 2 + summary.height() + fontMetrics().height() / 2;
}

// The charts under a title line that says whose they are and when, and the
// summary under it, so a picture pasted into a report still tells what was
// found.
void TrendWindow::paintCharts(QPainter& painter, int headingHeight) const {
    // The same two lines that headingHeight counts for the title. If one changes without the
    // other, the summary is cut off or runs into the charts.
    const int titleHeight = fontMetrics().height() * 2;
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(8, 0, m_charts->width() - 16, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, chartsTitle());
    // Back to the plain font before the summary is drawn, since its height was measured with that
    // one. Bold text is wider and could wrap to more lines than there is room for.
    painter.setFont(font());
    painter.drawText(QRect(8, titleHeight, m_charts->width() - 16, headingHeight - titleHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, summaryText());
    // Moves the origin, so the charts can paint from their own zero and still land under the
    // heading. The painter is left moved; whatever a caller draws afterwards starts from here.
    painter.translate(0, headingHeight);
    m_charts->paintShown(painter);
}

bool TrendWindow::exportCharts(const QString& path) const {
    // Measured once and used both for the picture's size and for the painting, so the two agree.
    // Charts of 900 by 600 with a heading of 88 make a picture of 900 by 688.
    const int heading = headingHeight();
    return SavePicture(path, QSize(m_charts->width(), m_charts->height() + heading), chartsTitle(),
                       palette().color(QPalette::Base),
                       [this, heading](QPainter& painter) { paintCharts(painter, heading); });
}

// Works without an outcome as well: the title, the program, the charts and the window's own
// summary are filled in, while the lines on how the file was judged and the tables of the period
// stay empty.
ReportContent TrendWindow::report() const {
    ReportContent content;
    content.title = chartsTitle();
    content.program = QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                  QCoreApplication::applicationVersion());
    if (m_outcome) {
        const TrendLoader::Request& request = m_outcome->request;
        content.judgedBy << tr("File: %1").arg(QDir::toNativeSeparators(request.path))
                         << tr("Time zone: %1").arg(QString::fromStdString(m_outcome->series.zone))
                         << tr("Alkalising agent: %1")
                                .arg(QString::fromStdString(
                                    korvela::cycle::AgentName(TrendLoader::AgentOf(request))))
                         << tr("Tolerance: ±%1 pH").arg(QString::number(m_tolerance->value()))
                         << (m_limitsPath.isEmpty()
                                 ? tr("Limits: the defaults")
                                 : tr("Limits: %1").arg(QDir::toNativeSeparators(m_limitsPath)));
        // One line of the report for each limit. Empty parts are skipped, so a newline at the end
        // of the text leaves no blank line.
        for (const QString& line :
             QString::fromStdString(korvela::cycle::LimitsText(request.limits))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            content.judgedBy << QStringLiteral("    ") + line;
        }
    }
    // Paper has no menus to point at.
    content.summary =
        m_outcome ? korvela::trendui::SummaryText(*m_outcome, m_tolerance->value(), m_header,
                                                  korvela::trend::EventCount(m_excursions),
                                                  korvela::trendui::Medium::Paper,
                                                  korvela::trend::OutageCount(m_excursions))
                  : summaryText();
    content.chartsSize = m_charts->size();
    // Holds the window and not a picture of the charts. They are painted as they stand when this
    // is called, so the content must not be used after the window is gone.
    content.charts = [this](QPainter& painter) { m_charts->paintShown(painter); };
    content.excursionHeaders = ExcursionsTable::Headers();
    // Comes after the summary is set, because reportPeriod puts its own text in front of it. It
    // also reads through m_outcome, which must not be null there.
    if (m_outcome) {
        reportPeriod(content);
    }
    return content;
}

// What the report says of the period shown: the readings in figures, the
// events, the instruments and outages apart, and the rows refused, with
// their times.
void TrendWindow::reportPeriod(ReportContent& content) const {
    using korvela::trend::Reading;
    const double from = m_range->from();
    const double to = m_range->to();
    const korvela::trend::CheckSeries& s = m_outcome->series;
    const QLocale locale;
    content.readingHeaders =
        QStringList{tr("Reading"), tr("Least"), tr("Mean"), tr("Greatest"), tr("Unit"), tr("Rows")};
    // The summary is the file's; a period narrower than the file is said
    // on its own, so a shift's report never carries another shift's leak.
    if (s.times.empty() || from > s.times.front() || to <= s.times.back()) {
        // Reached when the period starts after the first row or does not end after the last. For
        // rows from 0 to 100, a range of 0 to 101 is the whole file, while 0 to 100 already counts
        // as narrower.
        const korvela::trend::PeriodFindings period = korvela::trend::FindingsOver(s, from, to);
        const std::string worst = korvela::table::FindingCountsText(period.findings);
        const std::string instruments = korvela::table::InstrumentCountsText(period.findings);
        // The old summary is read on the right before the new one is stored, so the file's text
        // follows the period's and is not lost.
        content.summary =
            tr("In the period, %1 to %2: %3 rows; worst findings: %4%5.")
                .arg(MinuteText(from, m_range->zone()), MinuteText(to, m_range->zone()),
                     locale.toString(static_cast<qulonglong>(period.rows)),
                     worst.empty() ? tr("none above its normal value")
                                   : QString::fromStdString(worst),
                     instruments.empty() ? QString()
                                         : tr("; instruments, apart from the water: %1")
                                               .arg(QString::fromStdString(instruments))) +
            QStringLiteral("\n\n") + tr("The whole file: %1").arg(content.summary);
    }
    const auto stats = korvela::trend::StatsOver(s, from, to);
    for (std::size_t r = 0; r < stats.size(); ++r) {
        const korvela::trend::ReadingStats& one = stats[r];
        // A reading with no rows in the period gets no line, so the report shows no figures for
        // something that was not measured.
        if (one.rows == 0) {
            continue;
        }
        const auto shown = [](double v) {
            return QString::fromStdString(korvela::csv::FormatSignificant(v, 4));
        };
        // The index is taken as the enumerator, so the stats must stay in the order of Reading;
        // otherwise names and units would stand beside the wrong figures.
        const auto reading = static_cast<Reading>(r);
        content.readings.push_back({QString::fromUtf8(korvela::trend::ReadingName(reading).data()),
                                    shown(one.least), shown(one.mean), shown(one.greatest),
                                    QString::fromUtf8(korvela::trend::ReadingUnit(reading).data()),
                                    locale.toString(static_cast<qulonglong>(one.rows))});
    }
    for (const korvela::trend::Excursion& e : m_excursions) {
        // Keeps each event that overlaps the period, touching ends included. For a period of 100
        // to 200, one from 50 to 100 is listed and one that starts at 201 is not. Instrument
        // faults and outages go to a table of their own, so they are not read as findings about
        // the water.
        if (e.end >= from && e.start <= to) {
            (e.instrument || e.outage ? content.instruments : content.excursions)
                .push_back(ExcursionsTable::Cells(e, m_range->zone()));
        }
    }
    // These counts are the whole file's, group by group. Only the rows listed further down are
    // picked by the period.
    for (const korvela::trend::RefusedGroup& group : s.refused.groups) {
        content.refused.emplace_back(QString::fromStdString(group.pattern),
                                     locale.toString(static_cast<qulonglong>(group.count)));
    }
    // The first hundred refused rows of the period by time; the rest counted.
    std::vector<const korvela::trend::RefusedRow*> rows;
    std::uint64_t inPeriod = 0;
    for (const korvela::trend::RefusedGroup& group : s.refused.groups) {
        for (const korvela::trend::RefusedRow& row : group.rows) {
            // Both ends are included. A NaN time fails both comparisons and stays out, which the
            // sort below relies on: NaN has no place in an order, and std::sort must not be given
            // one.
            if (row.time >= from && row.time <= to) {
                rows.push_back(&row);
            }
        }
    }
    // The rows were gathered group by group, so their times are mixed until now. Only pointers
    // into the outcome's series are moved, not the rows. Rows with equal times may come in any
    // order.
    std::sort(rows.begin(), rows.end(),
              [](const auto* a, const auto* b) { return a->time < b->time; });
    // Taken before the list is cut to kListed, so the remainder can be told.
    inPeriod = rows.size();
    constexpr std::size_t kListed = 100;
    for (std::size_t i = 0; i < rows.size() && i < kListed; ++i) {
        content.refusedRows.emplace_back(TimeText(rows[i]->time, m_range->zone()),
                                         QString::fromStdString(rows[i]->reason));
    }
    // The counts are unsigned, so the comparison comes first: 40 - 100 would wrap to a huge
    // number. With 130 rows in the period 30 are left over, with 40 none.
    content.refusedNotListed = inPeriod > kListed ? inPeriod - kListed : 0;
    // Adds the refusals that are in the total but not among the listed ones. With 30 left over, a
    // total of 1000 and 800 listed, the report says 230.
    content.refusedNotListed += s.refused.total - s.refused.listed;
}

// An empty result means the report was written, the same rule WriteCheckedTable follows; otherwise
// it is the reason to show.
QString TrendWindow::writeReport(const QString& path) const {
    if (!m_outcome) {
        return tr("There is nothing to report yet.");
    }
    return WriteReport(path, report());
}

// Where to write what is made of the file shown: asked, starting beside it
// under its name with `ending` ("-report.pdf").
QString TrendWindow::askBeside(const QString& title, const QString& ending, const QString& filter) {
    // The file of the outcome goes before m_path, which serves only while there is no outcome.
    // Only the last suffix is dropped: "plant.may.csv" is offered as "plant.may-report.pdf".
    const QFileInfo shown(m_outcome ? m_outcome->request.path : m_path);
    return QFileDialog::getSaveFileName(
        this, title, shown.absoluteDir().filePath(shown.completeBaseName() + ending), filter);
}

void TrendWindow::reportDialog() {
    const QString path =
        askBeside(tr("Report"), QStringLiteral("-report.pdf"), tr("PDF document (*.pdf)"));
    // The file dialog gives an empty path when it is cancelled, which is no error, so nothing is
    // said.
    if (path.isEmpty()) {
        return;
    }
    if (const QString problem = writeReport(path); !problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), tr("Could not write %1: %2").arg(path, problem));
        return;
    }
    statusBar()->showMessage(tr("Report written to %1").arg(QDir::toNativeSeparators(path)));
}

void TrendWindow::printDialog() {
    if (!m_outcome) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(chartsTitle());
    QPrintDialog dialog(&printer, this);
    // Signals are still delivered while the dialog is open. The report is built only after it is
    // accepted, from what the window holds by then.
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (!PaintReport(printer, report())) {
        QMessageBox::warning(this, windowTitle(), tr("Could not print the report."));
    }
}

void TrendWindow::exportCheckedDialog() {
    if (!m_outcome) {
        return;
    }
    // Named after the file whose table it is, the one shown, and beside it.
    const QString path = askBeside(tr("Export checked table"), QStringLiteral("-checked.csv"),
                                   tr("CSV file (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    // Checking a year of rows again takes seconds: on a thread of the pool,
    // with the window answering and the outcome kept alive for it.
    m_exportChecked->setEnabled(false);
    // Set before the task starts and cleared in the finished handler, which runs on the window's
    // thread, so the flag needs no lock.
    m_exporting = true;
    m_progressRow->show();
    // A range from 0 to 0 makes Qt show a busy bar, as the task reports no progress.
    m_progress->setRange(0, 0);
    // The task is given no flag to stop it, so a Cancel button would do nothing.
    m_cancel->hide();
    auto* watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so a task that ends at once cannot finish unheard. With the
    // window as context, the handler is not called once the window is gone.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
        // Deferred because the watcher is still sending this signal; its result can still be read
        // below.
        watcher->deleteLater();
        m_exporting = false;
        // Back to thousandths, the unit in which the loader reports its progress.
        m_progress->setRange(0, 1000);
        m_cancel->show();
        // Passes the present state and not plain false, so a load under way when the export ends
        // is not shown as finished.
        setLoading(loading());
        const QString problem = watcher->result();
        if (!problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("Could not write %1: %2").arg(path, problem));
            return;
        }
        statusBar()->showMessage(
            tr("Checked table written to %1").arg(QDir::toNativeSeparators(path)));
    });
    // The spin box is read here, on the window's thread, since widgets must not be touched from
    // the pool. The task works on its own copies, so moving the tolerance during the export does
    // not change the table being written.
    watcher->setFuture(
        QtConcurrent::run([outcome = m_outcome, tolerance = m_tolerance->value(), path] {
            korvela::qtshared::CleanVectorState();
            return WriteCheckedTable(*outcome, tolerance, path);
        }));
}

void TrendWindow::exportChartsDialog() {
    // Only the path is handed on, not the filter chosen, so PNG or SVG can be told only from the
    // name's ending.
    const QString path = askBeside(tr("Export charts"), QStringLiteral(".png"),
                                   tr("PNG image (*.png);;SVG drawing (*.svg)"));
    if (path.isEmpty()) {
        return;
    }
    // There is only a yes or no to go by here, so the warning names the file but no reason.
    if (!exportCharts(path)) {
        QMessageBox::warning(this, windowTitle(), tr("Could not write %1.").arg(path));
        return;
    }
    statusBar()->showMessage(tr("Charts written to %1").arg(QDir::toNativeSeparators(path)));
}
