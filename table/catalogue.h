#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "csv/numbers.h"
#include "table/hints.h"

// What the calculations over tables read and write, column by column: the
// names korvela-calc's files carry, their units and formats, how a cell of
// plant data is taken, and the check's verdict. The command, both windows and
// Python take them from here, so they never disagree.
namespace korvela::cycle {
struct Solute;
}

namespace korvela::table {

// Check is the analyser check: from-conductivity's figures against a measured
// pH. Compensate shows what each analyser algorithm makes of a raw reading.
enum class Calculation { Sample, Dose, FromConductivity, Check, Compensate };
inline constexpr Calculation kCalculations[] = {Calculation::Sample, Calculation::Dose,
                                                Calculation::FromConductivity, Calculation::Check,
                                                Calculation::Compensate};

// Input the command cannot work with at all (a header without a needed
// column, say); the command exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A column asked for, or needed, that the header lacks: Python's
// ColumnError, a KeyError and a ValueError alike.
class MissingColumn : public UsageError {
public:
    using UsageError::UsageError;
};

// Neither the cells nor the separator tell the file's decimal sign (or the
// cells tell both); the caller says which, in RunSettings::decimal.
class UndecidedDecimal : public UsageError {
public:
    // `finding` says what the cells showed; the message adds how the command
    // is told.
    UndecidedDecimal(const std::string& label, std::string finding)
        : UsageError(label + ": " + AskDecimal(finding, kCommandHints)),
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
    Absent,    // a measurement that may not have been made: NaN where empty; a
               // state word leaves it not measured, said in the row's error cell
};

// How a figure is written: pH to four decimals, the verdict of a check and
// its worst finding as words, every other figure to as many digits as it has.
enum class Format { Ph, General, Verdict, Finding };

// One column a calculation reads.
struct InputColumn {
    std::string_view name;
    double fallback = 0;
    InputKind kind = InputKind::Required;
    std::string_view unit = {};  // as people write it, "µS/cm" say; empty for pH
};

// One column a calculation writes, or one figure it computes besides.
struct OutputColumn {
    std::string_view name;
    std::string_view unit;
    Format format = Format::General;
};

// The columns a calculation reads and writes, in order. A dose whose target
// is `ph25` (at 25 °C) writes the pH at the temperature too.
std::span<const InputColumn> InputColumns(Calculation calculation, bool doseAt25 = false);
std::span<const OutputColumn> OutputColumns(Calculation calculation, bool doseAt25 = false);
// How a column some calculation writes is written, by its name (an agent's
// solute's column too); nothing for a name no calculation writes.
std::optional<Format> OutputFormat(std::string_view name);
// Every figure a row computes: the columns written, then those that only
// Python's array functions return (the pH at 25 °C of a sample, say).
std::span<const OutputColumn> FigureColumns(Calculation calculation, bool doseAt25 = false);
// A column's name without its unit, as Python's functions name their
// arguments and their results' fields: "sc_t" for sc_t_us_cm, "temperature"
// for temperature_c.
std::string_view FieldName(const OutputColumn& column);
std::string_view FieldName(const InputColumn& column);

// The places of each calculation's columns in the spans above and in
// RowResult's, so that a caller names a figure rather than counts to it. The
// catalogue builds each layout from these places, so a name cannot stand in
// another's place.
// Every calculation that takes amounts reads the amines and the organic acids
// after its classic columns, in their records' order: a solute's column is
// its key and "_ppb".
enum class SampleIn {
    Nh3,
    N2h4,
    Co2,
    Na,
    Cl,
    So4,
    Temperature,
    Morpholine,
    Ethanolamine,
    Dimethylamine,
    Acetate,
    Formate,
    Glycolate
};
// PhNeutral: neutral water's pH at the sample's temperature, where pH 5.9
// is alkaline at 300 °C; ExtrapolatedAbove: where a fit is used beyond its
// range, the end of its range in °C (NaN where every fit holds).
enum class SampleOut { Ph, PhNeutral, Sc, Cc, Dcc, ScT, CcT, DccT, Ph25, ExtrapolatedAbove };
enum class DoseIn {
    Target,
    N2h4,
    Co2,
    Na,
    Cl,
    So4,
    Temperature,
    Morpholine,
    Ethanolamine,
    Dimethylamine,
    Acetate,
    Formate,
    Glycolate
};
// A target at the sample's temperature: the pH at 25 °C is written, the pH
// (the target) is not; a target at 25 °C the other way round.
enum class DoseOut { Nh3, Sc, Cc, Dcc, ScT, CcT, DccT, Ph25, PhNeutral, ExtrapolatedAbove, Ph };
enum class DoseAt25Out { Nh3, Sc, Cc, Dcc, ScT, CcT, DccT, Ph, PhNeutral, ExtrapolatedAbove, Ph25 };
enum class ConductivityIn {
    Sc,
    Cc,
    Dcc,
    N2h4,
    Na,
    Temperature,  // of all readings, where they were compensated
    ScTemperature,
    CcTemperature,
    DccTemperature,
    Morpholine,
    Ethanolamine,
    Dimethylamine,
    Acetate,
    Formate,
    Glycolate
};
enum class ConductivityOut {
    Nh3,
    Co2,
    Cl,
    Ph,
    PhShortcut,
    ExtrapolatedAbove,
    PhT  // not written
};
enum class CheckIn {
    Sc,
    Cc,
    Dcc,
    N2h4,
    Na,
    MeasuredPh,
    Temperature,
    ScTemperature,
    CcTemperature,
    DccTemperature,
    PhTemperature,  // where the pH was measured; see PhAt
    Morpholine,
    Ethanolamine,
    Dimethylamine,
    Acetate,
    Formate,
    Glycolate
};
enum class CompensateIn { Reading, Temperature };
enum class CompensateOut { NaCl, Hcl, Nh3, Linear };
// PhCheck holds the verdict's place in kVerdicts; Finding the worst
// finding's diagnosis (kNoFinding: none) and ActionLevel its level;
// Instrument the instrument finding that matters most (kNoFinding: none).
enum class CheckOut {
    Nh3,
    Co2,
    Cl,
    PhCalc,
    PhShortcut,
    PhDeviation,
    PhCheck,
    Finding,
    ActionLevel,
    Instrument,
    ExtrapolatedAbove
};

template <typename Column>
constexpr std::size_t PlaceOf(Column column) {
    return static_cast<std::size_t>(column);
}

// The calculation whose inputs a place is of.
constexpr Calculation CalculationOf(SampleIn) {
    return Calculation::Sample;
}
constexpr Calculation CalculationOf(DoseIn) {
    return Calculation::Dose;
}
constexpr Calculation CalculationOf(ConductivityIn) {
    return Calculation::FromConductivity;
}
constexpr Calculation CalculationOf(CheckIn) {
    return Calculation::Check;
}
constexpr Calculation CalculationOf(CompensateIn) {
    return Calculation::Compensate;
}

// The name of the input at a place: "temperature_c" for
// CheckIn::Temperature.
template <typename Column>
std::string_view InputName(Column column) {
    return InputColumns(CalculationOf(column))[PlaceOf(column)].name;
}

// One cell of an input column, as every reader of plant data takes it: a
// value, missing (empty where a value is needed, a historian's state word, a
// spreadsheet's marker) or refused, with the reason the row's error cell
// gives. `decimalHint` is how the caller says which decimal sign a file has
// ("--decimal" for the command), named where a cell needs it.
// How the reason of a row lacking a value starts, "missing: sc_us_cm".
inline constexpr std::string_view kMissingPrefix = "missing: ";

// How the reason of a measurement a state word stood for starts, "not
// measured: dcc_us_cm (Bad Input)": the row is computed without it.
inline constexpr std::string_view kNotMeasuredPrefix = "not measured: ";
// How the reason of a row with a reading beyond its analyser's range starts.
inline constexpr std::string_view kOutOfRangePrefix = "out of range: ";

struct CellReading {
    enum class State { Value, Missing, Refused, OutOfRange, NotMeasured };
    State state = State::Value;
    double value = 0;  // out of range: 1 over it, -1 under it
    std::string reason;
};
// `header`, where given, is the table's own name of the column (a
// historian's "Kat. LF [µS/cm]" read as cc_us_cm): a refused cell is named
// by it, so that whoever fixes the file finds the column.
CellReading ReadCell(const InputColumn& column, std::string_view text, csv::NumberStyle style,
                     std::string_view decimalHint = "--decimal", std::string_view header = {});

// A header cell as the name of a column: without the blanks around it.
std::string_view ColumnName(std::string_view cell);

// A measured pH as the check takes it: NaN (none measured) or 0 to 14.
// Throws cycle::InputError for any other.
double CheckedMeasuredPh(double ph);
// Why the check refuses a measured pH; empty when it takes it.
std::string MeasuredPhProblem(double ph);

// How far a measured pH may be from the calculated one and still be ok,
// unless the user says otherwise: the command, both windows and Python start
// from it.
inline constexpr double kPhTolerance = 0.1;

// How measured - calculated pH stands against the tolerance; Fault for a
// measured pH no working meter shows there (pH 0 from a 4 mA fault, say) and
// for a meter frozen on one value, which are never counted as low.
enum class Verdict { Ok, High, Low, Fault };
Verdict VerdictOf(double deviation, double tolerance = kPhTolerance);
Verdict VerdictOf(double measuredPh, double calculatedPh, double tolerance);
// The verdicts in the order of their codes, as pandas' categories take them.
inline constexpr Verdict kVerdicts[] = {Verdict::Ok, Verdict::High, Verdict::Low, Verdict::Fault};
// The verdict as the check writes it: "ok", "high", "low" or "fault".
std::string_view VerdictName(Verdict verdict);
// A verdict's place in kVerdicts, as the check's PhCheck figure holds it.
int VerdictCode(Verdict verdict);

// The check's finding as its column writes it: "strong_acid",
// "air_in_leakage", …; "none" for kNoFinding.
inline constexpr int kNoFinding = -1;
std::string_view FindingName(int diagnosis);
// Every name, in the order of the diagnoses' codes.
std::vector<std::string_view> FindingNames();

// Where the check's measured pH was taken: at 25 °C, as analysers compensate
// it, or at the readings' temperature. A row's ph_temperature_c says it for
// that row.
enum class PhAt { Reference, Readings };

// Whether a column is one of the amines' and organic acids' read after a
// calculation's own.
bool IsFurtherAmount(const InputColumn& column);
// The solutes whose amounts are those columns, given beside the classic three
// by their own options and keywords: the amines other than ammonia, and the
// organic acids.
bool IsFurtherSolute(const cycle::Solute& solute);

// The column of a solute's amount: its key and "_ppb", "ethanolamine_ppb".
std::string AmountColumn(const cycle::Solute& solute);
// Where a calculation's inputs hold a solute's amount; nothing where it
// reads none.
std::optional<std::size_t> AmountPlace(Calculation calculation, const cycle::Solute& solute,
                                       bool doseAt25 = false);

// The names of the columns a calculation reads, for checking a mapping.
bool ReadsColumn(Calculation calculation, std::string_view name);

// Throws for reading `columns` (quantity to header) from a table whose
// columns are `header`: UsageError for a quantity the calculation does not
// read (with `calculation`; any other reading takes every name), and
// MissingColumn for a header the table lacks, each message led by `label`.
void CheckMapping(std::optional<Calculation> calculation,
                  const std::map<std::string, std::string, std::less<>>& columns,
                  std::span<const std::string> header, std::string_view label);

// The calculation's name as korvela-calc's subcommand, "from-conductivity"
// say; nothing for a name that is none.
std::string_view CommandName(Calculation calculation);
std::optional<Calculation> CalculationNamed(std::string_view name);

}  // namespace korvela::table
