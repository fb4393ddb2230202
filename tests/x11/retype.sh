#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A teacher who mistypes the exit password once types it again and leaves:
# after a wrong password the text stays in the edit, selected whole, so the
# next typing replaces it; the keyboard stays in the edit and nothing else of
# the dialog changes.
#   retype.sh PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
start_wm openbox
write_bank "$QUIZ/Tests.dat" <<'BANK'
1
Сколько будет 2+2?
2
Четыре
Пять

BANK
start_program
wait_for 10 focused_is "$MAIN" || fail "the main window has no keyboard focus"

step "Esc brings the exit dialog"
xdotool key Escape
wait_for 5 dialog_shown || fail "no window titled '$DIALOG_TITLE'"
dialog=$(dialog_window)
wait_for 5 focused_is "$dialog" || fail "the dialog has no keyboard focus"

# The edit's place in the dialog's client area, and the rest of the dialog
# above and below it.
EDIT=(16 22 185 21)
edit_differs() { [ "$(differing_pixels "$1" "${EDIT[@]}" "$2" "${EDIT[0]}" "${EDIT[1]}")" -ge "$3" ]; }
rest_same() {
    [ "$(differing_pixels "$1" 0 0 213 22 "$2" 0 0)" -le 3 ] &&
        [ "$(differing_pixels "$1" 0 43 213 62 "$2" 0 43)" -le 3 ]
}

step "a wrong password typed and confirmed with Enter"
shot "$dialog" "$TMP/empty.png" || fail "no screenshot of the dialog"
xdotool type --delay 30 -- 1111
typed_shown() { shot "$dialog" "$TMP/typed.png" && edit_differs "$TMP/typed.png" "$TMP/empty.png" 20; }
wait_for 5 typed_shown || fail "the typed password does not show in the edit"
xdotool key Return
selected_shown() {
    shot "$dialog" "$TMP/selected.png" && edit_differs "$TMP/selected.png" "$TMP/typed.png" 100
}
wait_for 5 selected_shown || fail "after the wrong password the edit does not show its text selected (screenshots in $TMP)"
keep_shot "$TMP/selected.png" exit-dialog-wrong.png
rest_same "$TMP/selected.png" "$TMP/typed.png" || problem "the dialog changed outside the edit after a wrong password"
focused_is "$dialog" || problem "the keyboard left the dialog after a wrong password"
process_running "$PROGRAM_PID" || fail "the program ended after a wrong password"

step "the right password typed over it ends the program"
xdotool type --delay 30 -- 9264
xdotool key Return
expect_exit 5
finish
