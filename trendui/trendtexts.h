#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "trendui/trendloader.h"

// The trend window's prose, as functions of what was loaded, so that a test
// reads them without a window.
namespace korvela::trendui {

// Where a text is read: in the window, which may point at its menus, or on
// paper, which has none.
enum class Medium { Window, Paper };

// The summary a screen reader reads: the rows, the stretch of time and the
// clock's changes, the deviations against `tolerance`, and what the reader
// should know of the file; `header` is its columns' names, `excursions` how
// many events of the water the logbook holds, `outages` how many stretches
// without rows.
QString SummaryText(const TrendLoader::Outcome& outcome, double tolerance,
                    const std::vector<std::string>& header, std::size_t excursions = 0,
                    Medium medium = Medium::Window, std::size_t outages = 0);

// A measured pH with the digits its meter gave, not those a float keeps: the
// trailing zeros of four decimals go, down to the two every meter has.
QString MeasuredPh(double ph);

}  // namespace korvela::trendui
