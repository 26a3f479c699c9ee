#!/usr/bin/env bash
# A short game played to its table, then watched again from the table: the replay file is
# kept beside scores.ini, the Watch button plays it in the game's screens, and the replay
# draws the same final score in the HUD as the game did before it returns to the table.
#
# Usage: replay_test.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"

[ -x "$GAME" ] || { echo "FAIL: no game program $GAME" >&2; exit 1; }
[ -d "$BUILT" ] || { echo "FAIL: no built game folder $BUILT" >&2; exit 1; }

e2e_begin e2e-replay
DIR=$E2E/game
# A still background, so the HUD's score is drawn on the same pixels each time.
e2e_game_folder "$DIR" "$BUILT" btnDynamicBack=0
cd "$DIR"
start_game "$DIR" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E/audio.raw"

# The score's place in the HUD (the in-game menu's txtScoreNum, at 800 x 600).
SCORE_CROP=$(python3 - "$DIR/menu-ingame.xml" <<'EOF'
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter("Text"):
    if t.get("name") == "txtScoreNum":
        x, y, s = float(t.get("xc")) * 800, float(t.get("yc")) * 600, float(t.get("size")) * 600
        print(f"{int(2 * s)}x{int(s * 2)}+{int(x - s)}+{int(y - s / 2)}")
EOF
)
[ -n "$SCORE_CROP" ] || fail "no txtScoreNum in menu-ingame.xml"
crop() { convert "$1" -crop "$SCORE_CROP" +repage "$2"; }
same_score() { [ "$(e2e_changed_pixels "$1" "$2")" -le 20 ]; }

# A classic game, every piece dropped straight down until the glass is full.
e2e_click_to "$DIR/menu-main.xml" procNewGame "$DIR/menu-selectgame.xml"
e2e_click "$DIR/menu-selectgame.xml" procStart1
e2e_wait_change "$DIR/menu-now.png" "$E2E/start.png"
crop "$E2E/start.png" "$E2E/score-start.png"
xdotool mousemove --window "$WID" 400 20
table_shown() { e2e_shot "$E2E/now.png" && e2e_menu_shown "$E2E/now.png" "$DIR/menu-highscores.xml"; }
# The HUD's score taken by a loop of its own, one small picture after the other, until it is
# stopped: a busy machine's looks at the whole window come too far apart to be sure of
# catching the score at a given moment.
start_taking() {  # name
  (i=0; while :; do
     e2e_shot "$E2E/$1-$i.png" "$SCORE_CROP"
     i=$((i + 1))
   done) 2>/dev/null &
  TAKER=$!
}
stop_taking() { kill "$TAKER" 2>/dev/null; wait "$TAKER" 2>/dev/null; }
taken() { ls -v "$E2E/$1"-*.png; }  # name: the pictures in the order they were taken
# The pictures taken before the table came: the loop is stopped once the table is seen, so
# its last pictures, and all those the same as the last, show the table.
before_the_table() {  # name
  local shots last n
  mapfile -t shots < <(taken "$1")
  n=${#shots[@]}
  [ "$n" -gt 0 ] || return 0
  last=${shots[n - 1]}
  while [ "$n" -gt 0 ] && { [ ! -s "${shots[n - 1]}" ] || same_score "$last" "${shots[n - 1]}"; }; do
    n=$((n - 1))
  done
  printf '%s\n' "${shots[@]:0:n}"
}
# Every piece dropped straight down until the table comes. The final score is the last
# picture before the table that the next one saw the same: the score stands still in the
# game-over pause.
start_taking score-game
dropped_to_the_end() {
  xdotool key space
  table_shown
}
E2E_WAIT=180 e2e_wait "the game over and its table" dropped_to_the_end
stop_taking
previous=""
for shot in $(before_the_table score-game); do
  [ -s "$shot" ] || continue
  [ -n "$previous" ] && same_score "$previous" "$shot" && cp "$shot" "$E2E/score-live.png"
  previous=$shot
done
[ -f "$E2E/score-live.png" ] || fail "no picture of the HUD's score in the game"
same_score "$E2E/score-start.png" "$E2E/score-live.png" && fail "the HUD score did not change in the game"
xdotool type --delay 80 'Replayer'
xdotool key Return
e2e_wait "the name in scores.ini" grep -q '5265706C61796572' scores.ini
# The replay is shelved as the name is taken, just after scores.ini is written.
e2e_wait "the replay of the table's row" test -s replays/table0-row01.rpl
echo "replay file: $(stat -c %s replays/table0-row01.rpl) bytes"

# Watched from the table: the Watch button plays the row marked.
e2e_click "$DIR/menu-highscores.xml" procWatch
e2e_wait_log "Watching the replay of table 0, row 1"
xdotool mousemove --window "$WID" 400 20
# At its own speed, so that the game over's wait, the final score drawn, lasts its 2.5 s (the
# speeds are WatchReplayTest's).
start_taking score-watch
E2E_WAIT=180 e2e_wait "the replay to end and the table to come back" table_shown
stop_taking
seen=0
for shot in $(before_the_table score-watch); do
  [ -s "$shot" ] && same_score "$E2E/score-live.png" "$shot" && { seen=1; break; }
done
echo "$(taken score-game | wc -l) pictures of the HUD's score taken in the game, $(taken score-watch | wc -l) in the replay"
[ "$seen" = 1 ] || fail "the replay never drew the game's final score"
e2e_log_has "Replay ended with score" || fail "the replay did not play to its end"
echo "the replay drew the final score of the game and returned to the table"

# Escape ends a replay at once.
e2e_click "$DIR/menu-highscores.xml" procWatch
e2e_wait_change "$E2E/now.png" "$E2E/watch2.png"
xdotool key Escape
e2e_wait "the table again after Escape" table_shown
echo "PASS"
