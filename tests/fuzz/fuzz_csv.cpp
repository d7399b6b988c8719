// The CSV reader and korvela-calc's row processing on arbitrary bytes.
// Well-formed records must read back unchanged after writing, and read the
// same whole or cut into blocks; every calculation must give one output row
// per input row, each as wide as the header plus the computed and error cells;
// and no row may fail for any reason but its input (never for want of
// convergence). The analyser check runs also with its columns mapped, with
// each decimal sign told, and as the trend window loads it: times of every
// form read in a zone with clock changes, in ascending order, one a row kept.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/numbers.h"
#include "table/batch.h"
#include "trend/checkseries.h"

namespace {

std::vector<korvela::csv::Record> ReadAll(const std::string& text, korvela::csv::Dialect& dialect) {
    std::istringstream in(text);
    korvela::csv::Reader reader(in);
    std::vector<korvela::csv::Record> records;
    korvela::csv::Record record;
    std::size_t line = 0;
    while (reader.next(record)) {
        if (record.line <= line) {
            std::fprintf(stderr, "record lines do not rise: %zu after %zu\n", record.line, line);
            std::abort();
        }
        line = record.line;
        records.push_back(record);
    }
    dialect = reader.dialect();
    return records;
}

void CheckRoundTrip(const std::string& text) {
    korvela::csv::Dialect dialect;
    const auto records = ReadAll(text, dialect);
    std::string written = dialect.byteOrderMark ? "\xEF\xBB\xBF" : "";
    std::vector<const korvela::csv::Record*> kept;
    for (const auto& r : records) {
        if (!r.error.empty() || (r.fields.size() == 1 && r.fields[0].value.empty())) {
            continue;
        }
        for (std::size_t i = 0; i < r.fields.size(); ++i) {
            if (i > 0) {
                written += dialect.delimiter;
            }
            korvela::csv::AppendField(written, r.fields[i].value, dialect.delimiter);
        }
        written += '\n';
        kept.push_back(&r);
    }
    if (kept.empty() || kept.front() != &records.front()) {
        return;  // the dialect comes from the header; without it there is nothing to compare
    }
    if (!dialect.byteOrderMark && kept.front()->fields[0].value.rfind("\xEF\xBB\xBF", 0) == 0) {
        return;  // a mark after blank lines is text, but written first it would be a mark
    }
    korvela::csv::Dialect again;
    const auto back = ReadAll(written, again);
    if (back.size() != kept.size() || again.delimiter != dialect.delimiter) {
        std::fprintf(stderr, "%zu records written, %zu read back\n", kept.size(), back.size());
        std::abort();
    }
    for (std::size_t i = 0; i < back.size(); ++i) {
        const auto& a = kept[i]->fields;
        const auto& b = back[i].fields;
        bool same = a.size() == b.size();
        for (std::size_t j = 0; same && j < a.size(); ++j) {
            same = a[j].value == b[j].value;
        }
        if (!same) {
            std::fprintf(stderr, "record %zu does not read back\n", i);
            std::abort();
        }
    }
}

// Cut into blocks of a few records and read block by block, as korvela-calc
// reads on several threads, the text must give the records it gives whole.
void CheckBlocks(const std::string& text, std::size_t records) {
    korvela::csv::Dialect dialect;
    const auto whole = ReadAll(text, dialect);
    std::istringstream in(text);
    korvela::csv::Reader cutter(in);
    std::vector<korvela::csv::Record> got;
    korvela::csv::Record record;
    if (cutter.next(record)) {
        got.push_back(record);
    }
    std::string block;
    std::size_t line = 0;
    while (cutter.nextBlock(block, line, records)) {
        korvela::csv::Reader rows(block, cutter.dialect(), line);
        while (rows.next(record)) {
            got.push_back(record);
        }
    }
    bool same = got.size() == whole.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        same = got[i].line == whole[i].line && got[i].error == whole[i].error &&
               got[i].fields.size() == whole[i].fields.size();
        for (std::size_t j = 0; same && j < got[i].fields.size(); ++j) {
            same = got[i].fields[j].raw == whole[i].fields[j].raw &&
                   got[i].fields[j].value == whole[i].fields[j].value;
        }
    }
    if (!same) {
        std::fprintf(stderr, "blocks of %zu records read otherwise than the whole\n", records);
        std::abort();
    }
}

