#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -eu
cd "$(dirname "$0")"
. scripts/deps.sh
lumora_install_packages $LUMORA_PACKAGES

BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

if [ ! -x "$BUILD/lumora" ]; then
  echo "Lumora 2008 is not built yet: the game program does not exist." >&2
  exit 1
fi
