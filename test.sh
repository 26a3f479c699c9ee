#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer (LUMORA_SKIP_SANITIZERS=1 leaves that out).
# Both passes always run; each prints its own summary, the last line sums both up, and the
# exit code is 1 when either failed.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
. scripts/deps.sh
lumora_install_packages $LUMORA_PACKAGES $LUMORA_TEST_PACKAGES

BUILD=${BUILD_DIR:-build}
ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
SANITIZE=1
[ "${LUMORA_SKIP_SANITIZERS:-0}" != 1 ] || SANITIZE=0
JOBS=$(nproc)
OUT=$(mktemp -d /tmp/lumora-test-XXXXXX)
XVFB_PID=""
ASAN_BUILD_PID=""
cleanup() {
  [ -z "$ASAN_BUILD_PID" ] || kill "$ASAN_BUILD_PID" 2>/dev/null || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$OUT"
}
trap cleanup EXIT

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$JOBS"

# The sanitizer tree (no benchmarks: their timings mean nothing there) builds while the
# normal pass's tests run; its output is shown when its pass begins.
if [ "$SANITIZE" = 1 ]; then
  cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON \
    -DLUMORA_BUILD_BENCH=OFF >/dev/null
  nice -n 5 cmake --build "$ASAN_BUILD" -j"$JOBS" >"$OUT/asan-build.log" 2>&1 &
  ASAN_BUILD_PID=$!
fi

# Tests that need an X display and do not start their own get this one. -displayfd lets the
# server take a free display number, so two runs at once never share one.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$OUT/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do [ -s "$OUT/display" ] && break; sleep 0.05; done
  [ -s "$OUT/display" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -1 "$OUT/display")
fi

# The game takes the desktop's language on a first start: the tests run on a desktop without
# one, so the games they start speak English unless a test asks for another language.
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C.UTF-8

PASSED=0
FAILED=0
# One ctest pass; its own summary stays in the output, its counts are added to the totals.
run_pass() {  # name build-folder [ctest arguments...]
  local name=$1 dir=$2 rc=0 total failed
  shift 2
  echo "==== $name pass ($dir)"
  (cd "$dir" && ctest --output-on-failure -j"$JOBS" \
     --resource-spec-file "$ROOT/tests/e2e/resources.json" "$@") 2>&1 | tee "$OUT/$name.log" ||
    rc=$?
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$OUT/$name.log" | tail -1)
  failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$OUT/$name.log" | tail -1)
  if [ -z "$total" ]; then
    echo "$name pass: ctest gave no summary (exit $rc)"
    FAILED=$((FAILED + 1))
    return
  fi
  PASSED=$((PASSED + total - failed))
  FAILED=$((FAILED + failed))
  [ "$rc" -eq 0 ] || [ "$failed" -gt 0 ] || FAILED=$((FAILED + 1))
}

run_pass normal "$BUILD"

# The whole suite again under the sanitizers, but for the tests that run no compiled code of
# ours (label "script"). Leaks are reported except the few inside the system's graphics and
# bus libraries listed in the suppressions file.
if [ "$SANITIZE" = 1 ]; then
  echo "==== waiting for the sanitizer build"
  if wait "$ASAN_BUILD_PID"; then
    ASAN_BUILD_PID=""
    tail -3 "$OUT/asan-build.log"
    export ASAN_OPTIONS=detect_leaks=1
    export LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_pass sanitizer "$ASAN_BUILD" --timeout 900 -LE '^script$'
  else
    ASAN_BUILD_PID=""
    cat "$OUT/asan-build.log"
    echo "sanitizer pass: the build failed"
    FAILED=$((FAILED + 1))
  fi
fi

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
