// A file that is whole or absent.
#include "csv/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace korvela::csv {

WholeFile::WholeFile(std::string path) : m_path(std::move(path)), m_target(m_path) {
    // A link is followed: its target is the file, and the link stays one.
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(m_path.c_str(), nullptr); real != nullptr) {
            m_target = real;
            std::free(real);  // NOLINT(cppcoreguidelines-no-malloc)
        }
    }
    mode_t mode = 0;
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            m_why = "it is a folder";
            m_failed = true;
            return;
        }
        // A device or a FIFO takes the text itself; replacing it would put a
        // file where the system keeps /dev/null or a reader waits.
        m_inPlace = true;
        errno = 0;
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) {
            fail();
        }
        return;
    }
    if (exists && st.st_nlink > 1) {
        m_why = "it has " + std::to_string(st.st_nlink) +
                " hard links, which a new file in its place would part from it";
        m_failed = true;
        return;
    }
    if (exists) {
        mode = st.st_mode & 07777;  // a private result stays private
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = static_cast<mode_t>(0666) & ~mask;
    }
    const std::size_t slash = m_target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // Hidden, so that a folder listing or a glob over the results does not
    // take it for one.
    m_pattern = folder + "." + name + ".korvela-XXXXXX";
    // Where the file system can, the file has no name until it is whole: a
    // run killed outright (SIGKILL, a power cut) then leaves nothing behind.
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (m_fd < 0) {
        std::vector<char> made(m_pattern.begin(), m_pattern.end());
        made.push_back('\0');
        errno = 0;
        m_fd = mkostemp(made.data(), O_CLOEXEC);
        if (m_fd < 0) {
            fail();
            return;
        }
        m_temporary = made.data();
    }
    fchmod(m_fd, mode);
}

bool WholeFile::name() {
    if (!m_temporary.empty()) {
        return true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A free name like mkstemp's, for the instant between link and rename.
        std::vector<char> made(m_pattern.begin(), m_pattern.end());
        made.push_back('\0');
        const int taken = mkostemp(made.data(), O_CLOEXEC);
        if (taken < 0) {
            return false;
        }
        ::close(taken);
        ::unlink(made.data());
        const std::string named = made.data();
        errno = 0;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(m_fd, "", AT_FDCWD, named.c_str(), AT_EMPTY_PATH) == 0) {
            m_temporary = named;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

WholeFile::~WholeFile() {
    if (!m_committed) {
        discard();
    }
}

std::string WholeFile::problem() const {
    std::string said = "cannot write " + m_path;
    if (!m_why.empty()) {
        said += ": ";
        said += m_why;
    } else if (m_error != 0) {
        said += ": ";
        said += std::strerror(m_error);
    }
    return said;
}

bool WholeFile::write(std::string_view text) {
    m_stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return !m_failed && static_cast<bool>(m_stream);
}

bool WholeFile::writeThrough(std::string_view text) {
    if (m_failed || m_fd < 0) {
        return false;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(m_fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail();
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WholeFile::commit() {
    if (m_committed) {
        return true;
    }
    m_stream.flush();
    if (m_inPlace) {
        const bool written = m_buffer.drain() && !m_failed && static_cast<bool>(m_stream);
        const int fd = std::exchange(m_fd, -1);
        if (!written || ::close(fd) != 0) {
            fail();
            return false;
        }
        m_committed = true;
        return true;
    }
    // The data reach the disk before the name does: a crash just after the
    // rename must not leave a whole-looking file of zeros.
    if (!m_buffer.drain() || m_failed || !m_stream || ::fsync(m_fd) != 0 || !name()) {
        if (!m_failed) {
            fail();
        }
        discard();
        return false;
    }
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 || std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        fail();
        discard();
        return false;
    }
    m_committed = true;
    return true;
}

void WholeFile::fail() {
    if (!m_failed) {
        m_failed = true;
        m_error = errno;
    }
}

void WholeFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        std::remove(m_temporary.c_str());
        m_temporary.clear();
    }
}

WholeFile::Buffer::Buffer(WholeFile& file) : m_file(file) {
    setp(m_space.data(), m_space.data() + m_space.size());
}

bool WholeFile::Buffer::drain() {
    const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(m_space.data(), m_space.data() + m_space.size());
    return pending.empty() || m_file.writeThrough(pending);
}

WholeFile::Buffer::int_type WholeFile::Buffer::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize WholeFile::Buffer::xsputn(const char* text, std::streamsize n) {
    // Large pieces (a chunk of rows) go straight to the file.
    if (n >= static_cast<std::streamsize>(m_space.size()) / 2) {
        if (!drain() || !m_file.writeThrough({text, static_cast<std::size_t>(n)})) {
            return 0;
        }
        return n;
    }
    return std::streambuf::xsputn(text, n);
}

int WholeFile::Buffer::sync() {
    return drain() ? 0 : -1;
}

}  // namespace korvela::csv
