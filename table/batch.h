#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string_view>

// A calculation of the cycle chemistry over every row of a CSV input, as
// korvela-calc runs it on files and the windows on what they open.
namespace korvela::table {

enum class Calculation { Sample, Dose, FromConductivity };

// Input the command cannot work with at all (a header without a needed
// column, say); the command exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BatchSummary {
    std::size_t rows = 0;
    std::size_t failed = 0;
};

// Computes every row of a CSV input, writing each with its input cells, the
// computed cells and an `error` cell to `out`, and a line naming each failed
// row to `diagnostics`. Throws UsageError when the header does not fit the
// calculation.
BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName);

}  // namespace korvela::table
