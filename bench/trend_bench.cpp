// Per-pixel decimation of a year of minute data, as a trend view redraws it
// after a zoom or a pan: the whole year, and a tenth of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "table/batch.h"
#include "trend/checkseries.h"
#include "trend/decimate.h"

namespace {

struct Year {
    std::vector<double> times;
    std::vector<float> values;
    Year() {
        constexpr int kMinutes = 525600;
        for (int i = 0; i < kMinutes; ++i) {
            times.push_back(60.0 * i);
            values.push_back(
                static_cast<float>(i % 10000 < 30 ? NAN : 9.3 + 0.1 * std::sin(i * 1e-3)));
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

// The same from the series' block extremes, as the trend view draws.
void DecimationFromBlocks(benchmark::State& state) {
    const Year& year = Data();
    const double span = year.times.back() * static_cast<double>(state.range(0)) / 100;
    const double gap = korvela::trend::GapStep(year.times);
    const auto blocks = korvela::trend::SummariseBlocks(year.values);
    for (auto _ : state) {
        auto columns =
            korvela::trend::Decimate(year.times, year.values, 0, span, 1920, gap, &blocks);
        benchmark::DoNotOptimize(columns.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(year.times.size()) *
                            state.range(0) / 100);
}
BENCHMARK(DecimationFromBlocks)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A month of minute rows of a historian's export, in memory.
const std::string& Export() {
    static const std::string text = [] {
        std::string t = "Zeit,sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,ph\n";
        for (int i = 0; i < 43200; ++i) {
            const int minute = i % 60;
            const int hour = i / 60 % 24;
            const int day = 1 + i / 1440;
            t += std::to_string(day) + ".11.2026 " + std::to_string(hour) + ':' +
                 (minute < 10 ? "0" : "") + std::to_string(minute) + ',' +
                 std::to_string(6.0 + (i % 97) * 0.01) + ",0.5584,0.1377,50,9.3" +
                 std::to_string(i % 10) + '\n';
        }
        return t;
    }();
    return text;
}

// The check as korvela-calc runs it, and kept over time as a trend view
// loads it: what the series cost beyond the table.
void CheckTable(benchmark::State& state) {
    for (auto _ : state) {
        std::istringstream in(Export());
        std::ostringstream out;
        std::ostringstream diagnostics;
        korvela::table::RunCsv(korvela::table::Calculation::Check, in, out, diagnostics, "bench");
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetItemsProcessed(state.iterations() * 43200);
}
BENCHMARK(CheckTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckSeriesLoad(benchmark::State& state) {
    for (auto _ : state) {
        std::istringstream in(Export());
        std::ostringstream out;
        const auto series = korvela::trend::LoadCheck(in, out, "bench");
        benchmark::DoNotOptimize(series.times.data());
    }
    state.SetItemsProcessed(state.iterations() * 43200);
}
BENCHMARK(CheckSeriesLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
