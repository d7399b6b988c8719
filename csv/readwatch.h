#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whether a file changed under its reader: cut short while it was read, or
// grown by a writer in the middle of a line. Rows read from it may then be
// torn, and a result made of them would pass for a whole one. A file that
// only grew by whole lines was read as it stood when opened, which is fine.
namespace korvela::csv {

class ReadWatch {
public:
    // Notes the file as it is now; what is no regular file (a pipe, a
    // terminal) cannot be watched and is never said to have changed.
    explicit ReadWatch(const std::string& path);

    // Empty when the `bytesRead` taken from the file are whole rows of it;
    // else a sentence for people, naming the file as `label`, saying how it
    // changed.
    std::string torn(std::string_view label, std::uint64_t bytesRead, bool endedMidLine) const;

private:
    std::string m_path;
    bool m_regular = false;
    std::uint64_t m_size = 0;
};

}  // namespace korvela::csv
