#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include "cycle/result.h"

// How the chemistry's solves run and what they keep between calls; private to
// cycle/.
namespace korvela::cycle::detail {

// The most steps a solve may take; tests lower it to make one fail.
std::uintmax_t SolveSteps();

template <typename T>
struct ResultOf {
    using type = Result<T>;
};
template <typename T>
struct ResultOf<Result<T>> {
    using type = Result<T>;
};

// Runs a calculation on inputs already accepted: a solve that fails is the
// program's own, and is told as such.
template <typename F>
auto Solving(F calculate) -> typename ResultOf<decltype(calculate())>::type {
    try {
        return calculate();
    } catch (const SolveError& e) {
        return Refusal{Refusal::Kind::Solve, e.what()};
    }
}

// Solves g(x) = 0 on [lo, hi] where g changes sign, by TOMS 748, with g's
// values at the ends.
template <typename F>
double SolveBracketed(F g, double lo, double hi, double glo, double ghi) {
    // Rounding can leave an end that is the root itself on the wrong side.
    if ((glo < 0) == (ghi < 0) || glo == 0 || ghi == 0) {
        return std::fabs(glo) < std::fabs(ghi) ? lo : hi;
    }
    const std::uintmax_t limit = SolveSteps();
    std::uintmax_t iterations = limit;
    const auto [a, b] = boost::math::tools::toms748_solve(
        g, lo, hi, glo, ghi, boost::math::tools::eps_tolerance<double>(46), iterations);
    if (iterations >= limit) {
        throw SolveError("the conductivity calculation did not converge");
    }
    return (a + b) / 2;
}
template <typename F>
double SolveBracketed(F g, double lo, double hi) {
    return SolveBracketed(g, lo, hi, g(lo), g(hi));
}

// Solves g(x) = 0 where the pass before found it near `hint`, having moved
// by `moved` from the pass before that: by the secant from there, which
// takes three or four values of g for a root moved by little, while it stays
// within 2 % of the hint; else by TOMS 748 on a bracket of 2 % about the hint
// where g changes sign there, else over the whole bracket `bounds()` gives.
template <typename F, typename Bounds>
double SolveNear(F g, double hint, double moved, Bounds bounds) {
    constexpr double kWidth = 0.02;  // in ln of the unknown
    constexpr int kSecantSteps = 8;
    const double tolerance = std::ldexp(std::fabs(hint), -46);
    double x0 = hint;
    double g0 = g(x0);
    double x1 = hint + std::max(std::fabs(moved) / 8, 1e-9 * std::fabs(hint)) * (g0 > 0 ? -1 : 1);
    double g1 = g(x1);
    for (int step = 0; step < kSecantSteps && g1 != g0; ++step) {
        const double x2 = x1 - g1 * (x1 - x0) / (g1 - g0);
        if (!(std::fabs(x2 - hint) < kWidth)) {
            break;
        }
        if (std::fabs(x2 - x1) <= tolerance || g1 == 0) {
            return x2;
        }
        x0 = x1;
        g0 = g1;
        x1 = x2;
        g1 = g(x1);
    }
    const double glo = g(hint - kWidth);
    const double ghi = g(hint + kWidth);
    if ((glo < 0) != (ghi < 0)) {
        return SolveBracketed(g, hint - kWidth, hint + kWidth, glo, ghi);
    }
    const auto [lo, hi] = bounds();
    return SolveBracketed(g, lo, hi);
}

// What depends on the temperature alone, kept for the temperatures met last:
// a file's rows often share theirs, and those that vary take a few hundred
// values, each of which costs logarithms, powers and exponentials to work out.
// Each thread keeps one; a slot's memory is touched only when a temperature
// first lands there, so a file of one temperature costs a page, not the
// whole table.
template <typename T>
class TemperatureCache {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TemperatureCache() { m_keys.fill(std::numeric_limits<double>::quiet_NaN()); }

    template <typename Make>
    const T& get(double temperatureC, Make make) {
        const std::size_t slot = Slot(temperatureC);
        Stored& stored = m_values[slot];
        if (m_keys[slot] != temperatureC) {
            // Assigning the member begins its life: T's assignment is trivial.
            stored.value = make(temperatureC);
            m_keys[slot] = temperatureC;
        }
        return stored.value;
    }

private:
    // A power of two, indexed by the top bits of a Fibonacci hash.
    static constexpr std::size_t kSlots = 2048;
    static constexpr int kSlotBits = std::countr_zero(kSlots);
    static_assert(std::has_single_bit(kSlots));
    static std::size_t Slot(double t) {
        return static_cast<std::size_t>((std::bit_cast<std::uint64_t>(t) * 0x9E3779B97F4A7C15ULL) >>
                                        (64 - kSlotBits));
    }
    // A slot holds a value only once its key says so: left unconstructed, it
    // is never written before then.
    union Stored {
        Stored() {}  // NOLINT(modernize-use-equals-default): a union's member stays unset
        T value;
    };
    std::array<double, kSlots> m_keys{};
    std::unique_ptr<Stored[]> m_values{new Stored[kSlots]};
};

}  // namespace korvela::cycle::detail
