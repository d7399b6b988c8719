// Whether a file changed under its reader.
#include "csv/readwatch.h"

#include <sys/stat.h>

namespace korvela::csv {

ReadWatch::ReadWatch(const std::string& path) : m_path(path) {
    struct stat st {};
    // A failed stat leaves m_regular false, so torn() stays silent for it too.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        m_regular = true;
        m_size = static_cast<std::uint64_t>(st.st_size);
    }
}

std::string ReadWatch::torn(std::string_view label, std::uint64_t bytesRead,
                            bool endedMidLine) const {
    if (!m_regular) {
        return {};
    }
    struct stat st {};
    const bool there = ::stat(m_path.c_str(), &st) == 0;
    // A file gone by now counts as its size when opened, so its removal alone is not reported.
    const auto now = there ? static_cast<std::uint64_t>(st.st_size) : m_size;
    std::string sizes = " (" + std::to_string(m_size) + " bytes when opened, " +
                        std::to_string(bytesRead) + " read, " + std::to_string(now) + " now)";
    const std::string again = ": the last row read may be torn; read it again once it is whole";
    if (bytesRead < m_size) {
        return std::string(label) + " was cut short while it was read" + sizes + again;
    }
    // Ending inside a line is no proof by itself: 100 bytes when opened, read and now is just a
    // last line without a newline. With 130 read of 100, or 150 there now, a writer was at work.
    if (endedMidLine && (now != bytesRead || m_size != bytesRead)) {
        return std::string(label) + " was written to while it was read, and what was read ends " +
               "inside a line" + sizes + again;
    }
    return {};
}

}  // namespace korvela::csv
