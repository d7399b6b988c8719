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
#include <tuple>
#include <utility>
#include <vector>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "table/deviations.h"
#include "table/header.h"
#include "table/rows.h"

namespace korvela::table {
namespace {

using Kind = InputKind;
using Input = InputColumn;
using csv::DecimalSign;

std::string_view SourceLabel(std::string_view sourceName) {
    return sourceName == "-" ? std::string_view("<stdin>") : sourceName;
}

}  // namespace

namespace {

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
    std::uint64_t rows = 0;
    std::uint64_t refused = 0;
    std::uint64_t missing = 0;
    std::uint64_t unsolved = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::vector<double> deviations;
    std::vector<KeptRow> kept;  // only when a caller asked for the rows
    std::size_t keptCount = 0;  // of `kept`, reused from chunk to chunk

    void clear() {
        rows = refused = missing = unsolved = high = low = 0;
        keptCount = 0;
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
              std::string label, double tolerance, const RowContext& context)
        : columns_(columns),
          positions_(std::move(positions)),
          style_(csv::StyleOf(decimal)),
          // Figures go out with the file's own decimal sign, but never with
          // a comma where the comma separates the fields.
          decimalComma_(decimal == DecimalSign::Comma && dialect.delimiter != ','),
          dialect_(dialect),
          width_(width),
          label_(std::move(label)),
          tolerance_(tolerance),
          context_(context),
          checks_(!columns.outputs.empty() && columns.outputs.back().format == Format::Verdict) {}

    // Appends the line to `out`, to `diagnostics` a line naming the record if
    // it was refused or could not be solved, and what became of it to
    // `tally`, the row itself too if `keepRows`.
    void write(const csv::Record& record, std::string& out, std::string& diagnostics, Tally& tally,
               bool keepRows) const;

private:
    Answer read(const csv::Record& record, Values& values) const;
    void appendCells(const csv::Record& record, std::string& out) const;
    void appendFigure(std::string& out, const OutputColumn& column, double value) const;
    void count(const Answer& answer, std::size_t line, std::string& diagnostics,
               Tally& tally) const;
    static void keep(const csv::Record& record, const Values& values, const Answer& answer,
                     Tally& tally);

    const Columns& columns_;
    std::vector<std::optional<std::size_t>> positions_;
    csv::NumberStyle style_;
    bool decimalComma_;
    csv::Dialect dialect_;
    std::size_t width_;
    std::string label_;
    double tolerance_;
    RowContext context_;
    bool checks_;  // the last column is the check's verdict
};

// Reads the record's inputs into `values`; what keeps it from being computed,
// if anything.
Answer RowWriter::read(const csv::Record& record, Values& values) const {
    // What a row that stops early leaves unread is none, not a figure of an
    // earlier row.
    values.fill(kAbsent);
    if (!record.error.empty()) {
        return {RowOutcome::Refused, record.error};
    }
    if (record.fields.size() > width_) {
        std::string error = std::to_string(record.fields.size()) + " fields where the header has " +
                            std::to_string(width_) + "; the extra ones:";
        for (std::size_t i = width_; i < record.fields.size(); ++i) {
            error += " \"" + record.fields[i].value + "\"";
        }
        return {RowOutcome::Refused, error};
    }
    for (std::size_t i = 0; i < columns_.inputs.size(); ++i) {
        const auto& column = positions_[i];
        const std::string_view text = column && *column < record.fields.size()
                                          ? std::string_view(record.fields[*column].value)
                                          : std::string_view();
        CellReading cell = ReadCell(columns_.inputs[i], text, style_);
        if (cell.state != CellReading::State::Value) {
            return AnswerOfCell(std::move(cell));
        }
        values[i] = cell.value;
    }
    return {};
}

void RowWriter::appendFigure(std::string& out, const OutputColumn& column, double value) const {
    if (std::isnan(value)) {
        return;
    }
    const std::size_t start = out.size();
    switch (column.format) {
        case Format::Verdict:
            out += PhVerdict(value, tolerance_);
            return;
        case Format::Ph:
            csv::AppendFixed(out, value, 4);
            break;
        case Format::General:
            csv::AppendGeneral(out, value);
            break;
    }
    if (decimalComma_) {
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
    }
}

void RowWriter::appendCells(const csv::Record& record, std::string& out) const {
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
}

void RowWriter::count(const Answer& answer, std::size_t line, std::string& diagnostics,
                      Tally& tally) const {
    ++tally.rows;
    switch (answer.outcome) {
        case RowOutcome::Missing:
            ++tally.missing;
            return;
        case RowOutcome::Refused:
            ++tally.refused;
            break;
        case RowOutcome::Unsolved:
            ++tally.unsolved;
            break;
        case RowOutcome::Computed: {
            const double deviation = answer.results[PlaceOf(CheckOut::PhDeviation)];
            if (checks_ && !std::isnan(deviation)) {
                tally.deviations.push_back(deviation);
                const Verdict verdict = VerdictOf(deviation, tolerance_);
                tally.high += verdict == Verdict::High ? 1 : 0;
                tally.low += verdict == Verdict::Low ? 1 : 0;
            }
            return;
        }
    }
    diagnostics += label_;
    diagnostics += ':';
    diagnostics += std::to_string(line);
    diagnostics += ": ";
    diagnostics += answer.error;
    diagnostics += '\n';
}

void RowWriter::keep(const csv::Record& record, const Values& values, const Answer& answer,
                     Tally& tally) {
    KeptRow& row = tally.keep();
    row.line = record.line;
    row.outcome = answer.outcome;
    row.cells.resize(record.fields.size());
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        row.cells[i] = record.fields[i].value;
    }
    row.inputs = values;
    row.results = answer.results;
    row.error = answer.error;
}

