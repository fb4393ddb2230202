# shellcheck shell=bash disable=SC2034 # the RECIPE_ variables are read by scripts/windows.sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Recipe: libjpeg-turbo from Debian's source, a static library for Windows
# (with its SIMD code, assembled by nasm).
# Called as: recipe_build SOURCE_DIR PREFIX TOOLCHAIN_FILE JOBS (its steps are
# chained: the caller tests its status, which switches errexit off)
RECIPE_SOURCE_PACKAGE=libjpeg-turbo
RECIPE_BINARY_PACKAGE=libjpeg62-turbo-dev

recipe_build() {
  local src=$1 prefix=$2 toolchain=$3 jobs=$4
  cmake -S "$src" -B "$src/build-mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DCMAKE_ASM_NASM_COMPILER=nasm &&
    cmake --build "$src/build-mingw" --parallel "$jobs" &&
    cmake --install "$src/build-mingw"
}
