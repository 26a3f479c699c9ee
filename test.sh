#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -eu
cd "$(dirname "$0")"
. scripts/deps.sh
lumora_install_packages $LUMORA_PACKAGES $LUMORA_TEST_PACKAGES

BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# The window and pixel tests need an X display; start our own when there is none.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
  done
  Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi

# The game takes the desktop's language on a first start: the tests run on a desktop without
# one, so the games they start speak English unless a test asks for another language.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8

cd "$BUILD"
ctest --output-on-failure -j"$(nproc)"
