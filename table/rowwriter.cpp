/*
 * Turns one parsed CSV record into an output line, a diagnostics line where it failed, and
 * additions to a Tally. write() drives it: read() fills the Values from the cells, AnswerOfRead()
 * makes a RowAnswer of them, and then the line is appended, count() books the outcome and keep()
 * copies the row if asked. What changes per row lives in the caller's strings and Tally. The
 * writer's members are set in the constructor and only read afterwards, so threads can share one
 * writer as long as each brings its own strings and Tally.
 */
#include "table/rowwriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvela::table {

// Keeps `columns` by reference as it does `settings`, so both must outlive the writer. The clock
// is kept only where an output is a verdict and phFrozenMinutes is above zero; otherwise m_clock
// is empty and write() reads no times. m_clock's initialiser reads m_checks, so m_checks must stay
// declared before it.
RowWriter::RowWriter(const Columns& columns, std::vector<std::optional<std::size_t>> positions,
                     csv::DecimalSign decimal, const csv::Dialect& dialect, std::size_t width,
                     std::string label, const RunSettings& settings, std::size_t firstRowLine,
                     RowClock clock, std::vector<std::string> headers)
    : m_columns(columns),
      m_positions(std::move(positions)),
      m_style(csv::StyleOf(decimal)),
      // Figures go out with the file's own decimal sign, but never with a
      // comma where the comma separates the fields.
      m_decimalComma(decimal == csv::DecimalSign::Comma && dialect.delimiter != ','),
      m_dialect(dialect),
      m_width(width),
      m_label(std::move(label)),
      m_settings(settings),
      m_checks(std::any_of(columns.outputs.begin(), columns.outputs.end(),
                           [](const OutputColumn& c) { return c.format == Format::Verdict; })),
      m_writeTable(settings.writeTable),
      m_firstRowLine(firstRowLine),
      m_clock(m_checks && settings.limits.phFrozenMinutes > 0 ? std::move(clock) : RowClock()) {
    // Each input's header, by its position in the file's.
    m_headers.resize(m_positions.size());
    // An input without a column, or with a position past the headers given, keeps an empty name.
    for (std::size_t i = 0; i < m_positions.size(); ++i) {
        if (m_positions[i] && *m_positions[i] < headers.size()) {
            m_headers[i] = std::move(headers[*m_positions[i]]);
        }
    }
}

// Reads the record's inputs into `values`; what keeps it from being computed,
// if anything.
RowAnswer RowWriter::read(const csv::Record& record, Values& values) const {
    // What a row that stops early leaves unread is none, not a figure of an
    // earlier row.
    values.fill(kAbsent);
    if (!record.error.empty()) {
        return {RowOutcome::Refused, record.error};
    }
    // Only a longer record is refused here. A shorter one goes on, and an input whose column lies
    // past its end reads as empty text: column 5 of a record with 4 fields, say.
    if (record.fields.size() > m_width) {
        return {RowOutcome::Refused, ExtraFields(record, m_width)};
    }
    CellsRead cells;
    for (std::size_t i = 0; i < m_columns.inputs.size(); ++i) {
        const auto& column = m_positions[i];
        const std::string_view text = column && *column < record.fields.size()
                                          ? std::string_view(record.fields[*column].value)
                                          : std::string_view();
        if (!cells.take(i, ReadCell(m_columns.inputs[i], text, m_style, "--decimal", m_headers[i]),
                        values)) {
            break;
        }
    }
    return cells.answer();
}

std::string ExtraFields(const csv::Record& record, std::size_t width) {
    std::string error = std::to_string(record.fields.size()) + " fields where the header has " +
                        std::to_string(width) + "; the extra ones:";
    for (std::size_t i = width; i < record.fields.size(); ++i) {
        error += " \"" + csv::Printable(record.fields[i].value) + "\"";
    }
    return error;
}

void AppendFigure(std::string& out, Format format, double value, bool decimalComma) {
    // Must come before the switch: a verdict or finding is cast to an integer, which is undefined
    // for NaN.
    if (std::isnan(value)) {
        return;
    }
    // `out` already holds the row's earlier cells, so the comma may replace points only from here
    // on: 7.5 as a pH is appended as 7.5000 and becomes 7,5000. Verdicts and findings return
    // before that, their words untouched.
    const std::size_t start = out.size();
    switch (format) {
        case Format::Verdict:
            out += VerdictName(kVerdicts[static_cast<std::size_t>(value)]);
            return;
        case Format::Finding:
            out += FindingName(static_cast<int>(value));
            return;
        case Format::Ph:
            csv::AppendFixed(out, value, 4);
            break;
        case Format::General:
            csv::AppendGeneral(out, value);
            break;
    }
    if (decimalComma) {
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
    }
}

void RowWriter::appendFigure(std::string& out, const OutputColumn& column, double value) const {
    AppendFigure(out, column.format, value, m_decimalComma);
}

void RowWriter::appendCells(const csv::Record& record, std::string& out) const {
    const char delimiter = m_dialect.delimiter;
    // Writes exactly m_width cells, each with its delimiter, so the computed columns line up under
    // their headers: a record of 3 fields in a width of 5 gets two empty cells. Fields beyond the
    // width are left out here and quoted in the error cell instead.
    for (std::size_t i = 0; i < m_width; ++i) {
        if (i < record.fields.size()) {
            const csv::Field& field = record.fields[i];
            // A well-formed record goes out with its own quoting. The raw text of one with a parse
            // error need not be valid CSV, so its cells are quoted anew from their values.
            if (record.error.empty()) {
                out += field.raw;
            } else {
                csv::AppendField(out, field.value, delimiter);
            }
        }
        out += delimiter;
    }
}

