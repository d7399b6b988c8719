#!/usr/bin/env bash
# Compares korvela's start-up with a bare Qt 6 window on the same X server:
# the time until the window is mapped and the private memory (RssAnon) once it
# is up, as medians over alternating runs.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (run under xvfb-run where there is no display)
set -euo pipefail
build=${1:-build}
runs=${2:-21}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

probe="$build/bench/time_to_map"
bare="$build/bench/bare_window"
korvela="$build/ui/korvela"
out=$(mktemp -d)
"$probe" 300 "$bare" >/dev/null  # warm the caches once
"$probe" 300 "$korvela" >/dev/null
for _ in $(seq "$runs"); do
    "$probe" 300 "$bare" >>"$out/bare"
    "$probe" 300 "$bare" text >>"$out/text"
    "$probe" 300 "$korvela" >>"$out/korvela"
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ms() { cut -d' ' -f1 "$out/$1" | median; }
kib() { cut -d' ' -f2 "$out/$1" | median; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }

echo "runs: $runs of each, interleaved; medians"
printf '%-34s %10s %12s\n' "" "to map, ms" "RssAnon, KiB"
printf '%-34s %10s %12s\n' "bare Qt window" "$(ms bare)" "$(kib bare)"
printf '%-34s %10s %12s\n' "bare Qt window with a text label" "$(ms text)" "$(kib text)"
printf '%-34s %10s %12s\n' "korvela" "$(ms korvela)" "$(kib korvela)"
echo "korvela / bare: time $(ratio "$(ms korvela)" "$(ms bare)"), memory +$(($(kib korvela) - $(kib bare))) KiB"
echo "korvela / bare with text: time $(ratio "$(ms korvela)" "$(ms text)"), memory +$(($(kib korvela) - $(kib text))) KiB"
rm -rf "$out"
