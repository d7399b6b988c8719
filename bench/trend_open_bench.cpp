// Opening a historian export of a million minute rows in korvela-cycle's trend
// window, as a chemist would: the time until the summary is there, against
// korvela-calc check's time on the same file, and the time to redraw the
// charts after each zoom or pan, against one frame at 60 Hz, and the time
// to write the report of the whole time. Run
// offscreen (QT_QPA_PLATFORM=offscreen) or on a display.
// Usage: trend_open_bench [ROWS|EXPORT] [RUNS] [REDRAWS] [REPORT.pdf]
// With REPORT.pdf the report of the whole time is left there for a look.
// An EXPORT of one's own (scripts/historian-export writes one) is opened as
// it is; it must carry the same tags.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cycle/chemistry.h"
#include "trendui/timerange.h"
#include "trendui/trendchart.h"
#include "trendui/trendwindow.h"

namespace {

// The calendar date `days` after 1 January 2026.
void DateOf(long days, long& year, long& month, long& day) {
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    year = 2026;
    month = 0;
    for (;;) {
        const long length = kLengths[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (days < length) {
            break;
        }
        days -= length;
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
    ++month;
    day = days + 1;
}

// A German export: tags for columns, dotted dates, decimal commas, a state
// word now and then, from the chemistry of a slowly wandering sample.
void WriteExport(const std::string& path, long rows) {
    std::ofstream out(path, std::ios::binary);
    out << "Zeit;10LAB01CQ001;10LAB01CQ002;10LAB01CQ003;10LAB01CQ010;10LAB01CQ005\r\n";
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::string line;
    char buffer[160];
    long year = 0;
    long month = 0;
    long dayOfMonth = 0;
    for (long i = 0; i < rows; ++i) {
        const double day = static_cast<double>(i) / 1440;
        korvela::cycle::Amounts a;
        a.nh3Ppb = 1000 + 150 * std::sin(day / 9);
        a.n2h4Ppb = 40;
        a.co2Ppb = 150 + 30 * std::sin(day / 3);
        a.clPpb = 2;
        const auto s = korvela::cycle::Sample(a, 25);
        const long minute = i % 1440;
        const long d = i / 1440;
        if (minute == 0 || i == 0) {
            DateOf(d, year, month, dayOfMonth);
        }
        std::snprintf(buffer, sizeof buffer, "%02ld.%02ld.%ld %02ld:%02ld:00;", dayOfMonth, month,
                      year, minute / 60, minute % 60);
        line = buffer;
        if (i % 9973 == 17) {
            line += "Bad Input;";
        } else {
            std::snprintf(buffer, sizeof buffer, "%.4f;", s.at25.sc * (1 + 0.002 * noise(random)));
            line += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "%.4f;%.4f;40,0;%.3f\r\n", s.at25.cc, s.at25.dcc,
                      s.ph + 0.02 * noise(random) + (d % 200 < 14 ? 0.15 : 0));
        line += buffer;
        std::replace(line.begin() + 20, line.end(), '.', ',');
        out << line;
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const TrendWindow::Mapping kTags = {{"sc_us_cm", "10LAB01CQ001"},
                                    {"cc_us_cm", "10LAB01CQ002"},
                                    {"dcc_us_cm", "10LAB01CQ003"},
                                    {"n2h4_ppb", "10LAB01CQ010"},
                                    {"ph", "10LAB01CQ005"}};

// korvela-calc check itself on the same file, the checked table to a file,
// as a chemist would run it; seconds, or NaN if it failed.
double TimeCommand(const std::string& path, const QTemporaryDir& dir) {
    QProcess calc;
    calc.setStandardOutputFile(QDir(dir.path()).filePath(QStringLiteral("checked.csv")));
    calc.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments = {QStringLiteral("check"), QStringLiteral("--csv"),
                             QString::fromStdString(path)};
    for (const auto& [name, tag] : kTags) {
        arguments << QStringLiteral("--column")
                  << QString::fromStdString(name) + QLatin1Char('=') + QString::fromStdString(tag);
    }
    QElapsedTimer timer;
    timer.start();
    calc.start(QStringLiteral(KORVELA_CALC), arguments);
    if (!calc.waitForFinished(-1) || calc.exitCode() != 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The file opened in the window until its summary is drawn, in seconds.
double TimeWindow(TrendWindow& trend, const std::string& path) {
    QEventLoop loop;
    QObject::connect(&trend, &TrendWindow::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    trend.open(QString::fromStdString(path));
    if (trend.loading()) {
        loop.exec();
    }
    trend.repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Zooms and pans over the year as a user would, each redrawn at once; the
// milliseconds of each redraw, sorted.
std::vector<double> TimeRedraws(TrendWindow& trend, int redraws) {
    std::vector<double> redraw;
    TimeRange* range = trend.range();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(0, 1);
    QElapsedTimer timer;
    for (int i = 0; i < redraws; ++i) {
        const double anchor =
            range->fullFrom() + where(random) * (range->fullTo() - range->fullFrom());
        switch (i % 4) {
            case 0:
                range->zoom(0.5, anchor);
                break;
            case 1:
                range->pan(0.3);
                break;
            case 2:
                range->zoom(3, anchor);
                break;
            default:
                range->showAll();
        }
        timer.start();
        trend.deviationChart()->parentWidget()->repaint();
        redraw.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(redraw.begin(), redraw.end());
    return redraw;
}

// The pointer moved over the charts: the cached pictures shown again with the
// marks drawn over them; milliseconds of each, sorted.
std::vector<double> TimeHovers(TrendWindow& trend, int hovers) {
    std::vector<double> hover;
    TimeRange* range = trend.range();
    QElapsedTimer timer;
    for (int i = 0; i < hovers; ++i) {
        range->setHover(range->from() + (range->to() - range->from()) * (i + 0.5) / hovers);
        timer.start();
        trend.deviationChart()->parentWidget()->repaint();
        hover.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(hover.begin(), hover.end());
    return hover;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool given = QFileInfo(first).isFile();
    const long rows = given ? 0 : argc > 1 ? std::max(1L, std::atol(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int redraws = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    const QString kept = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QTemporaryDir dir;
    const std::string path =
        given ? first.toStdString()
              : QDir(dir.path()).filePath(QStringLiteral("export.csv")).toStdString();
    if (!given) {
        WriteExport(path, rows);
    }
    std::vector<double> command;
    std::vector<double> window;
    TrendWindow trend;
    trend.setColumnQuestion([](auto&&...) {
        return std::optional(TrendWindow::ColumnChoice{kTags, std::nullopt});
    });
    trend.resize(1920, 1080);
    trend.show();
    for (int run = 0; run < runs; ++run) {
        command.push_back(TimeCommand(path, dir));
        if (std::isnan(command.back())) {
            std::fprintf(stderr, "korvela-calc check failed\n");
            return 1;
        }
        window.push_back(TimeWindow(trend, path));
    }
    const std::vector<double> redraw = TimeRedraws(trend, redraws);
    const std::vector<double> hover = TimeHovers(trend, redraws);
    // The report of the whole time, as File → Report writes it.
    trend.range()->showAll();
    std::vector<double> report;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString problem = trend.writeReport(
            kept.isEmpty() ? QDir(dir.path()).filePath(QStringLiteral("report.pdf")) : kept);
        report.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "the report was not written: %s\n", qPrintable(problem));
            return 1;
        }
    }
    std::printf("%s, median of %d runs:\n",
                given ? path.c_str() : (std::to_string(rows) + " rows").c_str(), runs);
    std::printf(
        "korvela-calc check: %.3f s; the trend window to its summary: %.3f s (%.2f times)\n",
        Median(command), Median(window), Median(window) / Median(command));
    std::printf("%s\n", qPrintable(trend.summaryText()));
    std::printf(
        "redraw of the charts after a zoom or pan: median %.2f ms, 95th percentile %.2f ms, "
        "worst %.2f ms (one frame at 60 Hz: 16.7 ms)\n",
        redraw[redraw.size() / 2], redraw[redraw.size() * 95 / 100], redraw.back());
    std::printf(
        "redraw as the pointer moves, from the cached pictures: median %.2f ms, 95th "
        "percentile %.2f ms\n",
        hover[hover.size() / 2], hover[hover.size() * 95 / 100]);
    std::printf("the report (PDF) of the whole time: median %.3f s\n", Median(report));
    return 0;
}
