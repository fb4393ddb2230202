// A quiz on the window from question 1 to the result: the counter, the answer
// positions with their rotated answers, the result display and the grades,
// and banks the quiz cannot run.
#include "window_fixture.h"

#include <algorithm>

namespace {

struct Question {
    std::string text;
    std::vector<std::string> answers; // the right one first
};

// "Tests.dat" text (UTF-8) for a list of questions.
std::string BankText(const std::vector<Question>& questions) {
    std::string text = std::to_string(questions.size()) + "\r\n";
    for (const Question& q : questions) {
        text += q.text + "\r\n" + std::to_string(q.answers.size()) + "\r\n";
        for (const std::string& a : q.answers)
            text += a + "\r\n";
        text += "\r\n";
    }
    return text;
}

// n two-answer questions.
std::vector<Question> TwoAnswerQuestions(int n) {
    std::vector<Question> questions;
    for (int i = 1; i <= n; ++i)
        questions.push_back(
            {"Вопрос номер " + std::to_string(i), {"Верно " + std::to_string(i), "Неверно"}});
    return questions;
}

constexpr std::uint32_t eightOClock = 8u * 3600 * 1000;

class FlowTest : public WindowTest {
protected:
    vcl::TLabel* AnswerLabel(int k) const {
        vcl::TLabel* labels[] = {Form1->Label3, Form1->Label4, Form1->Label5, Form1->Label6};
        return labels[k - 1];
    }
    vcl::TImage* Tile(int k) const {
        vcl::TImage* tiles[] = {Form1->Image2, Form1->Image3, Form1->Image4, Form1->Image5};
        return tiles[k - 1];
    }
    // The answer texts at positions 1 .. count.
    std::vector<std::string> Shown(int count) const {
        std::vector<std::string> shown;
        for (int k = 1; k <= count; ++k)
            shown.push_back(U(AnswerLabel(k)->Caption()));
        return shown;
    }
    // Checks that a question is on the window as it should be; returns the
    // position of its right answer.
    int ExpectOnWindow(const Question& q, int number, int of) {
        const int count = static_cast<int>(q.answers.size());
        EXPECT_EQ(U(Form1->Label2->Caption()),
                  "Вопрос " + std::to_string(number) + " из " + std::to_string(of));
        EXPECT_EQ(U(Form1->Label7->Caption()), q.text);
        EXPECT_EQ(Quiz.QuestionNo, number + 1);
        EXPECT_EQ(Quiz.AnswerCount, count);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(Tile(k)->Visible(), k <= count) << "tile " << k;
            EXPECT_EQ(AnswerLabel(k)->Visible(), k <= count) << "answer " << k;
        }
        // The answers keep their cyclic order from the file.
        const std::vector<std::string> shown = Shown(count);
        const auto first = std::find(q.answers.begin(), q.answers.end(), shown[0]);
        EXPECT_NE(first, q.answers.end()) << shown[0];
        std::vector<std::string> rotated(q.answers.size());
        if (first != q.answers.end())
            std::rotate_copy(q.answers.begin(), first, q.answers.end(), rotated.begin());
        EXPECT_EQ(shown, rotated);
        // The right answer is where the answer order says.
        const int right = RightPosition();
        EXPECT_GE(right, 1);
        if (right >= 1) {
            EXPECT_EQ(shown[right - 1], q.answers[0]);
        }
        for (int k = 1; k <= count; ++k)
            EXPECT_EQ(Quiz.AnswerOrder[k], (Quiz.AnswerOrder[1] - 1 + k - 1) % count + 1)
                << "slot " << k;
        return right;
    }
    void ExpectResultScreen() {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Form1->Label8, Form1->Bevel1, Form1->Label9, Form1->Label10, Form1->Label2})
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        for (int k = 1; k <= 4; ++k) {
            EXPECT_FALSE(Tile(k)->isVisible()) << k;
            EXPECT_FALSE(AnswerLabel(k)->isVisible()) << k;
        }
        EXPECT_FALSE(Form1->Label7->isVisible());
        EXPECT_EQ(U(Form1->Label2->Caption()), "Тест закончен");
        EXPECT_EQ(U(Form1->Label8->Caption()), "ОЦЕНКА ЗА ТЕСТ");
        EXPECT_TRUE(Quiz.TestFinished);
    }
};

