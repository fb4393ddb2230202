// SPDX-License-Identifier: GPL-3.0-or-later
// The course of a quiz without a window: answer orders, the steps and their
// order on the view, counting, percentages, grades and the limits of the
// routines. The view is a FakeQuizView; time is a ManualClock.
#include "quiz/flow.h"

#include "bank_text.h"
#include "fakes/fake_quiz_view.h"
#include "fakes/manual_clock.h"
#include "platform/runtime/clock.h"
#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <vector>

using vcl::Ansi;

namespace {

constexpr std::uint32_t eightOClock = 8u * 3600 * 1000;

// Quiz is one global object that outlives a test, so the fixture resets it on both sides of a test
// and lends it a view and a clock that live inside the fixture.
class QuizTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ResetQuiz sets Quiz.View to null, so the view has to be bound after it. With the two
        // lines swapped, StartQuiz would throw std::logic_error.
        ResetQuiz();
        BindQuizView(&view);
        vcl::SetClock(&clock);
        clock.SetTimeOfDay(eightOClock);
    }
    void TearDown() override {
        // The view and the clock die with the fixture. The reset clears the pointer to the view,
        // and the null clock replaces the pointer to the other member.
        ResetQuiz();
        vcl::SetClock(nullptr);
    }

    // A bank of questions "Q1", "Q2", ... with the given numbers of answers,
    // named "1" to "4" in file order (so "1" is the right one).
    static void UseBank(const std::vector<int>& counts) {
        Quiz.QuestionCount = static_cast<std::uint8_t>(counts.size());
        // Questions and answers are numbered from 1, while the vector starts at 0, hence the i -
        // 1. UseBank({4, 2}) gives Q1 four answers and Q2 two. The leading :: on Test picks the
        // program's type, because the name inherited from ::testing::Test hides it here.
        for (int i = 1; i <= static_cast<int>(counts.size()); ++i) {
            ::Test& test = Quiz.Tests[i];
            test.Question = "Q" + std::to_string(i);
            test.Count = static_cast<std::uint8_t>(counts[static_cast<std::size_t>(i - 1)]);
            for (int k = 1; k <= test.Count; ++k)
                test.Answer[k] = std::to_string(k);
        }
    }
    // The position (1..AnswerCount) of the right answer now.
    static int RightPosition() {
        for (int k = 1; k <= Quiz.AnswerCount; ++k)
            if (IsRightAnswer(k)) return k;
        return 0;
    }
    // An answer as the window gives it: counted, then the next step.
    static void Answer(bool right) {
        const int k = RightPosition();
        // Also guards the remainder below: with AnswerCount 0 the position is 0, and the return
        // here comes before a division by zero. An ASSERT leaves just this helper; the calling
        // test runs on.
        ASSERT_GE(k, 1);
        // A wrong answer is the position after the right one, wrapped round: with four answers, 2
        // gives 3 and 4 gives 1. It differs from the right one as long as the question has two
        // answers or more.
        CountAnswer(right ? k : k % Quiz.AnswerCount + 1);
        // QuestionNo already names the next question, since preparing one moves it on. After the
        // last it is QuestionCount + 1, and the same call then brings up the result screen.
        PrepareQuestion(Quiz.QuestionNo);
    }

    FakeQuizView view;
    vcl::ManualClock clock;
};

// --- percentages and grades --------------------------------------------------------

