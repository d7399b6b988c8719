#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// A results file that is whole or absent: written under a temporary name
// beside it and renamed over it only when the run has finished, so that an
// interrupted run, a full disk or a refused header leaves no half file, and
// an earlier file of that name stands until the new one is whole.
namespace korvela::cli {

class OutputFile {
public:
    // Throws std::runtime_error naming the file where the temporary one
    // cannot be made (no such folder, no right to write there).
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return m_out; }
    // Flushes and renames the file into place; false (with `error` saying
    // why) where writing or renaming failed, and the temporary file is gone.
    bool commit(std::string& error);

private:
    std::filesystem::path m_path;
    std::filesystem::path m_temporary;
    std::ofstream m_out;
    bool m_committed = false;
};

}  // namespace korvela::cli
