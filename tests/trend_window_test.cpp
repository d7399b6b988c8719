// korvela-cycle's trend window offscreen: what each pixel column draws, gaps,
// a historian export read in the background with the columns asked for once,
// the summary, zoom, pan and the read-out, the exports, and files that are
// not what they seem.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "cycleui/cyclewindow.h"
#include "modal_watch.h"
#include "qtshared/theme.h"
#include "table/batch.h"
#include "table/header.h"
#include "trendui/columnmappingdialog.h"
#include "trendui/excursionstable.h"
#include "trendui/questions.h"
#include "trendui/refusedlist.h"
#include "trendui/timerange.h"
#include "trendui/timeticks.h"
#include "trendui/trendchart.h"
#include "trendui/trendtexts.h"
#include "trendui/trendwindow.h"
#include "trendui/valueaxis.h"

using korvela::trend::DayOrder;

namespace {

const TrendWindow::Mapping kTags = {{"sc_us_cm", "10LAB01CQ001"},
                                    {"cc_us_cm", "10LAB01CQ002"},
                                    {"dcc_us_cm", "10LAB01CQ003"},
                                    {"n2h4_ppb", "10LAB01CQ010"},
                                    {"ph", "10LAB01CQ005"}};

// A German export of minute rows of one sample (NH3 1000, N2H4 50, CO2 200,
// Cl 10 ppb) whose pH meter reads 0.02 high, and 0.15 high for rows 200 to
// 299; rows 50 and 450 have state words where SC and CC should be.
QByteArray HistorianExport(int rows) {
    const auto s = korvela::cycle::Sample({1000, 50, 200, 0, 10, 0}, 25);
    QByteArray text = "Zeit;10LAB01CQ001;10LAB01CQ002;10LAB01CQ003;10LAB01CQ010;10LAB01CQ005\r\n";
    for (int i = 0; i < rows; ++i) {
        const QString sc =
            i == 50 ? QStringLiteral("Bad Input") : QString::number(s.at25.sc, 'f', 4);
        const QString cc =
            i == 450 ? QStringLiteral("I/O Timeout") : QString::number(s.at25.cc, 'f', 4);
        // A working meter's last digit moves; one that stands is frozen.
        const double ph = s.ph + (i >= 200 && i < 300 ? 0.15 : 0.02) + (i % 3 - 1) * 0.001;
        const QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(0, 0)).addSecs(60LL * i);
        QString line = QStringLiteral("%1;%2;%3;%4;50,0;%5\r\n")
                           .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), sc, cc,
                                QString::number(s.at25.dcc, 'f', 4), QString::number(ph, 'f', 3));
        // Decimal commas in the figures, not in the date.
        for (qsizetype pos = line.indexOf(QLatin1Char(';')); pos < line.size(); ++pos) {
            if (line[pos] == QLatin1Char('.')) {
                line[pos] = QLatin1Char(',');
            }
        }
        text += line.toUtf8();
    }
    return text;
}

// A night of minute rows as a German historian writes it, on the wall clock
// of Europe/Berlin without an offset: in autumn 02:00 to 02:59 twice (first
// summer time, then winter time), in spring no 02:xx at all. The SC rises
// row by row, so the calculated pH rises in file order: read in any other
// order it would jump up and down.
QByteArray ClockNight(bool autumn) {
    QByteArray text = "Zeit;sc_us_cm;cc_us_cm;dcc_us_cm;ph\r\n";
    const QDate day = autumn ? QDate(2026, 10, 25) : QDate(2026, 3, 29);
    std::vector<QTime> times;
    for (int minute = 0; minute < 300; ++minute) {
        const QTime t = QTime(0, 0).addSecs(60 * minute);
        if (t.hour() == 2 && !autumn) {
            continue;
        }
        times.push_back(t);
        if (autumn && t == QTime(2, 59)) {
            for (int again = 0; again < 60; ++again) {
                times.emplace_back(2, again);
            }
        }
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double sc = 6.0 + static_cast<double>(i) / static_cast<double>(times.size());
        text += QStringLiteral("%1 %2;%3;0,5584;0,1377;9,35\r\n")
                    .arg(day.toString(QStringLiteral("dd.MM.yyyy")),
                         times[i].toString(QStringLiteral("HH:mm")),
                         QString::number(sc, 'f', 4).replace(QLatin1Char('.'), QLatin1Char(',')))
                    .toUtf8();
    }
    return text;
}

// The same rows as a historian that writes the newest first gives them.
QByteArray NewestFirst(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();  // after the last line's end
    std::reverse(lines.begin() + 1, lines.end());
    return lines.join('\n') + '\n';
}

// A spring night on a clock kept on standard time all year: 02:00 to 02:59,
// which Berlin's clock skips, are there.
QByteArray StandardTimeNight() {
    QByteArray text = "Zeit;sc_us_cm;cc_us_cm;dcc_us_cm;ph\r\n";
    for (int minute = 0; minute < 300; ++minute) {
        text += QStringLiteral("29.03.2026 %1;%2;0,5584;0,1377;9,35\r\n")
                    .arg(QTime(0, 0).addSecs(60 * minute).toString(QStringLiteral("HH:mm")),
                         QString::number(6.0 + minute / 300.0, 'f', 4)
                             .replace(QLatin1Char('.'), QLatin1Char(',')))
                    .toUtf8();
    }
    return text;
}

}  // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

