#include "table/batch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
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
#include "table/filestart.h"
#include "table/frozenmeter.h"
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
             const Columns& columns, const RunSettings& options)
        : m_reader(reader),
          m_ahead(std::move(ahead)),
          m_writer(writer),
          m_columns(columns),
          m_options(options),
          m_chunks(4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency())) {}

    RunSummary run(std::ostream& out, std::ostream& diagnostics) {
        const bool keepRows = static_cast<bool>(m_options.hooks.onRow);
        const csv::Dialect& dialect = m_reader.dialect();
        const auto compute = [this, &dialect, keepRows](Chunk* chunk) {
            chunk->out.clear();
            chunk->diagnostics.clear();
            chunk->tally.clear();
            csv::Reader rows(chunk->text, dialect, chunk->firstLine);
            while (rows.next(chunk->record)) {
                m_writer.write(chunk->record, chunk->out, chunk->diagnostics, chunk->tally,
                               keepRows);
            }
            return chunk;
        };
        tbb::parallel_pipeline(
            m_chunks.size(),
            tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order,
                                           [this](tbb::flow_control& c) { return cut(c); }) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, compute) &
                tbb::make_filter<Chunk*, void>(
                    tbb::filter_mode::serial_in_order,
                    [this, &out, &diagnostics](Chunk* c) { write(*c, out, diagnostics); }));
        release(out, diagnostics, true);
        if (m_options.writeTable) {
            errno = 0;
            out.flush();
            if (!out && m_summary.writeError == 0) {
                m_summary.writeError = errno;
            }
        }
        m_summary.checked = m_deviations.count();
        m_summary.medianDeviation = m_deviations.quantile(0.5);
        m_summary.deviation95 = m_deviations.quantile(0.95);
        return m_summary;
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
    // A row found frozen, and how long its stand had stood.
    struct FrozenRow {
        std::size_t line = 0;
        double stoodMinutes = 0;
    };

    // The last stage keeps the input order, so chunks leave in the order they
    // came and chunk n is free again by the time chunk n + tokens is cut.
    Chunk* cut(tbb::flow_control& control) {
        Chunk& chunk = m_chunks[m_next++ % m_chunks.size()];
        if (m_writeFailed.load(std::memory_order_acquire)) {
            control.stop();
            return nullptr;
        }
        // Rows read ahead are read: a cancelled run still computes them.
        if (!m_ahead.empty()) {
            chunk.text = std::move(m_ahead.front().text);
            chunk.firstLine = m_ahead.front().firstLine;
            chunk.offset = m_ahead.front().offset;
            m_ahead.pop_front();
            return &chunk;
        }
        if (m_options.cancel != nullptr && m_options.cancel->load()) {
            m_summary.cancelled = true;
            control.stop();
            return nullptr;
        }
        if (!m_reader.nextBlock(chunk.text, chunk.firstLine, kChunkRows)) {
            control.stop();
            return nullptr;
        }
        chunk.offset = m_reader.offset();
        return &chunk;
    }

    // Rows were computed in parallel, before the rows after them told
    // whether the meter was frozen. Frozen meters are rare, so a chunk
    // holding one is computed again here, in order, knowing.
    void recompute(Chunk& chunk, std::span<const FrozenRow> frozen) const {
        chunk.out.clear();
        chunk.diagnostics.clear();
        chunk.tally.clear();
        csv::Reader rows(chunk.text, m_reader.dialect(), chunk.firstLine);
        std::size_t next = 0;
        while (rows.next(chunk.record)) {
            double stood = kAbsent;
            if (next < frozen.size() && frozen[next].line == chunk.record.line) {
                stood = frozen[next++].stoodMinutes;
            }
            m_writer.write(chunk.record, chunk.out, chunk.diagnostics, chunk.tally,
                           static_cast<bool>(m_options.hooks.onRow), stood);
        }
    }

    // A stand of one pH is frozen from its first row, which may be chunks
    // back: chunks wait here, in order, until every stand in them is
    // decided, so they wait no longer than the stand still open.
    void write(Chunk& chunk, std::ostream& out, std::ostream& diagnostics) {
        for (const MeterReading& reading : chunk.tally.meter) {
            m_watch.add(reading, [this](std::size_t line, double stood) {
                m_frozen.push_back({line, stood});
            });
        }
        const bool decided =
            chunk.tally.meter.empty() || chunk.tally.meter.back().row < m_watch.undecidedFrom();
        if (m_held.empty() && decided && m_frozen.empty()) {
            writeOut(chunk, out, diagnostics);
            return;
        }
        m_held.push_back(std::move(chunk));
        release(out, diagnostics, false);
    }

    // The chunks waiting whose stands are decided (all of them at the end),
    // in order, each computed again where a frozen row is in it.
    void release(std::ostream& out, std::ostream& diagnostics, bool end) {
        while (!m_held.empty()) {
            Chunk& held = m_held.front();
            const std::vector<MeterReading>& meter = held.tally.meter;
            if (!end && !meter.empty() && meter.back().row >= m_watch.undecidedFrom()) {
                return;
            }
            const std::size_t last = meter.empty() ? 0 : meter.back().row;
            const auto* const from = m_frozen.data();
            std::size_t count = 0;
            while (count < m_frozen.size() && m_frozen[count].line <= last) {
                ++count;
            }
            if (count > 0) {
                recompute(held, {from, count});
                m_frozen.erase(m_frozen.begin(),
                               m_frozen.begin() + static_cast<std::ptrdiff_t>(count));
            }
            writeOut(held, out, diagnostics);
            m_held.pop_front();
        }
    }

    void writeOut(Chunk& chunk, std::ostream& out, std::ostream& diagnostics) {
        const Tally& t = chunk.tally;
        m_summary.rows += t.rows;
        m_summary.failed += t.refused;
        m_summary.missing += t.missing;
        m_summary.unsolved += t.unsolved;
        m_summary.outOfRange += t.outOfRange;
        m_summary.high += t.high;
        m_summary.low += t.low;
        m_summary.faults += t.faults;
        m_summary.findings += t.findings;
        for (const double d : t.deviations) {
            m_deviations.add(d);
        }
        if (m_options.writeTable) {
            out.write(chunk.out.data(), static_cast<std::streamsize>(chunk.out.size()));
            diagnostics << chunk.diagnostics;
        }
        for (std::size_t i = 0; i < t.keptCount; ++i) {
            const KeptRow& row = t.kept[i];
            m_options.hooks.onRow(
                {row.line, row.outcome, &row.cells,
                 std::span<const double>(row.inputs.data(), m_columns.inputs.size()),
                 std::span<const double>(row.results.data(), m_columns.figureCount), row.error,
                 row.time});
        }
        if (m_options.hooks.onProgress) {
            m_options.hooks.onProgress(chunk.offset);
        }
        // A closed pipe or a full disk: reading on would be wasted. The
        // stage that cuts runs on another thread.
        if (m_options.writeTable && !out) {
            if (!m_writeFailed.exchange(true, std::memory_order_acq_rel)) {
                m_summary.writeError = errno;  // this thread's, which wrote
            }
        }
    }

    csv::Reader& m_reader;
    std::deque<Ahead> m_ahead;
    const RowWriter& m_writer;
    const Columns& m_columns;
    const RunSettings& m_options;
    std::vector<Chunk> m_chunks;
    std::size_t m_next = 0;
    std::atomic<bool> m_writeFailed{false};
    RunSummary m_summary;
    Deviations m_deviations;
    FrozenMeterWatch m_watch{m_options.limits.phFrozenMinutes, m_options.limits.phFrozenChange};
    std::vector<FrozenRow> m_frozen;  // by line, of chunks written or waiting
    std::deque<Chunk> m_held;
};

}  // namespace

