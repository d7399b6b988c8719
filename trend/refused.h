#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rows a check refused, by what was wrong with them, for a list a
// chemist reads: a reason's figures differ from row to row ("measured pH
// 14.5 is outside 0 to 14", "… -3 …"), so rows are grouped by its words.
namespace korvela::trend {

// A reason with its figures and quoted cells as "…": "measured pH … is
// outside … to …". Names that hold digits ("so4_ppb", "10LAB01CQ001") stay.
std::string ReasonPattern(std::string_view reason);

struct RefusedRow {
    double time = 0;  // seconds since 1970 UTC
    std::string reason;
};

struct RefusedGroup {
    std::string pattern;
    std::uint64_t count = 0;       // every row refused so
    std::vector<RefusedRow> rows;  // those listed, in time order
};

struct RefusedRows {
    std::vector<RefusedGroup> groups;  // the most rows first
    std::uint64_t total = 0;
    std::uint64_t listed = 0;  // at most kListed: a broken column refuses millions
    static constexpr std::size_t kListed = 10000;
};

// Collects the refused rows as a file is read: each row's place among the
// rows kept and its reason; their times are known once every row is read.
class RefusedCollector {
public:
    void add(std::size_t place, std::string_view reason);
    // The groups, each listed row at `times[place]`; a row whose time is NaN
    // (no date after all) is left out.
    RefusedRows take(const std::vector<double>& times);

private:
    struct Listed {
        std::size_t place;
        std::string reason;
        std::string pattern;
    };
    std::vector<Listed> m_listed;
    std::unordered_map<std::string, std::uint64_t> m_counts;
    std::uint64_t m_total = 0;
};

}  // namespace korvela::trend
