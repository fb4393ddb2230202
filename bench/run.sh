#!/usr/bin/env bash
# Builds the release tree if needed and prints the performance table: the quiz
# program against floors measured in the same run.
#   bench/run.sh [--pairs N] [--idle SECONDS] [--check-mb MB] [--smoke]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
install_missing_packages
build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIKTORIKS_WERROR=ON
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
"$ROOT/build/bench/bench_run" --host "$ROOT/build/bench/bench_host" \
  --check "$ROOT/build/tools/viktoriks-check" --demo "$ROOT/examples/demo" "$@"
