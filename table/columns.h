#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv/numbers.h"
#include "table/catalogue.h"
#include "table/frozenmeter.h"
#include "table/run.h"

// A calculation over columns held in memory, a pandas DataFrame's say, row
// by row as RunCsv computes a file's rows: the same reading of each cell, the
// same figures and the same reasons.
namespace korvela::table {

// One input column: numbers (NaN an empty cell) or text cells, read as a
// file's cells are (an empty view is an empty cell); neither where the table
// lacks the column, which reads as a column of empty cells.
struct CellColumn {
    std::span<const double> numbers;
    std::span<const std::string_view> text;
    std::string_view header;  // the table's name of the column, for a refused cell's reason
};

// A row that was not computed, and why, as its error cell says it; or a
// computed row whose error cell names the measurements not made.
struct RowError {
    std::size_t row = 0;
    RowOutcome outcome = RowOutcome::Missing;
    std::string reason;
};

// Computes `rows` rows from `inputs`, given in the order of the calculation's
// input columns, on every core: figures[j][i] is output column j of row i,
// NaN where the row has none. Returns the rows with an error cell, in row
// order.
// `phStoodMinutes`, where given, holds for each row how long its meter has
// shown its value, where it is frozen (FrozenMeterWatch's). Throws std::invalid_argument where the
// columns do not fit.
std::vector<RowError> RunColumns(Calculation calculation, std::span<const CellColumn> inputs,
                                 std::size_t rows, std::span<double* const> figures,
                                 const RunSettings& options,
                                 std::span<const double> phStoodMinutes = {});

// Each of the check's rows' measured pH as the check reads it (NaN: none),
// into `ph`, for the watch on a frozen meter.
void MeasuredPhs(std::span<const CellColumn> inputs, std::size_t rows, const RunSettings& options,
                 std::span<double> ph);

// Adds the text cells of rows numbered from `firstRow` to `vote`, which then
// tells the decimal sign they decide, as a file's cells decide it; `names`
// names the columns in its quotes.
void VoteOn(csv::DecimalVote& vote, std::span<const CellColumn> inputs,
            std::span<const std::string> names, std::size_t firstRow = 0);

}  // namespace korvela::table
