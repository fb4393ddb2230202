#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release tree if needed and prints the performance table: the quiz
# program against floors measured in the same run, offscreen and on an Xvfb
# screen with metacity.
#   bench/run.sh [--pairs N] [--start-pairs N] [--idle SECONDS] [--settle SECONDS]
#                [--check-mb MB] [--rows start,answer,idle,long,loader,check] [--smoke]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
install_missing_packages
build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIKTORIKS_WERROR=ON >&2
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

# An X server of its own (it picks a free display) with metacity.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break; sleep 0.05; done
grep -q '^[0-9][0-9]*$' "$work/display" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
display=":$(cat "$work/display")"
DISPLAY=$display metacity --sm-disable --no-composite >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

"$ROOT/build/bench/bench_run" --host "$ROOT/build/bench/bench_host" \
  --check "$ROOT/build/tools/viktoriks-check" --table "$ROOT/build/bench/bench_table" --demo "$ROOT/examples/demo" \
  --display "$display" --probe "$ROOT/build/bench/xtest_probe" "$@"
