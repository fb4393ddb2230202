# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2034 # the variables set here are for the test scripts
# Shared by the real-window tests. Each test gets an X server of its own
# (Xvfb, display number chosen by the server), a window manager, the program
# in a temporary quiz folder, and helpers that look at the screen the way a
# person would: window properties, geometry and screenshot pixels.
#
# A test script sources this file, calls x11_setup with the program binary,
# and may then use everything below. Everything started here is stopped, and
# the temporary folder removed, when the script exits.
#
# Environment:
#   VIKTORIKS_X11_TIME_SCALE  multiplies every deadline (slow builds), default 1
#   VIKTORIKS_SCREENSHOTS     folder that receives the screenshots worth keeping
#   VIKTORIKS_X11_KEEP=1      keep the temporary folder (logs, screenshots)

set -euo pipefail

TIME_SCALE=${VIKTORIKS_X11_TIME_SCALE:-1}
TITLE_TEXT="Викторикс$(printf '%101s' '')"
DIALOG_TITLE="Право выхода "
APP_TITLE="Викторикс"
# The program draws its windows' frame and title bar itself: the client area
# lies this far inside the X window.
OWN_LEFT=3 OWN_RIGHT=3 OWN_TOP=21 OWN_BOTTOM=3

# Client-area places of the main window's controls.
TILE_X=17
TILE_Y=(0 104 171 240 306)      # Image2 … Image5, positions 1 … 4
LABEL_X=82
LABEL_Y=(0 107 176 245 311)     # Label3 … Label6
EXIT_BUTTON=(522 350)           # centre of "Выход "
GREEN_MARK=(126 19)             # inside Image7 at (97, 8)
RED_MARK=(376 19)               # inside Image8 at (347, 8)
# Client-area places of the exit dialog's buttons.
DIALOG_OK=(95 83)
DIALOG_CANCEL=(176 83)

PIDS=()            # started by us, stopped in this order at the end
PROGRAM_PID=
WM_PID=
WM_NAME=

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    if [ -n "$WM_PID" ] && ! kill -0 "$WM_PID" 2>/dev/null; then
        printf 'FAIL: (the window manager %s is no longer running)\n' "$WM_NAME" >&2
    fi
    if [ -n "${TMP:-}" ] && [ -s "$TMP/program.log" ]; then
        printf -- '--- program output:\n' >&2
        tail -n 40 "$TMP/program.log" >&2
    fi
    exit 1
}

step() { printf '# %s\n' "$*"; }

# problem MESSAGE: a failed check that does not stop the test; finish reports.
PROBLEMS=0
problem() {
    printf 'FAIL: %s\n' "$*" >&2
    PROBLEMS=$((PROBLEMS + 1))
}

finish() {
    if [ "$PROBLEMS" -gt 0 ]; then
        fail "$PROBLEMS check(s) failed"
    fi
    step "all checks passed"
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            fail "the tool '$tool' is missing; ./test.sh installs the packages the tests need"
    done
}

forget_pid() {
    local kept=() pid
    for pid in "${PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    PIDS=("${kept[@]}")
}

cleanup() {
    local status=$? pid i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        pid=${PIDS[i]}
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${TMP:-}" ] && [ -d "$TMP" ]; then
        if [ "${VIKTORIKS_X11_KEEP:-0}" = 1 ]; then
            printf '# kept %s\n' "$TMP"
        else
            rm -rf "$TMP"
        fi
    fi
    exit "$status"
}

# ---------------------------------------------------------------- waiting

now_us() { echo "${EPOCHREALTIME/./}"; }

