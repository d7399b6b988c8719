#!/usr/bin/env bash
# The real korvela executable as a screen reader meets it: in Xvfb, on a
# private D-Bus session with its own AT-SPI bus, checked by atspi_check.py,
# which ends by pressing Close; korvela must then exit cleanly.
# Usage: accessibility_end_to_end.sh KORVELA
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

if [ -z "${KORVELA_A11Y_INNER:-}" ]; then
    export KORVELA_A11Y_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash "$0" "$@"
fi

korvela=$1
here=$(dirname "$0")
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

start_atspi_bus
trap 'kill $launcher 2>/dev/null || true' EXIT

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$korvela" &
pid=$!
trap 'kill $pid $launcher 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Demo of Ammonia" | head -n 1)
# There is no window manager to give the window the keyboard focus.
xdotool windowfocus --sync "$window"

status=0
/usr/bin/python3 "$here/atspi_check.py" || status=$?

expect_exit "$pid" Close || { echo "korvela exited with status $?"; exit 1; }
exit "$status"
