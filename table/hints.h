#pragma once

#include <string>
#include <string_view>

// How a front end lets its user say a setting, named in the sentences that
// ask for one: the command's options, Python's keywords, a window's menu.
// The sentences are the library's; only these names are the front end's.
namespace korvela::table {

struct Hints {
    std::string_view temperature = "--temperature";
    std::string_view decimal = "--decimal";
    // Both decimal signs, as the user says one or the other.
    std::string_view decimalSigns = "--decimal , or --decimal .";
    std::string_view compensation = "--compensation";
    // How a quantity is read from a column named otherwise.
    std::string_view columns = "--column NAME=HEADER";
};
inline constexpr Hints kCommandHints{};
inline constexpr Hints kPythonHints{.temperature = "temperature=",
                                    .decimal = "decimal=",
                                    .decimalSigns = "decimal=\",\" or decimal=\".\"",
                                    .compensation = "compensation=",
                                    .columns = "columns={NAME: HEADER}"};

// What the cells showed of the decimal sign (`finding`), with how the user
// says which.
inline std::string AskDecimal(std::string_view finding, const Hints& hints) {
    std::string asked(finding);
    asked += "; say which with ";
    asked += hints.decimalSigns;
    return asked;
}

}  // namespace korvela::table
