#!/usr/bin/env bash
# The built game in a fresh game folder on the X display: the window appears, the log,
# config.ini and scores.ini are written as on a first start, menu buttons clicked at the
# positions their XML files give act (an option is stored, a game starts), and closing the
# window ends the game with exit code 0.
#
# Usage: run_game.sh <game program> <built game folder> <window-close helper>
# Exit 77 (skipped) without an X display or xdotool.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
  echo "no X display or no xdotool: skipped"
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  [ -f "$DIR/applog.htm" ] && { echo "--- applog.htm:" >&2; sed 's/<BR>/\n/g' "$DIR/applog.htm" | tail -40 >&2; }
  [ -f "$DIR/game.out" ] && { echo "--- game output:" >&2; tail -40 "$DIR/game.out" >&2; }
  exit 1
}

. "$(dirname "$0")/lib.sh"

[ -x "$GAME" ] || { echo "FAIL: no game program $GAME" >&2; exit 1; }
[ -d "$BUILT" ] || { echo "FAIL: no built game folder $BUILT" >&2; exit 1; }

DIR=$(mktemp -d /tmp/lumora-e2e-XXXXXX)
GAME_FOLDER=$DIR
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ]; then kill "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null; fi
  rm -rf "$DIR"
}
trap cleanup EXIT
trap "exit 1" TERM INT HUP  # a timeout ends the game too

