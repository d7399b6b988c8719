#include "calc/fpfault.h"

#include <cfenv>
#include <cmath>

namespace korvela {

void ClearFaults() noexcept {
    std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void ThrowIfFaulted(std::initializer_list<Extended> results) {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    // An infinity from a division by zero or an overflow often goes on to an
    // invalid operation (inf - inf); the cause is the fault to report.
    if ((raised & FE_DIVBYZERO) != 0) {
        throw ArithmeticFault(kDivisionByZero);
    }
    if ((raised & FE_OVERFLOW) != 0) {
        throw ArithmeticFault(kOverflow);
    }
    if ((raised & FE_INVALID) != 0) {
        throw ArithmeticFault(kInvalidOperation);
    }
    for (const Extended r : results) {
        if (!std::isfinite(r)) {
            throw ArithmeticFault(kInvalidOperation);
        }
    }
}

}  // namespace korvela
