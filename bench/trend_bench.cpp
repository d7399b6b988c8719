// Per-pixel decimation of a year of minute data, as a trend view redraws it
// after a zoom or a pan: the whole year, and a tenth of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "trend/decimate.h"

namespace {

struct Year {
    std::vector<double> times;
    std::vector<double> values;
    Year() {
        constexpr int kMinutes = 525600;
        for (int i = 0; i < kMinutes; ++i) {
            times.push_back(60.0 * i);
            values.push_back(i % 10000 < 30 ? NAN : 9.3 + 0.1 * std::sin(i * 1e-3));
        }
    }
};

const Year& Data() {
    static const Year year;
    return year;
}

void Decimation(benchmark::State& state) {
    const Year& year = Data();
    const double span = year.times.back() * static_cast<double>(state.range(0)) / 100;
    const double gap = korvela::trend::GapStep(year.times);
    for (auto _ : state) {
        auto columns = korvela::trend::Decimate(year.times, year.values, 0, span, 1920, gap);
        benchmark::DoNotOptimize(columns.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(year.times.size()) *
                            state.range(0) / 100);
}
BENCHMARK(Decimation)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
