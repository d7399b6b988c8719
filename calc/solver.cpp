#include "calc/solver.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "calc/fpfault.h"

namespace korvela {
namespace {

// Equilibrium constants at 25 °C, in the scaled units of the concentrations (a
// hundred times mol/L, so the ion product of water is 1.008e-14 * 100^2):
// KbNH3 = 1.76e-3, KbN2H4 = 9.8e-5, Kw = 1.008e-10, K1CO2 = 4.45e-5,
// K2CO2 = 4.69e-9. With P = KbN2H4*h + Kw, Q = KbNH3*h + Kw and
// R = h^2 + K1CO2*h + K1CO2*K2CO2 the charge balance multiplied by h*P*Q*R is
//   f = A + N*B + Z*G - D - C*E
// with A = h^2*P*Q*R, B = KbNH3*h^2*P*R, G = KbN2H4*h^2*Q*R, D = Kw*P*Q*R and
// E = h*(K1CO2*h + 2*K1CO2*K2CO2)*P*Q.
//
// The tables hold the terms of each product as it multiplies out, P's terms
// outermost and R's innermost, highest power first, not merged. Each
// coefficient is the exact decimal product of the constants, rounded once by
// the compiler when it reads the literal.
struct Term {
    Extended coef;
    int power;
};

// One line per choice of the outer factors' terms.
// clang-format off
constexpr std::array<Term, 12> kA{{
    {1.7248e-7L, 6}, {7.67536e-12L, 5}, {3.59974384e-20L, 4},
    {9.8784e-15L, 5}, {4.395888e-19L, 4}, {2.061671472e-27L, 3},
    {1.77408e-13L, 5}, {7.894656e-18L, 4}, {3.702593664e-26L, 3},
    {1.016064e-20L, 4}, {4.5214848e-25L, 3}, {2.1205763712e-33L, 2},
}};
constexpr std::array<Term, 12> kAPrime{{
    {1.03488e-6L, 5}, {3.83768e-11L, 4}, {1.439897536e-19L, 3},
    {4.9392e-14L, 4}, {1.7583552e-18L, 3}, {6.185014416e-27L, 2},
    {8.8704e-13L, 4}, {3.1578624e-17L, 3}, {1.1107780992e-25L, 2},
    {4.064256e-20L, 3}, {1.35644544e-24L, 2}, {4.2411527424e-33L, 1},
}};
constexpr std::array<Term, 6> kB{{
    {1.7248e-7L, 5}, {7.67536e-12L, 4}, {3.59974384e-20L, 3},
    {1.77408e-13L, 4}, {7.894656e-18L, 3}, {3.702593664e-26L, 2},
}};
constexpr std::array<Term, 6> kBPrime{{
    {8.624e-7L, 4}, {3.070144e-11L, 3}, {1.079923152e-19L, 2},
    {7.09632e-13L, 3}, {2.3683968e-17L, 2}, {7.405187328e-26L, 1},
}};
constexpr std::array<Term, 6> kG{{
    {1.7248e-7L, 5}, {7.67536e-12L, 4}, {3.59974384e-20L, 3},
    {9.8784e-15L, 4}, {4.395888e-19L, 3}, {2.061671472e-27L, 2},
}};
constexpr std::array<Term, 6> kGPrime{{
    {8.624e-7L, 4}, {3.070144e-11L, 3}, {1.079923152e-19L, 2},
    {3.95136e-14L, 3}, {1.3187664e-18L, 2}, {4.123342944e-27L, 1},
}};
constexpr std::array<Term, 12> kD{{
    {1.7385984e-17L, 4}, {7.73676288e-22L, 3}, {3.62854179072e-30L, 2},
    {9.9574272e-25L, 3}, {4.431055104e-29L, 2}, {2.078164843776e-37L, 1},
    {1.78827264e-23L, 3}, {7.957813248e-28L, 2}, {3.732214413312e-36L, 1},
    {1.024192512e-30L, 2}, {4.5576566784e-35L, 1}, {2.1375409821696e-43L, 0},
}};
constexpr std::array<Term, 11> kDPrime{{
    {6.9543936e-17L, 3}, {2.321028864e-21L, 2}, {7.25708358144e-30L, 1},
    {2.98722816e-24L, 2}, {8.862110208e-29L, 1}, {2.078164843776e-37L, 0},
    {5.36481792e-23L, 2}, {1.5915626496e-27L, 1}, {3.732214413312e-36L, 0},
    {2.048385024e-30L, 1}, {4.5576566784e-35L, 0},
}};
constexpr std::array<Term, 8> kE{{
    {7.67536e-12L, 4}, {7.19948768e-20L, 3},
    {4.395888e-19L, 3}, {4.123342944e-27L, 2},
    {7.894656e-18L, 3}, {7.405187328e-26L, 2},
    {4.5214848e-25L, 2}, {4.2411527424e-33L, 1},
}};
constexpr std::array<Term, 8> kEPrime{{
    {3.070144e-11L, 3}, {2.159846304e-19L, 2},
    {1.3187664e-18L, 2}, {8.246685888e-27L, 1},
    {2.3683968e-17L, 2}, {1.4810374656e-25L, 1},
    {9.0429696e-25L, 1}, {4.2411527424e-33L, 0},
}};
// clang-format on

// coef * h^Power, multiplying by h once per power, unrolled at compile time.
template <int Power>
Extended TimesPower(Extended coef, Extended h) {
    if constexpr (Power == 0) {
        return coef;
    } else {
        return TimesPower<Power - 1>(coef * h, h);
    }
}

// Sums coef * h^power * weight term by term from the left, multiplying by the
// weight (a concentration, or 1) last.
template <const auto& Terms, std::size_t... I>
Extended SumTerms(Extended h, Extended weight, std::index_sequence<I...> /*unused*/) {
    Extended sum = 0;
    ((sum += TimesPower<Terms[I].power>(Terms[I].coef, h) * weight), ...);
    return sum;
}

template <const auto& Terms>
Extended SumTerms(Extended h, Extended weight = 1) {
    return SumTerms<Terms>(h, weight, std::make_index_sequence<Terms.size()>());
}

// Stop when a step is no longer than this fraction of the estimate.
constexpr Extended kRelativeTolerance = 1e-10L;
constexpr Extended kMaxReach = 1e64L;

}  // namespace

BalanceValue ChargeBalance(Extended h, Extended nh3, Extended n2h4, Extended co2) {
    BalanceValue v;
    v.f = (((SumTerms<kA>(h) + SumTerms<kB>(h, nh3)) + SumTerms<kG>(h, n2h4)) - SumTerms<kD>(h)) -
          SumTerms<kE>(h, co2);
    v.derivative =
        (((SumTerms<kAPrime>(h) + SumTerms<kBPrime>(h, nh3)) + SumTerms<kGPrime>(h, n2h4)) -
         SumTerms<kDPrime>(h)) -
        SumTerms<kEPrime>(h, co2);
    return v;
}

int HydrogenSolver(SampleState& state, int maxSteps) {
    const Extended nh3 = state.nh3.concentration;
    const Extended n2h4 = state.n2h4.concentration;
    const Extended co2 = state.co2.concentration;
    Extended h = state.hydrogen > 0 ? state.hydrogen : 1;

    // For h > 0 the sign of f tells on which side of the root h lies, so the
    // iterates narrow a bracket (below, above). 0 and infinity stand for an end
    // not yet found.
    Extended below = 0;
    Extended above = std::numeric_limits<Extended>::infinity();
    // Relative size of the last Newton step proposed, taken or not.
    Extended lastNewton = std::numeric_limits<Extended>::infinity();
    // The factor of a step toward an open end; it squares with each such step
    // so that even a start hundreds of decades off comes back in a few dozen.
    Extended reach = 10;

    for (int step = 1; step <= maxSteps; ++step) {
        const Extended old = h;
        ClearFaults();
        Pin(h);
        BalanceValue b = ChargeBalance(h, nh3, n2h4, co2);
        ThrowIfFaulted({b.f, b.derivative});
        // Nothing below may be scheduled before the check: the Newton
        // quotient may overflow harmlessly.
        Pin(b.f, b.derivative);

        if (b.f > 0) {
            above = std::fmin(above, old);
        } else if (b.f < 0) {
            below = std::fmax(below, old);
        }

        // A zero derivative or an overflowing quotient just makes the Newton
        // step unusable; the bisection below takes over.
        Extended next = std::numeric_limits<Extended>::quiet_NaN();
        if (b.f == 0) {
            next = old;
        } else if (b.derivative != 0) {
            next = old - b.f / b.derivative;
        }
        // Test the stop first: at the root a step below rounding may fall just
        // outside the bracket and must still end the run.
        const bool newtonConverged = next > 0 && std::fabs(next - old) <= kRelativeTolerance * next;
        if (!newtonConverged) {
            // An open upper end allows at most a tenfold rise, which keeps h^6
            // far from overflow.
            const Extended upper = std::isinf(above) ? below * 10 : above;
            const bool inside = next > below && next < upper;
            // Far above the root f behaves like h^6 and Newton creeps down by
            // a sixth per step: a proposal not half the size of the one before,
            // relative to h, is a sign of that and is replaced.
            const Extended proposed = std::fabs(next - old) / old;
            const bool fastEnough = proposed * 2 <= lastNewton;
            if (!std::isnan(proposed)) {
                lastNewton = proposed;
            }
            if (!inside || !fastEnough) {
                if (below > 0 && !std::isinf(above)) {
                    next = std::sqrt(below) * std::sqrt(above);
                } else {
                    // Rising stops squaring at 1, above any root the accepted
                    // amounts give, so h^6 stays far from overflow.
                    next = below > 0 ? std::fmin(below * reach, std::fmax(below * 10, 1))
                                     : above / reach;
                    reach = std::fmin(reach * reach, kMaxReach);
                }
            }
        }
        const Extended taken = std::fabs(next - old);
        h = next;
        state.hydrogen = h;
        if (taken <= kRelativeTolerance * h) {
            return step;
        }
    }
    throw ConvergenceFailure();
}

}  // namespace korvela
