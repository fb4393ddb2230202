#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quiz as a real window under Wine on Xvfb: a pupil's whole quiz by
# clicks (the mark after each answer, the result screen), then what a
# pupil's program could do to it (viktoriks-attack): each attack must leave
# the quiz back in its place or, for a close request, show the exit dialog.
# Then the quiz is left the teacher's way: a wrong password, then the right
# one, and the program ends with status 0.
#   tests/wine/window.sh PROGRAM DEMO ATTACK [SHOTS]
# PROGRAM: viktoriks.exe (its DLLs found through WINEPATH or beside it);
# DEMO: the demo quiz's folder, copied for the run; SHOTS: where the
# screenshots go. The run has a Wine prefix of its own (made on first use
# beside PROGRAM, kept for later runs) whose graphics driver is X11, and an
# Xvfb display of its own.
set -euo pipefail
program=$1 demo=$2 attack=$3 shots=${4:-}
work=$(mktemp -d)
# The waits, the pixel helpers and the places of the controls of the X11
# tests.
# shellcheck source=../x11/lib.sh
source "$(dirname "$0")/../x11/lib.sh"
TMP=$work QUIZ=$work/demo
export WINEPREFIX
WINEPREFIX=$(dirname "$program")/wine-x11
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -n "${quiz:-}" ] && kill "$quiz" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

display_answers() { xdpyinfo >/dev/null 2>&1; }
for n in $(seq 0 20); do
  display=:$((150 + (RANDOM + n) % 100))
  [ -e "/tmp/.X11-unix/X${display#:}" ] && continue
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  wait_for 10 display_answers && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "${xvfb:-}" ] || { echo "FAIL: no Xvfb display" >&2; exit 1; }

# A window manager as a desktop session has one: Wine's X11 windows take
# the keyboard and the first click through it.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
# The faces the layouts fall back on, as the other Wine tests have them.
for font in /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/opentype/urw-base35/URWBookman-*.otf; do
  [ -e "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

cp -r "$demo" "$QUIZ"
# The right answer (the first in the file) is the only long one, so that it
# can be found on the screen.
write_bank "$QUIZ/Tests.dat" <<'EOF'
3
Столица России?
2
Москва, и это верный ответ на вопрос
Казань

Сколько месяцев в году?
3
Двенадцать, и это верный ответ на вопрос
Десять
Одиннадцать

Какая планета третья от Солнца?
4
Земля, и это верный ответ на вопрос
Марс
Венера
Юпитер

EOF
(cd "$QUIZ" && exec wine "$program") &
quiz=$!

shot() {
  [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1.png"
}

# The quiz's client area on the screen: our frame is drawn inside the window.
quiz_window() { xdotool search --name "^$APP_TITLE" 2>/dev/null | head -1; }
client_shot() {
  local id geometry
  id=$(quiz_window) && [ -n "$id" ] || return 1
  geometry=$(xdotool getwindowgeometry --shell "$id") || return 1
  eval "$geometry"
  CLIENT_X=$((X + OWN_LEFT)) CLIENT_Y=$((Y + OWN_TOP))
  import -window root -crop "580x372+$CLIENT_X+$CLIENT_Y" +repage "png:$1" 2>/dev/null
}
mark_is() {
  client_shot "$TMP/mark.png" || return 1
  case $1 in
    green) colour_near "$(pixel "$TMP/mark.png" "${GREEN_MARK[@]}")" "4 252 5" 60 ;;
    red) colour_near "$(pixel "$TMP/mark.png" "${RED_MARK[@]}")" "248 2 2" 60 ;;
    none) shows_background "$TMP/mark.png" 97 8 58 23 && shows_background "$TMP/mark.png" 347 8 58 23 ;;
  esac
}
question_shown() { client_shot "$TMP/q.png" && tile_visible "$TMP/q.png" 1 && mark_is none; }
result_shown() {
  client_shot "$TMP/end.png" || return 1
  local k
  for k in 1 2 3 4; do tile_hidden "$TMP/end.png" "$k" || return 1; done
  [ "$(count_colour "$TMP/end.png" 187 84 183 24 '#000000')" -ge 40 ]
}

failures=0
# The whole quiz by clicks: two right answers and a wrong one, each with its
# mark, then the result screen.
wait_for 20 question_shown || { echo "FAIL: the first question not on the screen" >&2; exit 1; }
# A first click on an empty place makes the window the active one: under
# Wine the first click on the quiz not yet active answered the question but
# its mark was never seen (what a real Windows does there is still to see).
xdotool mousemove $((CLIENT_X + 290)) $((CLIENT_Y + 360)) click 1
for question in 1 2 3; do
  want=right
  [ "$question" -eq 3 ] && want=wrong
  wait_for 20 question_shown || { echo "FAIL: question $question not on the screen" >&2; exit 1; }
  count=$((question + 1)) right=0
  for ((k = 1; k <= count; k++)); do
    if covers_background "$TMP/q.png" $((LABEL_X + 130)) $((LABEL_Y[k] + 2)) 150 20 30; then right=$k; fi
  done
  [ "$right" -gt 0 ] || { echo "FAIL: question $question: no right answer on the screen" >&2; exit 1; }
  position=$right mark=green
  [ "$want" = right ] || position=$((right % count + 1)) mark=red
  [ "$question" -eq 1 ] && shot wine-question
  xdotool mousemove $((CLIENT_X + TILE_X + 25)) $((CLIENT_Y + TILE_Y[position] + 25)) click 1
  if wait_for 3 mark_is "$mark"; then
    echo "question $question: clicked $position ($want), the $mark mark shown"
  else
    echo "FAIL: question $question: no $mark mark after the click on $position (last seen: green spot $(pixel "$TMP/mark.png" "${GREEN_MARK[@]}"), red spot $(pixel "$TMP/mark.png" "${RED_MARK[@]}"))" >&2
    failures=$((failures + 1))
  fi
done
if wait_for 10 result_shown; then
  echo "the result screen: the heading shown, the tiles gone"
  shot wine-result
else
  echo "FAIL: no result screen after the last answer" >&2
  failures=$((failures + 1))
fi

echo "attack       result time  what the quiz was afterwards"
for action in minimise notopmost sysminimise sysmaximise offscreen close; do
  # The attack program waits for the quiz's window by its title and times
  # its coming back from the moment of the attack.
  if ! wine "$attack" "$action"; then
    failures=$((failures + 1))
  fi
  if [ "$action" = close ]; then
    shot wine-exit-dialog
    # The dialog has the keyboard: a wrong password, then the right one.
    xdotool type --delay 50 1234
    xdotool key Return
    xdotool type --delay 50 9264
    xdotool key Return
  fi
done

quiz_ended() { ! kill -0 "$quiz" 2>/dev/null; }
status=0
if ! wait_for 20 quiz_ended; then
  echo "FAIL: the quiz still runs 20 s after the right password" >&2
  failures=$((failures + 1))
else
  wait "$quiz" || status=$?
  quiz=
  [ "$status" -eq 0 ] || { echo "FAIL: the quiz ended with status $status" >&2; failures=$((failures + 1)); }
fi
[ "$failures" -eq 0 ] || { echo "window: $failures failures" >&2; exit 1; }
echo "window: every attack held, the exit took the right password, status 0"
