# Run-time pieces, the question bank loader and the bank checker: no display.
# Every test makes its own temporary folder, so none depends on where ctest runs.

# Stand-ins the tests put in place of the system's pieces.
add_library(vk_fakes STATIC fakes/manual_clock.cpp)
target_link_libraries(vk_fakes PUBLIC vk_runtime)

add_executable(test_runtime test_runtime.cpp)
target_link_libraries(test_runtime PRIVATE vk_runtime GTest::gmock GTest::gtest_main)
gtest_discover_tests(test_runtime)

add_executable(test_bank test_bank.cpp)
target_link_libraries(test_bank PRIVATE vk_bank GTest::gmock GTest::gtest_main)
gtest_discover_tests(test_bank)

add_executable(test_check test_check.cpp)
target_link_libraries(test_check PRIVATE vk_runtime GTest::gtest_main)
target_compile_definitions(test_check PRIVATE
  VIKTORIKS_CHECK="${VIKTORIKS_HOST_DRIVE}$<TARGET_FILE:viktoriks-check>"
  DEMO_BANK="${VIKTORIKS_HOST_DRIVE}${PROJECT_SOURCE_DIR}/examples/demo/Tests.dat")
add_dependencies(test_check viktoriks-check)
gtest_discover_tests(test_check)

# The course of a quiz on a fake window: no display, no widgets.
add_executable(test_quiz test_quiz.cpp)
target_link_libraries(test_quiz PRIVATE vk_quiz vk_fakes GTest::gtest_main)
target_compile_definitions(test_quiz PRIVATE GUIDE_FILE="${PROJECT_SOURCE_DIR}/docs/guide.md")
gtest_discover_tests(test_quiz)
