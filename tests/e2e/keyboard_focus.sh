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

lit_button() { e2e_lit_button "$@"; }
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
