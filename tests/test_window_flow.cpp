// A quiz on the window from question 1 to the result: the counter, the answer
// positions with their rotated answers, the result display with the grade's
// colour, and a bank the quiz cannot run. The rules behind them (orders,
// percentages, grades) are tested without a window in test_quiz.
#include "window_fixture.h"

#include <algorithm>
#include <cstdlib>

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
    static vcl::TLabel* AnswerLabel(int k) {
        const char* labels[] = {"Label3", "Label4", "Label5", "Label6"};
        return Find<vcl::TLabel>(Form1, labels[k - 1]);
    }
    static vcl::TImage* Tile(int k) {
        const char* tiles[] = {"Image2", "Image3", "Image4", "Image5"};
        return Find<vcl::TImage>(Form1, tiles[k - 1]);
    }
    static QWidget* Shown(const char* name) { return Find(Form1, name); }
    // The answer texts at positions 1 .. count.
    static std::vector<std::string> ShownAnswers(int count) {
        std::vector<std::string> shown;
        for (int k = 1; k <= count; ++k)
            shown.push_back(U(AnswerLabel(k)->Caption()));
        return shown;
    }
    // Checks that a question is on the window as it should be.
    static void ExpectOnWindow(const Question& q, int number, int of) {
        const int count = static_cast<int>(q.answers.size());
        EXPECT_EQ(CaptionOf("Label2"),
                  "Вопрос " + std::to_string(number) + " из " + std::to_string(of));
        EXPECT_EQ(CaptionOf("Label7"), q.text);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(Tile(k)->Visible(), k <= count) << "tile " << k;
            EXPECT_EQ(AnswerLabel(k)->Visible(), k <= count) << "answer " << k;
        }
        // The answers keep their cyclic order from the file.
        const std::vector<std::string> shown = ShownAnswers(count);
        const auto first = std::find(q.answers.begin(), q.answers.end(), shown[0]);
        EXPECT_NE(first, q.answers.end()) << shown[0];
        std::vector<std::string> rotated(q.answers.size());
        if (first != q.answers.end())
            std::rotate_copy(q.answers.begin(), first, q.answers.end(), rotated.begin());
        EXPECT_EQ(shown, rotated);
        // The right answer is where the quiz counts it right.
        const int right = RightPosition();
        EXPECT_GE(right, 1);
        if (right >= 1) {
            EXPECT_EQ(shown[right - 1], q.answers[0]);
        }
    }
    static void ExpectResultScreen() {
        for (const char* name : {"Label8", "Bevel1", "Label9", "Label10", "Label2"})
            EXPECT_TRUE(Shown(name)->isVisible()) << name;
        for (int k = 1; k <= 4; ++k) {
            EXPECT_FALSE(Tile(k)->isVisible()) << k;
            EXPECT_FALSE(AnswerLabel(k)->isVisible()) << k;
        }
        EXPECT_FALSE(Shown("Label7")->isVisible());
        EXPECT_EQ(CaptionOf("Label2"), "Тест закончен");
        EXPECT_EQ(CaptionOf("Label8"), "ОЦЕНКА ЗА ТЕСТ");
    }
    static bool MarkShown(const char* name) { return Find<vcl::TImage>(Form1, name)->Visible(); }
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
    for (int i = 0; i < static_cast<int>(questions.size()); ++i) {
        SCOPED_TRACE("question " + std::to_string(i + 1));
        ExpectOnWindow(questions[i], i + 1, static_cast<int>(questions.size()));
        clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 60013u);
        const bool right = i % 3 != 1;
        Answer(right);
        EXPECT_EQ(MarkShown("Image7"), right);
        EXPECT_EQ(MarkShown("Image8"), !right);
    }
    ExpectResultScreen();
    EXPECT_EQ(CaptionOf("Label9"), "62 %"); // 5 of 8
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Counts the changes of visibility its widgets go through.
class VisibilityChanges : public QObject {
public:
    explicit VisibilityChanges(const std::vector<QWidget*>& widgets) {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) ++count;
        return false;
    }
};

