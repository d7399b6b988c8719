#pragma once

#include <string>
#include <string_view>

#include "cycle/judgement.h"
#include "table/run.h"

// The check's findings in the words people read them in: the command's
// output, the windows' notes and the trend window's summary say them alike.
namespace korvela::table {

// "Action level 2: strong acids, 5.2 ppb as chloride (DCC 0.21 µS/cm): look
// for a condenser leak or regenerant." A note asks nothing and has no level.
std::string FindingSentence(const cycle::Finding& finding);

// A diagnosis in a few words, for a table's cell: "strong acids", "air
// in-leakage", "pH meter high".
std::string_view DiagnosisTitle(cycle::Diagnosis what);

// Every finding's sentence, in turn, `separator` between them; "Everything
// is within its normal value." first when none asks for anything.
std::string FindingsText(const cycle::Findings& findings, std::string_view separator = " ");

// A run's worst findings, highest level first, in words: "1440 rows strong
// acids at action level 3, 2 rows air in-leakage at action level 1"; empty
// when no row had any above normal.
std::string FindingCountsText(const FindingCounts& counts);

// A run's instrument findings, apart from the water's: "240 rows pH meter
// frozen, 3 rows pH meter fault"; empty when every instrument was trusted.
std::string InstrumentCountsText(const FindingCounts& counts);

}  // namespace korvela::table
