#include "csv/csv.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace korvela::csv {

Reader::Reader(std::istream& in) : m_in(&in), m_buffer(1 << 16), m_data(m_buffer.data()) {}

Reader::Reader(std::string_view block, const Dialect& dialect, std::size_t firstLine)
    : m_data(block.data()),
      m_end(block.size()),
      m_eof(true),
      m_line(firstLine),
      m_first(false),
      m_dialect(dialect) {}

void Reader::fill() {
    if (m_eof) {
        return;
    }
    // Keep what is not read yet, so the dialect scan can look at a whole line.
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
    m_end -= m_pos;
    m_pos = 0;
    m_in->read(m_buffer.data() + m_end, static_cast<std::streamsize>(m_buffer.size() - m_end));
    const auto got = static_cast<std::size_t>(m_in->gcount());
    if (m_carriageReturns) {
        std::replace(m_buffer.data() + m_end, m_buffer.data() + m_end + got, '\r', '\n');
    }
    m_end += got;
    m_streamed += got;
    if (got > 0) {
        m_lastByte = m_buffer[m_end - 1];
    }
    if (m_end < m_buffer.size()) {
        m_eof = true;
    }
}

int Reader::peek() {
    if (m_pos == m_end) {
        fill();
        if (m_pos == m_end) {
            return EOF;
        }
    }
    return static_cast<unsigned char>(m_data[m_pos]);
}

int Reader::get() {
    const int c = peek();
    if (c != EOF) {
        ++m_pos;
    }
    return c;
}

void Reader::detectDialect() {
    fill();
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (std::string_view(m_data, m_end).substr(0, kBom.size()) == kBom) {
        m_pos += kBom.size();
        m_dialect.byteOrderMark = true;
    }
    // The first record is scanned as the reader would read it with ";", then
    // with a tab: the first that splits it is the delimiter. Scanning by the
    // reader's own rules keeps a stray or quoted delimiter from deciding.
    std::string_view text(m_data + m_pos, m_end - m_pos);
    // A carriage return before any line feed, and no line feed after it,
    // ends the lines of an old spreadsheet's file: read as line feeds, or
    // the whole file would be one line.
    const std::size_t cr = text.find('\r');
    if (cr != std::string_view::npos && text.find('\n') == std::string_view::npos) {
        m_carriageReturns = true;
        m_dialect.newline = "\r";
        std::replace(m_buffer.data() + m_pos, m_buffer.data() + m_end, '\r', '\n');
    }
    // Blank lines before the header are skipped by the reader, so here too.
    while (!text.empty() && (text.front() == '\n' || text.substr(0, 2) == "\r\n")) {
        text.remove_prefix(text.front() == '\n' ? 1 : 2);
    }
    const auto splits = [text](char delimiter, std::size_t& newline) {
        enum class State { Start, Plain, Quoted } state = State::Start;
        newline = std::string_view::npos;
        bool split = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (state == State::Quoted) {
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    ++i;
                } else if (c == '"') {
                    state = State::Plain;
                }
            } else if (c == '\n') {
                newline = i;
                break;
            } else if (c == delimiter) {
                split = true;
                state = State::Start;
            } else {
                state = c == '"' && state == State::Start ? State::Quoted : State::Plain;
            }
        }
        return split;
    };
    std::size_t newline = std::string_view::npos;
    const bool semicolon = splits(';', newline);
    const bool tab = !semicolon && splits('\t', newline);
    if (!semicolon && !tab) {
        splits(',', newline);
    }
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
        m_dialect.newline = "\r\n";
    }
    if (semicolon) {
        m_dialect.delimiter = ';';
        m_dialect.decimalComma = true;
    } else if (tab) {
        m_dialect.delimiter = '\t';
    }
}

template <typename Stop>
void Reader::takeRun(Field& field, Stop stop) {
    // Plain characters are taken a run at a time, which is most of the input.
    std::size_t to = m_pos;
    while (to < m_end && !stop(m_data[to])) {
        ++to;
    }
    field.raw.append(m_data + m_pos, to - m_pos);
    field.value.append(m_data + m_pos, to - m_pos);
    m_pos = to;
}

namespace {

// Fields are reused from record to record, so their strings keep their
// storage: reading allocates nothing once the widest record has been met.
Field& NextField(Record& record, std::size_t& count) {
    if (count == record.fields.size()) {
        record.fields.emplace_back();
    }
    Field& field = record.fields[count++];
    field.raw.clear();
    field.value.clear();
    return field;
}

}  // namespace

