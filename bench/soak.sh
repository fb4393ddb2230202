#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: the program under Xvfb takes CYCLES press/release cycles on the answer
# pictures through XTest and VISITS visits of the exit dialog, while its
# resident memory, open file descriptors and threads are sampled from /proc.
#
# The bank has 99 questions of two answers. Most cycles are right clicks on A
# or B, which only load the pressed and released looks; about 90 of them,
# spread over the run, are left clicks that answer, so the quiz moves on but
# does not end before the last cycle. Each dialog visit (Esc, then Esc in the
# dialog) also waits until the program has handled every event sent before.
#
# Prints the samples and the growth after warm-up (the first tenth of the
# cycles). Exits non-zero when descriptors or threads are not back to their
# starting counts, or the resident memory grew by 1 MiB or more after warm-up
# (VIKTORIKS_SOAK_RSS_CHECK=0 leaves out the memory check, for a sanitizer
# build, whose quarantine holds freed memory for a long time).
#   soak.sh PROGRAM DEMO_DIR [CYCLES [VISITS]]     (default 10000 and 100)
# shellcheck source=../tests/x11/lib.sh
source "$(dirname "$0")/../tests/x11/lib.sh"

CYCLES=${3:-10000}
VISITS=${4:-100}
if [ "$CYCLES" -lt 10 ] || [ "$VISITS" -lt 1 ]; then
    fail "CYCLES must be 10 or more, VISITS 1 or more"
fi

x11_setup "$(realpath "$1")"
quiz_folder "$2"
start_wm openbox
{
    echo 99
    for ((i = 1; i <= 99; i++)); do
        printf 'Вопрос %d?\n2\nВерный ответ %d\nНеверный ответ %d\n\n' "$i" "$i" "$i"
    done
} | write_bank "$QUIZ/Tests.dat"
# shellcheck disable=SC2119 # the program takes no arguments here
start_program
wait_for 10 focused_is "$MAIN" || fail "the main window has no focus (focus: $(focus_report))"

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$PROGRAM_PID/status"; }
fds() { find "/proc/$PROGRAM_PID/fd" -mindepth 1 -maxdepth 1 | wc -l; }
# What the threads and descriptors are, for a report of their growth.
thread_names() { cat "/proc/$PROGRAM_PID"/task/*/comm | sort | tr '\n' ' '; }
fd_targets() { find "/proc/$PROGRAM_PID/fd" -mindepth 1 -maxdepth 1 -exec readlink {} + | sed 's/:\[[0-9]*\]//' | sort | uniq -c | tr -s ' \n' ' '; }
sample() { printf '%-22s cycle %6d  RSS %7d KiB  fds %3d  threads %2d\n' "$1" "$2" "$(rss_kib)" "$(fds)" "$(threads)"; }

# visit: the exit dialog opened with Esc and left with Esc; returns once the
# main window has the focus again, so every earlier event has been handled.
visit() {
    xdotool key Escape
    wait_for 10 dialog_shown || fail "visit $1: the exit dialog did not appear"
    wait_for 5 dialog_focused || fail "visit $1: the dialog has no focus (focus: $(focus_report))"
    xdotool key Escape
    wait_for 10 dialog_hidden || fail "visit $1: the dialog did not go away"
    wait_for 10 focused_is "$MAIN" || fail "visit $1: the main window did not get the focus back (focus: $(focus_report))"
}

# The cycles go to xdotool as scripts of one batch each; a batch ends with a
# dialog visit. Left clicks every answer_every cycles.
answer_every=$(((CYCLES + 89) / 90))
batch=$(((CYCLES + VISITS - 1) / VISITS))
warmup=$((CYCLES / 10))
visit 0
start_rss=$(rss_kib) start_fds=$(fds) start_threads=$(threads)
start_thread_names=$(thread_names) start_fd_targets=$(fd_targets)
sample "start" 0
warm_rss=
done_cycles=0 visits=1 answers=0
script="$TMP/cycles.xdo"
while [ "$done_cycles" -lt "$CYCLES" ]; do
    # One picture per batch, A and B in turn: the pointer moves once.
    k=$((visits % 2 + 1))
    printf 'mousemove --window %s %d %d\n' "$MAIN" $((TILE_X + 25)) $((TILE_Y[k] + 25)) >"$script"
    run=0 # right clicks not yet written
    for ((n = 0; n < batch && done_cycles < CYCLES; n++)); do
        done_cycles=$((done_cycles + 1))
        if [ $((done_cycles % answer_every)) -eq 0 ]; then
            [ "$run" -eq 0 ] || printf 'click --repeat %d --delay 1 3\n' "$run" >>"$script"
            printf 'click 1\n' >>"$script"
            run=0 answers=$((answers + 1))
        else
            run=$((run + 1))
        fi
    done
    [ "$run" -eq 0 ] || printf 'click --repeat %d --delay 1 3\n' "$run" >>"$script"
    xdotool "$script"
    visit "$visits"
    visits=$((visits + 1))
    if [ -z "$warm_rss" ] && [ "$done_cycles" -ge "$warmup" ]; then
        warm_rss=$(rss_kib)
        sample "after warm-up" "$done_cycles"
    fi
done
sample "end" "$done_cycles"
end_rss=$(rss_kib) end_fds=$(fds) end_threads=$(threads)
process_running "$PROGRAM_PID" || fail "the program ended"

printf 'cycles %d (left clicks that answer %d), dialog visits %d\n' "$done_cycles" "$answers" "$visits"
printf 'RSS growth after warm-up: %d KiB (from the start: %d KiB)\n' \
    $((end_rss - warm_rss)) $((end_rss - start_rss))
printf 'fds: %d -> %d, threads: %d -> %d\n' "$start_fds" "$end_fds" "$start_threads" "$end_threads"
[ "$end_fds" -eq "$start_fds" ] ||
    problem "open file descriptors went from $start_fds to $end_fds: [$start_fd_targets] -> [$(fd_targets)]"
[ "$end_threads" -eq "$start_threads" ] ||
    problem "threads went from $start_threads to $end_threads: [$start_thread_names] -> [$(thread_names)]"
if [ "${VIKTORIKS_SOAK_RSS_CHECK:-1}" = 0 ]; then
    step "the growth of resident memory is not checked in this build"
elif [ $((end_rss - warm_rss)) -ge 1024 ]; then
    problem "resident memory grew by $((end_rss - warm_rss)) KiB after warm-up"
fi
finish
