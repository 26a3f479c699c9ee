#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs them, at most JOBS at once, each for SECONDS.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]     (default 600 seconds, every target)
# Corpora grow in build-fuzz/corpus/<target>; a finding is written to build-fuzz/findings/<target>/
# and, once mended, belongs in fuzz/regressions/<target>/ where the ordinary tests replay it.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
lumora_install_packages $LUMORA_PACKAGES $LUMORA_FUZZ_PACKAGES

SECONDS_EACH=${1:-600}
shift || true
TARGETS=${*:-ini scores language menu wave picture mesh midi replayfile}
JOBS=${JOBS:-6}
BUILD=${BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DLUMORA_BUILD_FUZZ=ON -DLUMORA_BUILD_TESTS=OFF \
  -DLUMORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for t in $TARGETS; do cmake --build "$BUILD" -j"$JOBS" --target fuzz_$t; done

# The targets write their game files in a scratch folder; on tmpfs the atomic writes'
# flushes cost nothing.
SCRATCH=$(mktemp -d /dev/shm/lumora-fuzz-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

# The seeds as the fuzzer takes them: those kept as hexadecimal text (".hex") decoded.
seeds_of() {  # target: prints the folder
  local out=$BUILD/seeds/$1
  rm -rf "$out"; mkdir -p "$out"
  python3 - "fuzz/seeds/$1" "$out" <<'PY'
import os, sys
src, out = sys.argv[1:]
for name in os.listdir(src):
    data = open(os.path.join(src, name), "rb").read()
    if name.endswith(".hex"):
        name, data = name[:-4], bytes.fromhex(data.decode())
    open(os.path.join(out, name), "wb").write(data)
PY
  echo "$out"
}

run_one() {
  local t=$1 seeds
  mkdir -p "$BUILD/corpus/$t" "$BUILD/findings/$t"
  seeds=$(seeds_of "$t")
  # No single allocation above 1 GB: the sanitizer refuses it before libFuzzer's malloc
  # limit sees it, so an allocation the mesh importer tries in its own process ends that
  # process as it would end in the game, not the fuzzer.
  ASAN_OPTIONS=max_allocation_size_mb=1024 TMPDIR=$SCRATCH "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
    -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=30 -artifact_prefix="$BUILD/findings/$t/" \
    "$BUILD/corpus/$t" "$seeds" >"$BUILD/fuzz-$t.log" 2>&1
  local rc=$?
  echo "$t: exit $rc, $(grep -E '^stat::number_of_executed_units' "$BUILD/fuzz-$t.log" | awk '{print $2}') executions"
}

running=0
for t in $TARGETS; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
