# shellcheck shell=bash disable=SC2034 # the RECIPE_ variables are read by scripts/windows.sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Recipe: libsodium from Debian's source (which comes without its configure
# script), a static library for Windows.
# Called as: recipe_build SOURCE_DIR PREFIX TOOLCHAIN_FILE JOBS (its steps are
# chained: the caller tests its status, which switches errexit off)
RECIPE_SOURCE_PACKAGE=libsodium
RECIPE_BINARY_PACKAGE=libsodium-dev

recipe_build() {
  local src=$1 prefix=$2 jobs=$4
  (
    cd "$src" && autoreconf -fi &&
      ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static \
        --disable-dependency-tracking CC=x86_64-w64-mingw32-gcc-posix &&
      make -j"$jobs" &&
      make install
  )
}
