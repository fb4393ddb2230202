#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An error box under a real window manager: with the corner picture 12.jpg
# missing, the box comes up at start-up over the quiz window, as a window of
# the quiz: the quiz stays on top beneath it; the clock goes on, a click on
# the quiz window does nothing, and after Enter the window is active again,
# takes the keyboard and answers clicks, with no second box.
# Nothing takes the box or the quiz away meanwhile: minimised, lowered,
# moved off the screen, covered by another program's window, both come
# straight back, the box above the quiz.
#   errorbox.sh WM PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

wm=$1
x11_setup "$2"
quiz_folder "$3"
rm "$QUIZ/12.jpg"
start_any_wm "$wm"
write_bank "$QUIZ/Tests.dat" <<'EOF'
2
Сколько будет 2+2?
2
Четыре
Пять

Какого цвета снег?
2
Белого
Чёрного

EOF
start_program

# The box and the main window are both named with the bare title; the box is
# framed by the window manager, the main window by the program itself.
wait_for 10 main_window || fail "no main window beside the error box"

# Some window managers list more than one window: the first is the active one.
active_is() { [ "$(xprop -root -notype _NET_ACTIVE_WINDOW | sed 's/^.*# //; s/,.*$//')" = "$(printf '0x%x' "$1")" ]; }

# seconds_shown: the seconds of the clock in the main window's caption. The
# activation stopped before setting the minutes, so the clock reads 0:SS.
seconds_shown() {
    local text
    text=$(caption "$MAIN")
    [[ $text =~ ^"$TITLE_TEXT"0:([0-5][0-9])$ ]] || return 1
    echo "$((10#${BASH_REMATCH[1]}))"
}
seconds_after() { local s; s=$(seconds_shown) && [ "$s" -gt "$1" ]; }

step "the error box comes up"
wait_for 10 error_box_shown || fail "no error box captioned 'Викторикс' ($(wmctrl -l | tr '\n' ' '))"
box=$(error_box_window)
[ "$box" != "$MAIN" ] || fail "the error box and the main window are one window"
step "error box $box"
is_viewable "$MAIN" || problem "the main window is not shown beside the error box"

step "the main window stays on top, the box lies above it and belongs to it"
wait_for 5 on_top "$MAIN" || problem "the main window left the windows on top: $(net_wm_state "$MAIN")"
on_top "$box" || problem "the box is not on top: $(net_wm_state "$box")"
transient=$(xprop -id "$box" -notype WM_TRANSIENT_FOR | awk '/window id/ { print $NF }')
[ "$((transient))" = "$MAIN" ] || problem "the box belongs to window '$transient', not to the main window $MAIN"
wait_for 5 stacked_above "$box" "$MAIN" || problem "the box is below the main window: $(stacking | tr '\n' ' ')"
wait_for 5 focused_is "$box" || problem "the box has no keyboard focus (focus: $(focus_report))"

step "the box is seen on the screen"
wait_for 5 frame_extents "$box" || fail "$wm did not frame the box"
geometry "$box"
box_x=$((GX - FL)) box_y=$((GY - FT)) box_w=$((GW + FL + FR)) box_h=$((GH + FT + FB))
box_cx=$GX box_cy=$GY box_cw=$GW box_ch=$GH
# A compositing window manager may show the box a moment after mapping it.
red=0
box_painted() {
    shot root "$TMP/with-box.png" || return 1
    red=$(count_colour "$TMP/with-box.png" "$box_cx" "$box_cy" "$box_cw" "$box_ch" '#FF0000')
    [ "$red" -ge 200 ]
}
wait_for 5 box_painted || problem "no red stop icon in the box on the screen ($red red pixels)"
keep_shot "$TMP/with-box.png" "errorbox-$wm.png"

step "the clock goes on while the box is open"
wait_for 5 seconds_shown >/dev/null || fail "caption '$(caption "$MAIN")', expected the title, 101 blanks and 0:SS"
seconds=$(seconds_shown)
for _ in 1 2; do
    wait_for 5 seconds_after "$seconds" || problem "the clock stopped at '$(caption "$MAIN")' (0:$seconds before)"
    seconds=$((seconds + 1))
done
error_box_shown || fail "the box went away by itself"

step "a click on tile A does nothing while the box is open"
shot "$MAIN" "$TMP/before-click.png" || fail "no screenshot"
mouse_at "$MAIN" $((TILE_X + 25)) $((TILE_Y[1] + 25)) click 1
unchanged() {
    shot "$MAIN" "$TMP/after-click.png" &&
        [ "$(differing_pixels "$TMP/after-click.png" 0 0 580 372 "$TMP/before-click.png" 0 0)" -le 3 ]
}
holds_for 1.5 unchanged || problem "the main window changed after a click while the box is open"
error_box_shown || fail "the click closed the box"
on_top "$MAIN" || problem "the main window left the windows on top after a click: $(net_wm_state "$MAIN")"
stacked_above "$box" "$MAIN" || problem "the click brought the main window over the box: $(stacking | tr '\n' ' ')"

