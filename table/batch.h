#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/numbers.h"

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

// Neither the cells nor the separator tell the file's decimal sign (or the
// cells tell both); the caller says which, in BatchOptions::decimal.
class UndecidedDecimal : public UsageError {
public:
    // `finding` says what the cells showed; the message adds how the command
    // is told.
    UndecidedDecimal(const std::string& label, std::string finding)
        : UsageError(label + ": " + finding + "; say which with --decimal , or --decimal ."),
          finding_(std::move(finding)) {}
    const std::string& finding() const { return finding_; }

private:
    std::string finding_;
};

// What becomes of an input without a value.
enum class InputKind {
    Required,  // the header must have the column; a row without it is missing
    Fallback,  // an empty cell or no column means the fallback; a state word
               // leaves the row missing, never silently the fallback
    Absent,    // a measurement that may not have been made: NaN, whatever the cell
};

// One column a calculation reads.
struct InputColumn {
    std::string_view name;
    double fallback;
    InputKind kind;
};

// The columns a calculation reads and writes, in order. A dose whose target
// is `ph25` (at 25 °C) writes the pH at the temperature too.
std::span<const InputColumn> InputColumns(Calculation calculation, bool doseAt25 = false);
std::span<const std::string_view> OutputColumns(Calculation calculation, bool doseAt25 = false);

// One cell of an input column, as every reader of plant data takes it: a
// value, missing (empty where a value is needed, a historian's state word, a
// spreadsheet's marker) or refused, with the reason the row's error cell
// gives. `decimalHint` is how the caller says which decimal sign a file has
// ("--decimal" for the command), named where a cell needs it.
struct CellReading {
    enum class State { Value, Missing, Refused };
    State state = State::Value;
    double value = 0;
    std::string reason;
};
CellReading ReadCell(const InputColumn& column, std::string_view text, NumberStyle style,
                     std::string_view decimalHint = "--decimal");

enum class RowOutcome { Computed, Missing, Refused };

// What became of one row, for a caller that keeps the figures rather than the
// text: a window drawing them over time, say.
struct RowResult {
    std::size_t line = 0;  // where the record starts in the input
    RowOutcome outcome = RowOutcome::Computed;
    const std::vector<std::string>* cells = nullptr;  // the record's cells, unquoted
    // The calculation's inputs and results in the order of its columns (those
    // RunCsv writes after the input's); NaN where there is none.
    std::span<const double> inputs;
    std::span<const double> results;
    std::string_view error;
};

struct BatchOptions {
    // Where a quantity is read from when its column is named otherwise, a
    // historian's tag say: {"sc_us_cm", "10LAB01CQ001"}.
    std::map<std::string, std::string, std::less<>> columns;
    // How far a measured pH may be from the calculated one and still be ok.
    double tolerance = 0.1;
    // The numbers' decimal sign; Undecided lets the file's cells decide.
    DecimalSign decimal = DecimalSign::Undecided;
    // Called for every row, in input order, on the thread that writes. The
    // row's result and what it points to last only as long as the call.
    std::function<void(const RowResult&)> onRow;
    // Called once with the header's cells, unquoted, before any row.
    std::function<void(const std::vector<std::string>&)> onHeader;
    // Called now and then with the bytes of the input read so far.
    std::function<void(std::uint64_t)> onProgress;
    // Set, from any thread, to stop reading: the rows read so far are still
    // computed and written, and the summary says the run was cancelled.
    const std::atomic<bool>* cancel = nullptr;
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

    bool cancelled = false;
    DecimalSign decimal = DecimalSign::Undecided;  // the sign the numbers were read with

    std::size_t computed() const { return rows - failed - missing; }
};

// Computes every row of a CSV input, writing each with its input cells, the
// computed cells and an `error` cell to `out`, and a line naming each refused
// row to `diagnostics`. A row lacking a needed value (an empty cell, a
// historian's state word or a spreadsheet's error marker) is kept and says so
// in `error`; it is missing, not refused. Throws UsageError when the header
// does not fit the calculation, and UndecidedDecimal when the file's decimal
// sign is not known. The decimal sign is decided by the numbers of the
// columns read: a separator followed by other than three digits decides it;
// where none does, a ";" file has decimal commas and a "," file points.
BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName,
                    const BatchOptions& options = {});

// A measured pH as the check takes it: NaN (none measured) or 0 to 14.
// Throws cycle::InputError for any other.
double CheckedMeasuredPh(double ph);

// How measured - calculated pH stands against the tolerance: "ok", "high" or
// "low".
std::string_view PhVerdict(double deviation, double tolerance);

// The names of an input's columns as a calculation matches them, for asking
// which is which before it runs; empty for an input without a header line.
std::vector<std::string> ColumnNames(std::istream& in);

// The names of the columns a calculation reads, for checking a mapping.
bool ReadsColumn(Calculation calculation, std::string_view name);

// What is wrong with reading `columns` (quantity to header) from a table
// whose columns are `header`: a quantity the calculation does not read, or a
// header the table lacks; empty when nothing is.
std::string MappingProblem(Calculation calculation,
                           const std::map<std::string, std::string, std::less<>>& columns,
                           std::span<const std::string> header);

// The calculation's name as korvela-calc's subcommand, "from-conductivity"
// say; nothing for a name that is none.
std::string_view CommandName(Calculation calculation);
std::optional<Calculation> CalculationNamed(std::string_view name);

}  // namespace korvela::table
