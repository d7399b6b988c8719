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
    bool quoted = false;
    bool semicolon = false;
    bool tab = false;
    for (std::size_t i = pos_; i < end_; ++i) {
        const char c = buffer_[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '\n') {
            dialect_.newline = i > pos_ && buffer_[i - 1] == '\r' ? "\r\n" : "\n";
            break;
        } else if (!quoted) {
            semicolon = semicolon || c == ';';
            tab = tab || c == '\t';
        }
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

    for (;;) {
        record.fields.clear();
        record.error.clear();
        record.line = line_;
        if (peek() == EOF) {
            return false;
        }
        record.fields.emplace_back();
        State state = State::Start;
        bool done = false;
        while (!done) {
            Field& field = record.fields.back();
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
                record.fields.emplace_back();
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
        const bool blank = record.fields.size() == 1 && record.fields[0].raw.empty();
        if (!blank) {
            return true;
        }
    }
}

void AppendField(std::string& out, std::string_view value, char delimiter) {
    const bool quote = std::any_of(value.begin(), value.end(), [delimiter](char c) {
        return c == delimiter || c == '"' || c == '\r' || c == '\n';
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
