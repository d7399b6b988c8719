/*
 * Turns a delimited export into typed columns with a time for each row. The header and blocks read
 * ahead first settle the layout: decimal sign, first row, time column and each column's kind.
 * Blocks then pass through a pipeline that takes them in order, parses them in parallel against
 * that layout and joins them in order again. Slashed dates and wall-clock times wait until the
 * last block is joined, since both depend on rows across blocks. A part of a file takes the same
 * path with a layout given to it, once the clock is set from the rows before.
 */
#include "trend/export.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <istream>
#include <limits>
#include <memory>
#include <utility>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "table/catalogue.h"
#include "table/filestart.h"
#include "table/rowwriter.h"

namespace korvela::trend {
namespace {

using Kind = ExportLayout::Kind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The rows asked for in a block, both when looking ahead and in the pipeline. Cancelling and
// progress work by the block, so a larger value makes both coarser.
constexpr std::size_t kBlockRows = 8192;

// The header of a quantity some calculation reads, by its own name.
bool NamesQuantity(std::string_view name) {
    return std::any_of(std::begin(table::kCalculations), std::end(table::kCalculations),
                       [name](table::Calculation c) { return table::ReadsColumn(c, name); });
}

// Where a cell stands in a record; empty past its end.
std::string_view CellAt(const csv::Record& record, std::size_t i) {
    // A row shorter than the header reads as if its missing cells were empty, so callers can index
    // by the header's columns without checking.
    return i < record.fields.size() ? std::string_view(record.fields[i].value) : std::string_view();
}

// Whether a cell may stand in a number column. `number` is only ever set, never cleared, so the
// caller passes it in as false; an empty cell is allowed but proves nothing, which leaves `number`
// alone.
bool NumberOrState(std::string_view cell, const csv::NumberStyle& style, bool& number) {
    if (cell.empty()) {
        return true;
    }
    if (csv::ParseNumber(cell, style).status == csv::ParsedNumber::Status::Ok) {
        number = true;
        return true;
    }
    // A state word fits a number column without making it one: a column of nothing but such words
    // stays text.
    return csv::IsNoValue(cell) || csv::IsOutOfRange(cell);
}

// A column neither named as a quantity nor holding the time is read as
// numbers where the first rows hold numbers and nothing but numbers and
// states; otherwise as text, as it stands.
std::vector<Kind> KindsOf(const std::deque<table::Ahead>& ahead, const ExportLayout& layout,
                          const std::vector<bool>& quantity) {
    const std::size_t n = layout.header.size();
    std::vector<Kind> kinds(n, Kind::Text);
    std::vector<bool> numbered(n, false);
    std::vector<bool> worded(n, false);
    const csv::NumberStyle style = csv::StyleOf(layout.decimal);
    csv::Record record;
    for (const table::Ahead& block : ahead) {
        // Each block gets its own reader, started at the block's first line, so that `record.line`
        // is the line in the file and can be held against `firstRowLine`.
        csv::Reader rows(block.text, layout.dialect, block.firstLine);
        while (rows.next(record)) {
            if (record.line < layout.firstRowLine) {
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                bool number = false;
                // Once a column is worded its cells are no longer parsed, so `numbered` may stay
                // false for it; that changes nothing, as a worded column is text unless it is a
                // quantity.
                worded[i] = worded[i] || !NumberOrState(CellAt(record, i), style, number);
                numbered[i] = numbered[i] || number;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // A quantity is a number column whatever its cells hold. Otherwise "1.5", "" and "Bad
        // Input" make a number column, while "1.5" and "A12" make text, and so does a column of
        // empty cells.
        kinds[i] = quantity[i] || (numbered[i] && !worded[i]) ? Kind::Number : Kind::Text;
    }
    // The time comes last so that it overrides the kind found from the cells: a date column would
    // otherwise count as text, and a column of plain numbers as a reading.
    if (layout.time) {
        kinds[layout.time->date] = Kind::Time;
        if (layout.time->timeOfDay) {
            kinds[*layout.time->timeOfDay] = Kind::Time;
        }
    }
    return kinds;
}

// Reads the header and enough blocks ahead into `ahead` to decide what all
// rows are read by.
ExportLayout LayoutOf(csv::Reader& reader, std::string_view label, const ExportOptions& options,
                      std::deque<table::Ahead>& ahead) {
    ExportLayout layout;
    csv::Record header;
    if (!reader.next(header)) {
        throw table::UsageError(std::string(label) + ": no header line");
    }
    // Taken after the header is read, and kept in the layout so that every later reader of a block
    // or a part splits cells the same way.
    layout.dialect = reader.dialect();
    for (const csv::Field& field : header.fields) {
        layout.header.emplace_back(table::ColumnName(field.value));
    }
    std::vector<bool> quantity(layout.header.size(), false);
    std::vector<std::optional<std::size_t>> positions;
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        quantity[i] = NamesQuantity(layout.header[i]);
    }
    // Has to come before the search below, which takes each mapped header as found: a column the
    // header lacks would give an index one past the end of `quantity`.
    table::CheckMapping(std::nullopt, options.columns, layout.header, label);
    for (const auto& [name, column] : options.columns) {
        const auto at = std::find(layout.header.begin(), layout.header.end(), column);
        quantity[static_cast<std::size_t>(at - layout.header.begin())] = true;
    }
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        if (quantity[i]) {
            positions.emplace_back(i);
        }
    }
    // A file of no quantity's columns (tags, read without a mapping) decides
    // by all of its columns but the time's: the time is no reading, and its
    // cell tells a row ("15.12.2026 08:00") from a historian's line under
    // the header ("Descriptor", "Eng Units").
    if (positions.empty()) {
        for (std::size_t i = 0; i < layout.header.size(); ++i) {
            if (!NamesTime(layout.header[i])) {
                positions.emplace_back(i);
            }
        }
    }
    // Where every column is named as a time, all of them decide, so that `positions` is empty only
    // for a header without cells.
    if (positions.empty()) {
        for (std::size_t i = 0; i < layout.header.size(); ++i) {
            positions.emplace_back(i);
        }
    }
    layout.decimal = options.decimal;
    if (layout.decimal == csv::DecimalSign::Undecided) {
        // The blocks read to decide are kept in `ahead`. The reader is past them by now, so the
        // rows they hold must be taken from there.
        layout.decimal =
            table::DecideDecimal(reader, positions, header, std::string(label), kBlockRows, ahead);
    }
    // With the decimal sign given, nothing has been read ahead yet, but the header lines, the time
    // column and the kinds still need rows to look at. An input that ends at its header leaves
    // `ahead` empty.
    if (ahead.empty()) {
        table::Ahead block;
        if (reader.nextBlock(block.text, block.firstLine, kBlockRows)) {
            // The reader's place after this block, kept with it because the reader will have moved
            // on by the time the block is parsed.
            block.offset = reader.offset();
            ahead.push_back(std::move(block));
        }
    }
    layout.firstRowLine =
        table::SkipHeaderLines(ahead, layout.dialect, positions, layout.headerLines);
    // Needs `firstRowLine` from the step above: the cells shown to it must be a row's, not those
    // of a line under the header.
    layout.time = FindTimeColumn(layout.header,
                                 table::FirstRowCells(ahead, layout.dialect, layout.firstRowLine));
    if (layout.time) {
        layout.timeColumn = layout.header[layout.time->date];
        if (layout.time->timeOfDay) {
            // A date and a time of day in two columns are named together: "Date" and "Time" give
            // "Date Time".
            layout.timeColumn += " " + layout.header[*layout.time->timeOfDay];
        }
    }
    layout.order = options.slashed;
    layout.zone = options.zone;
    // Last, since it reads the dialect, decimal sign, first row and time column from the layout.
    layout.kinds = KindsOf(ahead, layout, quantity);
    return layout;
}

// One block of rows as read on a worker thread.
struct Piece {
    std::string text;
    // The line `text` begins on, counted as the reader that cut the block counts.
    std::size_t firstLine = 0;
    std::uint64_t offset = 0;  // of the input, after the block
    std::size_t rows = 0;
    std::vector<ExportColumn> columns;
    std::vector<ExportCell> cells;  // rows counted from the block's first
    // The block's own row numbers with the reason; they are shifted to the whole's when the block
    // is added.
    std::vector<std::pair<std::size_t, std::string>> broken;
    // Each row's time as read: where it is a wall-clock time or absolute,
    // and for slashed dates not decided yet, read both ways.
    std::vector<double> seconds;
    std::vector<std::int32_t> nanos;  // of each second, read either way
    // Filled only while the order of slashed dates is undecided, and then one entry a row, in step
    // with `seconds`.
    std::vector<double> monthFirst;
    std::vector<std::uint8_t> clock;  // 0 none, 1 wall clock, 2 absolute
    std::uint64_t unreadTimes = 0;
    std::string firstUnreadTime;
    bool dayFirstSeen = false;
    bool monthFirstSeen = false;
};

constexpr std::uint8_t kNoTime = 0;
constexpr std::uint8_t kWallClock = 1;
constexpr std::uint8_t kAbsolute = 2;

// Adds exactly one entry a row to `seconds`, `nanos` and `clock`, and one to `monthFirst` while
// the order is undecided. A row without a time still gets its entries, or the times after it would
// slip to other rows.
void ReadTimeOf(const ExportLayout& layout, const csv::Record& record, Piece& piece) {
    const TimeColumn& column = *layout.time;
    const std::string text = TimeText(column, [&record](std::size_t i) {
        return i < record.fields.size() ? std::optional<std::string_view>(record.fields[i].value)
                                        : std::nullopt;
    });
    // An order that is told, or dates without slashes, need one reading only.
    const bool undecided = column.slashed && layout.order == DayOrder::Undecided;
    const std::optional<Timestamp> read =
        ReadTime(text, column, undecided ? DayOrder::DayFirst : layout.order);
    piece.seconds.push_back(read ? read->seconds : kNaN);
    piece.nanos.push_back(read ? read->nanos : 0);
    piece.clock.push_back(!read ? kNoTime : read->absolute ? kAbsolute : kWallClock);
    if (undecided) {
        const std::optional<Timestamp> other = ReadTime(text, column, DayOrder::MonthFirst);
        piece.monthFirst.push_back(other ? other->seconds : kNaN);
        // A date such as 12/31/2026 fails as day/month but reads as month/day. Its `seconds` stays
        // NaN while the clock mark and nanoseconds come from the other reading, so a mark other
        // than `kNoTime` does not promise a number in `seconds`.
        if (!read && other) {
            piece.clock.back() = other->absolute ? kAbsolute : kWallClock;
            piece.nanos.back() = other->nanos;
        }
        // Each date is asked on its own and the answers are gathered as two flags, which can be
        // joined over blocks in whatever order they were parsed.
        const DayOrder said = SlashedOrder({text});
        piece.dayFirstSeen = piece.dayFirstSeen || said == DayOrder::DayFirst;
        piece.monthFirstSeen = piece.monthFirstSeen || said == DayOrder::MonthFirst;
    }
    // Counted only where neither reading gave a time. An empty cell or a no-value word is a row
    // without a time, not an unread one.
    if (piece.clock.back() == kNoTime && !text.empty() && !csv::IsNoValue(text)) {
        if (piece.unreadTimes++ == 0) {
            piece.firstUnreadTime = text;
        }
    }
}

// Runs on several threads at once: it writes to its own piece only, and the layout must not change
// meanwhile. Each number or text column gets one entry a row, so the columns stay aligned with the
// row numbers.
void ReadPiece(const ExportLayout& layout, Piece& piece, bool skipHead) {
    const std::size_t n = layout.header.size();
    piece.columns.assign(n, {});
    const csv::NumberStyle style = csv::StyleOf(layout.decimal);
    csv::Reader rows(piece.text, layout.dialect, piece.firstLine);
    csv::Record record;
    while (rows.next(record)) {
        // Line numbers can be held against the layout only where they are counted from the file's
        // start; elsewhere `skipHead` is false and every record is a row.
        if (skipHead && record.line < layout.firstRowLine) {
            continue;
        }
        // Counted before the record is checked, so a broken record keeps its place as a row.
        const std::size_t row = piece.rows++;
        if (!record.error.empty()) {
            piece.broken.emplace_back(row, record.error);
            // With no fields left, every cell below reads as empty: NaN in a number column, an
            // empty string in a text column, and nothing added to `cells`.
            record.fields.clear();
        } else if (record.fields.size() > n) {
            // Read as far as the header goes; the rest is said, not dropped.
            piece.broken.emplace_back(row, table::ExtraFields(record, n));
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view cell = CellAt(record, i);
            ExportColumn& column = piece.columns[i];
            switch (layout.kinds[i]) {
                case Kind::Number: {
                    const csv::ParsedNumber number = csv::ParseNumber(cell, style);
                    const bool ok = number.status == csv::ParsedNumber::Status::Ok;
                    column.numbers.push_back(ok ? number.value : kNaN);
                    // The NaN alone cannot tell an empty cell from a state word, so the words are
                    // kept beside it; an empty cell leaves only the NaN.
                    if (!ok && !cell.empty()) {
                        piece.cells.push_back({row, i, std::string(cell)});
                    }
                    break;
                }
                case Kind::Text:
                    column.text.emplace_back(cell);
                    break;
                case Kind::Time:
                    break;
            }
        }
        if (layout.time) {
            ReadTimeOf(layout, record, piece);
        }
    }
}

// Puts the blocks together in order, and reads their wall-clock times into
// instants, which takes each row after the one before.
class Assembly {
public:
    // `out.layout` must be filled in first, as its header sizes the columns. Both arguments are
    // held by reference and must outlive this object.
    Assembly(Export& out, const ExportOptions& options) : m_out(out), m_options(options) {
        m_out.columns.assign(m_out.layout.header.size(), {});
    }

