#include "table/batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "cycle/chemistry.h"
#include "table/csv.h"
#include "table/numbers.h"

namespace korvela::table {
namespace {

using Kind = InputKind;
using Input = InputColumn;

constexpr std::size_t kMaxColumns = 8;
using Values = std::array<double, kMaxColumns>;

struct Columns {
    std::vector<Input> inputs;
    std::vector<std::string_view> outputs;
    // The outputs' values from the inputs', each in its column's place; NaN
    // for a figure the row has none of. Throws for a refused row.
    Values (*compute)(const Values&);
};

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

cycle::Amounts AmountsFrom(const Values& in) {
    return {in[0], in[1], in[2], in[3], in[4], in[5]};
}

Values SampleRow(const Values& in) {
    const auto r = cycle::Sample(AmountsFrom(in), in[6]);
    return {r.ph, r.scUsCm, r.ccUsCm, r.dccUsCm};
}

template <cycle::TargetAt target>
Values DoseRow(const Values& in) {
    const auto r = cycle::Dose(in[0], {0, in[1], in[2], in[3], in[4], in[5]}, in[6], target);
    return {r.nh3Ppb, r.scUsCm, r.ccUsCm, r.dccUsCm, r.ph};
}

Values FromConductivityRow(const Values& in) {
    const std::optional<double> dcc = std::isnan(in[2]) ? std::nullopt : std::optional(in[2]);
    const auto r = cycle::FromConductivity({in[0], in[1], dcc, in[3], in[4]});
    return {r.nh3Ppb, r.co2Ppb, r.clPpb, r.ph, r.phShortcut};
}

// The figures from the conductivities, then the measured pH (at 25 °C, as the
// analysers compensate it) less the calculated one, twice: as the deviation
// and as the verdict drawn from it.
Values CheckRow(const Values& in) {
    const double measured = CheckedMeasuredPh(in[5]);
    Values out = FromConductivityRow(in);
    const double deviation = measured - out[3];
    out[5] = deviation;
    out[6] = deviation;
    return out;
}

// The water a dose goes into, after the target's column.
std::vector<Input> DoseInputs(std::string_view target) {
    return {{target, 0, Kind::Required},
            {"n2h4_ppb", 0, Kind::Fallback},
            {"co2_ppb", 0, Kind::Fallback},
            {"na_ppb", 0, Kind::Fallback},
            {"cl_ppb", 0, Kind::Fallback},
            {"so4_ppb", 0, Kind::Fallback},
            {"temperature_c", cycle::kReferenceTemperatureC, Kind::Fallback}};
}

const Columns kSample{{{"nh3_ppb", 0, Kind::Fallback},
                       {"n2h4_ppb", 0, Kind::Fallback},
                       {"co2_ppb", 0, Kind::Fallback},
                       {"na_ppb", 0, Kind::Fallback},
                       {"cl_ppb", 0, Kind::Fallback},
                       {"so4_ppb", 0, Kind::Fallback},
                       {"temperature_c", cycle::kReferenceTemperatureC, Kind::Fallback}},
                      {"ph", "sc_us_cm", "cc_us_cm", "dcc_us_cm"},
                      SampleRow};
const Columns kDose{DoseInputs("ph"),
                    {"nh3_ppb", "sc_us_cm", "cc_us_cm", "dcc_us_cm"},
                    DoseRow<cycle::TargetAt::SampleTemperature>};
// A target at 25 °C: the pH at the sample's temperature is a result then.
const Columns kDoseAt25{DoseInputs("ph25"),
                        {"nh3_ppb", "sc_us_cm", "cc_us_cm", "dcc_us_cm", "ph"},
                        DoseRow<cycle::TargetAt::Reference>};
const std::vector<Input> kConductivityInputs{{"sc_us_cm", 0, Kind::Required},
                                             {"cc_us_cm", 0, Kind::Required},
                                             {"dcc_us_cm", kAbsent, Kind::Absent},
                                             {"n2h4_ppb", 0, Kind::Fallback},
                                             {"na_ppb", 0, Kind::Fallback}};
const Columns kFromConductivity{kConductivityInputs,
                                {"nh3_ppb", "co2_ppb", "cl_ppb", "ph", "ph_shortcut"},
                                FromConductivityRow};
std::vector<Input> CheckInputs() {
    std::vector<Input> inputs = kConductivityInputs;
    inputs.push_back({"ph", kAbsent, Kind::Absent});
    return inputs;
}
const Columns kCheck{
    CheckInputs(),
    {"nh3_ppb", "co2_ppb", "cl_ppb", "ph_calc", "ph_shortcut", "ph_deviation", "ph_check"},
    CheckRow};

const Columns& LayoutOf(Calculation calculation, bool doseAt25) {
    switch (calculation) {
        case Calculation::Sample:
            return kSample;
        case Calculation::Dose:
            return doseAt25 ? kDoseAt25 : kDose;
        case Calculation::FromConductivity:
            return kFromConductivity;
        case Calculation::Check:
            break;
    }
    return kCheck;
}

const char* NameOf(Calculation calculation) {
    switch (calculation) {
        case Calculation::Sample:
            return "sample";
        case Calculation::Dose:
            return "dose";
        case Calculation::FromConductivity:
            return "from-conductivity";
        case Calculation::Check:
            break;
    }
    return "check";
}

std::string_view Trimmed(std::string_view name) {
    const auto a = name.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string_view()
                                       : name.substr(a, name.find_last_not_of(' ') - a + 1);
}

bool HasColumn(const csv::Record& header, std::string_view column) {
    return std::any_of(header.fields.begin(), header.fields.end(),
                       [&](const csv::Field& f) { return Trimmed(f.value) == column; });
}

std::string_view SourceLabel(std::string_view sourceName) {
    return sourceName == "-" ? std::string_view("<stdin>") : sourceName;
}

}  // namespace

namespace {

// The deviations of the rows checked, to 1e-4 pH, the precision they are
// written with: a histogram keeps the quantiles exact at that precision in
// bounded memory, whatever the length of the input.
class Deviations {
public:
    void add(double deviation) {
        const long bin = std::lround(std::clamp(deviation, -kSpan, kSpan) * kPerUnit);
        ++counts_[static_cast<std::size_t>(bin + kOffset)];
        ++count_;
    }

