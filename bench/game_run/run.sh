#!/usr/bin/env bash
# The real game on the X display (Xvfb), measured from outside:
#   start   seconds from the process start to the loading picture and to the main menu, and
#           how long after the loading picture's two-second wait the menu came;
#   cpu     share of one core over all the game's threads (from /proc/PID/stat) in a window
#           of SECONDS on the main menu or in play;
#   fps     frames presented per second in that window (SDL_GL_SwapWindow calls counted with
#           a perf uprobe, when perf is there);
#   rss     peak resident memory (VmHWM) when the run ends (LUMORA_BENCH_SMAPS=1 adds the
#           resident memory by mapping).
# Play: New Game, the first game, then a dozen hard drops so the glass fills up, then the
# window; the piece falls on its own meanwhile.
#
# Usage: bench/game_run/run.sh <game program> <built game folder> <menu|play> [SECONDS]
# Environment passes through (LP_NUM_THREADS, taskset around the call, ...). COLD=1 first
# drops the game's own files from the page cache (the program, the game folder, the
# soundfont, the program's libraries) with posix_fadvise, leaving the rest of the cache be.
set -u
GAME=$(realpath "$1")
BUILT=$(realpath "$2")
SCREEN=$3
SECS=${4:-20}
HERE=$(cd "$(dirname "$0")" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "no X display" >&2; exit 1; }

DIR=$(mktemp -d /tmp/lumora-bench-XXXXXX)
PID=""
cleanup() {
  if [ -n "$PID" ]; then
    kill "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null  # it may still write its log while it ends
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT
for f in "$BUILT"/*; do
  name=$(basename "$f")
  case "$name" in
    config.ini) cp "$f" "$DIR/$name" ;;
    scores.ini|applog.htm) ;;
    *) ln -s "$f" "$DIR/$name" ;;
  esac
done
cd "$DIR"

now() { python3 -c 'import time; print(f"{time.monotonic():.3f}")'; }
if [ "${COLD:-0}" = 1 ]; then
  { echo "$GAME"; find -L "$BUILT" -type f; ls /usr/share/sounds/sf2/*.sf2 2>/dev/null;
    ldd "$GAME" | grep -o '/[^ ]*\.so[^ ]*'; } | python3 -c '
import os, sys
for path in sys.stdin.read().split():
    try:
        fd = os.open(path, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
    except OSError:
        pass
'
fi
python3 "$HERE/screen_watch.py" 7 >watch.txt &
WATCH=$!
sleep 0.3
T0=$(now)
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$GAME" >game.out 2>&1 &
PID=$!
wait "$WATCH"
kill -0 "$PID" 2>/dev/null || { echo "the game ended" >&2; cat game.out >&2; exit 1; }

# The loading picture is the first one that stays for more than 1.5 s; the menu is the
# next picture after it.
python3 - "$T0" watch.txt <<'PY'
import sys
t0 = float(sys.argv[1])
rows = [(float(t), h) for t, h in (l.split() for l in open(sys.argv[2]))]
rows = [r for r in rows if r[0] >= t0]
for i in range(len(rows) - 1):
    if rows[i + 1][0] - rows[i][0] > 1.5:
        load, menu = rows[i][0] - t0, rows[i + 1][0] - t0
        print(f"start: loading picture {load:.2f} s, main menu {menu:.2f} s, "
              f"after the two-second wait {menu - load - 2.0:+.2f} s")
        break
else:
    print("start: no loading picture seen")
PY

WID=$(xdotool search --name '^Lumora 2008$' 2>/dev/null | head -1)
button_at() {  # menu file, action: pixel centre in the 800 x 600 client area
  python3 - "$1" "$2" <<'PY'
import sys, xml.etree.ElementTree as ET
for b in ET.parse(sys.argv[1]).getroot().findall("Button"):
    if b.get("action") == sys.argv[2]:
        print(int(float(b.get("xc", "0")) * 800), int(float(b.get("yc", "0")) * 600))
        sys.exit(0)
sys.exit(1)
PY
}
click() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$WID" $(button_at "$1" "$2") sleep 0.2 click 1
  sleep 0.8
}
if [ "$SCREEN" = play ]; then
  click menu-main.xml procNewGame
  click menu-selectgame.xml procStart1
  xdotool mousemove --window "$WID" 400 5
  for _ in $(seq 12); do xdotool key space; sleep 0.4; done
fi
sleep 1

# LUMORA_BENCH_KEYS=random: in play, random moves, turns and drops through the window too.
KEYS=""
if [ "$SCREEN" = play ] && [ "${LUMORA_BENCH_KEYS:-}" = random ]; then
  ( RANDOM=${LUMORA_BENCH_SEED:-1}
    keys=(Left Right Up Down space Left Right Up)
    while kill -0 "$PID" 2>/dev/null; do
      xdotool key "${keys[RANDOM % ${#keys[@]}]}" 2>/dev/null
      sleep 0.$((2 + RANDOM % 5))
    done ) &
  KEYS=$!
fi

ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat"; }
HZ=$(getconf CLK_TCK)
C0=$(ticks)
FPS=""
if command -v perf >/dev/null && perf probe -x "$(ldd "$GAME" | grep -o '/[^ ]*libSDL2-2.0.so[^ ]*')" \
     SDL_GL_SwapWindow >/dev/null 2>&1 || perf probe -l 2>/dev/null | grep -q SDL_GL_SwapWindow; then
  FRAMES=$(perf stat -x, -e probe_libSDL2:SDL_GL_SwapWindow -p "$PID" sleep "$SECS" 2>&1 | awk -F, '/SwapWindow/ { print $1 }')
  FPS=$(python3 -c "print(f'{int(\"$FRAMES\") / $SECS:.1f}')" 2>/dev/null)
else
  sleep "$SECS"
fi
C1=$(ticks)
CPU=$(python3 -c "print(f'{($C1 - $C0) * 100 / $HZ / $SECS:.1f}')")
[ -n "$KEYS" ] && kill "$KEYS" 2>/dev/null
RSS=$(awk '/VmHWM/ { print $2 / 1024 }' "/proc/$PID/status")
# LUMORA_BENCH_SMAPS=1: the resident memory by mapping at the end, largest first.
if [ -n "${LUMORA_BENCH_SMAPS:-}" ]; then
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 == "" ? "[anon]" : $6 }
       /^Rss:/ { rss[name] += $2 }
       END { for (n in rss) if (rss[n] >= 512) printf "  %7.1f MB  %s\n", rss[n] / 1024, n }' \
    "/proc/$PID/smaps" | sort -rn
fi
echo "$SCREEN: cpu ${CPU}% of one core over ${SECS} s, fps ${FPS:-?}, peak rss ${RSS} MB, threads $(ls /proc/$PID/task | wc -l), load $(cut -d' ' -f1-3 /proc/loadavg)"
