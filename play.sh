#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in the player's own game folder.
#
# The game folder is $LUMORA_DIR, or else $XDG_DATA_HOME/lumora (~/.local/share/lumora).
# Its read-only files (pictures, sounds, menus, language.ini, sound.ini, ...) are links to
# the built game folder, renewed at every start; the files the game writes there
# (config.ini, scores.ini, applog.htm) belong to the player and are never overwritten.
# config.ini starts as a copy of the default one, only when there is none yet.
set -eu
cd "$(dirname "$0")"
. scripts/deps.sh
lumora_install_packages $LUMORA_PACKAGES

BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the game and its folder: the tests are ./test.sh's business.
cmake --build "$BUILD" -j"$(nproc)" --target lumora lumora_assets

if [ ! -x "$BUILD/lumora" ]; then
  echo "Lumora 2008 is not built yet: the game program does not exist." >&2
  exit 1
fi
BUILT_GAME="$(cd "$BUILD" && pwd)/game"
if [ ! -d "$BUILT_GAME" ]; then
  echo "Lumora 2008 is not built yet: the game folder $BUILT_GAME does not exist." >&2
  exit 1
fi
GAME_PROGRAM="$(cd "$BUILD" && pwd)/lumora"

GAME_DIR=${LUMORA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/lumora}
mkdir -p "$GAME_DIR"

# The player's files: taken from the built folder only when missing (config.ini), or
# never (scores and log, which the game creates itself).
is_players_file() {
  case "$1" in
    config.ini|scores.ini|applog.htm) return 0 ;;
    *) return 1 ;;
  esac
}

for src in "$BUILT_GAME"/* "$BUILT_GAME"/.[!.]*; do
  [ -e "$src" ] || continue
  name=$(basename "$src")
  is_players_file "$name" && continue
  dest="$GAME_DIR/$name"
  if [ -L "$dest" ]; then
    rm -f "$dest"
  elif [ -e "$dest" ]; then
    echo "Keeping $dest: it is not a link to the built game." >&2
    continue
  fi
  ln -s "$src" "$dest"
done

if [ ! -e "$GAME_DIR/config.ini" ] && [ -f "$BUILT_GAME/config.ini" ]; then
  cp "$BUILT_GAME/config.ini" "$GAME_DIR/config.ini"
fi

cd "$GAME_DIR"
exec "$GAME_PROGRAM"
