#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The pupil's environment does not decide where and how the quiz appears.
# With each variable through which Qt or fontconfig would take another
# platform, plugins, a scale, a font density, a style or other fonts, and on
# a screen whose X resources say 192 dpi, the quiz still comes up as an X
# window of 580 × 372 client pixels that draws its texts as without them.
# Without any X display the program says so in Russian and English and ends
# with status 1.
#   env.sh PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
start_wm openbox
write_bank "$QUIZ/Tests.dat" <<'EOF'
1
Какой город — столица России? Ответ выберите среди четырёх.
2
Москва
Казань

EOF

# Fontconfig set-ups without a single font.
mkdir -p "$TMP/empty" "$TMP/fontconfig"
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
    "$TMP/empty" "$TMP/empty" >"$TMP/fontconfig/fonts.conf"

stop_program() {
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    forget_pid "$PROGRAM_PID"
    PROGRAM_PID=
    wait_for 10 no_program_window || fail "the program's windows stayed after it ended"
}
no_program_window() { ! xdotool search --name '^Викторикс' >/dev/null 2>&1; }

# Texts drawn with the system's fonts: the question and the exit button.
QUESTION=(17 40 464 57)
EXIT_TEXT=(475 341 94 19)
texts_as_before() {
    shot "$MAIN" "$TMP/now.png" &&
        [ "$(differing_pixels "$TMP/now.png" "${QUESTION[@]}" "$TMP/before.png" "${QUESTION[0]}" "${QUESTION[1]}")" -le 20 ] &&
        [ "$(differing_pixels "$TMP/now.png" "${EXIT_TEXT[@]}" "$TMP/before.png" "${EXIT_TEXT[0]}" "${EXIT_TEXT[1]}")" -le 10 ]
}

step "as the quiz appears in a clean environment"
start_program
geometry "$MAIN"
if [ "$GW" -ne 580 ] || [ "$GH" -ne 372 ]; then fail "client size ${GW}x$GH in a clean environment"; fi
# The question is on the window once the activation has painted it.
question_shown() { shot "$MAIN" "$TMP/before.png" && covers_background "$TMP/before.png" "${QUESTION[@]}" 500; }
wait_for 10 question_shown || fail "no question on the window"
keep_shot "$TMP/before.png" env-clean.png
stop_program

# NAME|VARIABLES|X RESOURCES (the root window's RESOURCE_MANAGER)
rows=(
    "platform offscreen|QT_QPA_PLATFORM=offscreen|"
    "platform minimal|QT_QPA_PLATFORM=minimal|"
    "platform vnc|QT_QPA_PLATFORM=vnc|"
    "platform wayland|QT_QPA_PLATFORM=wayland|"
    "no plugins where Qt looks|QT_QPA_PLATFORM_PLUGIN_PATH=$TMP/empty|"
    "plugin path|QT_PLUGIN_PATH=$TMP/empty|"
    "scale factor 3|QT_SCALE_FACTOR=3|"
    "screen scale factors|QT_SCREEN_SCALE_FACTORS=2|"
    "font density 200|QT_FONT_DPI=200|"
    "style|QT_STYLE_OVERRIDE=windows|"
    "high-DPI scaling on a screen of 192 dpi|QT_ENABLE_HIGHDPI_SCALING=1|Xft.dpi:	192"
    "screen of 192 dpi|QT_QPA_PLATFORM=|Xft.dpi:	192"
    "fontconfig file without fonts|FONTCONFIG_FILE=$TMP/fontconfig/fonts.conf|"
    "fontconfig path without fonts|FONTCONFIG_PATH=$TMP/fontconfig|"
)
for row in "${rows[@]}"; do
    IFS='|' read -r name variables resources <<<"$row"
    step "$name: $variables${resources:+, X resources \"$resources\"}"
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$resources"
    start_program "$variables"
    geometry "$MAIN"
    if [ "$GW" -ne 580 ] || [ "$GH" -ne 372 ]; then problem "$name: client size ${GW}x$GH, expected 580x372"; fi
    if ! wait_for 10 texts_as_before; then
        keep_shot "$TMP/now.png" "env-$(tr -c 'a-z0-9\n' - <<<"$name")-differs.png"
        problem "$name: the question or «Выход» is drawn otherwise than in a clean environment"
    fi
    stop_program
done
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER ""

# no_display NAME VARIABLES...: the program started so ends with status 1 at
# once and says in both languages that it needs an X display.
no_display() {
    local name=$1 status=0
    shift
    step "no display: $name"
    (cd "$QUIZ" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$PROGRAM") >"$TMP/nodisplay.log" 2>&1 &
    local pid=$!
    wait_for 10 process_gone "$pid" || { kill -KILL "$pid"; problem "$name: the program still runs"; }
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || problem "$name: exit status $status, expected 1: $(cat "$TMP/nodisplay.log")"
    if ! grep -q 'Викторине нужен дисплей X' "$TMP/nodisplay.log" ||
        ! grep -q 'The quiz needs an X display' "$TMP/nodisplay.log" ||
        ! grep -q 'Xwayland' "$TMP/nodisplay.log"; then
        problem "$name: the message does not say that an X display is needed: $(cat "$TMP/nodisplay.log")"
    fi
}
no_display "DISPLAY unset"
no_display "DISPLAY unset, a Wayland session" WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
no_display "a display nobody serves" DISPLAY=:99999
no_display "DISPLAY unset, offscreen asked for" QT_QPA_PLATFORM=offscreen
finish
