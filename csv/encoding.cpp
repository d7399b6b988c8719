// Text in another encoding than UTF-8, read and written through iconv.
#include "csv/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>

#include "csv/csv.h"

namespace korvela::csv {
namespace {

// Sets the size of one read from the source, of convert's output buffer and of EncodedOutput's put
// area: 65536 bytes.
constexpr std::size_t kChunk = std::size_t{1} << 16;
// What the readers look for among the bytes, and must find as ASCII writes it.
constexpr std::string_view kAsciiProbe = "0123456789 \t\r\n;,.:+-/\"ABCXYZabcxyz";

// A conversion, closed with its owner.
class Conversion {
public:
    // The target comes first, as in iconv_open: DecodedInput passes "UTF-8" as `to`, EncodedOutput
    // as `from`.
    Conversion(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Conversion() {
        if (opened()) {
            iconv_close(m_cd);
        }
    }
    // A copy would hold the same descriptor and close it a second time.
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    bool opened() const { return m_cd != reinterpret_cast<iconv_t>(-1); }  // NOLINT
    // Converts what it can of `in`, appending to `out`: the bytes taken, and
    // errno's word for why it stopped short (0 where it took all).
    std::pair<std::size_t, int> convert(std::string_view in, std::string& out) {
        std::array<char, kChunk> buffer{};
        char* from = const_cast<char*>(in.data());  // NOLINT: iconv's signature
        std::size_t left = in.size();
        // iconv itself advances `from`, `left`, `to` and `room`. A full buffer (E2BIG) is no
        // failure: its content is appended and the loop goes on with an empty one. Output made
        // before a real stop is appended too, so `out` matches the bytes reported as taken.
        while (left > 0) {
            char* to = buffer.data();
            std::size_t room = buffer.size();
            const std::size_t done = iconv(m_cd, &from, &left, &to, &room);
            out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                return {in.size() - left, errno};
            }
        }
        return {in.size(), 0};
    }

private:
    iconv_t m_cd;
};

// The name iconv knows an encoding by: as given, or as Python writes it
// ("latin-1" is iconv's "latin1").
std::optional<std::string> IconvName(std::string_view name) {
    std::string given(name);
    std::string joined;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const bool dash = given[i] == '-' || given[i] == '_';
        // A dash or underscore is dropped only between a letter and a digit; elsewhere it stays,
        // as a dash. So "iso_8859_1" becomes "iso8859-1", and "utf-8" becomes "utf8".
        if (dash && i > 0 && i + 1 < given.size() &&
            std::isalpha(static_cast<unsigned char>(given[i - 1])) != 0 &&
            std::isdigit(static_cast<unsigned char>(given[i + 1])) != 0) {
            continue;
        }
        joined += given[i] == '_' ? '-' : given[i];
    }
    for (const std::string& candidate : {given, joined}) {
        // The trial conversion is closed again at the end of this condition. It proves the
        // direction to UTF-8 only, which is why EncodeText checks its own with opened().
        if (!candidate.empty() && Conversion("UTF-8", candidate).opened()) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string Quoted(std::string_view name) {
    return "\"" + Printable(name, 40) + "\"";
}

// Bytes as Python shows them, b'\x81'.
std::string BytesText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "b'";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Quote and backslash go out in hex too, so the closing quote stays unmistakable. The
        // shift needs the unsigned value: 0x81 gives the indexes 8 and 1, where a signed char
        // would give a negative one.
        if (u >= 0x20 && u < 0x7f && c != '\'' && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out + "'";
}

}  // namespace

std::string UnknownEncoding(std::string_view option, std::string_view name) {
    return std::string(option) + ": " + Quoted(name) +
           " is no encoding korvela knows (such as \"utf-8\" or \"cp1252\")";
}

std::string NotAsciiEncoding(std::string_view option, std::string_view name) {
    return std::string(option) + ": " + Quoted(name) +
           " does not write digits and separators as ASCII does, so no export in it can be "
           "read by korvela; save it as UTF-8 or cp1252";
}

std::string EncodingProblem(std::string_view option, std::string_view name) {
    const std::optional<std::string> known = IconvName(name);
    if (!known) {
        return UnknownEncoding(option, name);
    }
    std::string written;
    // The probe must come back byte for byte. UTF-16 fails since it spends two bytes on each of
    // these characters; a conversion that stops counts as the same refusal.
    if (!EncodeText(kAsciiProbe, *known, written) || written != kAsciiProbe) {
        return NotAsciiEncoding(option, name);
    }
    return {};
}

// Appends to `out` without clearing it, and what was converted before a failure stays there.
bool EncodeText(std::string_view text, const std::string& encoding, std::string& out) {
    const std::optional<std::string> known = IconvName(encoding);
    if (!known) {
        return false;
    }
    Conversion conversion(*known, "UTF-8");
    // Any stop counts as failure, also a `text` that ends inside a character (EINVAL).
    return conversion.opened() && conversion.convert(text, out).second == 0;
}

class DecodedInput::Buffer : public std::streambuf {
public:
    Buffer(std::istream& source, const std::string& encoding, std::string sourceName)
        : m_source(source),
          m_name(std::move(sourceName)),
          m_encoding(encoding),
          m_conversion("UTF-8", IconvName(encoding).value_or(encoding)) {}

