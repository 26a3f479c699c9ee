#!/usr/bin/env bash
# The keyboard always has a place: with the pointer outside the window the main menu has a
# lit button that Enter presses, and on Select Game's grid Down keeps to the column, Right
# to the row.
#
# Usage: keyboard_focus.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin focus

DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
e2e_config "$DIR" '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n'
cd "$DIR"

# The lit button of a menu on a picture of the window: the one drawn with the lit look,
# whose box is clearly brighter than every other button's.
lit_button() {  # picture menu-file
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys, xml.etree.ElementTree as ET
w = int(sys.argv[2])
px = sys.stdin.buffer.read()
means = []
for b in ET.parse(sys.argv[1]).getroot().iter("Button"):
    f = lambda k: float(b.get(k, "0"))
    cx, cy, bw, bh = f("xc") * 800, f("yc") * 600, f("width") * 800, f("height") * 600
    total = n = 0
    for y in range(int(cy - bh / 3), int(cy + bh / 3)):
        for x in range(int(cx - bw / 3), int(cx + bw / 3), 2):
            i = (y * w + x) * 3
            total += px[i] + px[i + 1] + px[i + 2]
            n += 1
    means.append((total / max(n, 1), b.get("name")))
means.sort(reverse=True)
print(means[0][1] if means[0][0] > means[1][0] * 1.15 else "-")
' "$2" "$(identify -format %w "$1")"
}
lit_is() {  # menu-file name
  e2e_shot "$E2E/lit.png"
  [ "$(lit_button "$E2E/lit.png" "$1")" = "$2" ]
}
wait_lit() {  # menu-file name
  e2e_wait "$2 lit on $(basename "$1")" lit_is "$1" "$2"
}

# The pointer outside the window from the start: moved off it as soon as the window is
# there (the server takes pointer moves once a window exists), within the two seconds of
# the loading picture, before the menu comes.
e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=dummy
e2e_wait_window
xdotool mousemove 3 3
outside() {
  local X Y
  eval "$(xdotool getmouselocation --shell)"
  [ "$X" -lt 50 ] && [ "$Y" -lt 50 ]
}
outside || fail "the pointer did not leave the window"
e2e_log_has "panel_main.tga' ... OK" && echo "(the menu may have come before the pointer left)"
e2e_wait_menu "$DIR/menu-main.xml"
wait_lit "$DIR/menu-main.xml" btnNewGame
xdotool key Return
e2e_wait_menu "$DIR/menu-selectgame.xml"

# The grid: three kinds in rows, Normal and With Bonus in columns, Back below.
SELECT=$DIR/menu-selectgame.xml
wait_lit "$SELECT" btnStart1
for step in "Down btnStart3" "Down btnStart5" "Down btnClose" "Down btnStart1" "Right btnStart2" \
            "Down btnStart4" "Right btnStart3" "Up btnStart1"; do
  set -- $step
  xdotool key "$1"
  wait_lit "$SELECT" "$2"
done
# Escape, and back: Select Game's Back led away, so New Game is lit again on the main menu.
xdotool key Escape
e2e_wait_menu "$DIR/menu-main.xml"
wait_lit "$DIR/menu-main.xml" btnNewGame
echo "ok"