TEST_F(FlowTest, EveryQuestionShowsItsPositionsAndRotatedAnswers) {
    // A three-answer question after a four-answer one hides position 4 again.
    const std::vector<Question> questions = {
        {"Первый?", {"А1", "Б1", "В1", "Г1"}},
        {"Второй?", {"А2", "Б2", "В2"}},
        {"Третий?", {"А3", "Б3"}},
        {"Четвёртый?", {"А4", "Б4", "В4", "Г4"}},
        {"Пятый?", {"А5", "Б5"}},
        {"Шестой?", {"А6", "Б6", "В6"}},
        {"Седьмой?", {"А7", "Б7", "В7", "Г7"}},
        {"Восьмой?", {"А8", "Б8", "В8"}},
    };
    WriteBank(BankText(questions));
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    int expectedRight = 0;
    for (int i = 0; i < static_cast<int>(questions.size()); ++i) {
        SCOPED_TRACE("question " + std::to_string(i + 1));
        ExpectOnWindow(questions[i], i + 1, static_cast<int>(questions.size()));
        clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 60013u);
        const bool right = i % 3 != 1;
        expectedRight += right;
        Answer(right);
        EXPECT_EQ(Quiz.RightCount, expectedRight);
        EXPECT_EQ(Form1->Image7->Visible(), right);
        EXPECT_EQ(Form1->Image8->Visible(), !right);
    }
    ExpectResultScreen();
    EXPECT_EQ(U(Form1->Label9->Caption()), "62 %"); // 5 of 8
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FlowTest, WholeQuizByClicks) {
    StartProgram();
    Answer(true);
    EXPECT_TRUE(Form1->Image7->Visible());
    Answer(false);
    EXPECT_TRUE(Form1->Image8->Visible());
    Answer(true);
    Answer(true);
    EXPECT_TRUE(Quiz.TestFinished);
    EXPECT_EQ(U(Form1->Label9->Caption()), "75 %");
    EXPECT_EQ(U(Form1->Label10->Caption()), "\"4\" - хорошо");
    EXPECT_EQ(U(Form1->Label2->Caption()), "Тест закончен");
    EXPECT_TRUE(errors.empty());
}

TEST_F(FlowTest, ResultScreenAfterTheLastAnswer) {
    StartProgram();
    clock.Advance(3000);
    for (int i = 0; i < 4; ++i)
        Answer(true);
    ExpectResultScreen();
    EXPECT_EQ(U(Form1->Label9->Caption()), "100 %");
    // The last answer's mark stays beside the result for 700 ms.
    EXPECT_TRUE(Form1->Image7->Visible());
    clock.Advance(699);
    EXPECT_TRUE(Form1->Image7->Visible());
    clock.Advance(1);
    EXPECT_FALSE(Form1->Image7->Visible());
    // The places of the tiles no longer take clicks: nothing answers there.
    for (QPoint at : {QPoint(42, 129), QPoint(42, 196), QPoint(42, 265), QPoint(42, 331)}) {
        QWidget* w = Form1->childAt(at);
        EXPECT_TRUE(w == nullptr || qobject_cast<vcl::TImage*>(w) == Form1->Image1 ||
                    qobject_cast<vcl::TImage*>(w) == nullptr)
            << w->objectName().toStdString();
    }
    // The result display's labels keep their left and top.
    EXPECT_EQ(Form1->Label9->pos(), QPoint(98, 153));
    EXPECT_EQ(Form1->Label10->pos(), QPoint(194, 161));
    EXPECT_EQ(Form1->Label8->pos(), QPoint(187, 84));
    EXPECT_EQ(Form1->Bevel1->geometry(), QRect(75, 147, 105, 50));
    // The clock stands still from the end on.
    const std::string shown = ClockText();
    clock.Advance(10000);
    EXPECT_EQ(ClockText(), shown);
}

