#include "table/batch.h"

#include <algorithm>
#include <array>
#include <cmath>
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

struct Input {
    std::string_view column;
    double fallback;  // for an empty cell or a missing column; NaN: absent
    bool required;    // no fallback: the header must have the column
};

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

// The water a dose goes into, after the target's column.
std::vector<Input> DoseInputs(std::string_view target) {
    return {{target, 0, true},
            {"n2h4_ppb", 0, false},
            {"co2_ppb", 0, false},
            {"na_ppb", 0, false},
            {"cl_ppb", 0, false},
            {"so4_ppb", 0, false},
            {"temperature_c", cycle::kReferenceTemperatureC, false}};
}

const Columns kSample{{{"nh3_ppb", 0, false},
                       {"n2h4_ppb", 0, false},
                       {"co2_ppb", 0, false},
                       {"na_ppb", 0, false},
                       {"cl_ppb", 0, false},
                       {"so4_ppb", 0, false},
                       {"temperature_c", cycle::kReferenceTemperatureC, false}},
                      {"ph", "sc_us_cm", "cc_us_cm", "dcc_us_cm"},
                      SampleRow};
const Columns kDose{DoseInputs("ph"),
                    {"nh3_ppb", "sc_us_cm", "cc_us_cm", "dcc_us_cm"},
                    DoseRow<cycle::TargetAt::SampleTemperature>};
// A target at 25 °C: the pH at the sample's temperature is a result then.
const Columns kDoseAt25{DoseInputs("ph25"),
                        {"nh3_ppb", "sc_us_cm", "cc_us_cm", "dcc_us_cm", "ph"},
                        DoseRow<cycle::TargetAt::Reference>};
const Columns kFromConductivity{{{"sc_us_cm", 0, true},
                                 {"cc_us_cm", 0, true},
                                 {"dcc_us_cm", kAbsent, false},
                                 {"n2h4_ppb", 0, false},
                                 {"na_ppb", 0, false}},
                                {"nh3_ppb", "co2_ppb", "cl_ppb", "ph", "ph_shortcut"},
                                FromConductivityRow};

