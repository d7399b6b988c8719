#include <benchmark/benchmark.h>

#include "calc/execute.h"
#include "calc/sample.h"

namespace {

using korvela::Species;
using korvela::TextBuffer;

// What one "Execute" costs a user: three Saves and the solve, from a fresh
// state, for a typical water-steam cycle sample.
void BM_SaveAndExecute(benchmark::State& bench) {
    for (auto _ : bench) {
        korvela::SampleState state;
        TextBuffer nh3("1000");
        TextBuffer n2h4("100");
        TextBuffer co2("1000");
        TextBuffer nh3Echo, n2h4Echo, co2Echo, result, ph;
        korvela::SaveSpecies(state, Species::NH3, nh3, nh3Echo, result);
        korvela::SaveSpecies(state, Species::N2H4, n2h4, n2h4Echo, result);
        korvela::SaveSpecies(state, Species::CO2, co2, co2Echo, result);
        korvela::ExecuteCalculation(state, nh3, n2h4, co2, result, ph);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_SaveAndExecute);

}  // namespace
