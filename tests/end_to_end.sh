#!/usr/bin/env bash
# Drives the real korvela executable in a real X server: types amounts, clicks
# Save and Execute at the design's coordinates, reads the pH box back through
# the clipboard, saves a screenshot and closes the window with "Close".
# Usage: end_to_end.sh KORVELA ARTIFACT_DIR
set -euo pipefail

if [ -z "${KORVELA_E2E_INNER:-}" ]; then
    export KORVELA_E2E_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

korvela=$1
artifacts=$2
mkdir -p "$artifacts"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

"$korvela" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Demo of Ammonia" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"  # sets X, Y, WIDTH, HEIGHT
# Without a window manager the window stands exactly where it asks to.
[ "$X,$Y ${WIDTH}x$HEIGHT" = "124,96 453x284" ] || { echo "window at $X,$Y ${WIDTH}x$HEIGHT"; exit 1; }

# Clicks at a point of the window's client area.
click() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.1
}

type_amount() {  # box centre x y, text, save button x y
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 20 "$3"
    click "$4" "$5"
}

type_amount 75 88 1000 156 82     # NH3 box, its Save
type_amount 75 147 100 156 138    # N2H4 box, its Save
type_amount 75 205 1000 156 197   # CO2 box, its Save
click 314 150                     # Execute

click 380 87                      # into the pH box
xdotool key --clearmodifiers ctrl+a ctrl+c
# The copy lands when korvela has worked through the keys; wait for it.
ph=
for _ in $(seq 50); do
    ph=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$ph" ] && break
    sleep 0.1
done
import -window "$window" "$artifacts/korvela-window.png"
echo "pH box: '$ph'"
[ "$ph" = "9.06" ] || { echo "expected 9.06"; exit 1; }

click 391 229                     # Close
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "korvela still runs after Close"
    exit 1
fi
wait "$pid"
echo "end-to-end: passed"
