#pragma once

#include <initializer_list>
#include <limits>
#include <stdexcept>

namespace korvela {

// Every amount, concentration and pH is an extended real: the x87 80-bit format.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "korvela needs long double to be the 80-bit extended format (64-bit significand); "
              "build it with GCC or Clang for x86-64");

// An invalid operation, a division by zero or an overflow met during a command.
// The message is the text the user sees.
class ArithmeticFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";

// The flag calls live in their own translation unit: GCC does not model the
// floating-point status as state, so only an opaque call keeps the arithmetic
// they bracket from being moved across them.
void ClearFaults() noexcept;

// Throws the ArithmeticFault for a division by zero, overflow or invalid
// operation (in that order of precedence) raised since ClearFaults(). A non-finite result without a
// flag (a NaN or infinity that came in as an operand) counts as an invalid operation.
void ThrowIfFaulted(std::initializer_list<Extended> results);

// Forces each value through memory at this point, so that work on it can move
// neither before an earlier nor after a later call to the functions above.
template <typename T>
inline void Pin(T& value) noexcept {
    asm volatile("" : "+m"(value)::"memory");
}

template <typename T, typename... More>
inline void Pin(T& value, More&... more) noexcept {
    Pin(value);
    Pin(more...);
}

}  // namespace korvela
