# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(test_secret_win32 test_secret_win32.cpp)
target_link_libraries(test_secret_win32 PRIVATE vk_runtime GTest::gtest_main)
target_compile_definitions(test_secret_win32 PRIVATE
  VIKTORIKS_PASSWD_TOOL="${VIKTORIKS_HOST_DRIVE}$<TARGET_FILE:viktoriks-passwd>")
add_dependencies(test_secret_win32 viktoriks-passwd)
gtest_discover_tests(test_secret_win32 DISCOVERY_TIMEOUT 60)
