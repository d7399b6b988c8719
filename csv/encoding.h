#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// Files in another encoding than UTF-8 (a Windows export's cp1252), read as
// UTF-8 and written back in their own, through iconv. The readers look for
// separators, signs and digits among bytes, so only an encoding that writes
// those as ASCII does is taken; bytes that are no text of it are refused,
// never replaced: a header read as "Leitf?higkeit" names no column asked for.
namespace korvela::csv {

// The sentences that refuse an encoding, `option` naming where it was given
// ("--encoding", "encoding"): one unknown, and one whose digits and
// separators are not ASCII's (UTF-16).
std::string UnknownEncoding(std::string_view option, std::string_view name);
std::string NotAsciiEncoding(std::string_view option, std::string_view name);

// Why `name` is no encoding a file can be read in (one of the sentences
// above), or empty where it is one.
std::string EncodingProblem(std::string_view option, std::string_view name);

// `text`, UTF-8, in the encoding; false where a character has no place in it.
bool EncodeText(std::string_view text, const std::string& encoding, std::string& out);

// A stream of the bytes of `source`, which are text in `encoding`, as UTF-8.
// At bytes that are no text of it the stream ends and `problem()` says
// where, quoting them; `sourceBytes()` counts the bytes taken from `source`.
class DecodedInput {
public:
    DecodedInput(std::istream& source, const std::string& encoding, std::string sourceName);
    ~DecodedInput();
    DecodedInput(const DecodedInput&) = delete;
    DecodedInput& operator=(const DecodedInput&) = delete;

    std::istream& stream() { return m_stream; }
    const std::string& problem() const;
    std::uint64_t sourceBytes() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
    std::istream m_stream;
};

// A stream that writes its UTF-8 to `sink` in `encoding`. A character the
// encoding has no place for stops the writing (the stream fails) and
// `problem()` says which, and on which line; `finish()` writes what is held
// and says whether everything was written.
class EncodedOutput {
public:
    EncodedOutput(std::ostream& sink, const std::string& encoding);
    ~EncodedOutput();
    EncodedOutput(const EncodedOutput&) = delete;
    EncodedOutput& operator=(const EncodedOutput&) = delete;

    std::ostream& stream() { return m_stream; }
    bool finish();
    const std::string& problem() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
    std::ostream m_stream;
};

}  // namespace korvela::csv
