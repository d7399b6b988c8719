// The trend window's read-out of the row at the pointer.
#include "trendui/readout.h"

#include <QObject>
#include <cmath>
#include <vector>

#include "csv/numbers.h"
#include "qtshared/text.h"
#include "trendui/timeticks.h"
#include "trendui/trendtexts.h"

namespace korvela::trendui {

// `row` must be a valid index into the times, measured, calculated, deviation, agent, cl and co2
// series, which are indexed directly; sc, cc, dcc and na may be empty.
QString ReadOutText(const korvela::trend::CheckSeries& s, std::size_t row,
                    const korvela::trend::Zone& zone, const QString& agentName) {
    using korvela::qtshared::Text;
    const QString none = QStringLiteral("–");
    const auto ph = [&none](double v) {
        return std::isnan(v) ? none : Text(korvela::csv::FormatPh(v));
    };
    const auto ppb = [&none](double v) {
        return std::isnan(v) ? none : korvela::qtshared::PpbFromConductivity(v);
    };
    // A row computed without a DCC has no chloride: not measured, not none.
    const bool computed = !std::isnan(s.calculated[row]);
    // A calculated pH of 9.2 with a NaN chloride gives "Cl not measured"; with both NaN the row
    // was not computed, and the line says "Cl – ppb".
    const QString cl = computed && std::isnan(s.cl[row])
                           ? QObject::tr("Cl not measured")
                           : QObject::tr("Cl %1 ppb").arg(ppb(s.cl[row]));
    // The empty test comes first, so an empty series is never indexed; a value that is there is
    // shown to four significant digits.
    const auto us = [&none](const std::vector<float>& series, std::size_t at) {
        return series.empty() || std::isnan(series[at])
                   ? none
                   : Text(korvela::csv::FormatSignificant(series[at], 4));
    };
    QString readings = QObject::tr("SC %1   CC %2").arg(us(s.sc, row), us(s.cc, row));
    if (!s.dcc.empty()) {
        readings += QObject::tr("   DCC %1").arg(us(s.dcc, row));
    }
    // The unit stands once, after the last conductivity, and so covers SC, CC and, where present,
    // DCC.
    readings += QObject::tr(" µS/cm   %1 %2 ppb").arg(agentName, ppb(s.agent[row]));
    if (!s.na.empty()) {
        readings += QObject::tr("   Na %1 ppb").arg(ppb(s.na[row]));
    }
    // One arg() call fills all eight places in a single pass, so a percent sign inside a zone or
    // agent name is not taken for a place marker.
    return QObject::tr(
               "%1   measured pH %2   calculated %3   shortcut %4   deviation %5   CO2 %6 ppb   "
               "%7   %8")
        .arg(TimeText(s.times[row], zone) + QLatin1Char(' ') + QString::fromStdString(zone.name()),
             std::isnan(s.measured[row]) ? none : MeasuredPh(s.measured[row]),
             ph(s.calculated[row]), ph(korvela::trend::ShortcutAt(s, row)),
             std::isnan(s.deviation[row]) ? none : korvela::qtshared::Deviation(s.deviation[row]),
             ppb(s.co2[row]), cl, readings);
}

}  // namespace korvela::trendui