// Most lines hold no quote and lie whole in the buffer: they are split at
// their delimiters by memchr instead of character by character, with the same
// result. False, with nothing read, for any other line.
bool Reader::splitPlainLine(Record& record, std::size_t& count) {
    const char delimiter = m_dialect.delimiter;
    const char* begin = m_data + m_pos;
    const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_pos));
    if (feed == nullptr ||
        std::memchr(begin, '"', static_cast<std::size_t>(feed - begin)) != nullptr) {
        return false;
    }
    const char* lineEnd = feed > begin && feed[-1] == '\r' ? feed - 1 : feed;
    if (static_cast<std::size_t>(lineEnd - begin) > kMostRecordBytes) {
        RefuseLong(record, count,
                   std::string_view(begin, static_cast<std::size_t>(lineEnd - begin)));
        m_pos = static_cast<std::size_t>(feed + 1 - m_data);
        ++m_line;
        return true;
    }
    for (const char* from = begin;;) {
        const auto* cut = static_cast<const char*>(
            std::memchr(from, delimiter, static_cast<std::size_t>(lineEnd - from)));
        const char* to = cut != nullptr ? cut : lineEnd;
        Field& field = NextField(record, count);
        const auto size = static_cast<std::size_t>(to - from);
        field.raw.append(from, size);  // cleared: append is the cheapest copy
        field.value.append(from, size);
        if (cut == nullptr) {
            break;
        }
        from = cut + 1;
    }
    m_pos = static_cast<std::size_t>(feed + 1 - m_data);
    ++m_line;
    return true;
}

// Takes a character inside quotes; false once the closing quote is read.
bool Reader::takeQuoted(Field& field, char ch) {
    field.raw += ch;
    if (ch == '"') {
        if (peek() != '"') {
            return false;
        }
        field.raw += static_cast<char>(get());
        field.value += '"';
        return true;
    }
    if (ch == '\n') {
        ++m_line;
    }
    field.value += ch;
    takeRun(field, [](char x) { return x == '"' || x == '\n'; });
    return true;
}

void Reader::RefuseLong(Record& record, std::size_t& count, std::string_view start) {
    constexpr std::size_t kQuoted = 40;
    std::string error = "a line longer than 1 MB, which no table row is: \"";
    error += Printable(start.substr(0, kQuoted), kQuoted);
    error += "…\"";
    count = 0;
    NextField(record, count);
    record.error = std::move(error);
}

void Reader::clipLong(std::string& block, std::size_t& recordStart) {
    block.resize(recordStart + kMostRecordBytes + 1);
    block += '\n';
    skipLine();
    recordStart = block.size();
}

void Reader::skipLine() {
    for (;;) {
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) {
            m_pos = m_end;
            m_eof = true;
            return;
        }
        if (m_pos == m_end) {
            fill();
            if (m_pos == m_end) {
                return;
            }
        }
        const void* feed = std::memchr(m_data + m_pos, '\n', m_end - m_pos);
        if (feed != nullptr) {
            m_pos = static_cast<std::size_t>(static_cast<const char*>(feed) - m_data) + 1;
            ++m_line;
            return;
        }
        m_pos = m_end;
    }
}

std::string Reader::OpenQuote(std::size_t quoteLine) {
    return "a quote opened on line " + std::to_string(quoteLine) + " is not closed";
}

void Reader::unread(std::string_view text) {
    if (m_in == nullptr) {
        // A block in memory: the text is the one just read past.
        m_pos -= text.size();
        return;
    }
    const std::size_t rest = m_end - m_pos;
    std::vector<char> buffer(std::max(m_buffer.size(), text.size() + rest));
    std::copy(text.begin(), text.end(), buffer.begin());
    std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos),
              m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end),
              buffer.begin() + static_cast<std::ptrdiff_t>(text.size()));
    m_buffer.swap(buffer);
    m_data = m_buffer.data();
    m_pos = 0;
    m_end = text.size() + rest;
}

bool Reader::endAtQuoteLine(Record& record, Field& field, std::size_t quoteAt,
                            std::size_t quoteLine) {
    const std::size_t feed = field.raw.find('\n');  // the field's raw text starts at its quote
    if (feed == std::string::npos || quoteAt + feed >= kMostRecordBytes) {
        return false;
    }
    unread(std::string_view(field.raw).substr(feed + 1));
    field.raw.resize(feed);
    // Inside quotes a quote is always doubled, so "" is one.
    field.value.clear();
    for (std::size_t i = 1; i < feed; ++i) {
        field.value += field.raw[i];
        if (field.raw[i] == '"') {
            ++i;
        }
    }
    m_line = quoteLine + 1;
    record.error = OpenQuote(quoteLine);
    return true;
}

