#pragma once

#include <cstddef>
#include <string_view>

// The rule by which a number's one separator may as well be a thousands
// separator as a decimal sign, for the window's boxes and for plant data
// alike. Header-only and of the standard library, so that the calculation
// core keeps no other dependence.
namespace korvela {

// Whether `number` (a sign and blanks already gone), whose one separator is
// at `at`, reads as thousands: one to three digits that are not a lone 0, the
// separator and exactly three digits, nothing else. "1,000", "25.000" and
// "250,000" do; "0,125", "1,5" and "1000,5" do not.
constexpr bool LooksLikeThousands(std::string_view number, std::size_t at) noexcept {
    if (at == 0 || at > 3 || number.size() != at + 4 || (at == 1 && number[0] == '0')) {
        return false;
    }
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (i != at && !(number[i] >= '0' && number[i] <= '9')) {
            return false;
        }
    }
    return true;
}

static_assert(LooksLikeThousands("1,000", 1) && LooksLikeThousands("250.000", 3));
static_assert(!LooksLikeThousands("0,125", 1) && !LooksLikeThousands("1000,5", 4));

}  // namespace korvela
