#!/usr/bin/env bash
# What a player does by accident costs neither the game nor a score: a double-click on the
# high-score screen's Back leaves the game running on the main menu; a score survives
# Escape, Back and closing the window during the name entry, under the last name entered;
# Space held through the game over types nothing into the name; Clear asks first, and No
# keeps the tables.
#
# Usage: accidents.sh <game program> <built game folder> <window-close helper>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
. "$(dirname "$0")/lib.sh"
e2e_begin accidents compare

DIR=$E2E/game
e2e_game_folder "$DIR" "$BUILT"
e2e_config "$DIR" '[LANGUAGE]\nName=ENGLISH\n\n[OPTIONS]\nbtnSound=0\nbtnMusic=0\nbtnDynamicBack=0\nbtnFullScreen=0\nbtnBlocksType=2\n'
cd "$DIR"
E2E_CLICK_PAUSE=0.2

start_session() {
  e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=dummy
  e2e_wait_window
  e2e_wait_log "panel_main.tga' ... OK"
  xdotool mousemove --window "$WID" 400 20
  e2e_wait_menu "$DIR/menu-main.xml"
}

# Rows of a table in scores.ini, best first, as "score name" lines (empty rows left out).
table_rows() {  # table
  python3 - "$DIR/scores.ini" "$1" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="latin-1").read()
data = bytes.fromhex(re.search(r"Data=([0-9A-F]+)", text).group(1))[:3600]
t = int(sys.argv[2])
for r in range(10):
    row = data[(t * 10 + r) * 36:(t * 10 + r + 1) * 36]
    score = int.from_bytes(row[32:36], "little")
    if score:
        print(score, row[:32].split(b"\0")[0].decode("latin-1"))
EOF
}
rows_are() {  # table expected (lines "score name", best first, names only: "*" for any score)
  local got
  got=$(table_rows "$1" | cut -d' ' -f2-)
  [ "$got" = "$2" ]
}

# The score counter of the play screen (under "Score", left of the glass), as it shows 0.
SCORE_CROP=100x34+62+281
score_shown_zero() { e2e_shot "$E2E/score0.png" "$SCORE_CROP"; }
score_grew() {
  e2e_shot "$E2E/score.png" "$SCORE_CROP"
  [ "$(e2e_changed_pixels "$E2E/score0.png" "$E2E/score.png")" -gt 20 ]
}

# A classic game with one piece hard-dropped (a score of 10), ended from the pause menu:
# the high-score screen takes the name.
game_to_name_entry() {
  e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
  e2e_click "$DIR/menu-selectgame.xml" procStart1
  xdotool mousemove --window "$WID" 400 20
  e2e_wait_menu "$DIR/menu-ingame.xml"
  score_shown_zero
  # The piece obeys once it has slid in: Space until it has landed and scored.
  local start=$SECONDS
  until score_grew; do
    xdotool key space
    sleep 0.3
    e2e_game_ended && fail "the game ended"
    [ $((SECONDS - start)) -lt "$E2E_WAIT" ] || fail "no score after $E2E_WAIT s of hard drops"
  done
  xdotool key Escape
  e2e_wait_menu "$DIR/menu-pause.xml"
  e2e_click "$DIR/menu-pause.xml" procEnd
  e2e_wait_menu "$DIR/menu-highscores.xml"
}

start_session

# A double-click on High Scores' Back: the first click goes back to the main menu, the
# second lands on Exit, which lies under Back, and does nothing.
e2e_click_to "$DIR/menu-main.xml" procHighScores "$DIR/menu-highscores.xml"
read -r bx by _ < <(button_box "$DIR/menu-highscores.xml" procClose)
read -r ex ey ew eh < <(button_box "$DIR/menu-main.xml" procExit)
[ $((by < ey + eh / 2 && bx > ex - ew / 2 && bx < ex + ew / 2)) = 1 ] || fail "Back does not lie over Exit"
xdotool mousemove --window "$WID" "$bx" "$by" sleep 0.2 click --repeat 2 --delay 150 1
e2e_wait_menu "$DIR/menu-main.xml"
# The game runs on and takes the next click: the options open.
e2e_click_to "$DIR/menu-main.xml" procOptions "$DIR/menu-options.xml"
e2e_click_to "$DIR/menu-options.xml" procClose "$DIR/menu-main.xml"

# Escape during the name entry keeps the score under the name typed.
game_to_name_entry
xdotool type --delay 80 'Ann'
xdotool key Escape
e2e_wait "the score under Ann in scores.ini" rows_are 0 "Ann"
[ "$(e2e_ini_value config.ini OPTIONS PlayerName)" = Ann ] || fail "the name was not kept as the last one"

# Clear asks; Enter on the lit No keeps the tables.
before=$(cat scores.ini)
e2e_shot "$E2E/scores.png"
e2e_click "$DIR/menu-highscores.xml" procClear
e2e_wait_menu "$DIR/menu-confirm.xml"
xdotool key Return
question_gone() {
  e2e_shot "$E2E/answered.png"
  local n
  n=$(e2e_buttons_drawn "$E2E/answered.png" "$DIR/menu-confirm.xml")
  [ "${n% *}" = 0 ]
}
e2e_wait "the question to go" question_gone
[ "$(cat scores.ini)" = "$before" ] || fail "No changed the tables"
rows_are 0 "Ann" || fail "No cleared the table"
e2e_click_to "$DIR/menu-highscores.xml" procClose "$DIR/menu-main.xml"

# Back during the name entry keeps the score under the last name, filled in.
game_to_name_entry
e2e_click "$DIR/menu-highscores.xml" procClose
e2e_wait_menu "$DIR/menu-main.xml"
e2e_wait "the second score under Ann" rows_are 0 "Ann
Ann"

# Space held down through the game's end: the table comes with Space still held, its
# repeats type nothing, and the name typed afterwards has no blank in it.
e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
e2e_click "$DIR/menu-selectgame.xml" procStart1
xdotool mousemove --window "$WID" 400 20 keydown space
e2e_at_end "xdotool keyup space"
E2E_WAIT=120 e2e_wait_menu "$DIR/menu-highscores.xml"
sleep 1  # the held key repeats on the high-score screen for a second
xdotool keyup space
xdotool type --delay 80 'Cy'
xdotool key Return
cy_saved() { table_rows 0 | grep -q ' Cy$'; }
e2e_wait "the score under Cy" cy_saved
table_rows 0 | grep -q ' .* ' && fail "a name holds a blank: $(table_rows 0 | tr '\n' '|')"
e2e_click_to "$DIR/menu-highscores.xml" procClose "$DIR/menu-main.xml"

# Closing the window during the name entry keeps the score under the last name.
rows=$(table_rows 0 | wc -l)
game_to_name_entry
"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed during the name entry"
[ "$(table_rows 0 | wc -l)" -eq $((rows + 1)) ] || fail "the score was lost on closing: $(table_rows 0 | tr '\n' '|')"
[ "$(table_rows 0 | grep -c ' Cy$')" -eq 2 ] || fail "the score is not under the last name Cy: $(table_rows 0 | tr '\n' '|')"
echo "ok"
