#!/usr/bin/env bash
# The built game driven by the keyboard alone, as a player without a mouse would: the
# menus move and press with the arrows, Enter and Escape, the pause toggles with Escape and
# P, the high-score arrows reach all six tables, and "Sound effects" off means silence
# from the first frame (on again, the menu sounds are heard).
#
# Usage: menu_keys.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin keys compare

DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
# Sound effects and music off, a window.
e2e_config "$DIR" '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n'
cd "$DIR"
# Clicks leave the pointer on the button, as a player's hand would.
E2E_CLICK_PAUSE=0.3
E2E_CLICK_AWAY=""

start_session() {
  e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$DIR/audio$1.raw"
  e2e_wait_window
  # Past the loading screen: the main menu's panel is loaded by the first frame drawn.
  e2e_wait_log "panel_main.tga' ... OK"
  # The pointer rests on the title picture, over no button.
  xdotool mousemove --window "$WID" 400 40
  e2e_wait_menu "$DIR/menu-main.xml"
}

keys() {  # one key at a time, as a player types them (what they do is waited for after)
  xdotool key --delay 150 "$@"
}

# Screenshots of the middle of the picture, where every menu lies; the demo pieces that
# fall at the side of the main menu stay out of it.
# With a former screenshot named, the new one is taken once the picture differs from it;
# "moving" takes it then, otherwise once the picture has come to rest (a menu that has
# finished drawing).
shot() {  # name [former] [moving]
  if [ -n "${2:-}" ]; then
    e2e_wait_change "$DIR/$2.png" "$DIR/$1.png" 440x580+180+10 500
  fi
  [ -n "${3:-}" ] || e2e_wait_steady "$DIR/$1.png" 440x580+180+10
}
changed() {  # pixels that differ between two screenshots
  e2e_changed_pixels "$DIR/$1.png" "$DIR/$2.png"
}
same() { [ "$(changed "$1" "$2")" -lt 50 ]; }
differ() { [ "$(changed "$1" "$2")" -gt 500 ]; }

nudge() {  # the pointer moved by two pixels and back, as a player's hand would
  xdotool mousemove_relative 2 0 sleep 0.2 mousemove_relative -- -2 0
}

hover_buttons() {  # the pointer in and out of the main menu's buttons
  for _ in 1 2 3; do
    for y in 228 288 348 40; do
      xdotool mousemove --window "$WID" 400 $y
      sleep 0.15
    done
  done
}

start_session 1
shot main_none
# Sound effects off since the first frame: hovering plays nothing.
hover_buttons
# Half a second more of the game's sound, for the last hover's sound to reach the recording.
recorded_more() { [ "$(stat -c %s audio1.raw)" -ge "$1" ]; }
e2e_wait "half a second more of recorded sound" recorded_more $(($(stat -c %s audio1.raw) + 88200))
quiet=$(e2e_loud_bytes audio1.raw 0)
echo "sound bytes with effects off: $quiet"
[ "$quiet" -lt 100 ] || fail "menu sounds play with Sound effects off"
quiet_end=$(stat -c %s audio1.raw)

# The keyboard lights the first button with the mouse's "over" picture, and moves on.
keys Down
shot main_first main_none
differ main_none main_first || fail "Down lit no button"
keys Down
shot main_second main_first
differ main_first main_second || fail "the second Down did not move the highlight"
# The pointer over New Game lights it just as the keyboard did.
xdotool mousemove --window "$WID" 400 228
shot main_pointer main_second
same main_first main_pointer || fail "the pointer's highlight looks different from the keyboard's"
xdotool mousemove --window "$WID" 400 40
shot main_left main_pointer
same main_none main_left || fail "a button stays lit after the pointer left it"
# The keypad's 2 with Num Lock off is the Down arrow.
keys KP_Down
shot main_keypad main_left
same main_first main_keypad || fail "the keypad's Down (Num Lock off) did not light the first button"
xdotool mousemove --window "$WID" 400 44 sleep 0.2 mousemove --window "$WID" 400 40
sleep 0.5