    const std::string& problem() const { return m_problem; }
    std::uint64_t sourceBytes() const { return m_taken; }

protected:
    // `m_at` equal to the size of `m_out` means that all converted text was handed out. The loop
    // is needed because a chunk may yield no text yet, holding just part of a character. Text
    // before bad bytes is still delivered; the end comes with the next call, so a reader learns of
    // the problem by asking problem() after the end.
    int_type underflow() override {
        while (m_out.size() == m_at && m_problem.empty()) {
            if (!fill()) {
                break;
            }
        }
        if (m_at == m_out.size()) {
            return traits_type::eof();
        }
        // The get area points into `m_out`, which may therefore change only once the reader has
        // used it up.
        setg(m_out.data() + m_at, m_out.data() + m_at, m_out.data() + m_out.size());
        m_at = m_out.size();
        return traits_type::to_int_type(*gptr());
    }

private:
    // Reads and converts a chunk; false at the end of the source.
    bool fill() {
        m_out.clear();
        m_at = 0;
        std::array<char, kChunk> chunk{};
        m_source.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // A short read sets the source's fail state but still counts here. The end shows one call
        // later, when nothing is got.
        const auto got = static_cast<std::size_t>(m_source.gcount());
        // A character cut by the end of the last chunk waits in `m_pending` and is completed by
        // these bytes.
        m_pending.append(chunk.data(), got);
        if (m_pending.empty()) {
            return false;
        }
        const auto [taken, why] = m_conversion.convert(m_pending, m_out);
        const bool ended = got == 0;
        // An incomplete character (EINVAL) is normal while more bytes may follow, and an error
        // only at the end of the source.
        if (why == EILSEQ || (why == EINVAL && ended)) {
            say(taken);
        }
        m_lines += static_cast<std::uint64_t>(std::count(
            m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(taken), '\n'));
        m_taken += taken;
        m_pending.erase(0, taken);
        return !ended || !m_out.empty();
    }

