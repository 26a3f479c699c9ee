#!/usr/bin/env bash
# The built game where no display answers (DISPLAY names one with no server, or none is
# set): it does not run on unseen, it says so and ends with a failing exit code within a few
# seconds (it tries the display for a moment first).
#
# Usage: no_display.sh <game program> <built game folder>
set -u
GAME=$1
BUILT=$2
T=$(mktemp -d /tmp/lumora-nodisplay-XXXXXX)
trap 'rm -rf "$T"' EXIT
for f in "$BUILT"/*; do ln -s "$f" "$T/"; done
rm -f "$T/config.ini" "$T/scores.ini" "$T/applog.htm"
cp "$BUILT/config.ini" "$T/config.ini"
cd "$T" || exit 1
# A display number no server has: the sockets' folder is checked, and numbers above any in use.
n=40000
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
for display in ":$n" ""; do
  if [ -n "$display" ]; then
    timeout 30 env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER=dummy "$GAME" >"$T/out" 2>&1
  else
    timeout 30 env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$GAME" >"$T/out" 2>&1
  fi
  rc=$?
  [ "$rc" -ne 124 ] || { echo "FAIL: DISPLAY='$display': the game ran on with no display"; exit 1; }
  [ "$rc" -ne 0 ] || { echo "FAIL: DISPLAY='$display': the game ended with exit code 0"; cat "$T/out"; exit 1; }
  grep -q "no display to open the game's window on" "$T/out" ||
    { echo "FAIL: DISPLAY='$display': the game did not say why"; cat "$T/out"; exit 1; }
  echo "DISPLAY='$display': exit code $rc"
done
echo "ok"
