#!/usr/bin/env bash
# The built game started for the first time on a Russian desktop (LANG=ru_RU.UTF-8): it
# chooses the Russian section of language.ini and writes it to config.ini, its main menu
# shows other words than the English one (the labels of the New Game button are compared,
# against a second English start as a control), and a name typed in Cyrillic letters is
# kept in scores.ini as Windows-1251 bytes.
#
# Usage: run_russian.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool, xmodmap or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin e2e-ru xmodmap compare
ROOT=$E2E
FREE=""
e2e_at_end 'for k in $FREE; do xmodmap -e "keycode $k =" 2>/dev/null; done'

# A game folder of links to the built files, with the default settings less the language
# (a first start) and a still background (so the pictures compare).
make_folder() {
  e2e_game_folder "$1" "$BUILT" btnDynamicBack=0
  e2e_forget_language "$1"
}

language_of() {  # the LANGUAGE/Name of a config.ini
  e2e_ini_value "$1" LANGUAGE Name
}

start_first() {  # folder, locale
  DIR=$1
  cd "$DIR" || fail "no folder $DIR"
  e2e_run_game "$DIR" "$GAME" -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$2" SDL_AUDIODRIVER=dummy
  # This game's window, not one of a game that is still closing.
  e2e_wait_window "$GAME_PID"
  # Past the loading screen: the main menu's buttons are drawn (the menu's pictures are
  # loaded during the loading wait, so the log cannot tell when the menu is on screen).
  wait_main_menu
  # The pointer away from every button, so nothing is lit.
  xdotool mousemove --window "$WID" 790 590
}

# The middle of the New Game button (its label), 240 x 40 window pixels, once it has come to
# rest, from a picture that shows the main menu: never the loading picture.
shot_label() {
  local pos x y
  pos=$(button_box "$DIR/menu-main.xml" procNewGame) || fail "no New Game button in menu-main.xml"
  read -r x y _ <<<"$pos"
  e2e_wait_steady "$1-label.png" "240x40+$((x - 120))+$((y - 20))"
  e2e_shot "$1.png"
  main_menu_drawn "$1.png" "$DIR/menu-main.xml" || fail "$(basename "$1"): the screenshot does not show the main menu"
}

make_folder "$ROOT/en1"
start_first "$ROOT/en1" en_US.UTF-8
[ "$(language_of "$ROOT/en1/config.ini")" = "ENGLISH" ] || fail "an English desktop did not choose ENGLISH"
shot_label "$ROOT/en1"
e2e_stop_game

make_folder "$ROOT/en2"
start_first "$ROOT/en2" C
shot_label "$ROOT/en2"
e2e_stop_game

make_folder "$ROOT/ru"
start_first "$ROOT/ru" ru_RU.UTF-8
[ "$(language_of "$ROOT/ru/config.ini")" = "RUSSKIJ" ] || fail "config.ini names $(language_of "$ROOT/ru/config.ini"), not RUSSKIJ"
shot_label "$ROOT/ru"

px() { e2e_changed_pixels "$ROOT/$1-label.png" "$ROOT/$2-label.png"; }
same=$(px en1 en2)
ru1=$(px en1 ru)
ru2=$(px en2 ru)
changed=$((ru1 < ru2 ? ru1 : ru2))
echo "New Game label pixels: English vs English $same, Russian vs each English $ru1, $ru2"
[ "$same" -lt 50 ] || fail "two English starts differ in the label ($same pixels)"
# The Russian words differ from both English shots by far more than those differ from each
# other (about 1,700 pixels are seen against 0).
[ "$changed" -gt 400 ] && [ "$changed" -gt $((5 * same)) ] ||
  fail "the Russian main menu looks like the English one ($changed pixels against $same)"

# A game ended from the pause menu after one dropped piece enters the table with its score;
# the name is typed in Cyrillic and stored in Windows-1251.
E2E_CLICK_PAUSE=0.2
E2E_CLICK_AWAY=""
e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
e2e_shot "$ROOT/select.png"
e2e_click "$DIR/menu-selectgame.xml" procStart1
e2e_wait_change "$ROOT/select.png" "$ROOT/play.png" "" 10000
# Hard drops until the score shown (left panel, client 30..195 x 280..315) is no longer the
# 0 of the start, once the panel has come to rest: a piece has locked and scored. (Spaces
# pressed while a piece still slides in take no drop.)
SCORE=165x35+30+280
xdotool mousemove --window "$WID" 400 20
e2e_wait_steady "$ROOT/score0.png" "$SCORE" 0
scored() {
  xdotool key space
  e2e_shot "$ROOT/scoring.png" "$SCORE"
  [ "$(e2e_changed_pixels "$ROOT/score0.png" "$ROOT/scoring.png")" -gt 30 ]
}
e2e_wait "a score above 0" scored
xdotool key Escape
e2e_wait_menu "$DIR/menu-pause.xml"
e2e_click "$DIR/menu-pause.xml" procEnd
e2e_wait_menu "$DIR/menu-highscores.xml"
# The three letters get keys of their own for the typing (the keyboard map is given back
# at the end), so every key press is one letter.
KEYS=$(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }' | tail -3)
[ "$(echo "$KEYS" | wc -w)" -eq 3 ] || fail "no three free keys in the keyboard map"
set -- $KEYS
FREE="$*"
xmodmap -e "keycode $1 = Cyrillic_ZHE" -e "keycode $2 = Cyrillic_a" -e "keycode $3 = Cyrillic_en" ||
  fail "could not map the Cyrillic letters"
xdotool key --delay 150 Cyrillic_ZHE Cyrillic_a Cyrillic_en Cyrillic_en Cyrillic_a Return
stored() { grep -q 'C6E0EDEDE0' scores.ini; }
E2E_WAIT=10 e2e_wait "the name Жанна as Windows-1251 bytes (C6E0EDEDE0) in scores.ini" stored
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on its own"
e2e_stop_game
echo "ok"
