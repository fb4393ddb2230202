# shellcheck shell=bash disable=SC2034 # the RECIPE_ variables are read by scripts/windows.sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Recipe: Qt 6 (Core, Gui, Widgets, Test and the Windows and offscreen platform
# plugins) cross-built for Windows from Debian's qt6-base source, the same
# version as the host Qt, whose moc, uic and rcc the cross build uses.
# Everything the quiz, its tools and tests do not use is left out (the JPEG
# plugin stays: the tests write their pictures through it).
# Called as: recipe_build SOURCE_DIR PREFIX TOOLCHAIN_FILE JOBS (its steps are
# chained: the caller tests its status, which switches errexit off)
RECIPE_SOURCE_PACKAGE=qt6-base
RECIPE_BINARY_PACKAGE=qt6-base-dev

recipe_build() {
  local src=$1 prefix=$2 toolchain=$3 jobs=$4
  local build=$src/build-mingw host_cmake
  # Debian keeps the host Qt's CMake files under the multiarch folder.
  host_cmake=$(dirname "$(dpkg-query -L qt6-base-dev | grep -m1 '/cmake/Qt6HostInfo$')")
  rm -rf "$build" && mkdir -p "$build" || return
  (
    cd "$build" &&
      "$src/configure" -prefix "$prefix" \
      -xplatform win32-g++ -qt-host-path /usr -release -shared -optimize-size \
      -no-icu -no-opengl -no-dbus -no-vulkan -no-feature-tabletevent \
      -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
      -no-feature-network -no-feature-sql -no-feature-printsupport \
      -no-feature-concurrent -no-feature-xml \
      -no-feature-gif \
      -nomake examples -nomake tests -nomake benchmarks \
      -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
      -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" &&
      cmake --build . --parallel "$jobs" &&
      cmake --install .
  )
}
