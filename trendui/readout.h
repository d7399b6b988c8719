#pragma once

#include <QString>
#include <cstddef>

#include "trend/checkseries.h"
#include "trend/zone.h"

// The trend window's read-out: every figure of the row at the pointer, on
// one line a screen reader reads as it changes.
namespace korvela::trendui {

// Row `row` of the series: its time in `zone`, the measured, calculated and
// shortcut pH, the deviation, CO2 and chloride, the readings and the agent
// (named `agentName`) with the sodium; "–" for a figure the row has none of.
QString ReadOutText(const korvela::trend::CheckSeries& s, std::size_t row,
                    const korvela::trend::Zone& zone, const QString& agentName);

}  // namespace korvela::trendui
