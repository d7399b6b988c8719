/*
 * Turns the outcome of a load into the summary paragraph, worded for the window or for paper.
 * SummaryText calls the helpers in a fixed order; those that give lists return whole sentences, or
 * an empty list when there is nothing to say, and the sentences are joined with spaces at the end.
 * The medium decides whether a sentence may point to a menu. Nothing is kept between calls: the
 * text follows from the outcome, the tolerance, the header and the counts passed in, so it can be
 * made again whenever the tolerance changes. MeasuredPh stands apart and formats a single reading.
 */
#include "trendui/trendtexts.h"
#include "cycle/agent.h"

#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "qtshared/text.h"
#include "table/findingtext.h"
#include "table/header.h"
#include "trend/zone.h"

namespace korvela::trendui {

namespace {

using korvela::trend::CheckSeries;

// Uses the default locale, so thousands are grouped: 8760 reads "8,760" in English. The cast picks
// one overload of toString, as the type behind uint64_t differs between platforms.
QString Count(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

using korvela::qtshared::Deviation;

// "1 row", "2 rows": a screen reader reads the summary out.
QString Rows(std::uint64_t n) {
    // Only exactly one takes the singular; zero gives "0 rows".
    return n == 1 ? QObject::tr("1 row") : QObject::tr("%1 rows").arg(Count(n));
}

}  // namespace

// A measured pH with the digits its meter gave, not those a float keeps: the
// trailing zeros of four decimals go, down to the two every meter has.
QString MeasuredPh(double ph) {
    // Four decimals round away what a float adds: 9.2 kept as 9.19999981 becomes "9.2000".
    // QString::number writes a point whatever the locale, and the loop below looks for it.
    QString text = QString::number(ph, 'f', 4);
    // The length less the point's position is the number of decimals plus one, so more than 3
    // means more than two decimals. "9.2000" goes to "9.200" and then "9.20", where 4 - 1 = 3
    // stops it; "9.2530" stops at "9.253" because its last digit is no zero. A NaN gives "nan",
    // which has no zero to cut.
    while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) > 3) {
        text.chop(1);
    }
    return text;
}

