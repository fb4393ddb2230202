#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The exit dialog says what the keyboard will type. With the layouts us,ru
# and Caps Lock pressed through XTest: while the dialog has the keyboard its
# prompt line reads «Включён Caps Lock» while Caps Lock is on, «Раскладка:
# русская» while the Russian layout is active, and the prompt otherwise; a
# wait after wrong passwords shows its seconds before all of them; when the
# dialog loses the keyboard the prompt comes back.
#   keyboard.sh PROGRAM DEMO_DIR GROUP_TOOL
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
GROUP_TOOL=$3
require_tools setxkbmap xmessage xset
start_wm openbox
setxkbmap -layout us,ru || fail "setxkbmap cannot set the layouts us,ru"
write_bank "$QUIZ/Tests.dat" <<'EOF'
1
Сколько будет 2+2?
2
Четыре
Пять

EOF
start_program
wait_for 10 focused_is "$MAIN" || fail "the main window has no keyboard focus"

PROMPT="Введите пароль на право выхода"
CAPS="Включён Caps Lock"
RUSSIAN="Раскладка: русская"
texts=("$PROMPT" "$CAPS" "$RUSSIAN" "Подождите 1 с" "Подождите 2 с")

# prompt_line: what the dialog's prompt line reads now (one of texts).
prompt_line() {
    local dialog
    dialog=$(dialog_window) && shot "$dialog" "$TMP/line.png" && "${VIKTORIKS_CAPTION_TOOL:?}" --prompt "$TMP/line.png" "${texts[@]}"
}
prompt_reads() { [ "$(prompt_line)" = "$1" ]; }
expect_line() {
    wait_for 5 prompt_reads "$1" || problem "$2: the prompt line reads '$(prompt_line || echo "none of the texts")', expected '$1'"
}
caps_on() { xset q | grep -q 'Caps Lock: *on'; }
# layout N: the Nth layout (0: us, 1: ru) becomes the active one, as a
# desktop's layout switcher does it.
layout() { "$GROUP_TOOL" "$1" || fail "cannot switch to layout $1"; }

xdotool key Escape
wait_for 5 dialog_shown || fail "Esc brought no dialog"
wait_for 5 focused_is "$(dialog_window)" || fail "the dialog has no keyboard focus"
expect_line "$PROMPT" "us layout, Caps Lock off"

step "Caps Lock on"
xdotool key Caps_Lock
wait_for 5 caps_on || fail "Caps Lock did not come on through XTest"
expect_line "$CAPS" "Caps Lock on"
shot "$(dialog_window)" "$TMP/caps.png" && keep_shot "$TMP/caps.png" keyboard-caps-lock.png
xdotool key Caps_Lock
expect_line "$PROMPT" "Caps Lock off again"

step "the Russian layout"
layout 1
expect_line "$RUSSIAN" "Russian layout"
shot "$(dialog_window)" "$TMP/russian.png" && keep_shot "$TMP/russian.png" keyboard-russian.png
xdotool key Caps_Lock
expect_line "$CAPS" "Russian layout with Caps Lock on"
xdotool key Caps_Lock
expect_line "$RUSSIAN" "Russian layout, Caps Lock off again"

step "only while the dialog has the keyboard"
xmessage -geometry 200x100+0+0 "another window" &
PIDS+=($!)
other_window() { xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -n 1; }
other_found() { [ -n "$(other_window)" ]; }
wait_for 10 other_found || fail "no other window"
other=$(other_window)
wait_for 10 is_viewable "$other" || fail "the other window was not mapped"
xdotool windowactivate "$other" 2>/dev/null || true
wait_for 5 focused_is "$other" || fail "the other window did not get the keyboard"
expect_line "$PROMPT" "another window has the keyboard"
xdotool windowactivate "$(dialog_window)" 2>/dev/null || true
wait_for 5 focused_is "$(dialog_window)" || fail "the dialog did not get the keyboard back"
expect_line "$RUSSIAN" "the dialog has the keyboard again"
layout 0
expect_line "$PROMPT" "us layout again"

step "a wait after wrong passwords comes first"
xdotool key Caps_Lock
expect_line "$CAPS" "Caps Lock on before the wrong passwords"
for attempt in 1 2 3; do
    xdotool type --delay 30 -- 1111
    xdotool key Return
    process_running "$PROGRAM_PID" || fail "wrong password $attempt ended the program"
done
expect_line "Подождите 1 с" "the wait after three wrong passwords, Caps Lock on"
shot "$(dialog_window)" "$TMP/wait.png" && keep_shot "$TMP/wait.png" keyboard-wait.png
expect_line "$CAPS" "the wait over, Caps Lock still on"
xdotool key Caps_Lock
expect_line "$PROMPT" "the wait over, Caps Lock off"

step "the right password ends the program"
xdotool key ctrl+a BackSpace
xdotool type --delay 30 -- 9264
xdotool key Return
expect_exit 10
finish
