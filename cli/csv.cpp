#include "cli/csv.h"

#include <algorithm>
#include <cstring>

namespace korvela::csv {

Reader::Reader(std::istream& in) : in_(in) {}

void Reader::fill() {
    if (eof_) {
        return;
    }
    // Keep what is not read yet, so the dialect scan can look at a whole line.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
    end_ += static_cast<std::size_t>(in_.gcount());
    if (end_ < buffer_.size()) {
        eof_ = true;
    }
}

int Reader::peek() {
    if (pos_ == end_) {
        fill();
        if (pos_ == end_) {
            return EOF;
        }
    }
    return static_cast<unsigned char>(buffer_[pos_]);
}

int Reader::get() {
    const int c = peek();
    if (c != EOF) {
        ++pos_;
    }
    return c;
}

void Reader::detectDialect() {
    fill();
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (std::string_view(buffer_.data(), end_).substr(0, kBom.size()) == kBom) {
        pos_ += kBom.size();
        dialect_.byteOrderMark = true;
    }
    // The first record is scanned as the reader would read it with ";", then
    // with a tab: the first that splits it is the delimiter. Scanning by the
    // reader's own rules keeps a stray or quoted delimiter from deciding.
    std::string_view text(buffer_.data() + pos_, end_ - pos_);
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
        dialect_.newline = "\r\n";
    }
    if (semicolon) {
        dialect_.delimiter = ';';
        dialect_.decimalComma = true;
    } else if (tab) {
        dialect_.delimiter = '\t';
    }
}

template <typename Stop>
void Reader::takeRun(Field& field, Stop stop) {
    // Plain characters are taken a run at a time, which is most of the input.
    std::size_t to = pos_;
    while (to < end_ && !stop(buffer_[to])) {
        ++to;
    }
    field.raw.append(buffer_.data() + pos_, to - pos_);
    field.value.append(buffer_.data() + pos_, to - pos_);
    pos_ = to;
}

bool Reader::next(Record& record) {
    if (first_) {
        first_ = false;
        detectDialect();
    }
    const char delimiter = dialect_.delimiter;
    enum class State { Start, Unquoted, Quoted, AfterQuote };

    // Fields are reused from record to record, so their strings keep their
    // storage: reading allocates nothing once the widest record has been met.
    std::size_t count = 0;
    const auto nextField = [&record, &count]() -> Field& {
        if (count == record.fields.size()) {
            record.fields.emplace_back();
        }
        Field& field = record.fields[count++];
        field.raw.clear();
        field.value.clear();
        return field;
    };
    for (;;) {
        count = 0;
        record.error.clear();
        record.line = line_;
        if (peek() == EOF) {
            record.fields.clear();
            return false;
        }
        Field* current = &nextField();
        State state = State::Start;
        bool done = false;
        while (!done) {
            Field& field = *current;
            const int c = get();
            if (c == EOF) {
                if (state == State::Quoted) {
                    record.error = "a quoted field is not closed";
                }
                break;
            }
            const char ch = static_cast<char>(c);
            if (state == State::Quoted) {
                field.raw += ch;
                if (ch == '"') {
                    if (peek() == '"') {
                        field.raw += static_cast<char>(get());
                        field.value += '"';
                    } else {
                        state = State::AfterQuote;
                    }
                } else {
                    if (ch == '\n') {
                        ++line_;
                    }
                    field.value += ch;
                    takeRun(field, [](char x) { return x == '"' || x == '\n'; });
                }
                continue;
            }
            if (ch == '\n' || (ch == '\r' && peek() == '\n')) {
                if (ch == '\r') {
                    get();
                }
                ++line_;
                done = true;
            } else if (ch == delimiter) {
                current = &nextField();
                state = State::Start;
            } else if (ch == '"' && state == State::Start) {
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
        record.fields.resize(count);
        const bool blank = count == 1 && record.fields[0].raw.empty();
        if (!blank) {
            return true;
        }
    }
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

}  // namespace korvela::csv
