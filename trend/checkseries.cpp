#include "trend/checkseries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <span>
#include <utility>

#include "cycle/chemistry.h"
#include "table/batch.h"
#include "table/rows.h"
#include "trend/timecolumn.h"

namespace korvela::trend {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double InstantOf(const Timestamp& t, WallClock& clock) {
    if (t.absolute) {
        clock.absolute(t.seconds);
        return t.seconds;
    }
    return clock.instant(t.seconds);
}

template <typename F>
void EachSeries(CheckSeries& s, F f) {
    f(s.times);
    f(s.measured);
    f(s.calculated);
    f(s.deviation);
    f(s.co2);
    f(s.cl);
    f(s.sc);
    f(s.cc);
    f(s.dcc);
    f(s.na);
    f(s.agent);
    f(s.states);
}

// Rows whose slashed date turned out impossible in the order the column
// decided: left out, and counted.
void DropUndated(CheckSeries& s) {
    std::vector<bool> keep(s.times.size());
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        keep[i] = !std::isnan(s.times[i]);
    }
    s.undated += static_cast<std::size_t>(std::count(keep.begin(), keep.end(), false));
    EachSeries(s, [&keep](auto& series) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < series.size(); ++i) {
            if (keep[i]) {
                series[kept++] = series[i];
            }
        }
        series.resize(kept);
    });
}

// Puts `values` in the order `order` gives (the value at i is the one at
// order[i]), cycle by cycle, in place: a copy of a series of millions of rows
// would be the peak of the memory the file takes.
template <typename Value>
void Permute(std::span<Value> values, std::span<const std::uint32_t> order,
             std::vector<bool>& placed) {
    placed.assign(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start]) {
            continue;
        }
        const Value first = values[start];
        std::size_t i = start;
        for (;;) {
            placed[i] = true;
            const std::size_t from = order[i];
            if (from == start) {
                values[i] = first;
                break;
            }
            values[i] = values[from];
            i = from;
        }
    }
}

// Sorts rows [from, to) by time, rows that share a time in the order they
// were written.
void SortStretch(CheckSeries& s, std::size_t from, std::size_t to,
                 std::vector<std::uint32_t>& order, std::vector<bool>& placed) {
    order.resize(to - from);
    std::iota(order.begin(), order.end(), 0U);
    const double* times = s.times.data() + from;
    std::sort(order.begin(), order.end(), [times](std::uint32_t a, std::uint32_t b) {
        return std::pair(times[a], a) < std::pair(times[b], b);
    });
    EachSeries(s, [&](auto& series) {
        if (series.size() >= to) {
            Permute(std::span(series).subspan(from, to - from), order, placed);
        }
    });
}

// Rows out of time order in a historian's export are stretches among rows in
// order: an hour a clock repeated, times its zone skipped. Each stretch is
// sorted alone, so putting a year in order takes time and memory for the
// stretches, not the year.
void SortByTime(CheckSeries& s) {
    const std::vector<double>& t = s.times;
    std::vector<std::uint32_t> order;
    std::vector<bool> placed;
    std::size_t i = 1;
    while (i < t.size()) {
        if (!(t[i] < t[i - 1])) {
            ++i;
            continue;
        }
        // Rows before i are in order; the stretch begins at the first of them
        // later than row i and ends before the first row as late as all of it.
        const auto firstLater = [&t](std::size_t end, double time) {
            return static_cast<std::size_t>(
                std::upper_bound(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(end), time) -
                t.begin());
        };
        std::size_t from = firstLater(i, t[i]);
        const double latest = t[i - 1];
        std::size_t to = i + 1;
        for (; to < t.size() && t[to] < latest; ++to) {
            if (from > 0 && t[to] < t[from - 1]) {
                from = firstLater(from, t[to]);
            }
        }
        SortStretch(s, from, to, order, placed);
        i = to;
    }
}

// Times that fall throughout, over three different times at least: fewer
// tell no order from a row out of place.
bool NewestFirst(const std::vector<double>& times) {
    if (!std::is_sorted(times.rbegin(), times.rend())) {
        return false;
    }
    std::size_t distinct = times.empty() ? 0 : 1;
    for (std::size_t i = 1; i < times.size() && distinct < 3; ++i) {
        distinct += times[i] != times[i - 1] ? 1 : 0;
    }
    return distinct >= 3;
}

