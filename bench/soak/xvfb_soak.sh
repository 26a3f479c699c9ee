#!/usr/bin/env bash
# The real game on the X display for a while of random input (pointer moves and clicks,
# arrow keys, space, Return, Pause), in a fresh copy of the built game folder. Every 10 s the
# game's resident memory and open descriptors are sampled; at the end the window is closed.
# Passes (exit 0) when the game never ended on its own, closed with exit code 0, and neither
# its memory (4 MB slack) nor its descriptors grew after the first minute.
#
# Usage: xvfb_soak.sh <game program> <built game folder> <window-close helper> [seconds]
# (default 600 s). Needs DISPLAY and xdotool. Clicks stay off the main menu's Exit button.
set -u
GAME=$(realpath "$1")
BUILT=$(realpath "$2")
WM_CLOSE=$(realpath "$3")
SECONDS_TOTAL=${4:-600}
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null || { echo "needs DISPLAY and xdotool"; exit 2; }

DIR=$(mktemp -d /tmp/lumora-soak-XXXXXX)
PID=""
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; rm -rf "$DIR"' EXIT
cp -r "$BUILT"/. "$DIR"/
rm -f "$DIR/applog.htm" "$DIR/scores.ini"
cd "$DIR"
SDL_AUDIODRIVER=dummy "$GAME" >"$DIR/game.out" 2>&1 &
PID=$!
WID=""
for _ in $(seq 150); do
  WID=$(xdotool search --pid "$PID" --name '^Lumora 2008$' 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.2
done
[ -n "$WID" ] || { echo "FAIL: no window"; exit 1; }

# The Exit button of the main menu, in 800 x 600 client pixels: x0 y0 x1 y1.
EXIT_BOX=$(python3 - "$DIR/menu-main.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
for b in ET.parse(sys.argv[1]).getroot().findall("Button"):
    if b.get("action") == "procExit":
        x, y, w, h = (float(b.get(k, "0")) for k in ("xc", "yc", "width", "height"))
        print(int((x - w / 2) * 800) - 4, int((y - h / 2) * 600) - 4, int((x + w / 2) * 800) + 4, int((y + h / 2) * 600) + 4)
PY
)
read -r EX0 EY0 EX1 EY1 <<<"$EXIT_BOX"

sample() {
  local rss fds
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null)
  fds=$(ls "/proc/$PID/fd" 2>/dev/null | wc -l)
  echo "$1 $rss $fds"
}

START=$(date +%s)
NEXT=0
: >"$DIR/samples"
keys=(Left Right Up Down space Return Pause)
while :; do
  now=$(( $(date +%s) - START ))
  [ "$now" -ge "$SECONDS_TOTAL" ] && break
  kill -0 "$PID" 2>/dev/null || { echo "FAIL: the game ended after $now s"; tail -20 "$DIR/game.out"; exit 1; }
  if [ "$now" -ge "$NEXT" ]; then sample "$now" >>"$DIR/samples"; NEXT=$((NEXT + 10)); fi
  x=$((RANDOM % 800)); y=$((RANDOM % 600))
  case $((RANDOM % 4)) in
    0) xdotool mousemove --window "$WID" $x $y 2>/dev/null ;;
    1) if [ "$x" -lt "$EX0" ] || [ "$x" -gt "$EX1" ] || [ "$y" -lt "$EY0" ] || [ "$y" -gt "$EY1" ]; then
         xdotool mousemove --window "$WID" $x $y click 1 2>/dev/null
       fi ;;
    *) xdotool key --window "$WID" "${keys[$((RANDOM % ${#keys[@]}))]}" 2>/dev/null ;;
  esac
  sleep 0.05
done
sample "$SECONDS_TOTAL" >>"$DIR/samples"
"$WM_CLOSE" "$WID"
for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
wait "$PID"; rc=$?; PID=""

cat "$DIR/samples" | awk '{ printf "t=%4d s  resident %6d kB  descriptors %d\n", $1, $2, $3 }'
python3 - "$DIR/samples" "$rc" <<'PY'
import sys
rows = [tuple(int(v) for v in l.split()) for l in open(sys.argv[1]) if len(l.split()) == 3]
rc = int(sys.argv[2])
first = [r for r in rows if r[0] >= 60][0]
later = [r for r in rows if r[0] >= 60]
grow_kb = max(r[1] for r in later) - first[1]
fd_grow = max(r[2] for r in later) - first[2]
print(f"exit code {rc}; after the first minute: memory grew at most {grow_kb} kB, descriptors at most {fd_grow}")
sys.exit(0 if rc == 0 and grow_kb <= 4096 and fd_grow <= 0 else 1)
PY
