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
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(desktop_lock RESOURCE_LOCK wine_desktop)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${desktop_lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

file(GLOB window_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_window_*.cpp)
foreach(source ${window_tests})
  get_filename_component(name ${source} NAME_WE)
  add_window_test(${name} ${source})
endforeach()

# Start-up also covers the program's own command line.
target_compile_definitions(test_window_startup PRIVATE VIKTORIKS_APP="$<TARGET_FILE:viktoriks>")
add_dependencies(test_window_startup viktoriks)
