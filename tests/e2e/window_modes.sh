#!/usr/bin/env bash
# The game's window, as a player resizes and switches it, without a window manager or
# (with "openbox" as the fourth argument) under one: the
# window has the game's icon and can be resized; the 4:3 picture keeps the largest centred
# rectangle with black around it and clicks land where the buttons are drawn; full screen
# fills the desktop, and back in a window the window is where and as large as it was.
#
# Usage: window_modes.sh <game program> <built game folder> <window-close helper> [openbox]
# Exit 77 (skipped) without an X display, xdotool, xprop or ImageMagick (or the window
# manager asked for).
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
WM=${4:-}
if [ -n "$WM" ] && ! command -v "$WM" >/dev/null; then
  echo "no $WM: skipped"
  exit 77
fi

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v xprop >/dev/null ||
   ! command -v convert >/dev/null; then
  echo "no X display, xdotool, xprop or ImageMagick: skipped"
  exit 77
fi

DIR=$(mktemp -d /tmp/lumora-window-XXXXXX)
PID=""
WM_PID=""
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
  [ -n "${KEEP_E2E:-}" ] && echo "kept $DIR" || rm -rf "$DIR"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$DIR/game.out" ] && { echo "--- game output:" >&2; tail -20 "$DIR/game.out" >&2; }
  exit 1
}

for f in "$BUILT"/*; do
  name=$(basename "$f")
  case "$name" in config.ini|scores.ini|applog.htm) ;; *) ln -s "$f" "$DIR/$name" ;; esac
done
printf '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n' \
  > "$DIR/config.ini"
cd "$DIR"

option_value() {
  awk -v key="$1" 'BEGIN { s = "" }
       /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\[\]]/, "", s); next }
       s == "OPTIONS" { split($0, kv, "="); k = kv[1]; gsub(/[ \t]/, "", k);
                        if (tolower(k) == tolower(key)) { v = kv[2]; gsub(/[ \t\r]/, "", v); print v } }' \
    "$DIR/config.ini"
}

geometry() {  # "x,y wxh" of the window on the screen
  xdotool getwindowgeometry "$WID" | awk '/Position/ { p = $2 } /Geometry/ { g = $2 } END { print p " " g }'
}

# Pixel centre of the first button with that action in a menu file, in a picture of
# 800 x 600 whose left edge is 100 pixels into the window.
drawn_at() {
  python3 - "$DIR/$1" "$2" <<'PY'
import sys, xml.etree.ElementTree as ET
for b in ET.parse(sys.argv[1]).getroot().findall("Button"):
    if b.get("action") == sys.argv[2]:
        print(100 + int(float(b.get("xc", "0")) * 800), int(float(b.get("yc", "0")) * 600))
        sys.exit(0)
sys.exit(1)
PY
}
click_drawn() {  # menu file, action
  local pos
  pos=$(drawn_at "$1" "$2") || fail "no button with action $2 in $1"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$WID" $pos sleep 0.3 click 1
  sleep 0.6
}

# The brightest value (0..1) in a rectangle "WxH+X+Y" of a screenshot.
brightest() { convert "$DIR/$1.png" -crop "$2" +repage -format "%[fx:maxima]" info:; }

if [ -n "$WM" ]; then
  "$WM" >"$DIR/wm.out" 2>&1 &
  WM_PID=$!
  sleep 1.5
  kill -0 "$WM_PID" 2>/dev/null || fail "$WM did not start"
fi

SDL_AUDIODRIVER=dummy "$GAME" >"$DIR/game.out" 2>&1 &
PID=$!
WID=""
for _ in $(seq 150); do
  WID=$(xdotool search --name '^Lumora 2008$' 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  kill -0 "$PID" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.2
done
[ -n "$WID" ] || fail "no window named Lumora 2008"
for _ in $(seq 150); do
  grep -q "panel_main.tga' ... OK" applog.htm 2>/dev/null && break
  sleep 0.2
done
sleep 1

# The game's icon, and a window that can grow (no maximum size, no fixed minimum of 800 x 600).
xprop -id "$WID" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no 64 x 64 icon"
hints=$(xprop -id "$WID" WM_NORMAL_HINTS)
echo "$hints" | grep -q 'maximum size' && fail "the window has a maximum size: $hints"
echo "$hints" | grep -q 'minimum size: 800 by 600' && fail "the window cannot be made smaller: $hints"
# A window manager offers to maximise it.
if [ -n "$WM" ]; then
  xprop -id "$WID" _NET_WM_ALLOWED_ACTIONS | grep -q '_NET_WM_ACTION_MAXIMIZE_HORZ' ||
    fail "$WM does not offer to maximise the window"
fi

# Wider than 4:3: the picture, 800 x 600, in the middle with black bars of 100 pixels.
xdotool windowmove "$WID" 60 40 windowsize "$WID" 1000 600
sleep 1.5
# A window manager puts its frame at 60,40, so only the size is known there.
if [ -n "$WM" ]; then
  [ "$(geometry | cut -d' ' -f2)" = "1000x600" ] || fail "the window is $(geometry), not 1000x600"
else
  [ "$(geometry)" = "60,40 1000x600" ] || fail "the window is at $(geometry), not 60,40 1000x600"
fi
windowed=$(geometry)
import -window "$WID" "$DIR/wide.png" 2>/dev/null || fail "no screenshot"
echo "brightest in the bars: $(brightest wide 95x600+2+0) $(brightest wide 95x600+903+0)," \
     "in the picture: $(brightest wide 200x600+400+0)"
[ "$(brightest wide 95x600+2+0)" = "0" ] || fail "the left bar is not black"
[ "$(brightest wide 95x600+903+0)" = "0" ] || fail "the right bar is not black"
[ "$(brightest wide 200x600+400+0)" != "0" ] || fail "no picture in the middle"
# Clicks land on the buttons where they are drawn: 100 pixels right of their 800 x 600 place.
click_drawn menu-main.xml procOptions
before=$(option_value btnDynamicBack)
click_drawn menu-options.xml procDynamicBack
[ "$(option_value btnDynamicBack)" = "1" ] && [ "$before" = "0" ] ||
  fail "the click on the drawn check box did not tick it ($before -> $(option_value btnDynamicBack))"
click_drawn menu-options.xml procClose

# Full screen covers the whole desktop with the picture (no window manager runs here).
xdotool mousemove --window "$WID" 500 20 key alt+Return
sleep 3
read -r _ _ sw sh < <(xdotool getdisplaygeometry | awk '{ print "x x " $1 " " $2 }')
[ "$(geometry)" = "0,0 ${sw}x${sh}" ] || fail "full screen window at $(geometry), desktop ${sw}x${sh}"
[ "$(option_value btnFullScreen)" = "1" ] || fail "btnFullScreen is not stored as 1"
import -window root "$DIR/full.png" 2>/dev/null || fail "no screenshot"
# The bottom of the picture (its "Version" line) is on the screen, not cut off.
bottom="$((sw / 2))x$((sh / 12))+$((sw / 4))+$((sh - sh / 12))"
[ "$(brightest full "$bottom")" != "0" ] || fail "the bottom of the full-screen picture is black"

# Back in a window: where and as large as before.
xdotool key alt+Return
sleep 3
[ "$(geometry)" = "$windowed" ] || fail "back in a window at $(geometry), not $windowed"
[ "$(option_value btnFullScreen)" = "0" ] || fail "btnFullScreen is not stored as 0"

"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the game did not end"
wait "$PID" || fail "exit code not 0"
PID=""
echo "ok"
