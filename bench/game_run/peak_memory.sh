#!/usr/bin/env bash
# Peak resident memory (VmHWM) of a played game, several runs: each run starts the game,
# clicks New Game and the first game, drops a dozen pieces, then plays SECONDS more with
# random key presses (run.sh play with LUMORA_BENCH_KEYS=random, a new seed each run).
# Prints every run's line, then the smallest, median and largest peak and the machine load.
#
# Usage: bench/game_run/peak_memory.sh <game program> <built game folder> [RUNS] [SECONDS]
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${3:-3}
SECS=${4:-30}
peaks=()
for run in $(seq "$RUNS"); do
  line=$(LUMORA_BENCH_KEYS=random LUMORA_BENCH_SEED=$run "$HERE/run.sh" "$1" "$2" play "$SECS" 2>&1 | tee /dev/stderr | grep '^play:')
  peak=$(sed -n 's/.*peak rss \([0-9.]*\) MB.*/\1/p' <<<"$line")
  [ -n "$peak" ] && peaks+=("$peak")
done
[ ${#peaks[@]} -gt 0 ] || { echo "no run finished" >&2; exit 1; }
echo "peak rss of each run: ${peaks[*]} MB"
printf '%s\n' "${peaks[@]}" | sort -n | awk -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
  '{ v[NR] = $1 } END { printf "peak rss over %d runs: min %.1f MB, median %.1f MB, max %.1f MB (load %s)\n",
       NR, v[1], v[int((NR + 1) / 2)], v[NR], load }'
