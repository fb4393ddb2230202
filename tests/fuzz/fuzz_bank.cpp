// SPDX-License-Identifier: GPL-3.0-or-later
// The bank loader on any bytes, read from a file as "Tests.dat" is: it either
// loads or raises one of the program's errors, within the table's 99 entries.
#include "memory_file.h"
#include "quiz/bank.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = MemoryFile(data, size);
    TestBank bank;
    try {
        ReadTests(bank, path);
        if (bank.QuestionCount < 1 || bank.QuestionCount > MaxQuestions) std::abort();
        for (int i = 1; i <= bank.QuestionCount; ++i)
            if (bank.Tests[i].Count < 2 || bank.Tests[i].Count > 4) std::abort();
    } catch (const vcl::Exception&) {
    }
    // Nothing is read beyond the 1 MiB line bound, so no text is longer.
    for (int i = 1; i <= MaxQuestions; ++i) {
        if (bank.Tests[i].Question.size() > vcl::MaxLineLength) std::abort();
        for (int k = 1; k <= 4; ++k)
            if (bank.Tests[i].Answer[k].size() > vcl::MaxLineLength) std::abort();
    }
    return 0;
}
