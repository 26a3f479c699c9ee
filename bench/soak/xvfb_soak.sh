#!/usr/bin/env bash
# The real game on the X display for a while of random input (pointer moves and clicks,
# arrow keys, space, Return, Pause), in a fresh copy of the built game folder. Every 10 s the
# game's resident memory and open descriptors are sampled; at the end the window is closed.
#
# The game reads a picture when it is first drawn, so memory rises until every screen has
# been seen once. Before the random input the script therefore tours the game: every menu,
# all five block looks, every language (with a trip to full screen in each), the still
# background, games started until each of the three sky and floor sets has been loaded (the
# log says which), and a game played to its end. Then a minute of random input, then the
# baseline; the soak's seconds count from the baseline.
# Passes (exit 0) when the game never ended on its own, closed with exit code 0, loaded no
# picture after the baseline, and neither its memory (4 MB slack) nor its descriptors grew
# after it.
#
# Usage: xvfb_soak.sh <game program> <built game folder> <window-close helper> [seconds]
# (default 600 s). Needs DISPLAY, xdotool and ImageMagick. Clicks stay off the main menu's
# Exit button.
set -u
GAME=$(realpath "$1")
BUILT=$(realpath "$2")
WM_CLOSE=$(realpath "$3")
SECONDS_TOTAL=${4:-600}
for tool in xdotool xwininfo import compare python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
[ -n "${DISPLAY:-}" ] || { echo "needs DISPLAY"; exit 2; }
# The end-to-end scripts' helpers: waits on what the game shows or logs, clicks on buttons.
. "$(dirname "$(realpath "$0")")/../../tests/e2e/lib.sh"

DIR=$(mktemp -d /tmp/lumora-soak-XXXXXX)
E2E=$DIR
GAME_FOLDER=$DIR
GAME_PID=""
# On failure the log and the samples stay in lumora-soak-last/ beside the run's folder.
trap 'rc=$?; [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
      if [ "$rc" -ne 0 ]; then rm -rf "${DIR%/*}/lumora-soak-last"; mkdir -p "${DIR%/*}/lumora-soak-last"
        cp "$DIR"/applog.htm "$DIR"/game.out "$DIR"/samples "${DIR%/*}/lumora-soak-last/" 2>/dev/null; fi
      rm -rf "$DIR"' EXIT
cp -r "$BUILT"/. "$DIR"/
rm -f "$DIR/applog.htm" "$DIR/scores.ini"
cd "$DIR"
SDL_AUDIODRIVER=dummy "$GAME" >"$DIR/game.out" 2>&1 &
GAME_PID=$!
PID=$GAME_PID
e2e_wait_window
wait_main_menu

MAIN=$DIR/menu-main.xml OPTIONS=$DIR/menu-options.xml SELECT=$DIR/menu-selectgame.xml
SCORES=$DIR/menu-highscores.xml PAUSE=$DIR/menu-pause.xml

# The pictures the game has read so far, and how many.
picture_names() { grep -o "Loading image: '[^']*' ... OK" "$DIR/applog.htm" 2>/dev/null | sort -u; }
pictures_loaded() { picture_names | wc -l; }
has_loaded() { e2e_log_has "Loading image: '$1' ... OK"; }

# After a game: past the score table if the score was taken (a name typed and kept, the
# table closed), back on the main menu.
past_scores() {
  e2e_shot "$DIR/after-game.png"
  if ! e2e_menu_shown "$DIR/after-game.png" "$MAIN"; then
    xdotool type --window "$WID" --delay 50 Soak
    xdotool key --window "$WID" Return
    sleep 0.3
    xdotool key --window "$WID" Escape
    e2e_wait_menu "$MAIN"
  fi
}

# From a game on screen back to the main menu through the pause menu's End.
end_game() {
  xdotool key --window "$WID" Escape
  e2e_wait_menu "$PAUSE"
  e2e_click "$PAUSE" procEnd
  sleep 0.5
  past_scores
}

tour() {
  # Options: every button hovered and clicked on the way, the five block looks (back to the
  # first), the still background shown on the main menu, then the drifting one again.
  e2e_click_to "$MAIN" procOptions "$OPTIONS"
  for _ in 1 2 3 4 5; do e2e_click "$OPTIONS" procBlocksType; sleep 0.3; done
  # Every language in turn, back to the first, each with a trip to full screen and back:
  # the picture shown while the device is made again is the language's own.
  local languages
  languages=$(grep -c '^\[' "$DIR/language.ini")
  for _ in $(seq "$languages"); do
    e2e_click "$OPTIONS" procLanguage
    sleep 0.3
    xdotool key --window "$WID" alt+Return
    e2e_wait_option "$DIR" btnFullScreen 1
    sleep 1
    xdotool key --window "$WID" alt+Return
    e2e_wait_option "$DIR" btnFullScreen 0
    e2e_wait_menu "$OPTIONS"
  done
  e2e_click "$OPTIONS" procDynamicBack
  e2e_click_to "$OPTIONS" procClose "$MAIN"
  sleep 0.5
  e2e_wait_log "Loading image: 'Graphics\\back_static01.bmp'"
  e2e_click_to "$MAIN" procOptions "$OPTIONS"
  e2e_click "$OPTIONS" procDynamicBack
  e2e_click_to "$OPTIONS" procClose "$MAIN"
  # Every score table.
  e2e_click_to "$MAIN" procHighScores "$SCORES"
  for _ in 1 2 3 4 5 6; do e2e_click "$SCORES" procNext; sleep 0.2; done
  for _ in 1 2 3 4 5 6; do e2e_click "$SCORES" procPrevious; sleep 0.2; done
  e2e_click_to "$SCORES" procClose "$MAIN"
  # Each game in turn, until all three sky and floor sets have been drawn (each game draws
  # one of them at random); at most 30 games.
  local n=0 set missing
  while :; do
    missing=0
    for set in 1 2 3; do
      has_loaded "Graphics\\back_up_$set.bmp" && has_loaded "Graphics\\back_down_$set.bmp" || missing=1
    done
    [ "$missing" = 0 ] && break
    [ "$n" -lt 30 ] || fail "30 games started and not every background set loaded"
    e2e_click_to "$MAIN" procNewGame "$SELECT"
    e2e_click "$SELECT" "procStart$((n % 6 + 1))"
    sleep 1.5
    xdotool key --window "$WID" Left Up space Right space
    sleep 0.5
    end_game
    n=$((n + 1))
  done
  # A game played to its end: hard drops until the glass is full, the game-over pause, then
  # the score table (a name typed) or the main menu.
  e2e_click_to "$MAIN" procNewGame "$SELECT"
  e2e_click "$SELECT" procStart1
  sleep 1
  local i
  for i in $(seq 60); do xdotool key --window "$WID" space; sleep 0.15; done
  sleep 4
  past_scores
  echo "tour: $n games started, $(pictures_loaded) pictures loaded"
}
E2E_WAIT=120 tour
picture_names >"$DIR/tour-pictures"

