#pragma once

#include <string>
#include <string_view>

#include "cycle/judgement.h"

// The check's findings in the words people read them in: the command's
// output, the windows' notes and the trend window's summary say them alike.
namespace korvela::table {

// "Action level 2: strong acids, 5.2 ppb as chloride (DCC 0.21 µS/cm): look
// for a condenser leak or regenerant." A note asks nothing and has no level.
std::string FindingSentence(const cycle::Finding& finding);

// Every finding's sentence, in turn, `separator` between them; "Everything
// is within its normal value." first when none asks for anything.
std::string FindingsText(const cycle::Findings& findings, std::string_view separator = " ");

}  // namespace korvela::table
