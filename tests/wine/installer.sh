#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under Wine, as an administrator uses it on many
# machines: a silent install with the password's hash, then one with the
# password itself; the files, the hash and the Start-menu entries in place;
# the programs start from where the Start menu points, with nothing but the
# installed folder to find their DLLs in, and the checker's window finds the
# tools by their names; a silent uninstall removes all but the password folder.
#   tests/wine/installer.sh SETUP.EXE    (WINEPREFIX: the prefix to install into)
# shellcheck disable=SC2016 # the hash strings are literal
set -euo pipefail
setup=$1
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/Viktoriks
setting=$drive/ProgramData/Viktoriks/exit-password
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Викторикс
hash='$argon2id$v=19$m=65536,t=2,p=1$kbK+8WbQhM0N96b3CiOl/A$Vv6E0jIhKJpf+ParJXD481WhSETAbWDNn34hpBLhzgE'
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_file() {
  [ -f "$1" ] || fail "missing after the install: ${1#"$drive"/}"
}

rm -rf "$installed" "$drive/ProgramData/Viktoriks" "$menu"

for way in hash password; do
  # The hash (full of "/") runs up to the next option; the password with a
  # blank is quoted whole.
  if [ "$way" = hash ]; then
    wine "$setup" "/PASSWORDHASH=$hash" /S || fail "the silent install with a hash ended with $?"
  else
    wine "$setup" /S "/PASSWORD=Лето 7" || fail "the silent install with a password ended with $?"
  fi
  for file in viktoriks.exe viktoriks-check.exe viktoriks-make.exe viktoriks-preview.exe \
    viktoriks-passwd.exe uninstall.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
    platforms/qwindows.dll demo/Tests.dat guide.md; do
    expect_file "$installed/$file"
  done
  if [ "$way" = hash ]; then
    [ "$(cat "$setting" 2>/dev/null)" = "$hash" ] || fail "the setting is not the hash given: $(cat "$setting" 2>&1)"
  else
    grep -q '^\$argon2id\$v=19\$m=65536,t=2,p=1\$' "$setting" ||
      fail "the setting is no hash of the password given: $(cat "$setting" 2>&1)"
    grep -q 'Лето' "$setting" && fail "the password itself is in the setting"
  fi
done
entries=$(find "$menu" -name '*.lnk' 2>/dev/null | wc -l)
[ "$entries" -eq 5 ] || fail "Start-menu entries: $entries, not 5"

# The demo's entry: the quiz, started in the demo folder (where its bank is).
demo=$menu/Викторикс\ \(демонстрационная\ викторина\).lnk
# (A shortcut holds its target in 8-bit text, its working folder in UTF-16.)
target=$(strings -a "$demo" 2>/dev/null)
folder=$(strings -el "$demo" 2>/dev/null)
grep -qx 'C:\\Program Files\\Viktoriks\\viktoriks\.exe' <<<"$target" ||
  fail "the demo's entry does not start the installed quiz: $target"
grep -q 'C:\\Program Files\\Viktoriks\\demo$' <<<"$folder" ||
  fail "the demo's entry does not start in the demo folder: $folder"

# From the installed folder alone: no search path of the build's. The quiz
# from the demo's entry is still running after 20 s (a missing DLL or plugin
# would have ended it at once); the checker finds the demo bank in order.
export -n WINEPATH
status=0
(cd "$installed/demo" && timeout 20 wine 'C:\Program Files\Viktoriks\viktoriks.exe') >/dev/null 2>&1 ||
  status=$?
[ "$status" -eq 124 ] || fail "the quiz from the demo's entry ended with $status within 20 s"
if ! out=$(cd "$installed/demo" && wine 'C:\Program Files\Viktoriks\viktoriks-check.exe' 2>&1); then
  fail "viktoriks-check in the demo folder: $out"
fi
# The checker's entry: a command window where the tools are found by their
# names, as the teacher types them and as the checker's advice writes them.
# What follows its /k runs here from a batch line, as cmd gets it from the
# shortcut (the outer quotes dropped), and the window then takes what the
# teacher types next from its input.
checker=$menu/Проверка\ викторины.lnk
# (The shortcut's texts begin with their length, which strings may show as a
# letter.)
command=$(strings -el "$checker" 2>/dev/null | sed -n 's|^.\{0,1\}/k ||p')
batch=$(mktemp --suffix=.cmd)
printf '@cmd /d /k %s\r\n' "$command" >"$batch"
out=$(cd "$installed/demo" && printf 'viktoriks-make --help\r\nexit\r\n' |
  wine cmd /d /c "$(printf 'Z:%s' "${batch//\//\\}")" 2>&1) || true
rm -f "$batch"
for tool in viktoriks-check viktoriks-make; do
  grep -q "Использование: $tool" <<<"$out" ||
    fail "the checker's entry (/k $command) does not find $tool by its name: $out"
done

# The uninstaller runs a copy of itself and ends at once: wait for its work.
wine "$installed/uninstall.exe" /S || fail "the silent uninstall ended with $?"
for _ in $(seq 1 300); do
  [ -e "$installed" ] || [ -e "$menu" ] || break
  sleep 0.2
done
[ -e "$installed" ] && fail "left after the uninstall: $(find "$installed" | head -5)"
[ -e "$menu" ] && fail "Start-menu entries left after the uninstall"
[ -f "$setting" ] || fail "the uninstall removed the password setting"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Viktoriks' /reg:64 >/dev/null 2>&1 &&
  fail "the uninstall left its entry in the list of programs"
left=$(cd "$drive" && find "Program Files" ProgramData users/*/AppData \
  \( -ipath '*viktoriks*' -o -path '*Викторикс*' \) \
  ! -path ProgramData/Viktoriks ! -path ProgramData/Viktoriks/exit-password)
if [ -n "$left" ]; then
  fail "left after the uninstall besides the password: $left"
fi

if [ "$failures" -ne 0 ]; then
  echo "installer: $failures failures" >&2
  exit 1
fi
echo "installer: silent install (hash and password), files, setting, Start menu, start, uninstall: ok"