# The Exit button of the main menu, in 800 x 600 client pixels: x0 y0 x1 y1. The random
# pointer stays off it.
read -r EX0 EY0 EX1 EY1 < <(button_box "$MAIN" procExit | awk '{ print $1 - $3 / 2 - 4, $2 - $4 / 2 - 4, $1 + $3 / 2 + 4, $2 + $4 / 2 + 4 }')
# Return and Space press the lit button of a menu, and the arrow keys move the light, so
# on the main menu they could reach Exit. Before either key the pointer therefore moves onto
# New Game's place (and a pixel beside it first, so the game sees the move): on the main
# menu that lights New Game, elsewhere it is one more pointer move.
read -r NGX NGY < <(button_box "$MAIN" procNewGame | awk '{ print $1, $2 }')

sample() {
  local rss fds
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null)
  fds=$(ls "/proc/$PID/fd" 2>/dev/null | wc -l)
  echo "$1 $rss $fds $(pictures_loaded)"
}

# A minute of random input, then the soak proper: its seconds count from the baseline.
WARM=60
START=$(date +%s)
NEXT=-$WARM
: >"$DIR/samples"
keys=(Left Right Up Down space Return Pause)
while :; do
  now=$(( $(date +%s) - START - WARM ))
  [ "$now" -ge "$SECONDS_TOTAL" ] && break
  kill -0 "$PID" 2>/dev/null || fail "the game ended after $now s"
  # Full screen (a random click on its box) moves the buttons from their window places, the
  # Exit button too: back to the window before anything else.
  if [ "$(option_value "$DIR" btnFullScreen)" = 1 ]; then
    xdotool key --window "$WID" alt+Return
    e2e_wait_option "$DIR" btnFullScreen 0
    e2e_wait "the window back at 800x600" eval \
      '[ "$(xdotool getwindowgeometry "$WID" | awk "/Geometry/ { print \$2 }")" = 800x600 ]'
    continue
  fi
  if [ "$now" -ge "$NEXT" ]; then sample "$now" >>"$DIR/samples"; NEXT=$((NEXT + 10)); fi
  # The pointer never goes onto the Exit box, for a move either: the game reads the pointer
  # where it is when it handles a click, which on a busy frame can be after the next move.
  while :; do
    x=$((RANDOM % 800)); y=$((RANDOM % 600))
    { [ "$x" -lt "$EX0" ] || [ "$x" -gt "$EX1" ] || [ "$y" -lt "$EY0" ] || [ "$y" -gt "$EY1" ]; } && break
  done
  case $((RANDOM % 4)) in
    0) xdotool mousemove --window "$WID" $x $y 2>/dev/null ;;
    1) xdotool mousemove --window "$WID" $x $y click 1 2>/dev/null ;;
    *) key=${keys[$((RANDOM % ${#keys[@]}))]}
       case $key in
         space|Return) xdotool mousemove --window "$WID" $((NGX + 1)) "$NGY" \
                         mousemove --window "$WID" "$NGX" "$NGY" sleep 0.05 key --window "$WID" "$key" 2>/dev/null ;;
         *) xdotool key --window "$WID" "$key" 2>/dev/null ;;
       esac ;;
  esac
  sleep 0.05
done
sample "$SECONDS_TOTAL" >>"$DIR/samples"
"$WM_CLOSE" "$WID"
for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
wait "$PID"; rc=$?; GAME_PID=""

awk '{ printf "t=%4d s  resident %6d kB  descriptors %d  pictures %d\n", $1, $2, $3, $4 }' "$DIR/samples"
picture_names | comm -13 "$DIR/tour-pictures" - | sed 's/^/after the tour: /'
python3 - "$DIR/samples" "$rc" <<'PY'
import sys
rows = [tuple(int(v) for v in l.split()) for l in open(sys.argv[1]) if len(l.split()) == 4]
rc = int(sys.argv[2])
base = [r for r in rows if r[0] >= 0][0]
later = [r for r in rows if r[0] >= 0]
grow_kb = max(r[1] for r in later) - base[1]
fd_grow = max(r[2] for r in later) - base[2]
pictures = max(r[3] for r in later) - base[3]
print(f"exit code {rc}; after the baseline: memory grew at most {grow_kb} kB, "
      f"descriptors at most {fd_grow}, pictures loaded {pictures}")
sys.exit(0 if rc == 0 and grow_kb <= 4096 and fd_grow <= 0 and pictures == 0 else 1)
PY
