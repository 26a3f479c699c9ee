#!/usr/bin/env bash
# Runs a test program on an X server of its own, so tests that open windows, move the pointer
# or send keys can run side by side without seeing one another's events. -displayfd lets the
# server take a free display number and report it once it is ready.
#
# Usage: own_display.sh <program> [arguments...]
set -u
dir=$(mktemp -d /tmp/lumora-display-XXXXXX)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.out" 2>&1 &
xvfb=$!
end() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"; }
trap end EXIT
trap 'exit 1' TERM INT HUP
n=""
for _ in $(seq 400); do
  kill -0 "$xvfb" 2>/dev/null || break
  n=$(head -1 "$dir/display" 2>/dev/null)
  [ -n "$n" ] && break
  sleep 0.025
done
[ -n "$n" ] || { echo "own_display.sh: the X server did not start: $(tail -3 "$dir/xvfb.out")" >&2; exit 1; }
DISPLAY=:$n "$@"
