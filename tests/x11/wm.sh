#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quiz under one of the window managers of school desktops (metacity,
# marco, xfwm4, openbox, icewm, fluxbox): the windows look the same under
# each, because their frame and title bar are the program's own; the clock
# can be read in the title bar; task bars list the program by its title; no
# way of taking the quiz off the screen works; a close request brings the
# exit dialog and the password ends the program with status 0.
#   wm.sh WM PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

wm=$1
x11_setup "$2"
quiz_folder "$3"
start_any_wm "$wm"
write_bank "$QUIZ/Tests.dat" <<'QUIZ'
1
Сколько будет 2+2?
2
Четыре
Пять

QUIZ
start_program VIKTORIKS_TEST_SETTINGS_FILE="$TMP/exit-password"
root_size
outer_w=$((580 + OWN_LEFT + OWN_RIGHT)) outer_h=$((372 + OWN_TOP + OWN_BOTTOM))

# outer WIN: sets OX OY OW OH, the X window's place and size on the screen.
outer() {
    local info
    info=$(xwininfo -id "$1") || return 1
    OX=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
    OY=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    OW=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    OH=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
}
# no_wm_frame WIN: _NET_FRAME_EXTENTS all 0 (or none at all).
no_wm_frame() {
    local values
    values=$(xprop -id "$1" -notype _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS = //p')
    [ -z "$values" ] || [ "$values" = "0, 0, 0, 0" ]
}
has_state() { [[ $(net_wm_state "$1") == *"$2"* ]]; }
lacks_state() { ! has_state "$@"; }
# in_place: the main window shown, normal, whole, inside the screen, at its size.
in_place() {
    is_viewable "$MAIN" && lacks_state "$MAIN" _NET_WM_STATE_HIDDEN &&
        lacks_state "$MAIN" _NET_WM_STATE_SHADED && lacks_state "$MAIN" _NET_WM_STATE_MAXIMIZED &&
        outer "$MAIN" && [ "$OW" -eq "$outer_w" ] && [ "$OH" -eq "$outer_h" ] &&
        [ "$OX" -ge 0 ] && [ "$OY" -ge 0 ] && [ $((OX + OW)) -le "$RW" ] && [ $((OY + OH)) -le "$RH" ]
}
# undone HOW COMMAND...: after COMMAND the quiz window comes back, always on
# top unless the exit dialog is up (ON_TOP=0); prints how long that took.
ON_TOP=1
undone() {
    local how=$1 start
    shift
    start=$(now_us)
    "$@" >/dev/null 2>&1 || true
    if wait_for 5 in_place && { [ "$ON_TOP" = 0 ] || wait_for 5 on_top "$MAIN"; }; then
        step "$how: back after $((($(now_us) - start) / 1000)) ms"
    else
        problem "$how: the quiz window did not come back: $(net_wm_state "$MAIN"), $(xwininfo -id "$MAIN" | grep -E 'Map State|Absolute|Width|Height' | tr -s ' \n' ' ')"
    fi
}

step "no frame of the window manager's"
wait_for 5 no_wm_frame "$MAIN" || problem "_NET_FRAME_EXTENTS: $(xprop -id "$MAIN" -notype _NET_FRAME_EXTENTS)"
own_frame "$MAIN" || problem "the window is decorated: $(xprop -id "$MAIN" -notype _MOTIF_WM_HINTS)"

step "the outer size, centred on the screen"
wait_for 5 in_place || problem "the main window is not in place"
outer "$MAIN"
if [ "$OW" -ne "$outer_w" ] || [ "$OH" -ne "$outer_h" ]; then problem "outer size ${OW}x$OH, expected ${outer_w}x$outer_h"; fi
want_x=$(((RW - outer_w) / 2)) want_y=$(((RH - outer_h) / 2))
if [ "$OX" -ne "$want_x" ] || [ "$OY" -ne "$want_y" ]; then problem "at ($OX, $OY), expected ($want_x, $want_y)"; fi

step "active, with the keyboard"
wait_for 5 focused_is "$MAIN" || problem "the main window has no keyboard focus (focus: $(focus_report))"

step "the task-bar name"
[ "$(window_name "$MAIN")" = "$APP_TITLE" ] || problem "main window named '$(window_name "$MAIN")'"

step "our title bar with the clock, read from the screen"
wait_for 10 clock_reached "$MAIN" 2 || problem "title bar shows '$(caption "$MAIN")', expected the clock at 00:02 or later"
import -window root "png:$TMP/screen.png" 2>/dev/null
keep_shot "$TMP/screen.png" "wm-$wm.png"

step "no way of hiding the quiz works"
undone "iconify (xdotool windowminimize)" xdotool windowminimize "$MAIN"
undone "show desktop (wmctrl -k on)" wmctrl -k on
wmctrl -k off >/dev/null 2>&1 || true
undone "shade" wmctrl -i -r "$MAIN" -b add,shaded
undone "maximise" wmctrl -i -r "$MAIN" -b add,maximized_vert,maximized_horz
undone "full screen" wmctrl -i -r "$MAIN" -b add,fullscreen
undone "always-on-top dropped" wmctrl -i -r "$MAIN" -b remove,above
undone "moved mostly off the screen" xdotool windowmove "$MAIN" -500 -300
undone "moved off the right edge" xdotool windowmove "$MAIN" $((RW - 100)) $((RH - 50))
desktops=$(xprop -root -notype _NET_NUMBER_OF_DESKTOPS | awk '{ print $NF }')
if [ "${desktops:-1}" -ge 2 ]; then
    undone "sent to desktop 2" wmctrl -i -r "$MAIN" -t 1
    wait_for 5 on_all_desktops "$MAIN" || problem "on desktop $(net_desktop "$MAIN") only"
    undone "switched to desktop 2" wmctrl -s 1
    wmctrl -s 0 >/dev/null 2>&1 || true
else
    step "one desktop only: nothing to switch to"
fi

step "a close request brings the exit dialog"
wmctrl -i -c "$MAIN"
wait_for 5 dialog_shown || fail "no window named '$DIALOG_TITLE'"
dialog=$(dialog_window)
if ! own_frame "$dialog" || ! no_wm_frame "$dialog"; then problem "the dialog is framed by the window manager"; fi
[ "$(window_name "$dialog")" = "$DIALOG_TITLE" ] || problem "dialog named '$(window_name "$dialog")'"
outer "$dialog"
if [ "$OW" -ne $((213 + OWN_LEFT + OWN_RIGHT)) ] || [ "$OH" -ne $((105 + OWN_TOP + OWN_BOTTOM)) ]; then
    problem "dialog outer size ${OW}x$OH"
fi
wait_for 5 caption_is "$dialog" "$DIALOG_TITLE" || problem "the dialog's title bar shows '$(caption "$dialog")'"
ON_TOP=0
undone "iconify with the dialog shown" xdotool windowminimize "$MAIN"
wait_for 5 is_viewable "$dialog" || problem "the dialog went away"

step "the password ends the program"
mouse_at "$dialog" 100 32 click 1
wait_for 5 dialog_focused || problem "the dialog has no keyboard focus (focus: $(focus_report))"
xdotool type --delay 30 -- 9264
xdotool key Return
expect_exit 5
finish