void RowWriter::write(const csv::Record& record, std::string& out, std::string& diagnostics,
                      Tally& tally, bool keepRows) const {
    Values values{};
    Answer answer = read(record, values);
    if (answer.outcome == RowOutcome::Computed) {
        answer = AnswerOf(columns_, values, context_);
    }
    if (answer.outcome != RowOutcome::Computed) {
        answer.results.fill(kAbsent);
    }
    appendCells(record, out);
    for (std::size_t i = 0; i < columns_.outputs.size(); ++i) {
        appendFigure(out, columns_.outputs[i], answer.results[i]);
        out += dialect_.delimiter;
    }
    csv::AppendField(out, answer.error, dialect_.delimiter);
    out += dialect_.newline;
    count(answer, record.line, diagnostics, tally);
    if (keepRows) {
        keep(record, values, answer, tally);
    }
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
    csv::DecimalVote vote;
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
                where.assign(ColumnName(header.fields[*position].value));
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

std::optional<ReadingCompensations> ReadingCompensationsNamed(std::string_view text,
                                                              std::string* problem) {
    ReadingCompensations all;
    if (text.empty()) {
        return all;
    }
    const auto named = [problem](std::string_view word) -> std::optional<cycle::Compensation> {
        const auto how = cycle::CompensationNamed(word);
        if (!how) {
            *problem = "\"" + std::string(word) + "\" is none of " + cycle::CompensationWords();
        }
        return how;
    };
    if (text.find('=') == std::string_view::npos) {
        const auto how = named(text);
        if (!how) {
            return std::nullopt;
        }
        all.sc = all.cc = all.dcc = *how;
        return all;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string_view part = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), part.size() + 1));
        const auto equals = part.find('=');
        const std::string_view reading = part.substr(0, equals);
        cycle::Compensation* which = reading == "sc"    ? &all.sc
                                     : reading == "cc"  ? &all.cc
                                     : reading == "dcc" ? &all.dcc
                                                        : nullptr;
        if (which == nullptr || equals == std::string_view::npos) {
            *problem = "\"" + std::string(part) + "\" names no reading: sc=, cc= or dcc=";
            return std::nullopt;
        }
        const auto how = named(part.substr(equals + 1));
        if (!how) {
            return std::nullopt;
        }
        *which = *how;
    }
    return all;
}

namespace {

// The output's header line: the input's cells as they stood, then the
// calculation's and the error column.
std::string HeadingOf(const csv::Record& header, const Columns& columns,
                      const csv::Dialect& dialect) {
    std::string heading;
    if (dialect.byteOrderMark) {
        heading += "\xEF\xBB\xBF";
    }
    for (const csv::Field& field : header.fields) {
        heading += field.raw;
        heading += dialect.delimiter;
    }
    for (const OutputColumn& column : columns.outputs) {
        heading += column.name;
        heading += dialect.delimiter;
    }
    heading += "error";
    heading += dialect.newline;
    return heading;
}

constexpr std::size_t kChunkRows = 1024;

// Rows go in chunks through three stages: cut from the input in order, read
// and computed in parallel, written in order. The chunks in flight are few and
// reused, so memory stays bounded whatever the length of the input.
class Pipeline {
public:
    Pipeline(csv::Reader& reader, std::deque<Ahead> ahead, const RowWriter& writer,
             const Columns& columns, const BatchOptions& options)
        : reader_(reader),
          ahead_(std::move(ahead)),
          writer_(writer),
          columns_(columns),
          options_(options),
          chunks_(4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency())) {}

    BatchSummary run(std::ostream& out, std::ostream& diagnostics) {
        const bool keepRows = static_cast<bool>(options_.onRow);
        const csv::Dialect& dialect = reader_.dialect();
        const auto compute = [this, &dialect, keepRows](Chunk* chunk) {
            chunk->out.clear();
            chunk->diagnostics.clear();
            chunk->tally.clear();
            csv::Reader rows(chunk->text, dialect, chunk->firstLine);
            while (rows.next(chunk->record)) {
                writer_.write(chunk->record, chunk->out, chunk->diagnostics, chunk->tally,
                              keepRows);
            }
            return chunk;
        };
        tbb::parallel_pipeline(
            chunks_.size(),
            tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order,
                                           [this](tbb::flow_control& c) { return cut(c); }) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, compute) &
                tbb::make_filter<Chunk*, void>(
                    tbb::filter_mode::serial_in_order,
                    [this, &out, &diagnostics](Chunk* c) { write(*c, out, diagnostics); }));
        out.flush();
        summary_.checked = deviations_.count();
        summary_.medianDeviation = deviations_.quantile(0.5);
        summary_.deviation95 = deviations_.quantile(0.95);
        return summary_;
    }

