#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A Wayland desktop whose compositor lets any window cover or hide the quiz
# (weston, sway: not KWin or mutter). The quiz runs on the compositor's
# Xwayland as a pupil would run it, as an unprivileged user (run as root, the
# script runs itself again as the user nobody): at start it shows the box
# saying that this desktop cannot keep its window on top, once, and then the
# quiz runs as usual. Under mutter, which keeps an X window on top, no box
# comes. The script also measures, and prints, what the pupil
# can do there: cover the quiz with a fullscreen window, hide it, end the
# compositor and with it the quiz.
#   wayland.sh weston|sway|mutter PROGRAM DEMO_DIR
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
    # X display numbers are taken by a compositor's Xwayland as it finds them
    # free: in a mount and network namespace of the test's own (sockets in a
    # private /tmp/.X11-unix, abstract sockets in its own network) no other
    # X server can take one at the same moment.
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/viktoriks-wayland.XXXXXX")
    chown nobody "$tmp"
    if [ -n "${VIKTORIKS_SCREENSHOTS:-}" ]; then
        mkdir -p "$VIKTORIKS_SCREENSHOTS"
        chown nobody "$VIKTORIKS_SCREENSHOTS"
    fi
    status=0
    # shellcheck disable=SC2016 # expanded by the inner shell
    TMPDIR=$tmp unshare -m -n sh -c 'mount -t tmpfs -o mode=1777 viktoriks-x11 /tmp/.X11-unix &&
        exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups bash "$@"' \
        sh "$0" "$@" || status=$?
    rm -rf "$tmp"
    exit "$status"
fi
source "$(dirname "$0")/lib.sh"

COMPOSITOR=$1
PROGRAM=$(realpath "$2")
[ -x "$PROGRAM" ] || fail "program not found: $PROGRAM"
require_tools Xwayland xdotool xprop xwininfo import convert compare iconv
session_folder
export XDG_SESSION_TYPE=wayland
unset DISPLAY XDG_CURRENT_DESKTOP
quiz_folder "$3"
write_bank "$QUIZ/Tests.dat" <<'EOF'
1
Сколько будет 2+2?
2
Четыре
Пять

EOF

# The compositor, headless, with Xwayland; DISPLAY and WAYLAND_DISPLAY as
# its clients get them.
case $COMPOSITOR in
    weston)
        require_tools weston weston-fullscreen weston-screenshooter
        # --debug lets weston-screenshooter take the screen, which pixman draws.
        weston --backend=headless-backend.so --use-pixman --xwayland --debug --socket=wayland-quiz \
            --width=1024 --height=768 --log="$TMP/compositor.log" >"$TMP/compositor.out" 2>&1 &
        WM_PID=$!
        PIDS+=("$WM_PID")
        export WAYLAND_DISPLAY=wayland-quiz
        listening() { grep -q 'xserver listening on display :' "$TMP/compositor.log" 2>/dev/null; }
        wait_for 20 listening || fail "weston started no Xwayland: $(cat "$TMP/compositor.log" "$TMP/compositor.out" 2>/dev/null)"
        DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$TMP/compositor.log" | head -n 1)
        ;;
    sway)
        require_tools sway swaymsg jq weston-fullscreen
        cat >"$TMP/sway.config" <<EOF
