#!/usr/bin/env bash
# Sound: a game started from the menus with sound effects and music on is heard in the
# recording of the disk sound driver; with both off, the recording is silent.
#
# Usage: sound_test.sh <game program> <built game folder>
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin sound

while read -r sound music expect; do
  D=$E2E/game-$sound$music
  e2e_game_folder "$D" "$BUILT" btnSound="$sound" btnMusic="$music"
  A=$E2E/audio-$sound$music.raw
  start_game "$D" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$A"
  e2e_click_to "$D/menu-main.xml" procNewGame "$D/menu-selectgame.xml"
  e2e_shot "$E2E/select.png"
  e2e_click "$D/menu-selectgame.xml" procStart1
  e2e_wait_change "$E2E/select.png" "$E2E/play.png" "" 10000
  # Three seconds of the game's sound (44100 frames of two 16-bit samples a second) from the
  # start on, however long a busy machine takes to make them.
  from=$(stat -c %s "$A" 2>/dev/null || echo 0)
  recorded() { [ "$(stat -c %s "$A" 2>/dev/null || echo 0)" -ge $((from + 3 * 176400)) ]; }
  e2e_wait "three seconds of recorded sound" recorded
  xdotool key Escape
  e2e_wait_menu "$D/menu-pause.xml"
  e2e_click "$D/menu-pause.xml" procEnd
  e2e_wait_menu "$D/menu-main.xml"
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null; GAME_PID=""
  bytes=$(stat -c %s "$A" 2>/dev/null || echo 0)
  loud=$(e2e_loud_bytes "$A")
  echo "sound $sound, music $music: $loud of $bytes recorded bytes not silent"
  [ "$bytes" -gt 44100 ] || fail "sound $sound, music $music: less than a quarter second recorded ($bytes bytes)"
  case "$expect" in
    heard) [ "$loud" -gt 10000 ] || fail "sound $sound, music $music: the game start is silent" ;;
    silent) [ "$loud" -eq 0 ] || fail "sound $sound, music $music: $loud bytes are heard" ;;
  esac
done <<'EOF2'
1 1 heard
0 0 silent
EOF2
echo "ok"
