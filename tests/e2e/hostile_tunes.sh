#!/usr/bin/env bash
# The built game with crafted tunes as its music files. First every tune is 20,000 notes
# struck at one tick (60 KB) and config.ini names a SoundFont that is none: the game refuses
# each tune and the soundfont with a line in its log, the menu answers, Exit ends the game
# within a few seconds, and standard error stays small (the synthesizer writes nothing
# there). Then a garbage, a truncated, a zero-track tune and one with a 1 GB chunk (sparse,
# 4 KB on disk) beside one good tune: each refusal is logged with its reason, the file with
# the large chunk is never read, and the good tune loads.
#
# Usage: hostile_tunes.sh <game program> <built game folder>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin hostile-tunes

# A game folder whose Sound folder is a real one: links to the built sounds, no tunes.
tune_folder() {  # folder
  e2e_game_folder "$1" "$BUILT" btnMusic=1
  rm "$1/Sound"
  mkdir "$1/Sound"
  local f
  for f in "$BUILT"/Sound/*; do
    case "$(basename "$f")" in music_*) ;; *) ln -s "$f" "$1/Sound/" ;; esac
  done
}

# Standard MIDI files made here: "dense" (20,000 notes at one tick, running status),
# "zero" (a header counting no track, no track).
make_tune() {  # kind file
  python3 - "$1" "$2" <<'PY'
import sys
kind, path = sys.argv[1:]
header = lambda tracks: b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") + tracks.to_bytes(2, "big") + (480).to_bytes(2, "big")
if kind == "dense":
    events = b"\x00\x90\x3c\x64" + b"".join(bytes([0, i % 128, 100]) for i in range(1, 20000)) + b"\x00\xff\x2f\x00"
    data = header(1) + b"MTrk" + len(events).to_bytes(4, "big") + events
else:
    data = header(0)
open(path, "wb").write(data)
PY
}

# A click on Exit; the game must end within 10 s. TOOK: how many seconds it took.
click_exit() {  # menu-file
  local t0=$SECONDS
  E2E_CLICK_AWAY="" e2e_click "$1" procExit
  E2E_WAIT=10 wait_exit "the Exit button"
  TOOK=$((SECONDS - t0))
}

log_text() { sed 's/<BR>/\n/g' "$1/applog.htm"; }

# --- 1: dense tunes and a SoundFont that is none ---------------------------------------
D=$E2E/dense
tune_folder "$D"
for n in 1 2 3 4 5; do make_tune dense "$D/Sound/music_$n.mid"; done
[ "$(stat -c %s "$D/Sound/music_1.mid")" -gt 50000 ] || fail "could not craft the dense tune"
echo "no soundfont here" >"$D/Sound/broken.sf2"
set_option "$D" SoundFont 'Sound\broken.sf2'
start_game "$D" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E/dense.raw"
# The music keeper asks for a tune every half second: two seconds of the menu with it, as
# the sound driver records them (the mixer's thread goes on rendering all the while).
recorded_from() {  # file bytes: the recording has grown by two seconds past that size
  [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge $(($2 + 2 * 176400)) ]
}
e2e_wait "two seconds of recorded sound" recorded_from "$E2E/dense.raw" "$(stat -c %s "$E2E/dense.raw" 2>/dev/null || echo 0)"
click_exit "$D/menu-main.xml"
echo "dense tunes: the game ended $TOOK s after Exit"
errors=$(stat -c %s "$E2E/game.out")
echo "dense tunes: $errors bytes of standard output and error"
[ "$errors" -lt 65536 ] || fail "the game wrote $errors bytes to standard error"
grep -qi fluidsynth "$E2E/game.out" && fail "the synthesizer wrote to standard error"
log=$(log_text "$D")
for n in 1 2 3 4 5; do
  line="Loading tune: 'Sound\\music_$n.mid' ... FAILED (20000 events within 10 ms, more than 256)"
  grep -qF -- "$line" <<<"$log" || fail "the log does not say: $line"
done
line="WARNING: SoundFont 'Sound\\broken.sf2' is no soundfont that can be read; the installed one is tried instead"
grep -qF -- "$line" <<<"$log" || fail "the log does not say: $line"

# --- 2: broken tunes beside a good one -------------------------------------------------
D=$E2E/broken
tune_folder "$D"
echo "These are no notes, only words." >"$D/Sound/music_1.mid"
head -c 3000 "$BUILT/Sound/music_2.mid" >"$D/Sound/music_2.mid"
make_tune zero "$D/Sound/music_3.mid"
# A good tune, then an unknown chunk said to hold 1 GB; the file is as long, but sparse.
cp "$BUILT/Sound/music_4.mid" "$D/Sound/music_4.mid"
printf 'XHUG\x40\x00\x00\x00' >>"$D/Sound/music_4.mid"
huge=$(( $(stat -c %s "$D/Sound/music_4.mid") + 1073741824 ))
truncate -s "$huge" "$D/Sound/music_4.mid"
ln -s "$BUILT/Sound/music_5.mid" "$D/Sound/music_5.mid"
start_game "$D" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E/broken.raw"
e2e_wait_log "Loading tune: 'Sound\\music_4.mid' ... FAILED"
peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$GAME_PID/status")
click_exit "$D/menu-main.xml"
echo "broken tunes: the game ended $TOOK s after Exit; its peak memory was $peak kB"
[ "$peak" -lt 1048576 ] || fail "the game's memory reached $peak kB: the 1 GB chunk was read"
log=$(log_text "$D")
while IFS='|' read -r n reason; do
  line="Loading tune: 'Sound\\music_$n.mid' ... FAILED ($reason)"
  grep -qF -- "$line" <<<"$log" || fail "the log does not say: $line"
done <<EOF2
1|no standard MIDI file
2|truncated
3|no track
4|$huge bytes, more than 4194304
EOF2
grep -qF "music_5.mid' ... FAILED" <<<"$log" && fail "the good tune was refused"
echo "hostile tunes: each refused and logged; the game answered and ended promptly"
