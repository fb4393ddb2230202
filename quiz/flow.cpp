// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/sysutils.h"
#include "platform/runtime/text.h"

#include <memory>
#include <stdexcept>

using vcl::Ansi;

// Runs a quiz over one shared state object. Starting it, or preparing a question, draws an answer
// order and then shows the question, and the number moves on as soon as the question is on the
// window. Once the number passes the last question, the same path ends in the result page. A view
// must be bound before anything is shown.
QuizState Quiz;

namespace {

QuizView& view() {
    if (!Quiz.View) throw std::logic_error("the quiz has no window to show on");
    return *Quiz.View;
}

} // namespace

void ResetQuiz() {
    // Rebuilt in place, so references to Quiz stay usable, but OnAnswer is cleared too and has to
    // be set again.
    std::destroy_at(&Quiz);
    std::construct_at(&Quiz);
}

void BindQuizView(QuizView* v) {
    Quiz.View = v;
}

void LoadTests() {
    // If reading throws, StartQuiz is not reached and QuestionNo keeps its value.
    ReadTests(Quiz);
    StartQuiz();
}

void StartQuiz() {
    Quiz.QuestionNo = 1;
    Quiz.RightCount = 0;
    PrepareQuestion(Quiz.QuestionNo);
}

bool QuizStarted() {
    return Quiz.QuestionNo != 0;
}

// NextQuestion shows Quiz.QuestionNo, not n, so n must equal it. One past the last question is
// allowed and leads to the result.
void PrepareQuestion(std::uint8_t n) {
    if (n < 1 || n > Quiz.QuestionCount + 1)
        throw std::out_of_range("no question " + std::to_string(n));
    const std::uint8_t count = Quiz.AnswerCount = n <= Quiz.QuestionCount ? Quiz.Tests[n].Count : 0;
    vcl::Randomize();
    const unsigned r = vcl::Random(count) + 1;
    Quiz.AnswerOrder[1] = static_cast<std::uint8_t>(r);
    // The order is a rotation from r: with 4 answers and r = 3 the positions show 3, 4, 1, 2, so
    // the right answer stands at position 3.
    for (unsigned k = 2; k <= count && k <= MaxAnswers; ++k)
        Quiz.AnswerOrder[k] = static_cast<std::uint8_t>((r - 1 + k - 1) % count + 1);
    NextQuestion();
    if (Quiz.TestFinished) ShowResult();
}

void NextQuestion() {
    QuizView& v = view();
    if (Quiz.QuestionNo > Quiz.QuestionCount) {
        for (int k = 1; k <= MaxAnswers; ++k)
            v.SetButtonVisible(k, false);
        Quiz.TestFinished = true;
        return;
    }
    ShowQuestion(Quiz.QuestionNo);
    // Advanced only after showing, hence the minus 1 in the progress text.
    Quiz.QuestionNo = static_cast<std::uint8_t>(Quiz.QuestionNo + 1);
    v.SetProgress(Ansi("Вопрос ") + vcl::IntToStr(Quiz.QuestionNo - 1) + Ansi(" из ") +
                  vcl::IntToStr(Quiz.QuestionCount));
}

void ShowQuestion(std::uint8_t n) {
    QuizView& v = view();
    const Test& test = Quiz.Tests[n];
    const auto& order = Quiz.AnswerOrder;
    v.SetQuestion(test.Question);
    // The positions up to the question's count show its answers in the
    // order drawn; the ones above it are hidden.
    for (int k = 1; k <= MaxAnswers; ++k) {
        const bool used = k <= test.Count;
        // Entries of the order above the count may be left from an earlier question and are not
        // read.
        if (used) v.SetAnswer(k, test.Answer[order[k]]);
        v.SetAnswerVisible(k, used);
        v.SetButtonVisible(k, used);
    }
}

bool IsRightAnswer(int position) {
    // Valid until the next PrepareQuestion redraws the order.
    return Quiz.AnswerOrder[position] == 1;
}

bool CountAnswer(int position) {
    const bool right = IsRightAnswer(position);
    if (right) Quiz.RightCount = static_cast<std::uint8_t>(Quiz.RightCount + 1);
    if (Quiz.OnAnswer) Quiz.OnAnswer(position, right);
    return right;
}

int Percentage(int right, int count) {
    if (count <= 0) return 0;
    // 2 right of 3 gives 66.67, shown as 67.
    return static_cast<int>(vcl::Round(static_cast<double>(right) * 100.0 / count));
}

namespace {

constexpr bool bandsAscend() {
    for (std::size_t i = 1; i < std::size(GradeBands); ++i)
        if (GradeBands[i].LowestPercent <= GradeBands[i - 1].LowestPercent) return false;
    return true;
}
static_assert(GradeBands[0].LowestPercent == 0, "every percentage has a band");
static_assert(bandsAscend(), "the bands go up, each from its own lowest percent");

} // namespace

const GradeBand& GradeFor(int p) {
    const GradeBand* band = &GradeBands[0];
    // The last band reached wins, which needs ascending bands: 80 passes 0, 50 and 75 and stays at
    // 75.
    for (const GradeBand& b : GradeBands)
        if (p >= b.LowestPercent) band = &b;
    return *band;
}

void ShowResult() {
    QuizView& v = view();
    v.ShowResultHeading();
    v.SetQuestionVisible(false);
    for (int k = 1; k <= MaxAnswers; ++k)
        v.SetButtonVisible(k, false);
    for (int k = 1; k <= MaxAnswers; ++k)
        v.SetAnswerVisible(k, false);
    const int p = Percentage(Quiz.RightCount, Quiz.QuestionCount);
    v.ShowScore();
    v.SetPercentage(vcl::IntToStr(p) + " %");
    v.SetProgress(Ansi("Тест закончен"));
    const GradeBand grade = GradeFor(p);
    v.SetGrade(Ansi(grade.Caption), grade.Color);
}
