#!/usr/bin/env bash
# "play.url" in the game folder: on Exit, its http or https address is handed to the opener
# (xdg-open, here a stand-in on PATH that writes down its arguments) as one argument, as it
# is; a file: address, or one with a blank or a control character, is not handed on.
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
  # The opener runs on its own, after the game: its note is waited for; where none is
  # expected, two seconds show that none comes.
  if [ "$expect" != "-" ]; then
    e2e_wait "the opener to write down its arguments" eval '[ -s "$O" ]'
  else
    for _ in $(seq 20); do [ -e "$O" ] && break; sleep 0.1; done
  fi
  got=$(cat "$O" 2>/dev/null)
  if [ "$expect" = "-" ]; then
    [ -z "$got" ] || fail "case $n ($url): the opener was started with: $got"
  else
    [ "$got" = "$(printf 'argc=1\n%s' "$expect")" ] || fail "case $n ($url): the opener got '$got', not '$expect'"
  fi
  echo "case $n: $url -> ${got:-nothing}" | tr '\n' ' '; echo
done <<'EOF2'
https://lumora.example.org/play?from=game|https://lumora.example.org/play?from=game
https://lumora.example.org/a;touch${IFS}x&$(id)|https://lumora.example.org/a;touch${IFS}x&$(id)
file:///etc/passwd|-
https://lumora.example.org/two words|-
https://lumora.example.org/\001tab|-
EOF2
echo "ok"