    std::size_t count() const { return count_; }

    // The value below which the fraction `q` of the deviations lie.
    double quantile(double q) const {
        if (count_ == 0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(count_)));
        std::size_t seen = 0;
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            seen += counts_[i];
            if (seen >= std::max<std::size_t>(rank, 1)) {
                return static_cast<double>(static_cast<long>(i) - kOffset) / kPerUnit;
            }
        }
        return kSpan;
    }

private:
    static constexpr double kSpan = 14;
    static constexpr double kPerUnit = 1e4;
    static constexpr long kOffset = 140000;
    std::vector<std::uint32_t> counts_ = std::vector<std::uint32_t>(2 * kOffset + 1);
    std::size_t count_ = 0;
};

// A row kept for BatchOptions::onRow until it is handed over in order.
struct KeptRow {
    std::size_t line = 0;
    RowOutcome outcome = RowOutcome::Computed;
    std::vector<std::string> cells;
    Values inputs{};
    Values results{};
    std::string error;
};

// What one chunk of rows came to, to be added up in input order.
struct Tally {
    std::size_t rows = 0;
    std::size_t refused = 0;
    std::size_t missing = 0;
    std::size_t high = 0;
    std::size_t low = 0;
    std::vector<double> deviations;
    std::vector<KeptRow> kept;  // only when a caller asked for the rows
    std::size_t keptCount = 0;  // of `kept`, reused from chunk to chunk

    void clear() {
        rows = refused = missing = high = low = keptCount = 0;
        deviations.clear();
    }

    KeptRow& keep() {
        if (keptCount == kept.size()) {
            kept.emplace_back();
        }
        return kept[keptCount++];
    }
};

