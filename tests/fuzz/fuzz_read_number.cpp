// ReadNumber on arbitrary bytes. Every text that is wholly a number must read
// back, after FormatFixed with 17 decimals, to within the precision FormatFixed
// keeps: 17 decimals below 10, 18 or 19 significant digits above.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/numtext.h"

using korvela::Extended;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const korvela::ReadResult read = korvela::ReadNumber(text);
    if (read.stop > text.size() || !std::isfinite(read.value)) {
        std::abort();
    }
    if (read.ec == std::errc::invalid_argument && read.value != 0) {
        std::abort();
    }
    if (!korvela::IsWholeNumber(text, read)) {
        return 0;
    }
    // Beyond 1e27 the digit-by-digit reading of a long text is itself inexact.
    const Extended v = read.value;
    if (std::fabs(v) > 1e27L) {
        return 0;
    }
    const std::string printed = korvela::FormatFixed(v, 0, 17);
    const korvela::ReadResult back = korvela::ReadNumber(printed);
    const Extended tolerance = 1e-17L * std::fmax(std::fabs(v), 1);
    if (!korvela::IsWholeNumber(printed, back) || std::fabs(back.value - v) > tolerance) {
        std::fprintf(stderr, "%.21Lg printed as %s reads back as %.21Lg\n", v, printed.c_str(),
                     back.value);
        std::abort();
    }
    return 0;
}
