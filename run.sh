#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program and its tools (no tests, no
# benchmarks: ./test.sh builds those) in build-run/, and starts Viktoriks on
# the demo quiz. A second run builds nothing and starts at once.
# The exit password of a fresh installation is the built-in default (see README).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

install_missing_packages VIKTORIKS_RUN_PACKAGES
build_tree "$ROOT/build-run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

"$ROOT/build-run/tools/viktoriks-check" "$ROOT/examples/demo/Tests.dat" >/dev/null
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: built and checked the demo quiz; start it on a desktop with ./run.sh" >&2
  exit 0
fi
cd "$ROOT/examples/demo"
exec "$ROOT/build-run/app/viktoriks"