// Turns one input record into its output line: the input cells, the computed
// ones and the error cell. Shared by the threads that compute rows, so it
// holds nothing that changes.
class RowWriter {
public:
    RowWriter(const Columns& columns, std::vector<std::optional<std::size_t>> positions,
              DecimalSign decimal, const csv::Dialect& dialect, std::size_t width,
              std::string label, double tolerance)
        : columns_(columns),
          positions_(std::move(positions)),
          style_(StyleOf(decimal)),
          // Figures go out with the file's own decimal sign, but never with
          // a comma where the comma separates the fields.
          decimalComma_(decimal == DecimalSign::Comma && dialect.delimiter != ','),
          dialect_(dialect),
          width_(width),
          label_(std::move(label)),
          tolerance_(tolerance) {}

    // Appends the line to `out`, to `diagnostics` a line naming the record if
    // it was refused, and what became of it to `tally`, the row itself too if
    // `keepRows`.
    void write(const csv::Record& record, std::string& out, std::string& diagnostics, Tally& tally,
               bool keepRows) const;

private:
    struct Verdict {
        std::string error;
        bool missing = false;
    };
    Verdict read(const csv::Record& record, Values& values) const;
    void appendFigure(std::string& out, std::string_view column, double value) const;

    const Columns& columns_;
    std::vector<std::optional<std::size_t>> positions_;
    NumberStyle style_;
    bool decimalComma_;
    csv::Dialect dialect_;
    std::size_t width_;
    std::string label_;
    double tolerance_;
};

// Reads the record's inputs into `values`; what keeps it from being computed,
// if anything.
RowWriter::Verdict RowWriter::read(const csv::Record& record, Values& values) const {
    // What a row that stops early leaves unread is none, not a figure of an
    // earlier row.
    values.fill(kAbsent);
    if (!record.error.empty()) {
        return {record.error};
    }
    if (record.fields.size() > width_) {
        std::string error = std::to_string(record.fields.size()) + " fields where the header has " +
                            std::to_string(width_) + "; the extra ones:";
        for (std::size_t i = width_; i < record.fields.size(); ++i) {
            error += " \"" + record.fields[i].value + "\"";
        }
        return {error};
    }
    for (std::size_t i = 0; i < columns_.inputs.size(); ++i) {
        const auto& column = positions_[i];
        const std::string_view text = column && *column < record.fields.size()
                                          ? std::string_view(record.fields[*column].value)
                                          : std::string_view();
        CellReading cell = ReadCell(columns_.inputs[i], text, style_);
        if (cell.state != CellReading::State::Value) {
            return {std::move(cell.reason), cell.state == CellReading::State::Missing};
        }
        values[i] = cell.value;
    }
    return {};
}

void RowWriter::appendFigure(std::string& out, std::string_view column, double value) const {
    if (std::isnan(value)) {
        return;
    }
    if (column == "ph_check") {
        out += PhVerdict(value, tolerance_);
        return;
    }
    const std::size_t start = out.size();
    if (column.substr(0, 2) == "ph") {
        AppendFixed(out, value, 4);
    } else {
        AppendGeneral(out, value);
    }
    if (decimalComma_) {
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
    }
}

