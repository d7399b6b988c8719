#!/usr/bin/env bash
# Throughput of `korvela-calc sample --csv` over 200,000 rows of varied amounts
# and temperatures: the median of several runs, in rows per second, and how
# many times the rate of a general speciation code at 95 µs per solution.
# With "amines" as the fourth argument the rows are an amine plant's: ammonia
# beside ethanolamine or morpholine, with acetate and formate.
# Usage: bench/calc_throughput.sh [BUILD_DIR] [RUNS] [ROWS] [amines]
set -euo pipefail
build=${1:-build}
runs=${2:-15}
rows=${3:-200000}
amines=$([ "${4:-}" = amines ] && echo 1 || echo 0)
calc="$build/cli/korvela-calc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Amounts log-spread over the ranges a plant meets (NH3 1 to 100,000 ppb,
# CO2 1 to about 3,000 ppb, sodium, chloride and sulfate 0.01 to 100 ppb),
# hydrazine 0 to 100 ppb, 5 to 95 °C.
awk -v rows="$rows" -v amines="$amines" 'BEGIN {
    srand(20261215)
    printf "id,nh3_ppb,n2h4_ppb,co2_ppb,na_ppb,cl_ppb,so4_ppb,temperature_c"
    print amines ? ",ethanolamine_ppb,morpholine_ppb,acetate_ppb,formate_ppb" : ""
    for (i = 0; i < rows; i++) {
        printf "%d,%.4g,%.3g,%.4g,%.3g,%.3g,%.3g,%.1f", i, 10 ^ (5 * rand()), 100 * rand(),
            10 ^ (3.5 * rand()), 10 ^ (4 * rand() - 2), 10 ^ (4 * rand() - 2),
            10 ^ (4 * rand() - 2), 5 + 90 * rand()
        if (amines)
            printf ",%.4g,%.4g,%.3g,%.3g", 10 ^ (2 + 2 * rand()), rand() < 0.5 ? 0 : 10 ^ (2 + 2 * rand()),
                10 ^ (2 * rand() - 1), 10 ^ (2 * rand() - 1)
        print ""
    }
}' >"$work/rows.csv"

"$calc" sample --csv "$work/rows.csv" >"$work/out.csv" 2>/dev/null  # warm the caches once
computed=$(awk -F, 'NR > 1 && $NF == "" {n++} END {print n + 0}' "$work/out.csv")
[ "$computed" -eq "$rows" ] || { echo "only $computed of $rows rows computed" >&2; exit 1; }

for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$calc" sample --csv "$work/rows.csv" >/dev/null 2>&1
    echo $(($(date +%s%N) - start))
done | sort -n | awk -v rows="$rows" '{t[NR] = $1} END {
    m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%d rows, median of %d runs: %.1f ms (fastest %.1f, slowest %.1f)\n", rows, NR, m / 1e6, t[1] / 1e6, t[NR] / 1e6
    printf "%.0f rows/s, %.3f us a row: %.0f times a speciation code at 95 us a solution\n", rows / (m / 1e9), m / 1e3 / rows, 95e3 * rows / m
}'
