// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the quiz program against floors taken in the same run and prints
// one table of ratios. Every row runs its pairs interleaved (program, floor,
// program, floor, ...) and reports the median of the per-pair ratios with
// their minimum and 95th percentile.
//
//   bench_run --host BENCH_HOST --check VIKTORIKS_CHECK --demo DEMO_DIR
//             [--pairs N] [--idle SECONDS] [--check-mb MB] [--smoke]
//             [--display :N [--probe XTEST_PROBE]]
//
// With --display (an X server with a window manager, as bench/run.sh starts
// it) start-up is also measured on real windows.
//
// Exits non-zero only when a measurement cannot be taken; the figures are
// printed, never judged.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_run: %s\n", what.c_str());
    std::exit(2);
}

struct Result {
    double ms = 0;                        // from spawn to "ready" (or to exit when there is none)
    double wallMs = 0;                    // from spawn to exit
    double peakMb = 0;                    // peak resident set of the child
    std::map<std::string, double> values; // "name value" lines it printed
};

// Runs argv in dir with stdout to a pipe (or to /dev/null when `quiet`).
Result run(const std::vector<std::string>& argv, const fs::path& dir, bool quiet = false,
           const std::string& input = {}) {
    int out[2];
    if (pipe(out) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        fail("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Result result;
    std::string text;
    char buffer[4096];
    bool ready = false;
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (!ready && text.find("ready ") != std::string::npos &&
            text.find('\n') != std::string::npos) {
            ready = true;
            result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) fail("wait");
    result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ready) result.ms = result.wallMs;
    result.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // The checker ends with 1 or 3 when its report names errors or faults
    // (the long-line banks have texts that do not fit): a report all the same.
    const bool checker = argv.front().ends_with("viktoriks-check");
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 && !(checker && (code == 1 || code == 3))) {
        std::string line;
        for (const std::string& a : argv)
            line += a + ' ';
        fail("failed (status " + std::to_string(status) + "): " + line);
    }
    std::istringstream lines(text);
    std::string name;
    double value = 0;
    while (lines >> name >> value)
        result.values[name] = value;
    return result;
}

// A figure the child printed; a missing one means the measurement failed.
double value(const Result& result, const std::string& name) {
    const auto it = result.values.find(name);
    if (it == result.values.end()) fail("no \"" + name + "\" figure was printed");
    return it->second;
}

struct Stats {
    double a = 0, b = 0, median = 0, min = 0, p95 = 0;
};

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const std::size_t i =
        static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

Stats stats(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return {quantile(a, 0.5), quantile(b, 0.5), quantile(ratios, 0.5),
            *std::min_element(ratios.begin(), ratios.end()), quantile(ratios, 0.95)};
}

void row(const char* what, const char* floor, const char* unit, const Stats& s) {
    std::printf("| %-46s | %9.2f %-2s | %-36s %9.2f %-2s | %5.2f | %5.2f | %5.2f |\n", what, s.a,
                unit, floor, s.b, unit, s.median, s.min, s.p95);
    std::fflush(stdout);
}

// --- question banks -------------------------------------------------------------

// A Windows-1251 word of Cyrillic letters (0xE0 .. 0xFF) of 2 to 9 letters.
std::string word(std::mt19937& random) {
    std::string w(2 + random() % 8, ' ');
    for (char& c : w)
        c = static_cast<char>(0xE0 + random() % 32);
    return w;
}

std::string line(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length)
        text += word(random) + ' ';
    text.resize(length);
    return text;
}

// A bank of `count` questions of four answers, each text `length` bytes.
void writeBank(const fs::path& file, int count, std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::ofstream out(file, std::ios::binary);
    out << count << "\r\n";
    for (int q = 0; q < count; ++q) {
        out << line(random, length) << "\r\n4\r\n";
        for (int a = 0; a < 4; ++a)
            out << line(random, length) << "\r\n";
        out << "\r\n";
    }
    if (!out) fail("cannot write " + file.string());
}

fs::path withPictures(const fs::path& root, const char* name, const fs::path& demo) {
    fs::path dir = root / name;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(demo))
        if (entry.path().extension() == ".jpg")
            fs::copy_file(entry.path(), dir / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    return dir;
}