    // Must be called in the order of the blocks and by one thread at a time. The piece is spent
    // afterwards, as its contents are moved out.
    void add(Piece& piece) {
        for (std::size_t i = 0; i < piece.columns.size(); ++i) {
            Append(m_out.columns[i].numbers, piece.columns[i].numbers);
            Append(m_out.columns[i].text, piece.columns[i].text);
        }
        for (ExportCell& cell : piece.cells) {
            // `m_out.rows` is still the count before this block: after 8192 rows, the block's row
            // 5 becomes row 8197. It may grow only once the cells and broken rows are shifted.
            cell.row += m_out.rows;
            m_out.cells.push_back(std::move(cell));
        }
        for (auto& [row, why] : piece.broken) {
            m_out.broken.emplace_back(row + m_out.rows, std::move(why));
        }
        Append(m_out.times, piece.seconds);
        Append(m_out.nanos, piece.nanos);
        Append(m_other, piece.monthFirst);
        Append(m_clock, piece.clock);
        // Tested before the count is added to, so the first unread cell in file order is the one
        // kept.
        if (m_out.unreadTimes == 0) {
            m_out.firstUnreadTime = std::move(piece.firstUnreadTime);
        }
        m_out.unreadTimes += piece.unreadTimes;
        m_dayFirst = m_dayFirst || piece.dayFirstSeen;
        m_monthFirst = m_monthFirst || piece.monthFirstSeen;
        m_out.rows += piece.rows;
        if (m_options.bytesRead != nullptr) {
            // The block's end is stored rather than its size added. Blocks arrive in order, so the
            // progress does not run backwards.
            m_options.bytesRead->store(piece.offset);
        }
    }

