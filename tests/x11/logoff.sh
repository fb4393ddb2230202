#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A log-off while the quiz runs: the session manager asks the program to save
# itself for a shutdown, with interaction allowed. Without the exit password
# the program objects (it cancels the shutdown), keeps running and shows the
# exit dialog; the password then ends it.
#   logoff.sh PROGRAM DEMO_DIR SESSION_MANAGER_PROGRAM
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
[ -x "$3" ] || fail "session manager not found: $3"
start_wm openbox
write_bank "$QUIZ/Tests.dat" <<'EOF'
1
Сколько будет 2+2?
2
Четыре
Пять

EOF

mkfifo "$TMP/sm.in"
"$3" <"$TMP/sm.in" >"$TMP/sm.log" 2>&1 &
sm_pid=$!
PIDS+=("$sm_pid")
exec 4>"$TMP/sm.in"
sm_said() { grep -q -x -e "$1" "$TMP/sm.log"; }
wait_for 10 grep -q '^listening ' "$TMP/sm.log" || fail "the session manager did not start: $(cat "$TMP/sm.log")"
session_manager=$(sed -n 's/^listening //p' "$TMP/sm.log")
[[ $session_manager == local/* ]] || fail "the session manager listens on '$session_manager', not on a local socket only"

start_program SESSION_MANAGER="$session_manager"
wait_for 20 sm_said registered || fail "the program did not register with the session manager: $(cat "$TMP/sm.log")"
wait_for 10 on_top "$MAIN" || fail "the main window is not on top"
wait_for 10 focused_is "$MAIN" || fail "the main window has no keyboard focus (focus: $(focus_report))"

step "log-off without the password"
echo logoff >&4
wait_for 10 sm_said 'save-yourself-done.*' || fail "the program did not answer the log-off: $(cat "$TMP/sm.log")"
sm_said interact-request || problem "the program did not ask to interact"
sm_said 'interact-done cancel=1' || problem "the program did not cancel the log-off: $(cat "$TMP/sm.log")"
wait_for 5 dialog_shown || problem "no exit dialog after the refused log-off"
process_running "$PROGRAM_PID" || fail "the program ended at the log-off"
is_viewable "$MAIN" || problem "the main window is no longer shown"

step "the password ends the program"
dialog=$(dialog_window) || fail "no dialog"
wait_for 5 dialog_focused || fail "the dialog has no keyboard focus (focus: $(focus_report))"
xdotool type --delay 30 9264
xdotool key Return
expect_exit 5
wait_for 5 sm_said connection-closed || problem "the program left the session without closing its connection"
exec 4>&-   # the end of its input ends the session manager, which removes its socket
wait_for 10 process_gone "$sm_pid" || problem "the session manager did not end"
finish
