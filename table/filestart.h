#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"

// What the first blocks of a file tell before its rows are read: the
// decimal sign of its numbers, the header lines under its header, where its
// rows begin. The runner of a calculation and the reader of an export ask the
// same questions, so they read a file alike.
namespace korvela::table {

// A block of rows read ahead of the pipeline, cut as nextBlock cuts them.
struct Ahead {
    std::string text;
    std::size_t firstLine = 0;
    std::uint64_t offset = 0;  // of the input, after the block
};

// Reads blocks of rows ahead into `ahead` until the cells of the columns read
// (at `positions`) decide the decimal sign, or the input ends, or enough rows
// said nothing; the separator decides where the cells do not. Throws
// UndecidedDecimal for a file whose numbers carry both signs, or read either
// way with nothing to decide them.
csv::DecimalSign DecideDecimal(csv::Reader& reader,
                               const std::vector<std::optional<std::size_t>>& positions,
                               const csv::Record& header, const std::string& label,
                               std::size_t blockRows, std::deque<Ahead>& ahead);

// The decimal sign a vote of cells decides; where the cells decide nothing,
// a ";" file has decimal commas and a "," file points (`delimiter` 0: the
// cells stand in no file, a frame's say). Throws UndecidedDecimal, labelled,
// for cells that carry both signs, or that read either way with nothing to
// decide them; Undecided where no cell needed deciding.
csv::DecimalSign DecimalOfVote(const csv::DecimalVote& vote, char delimiter,
                               const std::string& label);

// Whether a record under the header is one more header line, as PI
// DataLink writes "Descriptor" and "Eng Units": no reading column (at
// `positions`) holds a number, and the cells beside them (where a data row
// has its time) hold words without a digit.
bool IsHeaderLine(const csv::Record& record,
                  const std::vector<std::optional<std::size_t>>& positions);

// The header lines under the header, named by their first cell, into
// `names`; the line the rows start on. Only the first block's first records
// are looked at.
std::size_t SkipHeaderLines(const std::deque<Ahead>& ahead, const csv::Dialect& dialect,
                            const std::vector<std::optional<std::size_t>>& positions,
                            std::vector<std::string>& names);

// The cells of the first row, on `firstRowLine`, for a reader that decides
// from them where the file keeps its times.
std::vector<std::string> FirstRowCells(const std::deque<Ahead>& ahead, const csv::Dialect& dialect,
                                       std::size_t firstRowLine);

}  // namespace korvela::table