    // The rows before a part, read only to set the clock.
    void prime(const Piece& piece) {
        // Without a zone no wall-clock time is turned into an instant, so there is no clock to
        // set.
        if (!m_out.layout.zone) {
            return;
        }
        WallClock& clock = this->clock();
        for (std::size_t i = 0; i < piece.seconds.size(); ++i) {
            // Goes through the rows as `finish` does but drops the instants: only the state they
            // leave in the clock matters, which the part's first row then follows on from.
            if (piece.clock[i] == kAbsolute) {
                clock.absolute(piece.seconds[i]);
            } else if (piece.clock[i] == kWallClock) {
                clock.instant(piece.seconds[i]);
            }
        }
    }

    // Called once, after the last block. It may change the layout's order of dates, which is sound
    // only because no worker is reading the layout any more.
    void finish(std::string_view label) {
        ExportLayout& layout = m_out.layout;
        if (layout.time && layout.time->slashed && layout.order == DayOrder::Undecided) {
            // Equal flags mean either that no date told the two orders apart, or that some said
            // one and some the other. Neither case gives an order for the whole file.
            if (m_dayFirst == m_monthFirst) {
                throw AmbiguousDates(std::string(label) + ": the dates in " + layout.timeColumn +
                                     " read as day/month and as month/day");
            }
            layout.order = m_dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
            if (layout.order == DayOrder::MonthFirst) {
                // Both readings were kept for every row, so choosing month/day needs no second
                // parse.
                m_out.times.swap(m_other);
            }
        }
        // Swapping with an empty vector gives the memory back now, where `clear` would keep it.
        std::vector<double>().swap(m_other);
        // One pass in row order, not split among threads: the clock settles a time partly by the
        // rows before it.
        for (std::size_t i = 0; i < m_out.times.size(); ++i) {
            double& t = m_out.times[i];
            // The NaN test catches a row marked as having a time that reads only in the order not
            // chosen.
            if (m_clock[i] == kNoTime || std::isnan(t)) {
                t = kNaN;
            } else if (m_clock[i] == kAbsolute) {
                // An absolute time is already an instant and stays as it is, but the clock is told
                // of it, so that wall-clock rows after it are read in its light.
                if (layout.zone) {
                    clock().absolute(t);
                }
            } else if (layout.zone) {
                t = clock().instant(t);
            } else {
                // With no zone the time stays as written, and the flag tells the caller that these
                // seconds are not instants.
                m_out.wallClock = true;
            }
        }
        if (m_clock.empty()) {
            m_out.times.clear();
        }
        // Whole seconds need no more than the times.
        if (std::all_of(m_out.nanos.begin(), m_out.nanos.end(),
                        [](std::int32_t n) { return n == 0; })) {
            std::vector<std::int32_t>().swap(m_out.nanos);
        }
        // The clock exists only if a row used it; otherwise the counts keep their defaults.
        if (m_wall) {
            m_out.skipped = m_wall->skipped();
            m_out.pairedInRepeat = m_wall->pairedInRepeat();
            m_out.steppedBack = m_wall->steppedBack();
        }
    }

private:
    template <typename T>
    static void Append(std::vector<T>& to, std::vector<T>& from) {
        // The first block's buffer is taken over whole. Later ones are moved in element by
        // element, which spares copying the strings.
        if (to.empty()) {
            to = std::move(from);
        } else {
            to.insert(to.end(), std::make_move_iterator(from.begin()),
                      std::make_move_iterator(from.end()));
        }
    }

