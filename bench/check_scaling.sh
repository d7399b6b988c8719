#!/usr/bin/env bash
# korvela-calc check over a large historian-like file: the time on every core
# against one (taskset -c 0), that both outputs are byte for byte the same,
# and the peak resident memory, which must not grow with the file.
# Usage: bench/check_scaling.sh [BUILD_DIR] [ROWS]   (default build, 10000000)
set -euo pipefail
build=${1:-build}
rows=${2:-10000000}
calc="$build/cli/korvela-calc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Minute rows with the analysers' scatter, a gap now and then, and a pH meter
# that drifts.
awk -v rows="$rows" 'BEGIN {
    srand(20261215)
    print "time,sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,ph"
    for (i = 0; i < rows; i++) {
        nh3 = 10 ^ (2.5 + rand())
        sc = i % 5000 < 3 ? "Bad Input" : sprintf("%.4g", 0.0066 * nh3 + 0.3)
        printf "%d,%s,%.4g,%.4g,%.3g,%.3f\n", 60 * i, sc, 0.4 + 0.2 * rand(),
            0.06 + 0.05 * rand(), 50 * rand(), 8.9 + 0.6 * rand() + i / rows * 0.2
    }
}' >"$work/rows.csv"

run() {  # run LABEL [taskset -c 0]
    local label=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/$label.time" "$@" "$calc" check --csv "$work/rows.csv" \
        >"$work/$label.csv" 2>"$work/$label.err"
    read -r seconds kib <"$work/$label.time"
    echo "$label: $seconds s, peak resident $((kib / 1024)) MiB"
}
run all
run one taskset -c 0
cmp -s "$work/all.csv" "$work/one.csv" && echo "outputs identical" || { echo "outputs differ"; exit 1; }
awk -v a="$(cut -d' ' -f1 "$work/all.time")" -v o="$(cut -d' ' -f1 "$work/one.time")" \
    'BEGIN { printf "%d rows: %.2f times as fast on every core as on one\n", '"$rows"', o / a }'
grep -h "korvela-calc:" "$work/all.err" | tail -2
