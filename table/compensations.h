#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cycle/chemistry.h"

// How the readings of a calculation from conductivities were compensated, as
// the command's --compensation, Python's compensation= and the trend
// window's menu say it.
namespace korvela::table {

// How from-conductivity's and check's readings were compensated, each; by
// default they are conductivities at 25 °C.
struct ReadingCompensations {
    cycle::Compensation sc;
    cycle::Compensation cc;
    cycle::Compensation dcc;
    bool any() const {
        const cycle::Compensation reference;
        return !(sc == reference && cc == reference && dcc == reference);
    }
};

// The readings a compensation may be given for each, as sc=…,cc=…,dcc=…
// names them.
inline constexpr std::string_view kReadingWords[] = {"sc", "cc", "dcc"};

// How --compensation (and Python's compensation=) says it: one word for the
// three readings (25, none, nacl, hcl, nh3, linear or linear:A), or
// sc=…,cc=…,dcc=… with the readings not named taken as 25 °C values; empty
// for all at 25 °C. Nothing, with the reason in `problem`, for anything else.
std::optional<ReadingCompensations> ReadingCompensationsNamed(std::string_view text,
                                                              std::string* problem);

}  // namespace korvela::table