    // Made on first use and kept, so that `prime` and `finish` share one clock and its state.
    // Callers check that the layout has a zone first, as it is dereferenced here.
    WallClock& clock() {
        if (!m_wall) {
            m_wall.emplace(*m_out.layout.zone);
        }
        return *m_wall;
    }

    Export& m_out;
    const ExportOptions& m_options;
    // The month/day reading of each row, in step with the times while the order is undecided, else
    // empty.
    std::vector<double> m_other;
    std::vector<std::uint8_t> m_clock;
    bool m_dayFirst = false;
    bool m_monthFirst = false;
    std::optional<WallClock> m_wall;
};

// The blocks `next` gives, read on every core and put together in order.
// Rows before the layout's first row are header lines where `head` says the
// blocks' lines are counted from the file's start.
template <typename Next>
void ReadPieces(Next next, Assembly& assembly, const ExportLayout& layout,
                const ExportOptions& options, bool head) {
    // Limits how many blocks are held at once, and so the memory: with 8 threads, 32 blocks,
    // however long the file is.
    const auto tokens =
        static_cast<std::size_t>(4 * std::max(1, tbb::this_task_arena::max_concurrency()));
    tbb::parallel_pipeline(
        tokens,
        tbb::make_filter<void, Piece*>(
            tbb::filter_mode::serial_in_order,
            [&](tbb::flow_control& control) -> Piece* {
                // Owned here until it is handed on, so the block is freed if `next` throws or
                // gives nothing.
                auto piece = std::make_unique<Piece>();
                // The flag is looked at before another block is read. Blocks already taken are
                // still parsed and added, so a cancelled result is a whole run of rows from the
                // start.
                if ((options.cancel != nullptr && options.cancel->load()) || !next(*piece)) {
                    control.stop();
                    return nullptr;
                }
                return piece.release();
            }) &
            tbb::make_filter<Piece*, Piece*>(tbb::filter_mode::parallel,
                                             [&layout, head](Piece* piece) {
                                                 // The only stage that runs in parallel; reading the
                                                 // input and joining the blocks each stay with one
                                                 // thread at a time.
                                                 ReadPiece(layout, *piece, head);
                                                 return piece;
                                             }) &
            tbb::make_filter<Piece*, void>(tbb::filter_mode::serial_in_order,
                                           [&assembly](Piece* piece) {
                                               // Takes back the ownership released by the first
                                               // stage, so the block is freed even if adding it
                                               // throws.
                                               const std::unique_ptr<Piece> owned(piece);
                                               assembly.add(*owned);
                                           }));
}

}  // namespace

ExportLayout ReadExportLayout(std::istream& in, std::string_view label,
                              const ExportOptions& options) {
    csv::Reader reader(in);
    std::deque<table::Ahead> ahead;
    // The blocks read ahead are dropped with this call. Slashed dates not told an order stay
    // undecided in the layout, as that is settled only once the rows are joined.
    return LayoutOf(reader, label, options, ahead);
}

Export ReadExport(std::istream& in, std::string_view label, const ExportOptions& options) {
    csv::Reader reader(in);
    std::deque<table::Ahead> ahead;
    Export out;
    out.layout = LayoutOf(reader, label, options, ahead);
    Assembly assembly(out, options);
    ReadPieces(
        [&](Piece& piece) {
            // The blocks used for the layout come first, as the reader has already passed them;
            // leaving them out would lose the file's first rows.
            if (!ahead.empty()) {
                piece.text = std::move(ahead.front().text);
                piece.firstLine = ahead.front().firstLine;
                piece.offset = ahead.front().offset;
                ahead.pop_front();
                return true;
            }
            if (!reader.nextBlock(piece.text, piece.firstLine, kBlockRows)) {
                return false;
            }
            piece.offset = reader.offset();
            return true;
        },
        assembly, out.layout, options, true);
    // Read again after the pipeline ends, so it is also true where the flag was raised just after
    // the last block.
    out.cancelled = options.cancel != nullptr && options.cancel->load();
    out.bytesRead = reader.offset();
    out.endedMidLine = reader.endedMidLine();
    assembly.finish(label);
    return out;
}

Export ReadExportPart(std::string_view text, std::string_view before, bool atStart,
                      const ExportLayout& layout, const ExportOptions& options) {
    Export out;
    out.layout = layout;
    Assembly assembly(out, options);
    if (!before.empty() && layout.time) {
        // The first line of what comes before may be cut; the clock only
        // needs the rows' order.
        const std::size_t feed = before.find('\n');
        Piece prime;
        prime.text = feed == std::string_view::npos ? std::string() : before.substr(feed + 1);
        // These lines are not counted from the file's start, so none is skipped as a header line.
        ReadPiece(layout, prime, false);
        assembly.prime(prime);
    }
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The mark is cut before the reader starts, so it is not among the bytes counted below.
    if (atStart && text.substr(0, kBom.size()) == kBom) {
        text.remove_prefix(kBom.size());
    }
    csv::Reader reader(text, layout.dialect, 1);
    if (atStart) {
        csv::Record header;
        // Read only to move past it: the names come from the layout. Header lines below it are
        // left to `ReadPiece`, which drops them by line number.
        reader.next(header);
    }
    std::uint64_t offset = 0;
    ReadPieces(
        [&](Piece& piece) {
            if (!reader.nextBlock(piece.text, piece.firstLine, kBlockRows)) {
                return false;
            }
            // A sum of the sizes of the blocks handed out, so progress here is counted within the
            // part, not from the file's start.
            offset += piece.text.size();
            piece.offset = offset;
            return true;
        },
        assembly, out.layout, options, atStart);
    out.cancelled = options.cancel != nullptr && options.cancel->load();
    assembly.finish("");
    return out;
}

}  // namespace korvela::trend
