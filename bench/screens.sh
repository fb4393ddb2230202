#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Saves the quiz window's screens for a set of banks (the demo, long lines,
# ampersands, tabs, overlong words) into OUT, for comparing two builds pixel by
# pixel:
#   bench/screens.sh BENCH_HOST OUT
#   compare -metric AE OUT1/demo-1/q1.png OUT2/demo-1/q1.png null:
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
host=$(realpath "$1")
out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bank() { # NAME, then the bank's lines in UTF-8
  local name=$1; shift
  mkdir -p "$work/$name"
  cp "$ROOT"/examples/demo/*.jpg "$work/$name/"
  printf '%s\r\n' "$@" | iconv -f utf-8 -t cp1251 >"$work/$name/Tests.dat"
}

# The code page's characters from byte FIRST to byte LAST, in UTF-8.
all() {
  local b
  for b in $(seq "$1" "$2"); do
    [ "$b" -eq 152 ] && continue # a byte the code page leaves empty
    printf '%b' "\\$(printf '%03o' "$b")"
  done | iconv -f cp1251 -t utf-8
}

cp -r "$ROOT/examples/demo" "$work/demo"
long=$(printf 'Слово длинное %.0s' $(seq 1 4000))
word=$(printf 'Ш%.0s' $(seq 1 300))
tab=$(printf 'Столбец\tвторой\t\tтретий')
bank tricky 7 \
  "Что && почём: &Первый вопрос с подчёркнутой буквой и длинным хвостом, который переносится на следующую строку и ещё дальше, за край" 4 \
  "&Ответ" "Два && два" "Конец &" "$tab" "" \
  "$long" 3 "$long" "$word" "$word и ещё" "" \
  "$word" 2 "Да" "$long" "" \
  "$tab $tab $tab $tab $tab" 4 "a&&&b" "&&&&" "&" "&&&" "" \
  "Короткий" 2 "Ответ, который ровно помещается в одну строку метки" \
  "Слишком длинный ответ, который не помещается ни в одну, ни в две строки метки, и его хвост обрезается снизу" "" \
  "" 2 "" " " "" \
  "Все знаки кодовой страницы" 4 "$(all 32 95)" "$(all 96 159)" "$(all 160 223)" "$(all 224 255)" ""
{ printf '99\r\n'; for _ in $(seq 1 99); do printf '%s\r\n4\r\n%s\r\n%s\r\n%s\r\n%s\r\n\r\n' "$long" "$long" "$long" "$word" "$long"; done; } |
  iconv -f utf-8 -t cp1251 >"$work/long.dat"
bank long 0
cp "$work/long.dat" "$work/long/Tests.dat"

for name in demo tricky long; do
  for right in 1 0; do
    mkdir -p "$out/$name-$right"
    (cd "$work/$name" && QT_QPA_PLATFORM=offscreen "$host" quiz shots "$right" "$out/$name-$right" >/dev/null)
  done
done
echo "screens saved in $out"
