#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every way out of the quiz window under a real window manager brings the
# exit dialog and leaves the program running: the "Выход " button, Esc,
# Alt+F4 and the window manager's close (_NET_CLOSE_WINDOW, as a task bar
# sends it). A wrong password changes nothing, "Отмена" and Esc go back to
# the quiz, and only the right password ends the program, at once and with
# exit status 0.
#   exit.sh PROGRAM DEMO_DIR                    the shipped password 9264
#   exit.sh PROGRAM DEMO_DIR PASSWD_PROGRAM     a password set with viktoriks-passwd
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

settings=$(settings_file)   # absent: the shipped password applies
password=9264
if [ $# -ge 3 ]; then
    password=Uchitel-7
    printf '%s\n' "$password" | "$3" --file "$settings" --stdin >"$TMP/passwd.log" 2>&1 ||
        fail "viktoriks-passwd failed: $(cat "$TMP/passwd.log")"
    grep -q "$password" "$settings" && fail "the settings file holds the password itself"
    step "exit password set with viktoriks-passwd"
fi
start_program

wait_for 10 on_top "$MAIN" || fail "the main window is not on top"
wait_for 10 focused_is "$MAIN" || fail "the main window has no keyboard focus (focus: $(focus_report))"

# dialog_up HOW: the exit dialog came up, on top and with the keyboard, and
# the program still runs with its main window shown.
dialog_up() {
    wait_for 5 dialog_shown || fail "$1: no window titled '$DIALOG_TITLE'"
    local dialog
    dialog=$(dialog_window)
    wait_for 5 on_top "$dialog" || problem "$1: the dialog is not on top: $(net_wm_state "$dialog")"
    wait_for 5 stacked_above "$dialog" "$MAIN" || problem "$1: the dialog is below the main window"
    wait_for 5 dialog_focused || problem "$1: the dialog has no keyboard focus (focus: $(focus_report))"
    is_viewable "$MAIN" || problem "$1: the main window is no longer shown"
    process_running "$PROGRAM_PID" || fail "$1: the program ended"
}

# back_to_quiz HOW: the dialog went away and the quiz window is usable again.
back_to_quiz() {
    wait_for 5 dialog_hidden || fail "$1: the dialog is still shown"
    process_running "$PROGRAM_PID" || fail "$1: the program ended"
    wait_for 5 on_top "$MAIN" || problem "$1: the main window is not on top again: $(net_wm_state "$MAIN")"
    wait_for 5 focused_is "$MAIN" || fail "$1: the keyboard did not return to the main window (focus: $(focus_report))"
}

click_in_dialog() {
    local dialog
    dialog=$(dialog_window) || fail "no dialog to click in"
    mouse_at "$dialog" "$1" "$2" click 1
}

type_password() {
    local dialog
    dialog=$(dialog_window) || fail "no dialog to type into"
    wait_for 5 dialog_focused || fail "the dialog has no keyboard focus (focus: $(focus_report))"
    xdotool type --delay 30 -- "$1"
}

step "the 'Выход ' button"
clock_running() { [[ $(caption "$MAIN") == "$TITLE_TEXT"??:?? ]]; }
wait_for 10 clock_running || fail "the clock does not run: '$(caption "$MAIN")'"
mouse_at "$MAIN" "${EXIT_BUTTON[@]}" click 1
dialog_up "the button"
remember_prompt || fail "no screenshot of the dialog"
# The quiz stays above every other program's window, just beneath the dialog.
on_top "$MAIN" || problem "the main window left the band of the windows on top: $(net_wm_state "$MAIN")"

step "the dialog is centred over the main window the first time"
dialog=$(dialog_window)
frame_extents "$MAIN" && geometry "$MAIN" &&
    main_x=$((GX - FL)) main_y=$((GY - FT)) main_w=$((GW + FL + FR)) main_h=$((GH + FT + FB))
wait_for 5 frame_extents "$dialog" || fail "the dialog has no frame"
geometry "$dialog"
if [ "$GW" -ne 213 ] || [ "$GH" -ne 105 ]; then problem "dialog client size ${GW}x$GH, expected 213x105"; fi
want_x=$((main_x + (main_w - (GW + FL + FR)) / 2)) want_y=$((main_y + (main_h - (GH + FT + FB)) / 2))
if [ $((GX - FL)) -ne "$want_x" ] || [ $((GY - FT)) -ne "$want_y" ]; then
    problem "dialog frame at ($((GX - FL)), $((GY - FT))), expected ($want_x, $want_y)"
fi
if [ $# -lt 3 ]; then
    shot "$dialog" "$TMP/dialog.png" && keep_shot "$TMP/dialog.png" exit-dialog.png
    shot root "$TMP/screen-dialog.png" && keep_shot "$TMP/screen-dialog.png" exit-dialog-screen.png
fi

step "the clock goes on while the dialog is open"
wait_for 10 clock_reached "$MAIN" 3 || problem "the clock stopped: '$(caption "$MAIN")', expected 00:03 or later"

step "a wrong password changes nothing"
wrong=1111
[ "$password" = 9264 ] || wrong=9264
type_password "$wrong"
xdotool key Return
click_in_dialog "${DIALOG_OK[@]}"
step "'Отмена' goes back to the quiz, and the clock starts again"
click_in_dialog "${DIALOG_CANCEL[@]}"
back_to_quiz "Отмена after a wrong password"
# It stood at 00:03 or later before: an earlier second shows it started anew.
wait_for 5 clock_below "$MAIN" 3 || problem "the clock did not start again: '$(caption "$MAIN")'"

step "Esc on the main window, then Esc in the dialog"
xdotool key Escape
dialog_up "Esc"
type_password 12
xdotool key Escape
back_to_quiz "Esc in the dialog"

step "Alt+F4"
xdotool key alt+F4
dialog_up "Alt+F4"
# Esc kept "12" in the edit: the right password after it is wrong too.
type_password "$password"
xdotool key Return
click_in_dialog "${DIALOG_CANCEL[@]}"
back_to_quiz "Отмена after the kept text"

step "the window manager's close (_NET_CLOSE_WINDOW)"
wmctrl -i -c "$MAIN"
dialog_up "wmctrl -c"
click_in_dialog "${DIALOG_CANCEL[@]}"
back_to_quiz "Отмена after wmctrl -c"

step "the right password ends the program"
xdotool key Escape
dialog_up "Esc"
# The third wrong password in a row (after Alt+F4) made the next check wait.
wait_for 5 prompt_shown || fail "the dialog does not show its prompt again"
type_password "$password"
xdotool key Return
expect_exit 5
finish
