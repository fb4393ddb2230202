// SPDX-License-Identifier: GPL-3.0-or-later
// The question bank: "Tests.dat" read into Tests.
//
// File format (Windows-1251 text, CR LF or CR line ends): the first line holds
// the number of questions N; then N blocks of
//   question text / number of answers C / right answer / answers 2 .. C /
//   separator line,
// C from MinAnswers to MaxAnswers.
#pragma once

#include "platform/runtime/errors.h"
#include "platform/runtime/onebased.h"
#include "platform/runtime/textfile.h"

#include <cstdint>
#include <functional>
#include <string>

// The most questions a bank holds, and the fewest and most answers of a
// question: the window has one answer position for each of MaxAnswers.
inline constexpr int MaxQuestions = 99;
inline constexpr int MinAnswers = 2;
inline constexpr int MaxAnswers = 4;

// The numbers of answers a question may have as a Russian list, UTF-8:
// "2, 3 или 4".
std::string AnswerCountsText();

struct Test {
    std::string Question;
    std::uint8_t Count = 0;                        // MinAnswers .. MaxAnswers once read
    vcl::Array<std::string, 1, MaxAnswers> Answer; // Answer[1] is the right answer
};

// A question bank read from its file, with the file left open after reading.
struct TestBank {
    vcl::Array<Test, 1, MaxQuestions> Tests;
    std::uint8_t QuestionCount = 0; // as announced on the first line
    vcl::TextFile TestFile;
    // Entries read whole, from 1 on. After a failure inside a block, entry
    // QuestionsRead + 1 is the one the reading stopped in.
    int QuestionsRead = 0;
};

// The bank's own errors: a bank the quiz cannot run (empty, more than
// MaxQuestions questions, a question with a number of answers outside
// MinAnswers .. MaxAnswers).
class EQuizError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

// The bank file's fixed name.
inline constexpr const char* TestFileName = "Tests.dat";

// Called with each entry as soon as it is read whole: a tool that goes once
// through a large bank may take the texts and leave the entry empty.
using QuestionRead = std::function<void(int number, Test& test)>;

// Reads "Tests.dat" from the current directory into bank.Tests and
// bank.QuestionCount and leaves bank.TestFile open. Errors end the reading at
// the failing step: what was read before stays, the file stays open after a
// failure past the open.
void ReadTests(TestBank& bank, const std::string& fileName = TestFileName,
               const QuestionRead& read = {});

// Back to an empty bank with its file closed. For tools that read more than
// one bank.
void ClearTests(TestBank& bank);