    void say(std::size_t at) {
        const std::uint64_t line =
            m_lines + 1 +
            static_cast<std::uint64_t>(std::count(
                m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        m_problem = m_name + ": line " + std::to_string(line) + " holds " +
                    BytesText(std::string_view(m_pending).substr(at, 1)) + ", which is no " +
                    m_encoding +
                    " text; say the file's encoding with --encoding, such as --encoding cp1252 "
                    "for a Windows export";
    }

    // Held by reference, so the source must outlive this buffer's reads.
    std::istream& m_source;
    std::string m_name;
    std::string m_encoding;
    Conversion m_conversion;
    std::string m_pending;  // source bytes not yet converted
    std::string m_out;
    std::size_t m_at = 0;
    std::uint64_t m_taken = 0;
    std::uint64_t m_lines = 0;
    std::string m_problem;
};

// The header declares `m_buffer` before `m_stream`, so the buffer exists when the stream takes its
// pointer and is destroyed after it.
DecodedInput::DecodedInput(std::istream& source, const std::string& encoding,
                           std::string sourceName)
    : m_buffer(std::make_unique<Buffer>(source, encoding, std::move(sourceName))),
      m_stream(m_buffer.get()) {}

// Defaulted here because unique_ptr needs the complete Buffer to delete it.
DecodedInput::~DecodedInput() = default;

const std::string& DecodedInput::problem() const {
    return m_buffer->problem();
}

std::uint64_t DecodedInput::sourceBytes() const {
    return m_buffer->sourceBytes();
}

class EncodedOutput::Buffer : public std::streambuf {
public:
    Buffer(std::ostream& sink, const std::string& encoding)
        : m_sink(sink),
          m_encoding(encoding),
          m_conversion(IconvName(encoding).value_or(encoding), "UTF-8") {
        // The put area points into `m_held`, so its size stays fixed from here on.
        m_held.resize(kChunk);
        setp(m_held.data(), m_held.data() + m_held.size());
    }

    const std::string& problem() const { return m_problem; }

    bool finish() {
        if (!flushHeld()) {
            return false;
        }
        // No more text can follow now, so a character still incomplete is an error.
        if (!m_pending.empty()) {
            say(0, m_pending);
            return false;
        }
        m_sink.flush();
        return static_cast<bool>(m_sink);
    }

protected:
    // Runs when the put area is full. Flushing resets the area, which makes room for `c`;
    // returning eof makes the stream fail.
    int_type overflow(int_type c) override {
        if (!flushHeld()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return flushHeld() ? 0 : -1; }

private:
    bool flushHeld() {
        // After a problem nothing more is written, so the sink ends just before the refused
        // character.
        if (!m_problem.empty()) {
            return false;
        }
        m_pending.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(m_held.data(), m_held.data() + m_held.size());
        std::string out;
        const auto [taken, why] = m_conversion.convert(m_pending, out);
        m_sink.write(out.data(), static_cast<std::streamsize>(out.size()));
        // EINVAL passes: the cut character stays in `m_pending` until the next flush, or until
        // finish() refuses it.
        if (why == EILSEQ) {
            say(taken, m_pending);
            return false;
        }
        m_lines += static_cast<std::uint64_t>(std::count(
            m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(taken), '\n'));
        m_pending.erase(0, taken);
        return static_cast<bool>(m_sink);
    }

    void say(std::size_t at, const std::string& text) {
        // Takes in the UTF-8 continuation bytes (10xxxxxx) to quote a whole character: for the
        // euro sign, E2 82 AC, `end` becomes `at` + 3.
        std::size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        const std::uint64_t line =
            m_lines + 1 +
            static_cast<std::uint64_t>(
                std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        m_problem = "\"" + text.substr(at, end - at) + "\" on line " + std::to_string(line) +
                    " of the output cannot be written in " + m_encoding;
    }

    std::ostream& m_sink;
    std::string m_encoding;
    Conversion m_conversion;
    std::string m_held;
    std::string m_pending;  // UTF-8 not yet written: a character cut by the buffer's end
    std::uint64_t m_lines = 0;
    std::string m_problem;
};

EncodedOutput::EncodedOutput(std::ostream& sink, const std::string& encoding)
    : m_buffer(std::make_unique<Buffer>(sink, encoding)), m_stream(m_buffer.get()) {}

EncodedOutput::~EncodedOutput() = default;

// Must be called before destruction, which writes nothing of what is held. Flushing through the
// stream first lets a failure show in stream()'s state too; the second flush then finds at most a
// cut character.
bool EncodedOutput::finish() {
    m_stream.flush();
    return m_buffer->finish();
}

const std::string& EncodedOutput::problem() const {
    return m_buffer->problem();
}

}  // namespace korvela::csv
