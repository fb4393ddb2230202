// ReadTests on generated banks of 99 questions with ever longer lines, and on
// one question with a single very long line: the time per byte should stay
// flat as the file grows (apart from the step where the texts stop fitting in
// the processor's caches).

#include "quiz/bank.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct BankFile {
    fs::path dir;
    std::string path;
    std::size_t bytes = 0;

    explicit BankFile(const std::string& content) {
        std::string tmpl = (fs::temp_directory_path() / "viktoriks-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        path = (dir / "Tests.dat").string();
        std::ofstream(path, std::ios::binary) << content;
        bytes = content.size();
    }
    ~BankFile() { fs::remove_all(dir); }
};

// 99 questions of four answers, every text line lineLength bytes long.
std::string manyLongLines(std::size_t lineLength) {
    const std::string text(lineLength, '\xE0');
    std::string s = "99\r\n";
    for (int i = 0; i < 99; ++i)
        s += text + "\r\n4\r\n" + text + "\r\n" + text + "\r\n" + text + "\r\n" + text + "\r\n\r\n";
    return s;
}

// One question whose text is a single line of lineLength bytes.
std::string oneHugeLine(std::size_t lineLength) {
    return "1\r\n" + std::string(lineLength, 'a') + "\r\n2\r\nx\r\ny\r\n\r\n";
}

void run(benchmark::State& state, const std::string& content) {
    const BankFile file(content);
    TestBank bank;
    for (auto _ : state) {
        ClearTests(bank);
        ReadTests(bank, file.path);
        benchmark::DoNotOptimize(bank.Tests[1].Question.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
    state.SetComplexityN(static_cast<std::int64_t>(file.bytes));
}

void BM_ManyLongLines(benchmark::State& state) {
    run(state, manyLongLines(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ManyLongLines)->RangeMultiplier(4)->Range(256, 16 << 10)->Complexity(benchmark::oN);

void BM_OneHugeLine(benchmark::State& state) {
    run(state, oneHugeLine(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OneHugeLine)->RangeMultiplier(4)->Range(64 << 10, 64 << 20)->Complexity(benchmark::oN);

} // namespace
