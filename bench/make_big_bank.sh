#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a large question bank for timing the checker: 99 questions of four
# answers, every text line about 160 KB of Russian words in Windows-1251,
# CR LF line ends; about 80 MB in all.
#   bench/make_big_bank.sh OUT [LINE_BYTES]
set -eu
out=${1:?usage: make_big_bank.sh OUT [LINE_BYTES]}
line_bytes=${2:-162000}
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
# One text line, UTF-8 first, then converted once.
words="вопрос ответ школа урок ученик учитель география история задача число слово"
awk -v n="$line_bytes" -v w="$words" 'BEGIN {
    k = split(w, a, " "); s = ""; i = 0
    # At least n characters even where awk counts bytes (two a Cyrillic letter); cut to
    # n bytes after the conversion.
    while (length(s) < 2 * n) { s = s a[i % k + 1] " " i "; "; i++ }
    print s
}' | iconv -f utf-8 -t cp1251 | tr -d '\n' | head -c "$line_bytes" > "$tmp"
{
    printf '99\r\n'
    q=1
    while [ "$q" -le 99 ]; do
        printf '%s. ' "$q"; cat "$tmp"; printf '\r\n4\r\n'
        for a in 1 2 3 4; do printf '%s) ' "$a"; cat "$tmp"; printf '\r\n'; done
        printf '\r\n'
        q=$((q + 1))
    done
} > "$out"
