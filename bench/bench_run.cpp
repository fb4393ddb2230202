// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the quiz program against floors taken in the same run and prints
// one table of ratios. Every row runs its rounds interleaved (program, floor,
// floor, program, ...: the order is reversed every other round) and reports
// the median of the per-round ratios of the program to its fair floor (a
// plain Qt program or tool doing the same visible work) with their minimum
// and 95th percentile, the goal for the row, and, where one tells something,
// the ratio to an older or simpler floor.
//
//   bench_run --host BENCH_HOST --check VIKTORIKS_CHECK --table BENCH_TABLE
//             --demo DEMO_DIR [--pairs N] [--start-pairs N] [--idle SECONDS]
//             [--settle SECONDS] [--check-mb MB] [--rows GROUP,...]
//             [--smoke] [--display :N [--probe XTEST_PROBE]]
//
// GROUP is start, answer, idle, long, loader or check (all by default).
//
// A start-up takes a tenth of a second, and the machine's other work moves
// one of them by as much as the goal's margin: the start-up rows run four
// times as many rounds as the others (--start-pairs), each start on a quiet
// screen (a pause first, in which the X server and the window manager finish
// with the window of the start before).
//
// With --display (an X server with a window manager, as bench/run.sh starts
// it) start-up, idle time and answering are also measured on real windows.
//
// Peak memory is the measured process's own: its VmHWM, read from
// /proc/PID/status when it has finished and is about to exit (the runner
// traces it for that one stop), or printed by the process itself at its
// first paint.
//
// Exits non-zero only when a measurement cannot be taken; the figures are
// printed, never judged.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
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
    double ms = 0;     // from start to "ready" (or to the end when there is none)
    double wallMs = 0; // from start to the end of its work (its exit begun)
    double peakMb = 0; // the process's VmHWM as it exits
    std::map<std::string, double> values; // "name value" lines it printed
};

