# shellcheck shell=bash disable=SC2034 # the RECIPE_ variables are read by scripts/windows.sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Recipe: GoogleTest and GoogleMock for Windows, static, from the source that
# Debian's libgtest-dev installs under /usr/src.
# Called as: recipe_build SOURCE_DIR PREFIX TOOLCHAIN_FILE JOBS (its steps are
# chained: the caller tests its status, which switches errexit off)
RECIPE_SOURCE_PACKAGE=-
RECIPE_SOURCE_DIR=/usr/src/googletest
RECIPE_BINARY_PACKAGE=libgtest-dev

recipe_build() {
  local src=$1 prefix=$2 toolchain=$3 jobs=$4
  cmake -S "$src" -B "$src/build-mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF &&
    cmake --build "$src/build-mingw" --parallel "$jobs" &&
    cmake --install "$src/build-mingw"
}
