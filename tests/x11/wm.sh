#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quiz under one of the window managers of school desktops (metacity,
# marco, xfwm4, openbox, icewm, fluxbox, mutter, kwin_x11): the windows look
# the same under each, because their frame and title bar are the program's
# own; the clock can be read in the title bar; task bars list the program by
# its title; no way of taking the quiz off the screen, out of its size or
# under another window works, nor while the exit dialog is open; a close
# request brings the exit dialog and the password ends the program with
# status 0. Each way prints how long the window took to come back.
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
# whole WIN W H: the window shown at its size, inside the screen.
whole() {
    is_viewable "$1" && outer "$1" && [ "$OW" -eq "$2" ] && [ "$OH" -eq "$3" ] &&
        [ "$OX" -ge 0 ] && [ "$OY" -ge 0 ] && [ $((OX + OW)) -le "$RW" ] && [ $((OY + OH)) -le "$RH" ]
}
# in_place: the main window shown, normal, whole, on top, under no other
# program's window (the exit dialog, when shown, lies above it).
in_place() {
    lacks_state "$MAIN" _NET_WM_STATE_HIDDEN && lacks_state "$MAIN" _NET_WM_STATE_SHADED &&
        lacks_state "$MAIN" _NET_WM_STATE_MAXIMIZED && lacks_state "$MAIN" _NET_WM_STATE_BELOW &&
        whole "$MAIN" "$outer_w" "$outer_h" && on_top "$MAIN" || return 1
    local dialog
    if dialog=$(dialog_window); then uncovered "$MAIN" "$dialog"; else uncovered "$MAIN"; fi
}
# dialog_in_place: the exit dialog as well, above the quiz and everything.
dialog_in_place() {
    local dialog
    dialog=$(dialog_window) && in_place && whole "$dialog" "$dialog_w" "$dialog_h" &&
        on_top "$dialog" && lacks_state "$dialog" _NET_WM_STATE_HIDDEN &&
        lacks_state "$dialog" _NET_WM_STATE_BELOW && on_all_desktops "$dialog" && uncovered "$dialog"
}
where() {
    printf '%s: %s %s' "$1" "$(net_wm_state "$2")" "$(xwininfo -id "$2" | grep -E 'Map State|Absolute|Width|Height' | tr -s ' \n' ' ')"
    local by
    by=$(XTOOL_VERBOSE=1 covered "$2" "${@:3}" 2>&1) && printf ' (%s)' "$by"
}
# undone HOW COMMAND...: after COMMAND the quiz window comes back (and the
# dialog, while it is shown); prints how long that took.
undone() {
    local how=$1 start condition=in_place dialog
    shift
    dialog_shown && condition=dialog_in_place
    start=$(now_us)
    "$@" >/dev/null 2>&1 || true
    if wait_for 5 "$condition"; then
        step "$how: back after $((($(now_us) - start) / 1000)) ms"
    elif dialog=$(dialog_window); then
        problem "$how: not back: $(where quiz "$MAIN" "$dialog"); $(where dialog "$dialog")"
    else
        problem "$how: not back: $(where quiz "$MAIN")"
    fi
}
dialog_w=$((213 + OWN_LEFT + OWN_RIGHT)) dialog_h=$((105 + OWN_TOP + OWN_BOTTOM))

