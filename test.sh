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

(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)")

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in its own
# build folder (no benchmarks: their timings mean nothing there). Leaks are reported except
# the few inside the system's graphics and bus libraries listed in the suppressions file.
# LUMORA_SKIP_SANITIZERS=1 leaves this out.
if [ "${LUMORA_SKIP_SANITIZERS:-0}" != 1 ]; then
  ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
  cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON \
    -DLUMORA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$ASAN_BUILD" -j"$(nproc)"
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$ASAN_BUILD" && ctest --output-on-failure -j"$(nproc)" --timeout 900)
fi