# Options by keyboard: Enter presses; the options open with their first button,
# "Sound effects", lit, and Enter ticks it. (The pointer moved over no button left the
# keyboard's light on New Game.)
keys Down Return
shot options main_keypad
differ main_second options || fail "Enter on Options did not open the options"
[ "$(option_value "$DIR" btnSound)" = "0" ] || fail "the Enter that opened the options also ticked a box"
keys Return
e2e_wait_option "$DIR" btnSound 1
[ "$(option_value "$DIR" btnSound)" = "1" ] || fail "Enter on Sound effects did not tick it"
[ "$(option_value "$DIR" btnMusic)" = "0" ] || fail "Enter ticked Music too"
keys Escape
shot main_back options
same main_second main_back || fail "Escape did not come back to the main menu with Options, which led away, lit"
# Sound effects on: the menu sounds are heard.
hover_buttons
heard() { loud=$(e2e_loud_bytes audio1.raw "$quiet_end"); [ "$loud" -gt 1000 ]; }
e2e_wait "menu sounds after ticking Sound effects" heard
echo "sound bytes with effects on: $loud"
xdotool mousemove --window "$WID" 400 40

# A game by keyboard; Escape pauses, P resumes, P pauses again, End Game by keyboard.
keys Up Return      # New Game, above the lit Options
keys Return         # Classic Game, Normal
shot playing main_back moving
keys Escape
shot paused playing
differ playing paused || fail "Escape did not pause"
keys p
shot resumed paused moving
differ paused resumed || fail "P did not resume the game"
keys p
shot paused2 resumed
differ resumed paused2 || fail "P did not pause again"
keys Down Return    # End Game; a score of 0 goes to the main menu
shot ended paused2
differ paused2 ended || fail "End Game by keyboard did not end the game"

# High scores by keyboard: the arrows reach six different tables after a restart.
keys Up Up Up Return   # Exit, How to Play, then High Scores (Up wraps round)
# The screen opens on the table of the game last played, the first.
shot table0 ended
for i in 1 2 3 4 5; do
  keys Right
  shot "table$i" "table$((i - 1))"
done
for i in 0 1 2 3 4; do
  differ "table$i" "table$((i + 1))" || fail "table $((i + 1)) looks like table $i"
done
differ table0 table5 || fail "the first and the last table look alike"
keys Right
shot table_end
same table0 table_end || fail "Right on the last table did not come round to the first"

# How to Play by keyboard, and back with Escape.
keys Escape
shot main_again table_end
keys Down Return  # from High Scores, lit as the button that led away
shot help main_again
differ main_again help || fail "How to Play did not open"
keys Escape
shot main_from_help help
e2e_wait_menu "$DIR/menu-main.xml"  # Escape left How to Play for the main menu

# By mouse: a menu shown again lights only the button under the pointer, exactly as the
# pointer's next movement leaves it (no button left lit from the last visit).
e2e_click_to "$DIR/menu-main.xml" procOptions "$DIR/menu-options.xml"
e2e_click_to "$DIR/menu-options.xml" procClose "$DIR/menu-main.xml"
shot main_returned
nudge
shot main_nudged
same main_returned main_nudged || fail "the main menu came back with a button lit away from the pointer"
e2e_click_to "$DIR/menu-main.xml" procOptions "$DIR/menu-options.xml"
shot options_returned
nudge
shot options_nudged
same options_returned options_nudged || fail "the options came back with a button lit away from the pointer"
e2e_click_to "$DIR/menu-options.xml" procClose "$DIR/menu-main.xml"
xdotool mousemove --window "$WID" 400 40

# Down lights New Game, Up wraps round to Exit, Enter ends the game.
keys Down Up Return
wait_exit "Exit by keyboard"
echo "ok"