TEST_F(FlowTest, AnAnswerTouchesOnlyTheControlsWhoseVisibilityChanges) {
    // Each visibility change makes Qt send enter and leave events and, on X,
    // ask the server for the pointer: positions that stay as they are must
    // not be hidden and shown again.
    const std::vector<Question> questions = {
        {"1?", {"а", "б", "в", "г"}}, {"2?", {"а", "б", "в", "г"}}, {"3?", {"а", "б", "в"}},
        {"4?", {"а", "б"}},           {"5?", {"а", "б"}},           {"6?", {"а", "б", "в", "г"}},
        {"7?", {"а", "б", "в"}},
    };
    WriteBank(BankText(questions));
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::vector<QWidget*> watched{Shown("Label7")};
    for (int k = 1; k <= 4; ++k) {
        watched.push_back(AnswerLabel(k));
        watched.push_back(Tile(k));
    }
    VisibilityChanges changes(watched);
    for (std::size_t i = 0; i + 1 < questions.size(); ++i) {
        SCOPED_TRACE("answer to question " + std::to_string(i + 1));
        changes.count = 0;
        Answer(true);
        const auto from = static_cast<int>(questions[i].answers.size());
        const auto to = static_cast<int>(questions[i + 1].answers.size());
        // A tile and its answer for every position that appears or goes.
        EXPECT_EQ(changes.count, 2 * std::abs(to - from));
        ExpectOnWindow(questions[i + 1], static_cast<int>(i) + 2,
                       static_cast<int>(questions.size()));
    }
    // The last answer hides the question and the three positions shown.
    changes.count = 0;
    Answer(true);
    EXPECT_EQ(changes.count, 1 + 2 * 3);
    ExpectResultScreen();
}

// Every answer the bank can hold has a place on the window: for each number of
// answers a question may have, each answer stands in a visible label with a
// visible letter tile on its row to click. A bank widened beyond the window's
// positions fails here.
TEST_F(FlowTest, EveryAnswerTheBankHoldsReachesTheWindow) {
    std::vector<Question> questions;
    for (int count = MinAnswers; count <= MaxAnswers; ++count) {
        Question q{"Вопрос с ответами: " + std::to_string(count), {}};
        for (int k = 1; k <= count; ++k)
            q.answers.push_back("Ответ " + std::to_string(count) + "." + std::to_string(k));
        questions.push_back(q);
    }
    WriteBank(BankText(questions));
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    for (const Question& q : questions) {
        SCOPED_TRACE(q.text);
        ASSERT_EQ(CaptionOf("Label7"), q.text);
        for (const std::string& answer : q.answers) {
            const vcl::TLabel* shownIn = nullptr;
            for (const vcl::TLabel* label : Form1->findChildren<vcl::TLabel*>())
                if (label->isVisible() && U(label->Caption()) == answer) shownIn = label;
            ASSERT_NE(shownIn, nullptr) << answer << " is not on the window";
            bool tile = false;
            for (const vcl::TImage* image : Form1->findChildren<vcl::TImage*>())
                tile = tile ||
                       (image->isVisible() && image->cursor().shape() == Qt::PointingHandCursor &&
                        image->geometry().top() < shownIn->geometry().bottom() &&
                        image->geometry().bottom() > shownIn->geometry().top());
            EXPECT_TRUE(tile) << "no letter tile beside " << answer;
        }
        Answer(true);
    }
    EXPECT_TRUE(Quiz.TestFinished);
    EXPECT_EQ(Quiz.RightCount, questions.size());
}

