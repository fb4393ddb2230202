# The teacher's kit: making banks, checking quiz folders, previewing screens.

add_executable(test_make test_make.cpp)
target_link_libraries(test_make PRIVATE vk_kit GTest::gtest_main)
target_compile_definitions(test_make PRIVATE
  VIKTORIKS_MAKE="${VIKTORIKS_HOST_DRIVE}$<TARGET_FILE:viktoriks-make>"
  VIKTORIKS_CHECK="${VIKTORIKS_HOST_DRIVE}$<TARGET_FILE:viktoriks-check>"
  DEMO_BANK="${VIKTORIKS_HOST_DRIVE}${PROJECT_SOURCE_DIR}/examples/demo/Tests.dat"
  KIT_DATA="${VIKTORIKS_HOST_DRIVE}${CMAKE_CURRENT_SOURCE_DIR}/data/kit")
add_dependencies(test_make viktoriks-make viktoriks-check)
gtest_discover_tests(test_make)

# The manual pages against each tool's --help.
add_executable(test_manpages test_manpages.cpp)
target_link_libraries(test_manpages PRIVATE Qt6::Core GTest::gtest_main)
target_compile_definitions(test_manpages PRIVATE
  VIKTORIKS_MAKE="$<TARGET_FILE:viktoriks-make>"
  VIKTORIKS_CHECK="$<TARGET_FILE:viktoriks-check>"
  VIKTORIKS_PASSWD="$<TARGET_FILE:viktoriks-passwd>"
  $<$<TARGET_EXISTS:viktoriks-preview>:VIKTORIKS_PREVIEW="$<TARGET_FILE:viktoriks-preview>">
  MAN_DIR="${PROJECT_SOURCE_DIR}/packaging/man")
add_dependencies(test_manpages viktoriks-make viktoriks-check viktoriks-passwd)
gtest_discover_tests(test_manpages)

if(VIKTORIKS_CORE_ONLY)
  # The checker is built without the windows: no pictures, no text measure.
  target_compile_definitions(test_check PRIVATE VIKTORIKS_CHECK_WITHOUT_WINDOWS)
  return()
endif()

add_window_test(test_preview test_preview.cpp)
target_link_libraries(test_preview PRIVATE vk_kit_windows)
target_compile_definitions(test_preview PRIVATE
  VIKTORIKS_PREVIEW="${VIKTORIKS_HOST_DRIVE}$<TARGET_FILE:viktoriks-preview>")
add_dependencies(test_preview viktoriks-preview)

# Pictures of a quiz folder: the checker's judgement and --pictures.
add_window_test(test_pictures test_pictures.cpp)
target_link_libraries(test_pictures PRIVATE vk_kit_windows)
target_compile_definitions(test_pictures PRIVATE
  VIKTORIKS_MAKE="$<TARGET_FILE:viktoriks-make>"
  VIKTORIKS_CHECK="$<TARGET_FILE:viktoriks-check>"
  DEMO_BANK="${PROJECT_SOURCE_DIR}/examples/demo/Tests.dat")
add_dependencies(test_pictures viktoriks-make viktoriks-check)
