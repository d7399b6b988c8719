// korvela-calc's run of a subcommand over every row of a file.
#include "cli/filerun.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/printing.h"
#include "csv/csv.h"
#include "csv/encoding.h"
#include "csv/numbers.h"
#include "csv/readwatch.h"
#include "csv/wholefile.h"
#include "table/arguments.h"
#include "table/batch.h"
#include "table/findingtext.h"
#include "table/header.h"
#include "table/rows.h"
#include "table/summaryjson.h"
#include "trend/checkseries.h"
#include "trend/decimate.h"
#include "trend/excursions.h"
#include "trend/timecolumn.h"
#include "trend/zone.h"

namespace korvela::cli {
namespace {

using table::Calculation;

void PrintSummary(Calculation calculation, const table::RunSummary& s, const cycle::Limits& limits,
                  const cycle::Agent& agent) {
    if (!s.headerLines.empty()) {
        std::cerr << "korvela-calc: skipped the lines under the header that hold no reading:";
        for (const std::string& line : s.headerLines) {
            std::cerr << " \"" << csv::Printable(line) << '"';
        }
        std::cerr << '\n';
    }
    std::cerr << "korvela-calc: " << s.rows << (s.rows == 1 ? " row: " : " rows: ") << s.computed()
              << " computed, " << s.missing << " missing, " << s.failed << " refused";
    if (s.outOfRange > 0) {
        std::cerr << ", " << s.outOfRange << " out of range (an analyser beyond its range)";
    }
    if (s.unsolved > 0) {
        std::cerr << ", " << s.unsolved << " not solved (an internal error: please report it)";
    }
    std::cerr << '\n';
    if (table::TakesAgent(calculation)) {
        std::cerr << "korvela-calc: alkalising agent: " << cycle::AgentName(agent);
        if (calculation != Calculation::Dose && !agent.isAmmonia()) {
            std::cerr << "; ph_shortcut is left empty: the analysers' formula takes the agent "
                         "for ammonia";
        }
        std::cerr << '\n';
    }
    if (calculation != Calculation::Check) {
        return;
    }
    if (s.faults > 0) {
        std::cerr << "korvela-calc: " << s.faults << (s.faults == 1 ? " row" : " rows")
                  << " with a pH meter fault (a pH no working meter shows, or one value "
                     "frozen), not judged\n";
    }
    if (!s.timed && limits.phFrozenMinutes > 0 && s.checked + s.faults > 0) {
        std::cerr << "korvela-calc: " << table::kNoTimesRead
                  << " (a column of dates that read one way only gives them)\n";
    }
    const std::string findings = table::FindingCountsText(s.findings);
    // A reading over its range is judged at its highest level; one under it
    // tells nothing, and "none" alone would pass over it.
    const std::string none = s.outOfRange > 0
                                 ? "none among the rows judged; " + Grouped(s.outOfRange) +
                                       (s.outOfRange == 1 ? " row" : " rows") +
                                       " out of an analyser's range not judged"
                                 : std::string("none above its normal value");
    std::cerr << "korvela-calc: worst findings: " << (findings.empty() ? none : findings) << '\n';
    if (const std::string instruments = table::InstrumentCountsText(s.findings);
        !instruments.empty()) {
        std::cerr << "korvela-calc: instruments, apart from the water: " << instruments << '\n';
    }
    if (s.checked == 0) {
        std::cerr << "korvela-calc: " << table::kNoMeasuredPh << '\n';
        return;
    }
    std::cerr << "korvela-calc: measured - calculated pH over " << s.checked
              << (s.checked == 1 ? " row" : " rows") << ": median "
              << csv::FormatDeviation(s.medianDeviation) << ", 95th percentile "
              << csv::FormatDeviation(s.deviation95) << "; " << s.high << " high, " << s.low
              << " low (tolerance " << csv::FormatGeneral(limits.tolerance()) << ")\n";
}

// A temperature beside readings taken as 25 °C values is never passed over
// in silence: --temperature now, a column once the header is read.
void SayUnusedTemperature(Calculation calculation, table::RunSettings& settings) {
    if (!table::TemperatureUnused(calculation, settings.compensation, settings.phAt)) {
        return;
    }
    if (!std::isnan(settings.temperature)) {
        std::cerr << "korvela-calc: "
                  << table::UnusedTemperatureNote(settings.hints.temperature, settings.hints)
                  << '\n';
    }
    settings.hooks.onHeader = [&settings, calculation](const std::vector<std::string>& header) {
        std::vector<std::string> names;
        names.reserve(header.size());
        for (const std::string& cell : header) {
            names.emplace_back(table::ColumnName(cell));
        }
        const std::string unused = table::UnusedTemperature(calculation, names, settings.columns,
                                                            settings.compensation, settings.phAt);
        if (!unused.empty()) {
            std::cerr << "korvela-calc: " << table::UnusedTemperatureNote(unused, settings.hints)
                      << '\n';
        }
    };
}

// The zone the logbook reads the file's wall clock in: --zone, else the
// system's.
trend::Zone ZoneOf(const Options& o) {
    if (o.zone.empty()) {
        return trend::Zone::System();
    }
    if (auto named = trend::Zone::Named(o.zone)) {
        return *named;
    }
    throw table::UsageError("--zone: \"" + csv::Printable(o.zone.substr(0, 60)) +
                            "\" is no time zone the tz database holds (Europe/Berlin, UTC+01:00)");
}

// The logbook as the trend window keeps it: the water's events, then the
// outages and the instruments' entries, each on a line, in words.
void PrintLogbook(const trend::CheckSeries& s, const cycle::Limits& limits,
                  const trend::Zone& zone) {
    const std::vector<trend::Excursion> found =
        trend::FindExcursions(s, trend::GapStep(s.times), limits);
    const std::size_t events = trend::EventCount(found);
    const std::size_t outages = trend::OutageCount(found);
    const std::size_t instruments = trend::InstrumentCount(found);
    std::cerr << "korvela-calc: logbook: " << events << (events == 1 ? " event, " : " events, ")
              << outages << (outages == 1 ? " outage, " : " outages, ") << instruments
              << (instruments == 1 ? " instrument entry" : " instrument entries") << " ("
              << zone.name() << ")\n";
    for (const bool water : {true, false}) {
        for (const trend::Excursion& e : found) {
            if ((!e.outage && !e.instrument) != water) {
                continue;
            }
            std::cerr << "korvela-calc:   "
                      << (e.outage ? std::string("outage: no rows")
                                   : std::string(table::DiagnosisTitle(e.what)))
                      << ", " << zone.minutes(e.start) << " to " << zone.minutes(e.end) << " ("
                      << trend::DurationWords(e.end - e.start) << ")";
            if (!e.outage && !e.instrument) {
                std::cerr << ", action level " << e.level;
            }
            if (!std::isnan(e.worst)) {
                std::cerr << ", worst " << csv::FormatSignificant(e.worst, 3) << ' '
                          << trend::WorstUnit(e.what);
            }
            std::string levels;
            for (int level = 3; level >= 1; --level) {
                if (const double at = e.atLevel[static_cast<std::size_t>(level - 1)]; at > 0) {
                    levels += (levels.empty() ? "" : ", ") + std::to_string(level) + ": " +
                              trend::DurationWords(at);
                }
            }
            if (!levels.empty()) {
                std::cerr << "; at each level " << levels;
            }
            std::cerr << '\n';
        }
    }
}

// The file to read, or standard input for "-"; none, said, where it cannot
// be opened.
std::istream* OpenInput(const std::string& path, std::ifstream& file) {
    if (path == "-") {
        return &std::cin;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        std::cerr << "korvela-calc: " << path << " is a folder: --csv takes a file\n";
        return nullptr;
    }
    file.open(path, std::ios::binary);
    if (!file) {
        std::cerr << "korvela-calc: cannot open " << path << ": " << std::strerror(errno) << '\n';
        return nullptr;
    }
    return &file;
}

// The rows computed and written; with a zone for the logbook, also kept as
// the trend window keeps them, in `series`.
table::RunSummary RunRows(Calculation calculation, std::istream& in, std::ostream& out,
                          const std::string& path, const table::RunSettings& settings,
                          const trend::Zone* logbook, std::optional<trend::CheckSeries>& series) {
    if (logbook == nullptr) {
        return table::RunCsv(calculation, in, out, std::cerr, path, settings);
    }
    try {
        series = trend::LoadCheck(in, out, path, settings, trend::DayOrder::Undecided, *logbook, 0,
                                  &std::cerr);
    } catch (const trend::AmbiguousDates& e) {
        throw table::UsageError(std::string(e.what()) +
                                ": the logbook needs dates that read one way (ISO or dotted)");
    }
    return series->summary;
}

bool SamePath(const std::string& a, const std::string& b);

// The files of --output and --summary-json, where given, opened; false,
// said, where one cannot be.
bool OpenOutputs(const Options& o, std::optional<csv::WholeFile>& output,
                 std::optional<csv::WholeFile>& summaryJson) {
    // Two outputs into one file would leave only the one written last.
    if (!o.output.empty() && o.output != "-" && SamePath(o.output, o.summaryJson)) {
        std::cerr << "korvela-calc: --output and --summary-json name the same file, " << o.output
                  << ": each needs its own\n";
        return false;
    }
    // "-" is standard output, as for --csv standard input.
    const std::string& outputPath = o.output == "-" ? std::string() : o.output;
    for (auto [wanted, name] : {std::pair{&output, &outputPath}, {&summaryJson, &o.summaryJson}}) {
        if (!name->empty() && !wanted->emplace(*name).opened()) {
            std::cerr << "korvela-calc: " << (*wanted)->problem() << '\n';
            return false;
        }
    }
    return true;
}

// With --encoding, the input read through its decoder; false, said, where
// the encoding is refused.
bool Decoded(const Options& o, std::istream*& in, std::optional<csv::DecodedInput>& decoded) {
    if (o.encoding.empty()) {
        return true;
    }
    if (const std::string problem = csv::EncodingProblem("--encoding", o.encoding);
        !problem.empty()) {
        std::cerr << "korvela-calc: " << problem << '\n';
        return false;
    }
    decoded.emplace(*in, o.encoding, o.csv == "-" ? std::string("standard input") : o.csv);
    in = &decoded->stream();
    return true;
}

// After the rows of a file read through a decoder: 0, or the status of
// what went wrong, said with what became of the output (`lost`).
int FinishTranscoding(std::optional<csv::DecodedInput>& decoded,
                      std::optional<csv::EncodedOutput>& encoded, table::RunSummary& summary,
                      const std::string& lost) {
    if (!decoded) {
        return 0;
    }
    // The rows end where the text stopped being the encoding's: no result.
    if (!decoded->problem().empty()) {
        std::cerr << "korvela-calc: " << decoded->problem() << "; " << lost << '\n';
        return kUsage;
    }
    // The file's own bytes, which the watch for a file cut under the reading counts.
    summary.bytesRead = decoded->sourceBytes();
    if (!encoded->finish()) {
        std::cerr << "korvela-calc: "
                  << (encoded->problem().empty() ? "could not write the results"
                                                 : encoded->problem())
                  << "; " << lost << '\n';
        return kRefused;
    }
    return 0;
}

bool HeaderIsUtf8(const std::string& path);

// What a refusal of the header adds: where the decoding stopped in it,
// that alone is said (a status, 0 otherwise); where the header is no UTF-8
// and was read as it is, `more` says so.
int RefusedHeader(const std::optional<csv::DecodedInput>& decoded, const std::string& path,
                  std::string& more) {
    if (decoded && !decoded->problem().empty()) {
        std::cerr << "korvela-calc: " << decoded->problem() << '\n';
        return kUsage;
    }
    if (!decoded && !HeaderIsUtf8(path)) {
        more =
            "; the file's header is no UTF-8 text: --encoding names its encoding (cp1252 "
            "for a Windows export)";
    }
    return 0;
}

// Whether a file's first line is UTF-8 text; standard input is taken to be.
bool HeaderIsUtf8(const std::string& path) {
    std::ifstream file;
    if (path == "-" || (file.open(path, std::ios::binary), !file)) {
        return true;
    }
    std::string header;
    std::getline(file, header);
    std::istringstream bytes(header);
    csv::DecodedInput decoded(bytes, "utf-8", path);
    std::string text;
    std::getline(decoded.stream(), text);
    return decoded.problem().empty();
}

// Whether two paths name one file, as the file system resolves them.
bool SamePath(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    std::error_code ignored;
    return std::filesystem::weakly_canonical(a, ignored) ==
           std::filesystem::weakly_canonical(b, ignored);
}

// Puts the rows written in place once they are known whole: 0, or the exit
// status of what went wrong, said.
int Deliver(std::optional<csv::WholeFile>& output, const std::string& outputName,
            const table::RunSummary& summary, const csv::ReadWatch& watch,
            const std::string& path) {
    // A write that failed stopped the reading: that is what is said.
    errno = 0;
    std::cout.flush();
    if (output ? !output->stream() : !std::cout) {
        const int why = summary.writeError != 0 ? summary.writeError : errno;
        std::cerr << "korvela-calc: "
                  << (output
                          ? output->problem()
                          : "could not write the results" +
                                (why != 0 ? std::string(": ") + std::strerror(why) : std::string()))
                  << '\n';
        return kRefused;
    }
    // Rows of a file cut or written to under the reading are no result.
    if (const std::string torn = watch.torn(path, summary.bytesRead, summary.endedMidLine);
        !torn.empty()) {
        std::cerr << "korvela-calc: " << torn << "; "
                  << (output ? "nothing written to " + outputName : "the output is incomplete")
                  << '\n';
        return kRefused;
    }
    if (output && !output->commit()) {
        std::cerr << "korvela-calc: " << output->problem() << '\n';
        return kRefused;
    }
    return 0;
}

}  // namespace

int RunCsvFile(Calculation calculation, const Options& o, const std::string& command) {
    const std::string& path = o.csv;
    // From the start: a signal while the file is opened or its header read
    // is an interruption too.
    const Interrupts interrupts;
    table::RunSettings settings = RunSettingsOf(calculation, o, command);
    settings.clockFor = trend::RowClockFor(trend::DayOrder::Undecided);
    SayUnusedTemperature(calculation, settings);
    std::ifstream file;
    std::istream* in = OpenInput(path, file);
    if (in == nullptr) {
        return kUsage;
    }
    std::optional<csv::DecodedInput> decoded;
    if (!Decoded(o, in, decoded)) {
        return kUsage;
    }
    std::optional<csv::WholeFile> output;
    std::optional<csv::WholeFile> summaryJson;
    if (!OpenOutputs(o, output, summaryJson)) {
        return kUsage;
    }
    settings.cancel = interrupts.stop();
    const csv::ReadWatch watch(path == "-" ? std::string() : path);
    table::RunSummary summary;
    std::optional<trend::CheckSeries> series;
    const trend::Zone zone = ZoneOf(o);
    std::ostream& sink = output ? output->stream() : std::cout;
    std::optional<csv::EncodedOutput> encoded;
    if (decoded) {
        encoded.emplace(sink, o.encoding);
    }
    try {
        summary = RunRows(calculation, *in, encoded ? encoded->stream() : sink, path, settings,
                          o.events ? &zone : nullptr, series);
    } catch (const table::UsageError& e) {
        // A header cut short by Ctrl+C is no fault of the file's.
        if (interrupts.signal() != 0) {
            std::cerr << "korvela-calc: interrupted before the first row\n";
            return 128 + interrupts.signal();
        }
        std::string more;
        if (const int status = RefusedHeader(decoded, path, more); status != 0) {
            return status;
        }
        if (!more.empty()) {
            throw table::UsageError(std::string(e.what()) + more);
        }
        throw;
    }
    const std::string lost =
        output ? "nothing written to " + o.output : std::string("the output is incomplete");
    // A signal may also cut a read short, which then looks like the end of
    // the input.
    if (summary.cancelled || interrupts.signal() != 0) {
        // What was written stops at a row boundary and looks finished: say
        // that it is not, or, writing a file, leave none.
        std::cerr << "korvela-calc: interrupted after " << Grouped(summary.rows)
                  << (summary.rows == 1 ? " row; " : " rows; ") << lost << '\n';
        return 128 + interrupts.signal();
    }
    if (const int status = FinishTranscoding(decoded, encoded, summary, lost); status != 0) {
        return status;
    }
    if (const int status = Deliver(output, o.output, summary, watch, path); status != 0) {
        return status;
    }
    if (summaryJson) {
        summaryJson->write(
            table::SummaryJson(calculation, summary, settings.limits, settings.agent));
        if (!summaryJson->commit()) {
            std::cerr << "korvela-calc: " << summaryJson->problem() << '\n';
            return kRefused;
        }
    }
    PrintSummary(calculation, summary, settings.limits, settings.agent);
    if (series) {
        PrintLogbook(*series, settings.limits, zone);
    }
    return summary.unsolved > 0 ? kInternal : summary.failed > 0 ? kRefused : 0;
}

}  // namespace korvela::cli