# The game folder: the built files as links; config.ini copied without its language, no
# scores, no log.
for f in "$BUILT"/*; do
  name=$(basename "$f")
  case "$name" in
    config.ini|scores.ini|applog.htm) ;;
    *) ln -s "$f" "$DIR/$name" ;;
  esac
done
if [ -f "$BUILT/config.ini" ]; then
  awk 'BEGIN { s = "" }
       /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\[\]]/, "", s) }
       !(s == "LANGUAGE" && tolower($0) ~ /^[ \t]*name[ \t]*=/) { print }' \
    "$BUILT/config.ini" > "$DIR/config.ini"
fi

# Pixel centre of the first button with that action in a menu file, inside an 800 x 600
# client area.
button_at() {
  python3 - "$DIR/$1" "$2" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for b in root.findall("Button"):
    if b.get("action") == sys.argv[2]:
        print(int(float(b.get("xc", "0")) * 800), int(float(b.get("yc", "0")) * 600))
        sys.exit(0)
sys.exit(1)
EOF
}

click() {  # menu file, action: the caller waits for what the click does
  local pos
  pos=$(button_at "$1" "$2") || fail "no button with action $2 in $1"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$WID" $pos sleep 0.2 click 1 sleep 0.1 mousemove --window "$WID" 400 12
}
click_to() {  # menu file, action, the menu file it leads to
  click "$1" "$2"
  e2e_wait_menu "$DIR/$3"
}

option_value() {  # key of section OPTIONS in config.ini (or folder, key as in lib.sh)
  [ $# -eq 2 ] && shift
  awk -v key="$1" 'BEGIN { s = "" }
       /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\[\]]/, "", s); next }
       s == "OPTIONS" { split($0, kv, "="); k = kv[1]; gsub(/[ \t]/, "", k);
                        if (tolower(k) == tolower(key)) { v = kv[2]; gsub(/[ \t\r]/, "", v); print v } }' \
    "$DIR/config.ini"
}

cd "$DIR"
start_game() {
  # A desktop without a language of its own, so the first start takes ENGLISH.
  env -u LC_ALL -u LC_MESSAGES LANG=C SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$DIR/audio$1.raw" "$GAME" >"$DIR/game.out" 2>&1 &
  GAME_PID=$!
  e2e_wait_window
  echo "session $1: window $WID"
  # The log's session line is written as the game starts, around when the window shows.
  e2e_wait_log 'SESSION STARTED'
}

wait_exit() {  # the game ends with exit code 0
  local pid=$GAME_PID
  E2E_ENDING=1 e2e_wait "the game to end after $1" eval '! kill -0 "$pid" 2>/dev/null'
  GAME_PID=""
  wait "$pid"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after $1"
}

# Pixels inside a rectangle (x0 y0 x1 y1, client pixels) of a screenshot whose colour is a
# cell's: brightest channel at least 140 and at least half of it above the darkest.
cell_coloured_pixels() {
  python3 - "$@" <<'EOF'
import subprocess, sys
image, x0, y0, x1, y1 = sys.argv[1], *map(int, sys.argv[2:6])
raw = subprocess.run(["convert", image, "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage",
                      "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
count = 0
for i in range(0, len(raw) - 2, 3):
    hi, lo = max(raw[i:i + 3]), min(raw[i:i + 3])
    if hi >= 140 and hi - lo >= hi / 2:
        count += 1
print(count)
EOF
}

# Bytes that are not silence in a recording of the disk sound driver.
loud_bytes() {
  python3 -c "import sys; d=open(sys.argv[1],'rb').read(); print(sum(1 for b in d if b))" "$1"
}

start_game 1

# First start: the log begins a new session, the language is written back, the score
# tables are created empty.
SEP='**************************************************************************<BR>'
head -c ${#SEP} applog.htm | grep -qF "$SEP" || fail "the log does not start with the separator"
head -c 200 applog.htm | grep -qE '^\*+<BR>[0-9]{2}:[0-9]{2}:[0-9]{2} : \*\*\* SESSION STARTED \*\*\*<BR>\*+<BR>' ||
  fail "the log does not open with the framed session line"
grep -qiE '^[[:space:]]*\[LANGUAGE\]' config.ini || fail "config.ini has no LANGUAGE section"
awk 'BEGIN { s = "" } /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\[\]]/, "", s); next }
     s == "LANGUAGE" && tolower($0) ~ /^[ \t]*name[ \t]*=[ \t]*english[ \t\r]*$/ { found = 1 }
     END { exit !found }' config.ini || fail "config.ini does not name ENGLISH"
grep -qF '[HIGH SCORES]' scores.ini || fail "scores.ini has no HIGH SCORES section"
grep -qE '^Data=[0-9A-F]{7200}[0-9A-F]{2}' scores.ini || fail "scores.ini holds no table block"

# Past the loading screen: the main menu is drawn.
e2e_wait_menu "$DIR/menu-main.xml"

# An option, clicked where the menus' files put the buttons, is stored by the menu.
before=$(option_value btnDynamicBack)
flipped=$((1 - ${before:-0}))
click_to menu-main.xml procOptions menu-options.xml
click menu-options.xml procDynamicBack
e2e_wait_option "$DIR" btnDynamicBack "$flipped"
click menu-options.xml procDynamicBack  # back as it was
e2e_wait_option "$DIR" btnDynamicBack "${before:-0}"
click_to menu-options.xml procClose menu-main.xml

# A game starts: the play screen differs from the select-game screen.
click_to menu-main.xml procNewGame menu-selectgame.xml
e2e_shot "$DIR/select.png"
click menu-selectgame.xml procStart1
e2e_wait_change "$DIR/select.png" "$DIR/play.png" "" 10000
echo "pixels changed by starting a game: $(e2e_changed_pixels "$DIR/select.png" "$DIR/play.png")"

# The started game shows cells in the glass: the first piece (sliding in or falling) is drawn
# with the cell meshes, whose strong colours (bright and saturated, unlike the dark glass,
# its grid and the stars behind it) fill well over a thousand pixels of the glass's inside.
cells_seen() {
  e2e_shot "$DIR/glass.png"
  cell_pixels=$(cell_coloured_pixels "$DIR/glass.png" 248 31 553 561) || fail "cannot read the screenshot"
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
  bottom_pixels=$(cell_coloured_pixels "$DIR/dropped.png" 248 511 553 561) || fail "cannot read the screenshot"
  [ "$bottom_pixels" -gt 300 ]
}
e2e_wait "the dropped piece at the bottom of the glass" landed
echo "cell-coloured pixels at the bottom of the glass: $bottom_pixels"
xdotool key Escape
e2e_wait_menu "$DIR/menu-pause.xml"
click menu-pause.xml procEnd
e2e_wait_menu "$DIR/menu-highscores.xml"
xdotool type --delay 80 'Tester'
xdotool key Return
name_saved() { grep -q '546573746572' scores.ini; }
e2e_wait "the name Tester in scores.ini" name_saved
[ "$(cat scores.ini)" != "$empty_scores" ] || fail "no score was saved"
saved_scores=$(cat scores.ini)
click_to menu-highscores.xml procClose menu-main.xml

loud=$(loud_bytes "$DIR/audio1.raw")
echo "sound bytes not silent: $loud"
[ "$loud" -gt 1000 ] || fail "the recorded sound is silent"

# The Exit button ends the game.
click menu-main.xml procExit
wait_exit "the Exit button"
grep -q 'FreeMusicManager' applog.htm || fail "the sample manager was not freed at exit"

# A second start keeps the player's settings and scores and starts a new log.
start_game 2
e2e_wait_menu "$DIR/menu-main.xml"
[ "$(cat scores.ini)" = "$saved_scores" ] || fail "the second start changed scores.ini"
[ "$(grep -o 'SESSION STARTED' applog.htm | wc -l)" -eq 1 ] || fail "the log was not started afresh"
[ "$(option_value btnDynamicBack)" = "${before:-0}" ] || fail "the option was not kept"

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
