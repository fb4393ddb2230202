#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quiz as a real window under Wine on Xvfb, against what a pupil's
# program could do to it (viktoriks-attack): each attack must leave the quiz
# back in its place or, for a close request, show the exit dialog. Then the
# quiz is left the teacher's way: a wrong password, then the right one, and
# the program ends with status 0.
#   tests/wine/window.sh STAGE ATTACK.EXE [SHOTS]
# STAGE: the installed folder (the zip's contents); SHOTS: where the
# screenshots go. WINEPREFIX: a prefix whose graphics driver is X11.
set -euo pipefail
stage=$1 attack=$2 shots=${3:-}
work=$(mktemp -d)
cleanup() {
  [ -n "${quiz:-}" ] && kill "$quiz" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1

cp -r "$stage/demo" "$work/demo"
(cd "$work/demo" && exec env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM wine "$stage/viktoriks.exe") &
quiz=$!

shot() {
  [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1.png"
}

# The window comes up: the attack program waits for it by its title.
failures=0
echo "attack       result what the quiz was afterwards"
for action in minimise notopmost sysminimise sysmaximise offscreen close; do
  if ! wine "$attack" "$action"; then
    failures=$((failures + 1))
  fi
  [ "$action" = sysmaximise ] && shot wine-question
  if [ "$action" = close ]; then
    shot wine-exit-dialog
    # The dialog has the keyboard: a wrong password, then the right one.
    xdotool type --delay 50 1234
    xdotool key Return
    sleep 0.5
    xdotool type --delay 50 9264
    xdotool key Return
  fi
done

status=0
for _ in $(seq 1 200); do
  kill -0 "$quiz" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$quiz" 2>/dev/null; then
  echo "FAIL: the quiz still runs after the right password" >&2
  failures=$((failures + 1))
else
  wait "$quiz" || status=$?
  quiz=
  [ "$status" -eq 0 ] || { echo "FAIL: the quiz ended with status $status" >&2; failures=$((failures + 1)); }
fi
[ "$failures" -eq 0 ] || { echo "window: $failures failures" >&2; exit 1; }
echo "window: every attack held, the exit took the right password, status 0"
