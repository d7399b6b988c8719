#pragma once

#include <charconv>
#include <string>
#include <system_error>

// How the chemistry writes a figure in a refusal, and compares two figures
// worked out from solutions; private to cycle/.
namespace korvela::cycle::detail {

// Six significant digits: "6.4455", "2.5e+08".
inline std::string FigureText(double value) {
    char buffer[32];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// A value refused for its range, with every digit it has, so that the text
// shows why: "2.50000000001e+08 ppb is outside 0 to 2.5E8", never the
// "2.5e+08" of six digits, which is inside.
inline std::string RefusedText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Whether `a` is below `b` by more than the last digits: two figures may come
// from solutions that differ in their last bits, and pure water read back from
// its own figure is pure water.
inline bool ClearlyBelow(double a, double b) {
    return a < b * (1 - 1e-9);
}

}  // namespace korvela::cycle::detail
