# SPDX-License-Identifier: GPL-3.0-or-later
# The exit password setting and the teacher's command that sets it.
add_executable(test_secret test_secret.cpp)
target_link_libraries(test_secret PRIVATE vk_runtime GTest::gtest_main)
target_compile_definitions(test_secret PRIVATE
  VIKTORIKS_PASSWD_TOOL="$<TARGET_FILE:viktoriks-passwd>")
add_dependencies(test_secret viktoriks-passwd)
gtest_discover_tests(test_secret DISCOVERY_TIMEOUT 60)
