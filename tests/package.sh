#!/usr/bin/env bash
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
-rwxr-xr-x usr/sbin/viktoriks-passwd
-rw-r--r-- usr/share/applications/viktoriks.desktop
-rw-r--r-- usr/share/doc/viktoriks/changelog.gz
-rw-r--r-- usr/share/doc/viktoriks/copyright
-rw-r--r-- usr/share/doc/viktoriks/guide.md.gz
-rw-r--r-- usr/share/icons/hicolor/128x128/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/256x256/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/32x32/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/48x48/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/64x64/apps/viktoriks.png
-rw-r--r-- usr/share/icons/hicolor/scalable/apps/viktoriks.svg
-rw-r--r-- usr/share/man/man1/viktoriks-check.1.gz
-rw-r--r-- usr/share/man/man1/viktoriks-lesson.1.gz
viktoriks-make: -rw-r--r-- usr/share/man/man1/viktoriks-make.1.gz
viktoriks-preview: -rw-r--r-- usr/share/man/man1/viktoriks-preview.1.gz
-rw-r--r-- usr/share/man/man1/viktoriks-results.1.gz
-rw-r--r-- usr/share/man/man1/viktoriks.1.gz
-rw-r--r-- usr/share/man/man8/viktoriks-passwd.8.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks-check.1.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks-lesson.1.gz
viktoriks-make: -rw-r--r-- usr/share/man/ru/man1/viktoriks-make.1.gz
viktoriks-preview: -rw-r--r-- usr/share/man/ru/man1/viktoriks-preview.1.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks-results.1.gz
-rw-r--r-- usr/share/man/ru/man1/viktoriks.1.gz
-rw-r--r-- usr/share/man/ru/man8/viktoriks-passwd.8.gz
-rw-r--r-- usr/share/metainfo/ru.viktoriks.Viktoriks.metainfo.xml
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

    timed_step "dpkg-buildpackage -us -uc -b"
    (cd "$OUT/src" && DEB_BUILD_OPTIONS="parallel=4 nocheck" dpkg-buildpackage -us -uc -b) >"$OUT/build.log" 2>&1 ||
        fail "dpkg-buildpackage failed: $(tail -n 30 "$OUT/build.log")"
    local debs=("$OUT"/viktoriks_"$version"_*.deb)
    DEB=${debs[0]}
    [ -f "$DEB" ] || fail "no viktoriks_${version}_*.deb in $OUT: $(ls "$OUT")"
    step "built $(basename "$DEB")"

    timed_step "lintian"
    local changes=("$OUT"/viktoriks_"$version"_*.changes)
    lintian --fail-on error,warning "${changes[0]}" >"$OUT/lintian.log" 2>&1 ||
        fail "lintian reports errors or warnings: $(cat "$OUT/lintian.log")"
    if grep -q '^[EW]: ' "$OUT/lintian.log"; then
        fail "lintian reports errors or warnings: $(cat "$OUT/lintian.log")"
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
    appstreamcli validate --no-net "$ROOT"/usr/share/metainfo/*.metainfo.xml >"$OUT/appstream.log" 2>&1 ||
        problem "appstreamcli validate: $(cat "$OUT/appstream.log")"

    step "--version"
    local program path out
    [ "$("$ROOT/usr/bin/viktoriks" --version)" = "viktoriks $version" ] ||
        problem "viktoriks --version says '$("$ROOT/usr/bin/viktoriks" --version 2>&1)', expected 'viktoriks $version'"
    for program in $programs; do
        path="$ROOT/usr/bin/$program"
        [ -x "$path" ] || path="$ROOT/usr/sbin/$program"
        # The version goes to standard output; Qt may say things on the other.
        if ! out=$("$path" --version 2>"$OUT/version.err"); then
            problem "$program --version failed: $out $(cat "$OUT/version.err")"
        elif [[ $(head -n 1 <<<"$out") != *"$version"* ]]; then
            problem "$program --version does not name version $version: $out"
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

# ---------------------------------------------------------------- install

# in_root COMMAND...: runs a shell command in the throw-away root.
in_root() { chroot "$CHROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 sh -c "$*"; }

# The debconf database's value of the exit password question ("" when none).
debconf_value() {
    awk '/^Name: viktoriks\/exit-password$/ { found = 1 } found && /^Value:/ { sub(/^Value: ?/, ""); print; exit }' \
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
/nowhere|             |1|/nowhere (/etc/viktoriks/lesson-folder)
-|/nowhere            |1|/nowhere
-|--bogus             |2|--bogus
-|/srv/quiz /srv/other|2|viktoriks-lesson --help
-|--version           |0|viktoriks-lesson
CASES
    # clang-format on
    mv "$CHROOT/usr/bin/viktoriks.real" "$CHROOT/usr/bin/viktoriks"
    # Left for the purge to remove.
    printf '/srv/quiz\n' >"$CHROOT/etc/viktoriks/lesson-folder"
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

    check_launcher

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
    [ -z "$(debconf_value)" ] || problem "the debconf database still holds the answer"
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
*) fail "usage: package.sh version|build|install ARGS… (see the head of this file)" ;;
esac
