#include "flow.h"

#include "platform/sysutils.h"
#include "platform/text.h"

#include <stdexcept>

using vcl::Ansi;

std::uint8_t QuestionNo = 0;
std::uint8_t AnswerCount = 0;
vcl::Array<std::uint8_t, 1, 4> AnswerOrder;
std::uint8_t RightCount = 0;
bool TestFinished = false;

namespace {

QuizControls ui;

QuizControls& controls() {
    if (!ui.Progress) throw std::logic_error("the quiz has no window to show on");
    return ui;
}

} // namespace

void BindQuizControls(const QuizControls& c) {
    ui = c;
}

void LoadTests() {
    ReadTests();
    StartQuiz();
}

void StartQuiz() {
    QuestionNo = 1;
    RightCount = 0;
    PrepareQuestion(QuestionNo);
}

bool QuizStarted() {
    return QuestionNo != 0;
}

void PrepareQuestion(std::uint8_t n) {
    if (n < 1 || n > QuestionCount + 1) throw std::out_of_range("no question " + std::to_string(n));
    AnswerCount = n <= QuestionCount ? Tests[n].Count : 0;
    vcl::Randomize();
    const unsigned r = vcl::Random(AnswerCount) + 1;
    AnswerOrder[1] = static_cast<std::uint8_t>(r);
    for (unsigned k = 2; k <= AnswerCount && k <= 4; ++k)
        AnswerOrder[k] = static_cast<std::uint8_t>((r - 1 + k - 1) % AnswerCount + 1);
    NextQuestion();
    if (TestFinished) ShowResult();
}

void NextQuestion() {
    QuizControls& c = controls();
    if (QuestionNo > QuestionCount) {
        for (vcl::TImage* button : c.Buttons)
            button->Hide();
        TestFinished = true;
        return;
    }
    ShowQuestion(QuestionNo);
    QuestionNo = static_cast<std::uint8_t>(QuestionNo + 1);
    c.Progress->SetCaption(Ansi("Вопрос ") + vcl::IntToStr(QuestionNo - 1) + Ansi(" из ") +
                           vcl::IntToStr(QuestionCount));
}

void ShowQuestion(std::uint8_t n) {
    QuizControls& c = controls();
    const Test& test = Tests[n];
    c.Question->SetCaption(test.Question);
    c.Answers[0]->SetCaption(test.Answer[AnswerOrder[1]]);
    c.Answers[1]->SetCaption(test.Answer[AnswerOrder[2]]);
    c.Answers[2]->Hide();
    c.Answers[3]->Hide();
    c.Buttons[2]->Hide();
    c.Buttons[3]->Hide();
    if (test.Count == 3 || test.Count == 4) {
        c.Answers[2]->SetCaption(test.Answer[AnswerOrder[3]]);
        c.Answers[2]->Show();
        c.Buttons[2]->Show();
    }
    if (test.Count == 4) {
        c.Answers[3]->SetCaption(test.Answer[AnswerOrder[4]]);
        c.Answers[3]->Show();
        c.Buttons[3]->Show();
    }
}

int Percentage(int right, int count) {
    if (count <= 0) return 0;
    return static_cast<int>(vcl::Round(static_cast<double>(right) * 100.0 / count));
}

GradeBand GradeFor(int p) {
    if (p >= 50 && p <= 74) return {"\"3\" - удовлетворительно", true, QColor(0x00, 0x80, 0x00)};
    if (p >= 75 && p <= 94) return {"\"4\" - хорошо", true, QColor(0x00, 0x00, 0xFF)};
    if (p < 50) return {"\"2\" - неудовлетворительно", false, QColor()};
    return {"\"5\" - отлично", true, QColor(0xFF, 0x00, 0x00)};
}

void ShowResult() {
    QuizControls& c = controls();
    c.Heading->Show();
    c.Question->Hide();
    for (vcl::TImage* button : c.Buttons)
        button->Hide();
    for (vcl::TLabel* answer : c.Answers)
        answer->Hide();
    const int p = Percentage(RightCount, QuestionCount);
    c.Frame->Show();
    c.Percentage->Show();
    c.Grade->Show();
    c.Percentage->SetCaption(vcl::IntToStr(p) + " %");
    c.Progress->SetCaption(Ansi("Тест закончен"));
    const GradeBand grade = GradeFor(p);
    c.Grade->SetCaption(Ansi(grade.Caption));
    if (grade.ChangesColor) {
        c.Grade->SetFontColor(grade.Color);
        c.Percentage->SetFontColor(grade.Color);
    }
}

void ResetQuiz() {
    QuestionNo = AnswerCount = RightCount = 0;
    AnswerOrder.Fill(0);
    TestFinished = false;
}
