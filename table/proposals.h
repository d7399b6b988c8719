#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>

// Which column of a historian export holds each reading of the check, read
// from the columns' names and units as plants write them ("LF Kondensat
// µS/cm", "Kat. LF", "Säureleitfähigkeit", "pH-Wert", "Na ppb", "Temp °C"),
// for a chemist to confirm: proposed only where one column alone fits.
namespace korvela::table {

// Quantity (the check's column name, "sc_us_cm") to the header's column.
std::map<std::string, std::string, std::less<>> ProposeCheckColumns(
    std::span<const std::string> header);

}  // namespace korvela::table
