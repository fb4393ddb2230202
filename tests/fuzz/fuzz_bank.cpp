// The bank loader on any bytes, read from a file as "Tests.dat" is: it either
// loads or raises one of the program's errors, within the table's 99 entries.
#include "memory_file.h"
#include "quiz/bank.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = MemoryFile(data, size);
    ClearTests();
    try {
        ReadTests(path);
        if (QuestionCount < 1 || QuestionCount > MaxQuestions) std::abort();
        for (int i = 1; i <= QuestionCount; ++i)
            if (Tests[i].Count < 2 || Tests[i].Count > 4) std::abort();
    } catch (const vcl::Exception&) {
    }
    // Nothing is read beyond the 1 MiB line bound, so no text is longer.
    for (int i = 1; i <= MaxQuestions; ++i) {
        if (Tests[i].Question.size() > vcl::MaxLineLength) std::abort();
        for (int k = 1; k <= 4; ++k)
            if (Tests[i].Answer[k].size() > vcl::MaxLineLength) std::abort();
    }
    ClearTests();
    return 0;
}