namespace {

// Which compensation was undone; or that a temperature column was not used.
QStringList CompensationText(Medium medium, const TrendLoader::Request& request,
                             const std::vector<std::string>& header) {
    // A named compensation settles it: the function returns here, so the same summary never also
    // says that a temperature column was left unused.
    if (!request.compensation.isEmpty()) {
        return {QObject::tr("The analysers' %1 compensation was undone at the readings' "
                            "temperature.")
                    .arg(request.compensation)};
    }
    const std::string unused = korvela::table::UnusedTemperature(korvela::table::Calculation::Check,
                                                                 header, request.columns, {});
    // An empty name means there is no such column to mention. The sentence matters because the
    // readings are then taken as 25 °C values although the file has a temperature.
    if (!unused.empty()) {
        return {(medium == Medium::Window
                     ? QObject::tr("%1 is not used: the readings are taken as 25 °C values (View → "
                                   "Compensation says how they were compensated).")
                     : QObject::tr("%1 is not used: the readings are taken as 25 °C values."))
                    .arg(QString::fromStdString(unused))};
    }
    return {};
}

// A night or two names its changes; years of rows would read out two a year,
// so they are counted instead.
QStringList ClockChangeTexts(const std::vector<korvela::trend::ClockChange>& changes,
                             const korvela::trend::Zone& zone, const QString& zoneName) {
    QStringList parts;
    // Two is the most that are named one by one. A file with six changes, three of them back, gets
    // the single sentence with the counts.
    if (changes.size() > 2) {
        // A negative step is a clock that went back; only those changes repeat an hour.
        const auto back =
            std::count_if(changes.begin(), changes.end(), [](const auto& c) { return c.by < 0; });
        parts << QObject::tr(
                     "The clock changed %1 times in %2, %3 of them back; each "
                     "repeated hour is drawn in the order it was written.")
                     .arg(Count(changes.size()), zoneName, Count(static_cast<std::size_t>(back)));
        return parts;
    }
    for (const korvela::trend::ClockChange& change : changes) {
        // The step is in seconds and the words carry its direction, so the sign is dropped: -3600
        // gives "1". The 'g' format leaves out trailing zeros, so it is not "1.00".
        const QString by = QString::number(std::abs(change.by) / 3600, 'g', 3);
        const QString at = QString::fromStdString(zone.minutesAt(change));
        parts << (change.by < 0 ? QObject::tr("The clock went back %1 h at %2 %3; the "
                                              "repeated hour is drawn in the order it was "
                                              "written.")
                                : QObject::tr("The clock went forward %1 h at %2 %3."))
                     .arg(by, at, zoneName);
    }
    return parts;
}

// What became of the rows besides the computed ones: unsolved, out of
// range, meter faults, and the header lines skipped.
QStringList RowStateTexts(const korvela::table::RunSummary& sum) {
    // Each sentence appears only when its count is above zero, so a file without such rows adds
    // nothing here. The gravest comes first.
    QStringList parts;
    if (sum.unsolved > 0) {
        parts << QObject::tr(
                     "%1 could not be solved: an internal error, named in the checked table; "
                     "please report it.")
                     .arg(Rows(sum.unsolved));
    }
    if (sum.outOfRange > 0) {
        parts << QObject::tr(
                     "%1 out of range: an analyser read beyond its range, the worst "
                     "of an excursion; marked on the charts.")
                     .arg(Rows(sum.outOfRange));
    }
    // Says outright that this is no low pH, since a dead or frozen meter could otherwise be taken
    // for acid water.
    if (sum.faults > 0) {
        parts << QObject::tr(
                     "%1 with a pH meter fault (a pH no working meter shows, or one "
                     "value frozen), not a low pH: not drawn as measured, not judged; "
                     "marked on the charts.")
                     .arg(Rows(sum.faults));
    }
    if (!sum.headerLines.empty()) {
        QStringList names;
        // Each line is quoted on its own, as a header line may itself contain commas and would run
        // into the next one.
        for (const std::string& line : sum.headerLines) {
            names << QStringLiteral("\u201C%1\u201D").arg(QString::fromStdString(line));
        }
        parts << QObject::tr("Header lines under the header skipped: %1.")
                     .arg(names.join(QStringLiteral(", ")));
    }
    return parts;
}

// Times the zone's clock never showed, with the way out: a clock kept on
// standard time all year skips no hour in spring.
QStringList SkippedTimesText(Medium medium, const korvela::trend::SkippedTimes& skipped,
                             const QString& zoneName) {
    if (skipped.count == 0) {
        return {};
    }
    // The verb is part of the piece because it changes with the number: "1 time does" or "3 times
    // do", each followed by "not exist in" from the sentence below.
    const QString times = skipped.count == 1 ? QObject::tr("1 time does")
                                             : QObject::tr("%1 times do").arg(Count(skipped.count));
    // The first ten characters are as many as a date written YYYY-MM-DD has; the time of day is
    // left off. Only the first skipped time is named, however many there are.
    const QString day =
        QString::fromStdString(korvela::trend::WallMinutes(skipped.firstLocal).substr(0, 10));
    // The zone offered is a fixed one at the offset that held before the skip. Having no clock
    // changes, it contains the times that the present zone lacks. On paper the same zone is named
    // without the menu.
    return {
        (medium == Medium::Window
             ? QObject::tr("%1 not exist in %2 (the clock skipped them on %3): is the file on "
                           "standard time all year? Choose %4 under View → Time zone.")
             : QObject::tr("%1 not exist in %2 (the clock skipped them on %3): is the file on "
                           "standard time all year? It would then be read in %4."))
            .arg(times, zoneName, day,
                 QString::fromStdString(korvela::trend::Zone::FixedName(skipped.offsetBefore)))};
}

// A clock that went back an hour where the zone read repeats none: the zones
// whose clock does, the system's first, as the way out.
QStringList SteppedBackText(Medium medium, const CheckSeries& s, const QString& zoneName) {
    // NaN stands for no step back seen. It must be tested with isnan, since NaN compares unequal
    // even to itself.
    if (std::isnan(s.steppedBack)) {
        return {};
    }
    std::vector<std::string> zones = korvela::trend::Zone::RepeatingAt(s.steppedBack);
    // The zone the file was read in cannot be the way out, so it is taken from the list. The
    // others keep their order, so the first one left is still the best guess.
    zones.erase(std::remove(zones.begin(), zones.end(), s.zone), zones.end());
    // With no other zone to offer there is nothing to suggest. The check also guards the front()
    // below, which needs at least one entry.
    if (zones.empty()) {
        return {};
    }
    QStringList others;
    // Starts at 1 because the first zone is named in the sentence itself; up to three more go in
    // the brackets. Of six zones, one is in the sentence, three are in brackets and "…" stands for
    // the other two. With four, all are named and there is no "…".
    for (std::size_t i = 1; i < zones.size() && i < 4; ++i) {
        others << QString::fromStdString(zones[i]);
    }
    const QString also = others.isEmpty()
                             ? QString()
                             : QObject::tr(" (and %1%2)")
                                   .arg(others.join(QStringLiteral(", ")),
                                        zones.size() > 4 ? QStringLiteral(", …") : QString());
    return {(medium == Medium::Window
                 ? QObject::tr("The file's clock went back an hour before %1, as the clock of "
                               "%2%3 does and that of %4 does not: was it written there? Choose "
                               "its zone under View → Time zone.")
                 : QObject::tr("The file's clock went back an hour before %1, as the clock of "
                               "%2%3 does and that of %4 does not: was it written there?"))
                .arg(QString::fromStdString(korvela::trend::WallMinutes(s.steppedBack)),
                     QString::fromStdString(zones.front()), also, zoneName)};
}

// How the rows came: newest first, turned round; or out of order, sorted.
QStringList OrderTexts(const CheckSeries& s) {
    QStringList parts;
    // The count is of rows, not pairs. The reader is told because the summer or winter reading of
    // these rows was concluded from their order and is not written in the file.
    if (s.pairedInRepeat > 0) {
        parts << QObject::tr(
                     "The hour the clock repeats was written by the times' text, each time "
                     "twice: the first of each pair is read as summer time, the second as "
                     "winter time (%1 rows).")
                     .arg(Count(s.pairedInRepeat));
    }
    // Tested apart from newestFirst below, so a load with both flags set gets both sentences.
    if (s.reordered) {
        parts << QObject::tr("The rows were not in time order; they are drawn in time order.");
    }
    if (s.newestFirst) {
        parts << QObject::tr("The rows were written newest first; they are drawn oldest first.");
    }
    return parts;
}

// The measured pH against the calculated one: the median deviation and the
// rows outside the tolerance.
QStringList DeviationTexts(const TrendLoader::Outcome& outcome, double tolerance) {
    const CheckSeries& s = outcome.series;
    const auto& sum = s.summary;
    QStringList parts;
    // Without a checked row there is no median, percentile or share to give, so one sentence
    // replaces both of those below.
    if (sum.checked == 0) {
        parts << QObject::tr("No measured pH, so no deviation.");
    } else {
        // At the load's own tolerance the summary already holds the counts. At another one they
        // are counted again from the stored deviations, without reading the file. The exact
        // comparison does no harm: values that differ slightly only cost a recount.
        const korvela::trend::Outside outside =
            tolerance == outcome.tolerance ? korvela::trend::Outside{sum.high, sum.low}
                                           : korvela::trend::CountOutside(s.deviation, tolerance);
        // These two figures do not depend on the tolerance, so they come from the summary even
        // when the rows outside it were counted again.
        parts << QObject::tr("Median deviation %1 pH (95th percentile %2).")
                     .arg(Deviation(sum.medianDeviation), Deviation(sum.deviation95));
        const QString checked = sum.checked == 1
                                    ? QObject::tr("1 checked row")
                                    : QObject::tr("%1 checked rows").arg(Count(sum.checked));
        // The first count is the sum of the last two. Nine high and three low among 500 checked
        // rows at 0.05 read "Outside ±0.05 pH: 12 of 500 checked rows (9 high, 3 low)."
        parts << QObject::tr("Outside ±%1 pH: %2 of %3 (%4 high, %5 low).")
                     .arg(QString::number(tolerance), Count(outside.high + outside.low), checked,
                          Count(outside.high), Count(outside.low));
    }
    return parts;
}

QStringList ExcursionsText(Medium medium, std::size_t excursions) {
    QStringList parts;
    // On paper the excursions are in a table further down the report, so the sentence points there
    // and not to a menu. No excursions give no sentence in either medium.
    if (excursions > 0 && medium == Medium::Paper) {
        parts << (excursions == 1 ? QObject::tr("1 excursion above normal, listed below.")
                                  : QObject::tr("%1 excursions above normal, listed below.")
                                        .arg(Count(excursions)));
    } else if (excursions > 0) {
        parts << (excursions == 1
                      ? QObject::tr("1 excursion above normal, logged beside the charts (View → "
                                    "Excursions).")
                      : QObject::tr("%1 excursions above normal, logged beside the charts (View "
                                    "→ Excursions).")
                            .arg(Count(excursions)));
    }
    return parts;
}

}  // namespace

