#include "trendui/headlessreport.h"

#include <QEventLoop>
#include <QFileInfo>
#include <cstdio>
#include <optional>

#include "cycle/agent.h"
#include "cycle/limits.h"
#include "qtshared/limitsfile.h"
#include "trend/checkseries.h"
#include "trend/period.h"
#include "trendui/timerange.h"
#include "trendui/trendwindow.h"

namespace {

// This status also covers a report that could not be written.
constexpr int kNothing = 1;
constexpr int kUsage = 2;

// Returns the status it was given, so a caller can print and leave in one statement.
int Say(const QString& text, int status) {
    std::fprintf(stderr, "korvela-cycle: %s\n", text.toLocal8Bit().constData());
    return status;
}

// Without a display nothing can be asked: each question says what to give.
void Unasked(TrendWindow& window, QString& problem) {
    // `problem` is captured by reference, so it must exist whenever the window may ask. A text
    // left in it also tells the caller that a question stopped the load.
    window.setColumnQuestion(
        [&problem](const QString& name, const std::vector<std::string>&,
                   const TrendWindow::Mapping& guess) -> std::optional<TrendWindow::ColumnChoice> {
            // The guess is taken without confirmation only if it has a column for both of these;
            // the agent is left unset in the answer.
            if (guess.count("sc_us_cm") > 0 && guess.count("cc_us_cm") > 0) {
                return TrendWindow::ColumnChoice{guess, std::nullopt};
            }
            problem = QStringLiteral(
                          "%1: which column holds each reading is not known: give "
                          "them with --column NAME=HEADER, or choose them once in "
                          "the trend window")
                          .arg(name);
            return std::nullopt;
        });
    window.setDateQuestion([&problem](const QString& message) {
        problem = message + QStringLiteral(": open the file once in the trend window to say how");
        return korvela::trend::DayOrder::Undecided;
    });
    window.setDecimalQuestion([&problem](const QString& message) {
        problem = message + QStringLiteral(": open the file once in the trend window to say which");
        return korvela::csv::DecimalSign::Undecided;
    });
}

// The file checked, as the window checks it; false where it was not.
bool Load(TrendWindow& window, const QString& file) {
    // The loop is also the context of the connection, so the connection ends with it and a later
    // `finished` cannot reach the local variables here.
    QEventLoop loop;
    bool done = false;
    QObject::connect(&window, &TrendWindow::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    window.open(file);
    // The signal may already come during open(). Quitting a loop that is not yet running has no
    // effect, so exec() would then wait for a signal that has passed.
    if (!done) {
        loop.exec();
    }
    // A series without rows counts as not loaded, which lets the caller use the first and last
    // times without a test.
    return window.series() != nullptr && !window.series()->times.empty();
}

}  // namespace

int WriteReportWithoutDisplay(const HeadlessReport& r) {
    if (!r.agent.isEmpty()) {
        // Parsed only to refuse a bad word early; the window is given the text itself.
        if (const auto agent = korvela::cycle::ParseAgent(r.agent.toStdString()); !agent) {
            return Say(QStringLiteral("--agent: ") + QString::fromStdString(agent.refusal().reason),
                       kUsage);
        }
    }
    if (!r.zone.isEmpty() && !korvela::trend::Zone::Named(r.zone.toStdString())) {
        // At most 60 characters of the name are repeated in the message.
        return Say(QStringLiteral("--zone: \"%1\" is no time zone the tz database holds")
                       .arg(r.zone.left(60)),
                   kUsage);
    }
    TrendWindow window;
    window.resize(1100, 820);
    window.show();
    QString problem;
    Unasked(window, problem);
    // Has to come before the file is opened, as do the limits below.
    window.fix({r.columns, r.zone, r.agent});
    if (!r.limits.isEmpty()) {
        const auto limits = korvela::cycle::ReadLimitsFile(r.limits.toStdString());
        if (!limits) {
            return Say(QString::fromStdString(limits.refusal().reason), kUsage);
        }
        window.setLimits(*limits, r.limits);
    } else {
        // Without a limits file the remembered limits apply. If there is a problem with them the
        // run stops, and no report is made with other limits in their place.
        const korvela::qtshared::ChosenLimits chosen = korvela::qtshared::RememberedLimits();
        if (!chosen.problem.isEmpty()) {
            return Say(chosen.problem, kUsage);
        }
        window.setLimits(chosen.limits, chosen.path);
    }
    // A text in `problem` means that an answer was missing, which is status 2. Otherwise the
    // window's own summary says what went wrong, with status 1.
    if (!Load(window, r.file)) {
        return Say(problem.isEmpty() ? window.summaryText() : problem,
                   problem.isEmpty() ? kNothing : kUsage);
    }
    const korvela::trend::CheckSeries& s = *window.series();
    const korvela::trend::Zone& zone = window.range()->zone();
    std::optional<korvela::trend::Period> period;
    // If both are given, the shift is used and the period is ignored.
    if (!r.period.isEmpty() || !r.shift.isEmpty()) {
        const auto read = r.shift.isEmpty()
                              ? korvela::trend::ReadPeriod(r.period.toStdString(), zone)
                              : korvela::trend::ReadShift(r.shift.toStdString(), zone);
        if (!read) {
            return Say(QString::fromStdString(read.refusal().reason), kUsage);
        }
        period = *read;
    }
    if (period) {
        // A period the file does not hold is said, never an empty report.
        const auto inside = std::lower_bound(s.times.begin(), s.times.end(), period->from);
        // The search needs the times in ascending order and finds the first row at or after the
        // start. The end is exclusive: with rows at 100, 200 and 300, a period from 110 to 200
        // finds the row at 200 and holds none.
        if (inside == s.times.end() || *inside >= period->to) {
            return Say(QStringLiteral("%1 holds no rows from %2 to %3 %4 (its rows run from %5 to "
                                      "%6)")
                           .arg(QFileInfo(r.file).fileName(),
                                QString::fromStdString(zone.minutes(period->from)),
                                QString::fromStdString(zone.minutes(period->to)),
                                QString::fromStdString(zone.name()),
                                QString::fromStdString(zone.minutes(s.times.front())),
                                QString::fromStdString(zone.minutes(s.times.back()))),
                       kNothing);
        }
        // Without a period or shift the view stays as loading left it.
        window.range()->setView(period->from, period->to);
    }
    // An empty text means that the report was written.
    if (const QString failed = window.writeReport(r.output); !failed.isEmpty()) {
        return Say(QStringLiteral("could not write %1: %2").arg(r.output, failed), kNothing);
    }
    return 0;
}
