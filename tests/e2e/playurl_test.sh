#!/usr/bin/env bash
# "play.url" in the game folder: on Exit, its http or https address is handed to the opener
# (xdg-open, here a stand-in on PATH that writes down its arguments) as one argument, as it
# is, shell characters and all; a file: address is not handed on. The other addresses the
# game refuses (blanks, control characters) are PlayUrlTest's table.
#
# Usage: playurl_test.sh <game program> <built game folder>
set -u
GAME=$1
BUILT=$2
. "$(dirname "$0")/lib.sh"
e2e_begin playurl

mkdir -p "$E2E/bin"
cat >"$E2E/bin/xdg-open" <<'EOF2'
#!/bin/sh
{ echo "argc=$#"; for a in "$@"; do printf '%s\n' "$a"; done; } >>"$OPENED"
EOF2
chmod 755 "$E2E/bin/xdg-open"

n=0
# The URL= value (printf escapes) | what the opener gets ("-" for nothing).
while IFS='|' read -r url expect; do
  n=$((n + 1))
  D=$E2E/game-$n
  e2e_game_folder "$D" "$BUILT"
  # shellcheck disable=SC2059
  printf "[InternetShortcut]\r\nURL=$url\r\n" >"$D/play.url"
  O=$E2E/opened-$n
  start_game "$D" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E/audio.raw" \
    PATH="$E2E/bin:$PATH" OPENED="$O"
  click "$D/menu-main.xml" procExit
  wait_exit "the Exit button"
  # The opener runs on its own, after the game: its note is waited for. A refused address
  # is logged before the game ends, and then no opener is started.
  if [ "$expect" != "-" ]; then
    e2e_wait "the opener to write down its arguments" eval '[ -s "$O" ]'
  else
    e2e_log_has "holds no http or https address; not opened" || fail "case $n ($url): the refusal is not logged"
  fi
  got=$(cat "$O" 2>/dev/null)
  if [ "$expect" = "-" ]; then
    [ -z "$got" ] || fail "case $n ($url): the opener was started with: $got"
  else
    [ "$got" = "$(printf 'argc=1\n%s' "$expect")" ] || fail "case $n ($url): the opener got '$got', not '$expect'"
  fi
  echo "case $n: $url -> ${got:-nothing}" | tr '\n' ' '; echo
done <<'EOF2'
https://lumora.example.org/a;touch${IFS}x&$(id)|https://lumora.example.org/a;touch${IFS}x&$(id)
file:///etc/passwd|-
EOF2
echo "ok"
