/*
 * Runs a calculation over columns held in memory, given as numbers, text or both, instead of over
 * a file's records. RunColumns checks the shapes, works out once how each column reads an empty
 * cell, then lets parallel blocks of rows read their cells, compute an answer and store its
 * figures at the row's own index. The blocks share only the error list, which is merged under a
 * lock and sorted at the end. MeasuredPhs goes through the same row reading but keeps just the pH,
 * while VoteOn looks at raw text cells for evidence of the decimal sign.
 */
#include "table/columns.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "table/rows.h"

namespace korvela::table {
namespace {

// A range of this many rows or fewer is not split further, so a table of 2048 rows runs as one
// block.
constexpr std::size_t kGrain = 2048;

// Inputs match the calculation's columns by position, so a column the table lacks still needs its
// entry, with both spans empty. A span that is not empty must hold exactly `rows` cells, because
// ReadRow indexes it without a bounds check.
void CheckSizes(const Columns& columns, std::span<const CellColumn> inputs, std::size_t rows) {
    if (inputs.size() != columns.inputs.size()) {
        throw std::invalid_argument("the columns do not fit the calculation");
    }
    for (const CellColumn& column : inputs) {
        if ((!column.numbers.empty() && column.numbers.size() != rows) ||
            (!column.text.empty() && column.text.size() != rows)) {
            throw std::invalid_argument("the columns differ in length");
        }
    }
}

// How each column reads an empty cell, which is also how a column the table
// lacks reads: the same for every row, so read once.
std::vector<CellReading> EmptyReadings(const Columns& columns, const csv::NumberStyle& style,
                                       std::string_view hint) {
    std::vector<CellReading> empty;
    for (const InputColumn& column : columns.inputs) {
        empty.push_back(ReadCell(column, {}, style, hint));
    }
    return empty;
}

// Row `i`'s cells read into `values`; a reason where one keeps it from being
// computed, as RunCsv reads a record.
RowAnswer ReadRow(const Columns& columns, std::span<const CellColumn> inputs, std::size_t i,
                  const csv::NumberStyle& style, std::string_view hint,
                  const std::vector<CellReading>& empty, Values& values) {
    // The caller reuses `values` from row to row; without this reset, a row that stops early would
    // keep figures of the row before.
    values.fill(kAbsent);
    CellsRead cells;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const CellColumn& column = inputs[k];
        // A number wins over text in the same row. NaN falls through to the text, and without text
        // to the empty reading: numbers {300, NaN} alone give 300 for row 0 and an empty cell for
        // row 1.
        if (!column.numbers.empty() && !std::isnan(column.numbers[i])) {
            values[k] = column.numbers[i];
            continue;
        }
        const std::string_view text = column.text.empty() ? std::string_view() : column.text[i];
        // Once a cell ends the row, the columns after it stay kAbsent and the answer carries the
        // reason.
        if (!cells.take(k,
                        text.empty()
                            ? empty[k]
                            : ReadCell(columns.inputs[k], text, style, hint, column.header),
                        values)) {
            break;
        }
    }
    return cells.answer();
}

}  // namespace

