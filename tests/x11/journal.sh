#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A class of 25 through the real window, with the results journal on: each
# pupil, an account of its own with a full name, at a machine of its own
# (a host name of its own), answers the quiz with mouse clicks; the teacher
# ends the lesson with "viktoriks-lesson stop" as root, which also stops two
# pupils halfway. The results folder is set up as the README says (sticky,
# pupils may add but not list). Then viktoriks-results shows the class: the
# table, and the report rendered by headless Chromium, kept as a screenshot.
#   journal.sh PROGRAM DEMO_DIR LESSON_SCRIPT RESULTS_TOOL
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
LESSON=$3 RESULTS_TOOL=$4
require_tools setpriv unshare hostname chromium stat
[ "$(id -u)" -eq 0 ] || fail "the class needs root: accounts and host names of the pupils' own"
start_wm openbox

# Two or three answers a question; the pupils press A, B or C at random (C
# does nothing where it is hidden), so the class gets grades of every kind.
write_bank "$QUIZ/Tests.dat" <<'EOF'
8
Сколько будет 7 умножить на 8?
2
56
54

Столица Франции?
3
Париж
Лион
Марсель

Сколько сторон у шестиугольника?
2
Шесть
Пять

Кто написал «Евгения Онегина»?
2
Пушкин
Лермонтов

Самая длинная река Европы?
3
Волга
Дунай
Днепр

Чему равен корень из 81?
2
9
8

Какая планета ближе всех к Солнцу?
2
Меркурий
Венера

В каком году основан Санкт-Петербург?
2
1703
1613

EOF
# The pupils may read the quiz and what the program reads from the settings.
chmod 755 "$TMP" "$QUIZ" "$TMP/quiz"
chmod 644 "$QUIZ"/*

# The results folder as the README sets it up.
RESULTS="$TMP/results"
mkdir "$RESULTS"
chmod 1733 "$RESULTS"
mkdir -p "$TMP/settings"
chmod 755 "$TMP/settings"
printf '%s\n' "$RESULTS" >"$TMP/settings/results-folder"

# The program and the lesson script of this test only: "stop" ends the quizzes
# of this copy, never those of other tests running beside.
mkdir -m 755 "$TMP/bin"
cp "$PROGRAM" "$TMP/bin/viktoriks"
cp "$LESSON" "$TMP/bin/viktoriks-lesson"
chmod 755 "$TMP/bin/viktoriks" "$TMP/bin/viktoriks-lesson"

# The pupils' accounts, seen by the program in place of the machine's.
SURNAMES=(Иванов Петров Сидоров Кузнецов Смирнов)
NAMES=(Анна Борис Вера Глеб Дарья)
cp /etc/passwd "$TMP/passwd"
for ((i = 1; i <= 25; i++)); do
    n=$(printf '%02d' "$i")
    name="${SURNAMES[(i - 1) / 5]} ${NAMES[(i - 1) % 5]}"
    mkdir -m 700 "$TMP/home/pupil$n"
    chown "$((30000 + i)):65534" "$TMP/home/pupil$n"
    printf 'pupil%s:x:%d:65534:%s,,,:%s:/bin/sh\n' "$n" "$((30000 + i))" "$name" "$TMP/home/pupil$n" >>"$TMP/passwd"
done
chmod 644 "$TMP/passwd"

# Run inside the program's mount namespace (start_program makes it): the
# accounts, then a host name of its own, then the pupil's rights.
cat >"$TMP/bin/pupil" <<'EOF'
#!/bin/sh
set -e
mount --bind "$PUPIL_PASSWD" /etc/passwd
exec unshare -u sh -c 'hostname "$PUPIL_HOST" && exec setpriv --reuid="$PUPIL_UID" --regid=65534 --clear-groups env HOME="$PUPIL_HOME" XDG_RUNTIME_DIR= "$PUPIL_PROGRAM"'
EOF
chmod 755 "$TMP/bin/pupil"
PROGRAM="$TMP/bin/pupil"

records_of() { find "$RESULTS" -maxdepth 1 -name "*_pupil$1_*.json" | wc -l; }
has_record() { [ "$(records_of "$1")" -ge 1 ]; }
answer_until_recorded() {
    local k=$((RANDOM % 3 + 1))
    mouse_at "$MAIN" $((TILE_X + 25)) $((TILE_Y[k] + 25)) click 1
    has_record "$1"
}

stop_lesson() {
    "$TMP/bin/viktoriks-lesson" stop >"$TMP/stop.log" 2>&1 || fail "viktoriks-lesson stop: $(cat "$TMP/stop.log")"
    grep -q 'Завершено викторин: 1' "$TMP/stop.log" || fail "stop said: $(cat "$TMP/stop.log")"
    expect_exit 15
}

RANDOM=2026
for ((i = 1; i <= 25; i++)); do
    n=$(printf '%02d' "$i")
    start_program PUPIL_PASSWD="$TMP/passwd" PUPIL_HOST="pc-$n" PUPIL_UID=$((30000 + i)) \
        PUPIL_HOME="$TMP/home/pupil$n" PUPIL_PROGRAM="$TMP/bin/viktoriks"
    if [ "$i" -ge 24 ]; then
        # Stopped halfway: three answers, then the end of the lesson.
        for _ in 1 2 3; do mouse_at "$MAIN" $((TILE_X + 25)) $((TILE_Y[RANDOM % 2 + 1] + 25)) click 1; done
        has_record "$n" && fail "pupil $n has a record before the end"
        stop_lesson
        wait_for 10 has_record "$n" || fail "pupil $n stopped halfway left no record"
    else
        wait_for 30 answer_until_recorded "$n" || fail "pupil $n finished the quiz and no record came"
        if [ "$i" -eq 1 ]; then shot "$MAIN" "$TMP/result.png" && keep_shot "$TMP/result.png" journal-result.png; fi
        stop_lesson
    fi
    [ "$(records_of "$n")" -eq 1 ] || fail "pupil $n has $(records_of "$n") records"
done
step "25 pupils ended"

# The records belong to the pupils who wrote them, readable by their group.
for f in "$RESULTS"/*.json; do
    owner=$(stat -c '%u %a' "$f")
    [[ $owner == 300[0-9][0-9]\ 640 ]] || fail "$f: owner and mode $owner"
done
[ -z "$(find "$RESULTS" -name '.*')" ] || fail "temporary files left: $(ls -a "$RESULTS")"

"$RESULTS_TOOL" "$RESULTS" --html "$TMP/class.html" --csv "$TMP/class.csv" >"$TMP/table.txt" 2>"$TMP/results.err" ||
    fail "viktoriks-results: $(cat "$TMP/results.err")"
cat "$TMP/table.txt"
rows=$(grep -c ' pc-[0-9][0-9] ' "$TMP/table.txt")
[ "$rows" -eq 25 ] || fail "the table shows $rows pupils, not 25"
[ "$(grep -c 'не закончен' "$TMP/table.txt")" -eq 2 ] || fail "the two pupils stopped halfway are not shown unfinished"
grep -q '^Иванов Анна  *pc-01 ' "$TMP/table.txt" || fail "the first row is not Иванов Анна at pc-01"
grep -q 'Пропущено' "$TMP/table.txt" && fail "records were skipped"

profile="$TMP/chromium"
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
    --window-size=900,1250 --screenshot="$TMP/report.png" "file://$TMP/class.html" >"$TMP/chromium.log" 2>&1 ||
    fail "chromium: $(tail -5 "$TMP/chromium.log")"
[ -s "$TMP/report.png" ] || fail "chromium made no screenshot"
keep_shot "$TMP/report.png" journal-report.png
step "class report rendered"
finish
