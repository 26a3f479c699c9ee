#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in the player's own game folder.
#
# The game folder is $LUMORA_DIR, or else $XDG_DATA_HOME/lumora (~/.local/share/lumora),
# laid out by scripts/lumora.sh (the installed game's launcher) with links to the built
# game folder; the player's own files there are never overwritten.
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

# The player's folder is laid out and the game started by the same launcher the installed
# game has.
LUMORA_PROGRAM=$GAME_PROGRAM LUMORA_GAME_FILES=$BUILT_GAME exec scripts/lumora.sh "$@"
