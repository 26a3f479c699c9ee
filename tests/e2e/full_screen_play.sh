#!/usr/bin/env bash
# Full screen and back during a game, under a window manager: the switch keeps everything
# loaded, so no loading picture shows and nothing is read again, and the game is on the
# screen throughout; the clock holds only for the moment of the switch. A window maximised
# before full screen comes back maximised.
#
# Usage: full_screen_play.sh <game program> <built game folder> <window-close helper>
#        <maximise helper>
# Exit 77 (skipped) without Xvfb, xdotool, xprop, ImageMagick or openbox.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
WM_MAXIMIZE=$4
command -v openbox >/dev/null || { echo "no openbox: skipped"; exit 77; }
. "$(dirname "$0")/lib.sh"
e2e_begin fullplay xprop compare

DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
e2e_config "$DIR" '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n'
cd "$DIR"

openbox >"$E2E/wm.out" 2>&1 &
WM_PID=$!
e2e_at_end 'kill "$WM_PID" 2>/dev/null'
wm_running() {
  kill -0 "$WM_PID" 2>/dev/null || fail "openbox did not start"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
e2e_wait "openbox to run" wm_running

geometry() {  # "x,y wxh" of the window on the screen
  xdotool getwindowgeometry "$WID" | awk '/Position/ { p = $2 } /Geometry/ { g = $2 } END { print p " " g }'
}
read -r SW SH < <(xdotool getdisplaygeometry)
full_screen() { [ "$(geometry | cut -d' ' -f2)" = "${SW}x$SH" ]; }
loads() { grep -o "Loading image: '[^']*' ... OK" applog.htm | wc -l; }
switches() { grep -o "Window mode: " applog.htm | wc -l; }

e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=dummy
e2e_wait_window
e2e_wait_log "panel_main.tga' ... OK"
xdotool mousemove --window "$WID" 400 20
e2e_wait_menu "$DIR/menu-main.xml"

# A game under way.
E2E_CLICK_PAUSE=0.2
e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
e2e_click "$DIR/menu-selectgame.xml" procStart1
e2e_wait_menu "$DIR/menu-ingame.xml"
pictures=$(loads)
loading_pictures=$(grep -o "loading[^ ]*" applog.htm | wc -l)

# Full screen and back, each time the game on the screen as soon as the window has its new
# size, with nothing loaded again.
for mode in "full screen" "window"; do
  n=$(switches)
  xdotool key alt+Return
  if [ "$mode" = "full screen" ]; then e2e_wait "full screen" full_screen; else e2e_wait "a window" eval '! full_screen'; fi
  e2e_wait_menu "$DIR/menu-ingame.xml"
  e2e_wait "the switch to $mode in the log" eval '[ "$(switches)" -gt "$n" ]'
  line=$(grep -o "Window mode: [^<]*" applog.htm | tail -1)
  echo "$line"
  case "$line" in
    "Window mode: $mode, the device kept, the clock held "*) ;;
    *) fail "the switch to $mode did not keep the device: $line" ;;
  esac
done
[ "$(loads)" = "$pictures" ] || fail "pictures were loaded again by the switches: $(loads) loads, $pictures before"
[ "$(grep -o "loading[^ ]*" applog.htm | wc -l)" = "$loading_pictures" ] || fail "the loading picture was shown again"
kill -0 "$GAME_PID" || fail "the game ended"

# Maximised, then full screen and back: maximised again, as large as before.
"$WM_MAXIMIZE" "$WID" || fail "could not ask for the window to be maximised"
maximised() { xprop -id "$WID" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT'; }
e2e_wait "the window to be maximised" maximised
# The window manager's frame settles.
steady_geometry() {
  local now
  now=$(geometry)
  [ "$now" = "${last_geometry:-}" ] && return 0
  last_geometry=$now
  return 1
}
e2e_wait "the maximised window to settle" steady_geometry
big=$(geometry)
echo "maximised: $big"
xdotool key alt+Return
e2e_wait "full screen from the maximised window" full_screen
e2e_wait_menu "$DIR/menu-ingame.xml"
xdotool key alt+Return
e2e_wait "a window again" eval '! full_screen'
e2e_wait "the window maximised again (now $(geometry), before $big)" eval 'maximised && [ "$(geometry)" = "$big" ]'

"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed"
echo "ok"