// Over many preparations the right answer lands at every position about
// equally often.
class RotationTest : public FlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(RotationTest, RightAnswerLandsEverywhereEvenly) {
    const int count = GetParam();
    Question q{"Вопрос?", {}};
    for (int i = 1; i <= count; ++i)
        q.answers.push_back("Ответ номер " + std::to_string(i));
    WriteBank(BankText({q}));
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    constexpr int draws = 400;
    std::vector<int> at(count + 1, 0);
    for (int i = 0; i < draws; ++i) {
        clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 60013u +
                           static_cast<std::uint32_t>(i * i % 1000));
        Quiz.QuestionNo = 1; // prepare question 1 again
        PrepareQuestion(1);
        const std::vector<std::string> shown = Shown(count);
        const int position =
            static_cast<int>(std::find(shown.begin(), shown.end(), q.answers[0]) - shown.begin()) +
            1;
        ASSERT_LE(position, count);
        ASSERT_EQ(position, RightPosition());
        ++at[position];
        ASSERT_FALSE(Quiz.TestFinished);
    }
    // Chi-square against the uniform distribution, p = 0.001.
    const double expected = static_cast<double>(draws) / count;
    double chi = 0;
    for (int k = 1; k <= count; ++k) {
        EXPECT_GE(at[k], draws * 15 / 100) << "position " << k;
        chi += (at[k] - expected) * (at[k] - expected) / expected;
    }
    const double critical[] = {0, 0, 10.83, 13.82, 16.27};
    EXPECT_LT(chi, critical[count]);
}

INSTANTIATE_TEST_SUITE_P(Counts, RotationTest, ::testing::Values(2, 3, 4));

// --- grades -------------------------------------------------------------------

struct Grade {
    int right, count;
    const char* percent;
    const char* grade;
    QColor color;
};

void PrintTo(const Grade& row, std::ostream* os) {
    *os << row.right << " of " << row.count;
}

const QColor green(0x00, 0x80, 0x00), blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);

const Grade grades[] = {
    {5, 8, "62 %", "\"3\" - удовлетворительно", green}, // 62.5 goes to the even neighbour
    {7, 8, "88 %", "\"4\" - хорошо", blue},             // 87.5
    {1, 8, "12 %", "\"2\" - неудовлетворительно", red}, // 12.5; the design colour stays
    {3, 8, "38 %", "\"2\" - неудовлетворительно", red}, // 37.5
    {10, 20, "50 %", "\"3\" - удовлетворительно", green},
    {15, 20, "75 %", "\"4\" - хорошо", blue},
    {19, 20, "95 %", "\"5\" - отлично", red},
    {9, 20, "45 %", "\"2\" - неудовлетворительно", red},
    {38, 51, "75 %", "\"4\" - хорошо", blue}, // 74.5...
    {18, 19, "95 %", "\"5\" - отлично", red}, // 94.7...
    {37, 50, "74 %", "\"3\" - удовлетворительно", green},
    {0, 8, "0 %", "\"2\" - неудовлетворительно", red},
    {8, 8, "100 %", "\"5\" - отлично", red},
    {0, 1, "0 %", "\"2\" - неудовлетворительно", red},
    {1, 1, "100 %", "\"5\" - отлично", red},
    {99, 99, "100 %", "\"5\" - отлично", red},
    {50, 99, "51 %", "\"3\" - удовлетворительно", green}, // 50.5...
    {49, 99, "49 %", "\"2\" - неудовлетворительно", red}, // 49.49...
};

class GradeTest : public FlowTest, public ::testing::WithParamInterface<Grade> {};

