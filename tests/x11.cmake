# SPDX-License-Identifier: GPL-3.0-or-later
# Real windows: each script starts an Xvfb server of its own, a window
# manager (openbox, or metacity where the title bar matters) and the program
# in a temporary quiz folder, and drives it with xdotool and wmctrl the way a
# person would. The tools come with ./test.sh; a missing one fails the test.

# A tiny session manager for the log-off test.
pkg_check_modules(XSMP REQUIRED IMPORTED_TARGET sm ice)
add_executable(viktoriks-test-sm x11/sessionmanager.c)
target_link_libraries(viktoriks-test-sm PRIVATE PkgConfig::XSMP)
set_target_properties(viktoriks-test-sm PROPERTIES AUTOMOC OFF AUTORCC OFF)

# Reads a title bar's caption, or the exit dialog's prompt line, from a screenshot.
add_executable(viktoriks-test-caption x11/caption.cpp)
target_link_libraries(viktoriks-test-caption PRIVATE vk_ui)

# Switches the keyboard layout (the XKB group).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(viktoriks-test-xkb-group x11/xkbgroup.c)
target_link_libraries(viktoriks-test-xkb-group PRIVATE PkgConfig::X11)
set_target_properties(viktoriks-test-xkb-group PROPERTIES AUTOMOC OFF AUTORCC OFF)

# Another program's window raising itself over the quiz, and the window
# manager's keyboard move, as the window-manager tests need them.
pkg_check_modules(XCB_TOOL REQUIRED IMPORTED_TARGET xcb)
add_executable(viktoriks-test-xtool x11/xtool.c)
target_link_libraries(viktoriks-test-xtool PRIVATE PkgConfig::XCB_TOOL)
set_target_properties(viktoriks-test-xtool PROPERTIES AUTOMOC OFF AUTORCC OFF)

# The sanitizer build runs several times slower: longer deadlines.
set(x11_time_scale 1)
if(VIKTORIKS_SANITIZE)
  set(x11_time_scale 4)
endif()

# add_x11_test(NAME SCRIPT ARGS...)
function(add_x11_test name script)
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/x11/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 120
    LABELS x11
    ENVIRONMENT "VIKTORIKS_X11_TIME_SCALE=${x11_time_scale};VIKTORIKS_CAPTION_TOOL=$<TARGET_FILE:viktoriks-test-caption>;VIKTORIKS_XTOOL=$<TARGET_FILE:viktoriks-test-xtool>")
endfunction()

set(program $<TARGET_FILE:viktoriks>)
set(demo ${PROJECT_SOURCE_DIR}/examples/demo)
add_x11_test(x11_startup_openbox startup.sh openbox ${program} ${demo})
add_x11_test(x11_startup_metacity startup.sh metacity ${program} ${demo})
add_x11_test(x11_answers answers.sh ${program} ${demo})
add_x11_test(x11_exit exit.sh ${program} ${demo})
add_x11_test(x11_exit_retype retype.sh ${program} ${demo})
add_x11_test(x11_exit_own_password exit.sh ${program} ${demo} $<TARGET_FILE:viktoriks-passwd>)
add_x11_test(x11_logoff logoff.sh ${program} ${demo} $<TARGET_FILE:viktoriks-test-sm>)
add_x11_test(x11_lock lock.sh ${program} ${demo})
add_x11_test(x11_lock_damaged_setting lock.sh ${program} ${demo} damaged)
add_x11_test(x11_env env.sh ${program} ${demo})
# Wayland desktops: the box at start where the quiz cannot be kept on top
# (weston, sway), none under mutter.
# weston is left out: under its X window manager the keyboard reaches the
# start-up box only now and then, so a run there cannot tell a fault from
# chance (tests/x11/wayland.sh still takes it by hand).
foreach(compositor sway mutter)
  add_x11_test(x11_wayland_${compositor} wayland.sh ${compositor} ${program} ${demo})
endforeach()
add_x11_test(x11_keyboard keyboard.sh ${program} ${demo} $<TARGET_FILE:viktoriks-test-xkb-group>)

# The quiz, its error boxes and the window manager's keys and menus under
# each window manager of school desktops: a row a manager in each script.
foreach(wm metacity marco xfwm4 openbox icewm fluxbox mutter kwin_x11)
  add_x11_test(x11_wm_${wm} wm.sh ${wm} ${program} ${demo})
  add_x11_test(x11_errorbox_${wm} errorbox.sh ${wm} ${program} ${demo})
  add_x11_test(x11_wmkeys_${wm} wmkeys.sh ${wm} ${program} ${demo})
endforeach()

# A class of 25 with the results journal on, ended by "viktoriks-lesson stop";
# the class report drawn by headless Chromium.
add_x11_test(x11_journal journal.sh ${program} ${demo} ${CMAKE_BINARY_DIR}/viktoriks-lesson
  $<TARGET_FILE:viktoriks-results>)
set_tests_properties(x11_journal PROPERTIES TIMEOUT 300)
