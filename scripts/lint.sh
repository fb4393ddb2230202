#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Style and static checks over the tracked sources: clang-format (the
# project's .clang-format), shellcheck (.shellcheckrc) and clang-tidy
# (.clang-tidy, on the compile commands of a configured build tree).
#   scripts/lint.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:?usage: lint.sh BUILD_DIR}
cd "$ROOT"

status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
mapfile -t scripts < <(git ls-files '*.sh')

echo "== clang-format"
clang-format --dry-run -Werror "${sources[@]}" || status=1

echo "== shellcheck"
shellcheck "${scripts[@]}" || status=1

echo "== licence headers"
# Every source file names its licence in its first lines (after a #! line).
while IFS= read -r f; do
    head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' ||
        { echo "$f: no 'SPDX-License-Identifier: GPL-3.0-or-later' line at the top"; status=1; }
done < <(git ls-files '*.cpp' '*.h' '*.c' '*.sh' '*.cmake' '*CMakeLists.txt' '*.in' '*.py' '*.xml' '*.desktop' \
    'packaging/man/*' debian/rules debian/config debian/postinst debian/postrm ':!debian/po/*')

echo "== clang-tidy"
# Only the files the build compiles (those in the compile commands).
mapfile -t compiled < <(for f in "${sources[@]}"; do
    case $f in *.h) continue ;; esac
    grep -qF "\"$ROOT/$f\"" "$BUILD/compile_commands.json" && echo "$ROOT/$f"
done)
run-clang-tidy -quiet -p "$BUILD" -j "$(nproc)" "${compiled[@]}" >"$BUILD/clang-tidy.log" 2>&1 || {
    grep -E 'warning:|error:' "$BUILD/clang-tidy.log" | sort -u
    status=1
}
[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
