#!/usr/bin/env bash
# The installed game: installed into a temp prefix, started by its launcher in a temp home,
# the window shows the main menu, the player's folder is laid out under that home's data
# folder with links to the installed files, and closing the window ends the game. The
# player's config.ini, copied from the shipped one and added to by the game, has Windows line
# ends throughout.
#
# Usage: installed_test.sh <build folder> <window-close helper>
set -u
BUILD=$1
WM_CLOSE=$2
. "$(dirname "$0")/lib.sh"
e2e_begin installed

P=$E2E/prefix
cmake --install "$BUILD" --prefix "$P" >"$E2E/install.out" 2>&1 || { cat "$E2E/install.out"; fail "cmake --install"; }
[ -x "$P/bin/lumora" ] || fail "no launcher in $P/bin"
H=$E2E/home
mkdir -p "$H"
D=$H/.local/share/lumora

# The menu file the main-menu check reads: the installed one.
ln -s "$P/share/games/lumora/menu-main.xml" "$E2E/menu-main.xml"
start_game "$E2E" "$P/bin/lumora" -u XDG_DATA_HOME -u LUMORA_DIR HOME="$H" \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E/audio.raw"
GAME_FOLDER=$D

[ -d "$D" ] || fail "no game folder $D"
for f in "$P"/share/games/lumora/*; do
  name=$(basename "$f")
  case "$name" in
    config.ini)
      [ -f "$D/config.ini" ] && [ ! -L "$D/config.ini" ] || fail "config.ini is not the player's own file" ;;
    *)
      [ "$(readlink "$D/$name")" = "$f" ] || fail "$D/$name is not a link to $f" ;;
  esac
done
grep -q 'SESSION STARTED' "$D/applog.htm" 2>/dev/null || fail "the game does not keep its log in $D"
[ -f "$D/scores.ini" ] || fail "the game does not keep its scores in $D"

"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
wait_exit "the window was closed"

# Every line of the first start's config.ini ends in CR LF, the keys the game added too.
python3 - "$D/config.ini" <<'EOF2' || fail "config.ini has lines without Windows line ends"
import sys
text = open(sys.argv[1], "rb").read()
lines = text.split(b"\r\n")
assert lines[-1] == b"", "the last line has no CR LF"
bad = [l for l in lines if b"\n" in l or b"\r" in l]
assert not bad, bad
assert b"[LANGUAGE]" in text, "the game added no key"
EOF2
echo "ok"