# The window manager's ways of moving a window, taken to the lower right corner.
# drag_bar [WIN [X]]: our own title bar pressed at X and dragged.
drag_bar() {
    local win=${1:-$MAIN} x=${2:-200}
    xdotool mousemove --window "$win" "$x" 10 mousedown 1 sleep 0.1 \
        mousemove --window "$win" $((x + 20)) 30 sleep 0.1 mousemove $((RW - 10)) $((RH - 5)) sleep 0.5 mouseup 1
}
alt_drag() {
    xdotool keydown alt mousemove --window "$MAIN" 300 200 mousedown 1 sleep 0.1 \
        mousemove --window "$MAIN" 320 220 sleep 0.1 mousemove $((RW - 20)) $((RH - 5)) sleep 0.5 \
        mouseup 1 keyup alt
}
key_move() {
    "$VIKTORIKS_XTOOL" moveresize "$MAIN" 10
    sleep 0.3
    local keys=() i
    for ((i = 0; i < 60; i++)); do keys+=(Right Down); done
    xdotool key --delay 5 "${keys[@]}" Return
}
key_size() {
    "$VIKTORIKS_XTOOL" moveresize "$MAIN" 9
    sleep 0.3
    local keys=() i
    for ((i = 0; i < 30; i++)); do keys+=(Right Down); done
    xdotool key --delay 5 "${keys[@]}" Return
}
# window_menu: Alt+Space, then a click on the screen's far corner, away from
# the quiz and from a menu at its corner, closes any menu the window manager
# opened (Esc would reach the quiz if none did).
MENU_SEEN=no
window_menu() {
    xdotool key alt+space
    sleep 0.7
    covered "$MAIN" && MENU_SEEN=yes
    xdotool mousemove $((RW - 2)) $((RH - 2)) click 1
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

step "no stacking state, size or place from outside sticks"
undone "put below (wmctrl -b add,below)" wmctrl -i -r "$MAIN" -b add,below
undone "resized by another program (xdotool windowsize 300 200)" xdotool windowsize "$MAIN" 300 200
undone "moved and resized by another program (wmctrl -e)" wmctrl -i -r "$MAIN" -e 0,-100,-100,900,700
undone "dragged by its title bar to the corner" drag_bar
undone "Alt+drag to the corner" alt_drag
undone "keyboard move (_NET_WM_MOVERESIZE) off the screen" key_move
undone "keyboard size (_NET_WM_MOVERESIZE)" key_size
undone "window menu (Alt+Space)" window_menu
step "window menu over the quiz seen: $MENU_SEEN"

# screen_size W H: the screen shows a mode of W x H (added when missing) and
# takes that size, as when a display's resolution changes; RW and RH follow.
OUTPUT=$(xrandr | awk '/ connected/ { print $1; exit }')
screen_size() {
    local mode="$1x$2"
    if ! xrandr | grep -q "^ *$mode "; then
        # A VESA-like timing: only the size matters on this server.
        xrandr --newmode "$mode" 40 "$1" $(($1 + 40)) $(($1 + 168)) $(($1 + 256)) \
            "$2" $(($2 + 1)) $(($2 + 5)) $(($2 + 28))
        xrandr --addmode "$OUTPUT" "$mode"
    fi
    xrandr --output "$OUTPUT" --mode "$mode" --fb "$mode"
    root_size
}
step "the screen's size changes (RandR)"
full_w=$RW full_h=$RH
undone "the screen made 800x600 (xrandr)" screen_size 800 600
if [ "$RW" -ne 800 ] || [ "$RH" -ne 600 ]; then problem "the screen is ${RW}x$RH after xrandr, expected 800x600"; fi
undone "the screen made ${full_w}x$full_h again" screen_size "$full_w" "$full_h"
[ "$RW" -eq "$full_w" ] || problem "the screen is ${RW}x$RH, expected ${full_w}x$full_h"

# raised_over WIN SECONDS [override] WHAT: another program's window raises
# itself over WIN every 50 ms (activation, as a task bar asks for it, of a
# window on top; or an unmanaged window restacking itself); prints how long
# WIN was covered in all. The guard takes the other window's layer (or puts
# the unmanaged one away) at its first raise, so that what is left are a few
# reactions of the guard, each a few milliseconds, not one for each raise:
# that is why the goal of under 200 ms in all holds under load too (the
# slower sanitizer build scales it). A quiz left covered, even for one spell
# of that length, fails.
raised_over() {
    local seen covered_ms limit=$((200 * TIME_SCALE))
    seen=$("$VIKTORIKS_XTOOL" cover "$1" "$2" ${3:+"$3"}) || problem "no window to raise: $seen"
    step "$4: $seen"
    covered_ms=$(awk '{ print $2 }' <<<"$seen")
    [ "${covered_ms:-99999}" -lt "$limit" ] || problem "$4: covered $covered_ms ms, less than $limit ms expected"
}
step "another program's window on top, raising itself"
raised_over "$MAIN" 10 "" "the quiz under a window raising itself for 10 s"
undone "after the other window" true
raised_over "$MAIN" 10 override "the quiz under an override-redirect window raising itself for 10 s"
undone "after the override-redirect window" true
wait_for 5 focused_is "$MAIN" || xdotool windowactivate "$MAIN" 2>/dev/null || true

step "while the exit dialog is open, the quiz stays above other programs"
wait_for 5 focused_is "$MAIN" || problem "the main window has no keyboard focus for Esc (focus: $(focus_report))"
xdotool key Escape
wait_for 5 dialog_shown || fail "Esc brought no dialog"
undone "the dialog comes up" true
other_window() {
    xmessage -geometry 800x600+100+80 -title "other program" "Другая программа" >/dev/null 2>&1 &
    OTHER_PID=$!
    PIDS+=("$OTHER_PID")
    wait_for 5 xdotool search --onlyvisible --name '^other program$' >/dev/null
    xdotool mousemove 150 120 click 1
}
undone "another program's window clicked" other_window
# Beneath the quiz, still shown: a window manager's frame around it is no
# window to hide, even in the moment before the window manager marks it.
xdotool search --onlyvisible --name '^other program$' >/dev/null ||
    problem "another program's window was hidden"
kill "$OTHER_PID" 2>/dev/null || true
undone "show desktop (wmctrl -k on)" wmctrl -k on
wmctrl -k off >/dev/null 2>&1 || true
undone "the dialog minimised" xdotool windowminimize "$(dialog_window)"
undone "the dialog put below" wmctrl -i -r "$(dialog_window)" -b add,below
undone "the dialog's on-top place taken" wmctrl -i -r "$(dialog_window)" -b remove,above
undone "the dialog moved off the screen" xdotool windowmove "$(dialog_window)" -150 -80
undone "the dialog dragged to the corner by its title bar" drag_bar "$(dialog_window)" 60
if [ "${desktops:-1}" -ge 2 ]; then
    undone "the dialog sent to desktop 2" wmctrl -i -r "$(dialog_window)" -t 1
    undone "switched to desktop 2 with the dialog open" wmctrl -s 1
    wmctrl -s 0 >/dev/null 2>&1 || true
fi
raised_over "$(dialog_window)" 3 "" "the dialog under a window raising itself for 3 s"
undone "after the other window" true
mouse_at "$(dialog_window)" 100 32 click 1
wait_for 5 dialog_focused || problem "the dialog has no keyboard focus after a click (focus: $(focus_report))"
xdotool key Escape
wait_for 5 dialog_hidden || fail "Esc in the dialog did not close it"
wait_for 5 focused_is "$MAIN" || problem "the keyboard did not come back to the quiz (focus: $(focus_report))"
undone "the dialog closed" true

step "another program rewrites the window's properties: they are written back"
named_right() { [ "$(window_name "$MAIN")" = "$APP_TITLE" ]; }
xdotool set_window --name "Other 12:34" "$MAIN"
wait_for 5 named_right || problem "the name stays '$(window_name "$MAIN")'"
xprop -id "$MAIN" -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS "0x3, 0x1, 0x1, 0x0, 0x0"
wait_for 5 own_frame "$MAIN" || problem "the Motif hints stay $(xprop -id "$MAIN" -notype _MOTIF_WM_HINTS)"
undone "Motif hints rewritten" true
xprop -id "$MAIN" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP
normal_type() { [[ $(xprop -id "$MAIN" -notype _NET_WM_WINDOW_TYPE) == *_NET_WM_WINDOW_TYPE_NORMAL* ]]; }
wait_for 5 normal_type || problem "the window type stays $(xprop -id "$MAIN" -notype _NET_WM_WINDOW_TYPE)"
undone "window type rewritten" true

step "another program destroys the quiz's X window: it is made anew in its place"
old_main=$MAIN
# The clock restarted when the dialog closed a moment ago; the caption shows
# that only at its next tick. Read after a tick, once it stands far enough
# from 0 that a new restart would be seen.
clock_shown=$(clock_seconds "$MAIN") || clock_shown=none
clock_ticked() { local shown; shown=$(clock_seconds "$MAIN") && [ "$shown" != "$clock_shown" ]; }
wait_for 5 clock_ticked || problem "the clock stands at '$(caption "$MAIN")'"
wait_for 10 clock_reached "$MAIN" 6 || problem "the clock shows '$(caption "$MAIN")', expected 00:06 or later"
clock_before=$(clock_seconds "$MAIN") || clock_before=0
shot "$MAIN" "$TMP/before-destroyed.png" || fail "no screenshot"
xdotool windowclose "$MAIN" 2>/dev/null || true
new_main() { find_main_window && [ "$MAIN" != "$old_main" ] && is_viewable "$MAIN"; }
start=$(now_us)
if wait_for 5 new_main; then
    undone "X window destroyed (xdotool windowclose): a new one $MAIN after $((($(now_us) - start) / 1000)) ms," true
    # The quiz goes on where it was: the same question (above the «Выход»
    # button, whose look follows the pointer), the clock running.
    same_screen() {
        shot "$MAIN" "$TMP/after-destroyed.png" &&
            [ "$(differing_pixels "$TMP/after-destroyed.png" 0 0 580 330 "$TMP/before-destroyed.png" 0 0)" -le 3 ]
    }
    wait_for 5 same_screen || problem "the new window shows something else than the old one"
    # The clock goes on from where it stood: the new window's activation is
    # no return to the quiz (which restarts the clock).
    clock_after() { clock_reached "$MAIN" $((clock_before + 1)); }
    wait_for 5 clock_after || problem "the new window's clock shows '$(caption "$MAIN")', it stood at $clock_before s before"
else
    problem "no main window after its X window was destroyed ($(xdotool search --pid "$PROGRAM_PID" 2>/dev/null | tr '\n' ' '))"
fi
process_running "$PROGRAM_PID" || fail "the program ended when its X window was destroyed"

step "Alt+F4 brings the exit dialog"
if ! wait_for 2 focused_is "$MAIN"; then
    # mutter takes the keyboard away when the window type changes; a click
    # on the question gives it back.
    step "the keyboard is elsewhere ($(focus_report)): a click on the quiz"
    mouse_at "$MAIN" 100 60 click 1
    wait_for 5 focused_is "$MAIN" || problem "the main window has no keyboard focus for Alt+F4 (focus: $(focus_report))"
fi
xdotool key alt+F4
if wait_for 5 dialog_shown; then
    wait_for 5 dialog_focused || mouse_at "$(dialog_window)" 100 32 click 1
    xdotool key Escape
    wait_for 5 dialog_hidden || fail "Esc in the dialog did not close it"
else
    problem "Alt+F4 brought no exit dialog"
fi
process_running "$PROGRAM_PID" || fail "Alt+F4 ended the program"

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
undone "iconify with the dialog shown" xdotool windowminimize "$MAIN"
wait_for 5 is_viewable "$dialog" || problem "the dialog went away"

step "the password ends the program"
mouse_at "$dialog" 100 32 click 1
wait_for 5 dialog_focused || problem "the dialog has no keyboard focus (focus: $(focus_report))"
xdotool type --delay 30 -- 9264
xdotool key Return
expect_exit 5
finish