bool Reader::cutAtQuoteLine(std::string& block, std::size_t quoteAt, std::size_t quoteLine,
                            std::size_t before) {
    const std::size_t feed = block.find('\n', quoteAt);
    if (feed == std::string::npos || feed >= before) {
        return false;
    }
    unread(std::string_view(block).substr(feed + 1));
    block.resize(feed);
    m_line = quoteLine + 1;
    return true;
}

bool Reader::endLong(std::string& block, std::size_t& recordStart, std::size_t& recordLine) {
    // Where the stream's reader meets the bound: after the record's first
    // kMostRecordBytes + 1 bytes, read by the same rules.
    enum class State { Start, Plain, Quoted } state = State::Start;
    std::size_t quoteAt = 0;
    std::size_t quoteLine = recordLine;
    std::size_t line = recordLine;
    const std::size_t bound = recordStart + kMostRecordBytes + 1;
    for (std::size_t i = recordStart; i < bound; ++i) {
        const char c = block[i];
        if (state == State::Quoted) {
            if (c == '"') {
                const int after =
                    i + 1 < block.size() ? static_cast<unsigned char>(block[i + 1]) : peek();
                if (after == '"') {
                    ++i;
                } else {
                    state = State::Plain;
                }
            } else if (c == '\n') {
                ++line;
            }
        } else if (c == m_dialect.delimiter) {
            state = State::Start;
        } else if (c == '"' && state == State::Start) {
            state = State::Quoted;
            quoteAt = i;
            quoteLine = line;
        } else {
            state = State::Plain;
        }
    }
    if (state == State::Quoted &&
        cutAtQuoteLine(block, quoteAt, quoteLine, recordStart + kMostRecordBytes)) {
        return true;
    }
    clipLong(block, recordStart);
    recordLine = m_line;
    return false;
}

// Reads a line character by character, as quotes let a field hold the
// delimiter, a quote or a line break.
void Reader::readLine(Record& record, std::size_t& count) {
    enum class State { Start, Unquoted, Quoted, AfterQuote };
    const char delimiter = m_dialect.delimiter;
    Field* current = &NextField(record, count);
    State state = State::Start;
    std::size_t taken = 0;  // of the record's fields before the current one
    std::size_t quoteAt = 0;
    std::size_t quoteLine = 0;
    for (;;) {
        Field& field = *current;
        if (taken + field.raw.size() > kMostRecordBytes) {
            if (state == State::Quoted && endAtQuoteLine(record, field, quoteAt, quoteLine)) {
                return;
            }
            // Its start is kept for the message; the rest is not read into
            // fields, and the line's end is found where a line feed stands,
            // quoted or not: a megabyte is no field.
            std::string start;
            for (std::size_t i = 0; i < count && start.size() < 64; ++i) {
                start += (i > 0 ? std::string(1, delimiter) : std::string()) +
                         record.fields[i].raw.substr(0, 64);
            }
            RefuseLong(record, count, start);
            skipLine();
            return;
        }
        const int c = get();
        if (c == EOF) {
            if (state == State::Quoted && !endAtQuoteLine(record, field, quoteAt, quoteLine)) {
                record.error = OpenQuote(quoteLine);
            }
            return;
        }
        const char ch = static_cast<char>(c);
        if (state == State::Quoted) {
            state = takeQuoted(field, ch) ? State::Quoted : State::AfterQuote;
        } else if (ch == '\n' || (ch == '\r' && peek() == '\n')) {
            if (ch == '\r') {
                get();
            }
            ++m_line;
            return;
        } else if (ch == delimiter) {
            taken += field.raw.size() + 1;
            current = &NextField(record, count);
            state = State::Start;
        } else if (ch == '"' && state == State::Start) {
            quoteAt = taken;
            quoteLine = m_line;
            field.raw += ch;
            state = State::Quoted;
        } else {
            // A stray quote or text after a closing quote is kept as it
            // stands rather than thrown away.
            field.raw += ch;
            field.value += ch;
            if (state == State::Start) {
                state = State::Unquoted;
            }
            takeRun(field, [delimiter](char x) {
                return x == delimiter || x == '"' || x == '\n' || x == '\r';
            });
        }
    }
}

void Reader::firstRead() {
    if (m_first) {
        m_first = false;
        detectDialect();
    }
}

