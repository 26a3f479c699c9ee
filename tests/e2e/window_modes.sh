#!/usr/bin/env bash
# The game's window, as a player resizes and switches it, without a window manager or
# (with "openbox" as the fourth argument) under one: the
# window has the game's icon and can be resized; the 4:3 picture keeps the largest centred
# rectangle with black around it and clicks land where the buttons are drawn; full screen
# fills the desktop, and back in a window the window is where and as large as it was.
#
# Usage: window_modes.sh <game program> <built game folder> <window-close helper> [openbox]
# Exit 77 (skipped) without Xvfb, xdotool, xprop or ImageMagick (or the window manager
# asked for).
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
WM=${4:-}
if [ -n "$WM" ] && ! command -v "$WM" >/dev/null; then
  echo "no $WM: skipped"
  exit 77
fi

. "$(dirname "$0")/lib.sh"
e2e_begin window xprop

DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
e2e_config "$DIR" '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n'
cd "$DIR"

geometry() {  # "x,y wxh" of the window on the screen
  xdotool getwindowgeometry "$WID" | awk '/Position/ { p = $2 } /Geometry/ { g = $2 } END { print p " " g }'
}

# The picture, 800 x 600, lies 100 pixels into the wide window: clicks go where its buttons
# are drawn, and its menus are looked for there.
click_drawn() {  # menu file, action
  E2E_CLICK_DX=100 E2E_CLICK_PAUSE=0.3 E2E_CLICK_AWAY="500 12" e2e_click "$DIR/$1" "$2"
}
wait_drawn_menu() { e2e_wait_menu "$DIR/$1" "$DIR/drawn.png" 800x600+100+0; }

# The brightest value (0..1) in a rectangle "WxH+X+Y" of a screenshot.
brightest() { convert "$DIR/$1.png" -crop "$2" +repage -format "%[fx:maxima]" info:; }

if [ -n "$WM" ]; then
  "$WM" >"$DIR/wm.out" 2>&1 &
  WM_PID=$!
  e2e_at_end 'kill "$WM_PID" 2>/dev/null'
  # A window manager announces itself on the root window.
  wm_running() {
    kill -0 "$WM_PID" 2>/dev/null || fail "$WM did not start"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
  }
  e2e_wait "$WM to run" wm_running
fi

e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=dummy
e2e_wait_window
e2e_wait_log "panel_main.tga' ... OK"
e2e_wait_menu "$DIR/menu-main.xml"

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
e2e_wait "the window to be 1000x600" eval '[ "$(geometry | cut -d" " -f2)" = 1000x600 ]'
[ -n "$WM" ] || e2e_wait "the window at 60,40" eval '[ "$(geometry)" = "60,40 1000x600" ]'
# The picture is drawn again at the new size: bars at both sides, the menu in the middle.
bars_drawn() {
  import -window "$WID" "$DIR/wide.png" 2>/dev/null || fail "no screenshot"
  [ "$(brightest wide 95x600+2+0)" = "0" ] && [ "$(brightest wide 95x600+903+0)" = "0" ] &&
    [ "$(brightest wide 200x600+400+0)" != "0" ]
}
e2e_wait "black bars beside the picture" bars_drawn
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
wait_drawn_menu menu-main.xml
click_drawn menu-main.xml procOptions
wait_drawn_menu menu-options.xml
before=$(option_value "$DIR" btnDynamicBack)
[ "$before" = "0" ] || fail "btnDynamicBack is $before before the click"
click_drawn menu-options.xml procDynamicBack
[ "$(changed_option "$DIR" btnDynamicBack 0)" = "1" ] ||
  fail "the click on the drawn check box did not tick it ($before -> $(option_value "$DIR" btnDynamicBack))"
click_drawn menu-options.xml procClose
wait_drawn_menu menu-main.xml

# Full screen covers the whole desktop with the picture (no window manager runs here).
xdotool mousemove --window "$WID" 500 20 key alt+Return
read -r _ _ sw sh < <(xdotool getdisplaygeometry | awk '{ print "x x " $1 " " $2 }')
e2e_wait "the window to cover the desktop (${sw}x${sh})" eval '[ "$(geometry)" = "0,0 ${sw}x${sh}" ]'
e2e_wait_option "$DIR" btnFullScreen 1
# The bottom of the picture (its "Version" line) is on the screen, not cut off.
bottom="$((sw / 2))x$((sh / 12))+$((sw / 4))+$((sh - sh / 12))"
bottom_drawn() {
  import -window root "$DIR/full.png" 2>/dev/null || fail "no screenshot"
  [ "$(brightest full "$bottom")" != "0" ]
}
e2e_wait "the bottom of the full-screen picture to be drawn" bottom_drawn

# Back in a window: where and as large as before.
xdotool key alt+Return
e2e_wait "the window back at $windowed (now $(geometry))" eval '[ "$(geometry)" = "$windowed" ]'
e2e_wait_option "$DIR" btnFullScreen 0

"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed"
echo "ok"
