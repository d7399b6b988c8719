#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"

// How a file's runner decides the decimal sign of its numbers; private to
// table/.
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

}  // namespace korvela::table
