#!/usr/bin/env bash
# The built game started for the first time with a preference list in LANGUAGE (pl:en) on
# an English desktop: it chooses the Polish section, writes it to config.ini and shows the
# Polish main menu; the labels of the New Game button are compared against an English start.
# With the C locale the list counts for nothing: that start is English and looks it.
#
# Usage: language_list.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin e2e-lang compare import xwininfo
ROOT=$E2E

# A first start (no language in config.ini) with a still background, so the pictures compare;
# the main menu itself on screen (its buttons drawn, not the loading picture), the pointer
# off every button, then the New Game label at rest.
start_and_shoot() {  # folder, environment (env's -u NAME first, then NAME=value)...
  local dir=$1 pos x y
  shift
  e2e_game_folder "$dir" "$BUILT" btnDynamicBack=0
  e2e_forget_language "$dir"
  e2e_run_game "$dir" "$GAME" -u LC_MESSAGES "$@" SDL_AUDIODRIVER=dummy
  E2E_WAIT=30 e2e_wait_window "$GAME_PID"
  xdotool mousemove --window "$WID" 790 590
  e2e_wait_menu "$dir/menu-main.xml" "$dir/menu.png"
  pos=$(button_box "$dir/menu-main.xml" procNewGame) || fail "no New Game button in menu-main.xml"
  read -r x y _ <<<"$pos"
  e2e_wait_steady "$dir/label.png" "240x40+$((x - 120))+$((y - 20))"
  e2e_stop_game
}

language_of() { e2e_ini_value "$1/config.ini" LANGUAGE Name; }

start_and_shoot "$ROOT/en" -u LANGUAGE -u LC_ALL LANG=en_US.UTF-8
[ "$(language_of "$ROOT/en")" = ENGLISH ] || fail "an English desktop chose $(language_of "$ROOT/en")"

start_and_shoot "$ROOT/pl" -u LC_ALL LANGUAGE=pl:en LANG=en_US.UTF-8
[ "$(language_of "$ROOT/pl")" = POLSKI ] || fail "LANGUAGE=pl:en chose $(language_of "$ROOT/pl"), not POLSKI"

start_and_shoot "$ROOT/c" LANGUAGE=pl:en LC_ALL=C LANG=en_US.UTF-8
[ "$(language_of "$ROOT/c")" = ENGLISH ] || fail "LC_ALL=C chose $(language_of "$ROOT/c"), not ENGLISH"

same=$(e2e_changed_pixels "$ROOT/en/label.png" "$ROOT/c/label.png")
changed=$(e2e_changed_pixels "$ROOT/en/label.png" "$ROOT/pl/label.png")
echo "New Game label pixels: English vs C locale $same, English vs Polish $changed"
[ "$same" -lt 50 ] || fail "the C locale's start differs from the English one in the label ($same pixels)"
[ "$changed" -gt 400 ] || fail "the Polish main menu looks like the English one ($changed pixels)"
echo "ok"