std::vector<RowError> RunColumns(Calculation calculation, std::span<const CellColumn> inputs,
                                 std::size_t rows, std::span<double* const> figures,
                                 const RunSettings& options,
                                 std::span<const double> phStoodMinutes) {
    const Columns columns = ColumnsFor(calculation, options.doseAt25, options.agent);
    CheckSizes(columns, inputs, rows);
    // Each output needs one pointer, in order, to caller-owned room for `rows` doubles.
    if (figures.size() != columns.outputs.size()) {
        throw std::invalid_argument("the columns do not fit the calculation");
    }
    const csv::NumberStyle style = csv::StyleOf(options.decimal);
    const std::vector<CellReading> empty = EmptyReadings(columns, style, options.hints.decimal);
    std::vector<RowError> errors;
    std::mutex merge;
    // Blocks cover disjoint rows, so writing the figures needs no lock.
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, rows, kGrain),
        [&](const tbb::blocked_range<std::size_t>& range) {
            std::vector<RowError> mine;
            Values values{};
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                RowAnswer read =
                    ReadRow(columns, inputs, i, style, options.hints.decimal, empty, values);
                // Only a frozen meter's time changes a row, as in a file.
                const double stood =
                    i < phStoodMinutes.size() && options.limits.frozen(phStoodMinutes[i])
                        ? phStoodMinutes[i]
                        : kAbsent;
                RowAnswer answer = AnswerOfRead(columns, std::move(read), values, options, stood);
                // A check judges a reading beyond its range; nothing else
                // is computed.
                const bool computed =
                    answer.outcome == RowOutcome::Computed ||
                    (answer.outcome == RowOutcome::OutOfRange && calculation == Calculation::Check);
                // Rows that are not computed are filled too, so no figure keeps what the caller's
                // buffer held before.
                for (std::size_t j = 0; j < figures.size(); ++j) {
                    figures[j][i] = computed ? answer.results[columns.placeOf(j)] : kAbsent;
                }
                // A computed row can carry an error as well, so the outcome is stored beside the
                // text.
                if (!answer.error.empty()) {
                    mine.push_back({i, answer.outcome, std::move(answer.error)});
                }
            }
            if (!mine.empty()) {
                const std::lock_guard<std::mutex> lock(merge);
                errors.insert(errors.end(), std::make_move_iterator(mine.begin()),
                              std::make_move_iterator(mine.end()));
            }
        });
    // Blocks finish in no fixed order. Each row adds at most one error, so sorting by row gives
    // the same list on every run.
    std::sort(errors.begin(), errors.end(),
              [](const RowError& a, const RowError& b) { return a.row < b.row; });
    return errors;
}

void MeasuredPhs(std::span<const CellColumn> inputs, std::size_t rows, const RunSettings& options,
                 std::span<double> ph) {
    const Columns columns = ColumnsFor(Calculation::Check, false);
    CheckSizes(columns, inputs, rows);
    const csv::NumberStyle style = csv::StyleOf(options.decimal);
    const std::vector<CellReading> empty = EmptyReadings(columns, style, options.hints.decimal);
    Values values{};
    // Stops at the shorter of the two lengths; entries of `ph` past `rows` are left as they were.
    for (std::size_t i = 0; i < rows && i < ph.size(); ++i) {
        // The pH as the row's reading takes it: a row refused before its pH
        // cell is read has none, as in a file.
        ReadRow(columns, inputs, i, style, options.hints.decimal, empty, values);
        ph[i] = values[PlaceOf(CheckIn::MeasuredPh)];
    }
}

void VoteOn(csv::DecimalVote& vote, std::span<const CellColumn> inputs,
            std::span<const std::string> names, std::size_t firstRow) {
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::span<const std::string_view> cells = inputs[k].text;
        // Once the vote is contradicted, this condition also ends the remaining columns at their
        // first cell.
        for (std::size_t i = 0; i < cells.size() && !vote.contradicted(); ++i) {
            // The vote keeps the first cell of each kind; the label naming
            // it is written for those alone, not for a million readings.
            const std::string_view cell = cells[i];
            if (cell.find_first_of(".,") == std::string_view::npos) {
                continue;
            }
            const csv::DecimalSign sign = csv::DecimalSignOf(cell);
            const bool first = sign == csv::DecimalSign::Point ? vote.pointCell().empty()
                               : sign == csv::DecimalSign::Comma
                                   ? vote.commaCell().empty()
                                   : vote.undecidable().empty() && csv::NeedsDecimalSign(cell);
            if (first) {
                // With `firstRow` 2, the cell at index 3 of a column named "cc" is labelled "cc,
                // row 5".
                vote.add(cell, (k < names.size() ? names[k] : std::string()) + ", row " +
                                   std::to_string(firstRow + i));
            }
        }
    }
}

}  // namespace korvela::table