TEST(Percentage, RoundsToTheNearestAndHalvesToEven) {
    const struct {
        int right, count, percent;
    } cases[] = {
        // clang-format off
        {0, 8, 0},   {1, 8, 12},  {3, 8, 38},  {5, 8, 62},   {7, 8, 88},  {8, 8, 100},
        {10, 20, 50}, {9, 20, 45}, {15, 20, 75}, {19, 20, 95},
        {38, 51, 75}, // 74.5...
        {18, 19, 95}, // 94.7...
        {37, 50, 74},
        {50, 99, 51}, // 50.50...
        {49, 99, 49}, // 49.49...
        {0, 1, 0},   {1, 1, 100}, {99, 99, 100},
        {0, 0, 0},    // an empty bank: no division by zero
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(Percentage(c.right, c.count), c.percent) << c.right << " of " << c.count;
}

// The grade table of the teacher's guide, read as a teacher reads it: rows of
// "LOW–HIGH %", the caption as the window shows it, and its colour's name.
struct GuideGrade {
    int lowest = 0, highest = 0;
    std::string caption;
    QuizColor color = 0;
};

// Text before the table's header is passed over, and the first line that does not begin with "|"
// ends the table. A missing header gives an empty list, which fails the size checks of the
// callers; a row or colour that does not fit throws, failing the test.
std::vector<GuideGrade> GuideGrades() {
    std::ifstream guide(GUIDE_FILE);
    if (!guide) throw std::runtime_error("cannot read " + std::string(GUIDE_FILE));
    const std::map<std::string, QuizColor> colors = {
        {"зелёный", 0x008000}, {"синий", 0x0000FF}, {"красный", 0xFF0000}};
    // The groups are the lowest percent, the highest, the caption and the colour's name. The dash
    // between the numbers is an en dash, so a row typed with a hyphen is refused. Ending the
    // caption in \S keeps the padding before the next bar out of it.
    const std::regex row(R"(^\|\s*(\d+)–(\d+) %\s*\|\s*(.*\S)\s*\|\s*(\S+)\s*\|\s*$)");
    std::vector<GuideGrade> grades;
    std::string line;
    bool inTable = false;
    while (std::getline(guide, line)) {
        if (line.rfind("| Процент верных ответов |", 0) == 0) {
            inTable = true;
            std::getline(guide, line); // |---|---|---|
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        std::smatch m;
        if (!std::regex_match(line, m, row)) throw std::runtime_error("guide row: " + line);
        const auto color = colors.find(m[4].str());
        if (color == colors.end()) throw std::runtime_error("guide colour: " + m[4].str());
        grades.push_back({std::stoi(m[1].str()), std::stoi(m[2].str()), m[3].str(), color->second});
    }
    // The guide may list its grades in either direction; the comparison by index with GradeBands
    // needs them rising by lowest percent.
    std::sort(grades.begin(), grades.end(),
              [](const GuideGrade& a, const GuideGrade& b) { return a.lowest < b.lowest; });
    return grades;
}

// The colour a pupil sees: a band without one keeps the layout's red.
QuizColor SeenColor(const GradeBand& band) {
    return band.Color.value_or(0xFF0000);
}

TEST(GradeBands, TheGuideListsTheSameTable) {
    const std::vector<GuideGrade> guide = GuideGrades();
    ASSERT_EQ(guide.size(), std::size(GradeBands)) << "rows in the guide's grade table";
    for (std::size_t i = 0; i < guide.size(); ++i) {
        const GradeBand& band = GradeBands[i];
        // A band stores just its lower edge; the upper one is the next band's start minus 1, or
        // 100 for the last. As "3" starts at 50, "2" ends at 49.
        const int highest = i + 1 < guide.size() ? GradeBands[i + 1].LowestPercent - 1 : 100;
        SCOPED_TRACE(band.Caption);
        EXPECT_EQ(guide[i].lowest, band.LowestPercent);
        EXPECT_EQ(guide[i].highest, highest);
        EXPECT_EQ(guide[i].caption, band.Caption);
        EXPECT_EQ(guide[i].color, SeenColor(band));
    }
}

// Each edge of a band, of the table's and of the guide's: the percentage
// below it and the one at it get the grade the guide promises.
TEST(GradeFor, EveryEdgeGivesTheGradeTheGuidePromises) {
    const std::vector<GuideGrade> guide = GuideGrades();
    ASSERT_FALSE(guide.empty());
    // A set, because neighbouring edges repeat: a row ending at 49 and the next one starting at 50
    // both give 49 and 50. Edges come from both tables, so a shifted limit in either is tried.
    std::set<int> percents = {0, 100};
    for (const GradeBand& band : GradeBands)
        percents.insert({band.LowestPercent - 1, band.LowestPercent});
    for (const GuideGrade& g : guide)
        percents.insert({g.lowest - 1, g.lowest, g.highest, g.highest + 1});
    for (const int p : percents) {
        if (p < 0 || p > 100) continue;
        const auto promised = std::find_if(guide.begin(), guide.end(), [p](const GuideGrade& g) {
            return g.lowest <= p && p <= g.highest;
        });
        ASSERT_NE(promised, guide.end()) << p << " % is in no row of the guide";
        const GradeBand& band = GradeFor(p);
        EXPECT_EQ(band.Caption, promised->caption) << p << " %";
        EXPECT_EQ(SeenColor(band), promised->color) << p << " %";
    }
}

// --- the random generator ------------------------------------------------------------

TEST(Generator, KnownValues) {
    const struct {
        // The rows follow seedAfter = seed * 134775813 + 1 modulo 2^32 and result = seedAfter *
        // range / 2^32, rounded down. For seed 1 and range 100 the new seed is 134775814, and
        // 13477581400 / 4294967296 = 3.1 gives 3. A range of 0 yields 0 but still moves the seed
        // on.
        std::uint32_t seed, range, result, seedAfter;
    } cases[] = {
        // clang-format off
        {0,          4,          0,          1},
        {1,          100,        3,          134775814},
        {28800000,   4,          1,          1080378369},
        {0xFFFFFFFF, 3,          2,          4160191484},
        {12345,      0,          0,          1655067934},
        {86399999,   0x80000000, 1553179646, 3106359292},
        // clang-format on
    };
    for (const auto& c : cases) {
        vcl::RandSeed = c.seed;
        EXPECT_EQ(vcl::Random(c.range), c.result) << c.seed << " over " << c.range;
        EXPECT_EQ(vcl::RandSeed, c.seedAfter) << c.seed;
    }
}

TEST_F(QuizTest, RandomizeSeedsFromTheTimeOfDay) {
    // 13:07:42.005 in milliseconds: 787 minutes are 47220 seconds, with 42 more 47262, so
    // 47262005. The time itself becomes the seed.
    clock.SetTimeOfDay(((13 * 60 + 7) * 60 + 42) * 1000 + 5);
    vcl::Randomize();
    EXPECT_EQ(vcl::RandSeed, 47262005u);
}

// --- answer orders -------------------------------------------------------------------

TEST_F(QuizTest, AnswerOrderForKnownTimesOfDay) {
    const struct {
        int count;
        std::uint32_t timeOfDay;
        // The orders are rotations of the file order, beginning at 1 plus the number drawn for
        // that time. At 28800000 Random(4) is 1, as in the generator table, so four answers start
        // at 2: 2, 3, 4, 1. With two answers the draw at that time is 0 and the order stays 1, 2.
        std::vector<int> order;
    } cases[] = {
        // clang-format off
        {2, 28800000, {1, 2}},
        {2, 28800008, {2, 1}},
        {3, 28800000, {1, 2, 3}},
        {3, 28800003, {2, 3, 1}},
        {3, 28800014, {3, 1, 2}},
        {4, 28800024, {1, 2, 3, 4}},
        {4, 28800000, {2, 3, 4, 1}},
        {4, 28800008, {3, 4, 1, 2}},
        {4, 28800016, {4, 1, 2, 3}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " answers at " + std::to_string(c.timeOfDay));
        ResetQuiz();
        BindQuizView(&view);
        UseBank({c.count});
        clock.SetTimeOfDay(c.timeOfDay);
        StartQuiz();
        ASSERT_EQ(Quiz.AnswerCount, c.count);
        std::vector<int> order, shown;
        for (int k = 1; k <= c.count; ++k) {
            order.push_back(Quiz.AnswerOrder[k]);
            shown.push_back(std::stoi(view.Answer[static_cast<std::size_t>(k)]));
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(shown, c.order);
    }
}

TEST_F(QuizTest, SlotsAboveTheAnswerCountKeepTheirValues) {
    UseBank({4, 2});
    clock.SetTimeOfDay(28800008); // 3, 4, 1, 2 for four answers
    StartQuiz();
    clock.SetTimeOfDay(28800008); // 2, 1 for two answers
    Answer(true);
    EXPECT_EQ(Quiz.AnswerOrder[1], 2);
    EXPECT_EQ(Quiz.AnswerOrder[2], 1);
    // Preparing two answers writes slots 1 and 2 alone; 3 and 4 still hold 1 and 2 from the
    // four-answer order. Code that reads the order must therefore stop at AnswerCount.
    EXPECT_EQ(Quiz.AnswerOrder[3], 1);
    EXPECT_EQ(Quiz.AnswerOrder[4], 2);
}

// Over many preparations at different times of day the right answer lands at
// every position about equally often.
TEST_F(QuizTest, RightAnswerLandsEverywhereEvenly) {
    for (int count = MinAnswers; count <= MaxAnswers; ++count) {
        SCOPED_TRACE(std::to_string(count) + " answers");
        ResetQuiz();
        BindQuizView(&view);
        UseBank({count});
        StartQuiz();
        constexpr int draws = 400;
        std::vector<int> at(static_cast<std::size_t>(count) + 1, 0);
        for (int i = 0; i < draws; ++i) {
            // The times are computed, not random, so a run repeats exactly. The last one, for i =
            // 399, is below 28800000 + 399 * 60013 + 1000 = 52746187, still within the 86400000
            // milliseconds of a day. The squared term varies the step between draws.
            clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 60013u +
                               static_cast<std::uint32_t>(i * i % 1000));
            Quiz.QuestionNo = 1; // prepare question 1 again
            PrepareQuestion(1);
            ASSERT_FALSE(Quiz.TestFinished);
            const int position = RightPosition();
            ASSERT_GE(position, 1);
            ASSERT_EQ(view.Answer[static_cast<std::size_t>(position)], "1");
            ++at[static_cast<std::size_t>(position)];
        }
        // Chi-square against the uniform distribution, p = 0.001.
        const double expected = static_cast<double>(draws) / count;
        double chi = 0;
        for (int k = 1; k <= count; ++k) {
            const int n = at[static_cast<std::size_t>(k)];
            EXPECT_GE(n, draws * 15 / 100) << "position " << k;
            chi += (n - expected) * (n - expected) / expected;
        }
        // Indexed by the number of answers; count answers have count - 1 degrees of freedom, so
        // 10.83 belongs to two. The first two entries are fillers. A larger MaxAnswers needs
        // another entry here, or the index runs past the end.
        const double critical[] = {0, 0, 10.83, 13.82, 16.27};
        EXPECT_LT(chi, critical[count]);
    }
}

// --- the steps on the view --------------------------------------------------------------

TEST_F(QuizTest, QuestionOnTheViewWithItsAnswersInTheOrderDrawn) {
    UseBank({4, 2});
    clock.SetTimeOfDay(28800008); // 3, 4, 1, 2 for four answers
    StartQuiz();
    EXPECT_EQ(view.Question, "Q1");
    EXPECT_TRUE(view.QuestionVisible);
    EXPECT_EQ(view.Progress, "Вопрос 1 из 2");
    for (int k = 1; k <= MaxAnswers; ++k) {
        const auto at = static_cast<std::size_t>(k);
        EXPECT_EQ(view.Answer[at], std::to_string(Quiz.AnswerOrder[k])) << k;
        EXPECT_TRUE(view.AnswerVisible[at]) << k;
        EXPECT_TRUE(view.ButtonVisible[at]) << k;
    }
    // A fixed value, since the loop above compares the view with Quiz.AnswerOrder and would pass
    // for a different draw too.
    EXPECT_EQ(view.Answer[1], "3");
    EXPECT_FALSE(view.HeadingVisible);
    EXPECT_FALSE(view.ScoreVisible);
    EXPECT_EQ(Quiz.QuestionNo, 2);
    EXPECT_EQ(Quiz.RightCount, 0);
    EXPECT_FALSE(Quiz.TestFinished);
}

TEST_F(QuizTest, ResultScreenShowsTheScoreAndNothingToAnswer) {
    UseBank({2, 2, 4, 2});
    StartQuiz();
    Answer(true);
    Answer(false);
    Answer(true); // question 4 on the view now, after a four-answer one
    Answer(false);
    EXPECT_TRUE(view.HeadingVisible);
    EXPECT_TRUE(view.ScoreVisible);
    EXPECT_FALSE(view.QuestionVisible);
    for (int k = 1; k <= MaxAnswers; ++k) {
        EXPECT_FALSE(view.AnswerVisible[static_cast<std::size_t>(k)]) << k;
        EXPECT_FALSE(view.ButtonVisible[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_EQ(view.Percentage, "50 %");
    EXPECT_EQ(view.Progress, "Тест закончен");
    EXPECT_EQ(view.Grade, "\"3\" - удовлетворительно");
    EXPECT_EQ(view.GradeColor, GradeGreen);
    EXPECT_TRUE(Quiz.TestFinished);
    // The result step leaves the number at QuestionCount + 1 = 5 and does not move it on again.
    EXPECT_EQ(Quiz.QuestionNo, 5);
    EXPECT_EQ(Quiz.AnswerCount, 0);
}

TEST_F(QuizTest, PositionsShownFollowTheCountOfEachQuestion) {
    // A three-answer question after a four-answer one hides position 4 again,
    // a two-answer one after it position 3.
    UseBank({4, 3, 2, 4, 2, 3});
    StartQuiz();
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE("question " + std::to_string(i));
        const int count = Quiz.Tests[i].Count;
        EXPECT_EQ(view.Question, "Q" + std::to_string(i));
        EXPECT_EQ(view.Progress, "Вопрос " + std::to_string(i) + " из 6");
        EXPECT_EQ(Quiz.QuestionNo, i + 1);
        for (int k = 1; k <= MaxAnswers; ++k) {
            EXPECT_EQ(view.ButtonVisible[static_cast<std::size_t>(k)], k <= count) << k;
            EXPECT_EQ(view.AnswerVisible[static_cast<std::size_t>(k)], k <= count) << k;
        }
        clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 7001u);
        // Odd questions are answered right: 1, 3 and 5, hence the count of 3 at the end.
        Answer(i % 2 == 1);
    }
    EXPECT_TRUE(Quiz.TestFinished);
    EXPECT_EQ(Quiz.RightCount, 3);
}

// A whole quiz of two-answer questions, right answers spread over it.
TEST_F(QuizTest, WholeQuizGivesPercentGradeAndColour) {
    const struct {
        int right, count;
        const char* percent;
        const char* grade;
        std::optional<QuizColor> color;
    } cases[] = {
        // clang-format off
        {5,  8,  "62 %",  "\"3\" - удовлетворительно",   GradeGreen},
        {7,  8,  "88 %",  "\"4\" - хорошо",              GradeBlue},
        {1,  8,  "12 %",  "\"2\" - неудовлетворительно", std::nullopt},
        {19, 20, "95 %",  "\"5\" - отлично",             GradeRed},
        {38, 51, "75 %",  "\"4\" - хорошо",              GradeBlue},
        {0,  1,  "0 %",   "\"2\" - неудовлетворительно", std::nullopt},
        {1,  1,  "100 %", "\"5\" - отлично",             GradeRed},
        {99, 99, "100 %", "\"5\" - отлично",             GradeRed},
        {49, 99, "49 %",  "\"2\" - неудовлетворительно", std::nullopt},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.right) + " of " + std::to_string(c.count));
        ResetQuiz();
        // A new view forgets what the last case put there, so std::nullopt in a row means that
        // this quiz set no colour.
        view = FakeQuizView();
        BindQuizView(&view);
        UseBank(std::vector<int>(static_cast<std::size_t>(c.count), 2));
        StartQuiz();
        int given = 0;
        for (int i = 0; i < c.count; ++i) {
            ASSERT_FALSE(Quiz.TestFinished) << "after " << i << " answers";
            // Spreads the right answers evenly: an answer is right when the rounded-down share (i
            // + 1) * right / count grows. For 5 of 8 the shares run 0, 1, 1, 2, 3, 3, 4, 5, so
            // answers 2, 4, 5, 7 and 8 are right. The last share equals c.right, so the total
            // comes out exactly.
            const bool right = (i + 1) * c.right / c.count > given;
            given += right;
            clock.SetTimeOfDay(eightOClock + static_cast<std::uint32_t>(i) * 7001u);
            Answer(right);
        }
        EXPECT_TRUE(Quiz.TestFinished);
        EXPECT_EQ(Quiz.RightCount, c.right);
        EXPECT_EQ(Quiz.QuestionNo, c.count + 1);
        EXPECT_EQ(view.Percentage, c.percent);
        EXPECT_EQ(view.Grade, c.grade);
        EXPECT_EQ(view.GradeColor, c.color);
        EXPECT_EQ(view.Progress, "Тест закончен");
    }
}

// --- limits ---------------------------------------------------------------------------

TEST_F(QuizTest, QuestionNumbersOutsideTheBankAreRefused) {
    UseBank({2, 2});
    StartQuiz();
    // Drops what StartQuiz logged, so that the check below shows that a refused number leaves the
    // view untouched.
    view.Log.clear();
    EXPECT_THROW(PrepareQuestion(0), std::out_of_range);
    // With two questions 3 is a valid argument, the step to the result screen, so 4 is the first
    // number refused above the bank.
    EXPECT_THROW(PrepareQuestion(4), std::out_of_range);
    EXPECT_TRUE(view.Log.empty());
    EXPECT_EQ(Quiz.QuestionNo, 2);
}

TEST_F(QuizTest, NoEntryBeyondTheBankIsRead) {
    UseBank({2});
    Quiz.Tests[2].Count = 4; // a stray entry after the last question
    StartQuiz();
    Answer(true);
    // Step 2 has to go by QuestionCount, which is 1, and show the result; reading the stray entry
    // would make AnswerCount 4.
    EXPECT_EQ(Quiz.AnswerCount, 0);
    EXPECT_TRUE(Quiz.TestFinished);
    EXPECT_EQ(view.Percentage, "100 %");
}

TEST_F(QuizTest, WithoutAViewTheStepsRefuseToRun) {
    UseBank({2});
    BindQuizView(nullptr);
    EXPECT_THROW(StartQuiz(), std::logic_error);
}

// --- loading and starting over -------------------------------------------------------------

TEST_F(QuizTest, LoadTestsReadsTheFileAndShowsQuestionOne) {
    TempDir dir;
    dir.Write("Tests.dat", WorkedExample);
    // LoadTests takes its file from the current directory, which belongs to the whole process.
    // EXPECT_NO_THROW rather than an ASSERT lets the test go on and put the directory back before
    // TempDir goes.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    EXPECT_NO_THROW(LoadTests());
    std::filesystem::current_path(saved);
    EXPECT_TRUE(QuizStarted());
    EXPECT_EQ(view.Question, "Какого цвета снег?");
    EXPECT_EQ(view.Progress, "Вопрос 1 из 2");
    EXPECT_TRUE(Quiz.TestFile.IsOpen());
}

TEST_F(QuizTest, AFailedLoadLeavesTheQuizNotStarted) {
    TempDir dir;
    // A file holding the single line "0" is refused with EQuizError. The load must fail before the
    // first step on the view, hence the empty log below.
    dir.Write("Tests.dat", crlf({"0"}));
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    EXPECT_THROW(LoadTests(), EQuizError);
    std::filesystem::current_path(saved);
    EXPECT_FALSE(QuizStarted());
    EXPECT_TRUE(view.Log.empty());
}

TEST_F(QuizTest, ResetQuizReturnsEverythingToTheStart) {
    TempDir dir;
    ReadTests(Quiz, dir.Write("Tests.dat", WorkedExample));
    StartQuiz();
    Answer(true);
    Answer(true);
    // Without a quiz run to its end, the zeros below could be values that had not changed at all.
    ASSERT_TRUE(Quiz.TestFinished);
    ResetQuiz();
    EXPECT_EQ(Quiz.QuestionNo, 0);
    EXPECT_EQ(Quiz.AnswerCount, 0);
    EXPECT_EQ(Quiz.RightCount, 0);
    EXPECT_FALSE(Quiz.TestFinished);
    EXPECT_EQ(Quiz.QuestionCount, 0);
    EXPECT_EQ(Quiz.QuestionsRead, 0);
    for (int k = 1; k <= MaxAnswers; ++k)
        EXPECT_EQ(Quiz.AnswerOrder[k], 0) << k;
    EXPECT_EQ(Quiz.Tests[1].Question, "");
    EXPECT_EQ(Quiz.Tests[2].Count, 0);
    EXPECT_FALSE(Quiz.TestFile.IsOpen());
    EXPECT_EQ(Quiz.View, nullptr);
}

} // namespace
