#pragma once

#include <QString>
#include <string>
#include <vector>

#include "csv/numbers.h"
#include "trend/timestamps.h"
#include "trendui/columnmappingdialog.h"

// The answers the trend window remembers for files whose header is the same,
// cell for cell, so a historian's daily export is asked about once.
namespace korvela::trendui {

void RememberColumns(const std::vector<std::string>& header,
                     const ColumnMappingDialog::Mapping& mapping);
// What was remembered for the header, if it still fits it.
ColumnMappingDialog::Mapping RememberedColumns(const std::vector<std::string>& header);

// One plain answer remembered for files with the header: "dates", "decimal",
// "zone", "compensation" or "tolerance".
void Remember(const std::vector<std::string>& header, const char* what, const QString& value);
QString Remembered(const std::vector<std::string>& header, const char* what);

void RememberDates(const std::vector<std::string>& header, korvela::trend::DayOrder order);
korvela::trend::DayOrder RememberedDates(const std::vector<std::string>& header);

void RememberDecimal(const std::vector<std::string>& header, korvela::csv::DecimalSign sign);
korvela::csv::DecimalSign RememberedDecimal(const std::vector<std::string>& header);

}  // namespace korvela::trendui
