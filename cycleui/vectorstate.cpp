/*
 * Zeroes the upper halves of the YMM registers where the processor has AVX; elsewhere does
 * nothing.
 */
#include "cycleui/vectorstate.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// The attribute allows the AVX instruction in a build for plain x86-64, hence the check at run
// time.
__attribute__((target("avx"))) void ClearUpperHalves() {
    _mm256_zeroupper();
}

}  // namespace

void CleanVectorState() {
    if (__builtin_cpu_supports("avx")) {
        ClearUpperHalves();
    }
}
#else
void CleanVectorState() {}
#endif
