#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (build-fuzz/ beside build/) and runs each
# on its committed corpus for VIKTORIKS_FUZZ_SECONDS seconds (default 60), all
# at once. Fails on any crash, leak, timeout or out-of-memory; the input that
# caused it is kept in build-fuzz/findings/.
#   VIKTORIKS_FUZZ_SECONDS=10 tests/fuzz/run.sh [TARGET...]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${VIKTORIKS_FUZZ_BUILD:-$ROOT/build-fuzz}
SECONDS_EACH=${VIKTORIKS_FUZZ_SECONDS:-60}
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(bank integer jpeg setting check)

cmake -S "$HERE" -B "$BUILD" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD" --parallel 8 --target "${TARGETS[@]/#/fuzz_}"

mkdir -p "$BUILD/findings"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${TARGETS[@]}"; do
  # New inputs go to a scratch folder; the committed corpus is only read.
  scratch="$BUILD/corpus/$t"
  mkdir -p "$scratch"
  "$BUILD/fuzz_$t" "$scratch" "$HERE/corpus/$t" \
    -max_total_time="$SECONDS_EACH" -rss_limit_mb=512 -timeout=2 \
    -artifact_prefix="$BUILD/findings/$t-" -print_final_stats=1 \
    >"$BUILD/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!TARGETS[@]}"; do
  t=${TARGETS[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: no finding in ${SECONDS_EACH} s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz_$t: FINDING, see $BUILD/$t.log and $BUILD/findings/" >&2
    tail -n 40 "$BUILD/$t.log" >&2
    failed=1
  fi
done
exit "$failed"