std::string arg(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    if (!fallback) fail(std::string("missing ") + name);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
    const std::string host = fs::absolute(arg(argc, argv, "--host", nullptr));
    const std::string check = fs::absolute(arg(argc, argv, "--check", nullptr));
    const fs::path demo = fs::absolute(arg(argc, argv, "--demo", nullptr));
    const int pairs = std::stoi(arg(argc, argv, "--pairs", smoke ? "3" : "11"));
    const int idleSeconds = std::stoi(arg(argc, argv, "--idle", smoke ? "2" : "60"));
    const int checkMb = std::stoi(arg(argc, argv, "--check-mb", smoke ? "4" : "80"));
    const int answers = smoke ? 20 : 98;

    char pattern[] = "/tmp/viktoriks-bench-XXXXXX";
    if (!mkdtemp(pattern)) fail("mkdtemp");
    const fs::path root = pattern;
    const fs::path demoDir = withPictures(root, "demo", demo);
    fs::copy_file(demo / "Tests.dat", demoDir / "Tests.dat");
    const fs::path manyDir = withPictures(root, "many", demo);
    writeBank(manyDir / "Tests.dat", 99, 60, 1);
    const fs::path longDir = withPictures(root, "long", demo);
    writeBank(longDir / "Tests.dat", 99, std::size_t{64} * 1024, 2);
    // The checker's bank: 99 questions of lines of 168 KB make about 80 MB.
    const fs::path checkFile = root / "Check.dat";
    writeBank(checkFile, 99, static_cast<std::size_t>(checkMb) * 1024 * 1024 / 495, 3);
    const double checkFileMb = static_cast<double>(fs::file_size(checkFile)) / (1024.0 * 1024.0);

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::printf("%d pairs per row, run interleaved; ratio = program / floor, per pair "
                "(median, min, p95)\n\n",
                pairs);
    std::printf("| %-46s | %12s | %-49s | %5s | %5s | %5s |\n", "What", "Viktoriks", "Floor",
                "Ratio", "min", "p95");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(14, '-').c_str(),
                std::string(51, '-').c_str(), std::string(7, '-').c_str(),
                std::string(7, '-').c_str(), std::string(7, '-').c_str());

    // Start-up and peak memory: the demo against the bare window.
    {
        std::vector<double> a, b, ma, mb;
        for (int i = 0; i < pairs; ++i) {
            const Result q = run({host, "quiz", "start"}, demoDir);
            const Result f = run({host, "floor", "start"}, demoDir);
            a.push_back(q.ms);
            b.push_back(f.ms);
            ma.push_back(value(q, "ready") / 1024.0);
            mb.push_back(value(f, "ready") / 1024.0);
        }
        row("start -> first question painted, offscreen", "bare Qt window with a label", "ms",
            stats(a, b));
        Stats m = stats(ma, mb);
        row("peak memory at first paint (demo)", "bare Qt window with a label", "MB", m);
        std::vector<double> over;
        for (std::size_t i = 0; i < ma.size(); ++i)
            over.push_back(ma[i] - mb[i]);
        std::printf("|   of which above the floor: %.2f MB (median of pairs)\n",
                    quantile(over, 0.5));
    }
    // Start-up on real windows.
    // The program and the floor label, paired, in one mode of the host that
    // prints "press" and "release" times: two rows of the table.
    const auto pressAndRelease = [&](const std::vector<std::string>& mode, const char* pressRow,
                                     const char* releaseRow) {
        std::vector<double> pa, pb, ra, rb;
        for (int i = 0; i < pairs; ++i) {
            std::vector<std::string> quiz{host, "quiz"}, floor{host, "floor"};
            quiz.insert(quiz.end(), mode.begin(), mode.end());
            floor.insert(floor.end(), mode.begin(), mode.end());
            const Result q = run(quiz, manyDir);
            const Result f = run(floor, manyDir);
            pa.push_back(value(q, "press"));
            pb.push_back(value(f, "press"));
            ra.push_back(value(q, "release"));
            rb.push_back(value(f, "release"));
        }
        row(pressRow, "a Qt label swapping pixmaps", "ms", stats(pa, pb));
        row(releaseRow, "a Qt label swapping pixmaps", "ms", stats(ra, rb));
    };
    if (const std::string display = arg(argc, argv, "--display", ""); !display.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<double> a, b;
        for (int i = 0; i < pairs; ++i) {
            a.push_back(run({host, "quiz", "start"}, demoDir).ms);
            b.push_back(run({host, "floor", "start"}, demoDir).ms);
        }
        row("start -> first question painted, Xvfb + WM", "bare Qt window with a label", "ms",
            stats(a, b));
        const std::string probe = arg(argc, argv, "--probe", "");
        if (!probe.empty()) {
            const std::string presses = smoke ? "5" : "30";
            pressAndRelease({"xprobe", presses, probe}, "press -> pressed look on screen (XTest)",
                            "release that answers -> released look (XTest)");
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
    }
    // Answering: 99 short questions against a label swapping two pictures.
    pressAndRelease({"answer", std::to_string(answers)}, "press -> pressed look painted, offscreen",
                    "release that answers -> released look");
    // Long texts: 99 questions of 64 KB lines against the demo.
    {
        std::vector<double> a, b, ra, rb, ma, mb;
        for (int i = 0; i < pairs; ++i) {
            const Result l = run({host, "quiz", "start"}, longDir);
            const Result d = run({host, "quiz", "start"}, demoDir);
            a.push_back(l.ms);
            b.push_back(d.ms);
            const Result la = run({host, "quiz", "answer", std::to_string(answers)}, longDir);
            const Result da = run({host, "quiz", "answer", std::to_string(answers)}, manyDir);
            ra.push_back(value(la, "release"));
            rb.push_back(value(da, "release"));
        }
        row("first paint, 99 questions of 64 KB lines", "the demo", "ms", stats(a, b));
        row("release that answers, 64 KB lines", "99 short questions", "ms", stats(ra, rb));
    }
    // Idle CPU: all pairs side by side at once, each over the whole interval.
    {
        std::vector<double> a, b;
        // One waiting runner per process, so that the interval is spent once.
        std::vector<pid_t> waiters;
        std::vector<fs::path> outputs;
        for (int i = 0; i < 2 * pairs; ++i) {
            const fs::path output = root / ("idle" + std::to_string(i));
            outputs.push_back(output);
            const pid_t pid = fork();
            if (pid < 0) fail("fork");
            if (pid == 0) {
                const Result r =
                    run({host, i % 2 ? "floor" : "quiz", "idle", std::to_string(idleSeconds)},
                        i % 2 ? manyDir : demoDir);
                std::ofstream(output) << value(r, "cpu") << '\n';
                std::_Exit(0);
            }
            waiters.push_back(pid);
        }
        for (pid_t pid : waiters) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("idle run failed");
        }
        for (int i = 0; i < 2 * pairs; ++i) {
            double cpu = 0;
            std::ifstream(outputs[static_cast<std::size_t>(i)]) >> cpu;
            (i % 2 ? b : a).push_back(cpu);
        }
        char what[64];
        std::snprintf(what, sizeof what, "idle CPU over %d s while the clock ticks", idleSeconds);
        row(what, "the bare window's clock", "ms", stats(a, b));
    }
    // The checker against iconv of the same file.
    {
        std::vector<double> a, b, ja, ma, mb;
        for (int i = 0; i < pairs; ++i) {
            const Result c = run({check, checkFile.string()}, root, true);
            const Result j = run({check, "--json", checkFile.string()}, root, true);
            const Result v = run(
                {"/usr/bin/iconv", "-f", "cp1251", "-t", "utf-8", checkFile.string()}, root, true);
            a.push_back(c.wallMs);
            ja.push_back(j.wallMs);
            b.push_back(v.wallMs);
            ma.push_back(c.peakMb);
            mb.push_back(v.peakMb);
        }
        char what[64];
        std::snprintf(what, sizeof what, "viktoriks-check, %.0f MB bank", checkFileMb);
        row(what, "iconv -f cp1251 -t utf-8", "ms", stats(a, b));
        row("viktoriks-check --json", "iconv -f cp1251 -t utf-8", "ms", stats(ja, b));
        row("viktoriks-check peak memory", "iconv -f cp1251 -t utf-8", "MB", stats(ma, mb));
        std::printf("|   checker peak memory against the file: %.2f MB for a %.2f MB file "
                    "(goal: at most %.2f MB)\n\n",
                    quantile(ma, 0.5), checkFileMb, 1.3 * checkFileMb + 30);
    }
    fs::remove_all(root);
    return 0;
}