seconds_us() { awk -v s="$1" -v k="${2:-1}" 'BEGIN { printf "%d", s * k * 1000000 }'; }

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds; fails after
# SECONDS (times the time scale).
wait_for() {
    local deadline=$(($(now_us) + $(seconds_us "$1" "$TIME_SCALE")))
    shift
    while true; do
        if "$@"; then return 0; fi
        [ "$(now_us)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# holds_for SECONDS COMMAND...: COMMAND keeps succeeding for SECONDS (not
# scaled: this is how long a person would look).
holds_for() {
    local deadline=$(($(now_us) + $(seconds_us "$1")))
    shift
    while [ "$(now_us)" -lt "$deadline" ]; do
        "$@" || return 1
        sleep 0.1
    done
}

# ---------------------------------------------------------------- set-up

# session_folder: the temporary folder (TMP, removed at the end) and a home
# and runtime folder of the test's own.
session_folder() {
    TMP=$(mktemp -d "${TMPDIR:-/tmp}/viktoriks-x11.XXXXXX")
    trap cleanup EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$TMP/home" "$TMP/runtime" "$TMP/quiz" "$TMP/shots"
    chmod 700 "$TMP/runtime"
    export HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" XDG_CACHE_HOME="$TMP/home/.cache"
    export XDG_DATA_HOME="$TMP/home/.local/share" XDG_RUNTIME_DIR="$TMP/runtime"
    export LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
    unset SESSION_MANAGER WAYLAND_DISPLAY
}

# x11_setup PROGRAM: temporary folder, X server, environment for X clients.
x11_setup() {
    PROGRAM=$1
    [ -x "$PROGRAM" ] || fail "program not found: $PROGRAM"
    require_tools Xvfb xdotool wmctrl xprop xwininfo import convert compare iconv xmessage
    session_folder
    # An X11 session, whatever desktop the tests were started from.
    export QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory XDG_SESSION_TYPE=x11
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS XDG_CURRENT_DESKTOP

    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
        3>"$TMP/display" >"$TMP/xvfb.log" 2>&1 &
    PIDS+=($!)
    wait_for 20 grep -q '^[0-9][0-9]*$' "$TMP/display" ||
        fail "Xvfb did not start: $(cat "$TMP/xvfb.log")"
    DISPLAY=":$(cat "$TMP/display")"
    export DISPLAY
    step "X server $DISPLAY"
}

wm_running() {
    local check name
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
    [ -n "$check" ] || return 1
    name=$(xprop -id "$check" -notype _NET_WM_NAME 2>/dev/null) || return 1
    [[ $name == *\"$1\"* ]]
}

# start_wm openbox|metacity
start_wm() {
    WM_NAME=$1
    case $WM_NAME in
        openbox) require_tools openbox; openbox --sm-disable >"$TMP/wm.log" 2>&1 & ;;
        metacity) require_tools metacity; metacity --sm-disable --no-composite >"$TMP/wm.log" 2>&1 & ;;
        *) fail "unknown window manager $WM_NAME" ;;
    esac
    WM_PID=$!
    PIDS+=("$WM_PID")
    local expected=Openbox
    [ "$WM_NAME" = metacity ] && expected=Metacity
    wait_for 20 wm_running "$expected" || fail "$WM_NAME did not start: $(cat "$TMP/wm.log")"
    step "window manager $WM_NAME"
}

# write_bank FILE < UTF-8 lines: the question bank in Windows-1251 with CR LF.
write_bank() {
    sed 's/$/\r/' | iconv -f UTF-8 -t WINDOWS-1251 >"$1"
}

# quiz_folder DEMO_DIR: the demo pictures in the temporary quiz folder.
quiz_folder() {
    QUIZ="$TMP/quiz"
    local name
    for name in 12 Backgrnd Aa Ap ba bp Ca Cp Da Dp; do
        cp "$1/$name.jpg" "$QUIZ/" || fail "demo picture $1/$name.jpg missing"
    done
}

# The program under test is the one that ships, and it reads its exit
# password from the system path fixed at build time. Each start gives it a
# private view of that path: in a mount namespace of its own (unshare -m as
# root, unshare -rm as a plain user) a folder of the test is bound over the
# system folder, which is first made inside the namespace when the machine
# has none (a private overlay over its parent). The machine's own setting is
# neither read nor touched.
SYSTEM_SETTINGS_FILE=${VIKTORIKS_X11_SETTINGS_FILE:-/etc/viktoriks/exit-password}

# settings_file: the file the program sees as its setting; absent unless the
# test writes it (then the shipped password applies).
settings_file() { echo "$TMP/settings/${SYSTEM_SETTINGS_FILE##*/}"; }

# In the namespace: PARENT FOLDER SETTINGS SCRATCH PROGRAM.
# shellcheck disable=SC2016 # expanded by the inner shell
PRIVATE_SETTINGS='set -e
parent=$1 folder=$2 settings=$3 scratch=$4
shift 4
if [ ! -d "$folder" ]; then
    mount -t tmpfs viktoriks-test "$scratch"
    mkdir "$scratch/upper" "$scratch/work"
    mount -t overlay viktoriks-test -o "lowerdir=$parent,upperdir=$scratch/upper,workdir=$scratch/work" "$parent"
    mkdir "$folder"
fi
mount --bind "$settings" "$folder"
exec "$@"'

# start_program [VAR=value...]: the program in the quiz folder, its main
# window found and shown. Sets PROGRAM_PID and MAIN.
start_program() {
    require_tools unshare mount
    local folder=${SYSTEM_SETTINGS_FILE%/*} parent
    parent=${folder%/*}
    [ -n "$parent" ] || parent=/
    mkdir -p "$TMP/settings" "$TMP/scratch"
    local namespace=(unshare -m)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare -r -m)
    # Every step execs the next: PROGRAM_PID is the program's own process.
    (cd "$QUIZ" && exec env "$@" "${namespace[@]}" sh -c "$PRIVATE_SETTINGS" sh \
        "$parent" "$folder" "$TMP/settings" "$TMP/scratch" "$PROGRAM") >"$TMP/program.log" 2>&1 &
    PROGRAM_PID=$!
    PIDS+=("$PROGRAM_PID")
    wait_for 30 find_main_window || fail "the main window did not appear"
    wait_for 20 is_viewable "$MAIN" || fail "the main window was not mapped"
    step "program pid $PROGRAM_PID, main window $MAIN"
}

# The exit dialog's prompt line, "Введите пароль на право выхода", gives way
# to the seconds left while a wait slows guessing down. remember_prompt keeps
# how the shown dialog looks with its prompt; prompt_shown tells whether it
# shows the prompt now.
remember_prompt() {
    local dialog
    dialog=$(dialog_window) && shot "$dialog" "$TMP/prompt.png"
}
prompt_shown() {
    local dialog
    dialog=$(dialog_window) && shot "$dialog" "$TMP/prompt-now.png" || return 1
    [ "$(differing_pixels "$TMP/prompt-now.png" 0 0 213 20 "$TMP/prompt.png" 0 0)" -le 3 ]
}

find_main_window() {
    MAIN=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Викторикс' 2>/dev/null | head -n 1)
    [ -n "$MAIN" ]
}

# ---------------------------------------------------------------- looking

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# dialog_window: prints the id of the shown exit dialog; fails if none.
# The dialog's X window may change between showings: never keep the id.
dialog_window() {
    local id
    for id in $(xdotool search --all --pid "$PROGRAM_PID" --name "^$DIALOG_TITLE\$" 2>/dev/null); do
        if is_viewable "$id"; then echo "$id"; return 0; fi
    done
    return 1
}
dialog_shown() { dialog_window >/dev/null; }
# dialog_focused: the shown dialog, whichever X window it is now, has the
# keyboard focus.
dialog_focused() {
    local dialog
    dialog=$(dialog_window) && focused_is "$dialog"
}
# focus_report: which window has the keyboard focus, for a failure message.
focus_report() {
    local id
    id=$(xdotool getwindowfocus 2>/dev/null) || { echo "none"; return; }
    printf '%s "%s"' "$id" "$(xdotool getwindowname "$id" 2>/dev/null | sed 's/  *$//')"
}
dialog_hidden() { ! dialog_window >/dev/null; }

# caption WIN: the caption shown in the window's own title bar (UTF-8), read
# from the screen: the layouts' captions and every clock up to 05:59.
caption() {
    local texts=("Викторикс " "$DIALOG_TITLE") m s
    for m in 00 01 02 03 04 05 0; do
        for s in $(seq -w 0 59); do texts+=("$TITLE_TEXT$m:$s"); done
    done
    bar_shows "$1" "${texts[@]}"
}
caption_is() { bar_shows "$1" "$2" >/dev/null; }
# clock_seconds WIN: prints the time the clock in the caption shows, in
# seconds (minutes 0 or 00 and up); fails when the caption is no clock.
clock_seconds() {
    local text
    text=$(caption "$1") || return 1
    [[ $text =~ ^"$TITLE_TEXT"([0-9]+):([0-5][0-9])$ ]] || return 1
    echo $((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
}
# clock_reached WIN SECONDS: the clock shows that second or a later one. A
# busy machine may let a poll miss a second; that the clock counts each one
# exactly is for the tests with the test clock.
clock_reached() {
    local shown
    shown=$(clock_seconds "$1") && [ "$shown" -ge "$2" ]
}
# clock_below WIN SECONDS: the clock shows an earlier second (it restarted).
clock_below() {
    local shown
    shown=$(clock_seconds "$1") && [ "$shown" -lt "$2" ]
}

net_wm_state() { xprop -id "$1" -notype _NET_WM_STATE 2>/dev/null; }
on_top() { [[ $(net_wm_state "$1") == *_NET_WM_STATE_ABOVE* ]]; }
not_on_top() { [[ $(net_wm_state "$1") != *_NET_WM_STATE_ABOVE* ]]; }

# stacking: the managed windows bottom to top, as decimal ids.
stacking() {
    local id
    for id in $(xprop -root -notype _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*#//; s/,/ /g'); do
        printf '%d\n' "$id"
    done
}
# stacked_above UPPER LOWER: UPPER is higher in the window manager's stacking.
stacked_above() {
    local order
    order=$(stacking | grep -n -x -e "$1" -e "$2") || return 1
    local upper lower
    upper=$(grep ":$1\$" <<<"$order" | cut -d: -f1)
    lower=$(grep ":$2\$" <<<"$order" | cut -d: -f1)
    [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}

# covered WIN [OWN...]: another program's window lies above WIN and overlaps
# it, in the server's own stacking order (the OWN windows do not count).
covered() { "${VIKTORIKS_XTOOL:?}" covered "$@"; }
uncovered() { ! covered "$@"; }

focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# geometry WIN: sets GX GY (client's place on the screen), GW GH (client size).
geometry() {
    local info
    info=$(xwininfo -id "$1") || return 1
    GX=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
    GY=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    GW=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    GH=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
    if own_frame "$1"; then
        GX=$((GX + OWN_LEFT)) GY=$((GY + OWN_TOP)) GW=$((GW - OWN_LEFT - OWN_RIGHT)) GH=$((GH - OWN_TOP - OWN_BOTTOM))
    fi
}

# frame_extents WIN: sets FL FR FT FB from _NET_FRAME_EXTENTS; fails while the
# window manager has not framed the window yet.
frame_extents() {
    local values
    values=$(xprop -id "$1" -notype _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS = //p')
    # Some window managers give an undecorated window no extents at all.
    [ -n "$values" ] || { own_frame "$1" && is_viewable "$1" && values="0, 0, 0, 0"; } || return 1
    IFS=', ' read -r FL FR FT FB <<<"$values"
    if own_frame "$1"; then
        FL=$((FL + OWN_LEFT)) FR=$((FR + OWN_RIGHT)) FT=$((FT + OWN_TOP)) FB=$((FB + OWN_BOTTOM))
    fi
}

root_size() {
    local info
    info=$(xwininfo -root)
    RW=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    RH=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
}

# ---------------------------------------------------------------- pixels

# shot WIN FILE: what the window's client area shows on the screen now.
shot() {
    import -window "$1" "png:$2" 2>/dev/null || return 1
    if own_frame "$1"; then
        local info w h
        info=$(xwininfo -id "$1") || return 1
        w=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
        h=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
        convert "$2" -crop "$((w - OWN_LEFT - OWN_RIGHT))x$((h - OWN_TOP - OWN_BOTTOM))+$OWN_LEFT+$OWN_TOP" +repage "png:$2"
    fi
}

# keep_shot FILE NAME: copies a screenshot to VIKTORIKS_SCREENSHOTS.
keep_shot() {
    cp "$1" "$TMP/shots/$2"
    if [ -n "${VIKTORIKS_SCREENSHOTS:-}" ]; then
        mkdir -p "$VIKTORIKS_SCREENSHOTS"
        cp "$1" "$VIKTORIKS_SCREENSHOTS/$2"
    fi
}

# pixel FILE X Y: "R G B", 0 … 255.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# colour_near "R G B" "R G B" TOLERANCE: every channel within TOLERANCE.
colour_near() {
    local first second i d
    read -r -a first <<<"$1"
    read -r -a second <<<"$2"
    for i in 0 1 2; do
        d=$((first[i] - second[i]))
        [ "${d#-}" -le "$3" ] || return 1
    done
}

# differing_pixels FILE X Y W H REF RX RY: how many pixels of the W×H region
# at (X, Y) of FILE differ noticeably from the same-sized region at (RX, RY)
# of the picture REF.
differing_pixels() {
    local a="$TMP/cmp-a.png" b="$TMP/cmp-b.png" count
    convert "$1" -crop "$4x$5+$2+$3" +repage "$a"
    convert "$6" -crop "$4x$5+$7+$8" +repage "$b"
    count=$(compare -metric AE -fuzz 12% "$a" "$b" null: 2>&1) || true
    printf '%.0f\n' "$count"
}

# The background picture lies at (-3, -1) of the client area.
# shows_background FILE X Y W H: the region shows only the background picture.
shows_background() { [ "$(differing_pixels "$1" "$2" "$3" "$4" "$5" "$QUIZ/Backgrnd.jpg" $(($2 + 3)) $(($3 + 1)))" -le 3 ]; }
covers_background() { [ "$(differing_pixels "$1" "$2" "$3" "$4" "$5" "$QUIZ/Backgrnd.jpg" $(($2 + 3)) $(($3 + 1)))" -ge "${6:-50}" ]; }

# tile_shows FILE POSITION PICTURE: the answer tile of POSITION (1 … 4) shows
# the picture file PICTURE (a pressed or released look).
tile_shows() {
    [ "$(differing_pixels "$1" "$TILE_X" "${TILE_Y[$2]}" 50 50 "$QUIZ/$3" 0 0)" -le 10 ]
}
tile_hidden() { shows_background "$1" "$TILE_X" "${TILE_Y[$2]}" 50 50; }
tile_visible() { covers_background "$1" "$TILE_X" "${TILE_Y[$2]}" 50 50 500; }

# count_colour FILE X Y W H "#RRGGBB": pixels of the region near the colour.
count_colour() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fuzz 20% -fill '#000000' -opaque "$6" \
        -fill '#FFFFFF' +opaque '#000000' -colorspace Gray -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}

# ---------------------------------------------------------------- the program's end

process_gone() {
    local state
    [ -r "/proc/$1/stat" ] || return 0
    state=$(sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f1) || return 0
    [ "$state" = Z ] || [ "$state" = X ]
}
process_running() { ! process_gone "$1"; }

# expect_exit SECONDS: the program ends within SECONDS with status 0.
expect_exit() {
    local status=0
    if ! wait_for "$1" process_gone "$PROGRAM_PID"; then
        local seen="no exit dialog shown"
        dialog_shown && seen="the exit dialog is shown"
        fail "the program still runs $1 s after the right password; $seen, focus on $(focus_report)"
    fi
    wait "$PROGRAM_PID" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status, expected 0"
    forget_pid "$PROGRAM_PID"
    PROGRAM_PID=
}

# ---------------------------------------------------------------- our own frame

# own_frame WIN: the window is undecorated by the window manager (Motif
# decorations 0), so its frame and title bar are the program's.
own_frame() {
    local motif flags decorations
    motif=$(xprop -id "$1" -notype _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/^_MOTIF_WM_HINTS = //p')
    [ -n "$motif" ] || return 1
    IFS=', ' read -r flags _ decorations _ <<<"$motif"
    ((flags & 2)) && ((decorations == 0))
}

# mouse_at WIN X Y XDOTOOL-COMMANDS...: the pointer to the point (X, Y) of
# the window's client area, then the commands (click 1, mousedown 1, …).
mouse_at() { xdotool mousemove --window "$1" $(($2 + OWN_LEFT)) $(($3 + OWN_TOP)) "${@:4}"; }

# bar_shows WIN TEXT...: prints the first TEXT the window's title bar shows;
# fails when it shows none of them.
bar_shows() {
    local win=$1 info w
    shift
    import -window "$win" "png:$TMP/bar.png" 2>/dev/null || return 1
    info=$(xwininfo -id "$win") || return 1
    w=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    "${VIKTORIKS_CAPTION_TOOL:?}" "$TMP/bar.png" "$OWN_LEFT" "$OWN_LEFT" $((w - OWN_LEFT - OWN_RIGHT)) "$@"
}

# window_name WIN: the name task bars and window lists show (_NET_WM_NAME).
window_name() {
    xprop -id "$1" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
}

# ---------------------------------------------------------------- more window managers

# wm_named PATTERN: the running window manager's name matches PATTERN
# (extended regular expression, any case).
wm_named() {
    local check
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
    [ -n "$check" ] || return 1
    xprop -id "$check" -notype _NET_WM_NAME 2>/dev/null | grep -qiE "$1"
}

# start_session_bus: a D-Bus session bus of our own (xfwm4 and marco read
# their settings over it).
start_session_bus() {
    require_tools dbus-daemon
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$TMP/runtime/bus" >"$TMP/dbus.log" 2>&1 &
    PIDS+=($!)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$TMP/runtime/bus"
    wait_for 10 test -S "$TMP/runtime/bus" || fail "no session bus: $(cat "$TMP/dbus.log")"
}

# start_any_wm NAME: one of the window managers of school desktops, bare on
# the X server: metacity, marco, xfwm4, openbox, icewm, fluxbox, and the
# window managers of GNOME and KDE, mutter and kwin_x11, each with a session
# bus of its own.
start_any_wm() {
    local command=() expected
    WM_NAME=$1
    case $WM_NAME in
        metacity) command=(metacity --sm-disable --no-composite) expected=metacity ;;
        marco) command=(marco --sm-disable --no-composite) expected=marco ;;
        xfwm4) command=(xfwm4 --compositor=off) expected=xfwm4 ;;
        openbox) command=(openbox --sm-disable) expected=openbox ;;
        icewm) command=(icewm) expected=icewm ;;
        fluxbox) command=(fluxbox) expected=fluxbox ;;
        mutter) command=(mutter --x11 --replace --sm-disable) expected=mutter ;;
        # Without compositing: on Xvfb it would draw every frame in software.
        kwin_x11) command=(env KWIN_COMPOSE=N kwin_x11 --replace) expected=kwin ;;
        *) fail "unknown window manager $WM_NAME" ;;
    esac
    require_tools "$WM_NAME"
    case $WM_NAME in
        marco | xfwm4 | mutter | kwin_x11) start_session_bus ;;
        fluxbox)
            # No desktop background: fluxbox would ask fbsetbg, which finds
            # no setter on a bare server and says so in a message window.
            mkdir -p "$HOME/.fluxbox"
            printf 'background: none\n' >"$HOME/.fluxbox/overlay"
            printf 'session.styleOverlay: %s\n' "$HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
            ;;
    esac
    "${command[@]}" >"$TMP/wm.log" 2>&1 &
    WM_PID=$!
    PIDS+=("$WM_PID")
    wait_for 20 wm_named "$expected" || fail "$WM_NAME did not start: $(cat "$TMP/wm.log")"
    step "window manager $WM_NAME"
}

# net_desktop WIN: the window's _NET_WM_DESKTOP (4294967295: all desktops).
net_desktop() { xprop -id "$1" -notype _NET_WM_DESKTOP 2>/dev/null | sed -n 's/^_NET_WM_DESKTOP = //p'; }
on_all_desktops() { [ "$(net_desktop "$1")" = 4294967295 ]; }

# The program's standard error box: captioned with the bare title, framed by
# the window manager (our own windows draw their frame themselves).
error_box_window() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Викторикс$' 2>/dev/null); do
        if ! own_frame "$id" && is_viewable "$id"; then echo "$id"; return 0; fi
    done
    return 1
}
error_box_shown() { error_box_window >/dev/null; }
no_error_box() { ! error_box_window >/dev/null; }

# The search in start_program may have caught the box first.
main_window() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Викторикс' 2>/dev/null); do
        if own_frame "$id"; then MAIN=$id; return 0; fi
    done
    return 1
}
