// SPDX-License-Identifier: GPL-3.0-or-later
// The question bank: "Tests.dat" read into Tests.
//
// File format (Windows-1251 text, CR LF or CR line ends): the first line holds
// the number of questions N; then N blocks of
//   question text / number of answers C / right answer / answer 2
//   [/ answer 3 when C is 3 or 4] [/ answer 4 when C is 4] / separator line.
#pragma once

#include "platform/errors.h"
#include "platform/onebased.h"
#include "platform/textfile.h"

#include <cstdint>
#include <string>

struct Test {
    std::string Question;
    std::uint8_t Count = 0;
    vcl::Array<std::string, 1, 4> Answer; // Answer[1] is the right answer
};

inline constexpr int MaxQuestions = 99;

// A question bank read from its file, with the file left open after reading.
struct TestBank {
    vcl::Array<Test, 1, MaxQuestions> Tests;
    std::uint8_t QuestionCount = 0; // as announced on the first line
    vcl::TextFile TestFile;
    // Entries read whole, from 1 on. After a failure inside a block, entry
    // QuestionsRead + 1 is the one the reading stopped in.
    int QuestionsRead = 0;
};

// The bank's own errors: a bank the quiz cannot run (empty, more than 99
// questions, a question with a number of answers other than 2, 3 or 4).
class EQuizError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

// The bank file's fixed name.
inline constexpr const char* TestFileName = "Tests.dat";

// Reads "Tests.dat" from the current directory into bank.Tests and
// bank.QuestionCount and leaves bank.TestFile open. Errors end the reading at
// the failing step: what was read before stays, the file stays open after a
// failure past the open.
void ReadTests(TestBank& bank, const std::string& fileName = TestFileName);

// Back to an empty bank with its file closed. For tools that read more than
// one bank.
void ClearTests(TestBank& bank);