private:
    QString write(const QString& name, const QByteArray& bytes) {
        QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // Opens a file and waits for the window to finish with it.
    bool openAndWait(const QString& path) {
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        m_window->open(path);
        return !done.isEmpty() || done.wait(60000);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TrendWindow> m_window;
    std::unique_ptr<ModalWatch> m_modals;
    int m_columnQuestions = 0;
    int m_dateQuestions = 0;
    int m_decimalQuestions = 0;
    TrendWindow::Mapping m_lastGuess;
    DayOrder m_dateAnswer = DayOrder::DayFirst;

    QTemporaryDir m_settingsFolder;

private slots:
    // Each tick's label carries the digits its step needs, and a sum of
    // steps never shows its rounding.
    void valueAxisLabels_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("steps of 2.5")
            << 0.0 << 9.0 << 250 << QStringList{"0.0", "2.5", "5.0", "7.5"};
        QTest::newRow("below zero")
            << -9.0 << 0.0 << 250 << QStringList{"-7.5", "-5.0", "-2.5", "0.0"};
        QTest::newRow("tenths") << 0.0 << 0.45 << 300
                                << QStringList{"0.0", "0.1", "0.2", "0.3", "0.4"};
        QTest::newRow("hundredths")
            << 9.33 << 9.40 << 450
            << QStringList{"9.33", "9.34", "9.35", "9.36", "9.37", "9.38", "9.39", "9.40"};
        QTest::newRow("ppb") << 0.0 << 180.0 << 250 << QStringList{"0", "50", "100", "150"};
    }
    void valueAxisLabels() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, pixels);
        QFETCH(QStringList, labels);
        const ValueAxis axis = ValueAxis::For(low, high, pixels, 50);
        QStringList shown;
        for (const double v : axis.ticks()) {
            shown << TickText(v, axis.step);
        }
        QCOMPARE(shown, labels);
        // The highest and lowest data are clear of the borders.
        QVERIFY(axis.high - high >= 0.05 * (axis.high - axis.low));
        QVERIFY(low - axis.low >= 0.05 * (axis.high - axis.low));
    }

    // A chart a few rows high still has enough labelled ticks to read a
    // value off, and a month's time axis labels its days.
    void axesCanBeReadOff() {
        for (const int pixels : {60, 90, 120, 240}) {
            for (const auto& [low, high] : {std::pair{9.55, 9.65}, std::pair{0.0, 180.0},
                                            std::pair{9.6, 9.6}, std::pair{-0.3, 0.25}}) {
                const ValueAxis axis = ValueAxis::For(low, high, pixels);
                QVERIFY2(axis.ticks().size() >= 4,
                         qPrintable(QStringLiteral("%1 to %2 over %3 px: %4 ticks")
                                        .arg(low)
                                        .arg(high)
                                        .arg(pixels)
                                        .arg(axis.ticks().size())));
            }
        }
        const double from = 1764547200;  // 2025-12-01
        const auto month = TimeTicks(from, from + 31 * 86400.0, 800, 95);
        QVERIFY2(month.size() >= 8, qPrintable(QString::number(month.size())));
        QVERIFY(std::all_of(month.begin(), month.end(),
                            [](const TimeTick& t) { return !t.label.contains(QLatin1Char(':')); }));
    }

    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Settings of this run's own, so that two runs at once (a build and
        // its sanitized twin) never clear each other's.
        QVERIFY(m_settingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder.path());
        QCoreApplication::setOrganizationName(QStringLiteral("korvela-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("korvela-cycle-trend-test"));
    }

    void init() {
        // Times without an offset are read in TZ's zone; the tests' own unless
        // one says otherwise.
        qputenv("TZ", "UTC");
        QSettings().clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_modals = std::make_unique<ModalWatch>();
        m_window = std::make_unique<TrendWindow>();
        m_columnQuestions = 0;
        m_dateQuestions = 0;
        m_decimalQuestions = 0;
        m_dateAnswer = DayOrder::DayFirst;
        m_window->setColumnQuestion([this](const QString&, const std::vector<std::string>&,
                                           const TrendWindow::Mapping& guess) {
            ++m_columnQuestions;
            m_lastGuess = guess;
            return std::optional(TrendWindow::ColumnChoice{kTags, std::nullopt});
        });
        m_window->setDateQuestion([this](const QString&) {
            ++m_dateQuestions;
            return m_dateAnswer;
        });
        m_window->resize(1000, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        qunsetenv("TZ");
        m_window.reset();
        QVERIFY2(m_modals->unexpected().isEmpty(), qPrintable(m_modals->unexpected().join("; ")));
        m_modals.reset();
    }

    // Ten rows under each pixel column, each column with a spike and a dip
    // between rows at its base line: the topmost and lowest pixel drawn in a
    // column are its rows' greatest and least figures. Rows with no figure,
    // and a stretch without rows, leave their columns empty.
    void drawsEachColumnsExtremesAndGaps() {
        TimeRange range;
        TrendChart chart(QStringLiteral("pH over time"), QString(), &range);
        chart.resize(700, 260);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const int width = chart.plotRect().width();
        std::mt19937 random(20261215);
        std::uniform_real_distribution<double> reach(0.1, 0.6);
        std::vector<double> times;
        std::vector<float> values;
        std::vector<double> high(static_cast<std::size_t>(width));
        std::vector<double> low(static_cast<std::size_t>(width));
        for (int c = 0; c < width; ++c) {
            const double base = 9 + 0.5 * std::sin(c / 25.0);
            high[c] = base + reach(random);
            low[c] = base - reach(random);
            if (c >= 200 && c < 240) {
                continue;  // the analyser was off: no rows at all
            }
            for (int r = 0; r < 10; ++r) {
                times.push_back(c * 10 + r + 0.5);
                const bool missing = c >= 100 && c < 140;
                values.push_back(static_cast<float>(missing  ? NAN
                                                    : r == 3 ? high[c]
                                                    : r == 6 ? low[c]
                                                             : base));
            }
        }
        range.setFull(0, width * 10.0, 1);
        const QColor color(0x1f, 0x5f, 0xbf);
        chart.setSeries(times, {{QStringLiteral("measured"), values, color, color}}, 30);
        const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect plot = chart.plotRect();
        int checked = 0;
        for (int c = 0; c < width; ++c) {
            int top = -1;
            int bottom = -1;
            for (int y = plot.top(); y <= plot.bottom(); ++y) {
                if (image.pixelColor(plot.left() + c, y) == color) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
            if ((c >= 100 && c < 140) || (c >= 200 && c < 240)) {
                QVERIFY2(top < 0, qPrintable(QStringLiteral("column %1 is drawn in a gap").arg(c)));
                continue;
            }
            QVERIFY2(top >= 0, qPrintable(QStringLiteral("column %1 is empty").arg(c)));
            QVERIFY2(std::abs(top - chart.yOf(high[c])) <= 1.0,
                     qPrintable(QStringLiteral("column %1: top %2, greatest at %3")
                                    .arg(c)
                                    .arg(top)
                                    .arg(chart.yOf(high[c]))));
            QVERIFY2(std::abs(bottom - chart.yOf(low[c])) <= 1.0,
                     qPrintable(QStringLiteral("column %1: bottom %2, least at %3")
                                    .arg(c)
                                    .arg(bottom)
                                    .arg(chart.yOf(low[c]))));
            ++checked;
        }
        QCOMPARE(checked, width - 80);
    }

    // A file named as the command names its readings is still asked about
    // a column proposed beside them, and the agent is asked with the
    // columns: an amine plant's first load is read for its amine.
    void theAgentAndATemperatureAskedWithTheColumns() {
        m_window->setColumnQuestion([this](const QString&, const std::vector<std::string>&,
                                           const TrendWindow::Mapping& guess) {
            ++m_columnQuestions;
            m_lastGuess = guess;
            return std::optional(
                TrendWindow::ColumnChoice{guess, QStringLiteral("ethanolamine=5,nh3=1")});
        });
        QString text = QStringLiteral("time,sc_us_cm,cc_us_cm,dcc_us_cm,Temperatur [°C]\n");
        for (int minute = 0; minute < 10; ++minute) {
            text += QStringLiteral("2026-12-15 08:%1,4.768,0.1696,0.0911,25\n")
                        .arg(minute, 2, 10, QLatin1Char('0'));
        }
        QVERIFY(openAndWait(write(QStringLiteral("named-as-is.csv"), text.toUtf8())));
        QCOMPARE(m_columnQuestions, 1);
        QCOMPARE(m_lastGuess.at("temperature_c"), std::string("Temperatur [°C]"));
        QVERIFY2(m_window->summaryText().contains(
                     QStringLiteral("The readings give ethanolamine and NH3 5:1")),
                 qPrintable(m_window->summaryText()));
        // The dialog itself offers the agents, the present one first.
        ColumnMappingDialog dialog(QStringLiteral("f.csv"), {"sc_us_cm", "cc_us_cm"}, {}, nullptr,
                                   {}, QStringLiteral("morpholine"));
        QCOMPARE(dialog.agent(), QStringLiteral("morpholine"));
        QVERIFY(dialog.agentBox()->findText(QStringLiteral("ethanolamine")) >= 0);
        QCOMPARE(dialog.agentBox()->accessibleName(), QStringLiteral("Alkalising agent"));
    }

    // The historian export with tags: asked once, remembered after; the
    // summary counts what the meter read high, and the deviation chart marks
    // that stretch and nothing else.
    void readsAHistorianExport() {
        const QString path = write(QStringLiteral("export.csv"), HistorianExport(600));
        QVERIFY(openAndWait(path));
        QCOMPARE(m_columnQuestions, 1);
        const QString summary = m_window->summaryText();
        QVERIFY2(
            summary.contains(QStringLiteral("600 rows read, 598 computed, 2 missing, 0 refused")),
            qPrintable(summary));
        QVERIFY2(summary.contains(
                     QStringLiteral("Outside ±0.1 pH: 100 of 598 checked rows (100 high, 0 low)")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Median deviation +0.0196 pH")),
                 qPrintable(summary));
        auto* label = m_window->findChild<QLabel*>(QStringLiteral("Trend summary"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->accessibleName(), QStringLiteral("Trend summary"));
        QCOMPARE(label->accessibleDescription(), summary);
        QCOMPARE(m_window->phChart()->accessibleName(), QStringLiteral("pH over time"));
        QCOMPARE(m_window->deviationChart()->accessibleName(),
                 QStringLiteral("Deviation over time"));
        QCOMPARE(m_window->speciesChart()->accessibleName(),
                 QStringLiteral("CO2 and chloride over time"));

        m_window->repaint();
        TrendChart* deviation = m_window->deviationChart();
        const auto& columns = deviation->columns(0);
        const auto* series = m_window->series();
        int marked = 0;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].count > 0 && columns[c].max > 0.1) {
                const double t =
                    deviation->timeAt(deviation->plotRect().left() + static_cast<double>(c) + 0.5);
                QVERIFY(t >= series->times[199] && t <= series->times[300]);
                ++marked;
            }
        }
        QVERIFY(marked > 0);
        QCOMPARE(deviation->markedColumns(), marked);

        // A wider tolerance is counted from the kept deviations at once, no
        // second reading of the file: the stretch 0.15 high is then within
        // it, and so is everything else; and back.
        m_window->setTolerance(0.2);
        QVERIFY(!m_window->loading());
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Outside ±0.2 pH: 0 of 598")),
                 qPrintable(m_window->summaryText()));
        m_window->repaint();
        QCOMPARE(m_window->deviationChart()->markedColumns(), 0);
        m_window->setTolerance(0.14);
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("(100 high, 0 low)")),
                 qPrintable(m_window->summaryText()));
        m_window->setTolerance(0.1);
        QCOMPARE(m_window->summaryText(), summary);

        // Remembered for the header; asked again only on request, with the
        // present choice offered.
        QVERIFY(openAndWait(path));
        QCOMPARE(m_columnQuestions, 1);
        m_window->chooseColumns();
        QCOMPARE(m_columnQuestions, 2);
        QCOMPARE(m_lastGuess, kTags);
        // Columns named as plants name them are proposed, for the chemist to
        // confirm.
        QVERIFY(openAndWait(write(QStringLiteral("named.csv"),
                                  "Zeit;LF Kondensat;Kat. LF;pH-Wert\r\n"
                                  "01.12.2026 00:00;6,449;0,4829;9,35\r\n")));
        QCOMPARE(m_lastGuess,
                 (TrendWindow::Mapping{
                     {"sc_us_cm", "LF Kondensat"}, {"cc_us_cm", "Kat. LF"}, {"ph", "pH-Wert"}}));
    }

    // A tolerance changed before the first check of a file finishes checks
    // it again, rather than drawing the old verdicts under the new band.
    void toleranceChangedWhileLoading() {
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        m_window->open(write(QStringLiteral("export.csv"), HistorianExport(600)));
        m_window->setTolerance(0.2);
        QVERIFY(done.wait(60000));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->loading(), 60000);
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Outside ±0.2 pH: 0 of 598")),
                 qPrintable(m_window->summaryText()));
        QCOMPARE(m_window->deviationChart()->markedColumns(), 0);
    }

    // A tolerance is the file's: widened for one export it would hide the
    // next export's meter offset; the first export gets it back.
    void toleranceIsTheFiles() {
        const QString first = write(QStringLiteral("export.csv"), HistorianExport(600));
        QVERIFY(openAndWait(first));
        m_window->setTolerance(0.25);
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Outside ±0.25 pH: 0 of 598")),
                 qPrintable(m_window->summaryText()));
        QByteArray other = HistorianExport(600);
        other.replace("Zeit;", "Zeitstempel;");
        QVERIFY(openAndWait(write(QStringLiteral("other.csv"), other)));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Outside ±0.1 pH: 100 of 598")),
                 qPrintable(m_window->summaryText()));
        QVERIFY(openAndWait(first));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Outside ±0.25 pH: 0 of 598")),
                 qPrintable(m_window->summaryText()));
    }

    // Zoom and pan from the keyboard, the wheel and a drag move all three
    // charts; the read-out gives the time and every figure under the pointer.
    void zoomPanAndReadOut() {
        QVERIFY(openAndWait(write(QStringLiteral("export.csv"), HistorianExport(600))));
        TimeRange* range = m_window->range();
        TrendChart* chart = m_window->deviationChart();
        const double from = range->fullFrom();
        const double to = range->fullTo();
        QCOMPARE(to - from, 599 * 60.0);
        // The keys work from the start: the first chart has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), m_window->phChart());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
        QCOMPARE(range->to() - range->from(), (to - from) / 2);
        QTest::keyClick(chart, Qt::Key_Home);
        chart->setFocus();
        QTest::keyClick(chart, Qt::Key_Plus);
        QCOMPARE(range->to() - range->from(), (to - from) / 2);
        QTest::keyClick(chart, Qt::Key_Right);
        QVERIFY(range->from() > from + (to - from) / 4);
        QTest::keyClick(chart, Qt::Key_Home);
        QCOMPARE(range->from(), from);
        QCOMPARE(range->to(), to);

        const QRect plot = chart->plotRect();
        const QPointF middle(plot.center());
        QWheelEvent wheel(middle, chart->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QVERIFY(range->to() - range->from() < to - from);
        const double anchor = chart->timeAt(middle.x());
        QVERIFY(anchor > range->from() && anchor < range->to());

        QTest::keyClick(chart, Qt::Key_Home);
        const QPoint a(plot.left() + plot.width() / 4, plot.center().y());
        const QPoint b(plot.left() + plot.width() / 2, plot.center().y());
        const double wantFrom = chart->timeAt(a.x());
        const double wantTo = chart->timeAt(b.x());
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(chart, b);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, b);
        QVERIFY(std::abs(range->from() - wantFrom) < 1);
        QVERIFY(std::abs(range->to() - wantTo) < 1);
        QCOMPARE(m_window->phChart()->xOf(range->from()), chart->xOf(range->from()));

        // Row 250, in the stretch that reads high, a pixel of its own with
        // the logbook put away.
        m_window->excursionsDock()->hide();
        QApplication::processEvents();
        QTest::keyClick(chart, Qt::Key_Home);
        QTest::mouseMove(chart, QPoint(static_cast<int>(std::lround(chart->xOf(from + 250 * 60))),
                                       plot.center().y()));
        const QString readOut = m_window->readOut();
        QVERIFY2(readOut.startsWith(QStringLiteral("2026-12-01 04:10:00")), qPrintable(readOut));
        QVERIFY2(readOut.contains(QStringLiteral("calculated 9.32")), qPrintable(readOut));
        QVERIFY2(readOut.contains(QStringLiteral("measured pH 9.47")), qPrintable(readOut));
        QVERIFY2(readOut.contains(QStringLiteral("deviation +0.1")), qPrintable(readOut));
        QVERIFY2(readOut.contains(QStringLiteral("CO2 200")), qPrintable(readOut));
    }

    // Every reading on a chart of its own size, the read-out naming each;
    // which charts show is the chemist's, remembered for the header, and the
    // lowest one shown carries the time axis.
    void everyReadingIsDrawn() {
        const QString path = write(QStringLiteral("export.csv"), HistorianExport(600));
        QVERIFY(openAndWait(path));
        m_window->repaint();
        TrendChart* conductivity = m_window->conductivityChart();
        QCOMPARE(conductivity->accessibleName(), QStringLiteral("Conductivity over time"));
        QVERIFY2(conductivity->accessibleDescription().startsWith(QStringLiteral("CC, DCC, SC")),
                 qPrintable(conductivity->accessibleDescription()));
        QVERIFY(!conductivity->columns(2).empty());  // SC, on its own axis
        // A right axis moves no time: every chart puts a time at one x.
        for (const TrendChart* chart : m_window->charts()) {
            QCOMPARE(chart->plotRect().left(), m_window->phChart()->plotRect().left());
            QCOMPARE(chart->plotRect().right(), m_window->phChart()->plotRect().right());
        }
        QVERIFY2(m_window->agentChart()->accessibleDescription().startsWith(QStringLiteral("NH3")),
                 qPrintable(m_window->agentChart()->accessibleDescription()));
        m_window->range()->setHover(m_window->series()->times[10]);
        const QString readOut = m_window->readOut();
        for (const char* said : {"SC 6.450", "CC 0.5571", "DCC 0.1374", "NH3 1000 ppb"}) {
            QVERIFY2(readOut.contains(QLatin1String(said)), qPrintable(readOut));
        }

        // View → Charts hides the chart it names, and shows it again.
        QAction* agentShown = nullptr;
        for (QAction* action : m_window->findChildren<QAction*>()) {
            agentShown = action->text() == QStringLiteral("&Alkalising agent and sodium")
                             ? action
                             : agentShown;
        }
        QVERIFY(agentShown != nullptr);
        agentShown->trigger();
        QVERIFY(m_window->agentChart()->isHidden());
        agentShown->trigger();
        QVERIFY(!m_window->agentChart()->isHidden());

        m_window->setChartShown(m_window->agentChart(), false);
        QVERIFY(m_window->agentChart()->isHidden());
        QVERIFY(!agentShown->isChecked());
        QVERIFY(m_window->speciesChart()->plotRect().bottom() <
                m_window->speciesChart()->height() - m_window->fontMetrics().height());
        QVERIFY(openAndWait(path));
        QVERIFY(m_window->agentChart()->isHidden());
        QVERIFY(!m_window->conductivityChart()->isHidden());
        // The last chart shown stays.
        for (TrendChart* chart : m_window->charts()) {
            m_window->setChartShown(chart, false);
        }
        const auto charts = m_window->charts();
        QCOMPARE(std::count_if(charts.begin(), charts.end(),
                               [](const TrendChart* c) { return !c->isHidden(); }),
                 1);
    }

    // The refused rows beside the charts, a group a reason with its count;
    // a row chosen is shown on the charts and read out.
    void refusedRowsAreListed() {
        QByteArray text = "time,sc_us_cm,cc_us_cm,ph\n";
        for (int i = 0; i < 2000; ++i) {
            const QDateTime at =
                QDateTime(QDate(2026, 12, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60LL * i);
            text += QStringLiteral("%1,%2,0.4829,%3\n")
                        .arg(at.toString(Qt::ISODate),
                             i == 700 ? QStringLiteral("6.4x") : QStringLiteral("6.449"),
                             i % 500 == 5 ? QStringLiteral("14.5") : QStringLiteral("9.35"))
                        .toUtf8();
        }
        QVERIFY(openAndWait(write(QStringLiteral("refused.csv"), text)));
        QVERIFY(m_window->refusedDock()->isVisibleTo(m_window.get()));
        QTreeWidget* list = m_window->refusedList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("measured pH … is outside … to …"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("4"));
        QCOMPARE(list->topLevelItem(1)->text(0),
                 QStringLiteral("sc_us_cm: \"…\" is not a number (write a number such as … or …)"));
        QTreeWidgetItem* row = list->topLevelItem(1)->child(0);
        QVERIFY2(row->text(0).startsWith(QStringLiteral("2026-12-01 11:40:00")),
                 qPrintable(row->text(0)));
        m_window->range()->showAll();
        emit list->itemActivated(row, 0);
        const double time = m_window->series()->times[700];
        QVERIFY(m_window->range()->from() <= time && time <= m_window->range()->to());
        QVERIFY(m_window->range()->to() - m_window->range()->from() <= 86400);
        QVERIFY2(m_window->readOut().startsWith(QStringLiteral("2026-12-01 11:40:00")),
                 qPrintable(m_window->readOut()));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("listed by reason")),
                 qPrintable(m_window->summaryText()));
        // A file that refuses nothing lists nothing.
        QVERIFY(openAndWait(write(QStringLiteral("export.csv"), HistorianExport(600))));
        QVERIFY(!m_window->refusedDock()->isVisibleTo(m_window.get()));
    }

    // A file the historian appends to: Reload reads it as it is now and
    // keeps the view, one at the end moving with the rows appended; Follow
    // does so by itself.
    void reloadAndFollow() {
        const QString path = write(QStringLiteral("growing.csv"), HistorianExport(300));
        QVERIFY(openAndWait(path));
        TimeRange* range = m_window->range();
        const double end = range->fullTo();
        range->setView(end - 3600, end);
        write(QStringLiteral("growing.csv"), HistorianExport(360));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        m_window->reload();
        QVERIFY(done.wait(30000));
        QCOMPARE(m_window->series()->times.size(), std::size_t{360});
        QCOMPARE(range->to(), end + 3600);
        QCOMPARE(range->to() - range->from(), 3600.0);
        // A view in the middle stays where it is.
        range->setView(end - 7200, end - 3600);
        write(QStringLiteral("growing.csv"), HistorianExport(400));
        m_window->reload();
        QVERIFY(done.wait(30000));
        QCOMPARE(range->from(), end - 7200);
        QCOMPARE(range->to(), end - 3600);
        QVERIFY(m_window->exportChecked(m_dir->filePath(QStringLiteral("now.csv"))));

        m_window->setFollowInterval(50);
        m_window->setFollowing(true);
        write(QStringLiteral("growing.csv"), HistorianExport(420));
        QVERIFY(done.wait(30000));
        QCOMPARE(m_window->series()->times.size(), std::size_t{420});
        // Another file is not followed.
        QVERIFY(openAndWait(write(QStringLiteral("other.csv"), HistorianExport(30))));
        QVERIFY(!m_window->following());
    }

    // The logbook beside the charts: each excursion with its start, end,
    // length, worst and level; one chosen is shown with time either side.
    void excursionsAreLogged() {
        QByteArray text = "time,sc_us_cm,cc_us_cm,dcc_us_cm\n";
        for (int i = 0; i < 600; ++i) {
            const bool ingress = i >= 300 && i < 330;
            const auto r = korvela::cycle::Sample({1000, 0, 20, 0, ingress ? 10.0 : 0.0});
            const QDateTime at =
                QDateTime(QDate(2026, 12, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60LL * i);
            text +=
                QStringLiteral("%1,%2,%3,%4\n")
                    .arg(at.toString(Qt::ISODate), QString::number(r.at25.sc, 'g', 8),
                         QString::number(r.at25.cc, 'g', 8), QString::number(r.at25.dcc, 'g', 8))
                    .toUtf8();
        }
        QVERIFY(openAndWait(write(QStringLiteral("ingress.csv"), text)));
        QVERIFY(m_window->excursionsDock()->isVisibleTo(m_window.get()));
        QTableWidget* table = m_window->excursionsTable();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("strong or organic acids"));
        QVERIFY2(table->item(0, 1)->text().startsWith(QStringLiteral("2026-12-01 05:00:00")),
                 qPrintable(table->item(0, 1)->text()));
        // Thirty rows a minute apart: thirty minutes, all of them at one level.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("30 min"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("10.0 ppb"));
        QVERIFY(table->item(0, 5)->text().toInt() >= 1);
        QCOMPARE(table->item(0, 6)->text(), table->item(0, 5)->text() + QStringLiteral(": 30 min"));
        emit table->cellActivated(0, 0);
        const double start = m_window->series()->times[300];
        QVERIFY(m_window->range()->from() < start);
        QVERIFY(m_window->range()->to() > start + 29 * 60);
        QVERIFY(m_window->range()->to() - m_window->range()->from() < 86400);
    }

    // A row between missing ones is a mark a few pixels across, not a dot
    // of one pixel that hides a spike.
    void anIsolatedRowIsSeen() {
        QByteArray text = "time,sc_us_cm,cc_us_cm,ph\n";
        for (int i = 0; i < 600; ++i) {
            text += QStringLiteral("2026-12-01 %1:%2,6.449,0.4829,%3\n")
                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i == 300 ? QStringLiteral("9.7") : QString())
                        .toUtf8();
        }
        QVERIFY(openAndWait(write(QStringLiteral("spike.csv"), text)));
        TrendChart* chart = m_window->phChart();
        chart->resize(900, 260);
        QImage image(chart->size(), QImage::Format_RGB32);
        chart->render(&image);
        const QColor measured = korvela::qtshared::IsDark(chart, QPalette::Base)
                                    ? QColor(0x7f, 0xb0, 0xff)
                                    : QColor(0x1f, 0x5f, 0xbf);
        int width = 0;
        for (int x = 0; x < image.width(); ++x) {
            bool found = false;
            for (int y = chart->plotRect().top(); y <= chart->plotRect().bottom() && !found; ++y) {
                found = image.pixelColor(x, y) == measured;
            }
            width += found ? 1 : 0;
        }
        QVERIFY2(width >= 3, qPrintable(QString::number(width)));
    }

    // The picture of a chart is drawn again when what it shows changes (the
    // data, the view, the size) and not when only the pointer moves.
    void chartPictureFollowsWhatItShows() {
        QVERIFY(openAndWait(write(QStringLiteral("export.csv"), HistorianExport(600))));
        TrendChart* chart = m_window->deviationChart();
        const auto drawnAfter = [chart](const std::function<void()>& change) {
            QApplication::processEvents();
            chart->repaint();
            const int before = chart->pictureDraws();
            change();
            chart->repaint();
            return chart->pictureDraws() - before;
        };
        const QPoint middle = chart->plotRect().center();
        QCOMPARE(drawnAfter([&] { QTest::mouseMove(chart, middle); }), 0);
        QCOMPARE(drawnAfter([&] { QTest::mouseMove(chart, middle + QPoint(20, 0)); }), 0);
        QCOMPARE(drawnAfter([&] { m_window->range()->zoom(0.5); }), 1);
        QCOMPARE(drawnAfter([&] { chart->resize(chart->width() - 40, chart->height()); }), 1);
        QCOMPARE(drawnAfter([&] { m_window->setTolerance(0.2); }), 1);
        QCOMPARE(drawnAfter([&] { chart->clearSeries(); }), 1);
    }

    // Days on an axis that spans a new year say the year where it is new.
    void timeLabelsKeepTheYear_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("withYear");
        const auto at = [](int y, int m, int d) {
            return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc());
        };
        QTest::newRow("across new year")
            << at(2026, 12, 20) << at(2027, 1, 10) << QStringList{"2026", "2027"};
        QTest::newRow("within a year") << at(2026, 11, 1) << at(2026, 11, 20) << QStringList{};
    }
    void timeLabelsKeepTheYear() {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, withYear);
        QStringList years;
        for (const TimeTick& tick :
             TimeTicks(static_cast<double>(from.toSecsSinceEpoch()),
                       static_cast<double>(to.toSecsSinceEpoch()), 900, 90)) {
            for (const QString& year : {QStringLiteral("2026"), QStringLiteral("2027")}) {
                if (tick.label.contains(year)) {
                    years << year;
                }
            }
        }
        QCOMPARE(years, withYear);
    }

    // At the autumn change the axis tells the two passes of the hour apart
    // by the zone's abbreviation; the change is found for its mark.
    void timeLabelsAtAClockChange() {
        const auto berlin = *korvela::trend::Zone::Named("Europe/Berlin");
        constexpr double kOct25 = 20751.0 * 86400;  // 02:00 CEST
        QStringList labels;
        for (const TimeTick& tick : TimeTicks(kOct25 - 3600, kOct25 + 3 * 3600, 1200, 60, berlin)) {
            labels << tick.label;
        }
        for (const char* label : {"02:00 CEST", "02:30 CEST", "02:00 CET", "02:30 CET", "03:00"}) {
            QVERIFY2(labels.contains(QLatin1String(label)),
                     qPrintable(labels.join(QLatin1Char('|'))));
        }
        QVERIFY2(!labels.contains(QStringLiteral("01:30 CEST")),
                 qPrintable(labels.join(QLatin1Char('|'))));
        const auto changes = ClockChangesIn(kOct25 - 86400, kOct25 + 86400, berlin);
        QCOMPARE(changes.size(), std::size_t{1});
        QCOMPARE(changes[0].at, kOct25 + 3600);
        QCOMPARE(changes[0].by, -3600.0);
        QVERIFY(
            ClockChangesIn(kOct25 - 86400, kOct25 + 86400, korvela::trend::Zone::Utc()).empty());
    }

    // The checked table is korvela-calc check's; the charts go to PNG and
    // SVG; a place that cannot be written says so.
    void exports() {
        const QByteArray text = HistorianExport(300);
        QVERIFY(openAndWait(write(QStringLiteral("export.csv"), text)));
        const QString checked = m_dir->filePath(QStringLiteral("checked.csv"));
        QVERIFY(m_window->exportChecked(checked));
        std::istringstream in(text.toStdString());
        std::ostringstream expected;
        std::ostringstream diagnostics;
        korvela::table::RunSettings options;
        options.columns = {kTags.begin(), kTags.end()};
        korvela::table::RunCsv(korvela::table::Calculation::Check, in, expected, diagnostics,
                               "export.csv", options);
        QFile file(checked);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toStdString(), expected.str());

        const QString png = m_dir->filePath(QStringLiteral("charts.png"));
        QVERIFY(m_window->exportCharts(png));
        const QImage image(png);
        QCOMPARE(image.width(), m_window->deviationChart()->width() * 2);
        // Drawn afresh as vectors, without the pointer's marks of the screen.
        m_window->range()->setHover(m_window->series()->times[100]);
        const QString svg = m_dir->filePath(QStringLiteral("charts.svg"));
        QVERIFY(m_window->exportCharts(svg));
        QFile drawing(svg);
        QVERIFY(drawing.open(QIODevice::ReadOnly));
        const QByteArray drawn = drawing.readAll();
        QVERIFY(drawn.contains("<svg"));
        QVERIFY2(!drawn.contains("<image"), "a bitmap in the SVG");
        // Whose charts and when, the year and the zone with them.
        const QString title = m_window->chartsTitle();
        QCOMPARE(title, QStringLiteral("export.csv: 2026-12-01 00:00 to 2026-12-01 04:59 UTC"));
        QVERIFY(drawn.contains(title.toUtf8()));
        // The summary under the title: what was found goes with the picture.
        QVERIFY2(drawn.contains("300 rows read"), drawn.left(2000).constData());
        QVERIFY(image.height() >
                m_window->findChild<QWidget*>(QStringLiteral("charts"))->height() * 2);

        QString problem;
        QVERIFY(!m_window->exportChecked(m_dir->filePath(QStringLiteral("no/such/dir/x.csv")),
                                         &problem));
        QVERIFY(!problem.isEmpty());

        // The report of the period shown, a PDF written whole or not at all.
        const QString pdf = m_dir->filePath(QStringLiteral("report.pdf"));
        QCOMPARE(m_window->writeReport(pdf), QString());
        QFile report(pdf);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray written = report.readAll();
        QVERIFY(written.startsWith("%PDF-"));
        QVERIFY(written.contains("/Type /Page"));
        // A document to file: numbered pages, what it was judged by, room
        // to sign, and no menus to point at on paper.
        QProcess toText;
        toText.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(toText.waitForFinished(30000));
        const QString said = QString::fromUtf8(toText.readAllStandardOutput());
        for (const QString& wanted :
             {QStringLiteral("page 1 of "), QStringLiteral("Time zone: UTC"),
              QStringLiteral("Alkalising agent: NH3"), QStringLiteral("Tolerance: ±0.1 pH"),
              QStringLiteral("Limits: "), QStringLiteral("cc_us_cm 0.2 0.35 0.65"),
              QStringLiteral("Prepared by"), QStringLiteral("Reviewed by")}) {
            QVERIFY2(said.contains(wanted), qPrintable(wanted + QStringLiteral(" in:\n") + said));
        }
        QVERIFY2(!said.contains(QStringLiteral("View →")), qPrintable(said));
        QVERIFY(
            !m_window->writeReport(m_dir->filePath(QStringLiteral("no/such/dir/r.pdf"))).isEmpty());
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("dateQuestions");
        const QByteArray header = "time,sc_us_cm,cc_us_cm,ph\n";
        QTest::newRow("empty") << QByteArray() << "is empty." << 0;
        QTest::newRow("header only") << header << "no rows under the header" << 0;
        QTest::newRow("not text") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                  << "is not a text file." << 0;
        QTest::newRow("no dates") << header + "first,6.4455,0.5584,9.4\n"
                                  << "no column holds dates" << 0;
        QByteArray wide = header + "2026-12-15 08:00,6.4455,0.5584,9.4\n2026-12-15 08:01";
        for (int i = 0; i < 100000; ++i) {
            wide += ",6.4455";
        }
        wide += "\n2026-12-15 08:02,6.4455,0.5584,9.4\n";
        QTest::newRow("100,000 cells")
            << wide << "3 rows read, 2 computed, 0 missing, 1 refused" << 0;
        QTest::newRow("out of order and repeated")
            << header +
                   "2026-12-15 08:02,6.4455,0.5584,9.4\n2026-12-15 08:00,6.4455,0.5584,9.4\n"
                   "2026-12-15 08:00,6.4455,0.5584,9.4\n"
            << "drawn in time order" << 0;
        QTest::newRow("some cells not dates")
            << header + "2026-12-15 08:00,6.4455,0.5584,9.4\nlater,6.4455,0.5584,9.4\n"
            << "1 row without a date in time is not drawn" << 0;
        QTest::newRow("slashed both ways")
            << header + "05/06/2026 08:00,6.4455,0.5584,9.4\n06/06/2026 08:00,6.4455,0.5584,9.4\n"
            << "2 rows read" << 1;
        QTest::newRow("slashed, decided by a day above 12")
            << header + "05/06/2026 08:00,6.4455,0.5584,9.4\n05/13/2026 08:00,6.4455,0.5584,9.4\n"
            << "2 rows read" << 0;
        QTest::newRow("a wrong figure") << header + "2026-12-15 08:00,6.4x,0.5584,9.4\n"
                                        << "0 computed, 0 missing, 1 refused" << 0;
    }

    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QFETCH(int, dateQuestions);
        QVERIFY(openAndWait(write(QStringLiteral("bad.csv"), bytes)));
        QVERIFY2(m_window->summaryText().contains(said), qPrintable(m_window->summaryText()));
        QCOMPARE(m_dateQuestions, dateQuestions);
        QCOMPARE(m_columnQuestions, 0);
        m_window->repaint();
    }

    // Day first as answered: 5 June to 6 June is a day. The answer is
    // remembered; a cancelled question leaves the file unopened.
    void asksHowSlashedDatesAreWritten() {
        const QString path = write(QStringLiteral("slashed.csv"),
                                   "time,sc_us_cm,cc_us_cm\n05/06/2026 "
                                   "08:00,6.4455,0.5584\n06/06/2026 08:00,6.4455,0.5584\n");
        QVERIFY(openAndWait(path));
        QCOMPARE(m_dateQuestions, 1);
        const auto* series = m_window->series();
        QVERIFY(series != nullptr);
        QCOMPARE(series->times[1] - series->times[0], 86400.0);
        QVERIFY(openAndWait(path));
        QCOMPARE(m_dateQuestions, 1);

        QSettings().clear();
        m_dateAnswer = DayOrder::Undecided;
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("not opened")),
                 qPrintable(m_window->summaryText()));
    }

    // The window answers while a large file is read, and Cancel keeps what
    // was read.
    void cancelKeepsTheWindowAnswering() {
        const QString path = write(QStringLiteral("big.csv"), HistorianExport(400000));
        int ticks = 0;
        int ticksWhileLoading = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            ticksWhileLoading += m_window->loading() ? 1 : 0;
        });
        timer.start(5);
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        m_window->open(path);
        QVERIFY(m_window->loading());
        QTRY_VERIFY_WITH_TIMEOUT(ticksWhileLoading >= 3, 30000);
        m_window->cancel();
        QVERIFY(done.wait(30000));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Cancelled")),
                 qPrintable(m_window->summaryText()));
        QVERIFY(m_window->series()->summary.rows < 400000);
    }

    // A load replaced while it runs is told to stop and never waited for: its
    // answer, when it comes, is dropped, and the later file is the one shown.
    // A window closed while loading leaves nothing running behind it.
    void loadsReplacedOrLeftWhileRunning() {
        const QString big = write(QStringLiteral("big.csv"), HistorianExport(400000));
        const QString small = write(QStringLiteral("small.csv"), HistorianExport(300));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        m_window->open(big);
        QVERIFY(m_window->loading());
        m_window->open(small);
        QVERIFY(done.wait(30000));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QApplication::processEvents();
        QCOMPARE(done.count(), 1);
        QCOMPARE(m_window->path(), small);
        QVERIFY2(m_window->summaryText().startsWith(QStringLiteral("small.csv: 300 rows read")),
                 qPrintable(m_window->summaryText()));

        m_window->open(big);
        QVERIFY(m_window->loading());
        m_window.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QApplication::processEvents();
    }

    // A file written to while it is read is drawn as read, and says so.
    void aFileChangingWhileRead() {
        const QString path = write(QStringLiteral("growing.csv"), HistorianExport(300000));
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        connect(m_window->loader(), &TrendLoader::progress, this, [&file] {
            if (file.isOpen()) {
                file.write("01.12.2026 00:00:00;6,4;0,5;0,1;50;9,4\r\n");
                file.close();
            }
        });
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("changed while it was read")),
                 qPrintable(m_window->summaryText()));
    }

    void firstValuesOfEachColumn() {
        std::istringstream in("Zeit;A;B;C\n01.12.2026 00:00;;;\n01.12.2026 00:01;6,4; 0,5 ;\n");
        const std::vector<std::string> expected = {"01.12.2026 00:00", "6,4", "0,5", ""};
        QCOMPARE(korvela::table::FirstValues(in), expected);
    }

    void mappingDialog() {
        const std::vector<std::string> header = {"Zeit", "10LAB01CQ001", "10LAB01CQ002", "ph"};
        // Tags that look alike are told apart by their first values.
        ColumnMappingDialog dialog(QStringLiteral("export.csv"), header,
                                   {{"sc_us_cm", "10LAB01CQ001"}}, nullptr,
                                   {"01.12.2026 00:00", "6,449", "", "9,48"});
        QCOMPARE(dialog.box(0)->itemText(2), QStringLiteral("10LAB01CQ001 (6,449)"));
        QCOMPARE(dialog.box(0)->itemText(3), QStringLiteral("10LAB01CQ002"));
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());  // CC not chosen yet
        dialog.box(1)->setCurrentIndex(3);
        QVERIFY(ok->isEnabled());
        dialog.box(1)->setCurrentIndex(2);  // SC's column twice
        QVERIFY(!ok->isEnabled());
        dialog.box(1)->setCurrentIndex(3);
        const TrendWindow::Mapping expected = {
            {"sc_us_cm", "10LAB01CQ001"}, {"cc_us_cm", "10LAB01CQ002"}, {"ph", "ph"}};
        QCOMPARE(dialog.mapping(), expected);
        QVERIFY(!ColumnMappingDialog::NamedAsIs(header));
        QVERIFY(ColumnMappingDialog::Fits(expected, header));
        QVERIFY(!ColumnMappingDialog::Fits({{"sc_us_cm", "10LAB01CQ009"}}, header));
    }

    // The main window's File menu opens a trend window of its own.
    void openedFromTheCycleWindow() {
        CycleWindow cycle;
        const QString path =
            write(QStringLiteral("plain.csv"),
                  "time,sc_us_cm,cc_us_cm,ph\n2026-12-15 08:00,6.4455,0.5584,9.45\n");
        TrendWindow* trend = cycle.openTrend(path);
        QVERIFY(trend->isWindow());
        QTRY_VERIFY_WITH_TIMEOUT(!trend->loading(), 30000);
        QVERIFY2(trend->summaryText().contains(QStringLiteral("1 high")),
                 qPrintable(trend->summaryText()));
    }

    // The autumn night in Berlin: the repeated hour in the order it was
    // written, both passes on the axis and in the read-out, the change named.
    // Written newest first, the night is read the other way round: the same
    // instants in the same order, said once, never "not in time order".
    void autumnNightKeepsItsOrder_data() {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("oldest first") << false;
        QTest::newRow("newest first") << true;
    }
    void autumnNightKeepsItsOrder() {
        QFETCH(bool, newestFirst);
        qputenv("TZ", "Europe/Berlin");
        const QByteArray night = ClockNight(true);
        QVERIFY(openAndWait(
            write(QStringLiteral("autumn.csv"), newestFirst ? NewestFirst(night) : night)));
        const QString summary = m_window->summaryText();
        for (const char* said : {"360 rows read, 360 computed",
                                 "From 2026-10-25 00:00 to 2026-10-25 04:59 Europe/Berlin",
                                 "The clock went back 1 h at 2026-10-25 03:00 Europe/Berlin"}) {
            QVERIFY2(summary.contains(QLatin1String(said)), qPrintable(summary));
        }
        QCOMPARE(summary.contains(QStringLiteral("written newest first; they are drawn oldest "
                                                 "first")),
                 newestFirst);
        QVERIFY2(!summary.contains(QStringLiteral("not in time order")), qPrintable(summary));
        const auto* s = m_window->series();
        QCOMPARE(s->times.size(), std::size_t{360});
        for (std::size_t i = 1; i < s->times.size(); ++i) {
            QCOMPARE(s->times[i] - s->times[i - 1], 60.0);
            QVERIFY2(s->calculated[i] > s->calculated[i - 1], "the pH jumps: rows out of order");
        }
        // Every row is reached by the pointer, each pass of 02:30 told apart.
        QStringList seen;
        for (const double t : s->times) {
            m_window->range()->setHover(t);
            seen << m_window->readOut().section(QStringLiteral("   "), 0, 0);
        }
        seen.removeDuplicates();
        QCOMPARE(seen.size(), 360);
        QVERIFY2(seen.contains(QStringLiteral("2026-10-25 02:30:00 CEST Europe/Berlin")),
                 qPrintable(seen[150]));
        QVERIFY2(seen.contains(QStringLiteral("2026-10-25 02:30:00 CET Europe/Berlin")),
                 qPrintable(seen[210]));
    }

    // A clock on standard time all year read in Berlin: the times Berlin's
    // clock skipped are named with the way out, which then reads the night
    // whole.
    void standardTimeClockIsNamed() {
        qputenv("TZ", "Europe/Berlin");
        QVERIFY(openAndWait(write(QStringLiteral("standard.csv"), StandardTimeNight())));
        const QString said = QStringLiteral(
            "60 times do not exist in Europe/Berlin (the clock skipped them on 2026-03-29): is "
            "the file on standard time all year? Choose UTC+01:00 under View → Time zone.");
        QVERIFY2(m_window->summaryText().contains(said), qPrintable(m_window->summaryText()));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        QVERIFY(m_window->setZone(QStringLiteral("UTC+01:00")));
        QVERIFY(done.wait(60000));
        const QString summary = m_window->summaryText();
        QVERIFY2(!summary.contains(QStringLiteral("do not exist")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("From 2026-03-29 00:00 to 2026-03-29 04:59 "
                                                 "UTC+01:00")),
                 qPrintable(summary));
        const auto* s = m_window->series();
        QCOMPARE(s->times.size(), std::size_t{300});
        for (std::size_t i = 1; i < s->times.size(); ++i) {
            QCOMPARE(s->times[i] - s->times[i - 1], 60.0);
        }
    }

    // A Berlin night read where the clock does not go back: the zone it was
    // written in is named as the way out.
    void aClockGoingBackElsewhereIsNamed() {
        qputenv("TZ", "America/New_York");
        QVERIFY(openAndWait(write(QStringLiteral("autumn.csv"), ClockNight(true))));
        const QString summary = m_window->summaryText();
        QVERIFY2(summary.contains(QStringLiteral("The file's clock went back an hour before "
                                                 "2026-10-25 02:00")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Europe/")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("that of America/New_York does not")),
                 qPrintable(summary));
        qputenv("TZ", "Europe/Berlin");
        QVERIFY(openAndWait(write(QStringLiteral("autumn.csv"), ClockNight(true))));
        QVERIFY2(!m_window->summaryText().contains(QStringLiteral("went back an hour before")),
                 qPrintable(m_window->summaryText()));
    }

    // The spring night: the hour that never was is no outage.
    void springNightHasNoGap() {
        qputenv("TZ", "Europe/Berlin");
        QVERIFY(openAndWait(write(QStringLiteral("spring.csv"), ClockNight(false))));
        const QString summary = m_window->summaryText();
        QVERIFY2(summary.contains(QStringLiteral("240 rows read")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral(
                     "The clock went forward 1 h at 2026-03-29 02:00 Europe/Berlin")),
                 qPrintable(summary));
        m_window->repaint();
        const auto& columns = m_window->phChart()->columns(1);
        QVERIFY(!columns.empty());
        for (std::size_t c = 1; c < columns.size(); ++c) {
            QVERIFY2(columns[c].count == 0 || !columns[c].gapBefore,
                     qPrintable(QStringLiteral("a gap before column %1").arg(c)));
        }
    }

    // Years of a plant's clock: the changes are counted, not read out two a
    // year.
    void manyClockChangesAreCounted() {
        qputenv("TZ", "Europe/Berlin");
        QByteArray text = "time,sc_us_cm,cc_us_cm\n";
        for (int month = 0; month <= 13; ++month) {
            text += QDate(2026, 3, 1).addMonths(month).toString(Qt::ISODate).toUtf8() +
                    " 12:00,6.4455,0.5584\n";
        }
        QVERIFY(openAndWait(write(QStringLiteral("months.csv"), text)));
        QVERIFY2(m_window->summaryText().contains(
                     QStringLiteral("The clock changed 3 times in Europe/Berlin, 1 of them back")),
                 qPrintable(m_window->summaryText()));
        QVERIFY2(!m_window->summaryText().contains(QStringLiteral("went forward")),
                 qPrintable(m_window->summaryText()));
    }

    // A zone chosen for the file is remembered with its header; one the
    // database does not hold changes nothing.
    void zoneChosenAndRemembered() {
        const QString path = write(QStringLiteral("autumn.csv"), ClockNight(true));
        QVERIFY(openAndWait(path));
        QVERIFY(!m_window->setZone(QStringLiteral("Europe/Atlantis")));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        QVERIFY(m_window->setZone(QStringLiteral("America/New_York")));
        QVERIFY(done.wait(60000));
        QVERIFY2(m_window->summaryText().contains(
                     QStringLiteral("From 2026-10-25 00:00 to 2026-10-25 04:59 America/New_York")),
                 qPrintable(m_window->summaryText()));
        // New York's clock did not change that night: the hour read twice
        // is out of order there, and said so.
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("not in time order")),
                 qPrintable(m_window->summaryText()));
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("America/New_York")),
                 qPrintable(m_window->summaryText()));
    }

    // The summary is a function of what was loaded: no window needed.
    void summaryOfAnOutcome() {
        TrendLoader::Outcome outcome;
        outcome.request.path = QStringLiteral("/data/plant.csv");
        outcome.request.columns = {{"temperature_c", "10LAB01CT001"}};
        korvela::trend::CheckSeries& s = outcome.series;
        s.zone = "Europe/Berlin";
        s.times = {1792886400, 1792893600};  // 2026-10-25 02:00 CEST and 03:00 CET
        s.deviation = {0.3, -0.05};
        s.clockChanges = {{1792890000, -3600}};
        s.summary.rows = 3;
        s.summary.unsolved = 1;
        s.summary.checked = 2;
        s.summary.high = 1;
        s.summary.medianDeviation = 0.125;
        s.summary.deviation95 = 0.2825;
        outcome.tolerance = 0.1;
        const std::vector<std::string> header = {"Zeit", "SC", "CC", "10LAB01CT001"};
        const QString said = korvela::trendui::SummaryText(outcome, 0.1, header);
        for (const char* part :
             {"plant.csv: 3 rows read, 2 computed, 0 missing, 0 refused.",
              "1 row could not be solved: an internal error",
              "From 2026-10-25 02:00 to 2026-10-25 03:00 Europe/Berlin.",
              "The clock went back 1 h at 2026-10-25 03:00 Europe/Berlin",
              "Outside ±0.1 pH: 1 of 2 checked rows (1 high, 0 low).",
              "10LAB01CT001 is not used: the readings are taken as 25 °C values"}) {
            QVERIFY2(said.contains(QString::fromUtf8(part)), qPrintable(said));
        }
        // A repeated hour sorted by its times' text is said to be read so.
        outcome.series.pairedInRepeat = 60;
        QVERIFY2(korvela::trendui::SummaryText(outcome, 0.1, header)
                     .contains(QStringLiteral("each time twice: the first of each pair is read as "
                                              "summer time, the second as winter time (60 rows)")),
                 qPrintable(said));
        // Another tolerance counts the deviations again.
        QVERIFY2(korvela::trendui::SummaryText(outcome, 0.5, header)
                     .contains(QStringLiteral("Outside ±0.5 pH: 0 of 2 checked rows")),
                 qPrintable(said));
    }

    // Every zone offered is one the times are read in and drawn in, by the
    // same engine: the read-out's wall clock and abbreviation are the
    // zone's own at the instant.
    void everyZoneOfferedIsReadAndDrawn() {
        const QStringList offered = korvela::trendui::OfferedZones();
        QVERIFY(offered.size() > 300);
        QVERIFY(offered.contains(QStringLiteral("Europe/Berlin")));
        const double summer = 1782000000;  // 2026-06-21, a summer's day in the north
        for (const QString& name : offered) {
            QVERIFY2(m_window->setZone(name), qPrintable(name));
            if (name.isEmpty()) {
                continue;
            }
            const auto zone = korvela::trend::Zone::Named(name.toStdString());
            QVERIFY2(zone, qPrintable(name));
            const QString wall = QDateTime::fromSecsSinceEpoch(
                                     static_cast<qint64>(zone->toLocal(summer)), QTimeZone::utc())
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
            QCOMPARE(TimeText(summer, *zone),
                     wall + QString::fromStdString(zone->abbreviation(summer)));
        }
        const auto berlin = *korvela::trend::Zone::Named("Europe/Berlin");
        QCOMPARE(TimeText(summer, berlin), QStringLiteral("2026-06-21 02:00:00 CEST"));
    }

    // Readings taken warm: a temperature column is never passed over in
    // silence, and the compensation chosen is undone and remembered.
    void compensationUndoneAndRemembered() {
        using korvela::cycle::Compensation;
        const auto r = korvela::cycle::Sample({1000, 50, 200, 0, 10}, 45);
        const auto nacl = [](double raw) {
            return QString::number(
                korvela::cycle::Compensate(raw, 45, {Compensation::Kind::NaCl}).value(), 'g', 8);
        };
        QString text =
            QStringLiteral("time,sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,temperature_c,ph\n");
        for (int minute = 0; minute < 30; ++minute) {
            text += QStringLiteral("2026-12-15 08:%1,%2,%3,%4,50,45,%5\n")
                        .arg(minute, 2, 10, QLatin1Char('0'))
                        .arg(nacl(r.atT.sc), nacl(r.atT.cc), nacl(r.atT.dcc))
                        .arg(r.ph25, 0, 'f', 2);
        }
        const QString path = write(QStringLiteral("warm.csv"), text.toUtf8());
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("temperature_c is not used")),
                 qPrintable(m_window->summaryText()));
        QVERIFY(!m_window->setCompensation(QStringLiteral("brine")));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        QVERIFY(m_window->setCompensation(QStringLiteral("nacl")));
        QVERIFY(done.wait(60000));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("nacl compensation was undone")),
                 qPrintable(m_window->summaryText()));
        QVERIFY(std::abs(m_window->series()->calculated.front() - r.ph25) < 0.002);
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("nacl compensation was undone")),
                 qPrintable(m_window->summaryText()));
    }

    // An ethanolamine plant's readings: taken for ammonia's, its correct
    // meter reads some 0.05 high; with its agent, as it is; remembered for
    // the file's columns.
    void alkalisingAgentChosenAndRemembered() {
        const auto r = korvela::cycle::Sample({.co2Ppb = 20, .ethanolaminePpb = 2000});
        QString text = QStringLiteral("time,sc_us_cm,cc_us_cm,dcc_us_cm,ph\n");
        for (int minute = 0; minute < 30; ++minute) {
            text += QStringLiteral("2026-12-15 08:%1,%2,%3,%4,%5\n")
                        .arg(minute, 2, 10, QLatin1Char('0'))
                        .arg(r.at25.sc, 0, 'g', 8)
                        .arg(r.at25.cc, 0, 'g', 8)
                        .arg(r.at25.dcc, 0, 'g', 8)
                        .arg(r.ph25 + (minute % 3 - 1) * 0.001, 0, 'f', 3);
        }
        const QString path = write(QStringLiteral("eta.csv"), text.toUtf8());
        QVERIFY(openAndWait(path));
        QVERIFY(m_window->series()->calculated.front() < r.ph25 - 0.03);
        QVERIFY(!m_window->setAgent(QStringLiteral("ethylamine")));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        QVERIFY(m_window->setAgent(QStringLiteral("ethanolamine")));
        QVERIFY(done.wait(60000));
        QVERIFY(std::abs(m_window->series()->calculated.front() - r.ph25) < 0.001);
        const QString said = QStringLiteral(
            "The readings give ethanolamine, the plant's "
            "alkalising agent.");
        QVERIFY2(m_window->summaryText().contains(said), qPrintable(m_window->summaryText()));
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(said), qPrintable(m_window->summaryText()));
        QVERIFY(m_window->setAgent(QStringLiteral("nh3")));
        QVERIFY(done.wait(60000));
        QVERIFY(!m_window->summaryText().contains(said));
    }

    // A temperature named by its tag is chosen in the column dialog like any
    // reading, and the analysers' compensation is then undone at it.
    void temperatureTagMappedThenCompensationUndone() {
        using korvela::cycle::Compensation;
        const auto r = korvela::cycle::Sample({1000, 50, 200, 0, 10}, 45);
        const auto nacl = [](double raw) {
            return QString::number(
                korvela::cycle::Compensate(raw, 45, {Compensation::Kind::NaCl}).value(), 'g', 8);
        };
        QString text = QStringLiteral("Zeit;SC;CC;DCC;N2H4;10LAB01CT001;PH\n");
        for (int minute = 0; minute < 30; ++minute) {
            text += QStringLiteral("15.12.2026 08:%1;%2;%3;%4;50;45;%5\n")
                        .arg(minute, 2, 10, QLatin1Char('0'))
                        .arg(nacl(r.atT.sc), nacl(r.atT.cc), nacl(r.atT.dcc))
                        .arg(r.ph25, 0, 'f', 2)
                        .replace(QLatin1Char('.'), QLatin1Char(','))
                        .replace(QStringLiteral("15,12,2026"), QStringLiteral("15.12.2026"));
        }
        m_window->setColumnQuestion([](const QString& name, const std::vector<std::string>& header,
                                       const TrendWindow::Mapping& guess) {
            ColumnMappingDialog dialog(name, header, guess);
            const std::pair<korvela::table::CheckIn, std::string> chosen[] = {
                {korvela::table::CheckIn::Sc, "SC"},
                {korvela::table::CheckIn::Cc, "CC"},
                {korvela::table::CheckIn::Dcc, "DCC"},
                {korvela::table::CheckIn::N2h4, "N2H4"},
                {korvela::table::CheckIn::MeasuredPh, "PH"},
                {korvela::table::CheckIn::Temperature, "10LAB01CT001"}};
            for (const auto& [quantity, column] : chosen) {
                QComboBox* box = dialog.box(korvela::table::PlaceOf(quantity));
                box->setCurrentIndex(box->findData(QString::fromStdString(column)));
            }
            return std::optional(TrendWindow::ColumnChoice{dialog.mapping(), std::nullopt});
        });
        const QString path = write(QStringLiteral("tagged-warm.csv"), text.toUtf8());
        QVERIFY(openAndWait(path));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("10LAB01CT001 is not used")),
                 qPrintable(m_window->summaryText()));
        QSignalSpy done(m_window.get(), &TrendWindow::finished);
        QVERIFY(m_window->setCompensation(QStringLiteral("nacl")));
        QVERIFY(done.wait(60000));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("nacl compensation was undone")),
                 qPrintable(m_window->summaryText()));
        QCOMPARE(m_window->series()->calculated.size(), std::size_t{30});
        QVERIFY(std::abs(m_window->series()->calculated.front() - r.ph25) < 0.002);
    }

    // Numbers that read either way are asked about once for their header.
    void decimalSignAskedOnce() {
        m_window->setDecimalQuestion([this](const QString& message) {
            ++m_decimalQuestions;
            return message.contains(QStringLiteral("\"6,449\""))
                       ? korvela::csv::DecimalSign::Comma
                       : korvela::csv::DecimalSign::Undecided;
        });
        const QString path = write(QStringLiteral("tab.csv"),
                                   "time\tsc_us_cm\tcc_us_cm\n2026-12-15 08:00\t6,449\t0,558\n");
        QVERIFY(openAndWait(path));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->series() != nullptr && !m_window->loading(), 60000);
        QCOMPARE(m_decimalQuestions, 1);
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("1 computed")),
                 qPrintable(m_window->summaryText()));
        QVERIFY(openAndWait(path));
        QCOMPARE(m_decimalQuestions, 1);
    }

    // The table exported is the shown file's, checked with the shown
    // tolerance; after a file failed to open, still the shown one's; and
    // never of a file that has changed since it was read.
    void exportIsTheShownTable() {
        const QString good = write(QStringLiteral("export.csv"), HistorianExport(300));
        QVERIFY(openAndWait(good));
        QVERIFY(openAndWait(write(QStringLiteral("bad.csv"), "time,x\n")));
        QVERIFY2(m_window->summaryText().contains(QStringLiteral("Could not open")),
                 qPrintable(m_window->summaryText()));
        m_window->setTolerance(0.2);
        const QString out = m_dir->filePath(QStringLiteral("out.csv"));
        QVERIFY(m_window->exportChecked(out));
        std::ifstream in(good.toStdString(), std::ios::binary);
        std::ostringstream expected;
        std::ostringstream diagnostics;
        korvela::table::RunSettings options;
        options.columns = {kTags.begin(), kTags.end()};
        options.limits.setTolerance(0.2);
        korvela::table::RunCsv(korvela::table::Calculation::Check, in, expected, diagnostics,
                               "export.csv", options);
        QFile exported(out);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll().toStdString(), expected.str());

        write(QStringLiteral("export.csv"), HistorianExport(301));
        QString problem;
        QVERIFY(!m_window->exportChecked(out, &problem));
        QVERIFY2(problem.contains(QStringLiteral("changed since it was read")),
                 qPrintable(problem));
    }

    // What the window keeps of a file: some 60 bytes a row, whatever its
    // length (times, the figures and every reading, the charts' block
    // extremes).
    void bytesKeptPerRow() {
        QVERIFY(openAndWait(write(QStringLiteral("export.csv"), HistorianExport(100000))));
        const double perRow = static_cast<double>(m_window->bytesKept()) / 100000;
        qInfo("%.1f bytes a row", perRow);
        QVERIFY2(perRow <= 60, qPrintable(QString::number(perRow)));
    }
};

QTEST_MAIN(TrendWindowTest)
#include "trend_window_test.moc"
