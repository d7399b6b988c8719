#!/usr/bin/env bash
# Two builds of korvela-calc on the same files, measured side by side: the
# runs alternate between them, so that a noisy machine slows both alike, and
# each figure is the fastest of its runs. Over 200,000 sample rows of varied
# amounts, salts and temperatures, the same rows' conductivities through the
# check, and a historian's export, on one core and on two.
# Usage: bench/side_by_side.sh OLD_BUILD_DIR [NEW_BUILD_DIR] [RUNS] [ROWS]
set -euo pipefail
old="${1:?usage: bench/side_by_side.sh OLD_BUILD_DIR [NEW_BUILD_DIR] [RUNS] [ROWS]}/cli/korvela-calc"
new="${2:-build}/cli/korvela-calc"
runs=${3:-5}
rows=${4:-200000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v rows="$rows" 'BEGIN {
    srand(20261215)
    print "id,nh3_ppb,n2h4_ppb,co2_ppb,na_ppb,cl_ppb,so4_ppb,temperature_c"
    for (i = 0; i < rows; i++)
        printf "%d,%.4g,%.3g,%.4g,%.3g,%.3g,%.3g,%.1f\n", i, 10 ^ (5 * rand()), 100 * rand(),
            10 ^ (3.5 * rand()), 10 ^ (4 * rand() - 2), 10 ^ (4 * rand() - 2),
            10 ^ (4 * rand() - 2), 5 + 90 * rand()
}' >"$work/sample.csv"
# The check reads back what the new build says these waters conduct, with a
# pH meter's scatter.
"$new" sample --csv "$work/sample.csv" 2>/dev/null | awk -F, -v OFS=, '
    NR == 1 { for (i = 1; i <= NF; i++) at[$i] = i; print "sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,ph"; next }
    $at["error"] == "" { srand(NR); print $at["sc_us_cm"], $at["cc_us_cm"], $at["dcc_us_cm"], $at["n2h4_ppb"], $at["ph25"] + 0.2 * (rand() - 0.5) }
' >"$work/check.csv"
"$here/../scripts/historian-export" "$new" "$rows" >"$work/historian.csv" 2>/dev/null
tags=(--column sc_us_cm=10LAB01CQ001 --column cc_us_cm=10LAB01CQ002
      --column dcc_us_cm=10LAB01CQ003 --column n2h4_ppb=10LAB01CQ010 --column ph=10LAB01CQ005)

fastest() {  # fastest CORES BINARY ARGS...: the run's milliseconds
    local cores=$1
    shift
    local start end
    start=$(date +%s%N)
    taskset -c "$cores" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

compare() {  # compare LABEL ARGS...
    local label=$1
    shift
    for cores in 0 0,1; do
        local bestOld=999999999 bestNew=999999999 t
        for _ in $(seq "$runs"); do
            t=$(fastest "$cores" "$old" "$@")
            ((t < bestOld)) && bestOld=$t
            t=$(fastest "$cores" "$new" "$@")
            ((t < bestNew)) && bestNew=$t
        done
        awk -v l="$label" -v c="$cores" -v o="$bestOld" -v n="$bestNew" 'BEGIN {
            printf "%-28s cores %-4s %7d ms -> %7d ms  %.2f times\n", l, c, o, n, n / o }'
    done
}

compare "sample --csv, $rows rows" sample --csv "$work/sample.csv"
compare "check --csv, $rows rows" check --csv "$work/check.csv"
compare "check --csv, historian" check --csv "$work/historian.csv" "${tags[@]}"
