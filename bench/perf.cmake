# The performance runner and the processes it measures (bench/run.sh runs the
# full set; the smoke run below only makes sure every measurement can be taken).
if(VIKTORIKS_CORE_ONLY)
  return()
endif()
add_executable(bench_host bench_host.cpp)
target_link_libraries(bench_host PRIVATE vk_ui)
add_executable(bench_run bench_run.cpp)
# The checker's floor: a table converter from Windows-1251 to UTF-8.
add_executable(bench_table bench_table.cpp)
find_package(X11 COMPONENTS Xtst)
if(X11_Xtst_FOUND)
  add_executable(xtest_probe xtest_probe.c)
  target_link_libraries(xtest_probe PRIVATE X11::X11 X11::Xtst)
endif()

add_test(NAME bench_smoke
  COMMAND bench_run --smoke --host $<TARGET_FILE:bench_host>
          --check $<TARGET_FILE:viktoriks-check> --table $<TARGET_FILE:bench_table>
          --demo ${PROJECT_SOURCE_DIR}/examples/demo)
set_tests_properties(bench_smoke PROPERTIES LABELS bench TIMEOUT 120)
