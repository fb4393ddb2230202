# The class's results: the viewer on a generated class (its report drawn by
# headless Chromium), needing the PDF printer of a full build.
if(VIKTORIKS_CORE_ONLY)
  return()
endif()
add_executable(test_results test_results.cpp)
target_link_libraries(test_results PRIVATE vk_journal Qt6::Gui GTest::gtest_main)
target_compile_definitions(test_results PRIVATE VIKTORIKS_RESULTS="$<TARGET_FILE:viktoriks-results>")
add_dependencies(test_results viktoriks-results)
gtest_discover_tests(test_results PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