void CheckCalculation(korvela::table::Calculation calculation, const std::string& text,
                      const korvela::table::RunSettings& options = {}) {
    std::istringstream in(text);
    std::ostringstream out;
    std::ostringstream diagnostics;
    korvela::table::RunSummary summary;
    try {
        summary = korvela::table::RunCsv(calculation, in, out, diagnostics, "fuzz", options);
    } catch (const korvela::table::UsageError&) {
        return;
    }
    // Messages quote bad cells, so the input may spell the word itself.
    if (diagnostics.str().find("converge") != std::string::npos &&
        text.find("converge") == std::string::npos) {
        std::fprintf(stderr, "%s", diagnostics.str().c_str());
        std::abort();
    }
    korvela::csv::Dialect dialect;
    const auto rows = ReadAll(out.str(), dialect);
    if (rows.size() != summary.rows + 1) {
        std::fprintf(stderr, "%llu rows in, %zu out\n",
                     static_cast<unsigned long long>(summary.rows), rows.size() - 1);
        std::abort();
    }
    for (const auto& row : rows) {
        if (row.fields.size() != rows.front().fields.size() || !row.error.empty()) {
            std::fprintf(stderr, "output line %zu has %zu fields, the header %zu\n", row.line,
                         row.fields.size(), rows.front().fields.size());
            std::abort();
        }
    }
}

void CheckTrend(const std::string& text, korvela::trend::DayOrder order) {
    static const korvela::trend::Zone kBerlin =
        korvela::trend::Zone::Named("Europe/Berlin").value_or(korvela::trend::Zone::Utc());
    std::istringstream in(text);
    std::ostringstream out;
    korvela::trend::CheckSeries s;
    try {
        s = korvela::trend::LoadCheck(in, out, "fuzz", {}, order, kBerlin);
    } catch (const korvela::table::UsageError&) {
        return;
    } catch (const korvela::trend::AmbiguousDates&) {
        return;
    }
    const std::size_t n = s.times.size();
    if (s.measured.size() != n || s.calculated.size() != n || s.deviation.size() != n ||
        s.cl.size() != n || n + s.undated != s.summary.rows || s.withoutDcc > n) {
        std::fprintf(stderr, "%zu times, %llu undated of %llu rows\n", n,
                     static_cast<unsigned long long>(s.undated),
                     static_cast<unsigned long long>(s.summary.rows));
        std::abort();
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s.times[i]) || (i > 0 && s.times[i] < s.times[i - 1])) {
            std::fprintf(stderr, "time %zu is %f after %f\n", i, s.times[i],
                         i > 0 ? s.times[i - 1] : 0.0);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(text);
    CheckBlocks(text, 1);
    CheckBlocks(text, 3);
    // A byte order mark is one only at the very start; elsewhere it is text,
    // which a header copied to the start of the output would turn into a mark.
    if (text.find("\xEF\xBB\xBF", 1) != std::string::npos) {
        return 0;
    }
    for (const auto calculation :
         {korvela::table::Calculation::Sample, korvela::table::Calculation::Dose,
          korvela::table::Calculation::FromConductivity, korvela::table::Calculation::Check}) {
        CheckCalculation(calculation, text);
    }
    // The check again with its conductivities read from the first two
    // columns, whatever their names, as a historian's tags are mapped.
    korvela::csv::Dialect dialect;
    const auto records = ReadAll(text, dialect);
    if (!records.empty() && records.front().fields.size() >= 2) {
        korvela::table::RunSettings options;
        options.columns = {{"sc_us_cm", records.front().fields[0].value},
                           {"cc_us_cm", records.front().fields[1].value}};
        options.limits.setTolerance(0.05);
        CheckCalculation(korvela::table::Calculation::Check, text, options);
    }
    // --decimal , and --decimal . override whatever the cells decide.
    for (const auto sign : {korvela::csv::DecimalSign::Comma, korvela::csv::DecimalSign::Point}) {
        korvela::table::RunSettings options;
        options.decimal = sign;
        CheckCalculation(korvela::table::Calculation::Check, text, options);
    }
    CheckTrend(text, korvela::trend::DayOrder::Undecided);
    CheckTrend(text, korvela::trend::DayOrder::MonthFirst);
    return 0;
}
