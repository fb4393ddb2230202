// The checker's text and JSON reports on any bank: the checker's own code is
// compiled in here (its main renamed), so that its report functions run on
// every input. The reports go to standard output, which is a memory file
// here; the JSON report must always parse back.
#define main viktoriksCheckMain
#include "tools/viktoriks-check.cpp"
#undef main

#include "memory_file.h"

#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Standard output into a memory file, emptied before each report.
int ReportFile() {
    static const int fd = [] {
        const int made = ::memfd_create("fuzz-report", MFD_CLOEXEC);
        if (made < 0 || ::dup2(made, STDOUT_FILENO) < 0) std::abort();
        return made;
    }();
    std::fflush(stdout);
    if (::ftruncate(fd, 0) != 0 || ::lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) std::abort();
    return fd;
}

QByteArray ReportText(int fd) {
    std::fflush(stdout);
    QByteArray text(static_cast<qsizetype>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, text.data(), static_cast<std::size_t>(text.size()), 0) != text.size())
        std::abort();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = MemoryFile(data, size);
    const int fd = ReportFile();
    Result json;
    checkAndReport(path, {}, true, json);
    QJsonParseError error{};
    if (QJsonDocument::fromJson(ReportText(fd), &error).isNull()) std::abort();
    ReportFile();
    Result text;
    checkAndReport(path, {}, false, text);
    ReportText(fd);
    ClearTests(kit::CheckedBank);
    return 0;
}
