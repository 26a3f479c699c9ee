#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer (LUMORA_SKIP_SANITIZERS=1 leaves that out).
# The sanitizer pass builds and runs beside the normal one. Both passes always run; each
# prints its own summary, the last line sums both up, and the exit code is 1 when either
# failed.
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
kill_tree() {  # pid: the process and everything it started
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
cleanup() {
  [ -z "$ASAN_BUILD_PID" ] || kill_tree "$ASAN_BUILD_PID"
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$OUT"
}
trap cleanup EXIT

START=$SECONDS
phase() { echo "==== $* (at $((SECONDS - START)) s)"; }

# The end-to-end scripts drive real-time games, each taking a slot of the "e2e" resource: in
# the normal pass one for every three cores at once (two to six), in the sanitizer pass,
# which mostly runs alone after it, one for every two cores (two to eight).
slots() {  # cores-per-slot most
  local n=$((JOBS / $1))
  [ "$n" -ge 2 ] || n=2
  [ "$n" -le "$2" ] || n=$2
  echo "${LUMORA_E2E_SLOTS:-$n}"
}
for pass in normal:3:6 sanitizer:2:8; do
  IFS=: read -r name per most <<<"$pass"
  printf '{"version": {"major": 1, "minor": 0},\n "local": [{"e2e": [{"id": "slots", "slots": %d}]}]}\n' \
    "$(slots "$per" "$most")" >"$OUT/$name.json"
done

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

# One ctest pass, its output in OUT/name.log and its exit code in OUT/name.rc.
run_pass() {  # name build-folder [ctest arguments...]
  local name=$1 dir=$2 rc=0
  shift 2
  (cd "$dir" && ctest --output-on-failure -j"$JOBS" --resource-spec-file "$OUT/$name.json" "$@") ||
    rc=$?
  echo "$rc" >"$OUT/$name.rc"
}

# The sanitizer tree (no benchmarks: their timings mean nothing there) builds, at a lower
# priority, beside the normal build and the normal pass's tests, and its pass starts as soon
# as it is built: the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# but for the tests that run no compiled code of ours (label "script"). Leaks are reported
# except the few inside the system's graphics and bus libraries listed in the suppressions
# file. Its output is shown once the normal pass is over.
if [ "$SANITIZE" = 1 ]; then
  (
    cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON \
      -DLUMORA_BUILD_BENCH=OFF >/dev/null &&
      nice -n 5 cmake --build "$ASAN_BUILD" -j"$JOBS" ||
      { echo "sanitizer pass: the build failed"; exit 1; }
    echo "==== the sanitizer build done (at $((SECONDS - START)) s)"
    export ASAN_OPTIONS=detect_leaks=1
    export LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_pass sanitizer "$ASAN_BUILD" --timeout 900 -LE '^script$'
  ) >"$OUT/sanitizer.log" 2>&1 &
  ASAN_BUILD_PID=$!
fi

phase "building in $BUILD"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$JOBS"

phase "normal pass ($BUILD)"
run_pass normal "$BUILD" 2>&1 | tee "$OUT/normal.log"
phase "normal pass over"

if [ "$SANITIZE" = 1 ]; then
  wait "$ASAN_BUILD_PID" || true
  ASAN_BUILD_PID=""
  phase "sanitizer pass ($ASAN_BUILD)"
  # The build's own lines are left out, but for all of a failed one.
  if grep -q "^==== the sanitizer build done" "$OUT/sanitizer.log"; then
    sed -n '/^==== the sanitizer build done/,$p' "$OUT/sanitizer.log"
  else
    cat "$OUT/sanitizer.log"
  fi
fi

# Each pass's counts from its ctest summary; a pass with no summary counts as one failure,
# and so does one whose ctest failed with no test failed.
PASSED=0
FAILED=0
for name in normal sanitizer; do
  [ "$name" = normal ] || [ "$SANITIZE" = 1 ] || continue
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$OUT/$name.log" | tail -1)
  failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$OUT/$name.log" | tail -1)
  rc=$(cat "$OUT/$name.rc" 2>/dev/null || echo 1)
  if [ -z "$total" ]; then
    echo "$name pass: ctest gave no summary (exit $rc)"
    FAILED=$((FAILED + 1))
    continue
  fi
  PASSED=$((PASSED + total - failed))
  FAILED=$((FAILED + failed))
  [ "$rc" -eq 0 ] || [ "$failed" -gt 0 ] || FAILED=$((FAILED + 1))
done

phase "done"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
