// SPDX-License-Identifier: GPL-3.0-or-later
#include "bank.h"

#include "platform/runtime/sysutils.h"
#include "platform/runtime/text.h"

namespace {

// The number of questions as written in the file, when the bank cannot hold it.
[[noreturn]] void refuseQuestionCount(std::int32_t written) {
    if (written == 0) throw EQuizError(vcl::Ansi("В файле нет ни одного вопроса"));
    throw EQuizError(vcl::Ansi("В первой строке файла указано число вопросов ") +
                     vcl::IntToStr(written) + vcl::Ansi(", а их может быть от 1 до 99"));
}

} // namespace

std::string AnswerCountsText() {
    std::string text;
    for (int n = MinAnswers; n <= MaxAnswers; ++n)
        text += (n == MinAnswers ? "" : n == MaxAnswers ? " или " : ", ") + std::to_string(n);
    return text;
}

void ReadTests(TestBank& bank, const std::string& fileName, const QuestionRead& read) {
    auto& [Tests, QuestionCount, TestFile, QuestionsRead] = bank;
    QuestionsRead = 0;
    TestFile.Assign(fileName);
    TestFile.Reset();

    const std::optional<std::int32_t> number = TestFile.TryReadInteger();
    TestFile.SkipLine();
    if (!number) throw vcl::EInOutError(vcl::ioInvalidNumericInput);
    QuestionCount = static_cast<std::uint8_t>(*number);
    // A bank of no question or of more than the table holds is refused before
    // any block is read; the number is named as the file writes it.
    if (QuestionCount == 0 || QuestionCount > MaxQuestions) refuseQuestionCount(*number);

    for (int i = 1; i <= QuestionCount; ++i) {
        Test& test = Tests[i];
        TestFile.ReadLine(test.Question);
        const std::string countLine = TestFile.ReadLine();
        const auto count = static_cast<std::uint8_t>(vcl::StrToInt(countLine));
        // The window has MaxAnswers answer positions and a question needs
        // MinAnswers; a refused count is not stored.
        if (count < MinAnswers || count > MaxAnswers)
            throw EQuizError(vcl::Ansi("У вопроса ") + vcl::IntToStr(i) +
                             vcl::Ansi(" указано число ответов «") + countLine +
                             vcl::Ansi("», а их может быть ") + vcl::Ansi(AnswerCountsText()));
        test.Count = count;
        for (int k = 1; k <= count; ++k)
            TestFile.ReadLine(test.Answer[k]);
        TestFile.SkipLine();
        QuestionsRead = i;
        if (read) read(i, test);
    }
}

void ClearTests(TestBank& bank) {
    bank.Tests.Fill(Test{});
    bank.QuestionCount = 0;
    bank.QuestionsRead = 0;
    if (bank.TestFile.IsOpen()) bank.TestFile.Close();
}
