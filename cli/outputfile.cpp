/*
 * Creates a hidden temporary file, hands out a stream onto it and moves it to its final name on
 * commit. m_committed is set only after the rename succeeds, so the destructor also cleans up
 * after a failed commit.
 */
#include "cli/outputfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace korvela::cli {

OutputFile::OutputFile(const std::string& path) : m_path(path) {
    // The temporary file shares the target's folder because rename cannot cross filesystems. A
    // bare name has no parent path, so "." stands in.
    const std::filesystem::path folder =
        m_path.has_parent_path() ? m_path.parent_path() : std::filesystem::path(".");
    std::string pattern =
        (folder / ("." + m_path.filename().string() + ".korvela-XXXXXX")).string();
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    // mkstemp makes the file for its owner alone; the results get the mode
    // any new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, static_cast<mode_t>(0666) & ~mask);
    close(fd);
    m_temporary = name.data();
    m_out.open(m_temporary, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        // A throwing constructor never reaches the destructor, so the file is removed here.
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
        throw std::runtime_error("cannot write " + path);
    }
}

OutputFile::~OutputFile() {
    if (!m_committed) {
        m_out.close();
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
}

bool OutputFile::commit(std::string& error) {
    m_out.flush();
    const bool written = static_cast<bool>(m_out);
    m_out.close();
    if (!written || m_out.fail()) {
        error = "could not write " + m_path.string();
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(m_temporary, m_path, renamed);
    if (renamed) {
        error = "could not write " + m_path.string() + ": " + renamed.message();
        return false;
    }
    m_committed = true;
    return true;
}

}  // namespace korvela::cli
