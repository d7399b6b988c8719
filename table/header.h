#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/agent.h"
#include "table/catalogue.h"
#include "table/run.h"

// How a calculation finds its columns in a table's header, for every runner:
// a file's, a frame's, the windows'. They decide the same way, so a table
// that one refuses no other takes.
namespace korvela::table {

// Where each of a calculation's inputs stands in a header.
struct HeaderFit {
    bool doseAt25 = false;  // dose's target is the column ph25: the pH at 25 °C
    // Of each input, in the catalogue's order; nothing for a column the header
    // lacks, which only one that is not required may.
    std::vector<std::optional<std::size_t>> positions;
};

// Fits the calculation to a header whose cells are `names` (as ColumnName
// trims them), reading a quantity from the column `columns` maps it to.
// Throws UsageError, its message starting "label: " where a label is given:
// for a mapping the calculation does not read or the header lacks, a column
// standing twice, a required column missing, dose's target given twice, one
// column read as two quantities, or a header with none of the calculation's
// columns (which would compute every row from the fallbacks alone). `hints`
// say how the caller maps a column.
HeaderFit FitHeader(Calculation calculation, std::span<const std::string> names,
                    const std::map<std::string, std::string, std::less<>>& columns,
                    std::string_view label = {}, const Hints& hints = kCommandHints);

// Why an agent cannot go with the inputs found: a solute of the agent given
// as an input column, which the calculation gives itself; empty when
// nothing is wrong.
std::string AgentInputProblem(Calculation calculation, const HeaderFit& fit,
                              const cycle::Agent& agent);

// Readings compensated are undone at their temperature: throws UsageError
// where neither the header holds one (`positions` as FitHeader gives them)
// nor `temperature` is given. `hints` say how the caller gives one,
// "--temperature" for the command. A check's ph_temperature_c is where the
// meter was, which undoes no reading.
void RequireTemperature(Calculation calculation, const HeaderFit& fit,
                        const ReadingCompensations& compensation, double temperature,
                        const Hints& hints, std::string_view label = {});

// The header's column of the readings' temperature where readings taken as
// 25 °C values leave it unused, so that it is never passed over in silence;
// empty where it is used (a check's pH measured at the readings' temperature
// uses it) or there is none.
std::string UnusedTemperature(Calculation calculation, std::span<const std::string> names,
                              const std::map<std::string, std::string, std::less<>>& columns,
                              const ReadingCompensations& compensation,
                              PhAt phAt = PhAt::Reference);

// What a check without a measured pH says.
inline constexpr std::string_view kNoMeasuredPh =
    "no measured pH to check the calculated one against";

// The names of an input's columns as a calculation matches them, for asking
// which is which before it runs; empty for an input without a header line.
std::vector<std::string> ColumnNames(std::istream& in);
// The first cell of each column that is not empty, within the first `rows`
// rows under the header, so columns whose names look alike are told apart by
// what they hold; empty for a column without one.
std::vector<std::string> FirstValues(std::istream& in, std::size_t rows = 200);

}  // namespace korvela::table