const char* NameOf(Calculation calculation) {
    switch (calculation) {
        case Calculation::Sample:
            return "sample";
        case Calculation::Dose:
            return "dose";
        case Calculation::FromConductivity:
            break;
    }
    return "from-conductivity";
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

// Turns one input record into its output line: the input cells, the computed
// ones and the error cell. Shared by the threads that compute rows, so it
// holds nothing that changes.
class RowWriter {
public:
    RowWriter(const Columns& columns, std::vector<std::optional<std::size_t>> positions,
              NumberStyle style, const csv::Dialect& dialect, std::size_t width, std::string label)
        : columns_(columns),
          positions_(std::move(positions)),
          style_(style),
          dialect_(dialect),
          width_(width),
          label_(std::move(label)) {}

    // Appends the line to `out`, and to `diagnostics` a line naming the record
    // if it failed; returns 1 if it did.
    std::size_t write(const csv::Record& record, std::string& out, std::string& diagnostics) const;

private:
    std::string errorOf(const csv::Record& record, Values& values) const;

    const Columns& columns_;
    std::vector<std::optional<std::size_t>> positions_;
    NumberStyle style_;
    csv::Dialect dialect_;
    std::size_t width_;
    std::string label_;
};

// Reads the record's inputs into `values`; what is wrong with them, if anything.
std::string RowWriter::errorOf(const csv::Record& record, Values& values) const {
    if (!record.error.empty()) {
        return record.error;
    }
    if (record.fields.size() > width_) {
        std::string error = std::to_string(record.fields.size()) + " fields where the header has " +
                            std::to_string(width_) + "; the extra ones:";
        for (std::size_t i = width_; i < record.fields.size(); ++i) {
            error += " \"" + record.fields[i].value + "\"";
        }
        return error;
    }
    for (std::size_t i = 0; i < columns_.inputs.size(); ++i) {
        const Input& input = columns_.inputs[i];
        const auto& column = positions_[i];
        const std::string_view text = column && *column < record.fields.size()
                                          ? std::string_view(record.fields[*column].value)
                                          : std::string_view();
        const ParsedNumber number = ParseNumber(text, style_);
        switch (number.status) {
            case ParsedNumber::Status::Ok:
                values[i] = number.value;
                break;
            case ParsedNumber::Status::Empty:
                if (input.required) {
                    return std::string(input.column) + ": empty";
                }
                values[i] = input.fallback;
                break;
            case ParsedNumber::Status::NotANumber:
                return std::string(input.column) + ": not a number";
            case ParsedNumber::Status::Ambiguous:
                return std::string(input.column) +
                       ": ambiguous: a thousands separator or a decimal sign?";
        }
    }
    return {};
}

std::size_t RowWriter::write(const csv::Record& record, std::string& out,
                             std::string& diagnostics) const {
    Values values{};
    std::string error = errorOf(record, values);
    Values results{};
    if (error.empty()) {
        try {
            results = columns_.compute(values);
        } catch (const std::exception& e) {
            error = e.what();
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
        if (error.empty() && !std::isnan(results[i])) {
            const std::size_t start = out.size();
            if (columns_.outputs[i].substr(0, 2) == "ph") {
                AppendFixed(out, results[i], 4);
            } else {
                AppendGeneral(out, results[i]);
            }
            if (dialect_.decimalComma) {
                std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
            }
        }
        out += delimiter;
    }
    if (!error.empty()) {
        csv::AppendField(out, error, delimiter);
        diagnostics += label_;
        diagnostics += ':';
        diagnostics += std::to_string(record.line);
        diagnostics += ": ";
        diagnostics += error;
        diagnostics += '\n';
    }
    out += dialect_.newline;
    return error.empty() ? 0 : 1;
}

}  // namespace

BatchSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                    std::ostream& diagnostics, std::string_view sourceName) {
    csv::Reader reader(in);
    csv::Record header;
    if (!reader.next(header)) {
        throw UsageError(std::string(SourceLabel(sourceName)) + ": no header line");
    }
    if (!header.error.empty()) {
        throw UsageError(std::string(SourceLabel(sourceName)) + ": header: " + header.error);
    }
    const csv::Dialect& dialect = reader.dialect();
    const std::string label(SourceLabel(sourceName));
    const Columns* chosen = &kFromConductivity;
    switch (calculation) {
        case Calculation::Sample:
            chosen = &kSample;
            break;
        case Calculation::Dose:
            if (HasColumn(header, "ph") && HasColumn(header, "ph25")) {
                throw UsageError(label +
                                 ": dose takes its target from ph or from ph25 (at 25 °C), "
                                 "not from both");
            }
            chosen = HasColumn(header, "ph") || !HasColumn(header, "ph25") ? &kDose : &kDoseAt25;
            break;
        case Calculation::FromConductivity:
            break;
    }
    const Columns& columns = *chosen;

    std::vector<std::optional<std::size_t>> positions;  // of each input in the header
    for (const Input& input : columns.inputs) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            if (Trimmed(header.fields[i].value) != input.column) {
                continue;
            }
            if (found) {
                throw UsageError(label + ": the column " + std::string(input.column) +
                                 " stands twice in the header");
            }
            found = i;
        }
        if (!found && input.required) {
            throw UsageError(
                label + ": " + NameOf(calculation) + " needs a column " +
                std::string(input.column) +
                (calculation == Calculation::Dose ? " (or ph25 for a target at 25 °C)" : ""));
        }
        positions.push_back(found);
    }

    const NumberStyle style = dialect.delimiter == ';'    ? kSemicolonFileStyle
                              : dialect.delimiter == '\t' ? kTabFileStyle
                                                          : kCommaFileStyle;
    const RowWriter writer{columns, positions, style, dialect, header.fields.size(), label};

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
        csv::Record record;
        std::size_t rows = 0;
        std::string out;
        std::string diagnostics;
        std::size_t failed = 0;
    };
    constexpr std::size_t kChunkRows = 1024;
    const std::size_t tokens =
        4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    // The last stage keeps the input order, so chunks leave in the order they
    // came and chunk n is free again by the time chunk n + tokens is cut.
    std::vector<Chunk> chunks(tokens);
    std::size_t next = 0;
    bool writeFailed = false;
    BatchSummary summary;

    const auto cut = [&](tbb::flow_control& control) -> Chunk* {
        Chunk& chunk = chunks[next++ % tokens];
        if (writeFailed || !reader.nextBlock(chunk.text, chunk.firstLine, kChunkRows)) {
            control.stop();
            return nullptr;
        }
        return &chunk;
    };
    const auto compute = [&writer, &dialect](Chunk* chunk) {
        chunk->out.clear();
        chunk->diagnostics.clear();
        chunk->failed = 0;
        chunk->rows = 0;
        csv::Reader rows(chunk->text, dialect, chunk->firstLine);
        while (rows.next(chunk->record)) {
            ++chunk->rows;
            chunk->failed += writer.write(chunk->record, chunk->out, chunk->diagnostics);
        }
        return chunk;
    };
    const auto write = [&](Chunk* chunk) {
        summary.rows += chunk->rows;
        summary.failed += chunk->failed;
        out.write(chunk->out.data(), static_cast<std::streamsize>(chunk->out.size()));
        diagnostics << chunk->diagnostics;
        // A closed pipe or a full disk: reading on would be wasted.
        writeFailed = writeFailed || !out;
    };
    tbb::parallel_pipeline(
        tokens, tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order, cut) &
                    tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, compute) &
                    tbb::make_filter<Chunk*, void>(tbb::filter_mode::serial_in_order, write));
    out.flush();
    return summary;
}

}  // namespace korvela::table
