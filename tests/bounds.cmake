# Bounds on hostile input: over-long lines of a bank, oversized pictures.
add_executable(test_bounds test_bounds.cpp)
target_link_libraries(test_bounds PRIVATE vk_bank GTest::gtest_main)
gtest_discover_tests(test_bounds)

if(NOT VIKTORIKS_CORE_ONLY)
  # test_window_bounds is made by windows.cmake; it writes its pictures with libjpeg.
  target_link_libraries(test_window_bounds PRIVATE JPEG::JPEG)
endif()
