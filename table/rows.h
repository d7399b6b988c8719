#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/agent.h"
#include "cycle/judgement.h"
#include "cycle/limits.h"
#include "cycle/result.h"
#include "table/catalogue.h"
#include "table/run.h"

// How one row's figures follow from its inputs, shared by every runner of a
// calculation over rows: a file's (batch.cpp) and columns held in memory
// (columns.cpp), so that they cannot answer a row differently.
namespace korvela::table {

using Row = cycle::Result<Values>;

// Each input's value where none is given: its fallback, NaN where it has
// none; for a caller that fills in some inputs itself.
Values InputFallbacks(Calculation calculation, bool doseAt25 = false);

// A row's figures from its values, by the run's settings; `phStoodMinutes`:
// how long the row's meter has shown its value, NaN where that is not known
// (no times, or a run that does not look).
using Compute = Row (*)(const Values&, const RunSettings&, double phStoodMinutes);
// The name of a value the row lacks for the settings it is computed with;
// empty when it lacks none.
using Lacks = std::string_view (*)(const Values&, const RunSettings&);

// The figures of a calculation with an agent other than ammonia: one for
// each of its solutes where ammonia's stands, then the calculation's own;
// the first `written` are the columns written.
struct AgentColumns {
    std::vector<std::string> names;
    std::vector<OutputColumn> figures;
    std::vector<std::size_t> places;
    std::size_t written = 0;
};

// A calculation's columns, and how a row's outputs follow from its inputs.
struct Columns {
    std::span<const InputColumn> inputs;
    std::span<const OutputColumn> outputs;
    Compute compute;
    Lacks lacks = nullptr;
    // Every figure a row computes, the columns written first (as
    // FigureColumns has them).
    std::span<const OutputColumn> figures;
    // Where each figure is in a row's results: its own place, unless an
    // agent's solutes are written (their first solute in ammonia's place,
    // the others after the calculation's figures).
    std::shared_ptr<const AgentColumns> agent;
    std::size_t placeOf(std::size_t figure) const { return agent ? agent->places[figure] : figure; }
    // How many of a row's results hold figures.
    std::size_t figureCount = 0;
};

Columns ColumnsFor(Calculation calculation, bool doseAt25, const cycle::Agent& agent = {});

// The agent's whole amount, ppb, among a row's figures of a calculation that
// takes an agent: the sum of its solutes' (ammonia's figure alone for
// ammonia); NaN where the row has none.
double AgentPpb(std::span<const double> results, Calculation calculation,
                const cycle::Agent& agent);

// Whether a calculation takes an agent: the dose, and the readings'.
bool TakesAgent(Calculation calculation);

// The analyser check of one row whole, as a window or the command shows it:
// what the readings imply, the pH calculated where the measured one was
// taken, and every finding.
struct CheckAnswer {
    cycle::ConductivityResult implied;
    double calculatedPh = 0;
    double phTemperatureC = 0;  // where calculatedPh holds; NaN: not known
    cycle::Findings findings;
};
// `in` holds the check's inputs in their places (CheckIn).
cycle::Result<CheckAnswer> CheckOf(const Values& in, const RunSettings& settings,
                                   double phStoodMinutes = kAbsent);

// The answer for a row one of whose cells holds no value: missing, out of
// range or refused, with the cell's reason.
RowAnswer AnswerOfCell(CellReading cell);

// A row's cells read one by one into its values, as every reader of rows
// takes them: a refused cell ends the row; a reading beyond its range
// outweighs a gap elsewhere in it; the measurements a state word stood for
// are said beside a computed row's figures.
class CellsRead {
public:
    // False when the cell refuses the row: its answer() is then final.
    bool take(std::size_t place, CellReading cell, Values& values);
    // Computed (its error the measurements not made), or why not.
    RowAnswer answer();

private:
    std::optional<CellReading> m_refused;
    std::optional<CellReading> m_outOfRange;
    std::optional<CellReading> m_missing;
    int m_rangePlace = -1;
    std::string m_notMeasured;
};

// The answer for a row given as numbers, as Python's array functions take
// them: a NaN where a value is required is missing, as an empty cell is, and
// a measurement that may be absent was not made; an amount or a temperature
// that is NaN is refused as not a number, never taken as its fallback.
RowAnswer AnswerOfNumbers(const Columns& columns, const Values& values,
                          const RunSettings& settings);

// What became of a row, told from its error cell: the reverse of the
// answers above, for a table whose outcomes were not kept.
RowOutcome OutcomeOfError(std::string_view error);

// The answer for a row whose cells were read into `values`: missing where it
// lacks a value its settings need, else computed, refused, or unsolved (the
// program's fault, said with the inputs that show it).
RowAnswer AnswerOf(const Columns& columns, const Values& values, const RunSettings& settings,
                   double phStoodMinutes = kAbsent);

// The answer for a row whose cells CellsRead took: `read` where the cells
// keep it from being computed, else AnswerOf's, a computed row keeping the
// measurements not made in its error cell.
RowAnswer AnswerOfRead(const Columns& columns, RowAnswer read, const Values& values,
                       const RunSettings& settings, double phStoodMinutes = kAbsent);

}  // namespace korvela::table
