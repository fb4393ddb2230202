// SPDX-License-Identifier: GPL-3.0-or-later
// ReadTests on generated banks that double in size: 99 questions with ever
// longer lines, and one question whose text is a single line growing up to the
// reader's 1 MiB bound. Reading should stay linear: each doubling of the file
// should at most double the time. After the usual table, the program prints
// for each case the time per byte of every size as a ratio to the smallest
// size of the same case (the floor, measured in the same run), and the ratio
// of each size's time to the time of half that size. One more case reads the
// 32 MB bank of the runner's start with long texts. The single long line has a
// floor of its own: the same file read in 256 KiB blocks and appended to one
// string by plain system calls, for the growth the machine itself shows when
// the text outgrows its caches. Every run but the first
// reads into memory the run before freed: a process's first read also pays
// the system for the fresh pages of its texts, which bench_run's start rows
// include.

#include "quiz/bank.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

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
    for (int i = 0; i < 99; ++i) {
        s += text;
        s += "\r\n4\r\n";
        for (int k = 0; k < 4; ++k) {
            s += text;
            s += "\r\n";
        }
        s += "\r\n";
    }
    return s;
}

// One question whose text is a single line of lineLength bytes.
std::string oneLongLine(std::size_t lineLength) {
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
    state.counters["file_bytes"] = static_cast<double>(file.bytes);
}

void BM_ManyLongLines(benchmark::State& state) {
    run(state, manyLongLines(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ManyLongLines)->RangeMultiplier(2)->Range(256, 8 << 10);

// The bank of the runner's start with long texts (bench_run.cpp): 99
// questions of four answers, every text 64 KiB of Cyrillic words, 32 MB in all.
std::string wordBank() {
    std::mt19937 random(2);
    const auto text = [&random] {
        std::string line;
        while (line.size() < std::size_t{64} * 1024) {
            for (std::size_t n = 2 + random() % 8; n > 0; --n)
                line += static_cast<char>(0xE0 + random() % 32);
            line += ' ';
        }
        line.resize(std::size_t{64} * 1024);
        return line;
    };
    std::string s = "99\r\n";
    for (int i = 0; i < 99; ++i) {
        s += text() + "\r\n4\r\n";
        for (int k = 0; k < 4; ++k)
            s += text() + "\r\n";
        s += "\r\n";
    }
    return s;
}

void BM_WordBank(benchmark::State& state) {
    run(state, wordBank());
}
BENCHMARK(BM_WordBank)->Unit(benchmark::kMillisecond);

// Up to the longest line the reader takes.
void BM_OneLongLine(benchmark::State& state) {
    run(state, oneLongLine(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OneLongLine)->RangeMultiplier(2)->Range(32 << 10, vcl::MaxLineLength);

// The floor of the single long line.
void BM_PlainRead(benchmark::State& state) {
    const BankFile file(oneLongLine(static_cast<std::size_t>(state.range(0))));
    std::vector<char> block(std::size_t{256} << 10);
    for (auto _ : state) {
        std::string text;
        const int fd = ::open(file.path.c_str(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("cannot open the bank");
            break;
        }
        for (ssize_t got = 0; (got = ::read(fd, block.data(), block.size())) > 0;)
            text.append(block.data(), static_cast<std::size_t>(got));
        ::close(fd);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
    state.counters["file_bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(BM_PlainRead)->RangeMultiplier(2)->Range(32 << 10, vcl::MaxLineLength);

// Collects the median time of every size (or the single run's time) per case.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = r.run_name.function_name;
            const auto bytes = r.counters.find("file_bytes");
            if (bytes == r.counters.end()) continue;
            Point& p = cases_[name][static_cast<long>(bytes->second.value)];
            if (median || !p.median) p = {r.GetAdjustedRealTime(), median};
        }
    }

    void Print() const {
        for (const auto& [name, sizes] : cases_) {
            std::printf("\n%s: time per byte against the smallest file, time against half the "
                        "file\n",
                        name.c_str());
            const auto floor = sizes.begin();
            double previous = 0;
            for (const auto& [bytes, point] : sizes) {
                const double perByte = point.time / static_cast<double>(bytes);
                const double floorPerByte = floor->second.time / static_cast<double>(floor->first);
                std::printf("  %10ld bytes  %6.2f x floor per byte", bytes, perByte / floorPerByte);
                if (previous > 0) std::printf("  %5.2f x half", point.time / previous);
                std::printf("\n");
                previous = point.time;
            }
        }
        const auto loader = cases_.find("BM_OneLongLine");
        const auto plain = cases_.find("BM_PlainRead");
        if (loader == cases_.end() || plain == cases_.end()) return;
        std::printf("\nBM_OneLongLine against BM_PlainRead: the loader's time against half the "
                    "file, divided by the floor's\n");
        double previous = 0, previousFloor = 0;
        for (const auto& [bytes, point] : loader->second) {
            const auto floor = plain->second.find(bytes);
            if (floor == plain->second.end()) continue;
            if (previous > 0)
                std::printf("  %10ld bytes  %5.2f x half, floor %5.2f x half: %5.2f\n", bytes,
                            point.time / previous, floor->second.time / previousFloor,
                            (point.time / previous) / (floor->second.time / previousFloor));
            previous = point.time;
            previousFloor = floor->second.time;
        }
    }

private:
    struct Point {
        double time = 0;
        bool median = false;
    };
    std::map<std::string, std::map<long, Point>> cases_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    benchmark::Shutdown();
    return 0;
}
