#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as an administrator gets it.
#
#   package.sh version PROJECT_VERSION CHANGELOG
#       the top entry of debian/changelog carries the project's version
#   package.sh build SOURCE_DIR OUT_DIR VERSION "PROGRAMS" "OPTIONAL_TOOLS"
#       builds the package from a clean copy of the sources with
#       dpkg-buildpackage, runs lintian and the desktop-entry and AppStream
#       validators, compares the package's file list with the table below,
#       unpacks it into a temporary root and runs from there: --version of
#       PROGRAMS (the programs that answer it), viktoriks-check on the demo,
#       the Russian manual page, and the menu entry's launcher under Xvfb up to
#       the first question of the demo and out with the exit password.
#       OPTIONAL_TOOLS: the tools built besides the ones always there.
#   package.sh base CACHE_DIR
#       a minimal Debian 12 made with debootstrap from this machine's mirror,
#       kept in CACHE_DIR for the next runs
#   package.sh install OUT_DIR PASSWORD_HELPER CACHE_DIR
#       installs the package built by "build" into a throw-away copy of that
#       root with dpkg and apt, and checks the maintainer scripts: the debconf
#       question for the exit password, the launcher's choice of the quiz
#       folder, an installation over the installed package, remove and purge.
#   "base" and "install" need root (or sudo without a password) and the
#   Debian mirror; without root they are skipped.
# shellcheck source-path=SCRIPTDIR source=x11/lib.sh
source "$(dirname "$0")/x11/lib.sh"

SECONDS_START=$(now_us)
elapsed() { awk -v a="$SECONDS_START" -v b="$(now_us)" 'BEGIN { printf "%.1f s", (b - a) / 1e6 }'; }
timed_step() { step "$* (at $(elapsed))"; }

# ---------------------------------------------------------------- version

check_version() {
    local want=$1 changelog=$2 top
    top=$(sed -n '1s/^viktoriks (\([^)]*\)).*/\1/p' "$changelog")
    [ -n "$top" ] || fail "$changelog: the first line is not 'viktoriks (VERSION) …': $(head -n 1 "$changelog")"
    [ "$top" = "$want" ] ||
        fail "debian/changelog's top entry is $top, CMakeLists.txt's project(VERSION) is $want: make them equal"
    step "version $want in CMakeLists.txt and debian/changelog"
}

# ---------------------------------------------------------------- build

# The package's files (not its folders): mode and path. A row "TOOL: …" is
# expected only when TOOL is among the optional tools built.
# clang-format off
EXPECTED_FILES=$(cat <<'EOF'
-rwxr-xr-x usr/bin/viktoriks
-rwxr-xr-x usr/bin/viktoriks-check
-rwxr-xr-x usr/bin/viktoriks-lesson
viktoriks-make: -rwxr-xr-x usr/bin/viktoriks-make
viktoriks-preview: -rwxr-xr-x usr/bin/viktoriks-preview
-rwxr-xr-x usr/bin/viktoriks-results
-rwxr-xr-x usr/libexec/viktoriks/viktoriks-session
-rwxr-xr-x usr/sbin/viktoriks-kiosk
-rwxr-xr-x usr/sbin/viktoriks-passwd
-rw-r--r-- usr/share/applications/viktoriks.desktop
-rw-r--r-- usr/share/doc/viktoriks/changelog.gz
-rw-r--r-- usr/share/doc/viktoriks/copyright
-rw-r--r-- usr/share/doc/viktoriks/guide.md.gz
-rw-r--r-- usr/share/icons/hicolor/128x128/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/16x16/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/22x22/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/24x24/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/256x256/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/32x32/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/48x48/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/64x64/apps/viktoriks.png
-rw-r--r-- usr/share/man/man1/viktoriks-check.1.gz
-rw-r--r-- usr/share/man/man1/viktoriks-lesson.1.gz
viktoriks-make: -rw-r--r-- usr/share/man/man1/viktoriks-make.1.gz
viktoriks-preview: -rw-r--r-- usr/share/man/man1/viktoriks-preview.1.gz
-rw-r--r-- usr/share/man/man1/viktoriks-results.1.gz
-rw-r--r-- usr/share/man/man1/viktoriks.1.gz
-rw-r--r-- usr/share/man/man8/viktoriks-kiosk.8.gz
-rw-r--r-- usr/share/man/man8/viktoriks-passwd.8.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks-check.1.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks-lesson.1.gz
viktoriks-make: -rw-r--r-- usr/share/man/ru/man1/viktoriks-make.1.gz
viktoriks-preview: -rw-r--r-- usr/share/man/ru/man1/viktoriks-preview.1.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks-results.1.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks.1.gz
-rw-r--r-- usr/share/man/ru/man8/viktoriks-kiosk.8.gz
-rw-r--r-- usr/share/man/ru/man8/viktoriks-passwd.8.gz
-rw-r--r-- usr/share/metainfo/ru.viktoriks.viktoriks.metainfo.xml
-rw-r--r-- usr/share/viktoriks/demo/12.jpg
-rw-r--r-- usr/share/viktoriks/demo/Aa.jpg
-rw-r--r-- usr/share/viktoriks/demo/Ap.jpg
-rw-r--r-- usr/share/viktoriks/demo/Backgrnd.jpg
-rw-r--r-- usr/share/viktoriks/demo/Ca.jpg
-rw-r--r-- usr/share/viktoriks/demo/Cp.jpg
-rw-r--r-- usr/share/viktoriks/demo/Da.jpg
-rw-r--r-- usr/share/viktoriks/demo/Dp.jpg
-rw-r--r-- usr/share/viktoriks/demo/Tests.dat
-rw-r--r-- usr/share/viktoriks/demo/ba.jpg
-rw-r--r-- usr/share/viktoriks/demo/bp.jpg
-rw-r--r-- usr/share/xsessions/viktoriks.desktop
EOF
)
# clang-format on

