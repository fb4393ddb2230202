# SPDX-License-Identifier: GPL-3.0-or-later
# Window tests on the offscreen platform: the program's windows built and
# driven for real, time moved forward by the tests themselves.
add_library(vk_window_fixture STATIC window_fixture.cpp window_main.cpp)
target_link_libraries(vk_window_fixture PUBLIC vk_ui vk_fakes Qt6::Test GTest::gtest)
target_compile_definitions(vk_window_fixture PUBLIC DEMO_DIR="${VIKTORIKS_HOST_DRIVE}${PROJECT_SOURCE_DIR}/examples/demo")

# add_window_test(NAME SOURCES...)
function(add_window_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vk_window_fixture)
  # Under Wine the programs of one prefix share one desktop, where a window
  # of one test program takes the activation from another's: one at a time.
  set(desktop_lock "")
  set(platform "QT_QPA_PLATFORM=offscreen")
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(desktop_lock RESOURCE_LOCK wine_desktop)
    # Wine keeps the QT_ variables of Linux from its programs and passes its
    # own WINEQT_ ones under their QT_ names instead.
    set(platform "WINEQT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "${platform}" ${desktop_lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

file(GLOB window_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_window_*.cpp)
if(WIN32)
  # Root's SIGUSR1; the journal's accounts, private mounts and POSIX
  # folders; a pupil's flock and OFD locks on the bank: Linux mechanisms.
  list(REMOVE_ITEM window_tests ${CMAKE_CURRENT_SOURCE_DIR}/test_window_stop.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_window_journal.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_window_banklock.cpp)
endif()
foreach(source ${window_tests})
  get_filename_component(name ${source} NAME_WE)
  add_window_test(${name} ${source})
endforeach()

# Start-up also covers the program's own command line.
target_compile_definitions(test_window_startup PRIVATE VIKTORIKS_APP="$<TARGET_FILE:viktoriks>")
add_dependencies(test_window_startup viktoriks)
