// The checker's text and JSON reports on any bank: the checker's own code is
// compiled in here (its main renamed), so that its report functions can be
// called on every input. The JSON report must always parse back.
#define main viktoriksCheckMain
#include "tools/viktoriks-check.cpp"
#undef main

#include "memory_file.h"

#include <QJsonDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = MemoryFile(data, size);
    const Report report = check(path);
    QJsonParseError error{};
    if (QJsonDocument::fromJson(json(report), &error).isNull()) std::abort();
    static volatile qsizetype sink;
    sink = text(report).size();
    ClearTests();
    return 0;
}
