#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs the whole test suite: once in a
# normal build and once in a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
#   VIKTORIKS_SANITIZE=0 ./test.sh   skips the sanitizer build
#   VIKTORIKS_FUZZ_SECONDS=N ./test.sh   runs each fuzz target N s (default 60; 0 skips)
#   VIKTORIKS_WINDOWS=0 ./test.sh   skips the Windows build and its tests under Wine
#     (a first run cross-builds Qt once into ~/.cache/viktoriks: see scripts/windows.sh)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

install_missing_packages VIKTORIKS_RUN_PACKAGES VIKTORIKS_PACKAGES

jobs=$(nproc)
# Every test runs once and a failure counts (tests/stress.sh runs the
# real-window tests many times under load, to find the flaky ones).
# Qt wants a private runtime folder; a test run makes its own when there is none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIKTORIKS_WERROR=ON
ctest --test-dir "$ROOT/build" --output-on-failure --parallel "$jobs"

# Style and static checks on the normal build's compile commands.
"$ROOT/scripts/lint.sh" "$ROOT/build"

# The quiz, the loader and the tools without Qt Widgets and without a display.
build_tree "$ROOT/build-core" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIKTORIKS_CORE_ONLY=ON -DVIKTORIKS_WERROR=ON
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$ROOT/build-core" --output-on-failure --parallel "$jobs"

if [ "${VIKTORIKS_SANITIZE:-1}" != 0 ]; then
  build_tree "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVIKTORIKS_SANITIZE=ON -DVIKTORIKS_WERROR=ON
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir "$ROOT/build-asan" --output-on-failure --parallel "$jobs"
fi

# Every fuzz target on its corpus (tests/fuzz/run.sh).
if [ "${VIKTORIKS_FUZZ_SECONDS:-60}" != 0 ]; then
  "$ROOT/tests/fuzz/run.sh"
fi

# The Windows build: cross-built with mingw-w64, tested under Wine, packed as
# a zip and an installer (scripts/windows.sh).
if [ "${VIKTORIKS_WINDOWS:-1}" != 0 ]; then
  "$ROOT/scripts/windows.sh"
fi
