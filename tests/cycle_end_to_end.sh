#!/usr/bin/env bash
# korvela-cycle as it runs: in Xvfb on a private D-Bus session with its own
# AT-SPI bus, checked through the accessibility bus by atspi_cycle_check.py,
# then photographed at 1x and 2x scale in a light and a dark theme into the
# artifact folder.
# Usage: cycle_end_to_end.sh KORVELA_CYCLE ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

if [ -z "${KORVELA_CYCLE_INNER:-}" ]; then
    expect_no_display "$1" korvela-cycle
    export KORVELA_CYCLE_INNER=1
    exec xvfb-run -a -s "-screen 0 2600x1500x24" dbus-run-session -- bash "$0" "$@"
fi

cycle=$1
artifacts=$2
here=$(dirname "$0")
mkdir -p "$artifacts"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config

start_atspi_bus
trap 'kill $launcher 2>/dev/null || true; rm -rf "$config"' EXIT

# start ENV... : runs korvela-cycle and waits for its window; sets pid and window.
start() {
    env "$@" "$cycle" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Cycle Chemistry" |
        head -n 1)
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
status=0
/usr/bin/python3 "$here/atspi_cycle_check.py" || status=$?
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
expect_exit "$pid" Ctrl+Q || true
[ "$status" -eq 0 ] || exit "$status"

# The inputs typed above were remembered; photograph the window with them.
grep -q '1000' "$config/korvela/korvela-cycle.conf" || { echo "the inputs were not remembered"; exit 1; }
for theme in light dark; do
    for scale in 1 2; do
        settings=(QT_SCALE_FACTOR=$scale)
        [ "$theme" = dark ] && settings+=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
        start "${settings[@]}"
        sleep 1
        import -window "$window" "$artifacts/korvela-cycle-$theme-${scale}x.png"
        stop
    done
done
echo "korvela-cycle end to end: passed"