TEST_P(GradeTest, PercentGradeAndColour) {
    const Grade& row = GetParam();
    WriteBank(BankText(TwoAnswerQuestions(row.count)));
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(U(Form1->Label2->Caption()), "Вопрос 1 из " + std::to_string(row.count));
    // Right and wrong answers interleaved, the right ones spread over the quiz.
    int given = 0;
    for (int i = 0; i < row.count; ++i) {
        ASSERT_FALSE(Quiz.TestFinished) << "after " << i << " answers";
        const bool right = (i + 1) * row.right / row.count > given;
        given += right;
        clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 7001u);
        Answer(right);
    }
    ASSERT_EQ(given, row.right);
    EXPECT_EQ(Quiz.RightCount, row.right);
    EXPECT_EQ(Quiz.QuestionNo, row.count + 1);
    ExpectResultScreen();
    EXPECT_EQ(U(Form1->Label9->Caption()), row.percent);
    EXPECT_EQ(U(Form1->Label10->Caption()), row.grade);
    EXPECT_EQ(Form1->Label9->FontColor(), row.color)
        << Form1->Label9->FontColor().name().toStdString();
    EXPECT_EQ(Form1->Label10->FontColor(), row.color)
        << Form1->Label10->FontColor().name().toStdString();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Table, GradeTest, ::testing::ValuesIn(grades), [](const auto& info) {
    return std::to_string(info.param.right) + "of" + std::to_string(info.param.count);
});

// --- banks the quiz cannot run ------------------------------------------------------

struct Refused {
    const char* name;
    std::string bank; // UTF-8
    const char* report;
};

void PrintTo(const Refused& row, std::ostream* os) {
    *os << row.name;
}

const Refused refused[] = {
    {"EmptyFile", "", "В файле нет ни одного вопроса."},
    {"Zero", "0\r\n", "В файле нет ни одного вопроса."},
    {"BlanksOnly", "  \r\n\r\n \t\r\n", "В файле нет ни одного вопроса."},
    {"Hundred", BankText(TwoAnswerQuestions(100)),
     "В первой строке файла указано число вопросов 100, а их может быть от 1 до 99."},
    {"TwoHundredFiftySix", "256\r\n",
     "В первой строке файла указано число вопросов 256, а их может быть от 1 до 99."},
    {"FiveAnswers", BankText({{"Вопрос?", {"1", "2", "3", "4", "5"}}}),
     "У вопроса 1 указано число ответов «5», а их может быть 2, 3 или 4."},
    {"OneAnswer", "2\r\nВопрос?\r\n2\r\nДа\r\nНет\r\n\r\nЕщё?\r\n1\r\nДа\r\n\r\n",
     "У вопроса 2 указано число ответов «1», а их может быть 2, 3 или 4."},
};

class RefusedBankTest : public FlowTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedBankTest, ReportedAndTheQuizDoesNotStart) {
    const Refused& row = GetParam();
    WriteBank(row.bank);
    StartProgram();
    EXPECT_EQ(errors, std::vector<std::string>{row.report});
    EXPECT_FALSE(QuizStarted());
    EXPECT_FALSE(Quiz.TestFinished);
    EXPECT_EQ(U(Form1->Label2->Caption()), "12");
    EXPECT_EQ(U(Form1->Label7->Caption()), "Вопрос");
    EXPECT_FALSE(Form1->Label9->isVisible());
    // A click on tile A answers nothing.
    errors.clear();
    Click(Form1->Image2);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(Form1->Image7->Visible());
    EXPECT_FALSE(Form1->Image8->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(U(Form1->Label2->Caption()), "12");
    EXPECT_EQ(Quiz.RightCount, 0);
    EXPECT_EQ(Quiz.QuestionNo, 0);
}

INSTANTIATE_TEST_SUITE_P(Banks, RefusedBankTest, ::testing::ValuesIn(refused),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