TEST_F(FlowTest, ResultScreenAfterTheLastAnswer) {
    StartProgram();
    clock.Advance(3000);
    for (int i = 0; i < 4; ++i)
        Answer(true);
    ExpectResultScreen();
    EXPECT_EQ(CaptionOf("Label9"), "100 %");
    // The last answer's mark stays beside the result for 700 ms.
    EXPECT_TRUE(MarkShown("Image7"));
    clock.Advance(699);
    EXPECT_TRUE(MarkShown("Image7"));
    clock.Advance(1);
    EXPECT_FALSE(MarkShown("Image7"));
    // The places of the tiles no longer take clicks: nothing answers there.
    for (QPoint at : {QPoint(42, 129), QPoint(42, 196), QPoint(42, 265), QPoint(42, 331)}) {
        QWidget* w = Form1->childAt(at);
        EXPECT_TRUE(w == nullptr || w == Shown("Image1") ||
                    qobject_cast<vcl::TImage*>(w) == nullptr)
            << w->objectName().toStdString();
    }
    // The result display's labels keep their left and top.
    EXPECT_EQ(Shown("Label9")->pos(), QPoint(98, 153));
    EXPECT_EQ(Shown("Label10")->pos(), QPoint(194, 161));
    EXPECT_EQ(Shown("Label8")->pos(), QPoint(187, 84));
    EXPECT_EQ(Shown("Bevel1")->geometry(), QRect(75, 147, 105, 50));
    // The clock stands still from the end on.
    const std::string shown = ClockText();
    clock.Advance(10000);
    EXPECT_EQ(ClockText(), shown);
}

// --- grades -------------------------------------------------------------------

// One quiz for each band: the grade's colour reaches both labels, and below 50
// both keep their design colour.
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

// clang-format off
const Grade grades[] = {
    {1,  8,  "12 %", "\"2\" - неудовлетворительно", red}, // the design colour stays
    {5,  8,  "62 %", "\"3\" - удовлетворительно",   green},
    {7,  8,  "88 %", "\"4\" - хорошо",              blue},
    {19, 20, "95 %", "\"5\" - отлично",             red},
};
// clang-format on

class GradeTest : public FlowTest, public ::testing::WithParamInterface<Grade> {};

TEST_P(GradeTest, PercentGradeAndColour) {
    const Grade& row = GetParam();
    WriteBank(BankText(TwoAnswerQuestions(row.count)));
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(CaptionOf("Label2"), "Вопрос 1 из " + std::to_string(row.count));
    // Right and wrong answers interleaved, the right ones spread over the quiz.
    int given = 0;
    for (int i = 0; i < row.count; ++i) {
        const bool right = (i + 1) * row.right / row.count > given;
        given += right;
        clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 7001u);
        Answer(right);
    }
    ASSERT_EQ(given, row.right);
    ExpectResultScreen();
    EXPECT_EQ(CaptionOf("Label9"), row.percent);
    EXPECT_EQ(CaptionOf("Label10"), row.grade);
    for (const char* name : {"Label9", "Label10"}) {
        const QColor color = Find<vcl::TLabel>(Form1, name)->FontColor();
        EXPECT_EQ(color, row.color) << name << " " << color.name().toStdString();
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Table, GradeTest, ::testing::ValuesIn(grades), [](const auto& info) {
    return std::to_string(info.param.right) + "of" + std::to_string(info.param.count);
});

// --- a bank the quiz cannot run -----------------------------------------------------

// The loader's refusals are tested with the loader; here one shows that the
// report reaches the pupil and the window keeps its design texts.
TEST_F(FlowTest, RefusedBankIsReportedAndTheQuizDoesNotStart) {
    WriteBank(BankText({{"Вопрос?", {"1", "2", "3", "4", "5"}}}));
    StartProgram();
    EXPECT_EQ(errors, std::vector<std::string>{
                          "У вопроса 1 указано число ответов «5», а их может быть 2, 3 или 4."});
    EXPECT_FALSE(QuizStarted());
    EXPECT_EQ(CaptionOf("Label2"), "12");
    EXPECT_EQ(CaptionOf("Label7"), "Вопрос");
    EXPECT_FALSE(Shown("Label9")->isVisible());
}

} // namespace