// Rows written newest first in time order, rows that share a time kept in
// the order they were written, as a sort keeps them.
void TurnRound(CheckSeries& s) {
    EachSeries(s, [](auto& series) { std::reverse(series.begin(), series.end()); });
    std::vector<std::pair<std::size_t, std::size_t>> repeats;
    for (std::size_t i = 0; i < s.times.size();) {
        std::size_t end = i + 1;
        while (end < s.times.size() && s.times[end] == s.times[i]) {
            ++end;
        }
        if (end - i > 1) {
            repeats.emplace_back(i, end);
        }
        i = end;
    }
    EachSeries(s, [&repeats](auto& series) {
        for (const auto& [from, to] : repeats) {
            std::reverse(series.begin() + static_cast<std::ptrdiff_t>(from),
                         series.begin() + static_cast<std::ptrdiff_t>(to));
        }
    });
}

// A reading many files hold none of (the DCC, sodium) is kept only from the
// first row that has one, the rows before it given as missing: a column of
// NaN for millions of rows would be the peak of the memory taken.
void KeepOptional(std::vector<float>& reading, float value, const std::vector<double>& times) {
    if (reading.empty()) {
        if (std::isnan(value)) {
            return;
        }
        reading.reserve(times.capacity());
        reading.assign(times.size() - 1, std::numeric_limits<float>::quiet_NaN());
    }
    reading.push_back(value);
}

// A figure as the series keep it: single precision, which holds every digit
// a pH or a ppb is shown with, in half the memory over millions of rows.
float AsStored(double value) {
    return static_cast<float>(value);
}

}  // namespace

static_assert(cycle::kDiagnoses < 63, "a row keeps its findings in six bits each");

float ShortcutAt(const CheckSeries& s, std::size_t row) {
    if (!s.shortcut || std::isnan(s.calculated[row])) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return AsStored(cycle::ShortcutPh(s.sc[row], s.cc[row]));
}

float KeptDeviation(double deviation) {
    const double magnitude = std::abs(deviation);
    auto kept = static_cast<float>(magnitude);
    if (!std::isfinite(magnitude)) {
        return static_cast<float>(deviation);
    }
    // A float lies so near the exact figure that only the nearest thousandth
    // can fall between them.
    const double tolerance = std::round(magnitude * kToleranceSteps) / kToleranceSteps;
    const bool beyond = magnitude > tolerance;
    while ((kept > tolerance) != beyond) {
        kept = std::nextafter(kept, beyond ? std::numeric_limits<float>::infinity() : 0.0F);
    }
    return std::copysign(kept, static_cast<float>(deviation));
}

Outside CountOutside(std::span<const float> deviation, double tolerance) {
    Outside outside;
    for (const double d : deviation) {
        const table::Verdict verdict = table::VerdictOf(d, tolerance);
        outside.high += verdict == table::Verdict::High ? 1 : 0;
        outside.low += verdict == table::Verdict::Low ? 1 : 0;
    }
    return outside;
}

namespace {

// Keeps each row's figures against its time while the check runs, and puts
// the series in order once it has.
class Collector {
public:
    Collector(CheckSeries& s, const Zone& zone, DayOrder slashed, std::uint64_t inputBytes,
              const cycle::Agent& agent)
        : m_series(s),
          m_zone(zone),
          m_clock(m_zone),
          m_slashed(slashed),
          m_inputBytes(inputBytes),
          m_agent(agent) {}

    void header(const std::vector<std::string>& names) { m_header = names; }
    void row(const table::RowResult& row);
    // After the run: refuses a file without dates, reads slashed dates in the
    // order they decide, and sorts the rows by time.
    void finish(std::string_view sourceName);

private:
    void sizeFromFirstRows(const std::vector<std::string>& cells);
    // The row's time; nothing for a row without one, NaN while its slashed
    // date waits for the column to decide its order.
    std::optional<double> timeOf(const std::vector<std::string>& cells,
                                 const table::RowTime& given);
    void readSlashedDates(std::string_view sourceName);
    void findClockChanges();

