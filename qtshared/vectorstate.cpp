/*
 * Clears the calling thread's upper AVX halves; on other architectures it does nothing.
 */
#include "qtshared/vectorstate.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void ClearUpperHalves() {
    _mm256_zeroupper();
}

}  // namespace

namespace korvela::qtshared {

void CleanVectorState() {
    // The instruction is illegal on a processor without AVX, so ask first.
    if (__builtin_cpu_supports("avx")) {
        ClearUpperHalves();
    }
}

}  // namespace korvela::qtshared
#else
namespace korvela::qtshared {

void CleanVectorState() {}

}  // namespace korvela::qtshared
#endif
