#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The exit lock holds under a real window manager. SIGTERM, SIGHUP, SIGINT
# and SIGQUIT do not end the quiz: each brings the exit dialog, as a close
# request does, and the program goes on. Guessing at the dialog with real key
# presses is slowed down: from the third wrong password in a row the next
# check waits, the dialog says so in place of its prompt, and Enter checks
# nothing meanwhile; the right password after the wait ends the program with
# exit status 0.
#   lock.sh PROGRAM DEMO_DIR            no settings file: 9264 applies
#   lock.sh PROGRAM DEMO_DIR damaged    a hash line cut short: an error box
#                                       at start-up, then 9264 applies
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
start_wm openbox
write_bank "$QUIZ/Tests.dat" <<'EOF'
1
Сколько будет 2+2?
2
Четыре
Пять

EOF
if [ "${3:-}" = damaged ]; then
    mkdir -p "$TMP/settings"
    # shellcheck disable=SC2016 # a hash string, nothing to expand
    printf '%s\n' '$argon2id$v=19$m=65536,t=2,p=1$kbK+8WbQhM0N96b3CiOl/A$Vv6E0jIhKJpf+ParJXD481WhSE' \
        >"$(settings_file)"
fi
start_program

if [ "${3:-}" = damaged ]; then
    step "the damaged setting is reported at start-up"
    wait_for 10 error_box_shown || fail "no error box about the damaged setting"
    box=$(error_box_window)
    shot root "$TMP/box.png" && keep_shot "$TMP/box.png" lock-damaged-setting-screen.png
    wait_for 5 focused_is "$box" || fail "the error box has no keyboard focus (focus: $(focus_report))"
    xdotool key Return
    wait_for 5 no_error_box || fail "the error box did not close"
    main_window || fail "no main window"
fi
wait_for 10 focused_is "$MAIN" || fail "the main window has no keyboard focus (focus: $(focus_report))"

dialog_up() {
    wait_for 5 dialog_shown || fail "$1: no window titled '$DIALOG_TITLE'"
    wait_for 5 dialog_focused || problem "$1: the dialog has no keyboard focus (focus: $(focus_report))"
    process_running "$PROGRAM_PID" || fail "$1: the program ended"
}

for signal in TERM HUP INT QUIT; do
    step "SIG$signal brings the dialog"
    kill -s "$signal" "$PROGRAM_PID"
    dialog_up "SIG$signal"
    holds_for 0.5 process_running "$PROGRAM_PID" || fail "SIG$signal ended the program"
    is_viewable "$MAIN" || problem "SIG$signal: the main window is no longer shown"
    if [ "$signal" = TERM ]; then
        shot root "$TMP/screen-signal.png" && keep_shot "$TMP/screen-signal.png" lock-sigterm-screen.png
    fi
    xdotool key Escape
    wait_for 5 dialog_hidden || fail "SIG$signal: Esc did not close the dialog"
    wait_for 5 focused_is "$MAIN" || fail "SIG$signal: the keyboard did not return to the main window (focus: $(focus_report))"
done

step "two signals at once bring one dialog, and the program goes on"
kill -s TERM "$PROGRAM_PID"
kill -s HUP "$PROGRAM_PID"
dialog_up "SIGTERM and SIGHUP"
holds_for 0.5 process_running "$PROGRAM_PID" || fail "two signals ended the program"
remember_prompt || fail "no screenshot of the dialog"

# wrong_enter N: Enter on the wrong text in the edit for the Nth time.
wrong_enter() {
    xdotool key Return
    process_running "$PROGRAM_PID" || fail "wrong password $1 ended the program"
}

step "three wrong passwords in a row are checked at once"
xdotool type --delay 30 -- 1111
wrong_enter 1
prompt_shown || problem "the first wrong password changed the prompt"
wrong_enter 2
prompt_shown || problem "the second wrong password changed the prompt"
wrong_enter 3
wait_for 2 eval '! prompt_shown' || fail "no wait after the third wrong password"
shot "$(dialog_window)" "$TMP/wait.png" && keep_shot "$TMP/wait.png" lock-wait-dialog.png

step "the waits grow: 1 s, then 2 s, then 4 s"
for n in 4 5; do
    wait_for 5 prompt_shown || fail "the wait before attempt $n did not end"
    # The wait starts after this key press and has ended once the prompt is
    # seen again: the time between the two is never shorter than the wait.
    started=$(now_us)
    wrong_enter "$n"
    wait_for 2 eval '! prompt_shown' || fail "no wait after wrong password $n"
done

step "during the wait the right password checks nothing"
for _ in 1 2 3 4; do xdotool key BackSpace; done
xdotool type --delay 30 -- 9264
xdotool key Return
holds_for 0.3 process_running "$PROGRAM_PID" || fail "the right password worked during the wait"
dialog_focused || problem "the dialog lost the keyboard during the wait (focus: $(focus_report))"

step "after the wait the right password, kept in the edit, ends the program"
wait_for 8 prompt_shown || fail "the 4 s wait did not end"
waited=$(($(now_us) - started))
if [ "$waited" -lt 3500000 ]; then problem "the prompt was back $((waited / 1000)) ms after Enter, expected a 4 s wait"; fi
xdotool key Return
expect_exit 5
finish
