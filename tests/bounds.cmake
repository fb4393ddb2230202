# Bounds on hostile input: over-long lines of a bank, oversized pictures.
add_executable(test_bounds test_bounds.cpp)
target_link_libraries(test_bounds PRIVATE vk_bank GTest::gtest_main)
gtest_discover_tests(test_bounds)

if(NOT VIKTORIKS_CORE_ONLY)
  # test_window_bounds is made by windows.cmake; it writes its pictures with libjpeg.
  target_link_libraries(test_window_bounds PRIVATE JPEG::JPEG)
endif()

if(NOT VIKTORIKS_CORE_ONLY AND NOT WIN32)
  # A short soak of the real window (bench/soak.sh runs the long one):
  # memory, descriptors and threads over 500 press/release cycles.
  set(soak_rss_check 1)
  if(VIKTORIKS_SANITIZE)
    set(soak_rss_check 0)
  endif()
  add_test(NAME soak_short
    COMMAND bash ${PROJECT_SOURCE_DIR}/bench/soak.sh $<TARGET_FILE:viktoriks>
            ${PROJECT_SOURCE_DIR}/examples/demo 500 10)
  set_tests_properties(soak_short PROPERTIES
    TIMEOUT 300
    LABELS "soak;x11"
    ENVIRONMENT "VIKTORIKS_X11_TIME_SCALE=${x11_time_scale};VIKTORIKS_SOAK_RSS_CHECK=${soak_rss_check}")
endif()
