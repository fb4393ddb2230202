# Reading a large question bank: time should grow linearly with the file size.
add_executable(bench_loader bench_loader.cpp)
target_link_libraries(bench_loader PRIVATE vk_bank benchmark::benchmark)

# One check of the exit password, shipped and largest accepted parameters.
add_executable(bench_secret bench_secret.cpp)
target_link_libraries(bench_secret PRIVATE vk_runtime PkgConfig::SODIUM)

# The results viewer reading 10,000 records, against plain reading and parsing.
add_executable(bench_results bench_results.cpp)
target_link_libraries(bench_results PRIVATE vk_results)
target_include_directories(bench_results PRIVATE ${PROJECT_SOURCE_DIR}/tests)