# expected_files "OPTIONAL_TOOLS": the table's rows for this build, sorted.
expected_files() {
    local line tool
    while IFS= read -r line; do
        if [[ $line == *": "* ]]; then
            tool=${line%%: *}
            [[ " $1 " == *" $tool "* ]] || continue
            line=${line#*: }
        fi
        printf '%s\n' "$line"
    done <<<"$EXPECTED_FILES" | LC_ALL=C sort
}

# package_files DEB: mode and path of every entry that is not a folder.
package_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { path = $6; sub(/^\.\//, "", path); print $1, path }' | LC_ALL=C sort
}

# copy_sources SOURCE DEST: the files of the source tree, without build trees.
copy_sources() {
    mkdir -p "$2"
    if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$1" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 -r cp -a --parents -t "$2" 2>/dev/null) || true
        # Files deleted in the work tree but still known to git are skipped.
        [ -f "$2/debian/rules" ] || fail "copying the sources to $2 failed"
    else
        tar -C "$1" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$2" -xf -
    fi
}

build_package() {
    local source=$1 version=$3 programs=$4 optional=$5
    OUT=$2
    require_tools dpkg-buildpackage dh lintian desktop-file-validate appstreamcli man
    rm -rf "$OUT"
    mkdir -p "$OUT"
    timed_step "copying the sources"
    copy_sources "$source" "$OUT/src"

    timed_step "dpkg-buildpackage -us -uc (source and binary)"
    (cd "$OUT/src" && DEB_BUILD_OPTIONS="parallel=4 nocheck" dpkg-buildpackage -us -uc) >"$OUT/build.log" 2>&1 ||
        fail "dpkg-buildpackage failed: $(tail -n 30 "$OUT/build.log")"
    local debs=("$OUT"/viktoriks_"$version"_*.deb)
    DEB=${debs[0]}
    [ -f "$DEB" ] || fail "no viktoriks_${version}_*.deb in $OUT: $(ls "$OUT")"
    [ -f "$OUT/viktoriks_$version.dsc" ] || fail "no source package viktoriks_$version.dsc in $OUT: $(ls "$OUT")"
    step "built $(basename "$DEB") and viktoriks_$version.dsc"

    timed_step "lintian -I --pedantic, source and binary package"
    local changes=("$OUT"/viktoriks_"$version"_*.changes)
    grep -q "viktoriks_$version.dsc" "${changes[0]}" || fail "${changes[0]} names no source package"
    lintian -I --pedantic --fail-on error,warning,info,pedantic "${changes[0]}" >"$OUT/lintian.log" 2>&1 ||
        fail "lintian reports: $(cat "$OUT/lintian.log")"
    if grep -q '^[EWIPX]: ' "$OUT/lintian.log"; then
        fail "lintian reports: $(cat "$OUT/lintian.log")"
    fi

    timed_step "the package's files"
    local want got
    want=$(expected_files "$optional")
    got=$(package_files "$DEB")
    if [ "$want" != "$got" ]; then
        problem "the package's files differ from the table (< expected, > in the package):"
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | grep '^[<>]' >&2 || true
    fi
    dpkg-deb -c "$DEB" | awk '{ print $2 }' | grep -v -x 'root/root' | head -n 1 | grep -q . &&
        problem "entries not owned by root/root: $(dpkg-deb -c "$DEB" | grep -v ' root/root ')"
    dpkg-deb -c "$DEB" | awk '{ print $6 }' | grep -q -x './etc/viktoriks/' ||
        problem "the package does not create /etc/viktoriks/"

    timed_step "unpacked into a temporary root"
    ROOT="$OUT/root"
    dpkg-deb -x "$DEB" "$ROOT"

    step "desktop entry and AppStream description"
    local desktop="$ROOT/usr/share/applications/viktoriks.desktop"
    desktop-file-validate "$desktop" >"$OUT/desktop.log" 2>&1 || problem "desktop-file-validate: $(cat "$OUT/desktop.log")"
    grep -q -x 'Name\[ru\]=Викторикс' "$desktop" || problem "the menu entry is not called Викторикс in Russian"
    grep -q -x 'Categories=Education;' "$desktop" || problem "the menu entry is not in Education"
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -x "$ROOT/usr/bin/$exec" ] || problem "the menu entry starts '$exec', which the package does not install in /usr/bin"
    [ -f "$ROOT/usr/share/icons/hicolor/32x32/apps/$icon.png" ] || problem "the menu entry's icon '$icon' is not installed"
    local size
    for size in 32 48 64 128 256; do
        [ "$(identify -format '%wx%h' "$ROOT/usr/share/icons/hicolor/${size}x$size/apps/viktoriks.png")" = "${size}x$size" ] ||
            problem "the icon in hicolor/${size}x$size is not $size × $size"
    done
    appstreamcli validate --no-net --pedantic "$ROOT"/usr/share/metainfo/*.metainfo.xml >"$OUT/appstream.log" 2>&1 ||
        problem "appstreamcli validate: $(cat "$OUT/appstream.log")"
    grep -q -E '^[EWIP]: ' "$OUT/appstream.log" && problem "appstreamcli validate --pedantic: $(cat "$OUT/appstream.log")"
    local provided shipped
    provided=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$ROOT"/usr/share/metainfo/*.metainfo.xml | LC_ALL=C sort)
    shipped=$(find "$ROOT/usr/bin" "$ROOT/usr/sbin" -type f -printf '%f\n' | LC_ALL=C sort)
    [ "$provided" = "$shipped" ] ||
        problem "AppStream <provides> lists '$(tr '\n' ' ' <<<"$provided")', the package ships '$(tr '\n' ' ' <<<"$shipped")'"
    local program
    for program in $shipped; do
        grep -q "^  $program " "$OUT/src/debian/control" || problem "the package description does not list $program"
        grep -q "\`$program\`" "$OUT/src/README.md" || problem "the README does not name $program"
    done

    step "the quiz-only session in the log-in screen"
    local xsession="$ROOT/usr/share/xsessions/viktoriks.desktop"
    desktop-file-validate "$xsession" >"$OUT/xsession.log" 2>&1 || problem "desktop-file-validate: $(cat "$OUT/xsession.log")"
    grep -q -x 'Name\[ru\]=Викторикс' "$xsession" || problem "the session is not called Викторикс in Russian"
    exec=$(sed -n 's/^Exec=//p' "$xsession")
    [ -x "$ROOT$exec" ] || problem "the session starts '$exec', which the package does not install"

    step "--version, with the licence"
    local path out
    for program in viktoriks viktoriks-kiosk $programs; do
        path="$ROOT/usr/bin/$program"
        [ -x "$path" ] || path="$ROOT/usr/sbin/$program"
        # The version goes to standard output; Qt may say things on the other.
        if ! out=$("$path" --version 2>"$OUT/version.err"); then
            problem "$program --version failed: $out $(cat "$OUT/version.err")"
        elif [ "$(head -n 1 <<<"$out")" != "$program $version" ]; then
            problem "$program --version does not begin with '$program $version': $out"
        elif [[ $out != *GPL-3.0-or-later* ]]; then
            problem "$program --version does not name the licence GPL-3.0-or-later: $out"
        fi
    done

    step "viktoriks-check on the demo quiz"
    "$ROOT/usr/bin/viktoriks-check" "$ROOT/usr/share/viktoriks/demo/Tests.dat" >"$OUT/check.log" 2>&1 ||
        problem "viktoriks-check finds the demo quiz faulty: $(cat "$OUT/check.log")"

    step "manual pages in Russian and English"
    local page
    page=$(MANPATH="$ROOT/usr/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru -P cat viktoriks-check 2>&1) ||
        problem "man -L ru viktoriks-check: $page"
    [[ $page == *ИМЯ*viktoriks-check* ]] || problem "the Russian page of viktoriks-check is not shown: $page"
    page=$(MANPATH="$ROOT/usr/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man -L en -P cat 8 viktoriks-passwd 2>&1) ||
        problem "man 8 viktoriks-passwd: $page"
    [[ $page == *NAME*viktoriks-passwd* ]] || problem "the English page of viktoriks-passwd is not shown: $page"

    run_menu_entry
    finish
}

# The menu entry's command, from the unpacked root, under Xvfb: it starts the
# program in the unpacked demo quiz.
run_menu_entry() {
    local demo="$ROOT/usr/share/viktoriks/demo" launcher="$ROOT/usr/bin/viktoriks-lesson"
    if [ -e /etc/viktoriks/exit-password ]; then
        # This machine has an exit password of its own: hide it from the
        # program in a mount namespace of its own, so that 9264 applies.
        require_tools unshare
        launcher="$OUT/launch-without-machine-password"
        printf '#!/bin/sh\nexec unshare -rm sh -c %s sh "$@"\n' \
            "'mount -t tmpfs tmpfs /etc/viktoriks && exec \"$ROOT/usr/bin/viktoriks-lesson\"'" >"$launcher"
        chmod +x "$launcher"
    fi
    x11_setup "$launcher"
    # The demo's pictures to compare with; no Tests.dat here, so a launcher
    # that did not change into the demo folder brings no question.
    quiz_folder "$demo"
    start_wm openbox
    timed_step "the menu entry's command under Xvfb"
    # shellcheck disable=SC2119 # no extra environment for the program
    start_program
    local answers
    answers=$(sed -n '3{s/\r$//;p;q}' "$demo/Tests.dat")
    wait_for 10 on_top "$MAIN" || problem "the main window is not on top"
    shot "$MAIN" "$TMP/first.png" || fail "no screenshot"
    keep_shot "$TMP/first.png" package-demo.png
    covers_background "$TMP/first.png" 17 40 150 20 || problem "no question text on the screen"
    local position
    for position in 1 2 3 4; do
        if [ "$position" -le "$answers" ]; then
            tile_visible "$TMP/first.png" "$position" || problem "tile $position of the first question is not shown"
        else
            tile_hidden "$TMP/first.png" "$position" || problem "tile $position shown, the first question has $answers answers"
        fi
    done

    step "out with the exit password"
    mouse_at "$MAIN" "${EXIT_BUTTON[@]}" click 1
    wait_for 5 dialog_shown || fail "the exit button brought no dialog"
    local dialog
    dialog=$(dialog_window)
    wait_for 5 focused_is "$dialog" || fail "the exit dialog has no keyboard focus"
    xdotool type --delay 30 -- 9264
    xdotool key Return
    expect_exit 10
}

# ---------------------------------------------------------------- session

# session_window NAME: a shown top-level window of that name (any program).
session_window() {
    local id
    for id in $(xdotool search --all --onlyvisible --name "$1" 2>/dev/null); do
        is_viewable "$id" && { echo "$id"; return 0; }
    done
    return 1
}

# shown_windows: the shown top-level windows on the screen, "ID PID NAME".
shown_windows() {
    local id pid
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        is_viewable "$id" || continue
        pid=$(xprop -id "$id" -notype _NET_WM_PID 2>/dev/null | awk '{ print $NF }')
        printf '%s %s %s\n' "$id" "${pid:--}" "$(window_name "$id")"
    done
}

# x_stacked_above UPPER LOWER: UPPER is higher among the root window's
# children (xwininfo lists them from the top down; there is no window
# manager to ask).
x_stacked_above() {
    local order upper lower id
    order=$(for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do printf '%d\n' "$id"; done)
    upper=$(grep -n -x "$1" <<<"$order" | cut -d: -f1)
    lower=$(grep -n -x "$2" <<<"$order" | cut -d: -f1)
    [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -lt "$lower" ]
}

# only_the_quiz: nothing on the screen but the quiz's windows, and nothing
# running in the session but the quiz itself.
only_the_quiz() {
    local others children
    others=$(shown_windows | awk -v pid="$PROGRAM_PID" '$2 != pid')
    children=$(ps -o pid=,comm= --ppid "$PROGRAM_PID" 2>/dev/null || true)
    [ -z "$others" ] && [ -z "$children" ] && return 0
    printf '%s\n' "$others" "$children" >"$TMP/others.txt"
    return 1
}

# The quiz-only session on an X server with no window manager, run from the
# unpacked package as the display manager runs it: the quiz of the lesson
# folder comes up with the keyboard; keys and clicks that start or show
# something under a desktop find nothing here; the exit dialog comes above
# the quiz with the keyboard and gives it back; the right password ends the
# session with status 0. A missing lesson folder: the program's error box,
# then the session ends.
run_session() {
    OUT=$1
    ROOT="$OUT/root"
    local demo="$ROOT/usr/share/viktoriks/demo" session="$ROOT/usr/libexec/viktoriks/viktoriks-session"
    [ -x "$session" ] || fail "no session script $session in the unpacked package: run the package_build test first"
    x11_setup "$session"
    quiz_folder "$demo"
    cp "$demo/Tests.dat" "$QUIZ/"
    # The display manager starts the session without arguments; the lesson
    # folder is given here as the administrator's setting would.
    PROGRAM="$TMP/session"
    printf '#!/bin/sh\nexec %q %q\n' "$session" "$QUIZ" >"$PROGRAM"
    chmod +x "$PROGRAM"
    timed_step "the session, no window manager"
    wm_running Openbox && fail "a window manager runs on the new X server"
    # shellcheck disable=SC2119 # no extra environment for the program
    start_program
    wait_for 10 focused_is "$MAIN" || problem "the quiz has no keyboard focus without a window manager"
    wait_for 10 clock_reached "$MAIN" 1 || problem "title bar shows '$(caption "$MAIN")', expected the clock at 00:01 or later"
    import -window root "png:$TMP/session.png" 2>/dev/null
    keep_shot "$TMP/session.png" package-session.png
    root_size
    local info x y w h
    info=$(xwininfo -id "$MAIN")
    x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info") y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    w=$(awk '/^ *Width:/ { print $NF }' <<<"$info") h=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
    if [ "$x" -ne $(((RW - w) / 2)) ] || [ "$y" -ne $(((RH - h) / 2)) ]; then problem "the quiz is at ($x, $y), not centred"; fi
    only_the_quiz || problem "besides the quiz: $(cat "$TMP/others.txt")"

    step "keys and clicks that start or show something elsewhere"
    local keys
    for keys in alt+F2 ctrl+alt+t super super+e super+r ctrl+Escape alt+F1 alt+Tab Menu F1 \
        ctrl+alt+Delete ctrl+alt+BackSpace XF86Terminal XF86Explorer XF86WWW XF86Calculator; do
        xdotool key --clearmodifiers "$keys" 2>/dev/null || true
    done
    xdotool mousemove 5 5 click 3 click 2 click 1 2>/dev/null || true
    xdotool mousemove $((RW - 5)) $((RH - 5)) click 3 2>/dev/null || true
    xdotool windowminimize "$MAIN" 2>/dev/null || true
    # Whatever any of them did would show within this time.
    holds_for 1 only_the_quiz || problem "something came up: $(cat "$TMP/others.txt")"
    wait_for 5 is_viewable "$MAIN" || problem "the quiz went away"
    # Ctrl+Esc is an Esc to the quiz: it brought the exit dialog, which Esc
    # closes again.
    if dialog_shown; then
        xdotool key Escape
        wait_for 5 dialog_hidden || problem "Esc did not close the exit dialog"
    fi
    wait_for 5 focused_is "$MAIN" || problem "the quiz does not have the keyboard after the keys: $(xdotool getwindowfocus)"

    step "the exit dialog over the quiz, and back"
    xdotool key Escape
    wait_for 5 dialog_shown || fail "Esc brought no exit dialog"
    local dialog
    dialog=$(dialog_window)
    wait_for 5 focused_is "$dialog" || problem "the exit dialog has no keyboard focus without a window manager"
    wait_for 5 x_stacked_above "$dialog" "$MAIN" || problem "the exit dialog is not above the quiz: $(xwininfo -root -children)"
    xdotool type --delay 30 -- 1111
    xdotool key Return
    holds_for 0.5 process_running "$PROGRAM_PID" || fail "a wrong password ended the session"
    mouse_at "$dialog" "${DIALOG_CANCEL[@]}" click 1
    wait_for 5 dialog_hidden || problem "Отмена did not close the dialog"
    wait_for 5 focused_is "$MAIN" || problem "the quiz did not get the keyboard back from the dialog"

    step "the right password ends the session with status 0"
    mouse_at "$MAIN" "${EXIT_BUTTON[@]}" click 1
    wait_for 5 dialog_shown || fail "the exit button brought no dialog"
    dialog=$(dialog_window)
    wait_for 5 focused_is "$dialog" || fail "the exit dialog has no keyboard focus"
    xdotool type --delay 30 -- 9264
    xdotool key Return
    expect_exit 10

    step "a missing lesson folder: the error box, then the end of the session"
    printf '#!/bin/sh\nexec %q %q\n' "$session" "$TMP/no-such-lesson" >"$PROGRAM"
    (exec "$PROGRAM") >"$TMP/program.log" 2>&1 &
    PROGRAM_PID=$!
    PIDS+=("$PROGRAM_PID")
    wait_for 30 session_window '^Викторикс$' >/dev/null || fail "no error box for the missing folder: $(cat "$TMP/program.log")"
    local box
    box=$(session_window '^Викторикс$')
    wait_for 5 focused_is "$box" || problem "the error box has no keyboard focus"
    shot "$box" "$TMP/no-folder.png" || fail "no screenshot of the error box"
    keep_shot "$TMP/no-folder.png" package-session-no-folder.png
    grep -q "Нет папки урока $TMP/no-such-lesson" "$TMP/program.log" ||
        problem "the session's log does not name the folder: $(cat "$TMP/program.log")"
    holds_for 0.5 process_running "$PROGRAM_PID" || fail "the session ended before the box was closed"
    xdotool key Return
    local status=0
    wait_for 10 process_gone "$PROGRAM_PID" || fail "the session still runs after the error box was closed"
    wait "$PROGRAM_PID" || status=$?
    forget_pid "$PROGRAM_PID"
    [ "$status" -eq 1 ] || problem "the session ended with status $status after the error box, expected 1"
    [ -z "$(shown_windows)" ] || problem "left on the screen: $(shown_windows)"
    step "took $(elapsed)"
    finish
}

# ---------------------------------------------------------------- install

# in_root COMMAND...: runs a shell command in the throw-away root.
in_root() { chroot "$CHROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 sh -c "$*"; }

# debconf_value QUESTION: its value in the debconf database ("" when none).
debconf_value() {
    awk -v name="Name: $1" '$0 == name { found = 1 } found && /^Value:/ { sub(/^Value: ?/, ""); print; exit }' \
        "$CHROOT/var/cache/debconf/passwords.dat" "$CHROOT/var/cache/debconf/config.dat" 2>/dev/null
}

# The menu entry's launcher picks the quiz folder: the argument, else the
# administrator's setting, else the demo. A stand-in for the program prints
# the folder it was started in.
check_launcher() {
    timed_step "the launcher's choice of the quiz folder"
    mv "$CHROOT/usr/bin/viktoriks" "$CHROOT/usr/bin/viktoriks.real"
    printf '#!/bin/sh\npwd\n' >"$CHROOT/usr/bin/viktoriks"
    chmod +x "$CHROOT/usr/bin/viktoriks"
    mkdir -p "$CHROOT/srv/quiz" "$CHROOT/srv/other"
    local setting arguments want_status want_output got_status got
    # setting (- none) | arguments | exit status | a piece of the output
    # clang-format off
    while IFS='|' read -r setting arguments want_status want_output; do
        rm -f "$CHROOT/etc/viktoriks/lesson-folder"
        [ "$setting" = - ] || printf '%s\n' "$setting" >"$CHROOT/etc/viktoriks/lesson-folder"
        got_status=0
        got=$(in_root "viktoriks-lesson $arguments" 2>&1) || got_status=$?
        if [ "$got_status" != "$want_status" ] || [[ $got != *"$want_output"* ]]; then
            problem "viktoriks-lesson $arguments with the setting '$setting': status $got_status, '$got'; expected $want_status, '$want_output'"
        fi
    done <<'CASES'
-|                    |0|/usr/share/viktoriks/demo
-|/srv/quiz           |0|/srv/quiz
/srv/quiz|            |0|/srv/quiz
/srv/quiz   |         |0|/srv/quiz
/srv/quiz|/srv/other  |0|/srv/other
/nowhere|             |1|Нет папки урока /nowhere. Папка указана в файле /etc/viktoriks/lesson-folder
-|/nowhere            |1|Нет папки урока /nowhere. Папка указана в командной строке
-|--bogus             |2|--bogus
-|/srv/quiz /srv/other|2|viktoriks-lesson --help
-|--version           |0|viktoriks-lesson
CASES
    # clang-format on
    mv "$CHROOT/usr/bin/viktoriks.real" "$CHROOT/usr/bin/viktoriks"
    # Left for the purge to remove.
    printf '/srv/quiz\n' >"$CHROOT/etc/viktoriks/lesson-folder"
}

# The warning that the built-in default exit password applies, in both
# languages, with the command that sets one.
warns_of_default() {
    grep -q 'ВНИМАНИЕ! Действует встроенный пароль выхода по умолчанию' "$1" &&
        grep -q 'WARNING! The built-in default exit password applies' "$1" &&
        grep -q 'sudo viktoriks-passwd' "$1"
}

# answers NAME < SCRIPT: dpkg-reconfigure on a terminal (debconf's teletype
# frontend) in the throw-away root, answered as package_answers.py's SCRIPT
# says; the transcript is $OUT/NAME.log. Its status is dpkg-reconfigure's.
answers() {
    python3 "$(dirname "$0")/package_answers.py" "$OUT/$1.log" chroot "$CHROOT" /usr/bin/env -i \
        PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=teletype \
        dpkg-reconfigure viktoriks
}

# The debconf question on a terminal: an empty answer keeps the default and
# warns; a mismatch and a character the dialog cannot take are said and
# asked again, with nothing stored meanwhile.
check_questions() {
    local helper=$1 file="$CHROOT/etc/viktoriks/exit-password" tab=$'\t'
    timed_step "the debconf question on a terminal: an empty answer"
    answers empty <<STEPS || problem "dpkg-reconfigure with an empty answer failed: $(cat "$OUT/empty.log")"
Exit password for Viktoriks:${tab}
STEPS
    [ ! -e "$file" ] || problem "an empty answer wrote an exit password file"
    warns_of_default "$OUT/empty.log" || problem "an empty answer gives no warning of the default password: $(cat "$OUT/empty.log")"
    grep -q 'still has its built-in default exit password' "$OUT/empty.log" ||
        problem "no debconf note of the default password: $(cat "$OUT/empty.log")"
    grep -q 9264 "$OUT/empty.log" && problem "the question or the warning shows the default password"

    timed_step "a mismatch, then a character the dialog cannot take, then the same twice"
    answers asked <<STEPS || problem "dpkg-reconfigure with the answers failed: $(cat "$OUT/asked.log")"
Exit password for Viktoriks:${tab}Учитель 7
once more:${tab}Учитель 8
The two exit passwords differ
Exit password for Viktoriks:${tab}naïve
cannot take this exit password
Exit password for Viktoriks:${tab}Учитель 7
once more:${tab}Учитель 7
STEPS
    [ -f "$file" ] || fail "the answers wrote no exit password file: $(cat "$OUT/asked.log")"
    "$helper" "$file" "Учитель 7" || problem "the exit password file does not accept the password typed twice"
    warns_of_default "$OUT/asked.log" && problem "the default password warning after a password was set"
    [ -z "$(debconf_value viktoriks/exit-password)$(debconf_value viktoriks/exit-password-again)" ] ||
        problem "the debconf database still holds the answers"
    grep -r -q -F "Учитель" "$CHROOT/var/cache/debconf" && problem "a typed password is still somewhere in /var/cache/debconf"
    rm -f "$file"
}

# dpkg_state: the package's state in two letters (ii, iF, …).
dpkg_state() { in_root "dpkg-query -W -f='\${db:Status-Abbrev}' viktoriks" | tr -d ' '; }

# A preseeded answer that cannot be used: the configuration fails with the
# reason and keeps the old exit password, and dpkg --configure -a fails the
# same way until the answer is cleared.
check_bad_preseeds() {
    local helper=$1 file="$CHROOT/etc/viktoriks/exit-password" name question value reason
    timed_step "preseeded answers that cannot be used"
    printf 'Старый 1\n' | in_root "viktoriks-passwd --stdin" >/dev/null || fail "viktoriks-passwd --stdin failed in the root"
    cp "$file" "$OUT/exit-password.old"
    # name | question | type and value | a piece of the reason
    while IFS='|' read -r name question value reason; do
        printf 'viktoriks viktoriks/%s %s\n' "$question" "$value" | in_root debconf-set-selections
        if in_root 'DEBIAN_FRONTEND=noninteractive dpkg -i /tmp/viktoriks.deb' >"$OUT/bad-$name.log" 2>&1; then
            problem "$name: the installation succeeded: $(cat "$OUT/bad-$name.log")"
            continue
        fi
        grep -q -F "$reason" "$OUT/bad-$name.log" || problem "$name: the failure does not say '$reason': $(cat "$OUT/bad-$name.log")"
        cmp -s "$file" "$OUT/exit-password.old" || problem "$name: the old exit password file was changed"
        [ "$(dpkg_state)" = iF ] || problem "$name: package state $(dpkg_state), expected iF (half-configured)"
        in_root 'dpkg --configure -a' >"$OUT/bad-$name-again.log" 2>&1 &&
            problem "$name: dpkg --configure -a succeeded with the answer unchanged"
        grep -q -F "$reason" "$OUT/bad-$name-again.log" || problem "$name: dpkg --configure -a does not say '$reason': $(cat "$OUT/bad-$name-again.log")"
        printf 'viktoriks viktoriks/%s %s\n' "$question" "${value%% *}" | in_root debconf-set-selections
        in_root 'dpkg --configure -a' >"$OUT/bad-$name-fixed.log" 2>&1 ||
            problem "$name: dpkg --configure -a fails after the answer was cleared: $(cat "$OUT/bad-$name-fixed.log")"
        [ "$(dpkg_state)" = ii ] || problem "$name: package state $(dpkg_state) after the fix, expected ii"
        "$helper" "$file" "Старый 1" || problem "$name: the old exit password no longer applies"
    done <<'CASES'
not-in-1251|exit-password|password naïve|Windows-1251
tab|exit-password|password a	b|управляющие символы
cut-hash|exit-password-hash|string $argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$AAAA|обрезан или искажён
plain-as-hash|exit-password-hash|string Учитель 7|не является хешем
CASES

    timed_step "a preseeded hash"
    local hash
    hash=$(printf 'Другой 9\n' | in_root "viktoriks-passwd --print-hash") || fail "viktoriks-passwd --print-hash failed"
    printf 'viktoriks viktoriks/exit-password-hash string %s\n' "$hash" | in_root debconf-set-selections
    in_root 'DEBIAN_FRONTEND=noninteractive dpkg-reconfigure viktoriks' >"$OUT/hash.log" 2>&1 ||
        fail "dpkg-reconfigure with a preseeded hash failed: $(cat "$OUT/hash.log")"
    [ "$(cat "$file")" = "$hash" ] || problem "the exit password file is not the preseeded hash: $(cat "$file")"
    "$helper" "$file" "Другой 9" || problem "the preseeded hash does not accept its password"
    [ -z "$(debconf_value viktoriks/exit-password-hash)" ] || problem "the debconf database still holds the hash"
    warns_of_default "$OUT/hash.log" && problem "the default password warning after a hash was set"
    rm -f "$file"
}

# viktoriks-kiosk in the throw-away root: LightDM's and GDM's settings and
# the account's session written for the pupil, and undone exactly.
check_kiosk() {
    timed_step "viktoriks-kiosk enable and disable"
    local out gdm="$CHROOT/etc/gdm3/daemon.conf" conf="$CHROOT/etc/lightdm/lightdm.conf.d/50-viktoriks-kiosk.conf"
    in_root 'viktoriks-kiosk enable pupil' >"$OUT/kiosk-none.log" 2>&1 &&
        problem "viktoriks-kiosk enable succeeded without a display manager"
    grep -q 'LightDM или GDM' "$OUT/kiosk-none.log" || problem "viktoriks-kiosk without a display manager: $(cat "$OUT/kiosk-none.log")"
    mkdir -p "$CHROOT/etc/lightdm" "$CHROOT/etc/gdm3" "$CHROOT/var/lib/AccountsService"
    printf '[daemon]\n# AutomaticLoginEnable = true\nWaylandEnable=false\n\n[security]\nDisallowTCP=true\n' >"$gdm"
    cp "$gdm" "$OUT/gdm.before"
    in_root 'useradd --create-home pupil'
    in_root 'viktoriks-kiosk enable nobody-here' >"$OUT/kiosk-nouser.log" 2>&1 &&
        problem "viktoriks-kiosk enable succeeded for an account that does not exist"
    in_root 'viktoriks-kiosk enable pupil' >"$OUT/kiosk-enable.log" 2>&1 ||
        problem "viktoriks-kiosk enable pupil failed: $(cat "$OUT/kiosk-enable.log")"
    out=$(grep -v '^#' "$conf" 2>/dev/null)
    [ "$out" = "$(printf '[Seat:*]\nautologin-user=pupil\nautologin-user-timeout=0\nautologin-session=viktoriks')" ] ||
        problem "LightDM's setting: '$out'"
    [ "$(sed -n '/^\[daemon\]/,/^\[/p' "$gdm" | grep -v '^#' | grep AutomaticLogin)" = "$(printf 'AutomaticLoginEnable=true\nAutomaticLogin=pupil')" ] ||
        problem "GDM's setting: $(cat "$gdm")"
    grep -q -x 'XSession=viktoriks' "$CHROOT/var/lib/AccountsService/users/pupil" ||
        problem "the account's session: $(cat "$CHROOT/var/lib/AccountsService/users/pupil")"
    [ -f "$CHROOT/usr/share/xsessions/viktoriks.desktop" ] || problem "no session viktoriks in /usr/share/xsessions"
    out=$(in_root 'viktoriks-kiosk status')
    [[ $out == *"LightDM: pupil"*"GDM: pupil"* ]] || problem "viktoriks-kiosk status: $out"
    in_root 'viktoriks-kiosk disable pupil' >"$OUT/kiosk-disable.log" 2>&1 ||
        problem "viktoriks-kiosk disable pupil failed: $(cat "$OUT/kiosk-disable.log")"
    [ ! -e "$conf" ] || problem "viktoriks-kiosk disable left $conf"
    cmp -s "$gdm" "$OUT/gdm.before" || problem "GDM's file differs after disable: $(diff "$OUT/gdm.before" "$gdm")"
    [ ! -e "$CHROOT/var/lib/AccountsService/users/pupil" ] || problem "viktoriks-kiosk disable left the account's session"
}

# readme_block NAME: the commands of the README's block "<!-- classroom: NAME -->".
readme_block() {
    awk -v mark="<!-- classroom: $1 -->" '
        $0 == mark { found = 1; next }
        found && /^```sh$/ { inside = 1; next }
        inside && /^```$/ { exit }
        inside { print }
    ' "$README"
}

# The README's classroom commands, as an administrator runs them, against
# three throw-away roots standing in for the machines pc01, pc02 and pc03:
# "ssh root@HOST COMMAND" runs COMMAND in HOST's root (a shell of the root's
# own, standard input passed on). The roots are overlays over one unpacked
# base system, with one shared cache of downloaded packages.
run_classroom() {
    as_root classroom "$@"
    OUT=$1
    local helper=$2 cache=$3
    README=$4
    local debs=("$OUT"/viktoriks_*_*.deb)
    [ -f "${debs[0]}" ] || fail "no package in $OUT: run the package_build test first"
    [ -s "$cache/base.tar" ] || fail "no base system in $cache: run the package_base test first"
    require_tools chroot mount umount
    MACHINES=$(mktemp -d "${TMPDIR:-/tmp}/viktoriks-classroom.XXXXXX")
    trap 'for m in "$MACHINES"/pc*/root; do umount "$m/var/cache/apt/archives" "$m" 2>/dev/null || true; done; rm -rf "$MACHINES"' EXIT
    timed_step "three machines over one base system"
    mkdir -p "$MACHINES/base" "$cache/archives/partial"
    tar -C "$MACHINES/base" -xf "$cache/base.tar"
    cp /etc/resolv.conf "$MACHINES/base/etc/resolv.conf"
    if compgen -G '/etc/apt/sources.list.d/*' >/dev/null; then
        cp /etc/apt/sources.list.d/* "$MACHINES/base/etc/apt/sources.list.d/"
        rm -f "$MACHINES/base/etc/apt/sources.list"
    fi
    # Each machine's display manager, as on a desktop installation.
    mkdir -p "$MACHINES/base/etc/lightdm"
    local host
    for host in pc01 pc02 pc03; do
        mkdir -p "$MACHINES/$host/upper" "$MACHINES/$host/work" "$MACHINES/$host/root"
        mount -t overlay "viktoriks-$host" -o "lowerdir=$MACHINES/base,upperdir=$MACHINES/$host/upper,workdir=$MACHINES/$host/work" \
            "$MACHINES/$host/root" || fail "no overlay for $host"
        mount --bind "$cache/archives" "$MACHINES/$host/root/var/cache/apt/archives"
    done

    # The administrator's folder: the package, the list of machines, and
    # ssh and viktoriks-passwd on the PATH.
    local admin="$MACHINES/admin"
    mkdir -p "$admin/bin"
    cp "${debs[0]}" "$admin/"
    printf 'pc%02d\n' 1 2 3 >"$admin/classroom.txt"
    cat >"$admin/bin/ssh" <<SSH
#!/bin/sh
# ssh root@HOST COMMAND...: COMMAND in HOST's throw-away root.
host=\${1#root@}
shift
exec chroot "$MACHINES/\$host/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 sh -c "\$*"
SSH
    chmod +x "$admin/bin/ssh"
    ln -s "$OUT/root/usr/sbin/viktoriks-passwd" "$admin/bin/viktoriks-passwd"

    timed_step "the README's commands: the hash once, then one install command per machine"
    local block
    for block in install share kiosk; do
        readme_block "$block" >"$admin/$block.sh"
        [ -s "$admin/$block.sh" ] || fail "the README has no block '<!-- classroom: $block -->'"
    done
    (cd "$admin" && PATH="$admin/bin:$PATH" viktoriks-passwd --print-hash >exit-password.hash) <<<"Учитель 25" ||
        fail "viktoriks-passwd --print-hash failed"
    {
        printf '$ viktoriks-passwd --print-hash > exit-password.hash\n$ cat classroom.txt\n'
        cat "$admin/classroom.txt"
        for block in install share kiosk; do
            sed 's/^/$ /' "$admin/$block.sh"
            (cd "$admin" && PATH="$admin/bin:$PATH" bash -e "$block.sh") 2>&1 </dev/null ||
                problem "the README's block '$block' failed"
        done
    } >"$OUT/classroom.log"
    cat "$OUT/classroom.log"

    timed_step "each machine: the package, the teacher's password, the share, the session"
    local root
    for host in pc01 pc02 pc03; do
        root="$MACHINES/$host/root"
        # shellcheck disable=SC2016 # dpkg-query's own field syntax
        [ "$(chroot "$root" dpkg-query -W -f='${db:Status-Abbrev}' viktoriks | tr -d ' ')" = ii ] ||
            problem "$host: the package is not installed"
        cmp -s "$root/etc/viktoriks/exit-password" "$admin/exit-password.hash" ||
            problem "$host: the exit password file is not the administrator's hash"
        "$helper" "$root/etc/viktoriks/exit-password" "Учитель 25" || problem "$host: the teacher's password does not apply"
        CHROOT=$root
        [ -z "$(debconf_value viktoriks/exit-password-hash)" ] || problem "$host: the hash stayed in the debconf database"
        [ "$(cat "$root/etc/viktoriks/lesson-folder")" = /mnt/lesson/current ] || problem "$host: the lesson folder is not set"
        grep -q ' /mnt/lesson nfs ro,' "$root/etc/fstab" || problem "$host: the share is not in /etc/fstab"
        grep -q -x 'autologin-session=viktoriks' "$root/etc/lightdm/lightdm.conf.d/50-viktoriks-kiosk.conf" ||
            problem "$host: the pupil is not logged in into the quiz-only session"
    done
    step "took $(elapsed)"
    finish
}

# as_root MODE ARGS...: goes on as root, through sudo if that needs no
# password; otherwise the test is skipped.
as_root() {
    [ "$(id -u)" -ne 0 ] || return 0
    if sudo -n true 2>/dev/null; then
        exec sudo -n env PATH="$PATH" bash "$0" "$@"
    fi
    echo "SKIP: a throw-away Debian root needs root or sudo without a password" >&2
    exit 77
}

# make_base CACHE_DIR: a minimal Debian 12 in CACHE_DIR/base.tar, unless there.
make_base() {
    as_root base "$@"
    local cache=$1
    [ -s "$cache/base.tar" ] && { step "the base system is in $cache/base.tar"; return 0; }
    require_tools debootstrap
    local mirror
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1)
    [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
    mkdir -p "$cache"
    CHROOT=$(mktemp -d "${TMPDIR:-/tmp}/viktoriks-base.XXXXXX")
    trap 'rm -rf "$CHROOT"' EXIT
    timed_step "debootstrap --variant=minbase bookworm from $mirror"
    debootstrap --variant=minbase bookworm "$CHROOT" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        fail "debootstrap failed: $(tail -n 20 "$cache/debootstrap.log")"
    tar -C "$CHROOT" -cf "$cache/base.tar.part" . && mv "$cache/base.tar.part" "$cache/base.tar"
    step "took $(elapsed)"
}

install_package() {
    as_root install "$@"
    OUT=$1
    local helper=$2 cache=$3
    require_tools chroot
    local debs=("$OUT"/viktoriks_*_*.deb)
    local deb=${debs[0]}
    [ -f "$deb" ] || fail "no package in $OUT: run the package_build test first"
    [ -s "$cache/base.tar" ] || fail "no base system in $cache: run the package_base test first"
    CHROOT=$(mktemp -d "${TMPDIR:-/tmp}/viktoriks-root.XXXXXX")
    trap 'rm -rf "$CHROOT"' EXIT
    timed_step "the base system from $cache/base.tar"
    tar -C "$CHROOT" -xf "$cache/base.tar"
    # The same package sources as this machine, so that the libraries match.
    cp /etc/resolv.conf "$CHROOT/etc/resolv.conf"
    if compgen -G '/etc/apt/sources.list.d/*' >/dev/null; then
        cp /etc/apt/sources.list.d/* "$CHROOT/etc/apt/sources.list.d/"
        rm -f "$CHROOT/etc/apt/sources.list"
    fi
    cp "$deb" "$CHROOT/tmp/viktoriks.deb"

    timed_step "apt-get install of the package, no answer given (non-interactive)"
    in_root 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/viktoriks.deb' \
        >"$OUT/install.log" 2>&1 || fail "installing the package failed: $(tail -n 30 "$OUT/install.log")"
    [ -d "$CHROOT/etc/viktoriks" ] || problem "the installation did not create /etc/viktoriks/"
    [ ! -e "$CHROOT/etc/viktoriks/exit-password" ] || problem "without an answer the installation wrote an exit password file"
    [ -x "$CHROOT/usr/bin/viktoriks" ] || problem "no /usr/bin/viktoriks after the installation"
    warns_of_default "$OUT/install.log" || problem "installing without an answer gives no warning of the default password: $(cat "$OUT/install.log")"
    in_root 'viktoriks-passwd --check' >/dev/null 2>&1 && problem "viktoriks-passwd --check says an own password applies"

    check_launcher
    check_questions "$helper"
    check_bad_preseeds "$helper"
    check_kiosk

    timed_step "an answer to the debconf question, then dpkg-reconfigure"
    local password="Учитель 7"
    in_root "echo 'viktoriks viktoriks/exit-password password $password' | debconf-set-selections &&
             DEBIAN_FRONTEND=noninteractive dpkg-reconfigure viktoriks" >"$OUT/reconfigure.log" 2>&1 ||
        fail "dpkg-reconfigure failed: $(cat "$OUT/reconfigure.log")"
    local file="$CHROOT/etc/viktoriks/exit-password"
    [ -f "$file" ] || fail "the answer wrote no exit password file: $(cat "$OUT/reconfigure.log")"
    grep -q -F "$password" "$file" && problem "the exit password file holds the password itself"
    [ "$(stat -c '%U:%G %a' "$file")" = "root:root 644" ] || problem "exit password file: $(stat -c '%U:%G %a' "$file"), expected root:root 644"
    "$helper" "$file" "$password" || problem "the exit password file does not accept '$password'"
    "$helper" "$file" 9264 && problem "the exit password file still accepts 9264"
    [ -z "$(debconf_value viktoriks/exit-password)" ] || problem "the debconf database still holds the answer"
    grep -r -q -F "$password" "$CHROOT/var/cache/debconf" && problem "the password is still somewhere in /var/cache/debconf"

    timed_step "installing the same package again keeps the password"
    cp "$file" "$OUT/exit-password.before"
    in_root 'DEBIAN_FRONTEND=noninteractive dpkg -i /tmp/viktoriks.deb' >"$OUT/reinstall.log" 2>&1 ||
        fail "dpkg -i over the installed package failed: $(cat "$OUT/reinstall.log")"
    cmp -s "$file" "$OUT/exit-password.before" || problem "installing again changed the exit password file"

    timed_step "removing keeps the password, purging removes it"
    in_root 'dpkg --remove viktoriks' >"$OUT/remove.log" 2>&1 || fail "dpkg --remove failed: $(cat "$OUT/remove.log")"
    [ -f "$file" ] || problem "removing (not purging) the package deleted the exit password file"
    [ ! -e "$CHROOT/usr/bin/viktoriks" ] || problem "/usr/bin/viktoriks is still there after dpkg --remove"
    in_root 'dpkg --purge viktoriks' >"$OUT/purge.log" 2>&1 || fail "dpkg --purge failed: $(cat "$OUT/purge.log")"
    [ ! -e "$CHROOT/etc/viktoriks" ] || problem "/etc/viktoriks is still there after the purge: $(ls -la "$CHROOT/etc/viktoriks")"
    grep -q 'viktoriks/' "$CHROOT/var/cache/debconf/config.dat" "$CHROOT/var/cache/debconf/passwords.dat" &&
        problem "the debconf database still knows viktoriks after the purge"
    step "took $(elapsed)"
    finish
}

case ${1-} in
version) check_version "$2" "$3" ;;
build) build_package "$2" "$3" "$4" "${5-}" "${6-}" ;;
base) make_base "$2" ;;
install) shift; install_package "$@" ;;
session) run_session "$2" ;;
classroom) shift; run_classroom "$@" ;;
*) fail "usage: package.sh version|build|install ARGS… (see the head of this file)" ;;
esac
