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

extern vcl::Array<Test, 1, MaxQuestions> Tests;
extern std::uint8_t QuestionCount;
extern vcl::TextFile TestFile;

// The bank's own errors: a bank the quiz cannot run (empty, more than 99
// questions, a question with a number of answers other than 2, 3 or 4).
class EQuizError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

// The bank file's fixed name.
inline constexpr const char* TestFileName = "Tests.dat";

// Reads "Tests.dat" from the current directory into Tests and QuestionCount
// and leaves TestFile open. Errors end the reading at the failing step: what
// was read before stays, TestFile stays open after a failure past the open.
void ReadTests(const std::string& fileName = TestFileName);

// Back to the state at program start (empty bank, file closed). For tools and
// tests that read more than one bank.
void ClearTests();