void RowWriter::count(const RowAnswer& answer, std::size_t line, std::string& diagnostics,
                      Tally& tally) const {
    // Each row adds to `rows` and to at most one of the four failure counts. Computed rows have no
    // counter, as RunSummary::computed() gets them by subtraction.
    ++tally.rows;
    switch (answer.outcome) {
        case RowOutcome::Missing:
            ++tally.missing;
            return;
        case RowOutcome::OutOfRange:
            ++tally.outOfRange;
            // In a check, write() leaves an out-of-range row its results, so its findings count
            // too. A NaN among them fails every comparison in FindingCounts::add() and adds
            // nothing.
            if (m_checks) {
                tally.findings.add(answer.results[PlaceOf(CheckOut::Finding)],
                                   answer.results[PlaceOf(CheckOut::ActionLevel)],
                                   answer.results[PlaceOf(CheckOut::Instrument)]);
            }
            return;
        case RowOutcome::Refused:
            ++tally.refused;
            break;
        case RowOutcome::Unsolved:
            ++tally.unsolved;
            break;
        case RowOutcome::Computed: {
            if (!m_checks) {
                return;
            }
            tally.findings.add(answer.results[PlaceOf(CheckOut::Finding)],
                               answer.results[PlaceOf(CheckOut::ActionLevel)],
                               answer.results[PlaceOf(CheckOut::Instrument)]);
            const double code = answer.results[PlaceOf(CheckOut::PhCheck)];
            // No verdict, so the row adds no deviation and is neither high nor low; its findings
            // are already booked above.
            if (std::isnan(code)) {
                return;
            }
            // A dead meter's reading is counted apart, never as low, and
            // kept out of the deviations.
            const Verdict verdict = kVerdicts[static_cast<std::size_t>(code)];
            if (verdict == Verdict::Fault) {
                ++tally.faults;
                return;
            }
            tally.deviations.push_back(answer.results[PlaceOf(CheckOut::PhDeviation)]);
            tally.high += verdict == Verdict::High ? 1 : 0;
            tally.low += verdict == Verdict::Low ? 1 : 0;
            return;
        }
    }
    // Only refused and unsolved rows get this far; the other outcomes have returned. The line
    // reads label:line: error.
    if (!m_writeTable) {
        return;
    }
    diagnostics += m_label;
    diagnostics += ':';
    diagnostics += std::to_string(line);
    diagnostics += ": ";
    diagnostics += answer.error;
    diagnostics += '\n';
}

void RowWriter::keep(const csv::Record& record, const Values& values, const RowAnswer& answer,
                     const RowTime& time, Tally& tally) {
    // The slot may be one used for an earlier chunk and still hold that row, so every field of
    // KeptRow has to be assigned here, a newly added one too.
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
    row.time = time;
}

void RowWriter::write(const csv::Record& record, std::string& out, std::string& diagnostics,
                      Tally& tally, bool keepRows, double phStoodMinutes) const {
    // Comes before anything is appended or counted, so a header line leaves no trace in the output
    // or the tally.
    if (record.line < m_firstRowLine) {
        return;
    }
    Values values{};
    RowAnswer cells = read(record, values);
    RowAnswer answer =
        AnswerOfRead(m_columns, std::move(cells), values, m_settings, phStoodMinutes);
    RowTime time;
    const double ph = values[PlaceOf(CheckIn::MeasuredPh)];
    // MeasuredPh is a place among a check's inputs and means nothing for other calculations;
    // m_clock is set only for a check, so it is tested first. A kept row has its time read even
    // without a pH, but only a row with a pH becomes a meter reading, whatever its outcome.
    if (m_clock && (keepRows || !std::isnan(ph))) {
        time = m_clock(record);
        if (!std::isnan(ph)) {
            tally.meter.push_back({record.line, ph, time.seconds,
                                   answer.outcome == RowOutcome::Computed
                                       ? answer.results[PlaceOf(CheckOut::PhCalc)]
                                       : kAbsent});
        }
    }
    // A check judges a reading beyond its range; nothing else is computed.
    if (answer.outcome != RowOutcome::Computed &&
        !(answer.outcome == RowOutcome::OutOfRange && m_checks)) {
        // Has to happen before the line is written, counted or kept, as all three take their
        // figures from `answer`.
        answer.results.fill(kAbsent);
    }
    if (m_writeTable) {
        appendCells(record, out);
        // placeOf(i) gives the place in `results` of the i-th output column, which need not be i
        // itself.
        for (std::size_t i = 0; i < m_columns.outputs.size(); ++i) {
            appendFigure(out, m_columns.outputs[i], answer.results[m_columns.placeOf(i)]);
            out += m_dialect.delimiter;
        }
        // Written for every row, empty where there is no error, so each line has the same number
        // of cells.
        csv::AppendField(out, answer.error, m_dialect.delimiter);
        out += m_dialect.newline;
    }
    count(answer, record.line, diagnostics, tally);
    if (keepRows) {
        keep(record, values, answer, time, tally);
    }
}

}  // namespace korvela::table