// VmHWM of a process, in MB; -1 when it cannot be read.
double peakOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// Runs argv in dir with stdout to a pipe (or to /dev/null when `quiet`) and
// stdin from `input`. The child is traced only to be stopped at its exit,
// where its own peak memory is read.
Result run(const std::vector<std::string>& argv, const fs::path& dir, bool quiet = false,
           const std::string& input = {}) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int sink = quiet ? open("/dev/null", O_WRONLY) : out[1];
        if (sink < 0 || dup2(sink, 1) < 0) _exit(127);
        if (!input.empty()) {
            const int in = open(input.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(127);
        }
        if (chdir(dir.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
        execve(args[0], args.data(), environ);
        _exit(127);
    }
    close(out[1]);
    Result result;
    std::string text;
    bool ready = false;
    // The output is read beside the tracing, which must stay on this thread.
    std::thread reader([&] {
        char buffer[4096];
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
    });
    int status = 0;
    bool execed = false, ended = false;
    for (;;) {
        if (waitpid(pid, &status, 0) != pid) {
            if (errno == EINTR) continue;
            fail("wait");
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        int signal = WSTOPSIG(status);
        if (!execed && signal == SIGTRAP) {
            execed = true;
            signal = 0;
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            signal = 0;
            if (!ended) {
                ended = true;
                result.wallMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                result.peakMb = peakOf(pid);
            }
        }
        // The signal to deliver goes in the data argument, as a number.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    reader.join();
    close(out[0]);
    if (!ended)
        result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ready) result.ms = result.wallMs;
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

// One side of a row: what it is and its figure of every round.
struct Side {
    std::string name;
    std::vector<double> values;
};

// A row of the table: the program against its fair floor, with the goal for
// the median ratio (0: none) and an older floor as an extra column.
void row(const std::string& what, const char* unit, const std::vector<double>& program,
         const Side& floor, double goal, const Side& old = {}) {
    const Stats s = stats(program, floor.values);
    char goalText[32] = "-";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "<= %.2f %s", goal,
                      s.median <= goal ? "met" : "NOT MET");
    std::printf("| %-48s | %9.2f %-2s | %-40s %9.2f %-2s | %5.2f | %5.2f | %5.2f | %-15s |",
                what.c_str(), s.a, unit, floor.name.c_str(), s.b, unit, s.median, s.min, s.p95,
                goalText);
    if (!old.values.empty()) {
        const Stats o = stats(program, old.values);
        std::printf(" %s %.2f %s: %.2f", old.name.c_str(), o.b, unit, o.median);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Runs `rounds` rounds of the measurements, each once per round, the order
// reversed every other round. Returns the results per measurement.
std::vector<std::vector<Result>> interleaved(int rounds,
                                             const std::vector<std::function<Result()>>& take) {
    std::vector<std::vector<Result>> results(take.size());
    for (int i = 0; i < rounds; ++i)
        for (std::size_t j = 0; j < take.size(); ++j) {
            const std::size_t k = i % 2 ? take.size() - 1 - j : j;
            results[k].push_back(take[k]());
        }
    return results;
}

// One figure of every round's result.
std::vector<double> figure(const std::vector<Result>& results,
                           const std::function<double(const Result&)>& pick) {
    std::vector<double> v;
    v.reserve(results.size());
    for (const Result& r : results)
        v.push_back(pick(r));
    return v;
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

// An X server of its own with metacity. The quiz keeps its window above
// every other, so two quizzes on one screen take turns on top without end,
// which no classroom screen sees: each idle quiz on X gets a screen of its
// own, shared with its floors.
struct Screen {
    std::string display;
    pid_t server = -1, wm = -1;
};

Screen startScreen() {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    Screen screen;
    screen.server = fork();
    if (screen.server < 0) fail("fork");
    if (screen.server == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (dup2(fds[1], 3) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24",
               nullptr);
        _exit(127);
    }
    close(fds[1]);
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        screen.display += c;
    close(fds[0]);
    if (screen.display.empty()) fail("Xvfb did not start");
    screen.display = ":" + screen.display;
    screen.wm = fork();
    if (screen.wm < 0) fail("fork");
    if (screen.wm == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        setenv("DISPLAY", screen.display.c_str(), 1);
        execlp("metacity", "metacity", "--sm-disable", "--no-composite", nullptr);
        _exit(127);
    }
    const std::string ready =
        "DISPLAY=" + screen.display +
        " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
    for (int i = 0; i < 200 && std::system(ready.c_str()) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return screen;
}

void stopScreen(const Screen& screen) {
    for (const pid_t pid : {screen.wm, screen.server}) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// The load the measurements shared the machine with: the system's load
// averages, its processors and those this run may use (taskset).
std::string machineLoad() {
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    load = load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
    return "load average " + load + " (1, 5, 15 min), " +
           std::to_string(std::thread::hardware_concurrency()) + " processors, " +
           std::to_string(usable) + " of them for this run";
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
    const std::string table = fs::absolute(arg(argc, argv, "--table", nullptr));
    const fs::path demo = fs::absolute(arg(argc, argv, "--demo", nullptr));
    const int pairs = std::stoi(arg(argc, argv, "--pairs", smoke ? "2" : "12"));
    const int startPairs = std::stoi(
        arg(argc, argv, "--start-pairs", std::to_string(smoke ? pairs : 4 * pairs).c_str()));
    const int idleSeconds = std::stoi(arg(argc, argv, "--idle", smoke ? "2" : "50"));
    const int settleSeconds = std::stoi(arg(argc, argv, "--settle", smoke ? "1" : "10"));
    const int checkMb = std::stoi(arg(argc, argv, "--check-mb", smoke ? "4" : "80"));
    const int answers = smoke ? 20 : 98;
    // The groups of rows to measure: start, answer, idle, long, loader, check.
    const std::string rows =
        "," + arg(argc, argv, "--rows", "start,answer,idle,long,loader,check") + ",";
    const auto wanted = [&rows](const char* group) {
        return rows.find("," + std::string(group) + ",") != std::string::npos;
    };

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
    // The loader's bank: one question whose text is a single line of 1 MiB.
    const fs::path lineFile = root / "Line.dat";
    {
        std::ofstream out(lineFile, std::ios::binary);
        out << "1\r\n" << std::string(std::size_t{1} << 20, 'a') << "\r\n2\r\nx\r\ny\r\n\r\n";
    }

    // In a sanitizer build the leak check at a measured process's exit
    // cannot run while this runner traces it; leaks are the tests' business.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::printf("%d rounds per row (start-up: %d, each on a quiet screen), interleaved, the order "
                "reversed every other round; ratio = program / fair floor, per round (median, min, "
                "p95)\n",
                pairs, startPairs);
    std::printf("machine at the start: %s\n\n", machineLoad().c_str());
    std::printf("| %-48s | %12s | %-53s | %5s | %5s | %5s | %-15s | %s\n", "What", "Viktoriks",
                "Fair floor", "Ratio", "min", "p95", "Goal", "Older floor: its median, ratio");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(50, '-').c_str(),
                std::string(14, '-').c_str(), std::string(55, '-').c_str(),
                std::string(7, '-').c_str(), std::string(7, '-').c_str(),
                std::string(7, '-').c_str(), std::string(17, '-').c_str());

    const auto host3 = [&](const char* kind, std::vector<std::string> mode, const fs::path& dir) {
        std::vector<std::string> argv{host, kind};
        argv.insert(argv.end(), mode.begin(), mode.end());
        return [argv, dir] { return run(argv, dir); };
    };
    const auto ms = [](const Result& r) { return r.ms; };
    const auto readyMb = [](const Result& r) { return value(r, "ready") / 1024.0; };
    const auto named = [](const char* name) {
        return [name](const Result& r) { return value(r, name); };
    };
    const char* floorName = "Qt window doing the same";
    const char* bareName = "bare window";

    // Start-up and peak memory at the first paint.
    const auto quietly = [](const std::function<Result()>& take) {
        return [take] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return take();
        };
    };
    const auto startRows = [&](const char* where) {
        const auto r = interleaved(startPairs, {quietly(host3("quiz", {"start"}, demoDir)),
                                                quietly(host3("floor", {"start"}, demoDir)),
                                                quietly(host3("bare", {"start"}, demoDir))});
        row(std::string("start -> first question painted, ") + where, "ms", figure(r[0], ms),
            {floorName, figure(r[1], ms)}, 1.05, {bareName, figure(r[2], ms)});
        row(std::string("peak memory at first paint (demo), ") + where, "MB", figure(r[0], readyMb),
            {floorName, figure(r[1], readyMb)}, 1.05, {bareName, figure(r[2], readyMb)});
    };
    // Pressing and releasing the first tile, one mode of the host that
    // prints "press" and "release" times: two rows.
    const auto pressRows = [&](const std::vector<std::string>& mode, const fs::path& dir,
                               const std::string& where, double pressGoal, double releaseGoal) {
        const auto r = interleaved(
            pairs, {host3("quiz", mode, dir), host3("floor", mode, dir), host3("bare", mode, dir)});
        row("press -> pressed look, " + where, "ms", figure(r[0], named("press")),
            {floorName + std::string(", decoding"), figure(r[1], named("press"))}, pressGoal,
            {"label swapping pixmaps", figure(r[2], named("press"))});
        row("release that answers -> released look, " + where, "ms", figure(r[0], named("release")),
            {floorName, figure(r[1], named("release"))}, releaseGoal,
            {"label swapping pixmaps", figure(r[2], named("release"))});
    };
    // Idle CPU: all processes side by side at once, one waiting runner per
    // process. Each settles first (the others' windows appear meanwhile),
    // then the steady interval is measured; the settling is a row of its own.
    const auto idleRow = [&](const char* where, bool screens) {
        // The program and its fair floor side by side; the bare windows in a
        // batch of their own after them, so that the window manager's drawing
        // of their titles every second does not fall on the one side's
        // wake-ups and not on the other's.
        const char* kinds[] = {"quiz", "floor", "bare"};
        std::vector<fs::path> outputs(static_cast<std::size_t>(3 * pairs));
        std::vector<Screen> own;
        for (int p = 0; screens && p < pairs; ++p)
            own.push_back(startScreen());
        for (const int batch : {0, 1}) {
            std::vector<pid_t> waiters;
            for (int i = 0; i < 3 * pairs; ++i) {
                if ((i % 3 == 2) != (batch == 1)) continue;
                const fs::path output = root / ("idle" + std::to_string(i));
                outputs[static_cast<std::size_t>(i)] = output;
                const pid_t pid = fork();
                if (pid < 0) fail("fork");
                if (pid == 0) {
                    if (screens)
                        setenv("DISPLAY", own[static_cast<std::size_t>(i / 3)].display.c_str(), 1);
                    const Result r = run({host, kinds[i % 3], "idle", std::to_string(idleSeconds),
                                          std::to_string(settleSeconds)},
                                         demoDir);
                    std::ofstream(output) << value(r, "cpu") << ' ' << value(r, "settle") << '\n';
                    std::_Exit(0);
                }
                waiters.push_back(pid);
            }
            for (pid_t pid : waiters) {
                int status = 0;
                waitpid(pid, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("idle run failed");
            }
        }
        for (const Screen& screen : own)
            stopScreen(screen);
        std::vector<double> cpu[3], settle[3];
        for (int i = 0; i < 3 * pairs; ++i) {
            double c = 0, s = 0;
            std::ifstream(outputs[static_cast<std::size_t>(i)]) >> c >> s;
            cpu[i % 3].push_back(c);
            settle[i % 3].push_back(s);
        }
        char what[80];
        std::snprintf(what, sizeof what, "idle CPU, steady %d s, %s", idleSeconds, where);
        row(what, "ms", cpu[0], {"frameless window painting its bar", cpu[1]}, 1.05,
            {"bare window, title by the WM", cpu[2]});
        std::snprintf(what, sizeof what, "idle CPU, settling %d s, %s", settleSeconds, where);
        row(what, "ms", settle[0], {"frameless window painting its bar", settle[1]}, 0,
            {"bare window, title by the WM", settle[2]});
    };

    if (wanted("start")) startRows("offscreen");
    if (wanted("answer"))
        pressRows({"answer", std::to_string(answers)}, manyDir, "offscreen", 1.2, 0);
    if (const std::string display = arg(argc, argv, "--display", ""); !display.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", display.c_str(), 1);
        if (wanted("start")) startRows("Xvfb + WM");
        if (const std::string probe = arg(argc, argv, "--probe", "");
            !probe.empty() && wanted("answer"))
            pressRows({"xprobe", smoke ? "5" : "30", probe}, manyDir, "XTest", 0, 0.85);
        if (wanted("idle")) idleRow("Xvfb + WM per quiz", true);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
    }
    // Long texts: 99 questions of 64 KB lines.
    if (wanted("long")) {
        const auto r = interleaved(
            pairs, {host3("quiz", {"start"}, longDir), host3("floor", {"start"}, longDir),
                    host3("quiz", {"answer", std::to_string(answers)}, longDir),
                    host3("floor", {"answer", std::to_string(answers)}, longDir)});
        row("first paint, 99 questions of 64 KB lines", "ms", figure(r[0], ms),
            {floorName + std::string(", std::getline"), figure(r[1], ms)}, 1.05);
        row("peak memory at first paint, 64 KB lines", "MB", figure(r[0], readyMb),
            {floorName + std::string(", std::getline"), figure(r[1], readyMb)}, 1.05);
        row("release that answers, 64 KB lines", "ms", figure(r[2], named("release")),
            {floorName, figure(r[3], named("release"))}, 0);
    }
    if (wanted("idle")) idleRow("offscreen", false);
    // The loader: one line of 1 MiB.
    if (wanted("loader")) {
        const std::string reads = smoke ? "5" : "50";
        const auto r = interleaved(pairs, {host3("quiz", {"loader", reads, lineFile}, root),
                                           host3("floor", {"loader", reads, lineFile}, root),
                                           host3("plain", {"loader", reads, lineFile}, root)});
        row("loader, one line of 1 MiB", "us", figure(r[0], named("read")),
            {"std::getline", figure(r[1], named("read"))}, 1.05,
            {"read() blocks into one string", figure(r[2], named("read"))});
    }
    // The checker, whole processes, against tools reading the same file.
    if (wanted("check")) {
        const auto tool = [&](const std::vector<std::string>& argv) {
            return [argv, &root] { return run(argv, root, true); };
        };
        const std::string file = checkFile.string();
        const auto r =
            interleaved(pairs, {tool({check, file}), tool({check, "--json", file}),
                                tool({table, file}), tool({"/bin/cat", file}),
                                tool({"/usr/bin/iconv", "-f", "cp1251", "-t", "utf-8", file})});
        const auto wall = [](const Result& x) { return x.wallMs; };
        const auto peak = [](const Result& x) { return x.peakMb; };
        char what[64];
        std::snprintf(what, sizeof what, "viktoriks-check, %.0f MB bank", checkFileMb);
        const Side converter{"256-entry table converter", figure(r[2], wall)};
        row(what, "ms", figure(r[0], wall), converter, 1.5, {"iconv", figure(r[4], wall)});
        row(what, "ms", figure(r[0], wall), {"cat > /dev/null", figure(r[3], wall)}, 0);
        row("viktoriks-check --json", "ms", figure(r[1], wall),
            {"viktoriks-check (text report)", figure(r[0], wall)}, 1.2);
        row("viktoriks-check peak memory", "MB", figure(r[0], peak),
            {"256-entry table converter", figure(r[2], peak)}, 0, {"iconv", figure(r[4], peak)});
        const double peakMb = quantile(figure(r[0], peak), 0.5);
        std::printf("|   checker peak memory %.2f MB, --json %.2f MB, for a %.2f MB file (goal: at "
                    "most 40 MB: %s)\n\n",
                    peakMb, quantile(figure(r[1], peak), 0.5), checkFileMb,
                    peakMb <= 40 ? "met" : "NOT MET");
    }
    std::printf("machine at the end: %s\n", machineLoad().c_str());
    fs::remove_all(root);
    return 0;
}