step "nothing takes the box or the quiz away"
root_size
# both_back: the box and the quiz shown, whole on the screen, on top, the box
# above the quiz and neither covered by another program's window.
inside() {
    local info x y w h
    info=$(xwininfo -id "$1") || return 1
    x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    w=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    h=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$RW" ] && [ $((y + h)) -le "$RH" ]
}
both_back() {
    is_viewable "$box" && is_viewable "$MAIN" && inside "$box" && inside "$MAIN" &&
        on_top "$box" && on_top "$MAIN" && uncovered "$box" && uncovered "$MAIN" "$box"
}
box_undone() {
    local how=$1 start
    shift
    start=$(now_us)
    "$@" >/dev/null 2>&1 || true
    if wait_for 5 both_back; then
        step "$how: both back after $((($(now_us) - start) / 1000)) ms"
    else
        problem "$how: box $(net_wm_state "$box") $(xwininfo -id "$box" | grep -E 'Map State|Absolute' | tr -s ' \n' ' '); quiz $(net_wm_state "$MAIN") $(xwininfo -id "$MAIN" | grep -E 'Map State|Absolute' | tr -s ' \n' ' ')"
    fi
}
mouse_at_box() { xdotool mousemove --window "$box" "$1" "$2" click 1; }
box_undone "the box minimised" xdotool windowminimize "$box"
box_undone "the quiz minimised" xdotool windowminimize "$MAIN"
box_undone "the box lowered" wmctrl -i -r "$box" -b add,below
box_undone "the quiz lowered" wmctrl -i -r "$MAIN" -b add,below
box_undone "the box moved off the screen" xdotool windowmove "$box" -300 -200
box_undone "the quiz moved off the screen" xdotool windowmove "$MAIN" $((RW - 80)) $((RH - 40))
box_undone "the box's on-top place taken" wmctrl -i -r "$box" -b remove,above
box_undone "another program's window raised for 2 s" "$VIKTORIKS_XTOOL" cover "$MAIN" 2
# The other program took the keyboard; a click on the box's text gives it back.
wait_for 2 focused_is "$box" || mouse_at_box 20 20

step "Enter closes the box"
if ! wait_for 2 focused_is "$box"; then
    # kwin gives the keyboard to the window clicked, though it takes no input.
    step "the click on the quiz took the keyboard from the box ($(focus_report)); a click on the box gives it back"
    mouse_at_box 20 20
fi
wait_for 5 focused_is "$box" || fail "the box has no keyboard focus for Enter (focus: $(focus_report))"
xdotool key Return
wait_for 5 no_error_box || fail "the box is still shown after Enter"
process_running "$PROGRAM_PID" || fail "the program ended"

step "the main window is on top and active again"
wait_for 5 on_top "$MAIN" || problem "no _NET_WM_STATE_ABOVE after the box: $(net_wm_state "$MAIN")"
wait_for 5 active_is "$MAIN" || problem "the main window is not the active window: $(xprop -root _NET_ACTIVE_WINDOW)"
wait_for 5 focused_is "$MAIN" || problem "the main window has no keyboard focus (focus: $(focus_report))"
holds_for 1.5 no_error_box || problem "a second error box came up after the first was closed"

step "the box was seen: its place shows the main window now"
shot root "$TMP/after-box.png" || fail "no screenshot"
seen=$(differing_pixels "$TMP/with-box.png" "$box_x" "$box_y" "$box_w" "$box_h" "$TMP/after-box.png" "$box_x" "$box_y")
[ "$seen" -ge $((box_w * box_h / 10)) ] ||
    problem "the box's place looked the same with and without the box ($seen of $((box_w * box_h)) pixels differ)"

step "clicks reach the main window again: tile A answers question 1"
shot "$MAIN" "$TMP/before-answer.png" || fail "no screenshot"
mouse_at "$MAIN" $((TILE_X + 25)) $((TILE_Y[1] + 25)) click 1
progress_changed() {
    shot "$MAIN" "$TMP/after-answer.png" &&
        [ "$(differing_pixels "$TMP/after-answer.png" 185 11 150 20 "$TMP/before-answer.png" 185 11)" -ge 20 ]
}
wait_for 5 progress_changed || problem "a click on tile A did not go on to question 2"

step "Esc on the main window brings the exit dialog"
xdotool key Escape
wait_for 5 dialog_shown || fail "Esc brought no window titled '$DIALOG_TITLE'"
dialog=$(dialog_window)
wait_for 5 dialog_focused || fail "the dialog has no keyboard focus (focus: $(focus_report))"
xdotool type --delay 30 9264
xdotool key Return
expect_exit 5
finish
