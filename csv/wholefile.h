#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// A file that is whole or absent: written beside it without a name (or,
// where the file system has no such files, under a hidden temporary one),
// flushed to the disk, named and renamed over it only once complete, so
// that an interrupted run, a full disk or a refused header leaves no half
// file, and an earlier file of that name stands until the new one is whole.
// It respects what it replaces: a link is followed and its target written, a
// file keeps its mode (a new one gets the umask's), a file with other hard
// links is refused rather than split from them, and what is no regular file
// (a device such as /dev/null, a FIFO) is written in place, never replaced.
// The command and Python write their results through it; the windows use
// Qt's QSaveFile, which does the same.
namespace korvela::csv {

class WholeFile {
public:
    // Makes the temporary file; opened() is false, with error() saying why,
    // where it cannot be made (no such folder, no right to write there).
    explicit WholeFile(std::string path);
    // Removes the temporary file unless commit() succeeded.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool opened() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    // The system's reason (an errno) for the first failure; 0 for none, or a
    // failure the system gave no reason for.
    int error() const { return m_error; }
    // Why the file could not be made or written, for people: "cannot write
    // PATH: No space left on device".
    std::string problem() const;
    // Whether it is written in place: no regular file is there to replace.
    bool inPlace() const { return m_inPlace; }

    // Appends `text`; false once anything failed.
    bool write(std::string_view text);
    // The same through a stream, for writers of streams.
    std::ostream& stream() { return m_stream; }

    // Writes what is buffered, flushes it to the disk and renames the file
    // into place; false where any of it failed, and the temporary file is
    // gone.
    bool commit();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(WholeFile& file);
        bool drain();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize n) override;
        int sync() override;

    private:
        WholeFile& m_file;
        std::array<char, 1 << 16> m_space{};
    };

    bool writeThrough(std::string_view text);
    // Gives the finished file, made without a name, its temporary one.
    bool name();
    void fail();
    void discard();

    std::string m_path;
    std::string m_target;     // the file written: the path, or where its link leads
    std::string m_pattern;    // of the temporary name
    std::string m_temporary;  // empty while the file has no name
    std::string m_why;        // a reason of our own, where the system gave none
    bool m_inPlace = false;
    int m_fd = -1;
    int m_error = 0;
    bool m_failed = false;
    bool m_committed = false;
    Buffer m_buffer{*this};
    std::ostream m_stream{&m_buffer};
};

}  // namespace korvela::csv
