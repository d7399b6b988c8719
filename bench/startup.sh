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
: >/tmp/startup.bare
: >/tmp/startup.korvela
"$probe" 300 "$bare" >/dev/null  # warm the caches once
"$probe" 300 "$korvela" >/dev/null
for _ in $(seq "$runs"); do
    "$probe" 300 "$bare" >>/tmp/startup.bare
    "$probe" 300 "$korvela" >>/tmp/startup.korvela
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
bare_ms=$(cut -d' ' -f1 /tmp/startup.bare | median)
korvela_ms=$(cut -d' ' -f1 /tmp/startup.korvela | median)
bare_kib=$(cut -d' ' -f2 /tmp/startup.bare | median)
korvela_kib=$(cut -d' ' -f2 /tmp/startup.korvela | median)
echo "runs: $runs each, alternating"
echo "time to map (median): bare Qt window ${bare_ms} ms, korvela ${korvela_ms} ms," \
     "ratio $(awk "BEGIN {printf \"%.2f\", $korvela_ms / $bare_ms}")"
echo "RssAnon (median): bare Qt window ${bare_kib} KiB, korvela ${korvela_kib} KiB," \
     "difference $((korvela_kib - bare_kib)) KiB"