bool Reader::next(Record& record) {
    firstRead();
    for (;;) {
        std::size_t count = 0;
        record.error.clear();
        record.line = m_line;
        if (peek() == EOF) {
            record.fields.clear();
            return false;
        }
        if (!splitPlainLine(record, count)) {
            readLine(record, count);
        }
        record.fields.resize(count);
        const bool blank = count == 1 && record.fields[0].raw.empty() && record.error.empty();
        if (!blank) {
            return true;
        }
    }
}

std::size_t Reader::skipPlain(std::size_t i, std::size_t& quote, std::size_t& feed,
                              bool& known) const {
    // Most lines hold no quote: then only their line feed counts, and memchr
    // finds it far quicker than a loop.
    const auto find = [this, i](char c) {
        const void* at = std::memchr(m_data + i, c, m_end - i);
        return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - m_data)
                             : m_end;
    };
    if (!known || quote < i) {
        quote = find('"');
    }
    if (!known || feed < i) {
        feed = find('\n');
    }
    known = true;
    if (feed < quote) {
        return feed;
    }
    // Up to the quote only delimiters count, and only the last character
    // tells whether a field starts at it.
    return quote > i + 1 ? quote - 1 : i;
}

bool Reader::nextBlock(std::string& block, std::size_t& firstLine, std::size_t records) {
    firstRead();
    block.clear();
    firstLine = m_line;
    const char delimiter = m_dialect.delimiter;
    // Where a record ends: a line feed outside quotes. A quote opens a quoted
    // field only at the field's start, as next() has it.
    enum class State { Start, Plain, Quoted } state = State::Start;
    std::size_t taken = 0;
    std::size_t recordStart = 0;  // in `block`
    std::size_t recordLine = m_line;
    std::size_t quoteAt = 0;  // in `block`, of the quote that opened the field
    std::size_t quoteLine = 0;
    while (taken < records) {
        if (m_pos == m_end) {
            fill();
            if (m_pos == m_end) {
                break;
            }
        }
        std::size_t i = m_pos;
        // Where the next quote and line feed are, once looked up.
        std::size_t quote = m_pos;
        std::size_t feed = m_pos;
        bool known = false;
        for (; i < m_end && taken < records; ++i) {
            if (state != State::Quoted) {
                i = skipPlain(i, quote, feed, known);
            }
            const char c = m_data[i];
            if (state == State::Quoted) {
                if (c == '"') {
                    if (i + 1 == m_end && !m_eof) {
                        break;  // is it "" or the end of the field? the next read tells
                    }
                    if (i + 1 < m_end && m_data[i + 1] == '"') {
                        ++i;
                    } else {
                        state = State::Plain;
                    }
                } else if (c == '\n') {
                    ++m_line;
                }
            } else if (c == '\n') {
                ++m_line;
                ++taken;
                state = State::Start;
                recordStart = block.size() + (i + 1 - m_pos);
                recordLine = m_line;
            } else if (c == delimiter) {
                state = State::Start;
            } else if (c == '"' && state == State::Start) {
                state = State::Quoted;
                quoteAt = block.size() + (i - m_pos);
                quoteLine = m_line;
            } else {
                state = State::Plain;
            }
        }
        block.append(m_data + m_pos, i - m_pos);
        m_pos = i;
        if (block.size() - recordStart > kMostRecordBytes) {
            if (endLong(block, recordStart, recordLine)) {
                return true;  // the record refused ends the block
            }
            ++taken;
            state = State::Start;
            continue;
        }
        if (i < m_end && taken < records) {
            fill();  // the quote at the end of the buffer, now with what follows it
        }
    }
    // The input ended inside quotes: the record ends at the quote's line.
    if (state == State::Quoted) {
        cutAtQuoteLine(block, quoteAt, quoteLine, std::string::npos);
    }
    return !block.empty();
}

void AppendField(std::string& out, std::string_view value, char delimiter) {
    // Any of the three delimiters is quoted, not only this file's: in a header
    // an unquoted ";" or tab would change how the file is read back.
    const bool quote = std::any_of(value.begin(), value.end(), [delimiter](char c) {
        return c == delimiter || c == ',' || c == ';' || c == '\t' || c == '"' || c == '\r' ||
               c == '\n';
    });
    if (!quote) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string Printable(std::string_view cell, std::size_t most) {
    const auto a = cell.find_first_not_of(" \t");
    const auto b = cell.find_last_not_of(" \t");
    if (a == std::string_view::npos) {
        return {};
    }
    cell = cell.substr(a, b - a + 1);
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        // A character is its lead byte and the bytes that continue it.
        if ((c & 0xC0) != 0x80 && characters++ == most) {
            out += "… (" + std::to_string(cell.size()) + " bytes)";
            return out;
        }
        if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace korvela::csv