// The excursions and outages are counted by the caller and only worded here. The tolerance may
// differ from the one in the outcome; it affects the deviation sentences alone. The header is
// needed only to find a temperature column that was not used.
QString SummaryText(const TrendLoader::Outcome& outcome, double tolerance,
                    const std::vector<std::string>& header, std::size_t excursions, Medium medium,
                    std::size_t outages) {
    const CheckSeries& s = outcome.series;
    const auto& sum = s.summary;
    // A zone name that cannot be resolved falls back to UTC, so the summary can still be written.
    // The name printed beside the times is the one held in the series.
    const korvela::trend::Zone zone =
        korvela::trend::Zone::Named(s.zone).value_or(korvela::trend::Zone::Utc());
    const QString zoneName = QString::fromStdString(s.zone);
    QStringList parts;
    // This sentence is always there, so the summary is never empty, not even for a file without a
    // usable row.
    parts << QObject::tr("%1: %2 read, %3 computed, %4 missing, %5 refused.")
                 .arg(QFileInfo(outcome.request.path).fileName(), Rows(sum.rows),
                      Count(sum.computed()), Count(sum.missing), Count(sum.failed));
    parts << RowStateTexts(sum);
    // Guards front() and back(), which must not be called on an empty list, as when no row had a
    // date.
    if (!s.times.empty()) {
        parts << QObject::tr("From %1 to %2 %3.")
                     .arg(QString::fromStdString(zone.minutes(s.times.front())),
                          QString::fromStdString(zone.minutes(s.times.back())), zoneName);
    }
    parts << ClockChangeTexts(s.clockChanges, zone, zoneName);
    parts << SkippedTimesText(medium, s.skipped, zoneName);
    parts << SteppedBackText(medium, s, zoneName);
    parts << DeviationTexts(outcome, tolerance);
    // Tests the text and not a count: when no finding is worth naming it is empty, and the
    // sentence is left out.
    if (const std::string findings = korvela::table::FindingCountsText(sum.findings);
        !findings.empty()) {
        parts << QObject::tr("Worst findings: %1.").arg(QString::fromStdString(findings));
    }
    // Kept apart from the worst findings, so a faulty instrument is not taken for a fault in the
    // water.
    if (const std::string instruments = korvela::table::InstrumentCountsText(sum.findings);
        !instruments.empty()) {
        parts << QObject::tr("Instruments, apart from the water: %1.")
                     .arg(QString::fromStdString(instruments));
    }
    parts << ExcursionsText(medium, excursions);
    if (outages > 0) {
        parts << (outages == 1 ? QObject::tr("1 outage: no rows for more than ten sampling "
                                             "intervals.")
                               : QObject::tr("%1 outages: no rows for more than ten sampling "
                                             "intervals.")
                                     .arg(Count(outages)));
    }
    // Tells the reader that the calculation took something for granted in these rows: with no DCC,
    // their CC is put down to CO2 alone.
    if (s.withoutDcc > 0) {
        parts << (s.withoutDcc == 1
                      ? QObject::tr("1 row has no DCC: its CC was taken as CO2 alone, and "
                                    "its chloride is not known.")
                      : QObject::tr("%1 rows have no DCC: their CC was taken as CO2 alone, "
                                    "and their chloride is not known.")
                            .arg(Count(s.withoutDcc)));
    }
    // The number of refused rows is in the first sentence already; this one only says where the
    // reasons are.
    if (sum.failed > 0) {
        parts << (medium == Medium::Window
                      ? QObject::tr("Refused rows are listed by reason beside the charts (View → "
                                    "Refused rows), each with its time.")
                      : QObject::tr("Refused rows are listed below by reason."));
    }
    // The column is named so the reader knows where in the file to look for the missing dates.
    if (s.undated > 0) {
        const QString column = QString::fromStdString(s.timeColumn);
        parts << (s.undated == 1
                      ? QObject::tr("1 row without a date in %1 is not drawn.").arg(column)
                      : QObject::tr("%1 rows without a date in %2 are not drawn.")
                            .arg(Count(s.undated), column));
    }
    parts << CompensationText(medium, outcome.request, header);
    // Ammonia is what a request without an agent means, so it goes unsaid here. Any other agent is
    // named, because the readings were worked out with it.
    if (const korvela::cycle::Agent agent = TrendLoader::AgentOf(outcome.request);
        !agent.isAmmonia()) {
        parts << QObject::tr("The readings give %1, the plant's alkalising agent.")
                     .arg(QString::fromStdString(korvela::cycle::AgentName(agent)));
    }
    parts << OrderTexts(s);
    // A cancelled load still delivers the rows read so far, so the figures above are sound for
    // only part of the file, and the reader must be told.
    if (sum.cancelled) {
        parts << QObject::tr("Cancelled: only the rows read until then are shown.");
    }
    // The figures may then belong to neither version of the file, so the advice is to read it
    // again.
    if (outcome.changed) {
        parts << QObject::tr(
            "The file changed while it was read; File → Reload (F5) reads it as it is "
            "now.");
    }
    // Each part is a whole sentence with its own full stop, so a single space is enough between
    // them. Helpers with nothing to say added no part, so no double spaces arise.
    return parts.join(QLatin1Char(' '));
}

}  // namespace korvela::trendui
