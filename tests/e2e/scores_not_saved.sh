#!/usr/bin/env bash
# A save of scores.ini that fails is shown on the high-score screen: a game is played to the
# name entry, scores.ini is made unsavable (a folder in its place, as no file could be written
# there), the name is entered; the line "Could not save the high scores" appears in red under
# the table and the log says the save failed. With the folder gone, the next save (Clear)
# works and the line goes.
#
# Usage: scores_not_saved.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin scores-not-saved
DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT" btnDynamicBack=0
E2E_CLICK_PAUSE=0.2

# Red pixels (the colour of the line) in the band between the table's last row and the
# buttons of the high-score screen: client y 0.70 to 0.77, x 0.2 to 0.8.
red_in_band() {  # picture
  convert "$1" -crop 480x42+160+420 +repage -depth 8 rgb:- | python3 -c '
import sys
px = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(px) - 2, 3) if px[i] >= 180 and px[i + 1] < 130 and px[i + 2] < 130))'
}

red_in_band_crop() {  # picture of the band alone
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys
px = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(px) - 2, 3) if px[i] >= 180 and px[i + 1] < 130 and px[i + 2] < 130))'
}

cd "$DIR" || fail "no folder $DIR"
e2e_run_game "$DIR" "$GAME" -u LC_ALL -u LC_MESSAGES LANG=C SDL_AUDIODRIVER=dummy
E2E_WAIT=30 e2e_wait_window "$GAME_PID"
e2e_wait_menu "$DIR/menu-main.xml"
[ -f scores.ini ] || fail "the start wrote no scores.ini"

# A game with one hard-dropped piece, ended from the pause menu: the score enters the table.
e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
e2e_shot "$E2E/select.png"
e2e_click "$DIR/menu-selectgame.xml" procStart1
e2e_wait_change "$E2E/select.png" "$E2E/play.png" "" 10000
# Hard drops until the score shown (left panel, client 30..195 x 280..315) is no longer
# the 0 of the start: a piece has locked and scored.
convert "$E2E/play.png" -crop 165x35+30+280 +repage "$E2E/score0.png"
scored() {
  xdotool key space
  e2e_shot "$E2E/scoring.png" 165x35+30+280
  [ "$(e2e_changed_pixels "$E2E/score0.png" "$E2E/scoring.png")" -gt 30 ]
}
e2e_wait "a score above 0" scored
xdotool key Escape
e2e_wait_menu "$DIR/menu-pause.xml"
e2e_click "$DIR/menu-pause.xml" procEnd
e2e_wait_menu "$DIR/menu-highscores.xml"
xdotool type --delay 80 'Tester'
e2e_shot "$E2E/typed.png"
before=$(red_in_band "$E2E/typed.png")
convert "$E2E/typed.png" -crop 480x42+160+420 +repage "$E2E/typed-band.png"

# No file can take the place of scores.ini now.
rm scores.ini
mkdir scores.ini
xdotool key Return
e2e_wait_log "WARNING: could not save scores.ini (HIGH SCORES/Data)"
# While the name was typed the band held the prompt, in the same red: the line that takes its
# place is other words.
band_changed() {
  e2e_shot "$E2E/band.png" 480x42+160+420
  after=$(red_in_band_crop "$E2E/band.png")
  [ "$after" -gt 150 ] && [ "$(e2e_changed_pixels "$E2E/typed-band.png" "$E2E/band.png")" -gt 150 ]
}
e2e_wait "the line under the table in place of the prompt (red pixels in its band: $before while typing)" band_changed
echo "red pixels under the table: $before while typing, $after after the failed save"

# The next save works again (Clear, answered Yes), and the line goes.
rmdir scores.ini
E2E_CLICK_AWAY="" e2e_click "$DIR/menu-highscores.xml" procClear
e2e_wait_menu "$DIR/menu-confirm.xml"
e2e_click "$DIR/menu-confirm.xml" procYes
saved() { [ -f scores.ini ]; }
e2e_wait "scores.ini saved again" saved
line_gone() { e2e_shot "$E2E/saved.png"; gone=$(red_in_band "$E2E/saved.png"); [ "$gone" -le 20 ]; }
e2e_wait "the line to go after a save that worked" line_gone
echo "red pixels under the table after the next save: $gone"
