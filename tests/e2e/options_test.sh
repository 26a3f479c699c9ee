#!/usr/bin/env bash
# Options: each check box of the options menu flips its key in config.ini, the block-style
# button steps "btnBlocksType" through every style and back to the first, and a restart
# keeps every choice (the restarted game flips each box from the stored state).
#
# Usage: options_test.sh <game program> <built game folder> <window-close helper>
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
. "$(dirname "$0")/lib.sh"
e2e_begin options

D=$E2E/game
e2e_game_folder "$D" "$BUILT"
MENU=$D/menu-options.xml
boxes=$(check_buttons "$MENU")
[ -n "$boxes" ] || fail "no check boxes in $MENU"
run() { IN_FULL_SCREEN=$1 start_game "$D" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E/audio.raw"; }

run 0
e2e_click_to "$D/menu-main.xml" procOptions "$MENU"
declare -A chosen
# Full screen last: the window changes with it.
for name in $(echo "$boxes" | grep -v '^btnFullScreen$') $(echo "$boxes" | grep '^btnFullScreen$'); do
  if [ "$name" = btnFullScreen ]; then
    # Block style first, while the window keeps its place.
    start=$(option_value "$D" btnBlocksType)
    seen=$start
    value=$start
    for _ in $(seq 12); do
      click "$MENU" btnBlocksType
      next=$(changed_option "$D" btnBlocksType "$value")
      [ "$next" = "$((value + 1))" ] || [ "$next" = 0 ] || fail "btnBlocksType went from $value to $next"
      value=$next
      seen="$seen $value"
      [ "$value" = "$start" ] && break
    done
    [ "$value" = "$start" ] || fail "btnBlocksType does not come back to $start: $seen"
    echo "block styles: $seen"
    [ "$(echo "$seen" | wc -w)" -ge 3 ] || fail "fewer than two block styles: $seen"
    click "$MENU" btnBlocksType
    chosen[btnBlocksType]=$(changed_option "$D" btnBlocksType "$start")
  fi
  before=$(option_value "$D" "$name")
  click "$MENU" "$name"
  after=$(changed_option "$D" "$name" "$before")
  echo "$name: $before -> $after"
  case "$before/$after" in
    0/1|1/0) ;;
    *) fail "$name did not flip: $before -> $after" ;;
  esac
  chosen[$name]=$after
done
"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed"
for key in "${!chosen[@]}"; do
  [ "$(option_value "$D" "$key")" = "${chosen[$key]}" ] || fail "$key is not kept at the end"
done

# The restart: every choice is still there, and the game holds it: a box clicked again
# flips back, the block style steps on from the stored one.
run "${chosen[btnFullScreen]:-0}"
for key in "${!chosen[@]}"; do
  [ "$(option_value "$D" "$key")" = "${chosen[$key]}" ] || fail "the restart changed $key"
done
if [ "${chosen[btnFullScreen]:-0}" = 1 ]; then
  # Started in full screen; back to the window with Alt+Enter, which stores 0.
  xdotool mousemove --window "$WID" 400 20 key alt+Return
  [ "$(changed_option "$D" btnFullScreen 1)" = 0 ] || fail "the game did not start in full screen"
  e2e_wait_window
  wait_main_menu
fi
e2e_click_to "$D/menu-main.xml" procOptions "$MENU"
for name in $(echo "$boxes" | grep -v '^btnFullScreen$'); do
  click "$MENU" "$name"
  [ "$(changed_option "$D" "$name" "${chosen[$name]}")" = "$((1 - chosen[$name]))" ] || fail "the restarted game did not hold $name=${chosen[$name]}"
done
click "$MENU" btnBlocksType
stepped=$(changed_option "$D" btnBlocksType "${chosen[btnBlocksType]}")
[ "$stepped" = "$((chosen[btnBlocksType] + 1))" ] || [ "$stepped" = 0 ] ||
  fail "the restarted game did not hold btnBlocksType=${chosen[btnBlocksType]}"
"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed"
echo "ok"
