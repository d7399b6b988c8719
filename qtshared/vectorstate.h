#pragma once

// Some library a GUI loads leaves the upper halves of the AVX registers in
// use, and a thread starts with the state of the one that made it. Every
// plain SSE instruction then waits on them, so the chemistry ran three times
// slower in the windows than in korvela-calc. Call this on a thread before
// heavy arithmetic, and before it starts other threads.
namespace korvela::qtshared {

void CleanVectorState();

}  // namespace korvela::qtshared
