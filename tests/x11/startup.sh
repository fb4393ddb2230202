#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quiz window as it first appears under a real window manager: fixed
# client size, centred with its frame, always on top, no title-bar buttons,
# the clock in the caption, question 1 with two answers on the screen, and no
# exit dialog.
#   startup.sh openbox|metacity PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

wm=$1
x11_setup "$2"
quiz_folder "$3"
start_wm "$wm"
write_bank "$QUIZ/Tests.dat" <<'EOF'
2
Сколько будет 2+2?
2
Четыре
Пять

Какого цвета снег?
3
Белого
Чёрного
Зелёного

EOF
start_program

step "the clock in the caption"
wait_for 10 clock_reached "$MAIN" 3 || problem "caption '$(caption "$MAIN")', expected the title, 101 blanks and 00:03 or later"

step "client size, fixed"
geometry "$MAIN"
if [ "$GW" -ne 580 ] || [ "$GH" -ne 372 ]; then fail "client size ${GW}x$GH, expected 580x372"; fi
hints=$(xprop -id "$MAIN" WM_NORMAL_HINTS)
outer="$((580 + OWN_LEFT + OWN_RIGHT)) by $((372 + OWN_TOP + OWN_BOTTOM))"
if ! grep -q "program specified minimum size: $outer" <<<"$hints" ||
    ! grep -q "program specified maximum size: $outer" <<<"$hints"; then
    fail "the window can be resized: $hints"
fi

step "centred on the screen with its frame"
wait_for 10 frame_extents "$MAIN" || fail "$wm did not frame the main window"
root_size
outer_w=$((580 + FL + FR)) outer_h=$((372 + FT + FB))
want_x=$(((RW - outer_w) / 2 + FL)) want_y=$(((RH - outer_h) / 2 + FT))
centred() { geometry "$MAIN" && [ "$GX" -eq "$want_x" ] && [ "$GY" -eq "$want_y" ]; }
wait_for 5 centred ||
    problem "client at ($GX, $GY), expected ($want_x, $want_y): screen ${RW}x$RH, frame $FL $FR $FT $FB"

step "always on top"
wait_for 5 on_top "$MAIN" || problem "no _NET_WM_STATE_ABOVE: $(net_wm_state "$MAIN")"

step "no buttons on the title bar; the window manager may only move and close it"
# _MOTIF_WM_HINTS: flags, functions, decorations. Functions: all 1, resize 2,
# move 4, minimise 8, maximise 16, close 32; decorations: all 1, menu 16,
# minimise 32, maximise 64. Closing stays offered so that the window
# manager's close key reaches the close query (and so the exit dialog).
motif=$(xprop -id "$MAIN" -notype _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS = //p')
[ -n "$motif" ] || fail "no _MOTIF_WM_HINTS"
IFS=', ' read -r m_flags m_functions m_decorations _ <<<"$motif"
if ((m_flags & 1)); then
    ((m_functions & (1 | 2 | 8 | 16))) && problem "_MOTIF_WM_HINTS functions allow resizing, minimise or maximise: $motif"
    ((m_functions & 32)) || problem "_MOTIF_WM_HINTS functions do not offer closing: $motif"
else
    problem "_MOTIF_WM_HINTS leave all functions to the window manager: $motif"
fi
if ((m_flags & 2)); then
    ((m_decorations & (1 | 16 | 32 | 64))) && problem "_MOTIF_WM_HINTS decorations include buttons: $motif"
fi
if [ "$wm" = metacity ]; then
    # Metacity honours the hints: it offers closing (to the close key), never
    # minimising or maximising.
    allowed=$(xprop -id "$MAIN" -notype _NET_WM_ALLOWED_ACTIONS)
    [[ $allowed == *_NET_WM_ACTION_CLOSE* ]] || problem "metacity does not offer CLOSE: $allowed"
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
        [[ $allowed != *_NET_WM_ACTION_$action* ]] || problem "metacity offers $action: $allowed"
    done
fi

step "what the window shows"
shot "$MAIN" "$TMP/start.png" || fail "no screenshot"
shows_background "$TMP/start.png" 200 250 200 30 || problem "the background picture is not visible below the answers"
covers_background "$TMP/start.png" 17 40 150 20 || problem "no question text"
tile_visible "$TMP/start.png" 1 || problem "tile A not visible"
tile_visible "$TMP/start.png" 2 || problem "tile B not visible"
for position in 3 4; do
    tile_hidden "$TMP/start.png" "$position" || problem "tile $position visible for a question with two answers"
    shows_background "$TMP/start.png" "$LABEL_X" "${LABEL_Y[$position]}" 390 40 ||
        problem "answer text $position visible for a question with two answers"
done
covers_background "$TMP/start.png" "$LABEL_X" "${LABEL_Y[1]}" 40 20 || problem "no answer text 1"
covers_background "$TMP/start.png" "$LABEL_X" "${LABEL_Y[2]}" 40 20 || problem "no answer text 2"
shows_background "$TMP/start.png" 97 8 58 23 || problem "a mark is shown before any answer"
shows_background "$TMP/start.png" 347 8 58 23 || problem "a mark is shown before any answer"
[ "$(differing_pixels "$TMP/start.png" 492 6 80 120 "$QUIZ/12.jpg" 0 0)" -le 40 ] ||
    problem "the corner picture is not 12.jpg at (492, 6)"
# The whole window, with the frame and title bar the program draws.
import -window "$MAIN" "png:$TMP/start-frame.png" && keep_shot "$TMP/start-frame.png" "startup-$wm.png"

step "no exit dialog"
dialog_hidden || problem "the exit dialog is shown at start-up"

if [ "$wm" = metacity ]; then
    step "the exit dialog has no title-bar buttons either; closing is offered"
    mouse_at "$MAIN" "${EXIT_BUTTON[@]}" click 1
    wait_for 5 dialog_shown || fail "the button brought no dialog"
    dialog=$(dialog_window)
    wait_for 5 frame_extents "$dialog" || fail "metacity did not frame the dialog"
    allowed=$(xprop -id "$dialog" -notype _NET_WM_ALLOWED_ACTIONS)
    [[ $allowed == *_NET_WM_ACTION_CLOSE* ]] || problem "metacity does not offer CLOSE on the dialog: $allowed"
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
        [[ $allowed != *_NET_WM_ACTION_$action* ]] || problem "metacity offers $action on the dialog: $allowed"
    done
    shot root "$TMP/dialog-screen.png" && keep_shot "$TMP/dialog-screen.png" exit-dialog-metacity.png
    mouse_at "$dialog" "${DIALOG_CANCEL[@]}" click 1
    wait_for 5 dialog_hidden || fail "'Отмена' did not close the dialog"
fi

step "stays above an ordinary window that is active"
xmessage -name viktoriks-other -geometry 700x500+150+120 "Другая программа" >/dev/null 2>&1 &
PIDS+=($!)
other_window() { other=$(xdotool search --onlyvisible --classname '^viktoriks-other$' 2>/dev/null | head -n 1); [ -n "$other" ]; }
wait_for 10 other_window || fail "the other window did not appear"
wmctrl -i -a "$other"
wait_for 10 focused_is "$other" || fail "could not activate the other window (focus: $(focus_report))"
wait_for 5 stacked_above "$MAIN" "$other" || problem "the main window is below an ordinary window: $(stacking | tr '\n' ' ')"
process_running "$PROGRAM_PID" || fail "the program ended"
finish
