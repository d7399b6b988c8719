#!/usr/bin/env bash
# The real korvela executable as a screen reader meets it: in Xvfb, on a
# private D-Bus session with its own AT-SPI bus, checked by atspi_check.py,
# which ends by pressing Close; korvela must then exit cleanly.
# Usage: accessibility_end_to_end.sh KORVELA
set -euo pipefail

if [ -z "${KORVELA_A11Y_INNER:-}" ]; then
    export KORVELA_A11Y_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash "$0" "$@"
fi

korvela=$1
here=$(dirname "$0")
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
launcher=$!
trap 'kill $launcher 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$korvela" &
pid=$!
trap 'kill $pid $launcher 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Demo of Ammonia" | head -n 1)
# There is no window manager to give the window the keyboard focus.
xdotool windowfocus --sync "$window"

status=0
/usr/bin/python3 "$here/atspi_check.py" || status=$?

for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "korvela still runs after Close"
    exit 1
fi
wait "$pid" || { echo "korvela exited with status $?"; exit 1; }
exit "$status"
