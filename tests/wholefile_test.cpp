// A file written whole or not at all: it appears only once complete, an
// abandoned one leaves the earlier file and no temporary one, and one that
// cannot be made says why. And a file read whole: one changed under its
// reader is said to be.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "csv/csv.h"
#include "csv/readwatch.h"
#include "csv/wholefile.h"

namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("korvela-wholefile-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_folder), {}));
    }

    fs::path m_folder;
};

TEST_F(WholeFileTest, AppearsOnlyWhenCommittedWithTheModeOfANewFile) {
    const fs::path path = m_folder / "checked.csv";
    const std::string big(200'000, 'x');  // past the buffer, written through
    {
        korvela::csv::WholeFile file(path.string());
        ASSERT_TRUE(file.opened()) << file.problem();
        file.stream() << "a,b\n";
        ASSERT_TRUE(file.write(big));
        file.stream() << '\n';
        EXPECT_FALSE(fs::exists(path));
        ASSERT_TRUE(file.commit()) << file.problem();
    }
    EXPECT_EQ(read(path), "a,b\n" + big + "\n");
    EXPECT_EQ(entries(), 1u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(0666) & ~mask);
}

TEST_F(WholeFileTest, AnAbandonedFileLeavesTheEarlierOneAndNoTemporary) {
    const fs::path path = m_folder / "checked.csv";
    std::ofstream(path) << "earlier\n";
    {
        korvela::csv::WholeFile file(path.string());
        ASSERT_TRUE(file.opened());
        file.stream() << "half a row";
    }
    EXPECT_EQ(read(path), "earlier\n");
    EXPECT_EQ(entries(), 1u);
    // Killed outright while writing, with no chance to clean up, a writer
    // leaves no temporary file either.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        korvela::csv::WholeFile file(path.string());
        file.write(std::string(1'000'000, 'x'));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read(path), "earlier\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(WholeFileTest, OneThatCannotBeMadeSaysWhy) {
    const fs::path path = m_folder / "none" / "checked.csv";
    korvela::csv::WholeFile file(path.string());
    EXPECT_FALSE(file.opened());
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_EQ(file.problem(), "cannot write " + path.string() + ": No such file or directory");
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.commit());
}

TEST_F(WholeFileTest, AWriteRefusedIsAFailureNotAShortFile) {
    // A limit on the size of files refuses writes past it as a full disk
    // does; the signal that would end the process is ignored meanwhile.
    const fs::path path = m_folder / "checked.csv";
    std::ofstream(path) << "earlier\n";
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool committed = true;
    int error = 0;
    {
        korvela::csv::WholeFile file(path.string());
        if (file.opened()) {
            file.stream() << std::string(100'000, 'x');
            committed = file.commit();
            error = file.error();
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(read(path), "earlier\n");
    EXPECT_EQ(entries(), 1u);
}

// What it replaces is respected: a device is written in place, a link's
// target is written and the link stays, a private file stays private, and a
// file with other hard links is not parted from them.
TEST_F(WholeFileTest, RespectsWhatItReplaces) {
    {
        korvela::csv::WholeFile null("/dev/null");
        ASSERT_TRUE(null.opened()) << null.problem();
        EXPECT_TRUE(null.inPlace());
        null.stream() << "rows\n";
        EXPECT_TRUE(null.commit()) << null.problem();
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
    const fs::path real = m_folder / "real.csv";
    const fs::path link = m_folder / "link.csv";
    std::ofstream(real) << "old\n";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, link);
    {
        korvela::csv::WholeFile file(link.string());
        ASSERT_TRUE(file.opened()) << file.problem();
        file.stream() << "new\n";
        ASSERT_TRUE(file.commit()) << file.problem();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), "new\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const fs::path other = m_folder / "other.csv";
    fs::create_hard_link(real, other);
    {
        korvela::csv::WholeFile file(real.string());
        EXPECT_FALSE(file.opened());
        EXPECT_NE(file.problem().find("has 2 hard links"), std::string::npos) << file.problem();
    }
    EXPECT_EQ(read(other), "new\n");
    korvela::csv::WholeFile folder(m_folder.string());
    EXPECT_FALSE(folder.opened());
    EXPECT_NE(folder.problem().find("it is a folder"), std::string::npos) << folder.problem();
}

// The file as a reader met it: cut short under it, added to in the middle
// of a line, or added to by whole lines (which is no harm: what was read is
// the file as it stood).
TEST_F(WholeFileTest, AFileChangedUnderItsReaderIsSaid) {
    const fs::path path = m_folder / "export.csv";
    std::string rows = "sc,cc\n";
    for (int i = 0; i < 200'000; ++i) {
        rows += "5.1,0.4\n";
    }
    struct Case {
        const char* name;
        std::string text;
        std::size_t cutAfterRecords;  // 0: not cut
        std::string appended;         // once read
        const char* said;             // in the sentence; empty: nothing said
    };
    const Case cases[] = {
        {"cut short", rows, 1000, "", "was cut short while it was read"},
        {"added to mid-line", rows + "5.1,0.", 0, "4\n", "ends inside a line"},
        {"added whole lines", rows, 0, "5.1,0.4\n", ""},
        {"left as it was, no last line feed", rows + "5.1,0.4", 0, "", ""},
    };
    for (const Case& c : cases) {
        { std::ofstream(path, std::ios::binary) << c.text; }
        const korvela::csv::ReadWatch watch(path.string());
        std::ifstream in(path, std::ios::binary);
        korvela::csv::Reader reader(in);
        korvela::csv::Record record;
        for (std::size_t n = 0; reader.next(record); ++n) {
            if (c.cutAfterRecords > 0 && n == c.cutAfterRecords) {
                fs::resize_file(path, c.text.size() / 2);
            }
        }
        if (!c.appended.empty()) {
            std::ofstream(path, std::ios::binary | std::ios::app) << c.appended;
        }
        const std::string torn = watch.torn("export.csv", reader.offset(), reader.endedMidLine());
        if (*c.said == '\0') {
            EXPECT_EQ(torn, "") << c.name;
        } else {
            EXPECT_NE(torn.find(c.said), std::string::npos) << c.name << ": " << torn;
            EXPECT_EQ(torn.rfind("export.csv ", 0), 0u) << torn;
        }
    }
    // What is no regular file cannot be watched.
    EXPECT_EQ(korvela::csv::ReadWatch("/dev/null").torn("/dev/null", 0, true), "");
}

}  // namespace