    CheckSeries& m_series;
    // A copy, so its cache of the last offset is this thread's alone.
    const Zone m_zone;
    WallClock m_clock;
    DayOrder m_slashed;
    std::uint64_t m_inputBytes;
    cycle::Agent m_agent;
    RefusedCollector m_refused;
    std::vector<std::string> m_header;
    std::optional<TimeColumn> m_timeColumn;
    std::string m_firstCell;                  // of the first column, for a message
    std::vector<std::string> m_slashedCells;  // while their order is unknown
    std::string m_text;
    // The text of the first rows, for how many rows the input holds.
    static constexpr std::size_t kSampleRows = 1 << 14;
    std::uint64_t m_sampledBytes = 0;
    std::size_t m_sampledRows = 0;
};

// Sizes the series once from the bytes of the first rows, rather than let
// them grow by doubling, which for millions of rows holds twice the memory at
// its peak.
void Collector::sizeFromFirstRows(const std::vector<std::string>& cells) {
    if (m_inputBytes == 0 || m_sampledRows >= kSampleRows) {
        return;
    }
    for (const std::string& cell : cells) {
        m_sampledBytes += cell.size() + 1;
    }
    if (++m_sampledRows == kSampleRows) {
        const double rows = static_cast<double>(m_inputBytes) * kSampleRows /
                            static_cast<double>(std::max<std::uint64_t>(m_sampledBytes, 1));
        const auto expected = static_cast<std::size_t>(rows * 1.02) + 1024;
        EachSeries(m_series, [expected](auto& series) { series.reserve(expected); });
    }
}

std::optional<double> Collector::timeOf(const std::vector<std::string>& cells,
                                        const table::RowTime& given) {
    if (!m_timeColumn) {
        m_timeColumn = FindTimeColumn(m_header, cells);
    }
    if (!m_timeColumn) {
        return std::nullopt;
    }
    // The run's clock read it already, from the same column.
    if (!std::isnan(given.seconds)) {
        return InstantOf({.seconds = given.seconds, .absolute = given.absolute}, m_clock);
    }
    m_text = TimeText(*m_timeColumn, [&cells](std::size_t i) -> std::optional<std::string_view> {
        if (i >= cells.size()) {
            return std::nullopt;
        }
        return cells[i];
    });
    if (m_timeColumn->slashed && m_slashed == DayOrder::Undecided) {
        if (!LooksLikeDate(m_text)) {
            return std::nullopt;
        }
        m_slashedCells.push_back(m_text);
        return kNaN;
    }
    const auto read = ReadTime(m_text, *m_timeColumn, m_slashed);
    if (!read) {
        return std::nullopt;
    }
    return InstantOf(*read, m_clock);
}

void Collector::row(const table::RowResult& row) {
    const std::vector<std::string>& cells = *row.cells;
    if (m_firstCell.empty() && !cells.empty()) {
        m_firstCell = cells.front();
    }
    sizeFromFirstRows(cells);
    const std::optional<double> time = timeOf(cells, row.time);
    if (!time) {
        ++m_series.undated;
        return;
    }
    using In = table::CheckIn;
    using Out = table::CheckOut;
    if (row.outcome == table::RowOutcome::Computed && std::isnan(row.input(In::Dcc))) {
        ++m_series.withoutDcc;
    }
    const double verdict = row.result(Out::PhCheck);
    const bool fault = !std::isnan(verdict) &&
                       table::kVerdicts[static_cast<std::size_t>(verdict)] == table::Verdict::Fault;
    const bool refused = row.outcome == table::RowOutcome::Refused;
    const RowMark mark = row.outcome == table::RowOutcome::OutOfRange ? RowMark::OutOfRange
                         : fault                                      ? RowMark::MeterFault
                         : refused                                    ? RowMark::Refused
                                                                      : RowMark::None;
    const auto reading = [refused](double value) { return AsStored(refused ? kNaN : value); };
    if (refused) {
        m_refused.add(m_series.times.size(), row.error);
    }
    m_series.times.push_back(*time);
    m_series.measured.push_back(reading(fault ? kNaN : row.input(In::MeasuredPh)));
    m_series.calculated.push_back(AsStored(row.result(Out::PhCalc)));
    m_series.deviation.push_back(KeptDeviation(fault ? kNaN : row.result(Out::PhDeviation)));
    m_series.co2.push_back(AsStored(row.result(Out::Co2)));
    m_series.cl.push_back(AsStored(row.result(Out::Cl)));
    m_series.sc.push_back(reading(row.input(In::Sc)));
    m_series.cc.push_back(reading(row.input(In::Cc)));
    KeepOptional(m_series.dcc, reading(row.input(In::Dcc)), m_series.times);
    KeepOptional(m_series.na, reading(row.input(In::Na)), m_series.times);
    m_series.agent.push_back(
        AsStored(table::AgentPpb(row.results, table::Calculation::Check, m_agent)));
    const double finding = row.result(Out::Finding);
    const double level = row.result(Out::ActionLevel);
    const double instrument = row.result(Out::Instrument);
    const auto code = [](double d) {
        return !std::isnan(d) && d >= 0 ? static_cast<unsigned char>(d) : kNoDiagnosis;
    };
    m_series.states.emplace_back(
        mark, code(finding),
        code(finding) != kNoDiagnosis && level > 0 ? static_cast<int>(level) : 0, code(instrument));
}

void Collector::readSlashedDates(std::string_view sourceName) {
    const std::vector<std::string_view> views(m_slashedCells.begin(), m_slashedCells.end());
    m_series.order = SlashedOrder(views);
    if (m_series.order == DayOrder::Undecided) {
        throw AmbiguousDates(std::string(sourceName) + ": the dates in " + m_series.timeColumn +
                             " read as day/month and as month/day");
    }
    for (std::size_t i = 0; i < m_slashedCells.size(); ++i) {
        const auto read = ReadTimestamp(m_slashedCells[i], m_series.order);
        m_series.times[i] = read ? InstantOf(*read, m_clock) : kNaN;
    }
}

void Collector::findClockChanges() {
    for (std::size_t i = 1; i < m_series.times.size(); ++i) {
        if (m_zone.offset(m_series.times[i - 1]) != m_zone.offset(m_series.times[i])) {
            if (const auto change =
                    m_zone.changeBetween(m_series.times[i - 1], m_series.times[i])) {
                m_series.clockChanges.push_back(*change);
            }
        }
    }
}

void Collector::finish(std::string_view sourceName) {
    if (!m_timeColumn) {
        const std::string column = m_header.empty() ? std::string() : m_header.front();
        throw table::UsageError(std::string(sourceName) + ": no column holds dates: \"" + column +
                                "\" holds \"" + m_firstCell + "\"; dates are read as " +
                                std::string(TimeForms()));
    }
    m_series.timeColumn =
        m_timeColumn->date < m_header.size() ? m_header[m_timeColumn->date] : std::string();
    if (m_timeColumn->timeOfDay && *m_timeColumn->timeOfDay < m_header.size()) {
        m_series.timeColumn += " " + m_header[*m_timeColumn->timeOfDay];
    }
    m_series.order = m_slashed;
    if (m_timeColumn->slashed && m_slashed == DayOrder::Undecided) {
        readSlashedDates(sourceName);
    }
    // The refused rows' times are known now, before rows move.
    m_series.refused = m_refused.take(m_series.times);
    DropUndated(m_series);
    m_series.skipped = m_clock.skipped();
    m_series.pairedInRepeat = m_clock.pairedInRepeat();
    m_series.steppedBack = m_clock.steppedBack();
    // An export written newest first, as many historians write one, is
    // turned round in one pass; any other order is sorted.
    if (!std::is_sorted(m_series.times.begin(), m_series.times.end())) {
        if (NewestFirst(m_series.times)) {
            m_series.newestFirst = true;
            TurnRound(m_series);
        } else {
            m_series.reordered = true;
            SortByTime(m_series);
        }
    }
    findClockChanges();
    // A reading no row holds is no series: a file without a DCC or a sodium
    // analyser keeps no column of NaN for it.
    for (std::vector<float>* reading : {&m_series.dcc, &m_series.na}) {
        if (std::all_of(reading->begin(), reading->end(), [](float v) { return std::isnan(v); })) {
            std::vector<float>().swap(*reading);
        }
    }
    // What the vectors grew by while rows came is given back, unless it is
    // little: giving it back copies them, and the copy would be the peak.
    EachSeries(m_series, [](auto& series) {
        if (series.capacity() - series.size() > series.size() / 16) {
            series.shrink_to_fit();
        }
    });
}

}  // namespace

