// SPDX-License-Identifier: GPL-3.0-or-later
// The results viewer reads 10,000 records (a school's term of lessons) in
// well under a second. Prints the time of the viewer's reading (list, read,
// parse, check, sort by name) of one folder of 10,000 records, best of five,
// against floors on the same files in the same run: reading every file's
// bytes, and reading plus parsing each as JSON with nothing checked.
#include "class_records.h"
#include "kit/results.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 10000;

double BestMs(const std::function<void()>& work) {
    double best = 1e12;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Every "*.json" of the folder, read whole with plain system calls.
std::vector<std::string> ReadFiles(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        std::string path = folder;
        path += "/";
        path += name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string bytes;
        char block[16384];
        for (ssize_t n = 0; (n = ::read(fd, block, sizeof block)) > 0;)
            bytes.append(block, static_cast<std::size_t>(n));
        ::close(fd);
        files.push_back(std::move(bytes));
    }
    ::closedir(dir);
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("viktoriks-bench-results-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::mt19937 random(1);
    std::size_t bytes = 0;
    for (int i = 0; i < kRecords; ++i) {
        JournalRecord r = ClassRecord(i % 30, random);
        r.Login += "-" + std::to_string(i);
        const std::string json = RecordJson(r);
        bytes += json.size();
        std::ofstream(folder / RecordFileName(r, 10000 + i), std::ios::binary) << json;
    }

    std::size_t seen = 0;
    const double floorRead = BestMs([&] { seen = ReadFiles(folder.string()).size(); });
    const double floorParse = BestMs([&] {
        seen = 0;
        for (const std::string& file : ReadFiles(folder.string()))
            seen += QJsonDocument::fromJson(QByteArray::fromStdString(file)).isObject() ? 1 : 0;
    });
    kit::ResultSet set;
    const double viewer = BestMs([&] {
        set = {};
        std::string why;
        if (!kit::ReadResults(folder.string(), set, why)) std::abort();
    });
    const double table =
        BestMs([&] { seen = static_cast<std::size_t>(kit::ResultTable(set).size()); });
    fs::remove_all(folder);
    if (set.Records.size() != kRecords) {
        std::fprintf(stderr, "read %zu of %d records\n", set.Records.size(), kRecords);
        return 1;
    }

    std::printf("%d records, %.1f MB, warm page cache\n", kRecords,
                static_cast<double>(bytes) / 1e6);
    std::printf("floor: read the files                %8.1f ms\n", floorRead);
    std::printf("floor: read and parse as JSON        %8.1f ms\n", floorParse);
    std::printf(
        "viewer: read, check, sort by name    %8.1f ms  ratio to read %5.2f  to read+parse %5.2f\n",
        viewer, viewer / floorRead, viewer / floorParse);
    std::printf("viewer: the terminal table           %8.1f ms\n", table);
    std::printf("viewer reading + table: %.0f ms of the 1000 ms allowed\n", viewer + table);
}
