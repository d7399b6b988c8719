#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 has them, with the two variants that
// spreadsheets write where the comma is the decimal sign: fields separated by
// ";" (numbers may carry a decimal comma) or by tabs.
namespace korvela::csv {

struct Dialect {
    char delimiter = ',';
    bool decimalComma = false;        // ";" files: numbers are written with a comma
    std::string_view newline = "\n";  // "\r\n" or "\r" when the header ended so
    bool byteOrderMark = false;       // the input began with a UTF-8 BOM
};

struct Field {
    std::string raw;    // exactly as it stood in the input, quotes included
    std::string value;  // unquoted, with "" read as "
};

struct Record {
    std::vector<Field> fields;
    std::size_t line = 0;  // where the record starts, counting from 1
    // Empty when the record is well formed; otherwise what is wrong with it
    // (the fields still hold what was read).
    std::string error;
};

// No table row is anywhere near this long; a longer line (a file that is no
// table, a dump without line breaks) is refused as it is met, rather than
// held and read through cell by cell.
inline constexpr std::size_t kMostRecordBytes = std::size_t{1} << 20;

// Reads records one by one from a stream, without holding the whole input.
// The dialect is told by the first line: a ";" outside quotes makes a ";" file,
// else a tab a tab-separated one, else a comma file. Blank lines are skipped.
// A record longer than kMostRecordBytes comes with one empty field and an
// error quoting its start; the reading goes on at the next line.
// A quote that is not closed by the end of the input, or within
// kMostRecordBytes, is a stray one (a quoted field with a line break in it is
// rare, a typed quote is not): its record ends with the line the quote opened
// on and is refused, and the lines after it are read as the rows they are,
// rather than swallowed into one refused record.
class Reader {
public:
    explicit Reader(std::istream& in);
    // Reads a block that nextBlock cut, in the dialect of the stream it came
    // from; its first line is numbered `firstLine`. The text must outlive the
    // reader.
    Reader(std::string_view block, const Dialect& dialect, std::size_t firstLine);

    // False at the end of the input.
    bool next(Record& record);

    // Takes the text of up to `records` whole records (blank lines count) into
    // `block`, cut by the same quoting rules as next(), and the number of the
    // line it starts on; false at the end of the input. Cutting is much cheaper
    // than reading, so blocks can be read on other threads while this one
    // cuts the next.
    bool nextBlock(std::string& block, std::size_t& firstLine, std::size_t records);

    const Dialect& dialect() const { return m_dialect; }

    // Set, from any thread, to stop reading: a read that waits for a line
    // feed (a stream of zeros has none) gives up as at the end of the input.
    void setStop(const std::atomic<bool>* stop) { m_stop = stop; }

    // How many bytes of the stream have been read past, for a progress bar.
    std::uint64_t offset() const { return m_streamed - (m_end - m_pos); }
    // Whether the stream's last byte was no line feed: at the end of the
    // input, a last line that may be cut.
    bool endedMidLine() const { return m_streamed > 0 && m_lastByte != '\n' && m_lastByte != '\r'; }

private:
    int get();
    int peek();
    void fill();
    void detectDialect();
    // Before the first read: the dialect, from the input's start.
    void firstRead();
    bool splitPlainLine(Record& record, std::size_t& count);
    void readLine(Record& record, std::size_t& count);
    bool takeQuoted(Field& field, char ch);
    // Ends the record whose quoted `field`, opened on `quoteLine` at byte
    // `quoteAt` of the record, is not closed, at the line the quote opened
    // on; what followed is read again. False, with nothing done, when that
    // line is itself too long.
    bool endAtQuoteLine(Record& record, Field& field, std::size_t quoteAt, std::size_t quoteLine);
    // Where the record being cut into `block` from `recordStart` (on
    // `recordLine`) is too long: ends it at its open quote's line and true, or
    // clips it as clipLong does and false.
    bool endLong(std::string& block, std::size_t& recordStart, std::size_t& recordLine);
    // Ends the block's last record, whose quote at `quoteAt` (opened on
    // `quoteLine`) is not closed, at the end of the quote's line, if that
    // comes before `before`; what follows is read again.
    bool cutAtQuoteLine(std::string& block, std::size_t quoteAt, std::size_t quoteLine,
                        std::size_t before);
    // Outside quotes, from the buffer's `i`: the next character that matters
    // in cutting records, a line feed or the one before a quote. `quote` and
    // `feed` keep where the next of each is, once `known`.
    std::size_t skipPlain(std::size_t i, std::size_t& quote, std::size_t& feed, bool& known) const;
    // Puts text just read back before what is not read yet.
    void unread(std::string_view text);
    static std::string OpenQuote(std::size_t quoteLine);
    // Past the rest of a line that is too long, to its line feed.
    void skipLine();
    // The record being cut into `block` from `recordStart` is a line no
    // table has: keeps a megabyte of it, enough for the reader to refuse it,
    // passes over the rest and ends it.
    void clipLong(std::string& block, std::size_t& recordStart);
    static void RefuseLong(Record& record, std::size_t& count, std::string_view start);
    template <typename Stop>
    void takeRun(Field& field, Stop stop);

    std::istream* m_in = nullptr;  // none for a block in memory
    std::vector<char> m_buffer;
    const char* m_data = nullptr;  // the buffer's or the block's text
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    std::uint64_t m_streamed = 0;  // bytes taken from the stream
    char m_lastByte = 0;           // of them
    std::size_t m_line = 1;
    bool m_first = true;
    // The lines end in a carriage return alone, as old spreadsheets write
    // them: each is read as a line feed as it comes in.
    bool m_carriageReturns = false;
    const std::atomic<bool>* m_stop = nullptr;
    Dialect m_dialect;
};

// A cell as a message quotes it, safe to print: blanks around it trimmed, a
// control character written as \xNN (a terminal never runs it), and at most
// `most` characters, a longer cell cut with "…" and its length said.
std::string Printable(std::string_view cell, std::size_t most = 40);

// Appends one field, quoted when it holds a delimiter (",", ";" or tab), a
// quote, CR or LF.
void AppendField(std::string& out, std::string_view value, char delimiter);

}  // namespace korvela::csv
