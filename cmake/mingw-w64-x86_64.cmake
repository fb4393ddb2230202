# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# variant: Qt and our code use std::thread and std::mutex). Programs built for
# the target run under Wine when a build step or a test needs them.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=<Qt;libs> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VIKTORIKS_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VIKTORIKS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIKTORIKS_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VIKTORIKS_MINGW}-windres)
set(CMAKE_AR ${VIKTORIKS_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VIKTORIKS_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${VIKTORIKS_MINGW}-strip CACHE FILEPATH "")

# Headers and libraries come from the mingw sysroot and from the prefixes
# given in CMAKE_PREFIX_PATH; build tools (moc, uic, rcc) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VIKTORIKS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefixes themselves count as roots too, so that find_package finds them.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VIKTORIKS_WINE NAMES wine)
  if(VIKTORIKS_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VIKTORIKS_WINE})
  endif()
endif()