void RowWriter::write(const csv::Record& record, std::string& out, std::string& diagnostics,
                      Tally& tally, bool keepRows) const {
    Values values{};
    Verdict verdict = read(record, values);
    Values results{};
    results.fill(std::numeric_limits<double>::quiet_NaN());
    if (verdict.error.empty()) {
        try {
            results = columns_.compute(values);
        } catch (const std::exception& e) {
            verdict.error = e.what();
        }
    }
    const char delimiter = dialect_.delimiter;
    for (std::size_t i = 0; i < width_; ++i) {
        if (i < record.fields.size()) {
            const csv::Field& field = record.fields[i];
            if (record.error.empty()) {
                out += field.raw;
            } else {
                csv::AppendField(out, field.value, delimiter);
            }
        }
        out += delimiter;
    }
    for (std::size_t i = 0; i < columns_.outputs.size(); ++i) {
        if (verdict.error.empty()) {
            appendFigure(out, columns_.outputs[i], results[i]);
        }
        out += delimiter;
    }
    ++tally.rows;
    if (verdict.missing) {
        ++tally.missing;
        csv::AppendField(out, verdict.error, delimiter);
    } else if (!verdict.error.empty()) {
        ++tally.refused;
        csv::AppendField(out, verdict.error, delimiter);
        diagnostics += label_;
        diagnostics += ':';
        diagnostics += std::to_string(record.line);
        diagnostics += ": ";
        diagnostics += verdict.error;
        diagnostics += '\n';
    } else if (columns_.outputs.back() == "ph_check" && !std::isnan(results.at(6))) {
        const double deviation = results.at(6);
        tally.deviations.push_back(deviation);
        tally.high += deviation > tolerance_ ? 1 : 0;
        tally.low += deviation < -tolerance_ ? 1 : 0;
    }
    out += dialect_.newline;
    if (keepRows) {
        KeptRow& row = tally.keep();
        row.line = record.line;
        row.outcome = verdict.missing         ? RowOutcome::Missing
                      : verdict.error.empty() ? RowOutcome::Computed
                                              : RowOutcome::Refused;
        row.cells.resize(record.fields.size());
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            row.cells[i] = record.fields[i].value;
        }
        row.inputs = values;
        row.results = results;
        if (!verdict.error.empty()) {
            row.results.fill(std::numeric_limits<double>::quiet_NaN());
        }
        row.error = verdict.error;
    }
}

const Columns& ColumnsOf(Calculation calculation, const csv::Record& header,
                         const BatchOptions& options, const std::string& label) {
    const auto has = [&](std::string_view name) {
        const auto mapped = options.columns.find(name);
        return HasColumn(header,
                         mapped != options.columns.end() ? std::string_view(mapped->second) : name);
    };
    switch (calculation) {
        case Calculation::Sample:
            return kSample;
        case Calculation::Dose:
            if (has("ph") && has("ph25")) {
                throw UsageError(label +
                                 ": dose takes its target from ph or from ph25 (at 25 °C), "
                                 "not from both");
            }
            return has("ph") || !has("ph25") ? kDose : kDoseAt25;
        case Calculation::FromConductivity:
            return kFromConductivity;
        case Calculation::Check:
            break;
    }
    return kCheck;
}

// Reads blocks of rows ahead into `ahead` until the cells of the columns read
// decide the decimal sign, or the input ends, or enough rows said nothing;
// the separator decides where the cells do not. Throws UndecidedDecimal for a
// file whose numbers carry both signs, or read either way with nothing to
// decide them.
// A block of rows read ahead of the pipeline, cut as nextBlock cuts them.
struct Ahead {
    std::string text;
    std::size_t firstLine = 0;
    std::uint64_t offset = 0;  // of the input, after the block
};

DecimalSign DecideDecimal(csv::Reader& reader,
                          const std::vector<std::optional<std::size_t>>& positions,
                          const csv::Record& header, const std::string& label,
                          std::size_t blockRows, std::deque<Ahead>& ahead) {
    // A file's first thousand rows nearly always decide; a file of whole
    // numbers decides nothing and needs nothing decided.
    constexpr std::size_t kMostBlocks = 64;
    const csv::Dialect& dialect = reader.dialect();
    DecimalVote vote;
    csv::Record record;
    std::string where;
    while (ahead.size() < kMostBlocks && vote.decided() == DecimalSign::Undecided &&
           !vote.contradicted()) {
        Ahead block;
        if (!reader.nextBlock(block.text, block.firstLine, blockRows)) {
            break;
        }
        block.offset = reader.offset();
        csv::Reader rows(block.text, dialect, block.firstLine);
        while (rows.next(record)) {
            for (const std::optional<std::size_t>& position : positions) {
                if (!position || *position >= record.fields.size()) {
                    continue;
                }
                const std::string& cell = record.fields[*position].value;
                if (cell.find_first_of(".,") == std::string::npos) {
                    continue;
                }
                where.assign(Trimmed(header.fields[*position].value));
                where += ", line " + std::to_string(record.line);
                vote.add(cell, where);
            }
        }
        ahead.push_back(std::move(block));
    }
    if (vote.contradicted()) {
        throw UndecidedDecimal(label, "the numbers carry both decimal signs: " + vote.commaCell() +
                                          " and " + vote.pointCell());
    }
    if (vote.decided() != DecimalSign::Undecided) {
        return vote.decided();
    }
    if (dialect.delimiter == ';') {
        return DecimalSign::Comma;
    }
    if (dialect.delimiter == ',') {
        return DecimalSign::Point;
    }
    if (!vote.undecidable().empty()) {
        throw UndecidedDecimal(label, vote.undecidable() +
                                          " reads with a decimal comma or a decimal point, and "
                                          "no number decides which");
    }
    // Nothing read so far needed a decision; one that does later is refused.
    return DecimalSign::Undecided;
}

}  // namespace

