#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows phase of the test suite: cross-builds Qt, libjpeg-turbo,
# libsodium and GoogleTest for 64-bit Windows with mingw-w64 (each once, into
# a prefix cached under ~/.cache/viktoriks/), then the program, its tools and
# tests, runs the tests under Wine and packs the zip and the installer.
#   scripts/windows.sh deps    only the cached prefixes
#   scripts/windows.sh build   the prefixes and the build, no tests
#   scripts/windows.sh         everything
#   ./test.sh runs this phase after the others (VIKTORIKS_WINDOWS=0 skips it)
# VIKTORIKS_JOBS: jobs for our own build and tests (default: the number of
# processors), VIKTORIKS_DEPS_JOBS: for the cross-built libraries (default: as
# many). XDG_CACHE_HOME moves the cache (an empty one: a first run).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/common.sh"

# shellcheck disable=SC2034 # read through a name reference
VIKTORIKS_WINDOWS_PACKAGES=(
  cmake pkg-config g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 nsis zip unzip
  qt6-base-dev qt6-base-dev-tools libjpeg-dev libsodium-dev libgtest-dev dpkg-dev
  ninja-build nasm autoconf automake libtool xvfb imagemagick xdotool x11-utils openbox
  # the fonts the layouts fall back on under Wine, linked into its prefix
  fonts-liberation fonts-dejavu-core fonts-urw-base35
)

CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/viktoriks
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
RECIPES=$ROOT/scripts/windows
JOBS=${VIKTORIKS_JOBS:-$(nproc)}
DEPS_JOBS=${VIKTORIKS_DEPS_JOBS:-$JOBS}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_source PACKAGE VERSION: makes apt know Debian's source of a library
# we cross-build. The machine's apt sources may list binaries only: then
# bookworm's sources (its updates and security fixes too) are added once, and
# the lists read again.
ensure_source() {
  local list=/etc/apt/sources.list.d/viktoriks-deb-src.sources
  apt-get source --print-uris -qq "$1=$2" >/dev/null 2>&1 && return 0
  if [ ! -e "$list" ]; then
    echo "windows: adding Debian's source packages to apt ($list)"
    as_root tee "$list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
}

# recipe_value NAME VARIABLE: a variable set by the recipe file.
recipe_value() {
  # shellcheck source=/dev/null # one of the recipes
  (source "$RECIPES/$1.sh" && printf '%s' "${!2}")
}

# prefix_of NAME: the cache folder of a recipe's result, keyed by the version
# of the Debian package it is built from and by the text of the recipe and of
# the toolchain file, so that editing anything else rebuilds nothing.
prefix_of() {
  local name=$1 version hash
  version=$(dpkg-query -W -f='${Version}' "$(recipe_value "$name" RECIPE_BINARY_PACKAGE)")
  hash=$(cat "$RECIPES/$name.sh" "$TOOLCHAIN" | sha256sum | cut -c1-12)
  printf '%s/%s-%s-%s' "$CACHE" "$name" "${version//[^A-Za-z0-9.+~-]/_}" "$hash"
}

# build_dep NAME: builds a recipe's prefix unless the cache has it.
build_dep() {
  local name=$1 prefix package version work start
  prefix=$(prefix_of "$name")
  if [ -f "$prefix/.complete" ]; then
    echo "windows: $name cached in $prefix"
    return 0
  fi
  start=$(date +%s)
  package=$(recipe_value "$name" RECIPE_SOURCE_PACKAGE)
  version=$(dpkg-query -W -f='${source:Version}' "$(recipe_value "$name" RECIPE_BINARY_PACKAGE)")
  work=$CACHE/work/$name
  rm -rf "$work" "$prefix" && mkdir -p "$work"
  if [ "$package" = "-" ]; then
    cp -a "$(recipe_value "$name" RECIPE_SOURCE_DIR)" "$work/src"
  else
    ensure_source "$package" "$version"
    (cd "$work" && apt-get source -qq "$package=$version" >/dev/null 2>"$work/fetch.log") ||
      { cat "$work/fetch.log" >&2; return 1; }
    mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)" "$work/src"
  fi
  echo "windows: building $name $version into $prefix"
  # shellcheck source=/dev/null # one of the recipes
  (source "$RECIPES/$name.sh" && recipe_build "$work/src" "$prefix" "$TOOLCHAIN" "$DEPS_JOBS") >"$work/build.log" 2>&1 ||
    { tail -50 "$work/build.log" >&2; echo "windows: $name failed, log: $work/build.log" >&2; return 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "windows: $name built in $(($(date +%s) - start)) s"
}