namespace {

// The header fitted to the calculation, with what the run's options ask of
// it: no column the agent gives, a temperature for compensated readings.
HeaderFit FitRun(Calculation calculation, std::span<const std::string> names,
                 const RunSettings& options, const std::string& label) {
    HeaderFit fit = FitHeader(calculation, names, options.columns, label, options.hints);
    if (std::string problem = AgentInputProblem(calculation, fit, options.agent);
        !problem.empty()) {
        throw UsageError(label + ": " + problem);
    }
    RequireTemperature(calculation, fit, options.compensation, options.temperature, options.hints,
                       label);
    return fit;
}

}  // namespace

RunSummary RunCsv(Calculation calculation, std::istream& in, std::ostream& out,
                  std::ostream& diagnostics, std::string_view sourceName,
                  const RunSettings& options) {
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
    reader.setStop(options.cancel);
    csv::Record header;
    const std::string label(SourceLabel(sourceName));
    if (!reader.next(header)) {
        throw UsageError(label + ": no header line");
    }
    if (!header.error.empty()) {
        throw UsageError(label + ": header: " + header.error);
    }
    std::vector<std::string> names;
    std::vector<std::string> headings;  // unquoted, as they stand
    for (const csv::Field& field : header.fields) {
        names.emplace_back(ColumnName(field.value));
        headings.push_back(field.value);
    }
    const HeaderFit fit = FitRun(calculation, names, options, label);
    const Columns columns = ColumnsFor(calculation, fit.doseAt25, options.agent);
    if (options.hooks.onHeader) {
        options.hooks.onHeader(headings);
    }
    const auto& positions = fit.positions;

    // The first rows are read ahead until their numbers decide the decimal
    // sign; they are computed first once it is known.
    std::deque<Ahead> ahead;
    csv::DecimalSign decimal = options.decimal;
    if (decimal == DecimalSign::Undecided) {
        decimal = DecideDecimal(reader, positions, header, label, kChunkRows, ahead);
    }
    if (ahead.empty()) {
        Ahead block;
        if (reader.nextBlock(block.text, block.firstLine, kChunkRows)) {
            block.offset = reader.offset();
            ahead.push_back(std::move(block));
        }
    }
    std::vector<std::string> headerLines;
    const std::size_t firstRow = SkipHeaderLines(ahead, reader.dialect(), positions, headerLines);
    RowClock clock;
    if (calculation == Calculation::Check && options.clockFor &&
        options.limits.phFrozenMinutes > 0) {
        clock = options.clockFor(headings, FirstRowCells(ahead, reader.dialect(), firstRow));
    }
    const bool timed = static_cast<bool>(clock);
    const RowWriter writer{columns, positions, decimal,  reader.dialect(), header.fields.size(),
                           label,   options,   firstRow, std::move(clock), names};
    if (options.writeTable) {
        const std::string heading = HeadingOf(header, columns, reader.dialect());
        out.write(heading.data(), static_cast<std::streamsize>(heading.size()));
    }

    Pipeline pipeline(reader, std::move(ahead), writer, columns, options);
    RunSummary summary = pipeline.run(out, diagnostics);
    summary.decimal = decimal;
    summary.timed = timed;
    summary.bytesRead = reader.offset();
    summary.endedMidLine = reader.endedMidLine();
    summary.headerLines = std::move(headerLines);
    return summary;
}

}  // namespace korvela::table
