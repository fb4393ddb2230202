# Reading a large question bank: time should grow linearly with the file size.
add_executable(bench_loader bench_loader.cpp)
target_link_libraries(bench_loader PRIVATE vk_bank benchmark::benchmark)