xwayland force
# Keys go to the window the test activates, not to the one under sway's own
# pointer, which xdotool does not move.
focus_follows_mouse no
focus_on_window_activation focus
exec sh -c 'echo "\$DISPLAY \$WAYLAND_DISPLAY \$SWAYSOCK" >"$TMP/session"'
EOF
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
            sway -c "$TMP/sway.config" >"$TMP/compositor.log" 2>&1 &
        WM_PID=$!
        PIDS+=("$WM_PID")
        wait_for 20 test -s "$TMP/session" || fail "sway did not start: $(cat "$TMP/compositor.log")"
        read -r DISPLAY WAYLAND_DISPLAY SWAYSOCK <"$TMP/session"
        export WAYLAND_DISPLAY SWAYSOCK
        ;;
    mutter)
        # GNOME's compositor, which keeps an X window on top: no box there.
        require_tools mutter dbus-daemon
        start_session_bus
        mutter --wayland --headless --virtual-monitor 1024x768 --wayland-display=wayland-quiz \
            >"$TMP/compositor.log" 2>&1 &
        WM_PID=$!
        PIDS+=("$WM_PID")
        export WAYLAND_DISPLAY=wayland-quiz
        xwayland_up() {
            grep -q 'Using public X11 display :' "$TMP/compositor.log" &&
                compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null
        }
        wait_for 20 xwayland_up || fail "mutter started no Xwayland: $(cat "$TMP/compositor.log")"
        DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$TMP/compositor.log" | head -n 1)
        XAUTHORITY=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n 1)
        export XAUTHORITY
        ;;
    *) fail "unknown compositor $COMPOSITOR" ;;
esac
WM_NAME=$COMPOSITOR
export DISPLAY
step "$COMPOSITOR with Xwayland on $DISPLAY, Wayland display $WAYLAND_DISPLAY, as $(id -un)"

start_program

if [ "$COMPOSITOR" = mutter ]; then
    step "no box: mutter keeps the quiz on top"
    holds_for 2 no_error_box || fail "a box came up at start under mutter"
    measured_box=no
    wait_for 10 on_top "$MAIN" || problem "no _NET_WM_STATE_ABOVE: $(net_wm_state "$MAIN")"
else
    step "the box: this desktop cannot keep the quiz on top"
    wait_for 10 error_box_shown || fail "no box at start under $COMPOSITOR"
    box=$(error_box_window)
    shot "$box" "$TMP/box.png" && keep_shot "$TMP/box.png" "wayland-$COMPOSITOR-box.png"
    measured_box=yes
    # Enter closes it and the quiz runs as usual. The activation is the
    # compositor's to carry out, some time later: Enter waits until the box
    # has the keyboard. (weston frames the X windows itself and gives the X
    # focus to its frames: there Enter goes where weston sends it.)
    box_has_keyboard() {
        focused_is "$box" && return 0
        xdotool windowactivate "$box" 2>/dev/null || true
        return 1
    }
    wait_for 5 box_has_keyboard || step "the box does not hold the X focus ($(focus_report))"
    xdotool key Return
    wait_for 5 no_error_box || fail "Enter did not close the box"
fi
main_window || fail "no main window after the box"
geometry "$MAIN"
if [ "$GW" -ne 580 ] || [ "$GH" -ne 372 ]; then problem "client size ${GW}x$GH, expected 580x372"; fi
question_shown() { shot "$MAIN" "$TMP/main.png" && covers_background "$TMP/main.png" 17 40 464 57 300; }
wait_for 10 question_shown || problem "no question on the quiz window"
keep_shot "$TMP/main.png" "wayland-$COMPOSITOR-quiz.png"

step "the box comes once: leaving the exit dialog shows none"
xdotool windowactivate "$MAIN" 2>/dev/null || true
xdotool key Escape
wait_for 5 dialog_shown || fail "Esc brought no exit dialog"
xdotool key Escape
wait_for 5 dialog_hidden || fail "Esc did not close the exit dialog"
if holds_for 1 no_error_box; then :; else problem "a box came up again after the dialog"; fi
process_running "$PROGRAM_PID" || fail "the program ended"

# ------------------------------------------------------------ what the pupil can do

step "measured: does a Wayland window as large as the screen cover the quiz?"
# The screen as weston draws it: the question's purple letters are seen as
# long as some of the quiz is.
screen_shot() {
    rm -f "$TMP"/wayland-screenshot*.png "$TMP/screen.png"
    (cd "$TMP" && timeout 5 weston-screenshooter >/dev/null 2>&1) || return 1
    local taken
    for taken in "$TMP"/wayland-screenshot*.png; do
        [ -e "$taken" ] && mv "$taken" "$TMP/screen.png"
    done
    [ -e "$TMP/screen.png" ]
}
purple_pixels() {
    convert "$1" -fuzz 20% -fill '#FFFFFF' +opaque '#800080' -fill '#000000' -opaque '#800080' \
        -colorspace Gray -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}
