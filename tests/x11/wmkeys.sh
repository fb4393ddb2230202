#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window manager's keys and menus on the quiz, under one of the window
# managers of school desktops (metacity, marco, xfwm4, openbox, icewm,
# fluxbox, mutter, kwin_x11): while the quiz is shown the program holds the
# keyboard, so Alt+Space opens no window menu, a right click (with or
# without Alt) on our title bar opens none either, the window manager's own
# keys that kill the program or start a terminal or run box do nothing, and
# keys typed while another program's window has been clicked go to the quiz,
# not to that program.
#   wmkeys.sh WM PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

wm=$1
x11_setup "$2"
quiz_folder "$3"
require_tools xev stdbuf
# What the window managers' keys would start: stand-ins that say they ran.
mkdir -p "$TMP/bin"
for command in x-terminal-emulator xterm fbrun; do
    printf '#!/bin/sh\necho %s >>"%s/started"\n' "$command" "$TMP" >"$TMP/bin/$command"
    chmod 755 "$TMP/bin/$command"
done
PATH="$TMP/bin:$PATH"
start_any_wm "$wm"
write_bank "$QUIZ/Tests.dat" <<'QUIZ'
1
Сколько будет 2+2?
2
Четыре
Пять

QUIZ
start_program VIKTORIKS_TEST_SETTINGS_FILE="$TMP/exit-password"
wait_for 10 focused_is "$MAIN" || fail "the main window has no keyboard focus (focus: $(focus_report))"
root_size

# viewable_windows: the viewable children of the root (window managers draw
# their menus and run boxes there, framed or unmanaged), one id a line.
viewable_windows() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        if is_viewable "$id"; then echo "$id"; fi
    done
}
# no_new_window: no window has come up since BEFORE was taken, and the quiz
# has the keyboard; NEW says what came up.
no_new_window() {
    NEW=$(comm -13 <(sort <<<"$BEFORE") <(viewable_windows | sort) | tr '\n' ' ')
    [ -z "$NEW" ] && focused_is "$MAIN"
}
describe_new() {
    local id out=
    for id in $NEW; do out+="$id \"$(xprop -id "$id" -notype WM_NAME 2>/dev/null | sed 's/^WM_NAME = //')\" "; done
    echo "$out(focus: $(focus_report))"
}
# nothing_opens WHAT ACTION...: after ACTION no window comes up and the quiz
# keeps the keyboard for a second, as long as a pupil would look; the
# program still runs and nothing was started.
nothing_opens() {
    local what=$1
    shift
    BEFORE=$(viewable_windows)
    "$@"
    if holds_for 1 no_new_window; then
        [ -s "$TMP/started" ] || step "$what: nothing opened"
    else
        problem "$what: $(describe_new)"
        # Closed again, away from the quiz, for the next check.
        xdotool mousemove $((RW - 2)) $((RH - 2)) click 1
        wait_for 5 focused_is "$MAIN" || xdotool windowactivate "$MAIN" 2>/dev/null || true
    fi
    if [ -s "$TMP/started" ]; then
        problem "$what: started $(tr '\n' ' ' <"$TMP/started")"
        : >"$TMP/started"
    fi
    process_running "$PROGRAM_PID" || fail "$what ended the program"
}

step "the window menu"
nothing_opens "Alt+Space" xdotool key alt+space
nothing_opens "right click on the title bar" xdotool mousemove --window "$MAIN" 200 10 click 3
nothing_opens "Alt+right click on the title bar" \
    xdotool mousemove --window "$MAIN" 200 10 keydown alt click 3 keyup alt
nothing_opens "Alt+right click on the quiz" \
    xdotool mousemove --window "$MAIN" 300 200 keydown alt click 3 keyup alt

step "our title bar still moves the window"
# window_at: the quiz's place on the screen as "X Y".
window_at() { xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { print x, $NF }'; }
read -r x0 y0 <<<"$(window_at)"
moved_by() {
    local x y
    read -r x y <<<"$(window_at)"
    [ $((x - x0)) -eq "$1" ] && [ $((y - y0)) -eq "$2" ]
}
xdotool mousemove $((x0 + 200)) $((y0 + 10)) mousedown 1 sleep 0.2 mousemove $((x0 + 190)) $((y0 + 5)) \
    sleep 0.2 mousemove $((x0 + 150)) $((y0 - 30)) sleep 0.2 mousemove $((x0 + 100)) $((y0 - 70)) \
    sleep 0.3 mouseup 1
if [ "$wm" = openbox ]; then
    # openbox does not move a window for our bar's request when the press
    # comes through XTest, the keyboard held or not.
    step "openbox: the drag is not tried"
else
    wait_for 5 moved_by -100 -80 || problem "dragged by (-100, -80), the window went from ($x0, $y0) to ($(window_at))"
fi
wait_for 5 focused_is "$MAIN" || problem "the quiz lost the keyboard after the drag (focus: $(focus_report))"

step "the window manager's keys that kill the program or start another"
case $wm in
    fluxbox)
        nothing_opens "Alt+F5 (kill)" xdotool key alt+F5
        nothing_opens "Alt+F1 (terminal)" xdotool key alt+F1
        nothing_opens "Alt+F2 (run box)" xdotool key alt+F2
        ;;
    icewm)
        nothing_opens "Ctrl+Alt+T (terminal)" xdotool key ctrl+alt+t
        ;;
esac
nothing_opens "Alt+Tab" xdotool key alt+Tab

step "keys typed while another program's window has been clicked"
stdbuf -oL xev -geometry 150x120+0+0 -name "other program" -event keyboard >"$TMP/xev.log" 2>&1 &
PIDS+=($!)
other_window() { xdotool search --onlyvisible --name '^other program$' 2>/dev/null | head -n 1; }
other_found() { [ -n "$(other_window)" ]; }
wait_for 10 other_found || fail "no other window"
other=$(other_window)
wait_for 10 is_viewable "$other" || fail "the other window was not mapped"
typed_there() { grep -q 'KeyPress event' "$TMP/xev.log"; }
# other_focused: the other window clicked and given the keyboard.
other_focused() {
    xdotool mousemove --window "$other" 75 60 click 1
    wait_for 5 focused_is "$other" || xdotool windowactivate "$other" 2>/dev/null || true
    wait_for 5 focused_is "$other" || fail "the other window did not get the keyboard (focus: $(focus_report))"
}
other_focused
xdotool type --delay 30 -- abc
xdotool key Escape
# Esc went to the quiz: the exit dialog.
wait_for 5 dialog_shown || problem "Esc typed with the other window focused brought no exit dialog"
typed_there && problem "the other program got the keys: $(grep -c 'KeyPress event' "$TMP/xev.log") key presses"

step "the password typed with the other window focused ends the program"
if dialog_shown; then
    other_focused
    xdotool type --delay 30 -- 9264
    xdotool key Return
    expect_exit 5
fi
typed_there && problem "the other program got the password's keys"
finish
