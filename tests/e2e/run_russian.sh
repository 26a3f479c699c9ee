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

start_game() {  # folder, locale
  DIR=$1
  cd "$DIR" || fail "no folder $DIR"
  e2e_run_game "$DIR" "$GAME" -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$2" SDL_AUDIODRIVER=dummy
  # This game's window, not one of a game that is still closing.
  E2E_WAIT=30 e2e_wait_window "$GAME_PID"
  # Past the loading screen: the first frame of the main menu asks for its buttons' picture.
  E2E_WAIT=20 e2e_wait_log "btn_out.tga' ... OK"
  sleep 1
  # The pointer away from every button, so nothing is lit.
  xdotool mousemove --window "$WID" 790 590
  sleep 0.5
}

# The middle of the New Game button (its label), 240 x 40 window pixels.
shot_label() {
  local pos x y
  pos=$(button_box "$DIR/menu-main.xml" procNewGame) || fail "no New Game button in menu-main.xml"
  read -r x y _ <<<"$pos"
  import -window "$WID" "$1.png" 2>/dev/null || fail "no screenshot"
  convert "$1.png" -crop "240x40+$((x - 120))+$((y - 20))" +repage "$1-label.png" || fail "no crop"
}

make_folder "$ROOT/en1"
start_game "$ROOT/en1" en_US.UTF-8
[ "$(language_of "$ROOT/en1/config.ini")" = "ENGLISH" ] || fail "an English desktop did not choose ENGLISH"
shot_label "$ROOT/en1"
e2e_stop_game

make_folder "$ROOT/en2"
start_game "$ROOT/en2" C
shot_label "$ROOT/en2"
e2e_stop_game

make_folder "$ROOT/ru"
start_game "$ROOT/ru" ru_RU.UTF-8
[ "$(language_of "$ROOT/ru/config.ini")" = "RUSSKIJ" ] || fail "config.ini names $(language_of "$ROOT/ru/config.ini"), not RUSSKIJ"
shot_label "$ROOT/ru"

same=$(compare -metric AE "$ROOT/en1-label.png" "$ROOT/en2-label.png" null: 2>&1 | cut -d' ' -f1)
changed=$(compare -metric AE "$ROOT/en1-label.png" "$ROOT/ru-label.png" null: 2>&1 | cut -d' ' -f1)
echo "New Game label pixels: English vs English $same, English vs Russian $changed"
[ "${same%.*}" -lt 50 ] 2>/dev/null || fail "two English starts differ in the label ($same pixels)"
[ "${changed%.*}" -gt 1500 ] 2>/dev/null || fail "the Russian main menu looks like the English one ($changed pixels)"

# A game ended at once from the pause menu enters the table with its score; the name is
# typed in Cyrillic and stored in Windows-1251.
click() {
  E2E_CLICK_PAUSE=0.2 E2E_CLICK_AWAY="" e2e_click "$DIR/$1" "$2"
  sleep 0.6
}
click menu-main.xml procNewGame
click menu-selectgame.xml procStart1
sleep 1.5
xdotool mousemove --window "$WID" 400 20 key space
sleep 1.5
xdotool key Escape
sleep 0.5
click menu-pause.xml procEnd
# The three letters get keys of their own for the typing (the keyboard map is given back
# at the end), so every key press is one letter.
KEYS=$(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }' | tail -3)
[ "$(echo "$KEYS" | wc -w)" -eq 3 ] || fail "no three free keys in the keyboard map"
set -- $KEYS
FREE="$*"
xmodmap -e "keycode $1 = Cyrillic_ZHE" -e "keycode $2 = Cyrillic_a" -e "keycode $3 = Cyrillic_en" ||
  fail "could not map the Cyrillic letters"
sleep 0.5
xdotool key --delay 150 Cyrillic_ZHE Cyrillic_a Cyrillic_en Cyrillic_en Cyrillic_a
sleep 0.3
xdotool key Return
sleep 0.8
grep -q 'C6E0EDEDE0' scores.ini ||
  fail "the name Жанна is not stored as Windows-1251 bytes in scores.ini: $(grep -o 'Data=.\{0,80\}' scores.ini)"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on its own"
e2e_stop_game
echo "ok"