quiz_seen() { screen_shot && [ "$(purple_pixels "$TMP/screen.png")" -ge 50 ]; }
covered() { screen_shot && [ "$(purple_pixels "$TMP/screen.png")" -lt 5 ]; }

# sway tells which windows it shows.
quiz_visible() {
    swaymsg -t get_tree | jq -e '[.. | objects | select(.name? == "Викторикс")] | any(.visible)' >/dev/null
}
quiz_hidden() { ! quiz_visible; }

# cover_with_fullscreen: a Wayland window as large as the screen comes up
# (sway: made fullscreen, as sway lets any window be); sets measured_top.
cover_with_fullscreen() {
    case $COMPOSITOR in
        weston) wait_for 10 quiz_seen || problem "weston does not show the quiz on its screen" ;;
        sway) wait_for 10 quiz_visible || problem "sway does not show the quiz" ;;
    esac
    weston-fullscreen -w 1024 -h 768 >"$TMP/fullscreen.log" 2>&1 &
    fullscreen=$!
    PIDS+=("$fullscreen")
    case $COMPOSITOR in
        sway)
            covering() { swaymsg -t get_tree | jq -e --argjson pid "$fullscreen" '[.. | objects | select(.pid? == $pid)] | length > 0' >/dev/null; }
            fullscreen_up() { swaymsg -t get_tree | jq -e --argjson pid "$fullscreen" '[.. | objects | select(.pid? == $pid and .fullscreen_mode? == 1)] | length > 0' >/dev/null; }
            if wait_for 10 covering; then
                swaymsg "[pid=$fullscreen] fullscreen enable" >/dev/null 2>&1 || true
                if wait_for 5 fullscreen_up; then
                    if holds_for 1 quiz_visible; then measured_top=yes; else measured_top=no; fi
                fi
            fi
            ;;
        weston)
            if wait_for 10 covered; then measured_top=no; else measured_top=yes; fi
            keep_shot "$TMP/screen.png" "wayland-$COMPOSITOR-fullscreen.png"
            ;;
    esac
    kill "$fullscreen" 2>/dev/null || true
    wait "$fullscreen" 2>/dev/null || true
    forget_pid "$fullscreen"
}
measured_top=unknown
if [ "$COMPOSITOR" = mutter ]; then
    # No screen to look at here: the X side's on-top state is what is seen.
    if on_top "$MAIN"; then measured_top="yes (_NET_WM_STATE_ABOVE)"; fi
else
    cover_with_fullscreen
fi

measured_hidden=unknown
if [ "$COMPOSITOR" = sway ]; then
    step "measured: can the pupil hide the quiz (scratchpad)?"
    wait_for 5 quiz_visible || problem "sway does not show the quiz"
    swaymsg '[title="^Викторикс$"] move scratchpad' >/dev/null 2>&1 || true
    measured_hidden=no
    if wait_for 3 quiz_hidden && holds_for 1 quiz_hidden; then measured_hidden=yes; fi
fi

step "measured: does ending the compositor end the quiz without the password?"
case $COMPOSITOR in
    sway) swaymsg exit >/dev/null 2>&1 || true ;;
    weston | mutter) kill -TERM "$WM_PID" || true ;;
esac
measured_ended=no
status=0
if wait_for 10 process_gone "$PROGRAM_PID"; then
    measured_ended=yes
    wait "$PROGRAM_PID" || status=$?
    forget_pid "$PROGRAM_PID"
fi
printf 'measured: %s | on top: %s | hidden: %s | ended: %s (status %s) | box shown: %s\n' \
    "$COMPOSITOR" "$measured_top" "$measured_hidden" "$measured_ended" "$status" "$measured_box"
finish
