#pragma once

#include <stdexcept>

#include "calc/sample.h"

namespace korvela {

// The solver met its step bound without converging.
class ConvergenceFailure : public std::runtime_error {
public:
    ConvergenceFailure() : std::runtime_error("pH calculation did not converge") {}
};

struct BalanceValue {
    Extended f = 0;           // the charge balance times h*P*Q*R: a polynomial in h
    Extended derivative = 0;  // its exact derivative with respect to h
};

// f(h) and f'(h) for scaled concentrations of ammonia, hydrazine and carbon
// dioxide. Each term is summed in a fixed order so results are reproducible
// to the last bit.
BalanceValue ChargeBalance(Extended h, Extended nh3, Extended n2h4, Extended co2);

inline constexpr int kMaxSolverSteps = 1000;

// Finds the one positive root of the charge balance by safeguarded Newton
// steps, starting from state.hydrogen (1.0 when that is not positive), and
// leaves each completed step in state.hydrogen. Returns the number of steps.
// Throws ArithmeticFault on a fault and ConvergenceFailure after maxSteps;
// either way state.hydrogen keeps the last completed step.
int HydrogenSolver(SampleState& state, int maxSteps = kMaxSolverSteps);

}  // namespace korvela
