#!/usr/bin/env bash
# The keys of the player's choice, by keyboard alone: on the Controls screen (Options,
# Controls) Enter on "Move left" waits for a key and A is bound to it; in a game, A held
# moves the piece to the left wall and the hard drop lands it there; config.ini keeps
# "MoveLeft=A" under [KEYS], and after a restart A still moves the piece left.
#
# Usage: controls_test.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin controls

DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
e2e_config "$DIR" '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n'
cd "$DIR"

keys() { xdotool key --delay 150 "$@"; }

start_session() {
  e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=dummy
  e2e_wait_window
  e2e_wait_log "panel_main.tga' ... OK"
  # The pointer rests on the title picture, over no button, and stays there: the mouse
  # steers the piece only when it moves.
  xdotool mousemove --window "$WID" 400 40
  e2e_wait_menu "$DIR/menu-main.xml"
}

keys_value() { e2e_ini_value "$DIR/config.ini" KEYS "$1"; }

# A classic game by keyboard from the main menu (New Game, then Classic Game); A held moves
# the piece to the left, Space drops it: it lands in the left half of the glass and nothing
# lands in the right half.
play_left_with_a() {  # session
  session=$1
  e2e_shot "$DIR/menu$1.png"
  e2e_key_to_lit "$DIR/menu-main.xml" btnNewGame
  keys Return
  e2e_wait_menu "$DIR/menu-selectgame.xml"
  e2e_key_to_lit "$DIR/menu-selectgame.xml" btnStart1
  keys Return
  e2e_wait_change "$DIR/menu$1.png" "$DIR/play$1.png" "" 10000
  # Held well past the piece's slide into the glass: it reaches the wall and stays there.
  xdotool keydown a sleep 3 keyup a
  keys space
  # The glass shows the background through it: the bottom rows are counted against the
  # picture before any piece landed. A piece adds over two thousand cell pixels.
  left0=$(e2e_cell_pixels "$DIR/play$session.png" 248 481 400 561) || fail "cannot read the screenshot"
  right0=$(e2e_cell_pixels "$DIR/play$session.png" 401 481 553 561) || fail "cannot read the screenshot"
  landed_left() {
    e2e_shot "$DIR/dropped$session.png"
    left=$(e2e_cell_pixels "$DIR/dropped$session.png" 248 481 400 561) || fail "cannot read the screenshot"
    right=$(e2e_cell_pixels "$DIR/dropped$session.png" 401 481 553 561) || fail "cannot read the screenshot"
    [ $((left - left0)) -gt 1000 ] && [ $((right - right0)) -lt 300 ] && [ $((right0 - right)) -lt 300 ]
  }
  e2e_wait "the piece landed at the left wall (session $1)" landed_left
  echo "session $1: cell pixels at the bottom, left half $left0 -> $left, right half $right0 -> $right"
}

start_session 1
# By keyboard: Options, its Controls button, the first row (Move left), Enter, then A.
e2e_key_to_lit "$DIR/menu-main.xml" btnOptions
keys Return
e2e_wait_menu "$DIR/menu-options.xml"
e2e_key_to_lit "$DIR/menu-options.xml" btnControls
keys Return
e2e_wait_menu "$DIR/menu-controls.xml"
e2e_key_to_lit "$DIR/menu-controls.xml" btnBindMoveLeft
e2e_shot "$DIR/controls.png"
keys Return
e2e_wait_change "$DIR/controls.png" "$DIR/waiting.png" "" 50
keys a
e2e_wait "MoveLeft=A in config.ini" eval '[ "$(keys_value MoveLeft)" = A ]'
[ "$(keys_value MoveRight)" = Right ] || fail "binding A changed Move right: $(keys_value MoveRight)"
keys Escape
e2e_wait_menu "$DIR/menu-options.xml"
keys Escape
e2e_wait_menu "$DIR/menu-main.xml"
play_left_with_a 1
e2e_stop_game

# The restart keeps the binding: config.ini still says so and A still moves left.
start_session 2
[ "$(keys_value MoveLeft)" = A ] || fail "config.ini lost MoveLeft=A: $(keys_value MoveLeft)"
play_left_with_a 2
e2e_stop_game
e2e_end
