#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quiz as a real window under Wine on Xvfb, against what a pupil's
# program could do to it (viktoriks-attack): each attack must leave the quiz
# back in its place or, for a close request, show the exit dialog. Then the
# quiz is left the teacher's way: a wrong password, then the right one, and
# the program ends with status 0.
#   tests/wine/window.sh PROGRAM DEMO ATTACK [SHOTS]
# PROGRAM: viktoriks.exe (its DLLs found through WINEPATH or beside it);
# DEMO: the demo quiz's folder, copied for the run; SHOTS: where the
# screenshots go. The run has a Wine prefix of its own (made on first use
# beside PROGRAM, kept for later runs) whose graphics driver is X11, and an
# Xvfb display of its own.
set -euo pipefail
program=$1 demo=$2 attack=$3 shots=${4:-}
work=$(mktemp -d)
export WINEPREFIX
WINEPREFIX=$(dirname "$program")/wine-x11
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -n "${quiz:-}" ] && kill "$quiz" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for DEADLINE_S COMMAND...: until the command succeeds, looking again
# every 0.1 s; false at the deadline.
wait_for() {
  local deadline=$(($(date +%s%N) / 1000000 + $1 * 1000))
  shift
  until "$@"; do
    [ $(($(date +%s%N) / 1000000)) -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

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

mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
# The faces the layouts fall back on, as the other Wine tests have them.
for font in /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/opentype/urw-base35/URWBookman-*.otf; do
  [ -e "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

cp -r "$demo" "$work/demo"
(cd "$work/demo" && exec wine "$program") &
quiz=$!

shot() {
  [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1.png"
}

failures=0
echo "attack       result time  what the quiz was afterwards"
for action in minimise notopmost sysminimise sysmaximise offscreen close; do
  # The attack program waits for the quiz's window by its title and times
  # its coming back from the moment of the attack.
  if ! wine "$attack" "$action"; then
    failures=$((failures + 1))
  fi
  [ "$action" = minimise ] && shot wine-question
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
