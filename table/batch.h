#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

// A calculation of the cycle chemistry over every row of a CSV input, as
// korvela-calc runs it on files and the windows on what they open.
namespace korvela::table {

// Check is the analyser check: from-conductivity's figures against a measured
// pH.
enum class Calculation { Sample, Dose, FromConductivity, Check };

// Input the command cannot work with at all (a header without a needed
// column, say); the command exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BatchOptions {
    // Where a quantity is read from when its column is named otherwise, a
    // historian's tag say: {"sc_us_cm", "10LAB01CQ001"}.
    std::map<std::string, std::string, std::less<>> columns;
    // How far a measured pH may be from the calculated one and still be ok.
    double tolerance = 0.1;
};

struct BatchSummary {
    std::size_t rows = 0;
    std::size_t failed = 0;   // refused: a value present but wrong
    std::size_t missing = 0;  // lacking a needed value: kept, not computed
    // Of the rows checked against a measured pH.
    std::size_t checked = 0;
    std::size_t high = 0;
    std::size_t low = 0;
    double medianDeviation = 0;  // measured - calculated; NaN with nothing checked
    double deviation95 = 0;      // its 95th percentile

    std::size_t computed() const { return rows - failed - missing; }
};

// Computes every row of a CSV input, writing each with its input cells, the
// computed cells and an `error` cell to `out`, and a line naming each refused
// row to `diagnostics`. A row lacking a needed value (an empty cell, a
// historian's state word or a spreadsheet's error marker) is kept and says so
// in `error`; it is missing, not refused. Throws UsageError when the header
// does not fit the calculation.
BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName,
                    const BatchOptions& options = {});

// The names of the columns a calculation reads, for checking a mapping.
bool ReadsColumn(Calculation calculation, std::string_view name);

}  // namespace korvela::table