private:
    struct Chunk {
        std::string text;
        std::size_t firstLine = 0;
        std::uint64_t offset = 0;  // of the input, after this chunk
        csv::Record record;
        std::string out;
        std::string diagnostics;
        Tally tally;
    };

    // The last stage keeps the input order, so chunks leave in the order they
    // came and chunk n is free again by the time chunk n + tokens is cut.
    Chunk* cut(tbb::flow_control& control) {
        Chunk& chunk = chunks_[next_++ % chunks_.size()];
        if (options_.cancel != nullptr && options_.cancel->load()) {
            summary_.cancelled = true;
            control.stop();
            return nullptr;
        }
        if (writeFailed_.load(std::memory_order_acquire)) {
            control.stop();
            return nullptr;
        }
        if (!ahead_.empty()) {
            chunk.text = std::move(ahead_.front().text);
            chunk.firstLine = ahead_.front().firstLine;
            chunk.offset = ahead_.front().offset;
            ahead_.pop_front();
            return &chunk;
        }
        if (!reader_.nextBlock(chunk.text, chunk.firstLine, kChunkRows)) {
            control.stop();
            return nullptr;
        }
        chunk.offset = reader_.offset();
        return &chunk;
    }

    void write(const Chunk& chunk, std::ostream& out, std::ostream& diagnostics) {
        const Tally& t = chunk.tally;
        summary_.rows += t.rows;
        summary_.failed += t.refused;
        summary_.missing += t.missing;
        summary_.unsolved += t.unsolved;
        summary_.high += t.high;
        summary_.low += t.low;
        for (const double d : t.deviations) {
            deviations_.add(d);
        }
        out.write(chunk.out.data(), static_cast<std::streamsize>(chunk.out.size()));
        diagnostics << chunk.diagnostics;
        for (std::size_t i = 0; i < t.keptCount; ++i) {
            const KeptRow& row = t.kept[i];
            options_.onRow({row.line, row.outcome, &row.cells,
                            std::span<const double>(row.inputs.data(), columns_.inputs.size()),
                            std::span<const double>(row.results.data(), columns_.outputs.size()),
                            row.error});
        }
        if (options_.onProgress) {
            options_.onProgress(chunk.offset);
        }
        // A closed pipe or a full disk: reading on would be wasted. The
        // stage that cuts runs on another thread.
        if (!out) {
            writeFailed_.store(true, std::memory_order_release);
        }
    }

    csv::Reader& reader_;
    std::deque<Ahead> ahead_;
    const RowWriter& writer_;
    const Columns& columns_;
    const BatchOptions& options_;
    std::vector<Chunk> chunks_;
    std::size_t next_ = 0;
    std::atomic<bool> writeFailed_{false};
    BatchSummary summary_;
    Deviations deviations_;
};

}  // namespace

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
    std::vector<std::string> names;
    for (const csv::Field& field : header.fields) {
        names.emplace_back(ColumnName(field.value));
    }
    const HeaderFit fit = FitHeader(calculation, names, options.columns, label);
    const Columns columns = ColumnsFor(calculation, fit.doseAt25);
    if (options.onHeader) {
        std::vector<std::string> cells;
        for (const csv::Field& field : header.fields) {
            cells.push_back(field.value);
        }
        options.onHeader(cells);
    }
    const auto& positions = fit.positions;
    RequireTemperature(calculation, fit, options.compensation, options.temperature,
                       options.temperatureHint, label);

    // The first rows are read ahead until their numbers decide the decimal
    // sign; they are computed first once it is known.
    std::deque<Ahead> ahead;
    csv::DecimalSign decimal = options.decimal;
    if (decimal == DecimalSign::Undecided) {
        decimal = DecideDecimal(reader, positions, header, label, kChunkRows, ahead);
    }
    const RowWriter writer{columns,
                           positions,
                           decimal,
                           reader.dialect(),
                           header.fields.size(),
                           label,
                           options.tolerance,
                           {options.compensation, options.temperature, options.alpha}};
    const std::string heading = HeadingOf(header, columns, reader.dialect());
    out.write(heading.data(), static_cast<std::streamsize>(heading.size()));

    Pipeline pipeline(reader, std::move(ahead), writer, columns, options);
    BatchSummary summary = pipeline.run(out, diagnostics);
    summary.decimal = decimal;
    return summary;
}

}  // namespace korvela::table
