#!/usr/bin/env bash
# The built game in a fresh game folder on the X display: the window appears, the log,
# config.ini and scores.ini are written as on a first start, menu buttons clicked at the
# positions their XML files give act (an option is stored, a game starts), and closing the
# window ends the game with exit code 0.
#
# Usage: run_game.sh <game program> <built game folder> <window-close helper>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
. "$(dirname "$0")/lib.sh"

[ -x "$GAME" ] || { echo "FAIL: no game program $GAME" >&2; exit 1; }
[ -d "$BUILT" ] || { echo "FAIL: no built game folder $BUILT" >&2; exit 1; }

e2e_begin e2e
# The game folder: the built files as links; config.ini copied without its language, no
# scores, no log.
DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
e2e_forget_language "$DIR"
E2E_CLICK_PAUSE=0.2

cd "$DIR"
start_session() {
  # A desktop without a language of its own, so the first start takes ENGLISH.
  e2e_run_game "$DIR" "$GAME" -u LC_ALL -u LC_MESSAGES LANG=C SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$DIR/audio$1.raw"
  e2e_wait_window
  echo "session $1: window $WID"
  # The log's session line is written as the game starts, around when the window shows.
  e2e_wait_log 'SESSION STARTED'
}


start_session 1

# First start: the log begins a new session, the language is written back, the score
# tables are created empty.
SEP='**************************************************************************<BR>'
head -c ${#SEP} applog.htm | grep -qF "$SEP" || fail "the log does not start with the separator"
head -c 200 applog.htm | grep -qE '^\*+<BR>[0-9]{2}:[0-9]{2}:[0-9]{2} : \*\*\* SESSION STARTED \*\*\*<BR>\*+<BR>' ||
  fail "the log does not open with the framed session line"
grep -qiE '^[[:space:]]*\[LANGUAGE\]' config.ini || fail "config.ini has no LANGUAGE section"
awk 'BEGIN { s = "" } /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\r\[\]]/, "", s); next }
     s == "LANGUAGE" && tolower($0) ~ /^[ \t]*name[ \t]*=[ \t]*english[ \t\r]*$/ { found = 1 }
     END { exit !found }' config.ini || fail "config.ini does not name ENGLISH"
grep -qF '[HIGH SCORES]' scores.ini || fail "scores.ini has no HIGH SCORES section"
grep -qE '^Data=[0-9A-F]{7200}[0-9A-F]{2}' scores.ini || fail "scores.ini holds no table block"

# Past the loading screen: the main menu is drawn.
e2e_wait_menu "$DIR/menu-main.xml"

# An option, clicked where the menus' files put the buttons, is stored by the menu.
before=$(option_value "$DIR" btnDynamicBack)
flipped=$((1 - ${before:-0}))
e2e_click_to "$DIR/menu-main.xml" procOptions "$DIR/menu-options.xml"
e2e_click "$DIR/menu-options.xml" procDynamicBack
e2e_wait_option "$DIR" btnDynamicBack "$flipped"
e2e_click "$DIR/menu-options.xml" procDynamicBack  # back as it was
e2e_wait_option "$DIR" btnDynamicBack "${before:-0}"
e2e_click_to "$DIR/menu-options.xml" procClose "$DIR/menu-main.xml"

# A game starts: the play screen differs from the select-game screen.
e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
e2e_shot "$DIR/select.png"
e2e_click "$DIR/menu-selectgame.xml" procStart1
e2e_wait_change "$DIR/select.png" "$DIR/play.png" "" 10000
echo "pixels changed by starting a game: $(e2e_changed_pixels "$DIR/select.png" "$DIR/play.png")"

# The started game shows cells in the glass: the first piece (sliding in or falling) is drawn
# with the cell meshes, whose strong colours (bright and saturated, unlike the dark glass,
# its grid and the stars behind it) fill well over a thousand pixels of the glass's inside.
cells_seen() {
  e2e_shot "$DIR/glass.png"
  cell_pixels=$(e2e_cell_pixels "$DIR/glass.png" 248 31 553 561) || fail "cannot read the screenshot"
  [ "$cell_pixels" -gt 1000 ]
}
e2e_wait "cells in the glass (over 1000 cell-coloured pixels inside it)" cells_seen
echo "cell-coloured pixels inside the glass: $cell_pixels"

# A hard drop scores a locked piece; the game ended from the pause menu enters the
# table, the typed name is saved with Enter.
empty_scores=$(cat scores.ini)
xdotool mousemove --window "$WID" 400 20 key space
# The dropped piece lies at the bottom of the glass.
landed() {
  e2e_shot "$DIR/dropped.png"
  bottom_pixels=$(e2e_cell_pixels "$DIR/dropped.png" 248 511 553 561) || fail "cannot read the screenshot"
  [ "$bottom_pixels" -gt 300 ]
}
e2e_wait "the dropped piece at the bottom of the glass" landed
echo "cell-coloured pixels at the bottom of the glass: $bottom_pixels"
xdotool key Escape
e2e_wait_menu "$DIR/menu-pause.xml"
e2e_click "$DIR/menu-pause.xml" procEnd
e2e_wait_menu "$DIR/menu-highscores.xml"
xdotool type --delay 80 'Tester'
xdotool key Return
name_saved() { grep -q '546573746572' scores.ini; }
e2e_wait "the name Tester in scores.ini" name_saved
[ "$(cat scores.ini)" != "$empty_scores" ] || fail "no score was saved"
saved_scores=$(cat scores.ini)
e2e_click_to "$DIR/menu-highscores.xml" procClose "$DIR/menu-main.xml"

loud=$(e2e_loud_bytes "$DIR/audio1.raw")
echo "sound bytes not silent: $loud"
[ "$loud" -gt 1000 ] || fail "the recorded sound is silent"

# The Exit button ends the game.
e2e_click "$DIR/menu-main.xml" procExit
wait_exit "the Exit button"
grep -q 'FreeMusicManager' applog.htm || fail "the sample manager was not freed at exit"

# A second start keeps the player's settings and scores and starts a new log.
start_session 2
e2e_wait_menu "$DIR/menu-main.xml"
[ "$(cat scores.ini)" = "$saved_scores" ] || fail "the second start changed scores.ini"
[ "$(grep -o 'SESSION STARTED' applog.htm | wc -l)" -eq 1 ] || fail "the log was not started afresh"
[ "$(option_value "$DIR" btnDynamicBack)" = "${before:-0}" ] || fail "the option was not kept"

# Alt+Enter switches to full screen and back, rebuilding the device each time; the
# full-screen button follows the mode and is stored.
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
full_screen() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$WID" 2>/dev/null)"
  [ "${WIDTH:-0}x${HEIGHT:-0}" = "${screen_w}x$screen_h" ]
}
xdotool mousemove --window "$WID" 400 20 key alt+Return
e2e_wait "the window to fill the screen" full_screen
e2e_wait_option "$DIR" btnFullScreen 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on the switch to full screen"
xdotool key alt+Return
e2e_wait "the window to leave full screen" eval '! full_screen'
e2e_wait_option "$DIR" btnFullScreen 0
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on the switch back to a window"
e2e_wait_window
e2e_wait_menu "$DIR/menu-main.xml"

# Closing the window as a window manager does ends the game cleanly.
"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed"
echo "ok"
