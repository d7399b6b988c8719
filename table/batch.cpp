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
#include "table/decimal.h"
#include "table/deviations.h"
#include "table/header.h"
#include "table/rows.h"
#include "table/rowwriter.h"

namespace korvela::table {
namespace {

using csv::DecimalSign;

std::string_view SourceLabel(std::string_view sourceName) {
    return sourceName == "-" ? std::string_view("<stdin>") : sourceName;
}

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
        if (options_.writeTable) {
            out.flush();
        }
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
        if (options_.writeTable) {
            out.write(chunk.out.data(), static_cast<std::streamsize>(chunk.out.size()));
            diagnostics << chunk.diagnostics;
        }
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
        if (options_.writeTable && !out) {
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
                           {options.compensation, options.temperature, options.alpha},
                           options.writeTable};
    if (options.writeTable) {
        const std::string heading = HeadingOf(header, columns, reader.dialect());
        out.write(heading.data(), static_cast<std::streamsize>(heading.size()));
    }

    Pipeline pipeline(reader, std::move(ahead), writer, columns, options);
    BatchSummary summary = pipeline.run(out, diagnostics);
    summary.decimal = decimal;
    return summary;
}

}  // namespace korvela::table