BUILD=$ROOT/build-win

# seal: this run's own view of the files, in its own mount namespace.
# Everything is read-only but the build tree; /tmp, /dev/shm and the home
# folder are the run's own. Wine shows the whole file system as drive Z:, and
# an installer under it writes menu entries into the home folder: this way
# neither the tests nor Wine can touch the user's own files.
seal() {
  local target hidden=()
  while read -r target; do
    target=$(printf '%b' "$target") # findmnt writes a blank as \x20
    case $target in /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;; esac
    # (what is under /tmp is hidden by the run's own /tmp below)
    case $target:$ROOT/ in /tmp/*:/tmp/*) ;; /tmp/*) continue ;; esac
    [ ${#hidden[@]} -gt 0 ] && case $target/ in "${hidden[@]/%//*}") continue ;; esac
    mount -o remount,bind,ro "$target" 2>/dev/null && continue
    # A mount that cannot be made read-only here (another user's, or one a
    # user namespace may not change) is hidden instead, unless the tree is in it.
    case $BUILD/ in
    "$target"/*) echo "windows: cannot make $target read-only for the run" >&2 && return 1 ;;
    esac
    mount -t tmpfs -o mode=755 tmpfs "$target"
    hidden+=("$target")
  done < <(findmnt -rn -o TARGET)
  case $ROOT/ in
  /tmp/*) # (a tree under /tmp would be hidden by a /tmp of the run's own)
    echo "windows: the tree is under /tmp, so /tmp stays writable for the run" >&2
    mount --bind /tmp /tmp
    mount -o remount,bind,rw /tmp
    ;;
  *) mount -t tmpfs -o mode=1777 tmpfs /tmp ;;
  esac
  mount -t tmpfs -o mode=1777 tmpfs /dev/shm
  mount --bind "$BUILD" "$BUILD"
  mount -o remount,bind,rw "$BUILD"
  mkdir -p "$BUILD/home"
  export HOME=$BUILD/home TMPDIR=/tmp
  # Wine names Linux files in the locale's encoding: the tests' Cyrillic
  # names need UTF-8, whatever the user's locale.
  export LC_ALL=C.UTF-8
  unset LANGUAGE
  # Nothing of the user's desktop reaches the Windows programs: no display,
  # none of Qt's settings.
  unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_SESSION_TYPE XDG_CONFIG_HOME XDG_DATA_HOME \
    XDG_CACHE_HOME DBUS_SESSION_BUS_ADDRESS
  local name
  for name in $(compgen -e); do
    case $name in QT_* | WINE*) unset "$name" ;; esac
  done
}

if [ "${VIKTORIKS_WINDOWS_SEALED:-}" != 1 ]; then
  install_missing_packages VIKTORIKS_WINDOWS_PACKAGES
  mkdir -p "$CACHE"
  for dep in qt libjpeg-turbo libsodium googletest; do
    build_dep "$dep"
  done
  [ "${1:-}" = deps ] && exit 0
  # The rest in a mount namespace and a process namespace of its own (every
  # Wine process ends with it); a user without root's rights is root only in
  # a user namespace of the run's own.
  mkdir -p "$BUILD"
  namespaces=(--mount --pid --fork --kill-child --mount-proc)
  [ "$(id -u)" -eq 0 ] || namespaces=(--user --map-root-user "${namespaces[@]}")
  VIKTORIKS_WINDOWS_SEALED=1 XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache} \
    exec unshare "${namespaces[@]}" "$ROOT/scripts/windows.sh" "$@"
fi
seal

QT_PREFIX=$(prefix_of qt)
PREFIXES="$QT_PREFIX;$(prefix_of libjpeg-turbo);$(prefix_of libsodium);$(prefix_of googletest)"
HOST_QT_CMAKE=$(dirname "$(dpkg-query -L qt6-base-dev | grep -m1 '/cmake/Qt6HostInfo$')")

# The project for Windows: the programs at the top of the install folder.
options=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_PREFIX_PATH="$PREFIXES"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVIKTORIKS_WERROR=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE"
  -DCMAKE_INSTALL_BINDIR=. -DCMAKE_INSTALL_SBINDIR=.)
export PKG_CONFIG_LIBDIR
PKG_CONFIG_LIBDIR=$(prefix_of libsodium)/lib/pkgconfig

# Wine for the programs the build and the tests run: a prefix of the build's
# own, quiet, finding the DLLs of Qt and of the compiler's run-time library
# (Qt finds its plugins beside its own DLLs).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
MINGW_RUNTIME=(
  "$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")")"
  "$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")")
export WINEPREFIX=$BUILD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=" WINEPATH
WINEPATH="$(winpath "$QT_PREFIX/bin");$(winpath "${MINGW_RUNTIME[0]}");$(winpath "${MINGW_RUNTIME[1]}")"

# The warm-up. Wine's first start makes its prefix (half a minute). Then one
# server runs for the whole build and test run, started here with no test's
# output attached: a server that a test started would hold that test's
# output open as long as any other test keeps it busy, and ctest, which waits
# for the end of a test's output, would time the test out at its end.
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot </dev/null >/dev/null 2>&1
# The same for the desktop's keeper (explorer.exe /desktop): the first
# program that needs the desktop starts it with its own standard error, and
# it stays while any program uses the desktop. tests/wine/desktop.cpp starts
# it here and holds the desktop until the server ends.
x86_64-w64-mingw32-g++-posix -O2 -static -o "$BUILD/wine-desktop.exe" "$ROOT/tests/wine/desktop.cpp"
wine "$BUILD/wine-desktop.exe" </dev/null >"$BUILD/wine-desktop.log" 2>&1 &
for _ in $(seq 1 600); do
  grep -q '^ready' "$BUILD/wine-desktop.log" 2>/dev/null && break
  kill -0 $! 2>/dev/null || break
  sleep 0.1
done
grep -q '^ready' "$BUILD/wine-desktop.log" ||
  { echo "windows: Wine's desktop did not start: $(cat "$BUILD/wine-desktop.log")" >&2; exit 1; }
# The fonts the layouts fall back on where Windows's own are missing, as on
# Linux: a fresh Wine has none of them.
for font in /usr/share/fonts/truetype/{liberation,dejavu}/*.ttf /usr/share/fonts/opentype/urw-base35/URWBookman-*.otf; do
  [ -e "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done
# No display for these: Wine's null driver still gives Qt its hidden windows.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1

VIKTORIKS_JOBS=$JOBS build_tree "$BUILD" "${options[@]}"

# The tests under Wine, on Qt's offscreen platform. Wine keeps Linux's QT_
# variables from its programs and gives them its WINEQT_ ones under their QT_
# names. A test that hangs fails after two minutes instead of holding the
# suite.
# The zip and the installer are made and tried even when a test failed; the
# phase fails at its end then.
failed=0
if [ "${1:-}" != build ]; then
  WINEQT_QPA_PLATFORM=offscreen setarch x86_64 -R \
    ctest --test-dir "$BUILD" --output-on-failure --parallel "$JOBS" \
    --timeout 120 || failed=1
fi

# What a school gets: the programs, stripped, with what they need beside them.
VERSION=$(sed -n 's/^project(viktoriks VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
STAGE=$BUILD/viktoriks-$VERSION-win64
rm -rf "$STAGE" && mkdir -p "$STAGE"
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
cp "$QT_PREFIX"/bin/Qt6{Core,Gui,Widgets}.dll "$STAGE/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")" "$STAGE/"
done
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll; do
  mkdir -p "$STAGE/$(dirname "$plugin")"
  cp "$QT_PREFIX/plugins/$plugin" "$STAGE/$plugin"
done
find "$STAGE" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
rm -f "$BUILD/viktoriks-$VERSION-win64.zip"
(cd "$BUILD" && zip -qr9 "viktoriks-$VERSION-win64.zip" "viktoriks-$VERSION-win64")
echo "windows: $(du -h "$BUILD/viktoriks-$VERSION-win64.zip" | cut -f1) $BUILD/viktoriks-$VERSION-win64.zip"

# The installer, and its test under Wine.
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUTFILE="$BUILD/viktoriks-$VERSION-setup.exe" \
  "$ROOT/packaging/windows/viktoriks.nsi"
echo "windows: $(du -h "$BUILD/viktoriks-$VERSION-setup.exe" | cut -f1) $BUILD/viktoriks-$VERSION-setup.exe"
if [ "${1:-}" != build ]; then
  "$ROOT/tests/wine/installer.sh" "$BUILD/viktoriks-$VERSION-setup.exe" || failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "windows: tests failed (see above)" >&2
  exit 1
fi