std::span<const InputColumn> InputColumns(Calculation calculation, bool doseAt25) {
    return LayoutOf(calculation, doseAt25).inputs;
}

std::span<const std::string_view> OutputColumns(Calculation calculation, bool doseAt25) {
    return LayoutOf(calculation, doseAt25).outputs;
}

CellReading ReadCell(const InputColumn& column, std::string_view text, NumberStyle style,
                     std::string_view decimalHint) {
    const std::string name(column.name);
    const ParsedNumber number = ParseNumber(text, style);
    const auto quoted = [text] {
        const auto a = text.find_first_not_of(" \t");
        const auto b = text.find_last_not_of(" \t");
        return a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
    };
    switch (number.status) {
        case ParsedNumber::Status::Ok:
            return {CellReading::State::Value, number.value, {}};
        case ParsedNumber::Status::Empty:
            if (column.kind == Kind::Required) {
                return {CellReading::State::Missing, 0, "missing: " + name};
            }
            return {CellReading::State::Value, column.fallback, {}};
        case ParsedNumber::Status::Ambiguous: {
            std::string reason = name + ": ambiguous: a thousands separator or a decimal sign?";
            // Where both signs are read, only the caller can tell which.
            if (style.point && style.comma) {
                reason +=
                    " (\"" + quoted() + "\"; say which with " + std::string(decimalHint) + ")";
            }
            return {CellReading::State::Refused, 0, reason};
        }
        case ParsedNumber::Status::OtherSign: {
            const bool comma = !style.comma;
            return {CellReading::State::Refused, 0,
                    name + ": \"" + quoted() + "\" carries a decimal " +
                        (comma ? "comma" : "point") + " where the file's numbers carry a decimal " +
                        (comma ? "point" : "comma")};
        }
        case ParsedNumber::Status::NotANumber:
            break;
    }
    if (!IsNoValue(text)) {
        return {CellReading::State::Refused, 0, name + ": not a number"};
    }
    if (column.kind == Kind::Absent) {
        return {CellReading::State::Value, column.fallback, {}};
    }
    return {CellReading::State::Missing, 0, "missing: " + name + " (" + quoted() + ")"};
}

std::vector<std::string> ColumnNames(std::istream& in) {
    csv::Reader reader(in);
    csv::Record header;
    std::vector<std::string> names;
    if (reader.next(header)) {
        for (const csv::Field& field : header.fields) {
            names.emplace_back(Trimmed(field.value));
        }
    }
    return names;
}

double CheckedMeasuredPh(double ph) {
    if (!std::isnan(ph) && !(ph >= 0 && ph <= 14)) {
        throw cycle::InputError("measured pH " + FormatGeneral(ph) + " is outside 0 to 14");
    }
    return ph;
}

std::string_view PhVerdict(double deviation, double tolerance) {
    return deviation > tolerance ? "high" : deviation < -tolerance ? "low" : "ok";
}