CheckSeries LoadSeries(std::istream& in, std::string_view sourceName,
                       const table::RunSettings& options, DayOrder slashed, const Zone& wallZone,
                       std::uint64_t inputBytes) {
    table::RunSettings run = options;
    run.writeTable = false;
    // Neither stream is touched by a run that writes no table.
    std::ostream none(nullptr);
    return LoadCheck(in, none, sourceName, run, slashed, wallZone, inputBytes);
}

CheckSeries LoadCheck(std::istream& in, std::ostream& checked, std::string_view sourceName,
                      const table::RunSettings& options, DayOrder slashed, const Zone& wallZone,
                      std::uint64_t inputBytes, std::ostream* diagnostics) {
    CheckSeries s;
    s.zone = wallZone.name();
    s.shortcut = options.agent.isAmmonia();
    Collector collector(s, wallZone, slashed, inputBytes, options.agent);
    table::RunSettings run = options;
    if (!run.clockFor) {
        run.clockFor = RowClockFor(slashed);
    }
    run.hooks.onHeader = [&collector, &options](const std::vector<std::string>& names) {
        collector.header(names);
        if (options.hooks.onHeader) {
            options.hooks.onHeader(names);
        }
    };
    run.hooks.onRow = [&collector, &options](const table::RowResult& row) {
        if (options.hooks.onRow) {
            options.hooks.onRow(row);
        }
        collector.row(row);
    };
    // The refused rows are named in the checked table's error column; a list
    // of them on the side would grow with the file.
    std::ostream nowhere(nullptr);
    s.summary = table::RunCsv(table::Calculation::Check, in, checked,
                              diagnostics != nullptr ? *diagnostics : nowhere, sourceName, run);
    if (s.summary.rows == 0) {
        if (s.summary.cancelled) {
            return s;
        }
        throw table::UsageError(std::string(sourceName) + ": no rows under the header");
    }
    collector.finish(sourceName);
    return s;
}

}  // namespace korvela::trend
