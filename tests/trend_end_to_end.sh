#!/usr/bin/env bash
# korvela-cycle's trend window as it runs, on a year of minute rows of a German
# historian export: `korvela-cycle FILE` asks which tag is which column (the
# answer is typed into the dialog as a user would), checks the file in the
# background, and is read through the AT-SPI bus by atspi_trend_check.py.
# Then the window is photographed at 1x and 2x in a light and a dark theme,
# with the mapping remembered, into the artifact folder.
# Usage: trend_end_to_end.sh KORVELA_CYCLE KORVELA_CALC HISTORIAN_EXPORT ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

if [ -z "${KORVELA_TREND_INNER:-}" ]; then
    export KORVELA_TREND_INNER=1
    exec xvfb-run -a -s "-screen 0 2600x1500x24" dbus-run-session -- bash "$0" "$@"
fi

cycle=$1
calc=$2
export_script=$3
artifacts=$4
here=$(dirname "$0")
mkdir -p "$artifacts"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config

start_atspi_bus
trap 'kill $launcher 2>/dev/null || true; rm -rf "$work"' EXIT

"$export_script" "$calc" 525600 >"$work/year.csv" 2>/dev/null
# What korvela-calc check says of the same file, for the window to agree with.
"$calc" check --csv "$work/year.csv" --column sc_us_cm=10LAB01CQ001 \
    --column cc_us_cm=10LAB01CQ002 --column dcc_us_cm=10LAB01CQ003 \
    --column n2h4_ppb=10LAB01CQ010 --column ph=10LAB01CQ005 >/dev/null 2>"$work/calc.err" ||
    { echo "korvela-calc check failed: $(cat "$work/calc.err")"; exit 1; }
high=$(sed -nE 's/.* ([0-9]+) high.*/\1/p' "$work/calc.err" | head -n 1)
[ -n "$high" ] || { echo "korvela-calc check said: $(cat "$work/calc.err")"; exit 1; }
# The window names the same worst findings as the command, so the columns were
# mapped as the command maps them.
findings=$(sed -nE 's/^korvela-calc: worst findings: (.*)$/\1/p' "$work/calc.err")
[ -n "$findings" ] || { echo "korvela-calc check said: $(cat "$work/calc.err")"; exit 1; }

# start FILE ENV... : runs korvela-cycle on the file; sets pid.
start() {
    local file=$1
    shift
    env "$@" "$cycle" "$file" &
    pid=$!
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# photograph FILE PICTURE THEME SECONDS ENV... : opens the file in a light or
# dark theme, waits for the check, and takes the window into the artifacts.
photograph() {
    local file=$1 picture=$2 theme=$3 seconds=$4
    shift 4
    local settings=("$@")
    [ "$theme" = dark ] && settings+=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
    start "$file" "${settings[@]}"
    local window
    window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$pid" \
        --name "$(basename "$file").*Trend$" | head -n 1)
    sleep "$seconds"
    import -window "$window" "$artifacts/$picture.png"
    stop
}

start "$work/year.csv" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dialog=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$pid" --name "Columns of year.csv" |
    head -n 1)
xdotool windowfocus --sync "$dialog"
# The first box has the focus; typing a tag picks it, Tab goes on; the boxes
# come in the check's order (SC, CC, DCC, N2H4, Na, pH), and Na is left
# out.
for tag in 10LAB01CQ001 10LAB01CQ002 10LAB01CQ003 10LAB01CQ010 - 10LAB01CQ005; do
    [ "$tag" != - ] && xdotool type --delay 20 "$tag"
    sleep 0.5
    xdotool key Tab
done
xdotool key Return
status=0
/usr/bin/python3 "$here/atspi_trend_check.py" "$high" --says "Worst findings: $findings." ||
    status=$?
stop
[ "$status" -eq 0 ] || exit "$status"

grep -q '10LAB01CQ005' "$work/config/korvela/korvela-cycle.conf" ||
    { echo "the columns were not remembered"; exit 1; }
for theme in light dark; do
    for scale in 1 2; do
        photograph "$work/year.csv" "korvela-trend-$theme-${scale}x" "$theme" 6 QT_SCALE_FACTOR=$scale
    done
done
# The clock-change nights of a Berlin plant, its clock read in TZ's zone: the
# repeated autumn hour kept in the order written and the change named, the
# spring hour no outage. Ended by SIGTERM, the window leaves nothing in the
# temporary folder.
mkdir -p "$work/tmp"
for night in autumn spring; do
    /usr/bin/python3 "$here/clock_night.py" "$night" >"$work/$night.csv"
    start "$work/$night.csv" TMPDIR="$work/tmp" TZ=Europe/Berlin QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    if [ "$night" = autumn ]; then
        says=(--says "360 rows read, 360 computed"
            --says "From 2026-10-25 00:00 to 2026-10-25 04:59 Europe/Berlin"
            --says "clock went back 1 h at 2026-10-25 03:00 Europe/Berlin")
    else
        says=(--says "240 rows read, 240 computed"
            --says "clock went forward 1 h at 2026-03-29 02:00 Europe/Berlin")
    fi
    status=0
    /usr/bin/python3 "$here/atspi_trend_check.py" - --small "${says[@]}" --never "not in time order" ||
        status=$?
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    [ "$status" -eq 0 ] || exit "$status"
    left=$(find "$work/tmp" -mindepth 1)
    [ -z "$left" ] || { echo "left behind after SIGTERM: $left"; exit 1; }
done
# A file with refused rows: the list beside the charts, heard by reason.
{
    echo "time,sc_us_cm,cc_us_cm,ph"
    for i in $(seq 0 299); do
        ph=9.35
        [ $((i % 100)) -eq 7 ] && ph=14.5
        printf '2026-12-01T%02d:%02d:00Z,6.449,0.4829,%s\n' $((i / 60)) $((i % 60)) "$ph"
    done
} >"$work/refused.csv"
start "$work/refused.csv" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
status=0
/usr/bin/python3 "$here/atspi_trend_check.py" - --small --refused 3 "measured pH … is outside … to …" ||
    status=$?
stop
[ "$status" -eq 0 ] || exit "$status"
photograph "$work/refused.csv" "korvela-trend-refused-light" light 3
# The autumn night, light and dark, for a look at the repeated hour; the
# spring night, for the hour the clock skipped.
for theme in light dark; do
    photograph "$work/autumn.csv" "korvela-trend-autumn-$theme" "$theme" 3 TZ=Europe/Berlin
done
photograph "$work/spring.csv" "korvela-trend-spring-light" light 3 TZ=Europe/Berlin
echo "korvela-cycle trend end to end: passed"