std::string MappingProblem(Calculation calculation,
                           const std::map<std::string, std::string, std::less<>>& columns,
                           std::span<const std::string> header) {
    for (const auto& entry : columns) {
        const std::string& name = entry.first;
        const std::string& column = entry.second;
        if (!ReadsColumn(calculation, name)) {
            std::string problem(CommandName(calculation));
            problem += " reads no column ";
            problem += name;
            return problem;
        }
        if (std::none_of(header.begin(), header.end(),
                         [&column](const std::string& cell) { return Trimmed(cell) == column; })) {
            std::string problem = "no column ";
            problem += column;
            problem += " to read ";
            problem += name;
            problem += " from";
            return problem;
        }
    }
    return {};
}

std::string_view CommandName(Calculation calculation) {
    return NameOf(calculation);
}

std::optional<Calculation> CalculationNamed(std::string_view name) {
    for (const Calculation c : {Calculation::Sample, Calculation::Dose,
                                Calculation::FromConductivity, Calculation::Check}) {
        if (name == NameOf(c)) {
            return c;
        }
    }
    return std::nullopt;
}

bool ReadsColumn(Calculation calculation, std::string_view name) {
    std::vector<const Columns*> layouts{&kFromConductivity};
    switch (calculation) {
        case Calculation::Sample:
            layouts = {&kSample};
            break;
        case Calculation::Dose:
            layouts = {&kDose, &kDoseAt25};
            break;
        case Calculation::FromConductivity:
            break;
        case Calculation::Check:
            layouts = {&kCheck};
            break;
    }
    return std::any_of(layouts.begin(), layouts.end(), [name](const Columns* c) {
        return std::any_of(c->inputs.begin(), c->inputs.end(),
                           [name](const Input& input) { return input.name == name; });
    });
}

BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName,
                    const BatchOptions& options) {
    // The input is read on one thread while the output is written on
    // another, so a stream tied to the input (std::cin is to std::cout) must
    // not be flushed by the reading: two threads in one buffer wrote the
    // heading twice.
    struct Untie {
        std::istream& in;
        std::ostream* tied = in.tie(nullptr);
        ~Untie() { in.tie(tied); }
    } untie{in};
    csv::Reader reader(in);
    csv::Record header;
    const std::string label(SourceLabel(sourceName));
    if (!reader.next(header)) {
        throw UsageError(label + ": no header line");
    }
    if (!header.error.empty()) {
        throw UsageError(label + ": header: " + header.error);
    }
    const csv::Dialect& dialect = reader.dialect();
    const Columns& columns = ColumnsOf(calculation, header, options, label);
    if (options.onHeader) {
        std::vector<std::string> names;
        for (const csv::Field& field : header.fields) {
            names.push_back(field.value);
        }
        options.onHeader(names);
    }

    std::vector<std::string> names;
    for (const csv::Field& field : header.fields) {
        names.emplace_back(Trimmed(field.value));
    }
    if (const std::string problem = MappingProblem(calculation, options.columns, names);
        !problem.empty()) {
        throw UsageError(label + ": " + problem);
    }
    std::vector<std::optional<std::size_t>> positions;  // of each input in the header
    for (const Input& input : columns.inputs) {
        const auto mapped = options.columns.find(input.name);
        const std::string_view name =
            mapped != options.columns.end() ? std::string_view(mapped->second) : input.name;
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            if (Trimmed(header.fields[i].value) != name) {
                continue;
            }
            if (found) {
                throw UsageError(label + ": the column " + std::string(name) +
                                 " stands twice in the header");
            }
            found = i;
        }
        if (!found && input.kind == Kind::Required) {
            throw UsageError(
                label + ": " + NameOf(calculation) + " needs a column " + std::string(name) +
                (calculation == Calculation::Dose ? " (or ph25 for a target at 25 °C)" : ""));
        }
        positions.push_back(found);
    }

    // The first rows are read ahead until their numbers decide the decimal
    // sign; they are computed first once it is known.
    std::deque<Ahead> ahead;
    constexpr std::size_t kChunkRows = 1024;
    DecimalSign decimal = options.decimal;
    if (decimal == DecimalSign::Undecided) {
        decimal = DecideDecimal(reader, positions, header, label, kChunkRows, ahead);
    }
    const RowWriter writer{columns, positions,        decimal, dialect, header.fields.size(),
                           label,   options.tolerance};

    std::string heading;
    if (dialect.byteOrderMark) {
        heading += "\xEF\xBB\xBF";
    }
    for (const csv::Field& field : header.fields) {
        heading += field.raw;
        heading += dialect.delimiter;
    }
    for (std::string_view name : columns.outputs) {
        heading += name;
        heading += dialect.delimiter;
    }
    heading += "error";
    heading += dialect.newline;
    out.write(heading.data(), static_cast<std::streamsize>(heading.size()));

    // Rows go in chunks through three stages: cut from the input in order,
    // read and computed in parallel, written in order. The chunks in flight
    // are few and reused, so memory stays bounded whatever the length of the
    // input.
    struct Chunk {
        std::string text;
        std::size_t firstLine = 0;
        std::uint64_t offset = 0;  // of the input, after this chunk
        csv::Record record;
        std::string out;
        std::string diagnostics;
        Tally tally;
    };
    const std::size_t tokens =
        4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    // The last stage keeps the input order, so chunks leave in the order they
    // came and chunk n is free again by the time chunk n + tokens is cut.
    std::vector<Chunk> chunks(tokens);
    std::size_t next = 0;
    bool writeFailed = false;
    BatchSummary summary;
    Deviations deviations;

    const auto cut = [&](tbb::flow_control& control) -> Chunk* {
        Chunk& chunk = chunks[next++ % tokens];
        if (options.cancel != nullptr && options.cancel->load()) {
            summary.cancelled = true;
            control.stop();
            return nullptr;
        }
        if (writeFailed) {
            control.stop();
            return nullptr;
        }
        if (!ahead.empty()) {
            chunk.text = std::move(ahead.front().text);
            chunk.firstLine = ahead.front().firstLine;
            chunk.offset = ahead.front().offset;
            ahead.pop_front();
            return &chunk;
        }
        if (!reader.nextBlock(chunk.text, chunk.firstLine, kChunkRows)) {
            control.stop();
            return nullptr;
        }
        chunk.offset = reader.offset();
        return &chunk;
    };
    const bool keepRows = static_cast<bool>(options.onRow);
    const auto compute = [&writer, &dialect, keepRows](Chunk* chunk) {
        chunk->out.clear();
        chunk->diagnostics.clear();
        chunk->tally.clear();
        csv::Reader rows(chunk->text, dialect, chunk->firstLine);
        while (rows.next(chunk->record)) {
            writer.write(chunk->record, chunk->out, chunk->diagnostics, chunk->tally, keepRows);
        }
        return chunk;
    };
    const auto write = [&](Chunk* chunk) {
        const Tally& t = chunk->tally;
        summary.rows += t.rows;
        summary.failed += t.refused;
        summary.missing += t.missing;
        summary.high += t.high;
        summary.low += t.low;
        for (const double d : t.deviations) {
            deviations.add(d);
        }
        out.write(chunk->out.data(), static_cast<std::streamsize>(chunk->out.size()));
        diagnostics << chunk->diagnostics;
        for (std::size_t i = 0; i < t.keptCount; ++i) {
            const KeptRow& row = t.kept[i];
            options.onRow({row.line, row.outcome, &row.cells,
                           std::span<const double>(row.inputs.data(), columns.inputs.size()),
                           std::span<const double>(row.results.data(), columns.outputs.size()),
                           row.error});
        }
        if (options.onProgress) {
            options.onProgress(chunk->offset);
        }
        // A closed pipe or a full disk: reading on would be wasted.
        writeFailed = writeFailed || !out;
    };
    tbb::parallel_pipeline(
        tokens, tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order, cut) &
                    tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, compute) &
                    tbb::make_filter<Chunk*, void>(tbb::filter_mode::serial_in_order, write));
    out.flush();
    summary.decimal = decimal;
    summary.checked = deviations.count();
    summary.medianDeviation = deviations.quantile(0.5);
    summary.deviation95 = deviations.quantile(0.95);
    return summary;
}

}  // namespace korvela::table
