#!/usr/bin/env bash
# Drives the real korvela executable in a real X server: types amounts, clicks
# Save and Execute at the design's coordinates, reads the pH box back through
# the clipboard, saves a screenshot and closes the window with "Close".
# Usage: end_to_end.sh KORVELA ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

if [ -z "${KORVELA_E2E_INNER:-}" ]; then
    expect_no_display "$1" korvela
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
expect_exit "$pid" Close

# Under a dark desktop theme the window keeps its light face: the face under
# Close stays light, the divider black, and the design's navy and purple keep
# their contrast against the face.
theme=$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null | head -n 1)
[ -n "$theme" ] || { echo "Qt's GTK 3 platform theme is not installed"; exit 1; }
QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark "$korvela" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Demo of Ammonia" | head -n 1)
sleep 0.5
import -window "$window" "$artifacts/korvela-window-dark.png"
rgb() {  # x y -> "r g b" of the dark screenshot
    convert "$artifacts/korvela-window-dark.png" -format \
        "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]" info:
}
face=$(rgb 420 190)
divider=$(rgb 300 115)
echo "dark theme: face $face, divider $divider"
[ "$divider" = "0 0 0" ] || { echo "the divider is not black"; exit 1; }
awk -v face="$face" 'function lin(c) { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
    function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
    function ratio(a, b) { return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05) }
    BEGIN {
        split(face, f, " "); lf = lum(f[1], f[2], f[3])
        navy = ratio(lf, lum(0, 0, 128)); purple = ratio(lf, lum(128, 0, 128))
        printf "dark theme: navy %.1f:1, purple %.1f:1 against the face\n", navy, purple
        exit !(lf > 0.8 && navy >= 9 && purple >= 5)
    }' || { echo "the face is not light enough"; exit 1; }
click 391 229                     # Close
expect_exit "$pid" "Close in the dark theme"
echo "end-to-end: passed"
