// The elapsed-time clock in the title bar: what a tick shows, the reset at each
// activation of the main window, the stop at the end of the quiz.
#include "window_fixture.h"

#include <cstdint>
#include <ostream>
#include <utility>

namespace {

const std::string titleText = "Викторикс" + std::string(101, ' ');

} // namespace

class ClockTest : public WindowTest {
protected:
    // Opens the exit dialog with the exit button and leaves it with "Отмена":
    // the focus returns to the main window, whose activation handler runs.
    void OpenAndCancelExitDialog(std::int64_t openFor = 0) {
        Click(Find<vcl::TSpeedButton>("SpeedButton3"));
        ASSERT_TRUE(Form2->Visible());
        clock.Advance(openFor);
        Click(Find<vcl::TSpeedButton>(Form2, "SpeedButton2"));
        ASSERT_FALSE(Form2->Visible());
        ASSERT_EQ(vcl::TForm::LastFocused(), Form1);
    }
};

struct Elapsed {
    int seconds;
    const char* shown;
    std::string Name() const { return "After" + std::to_string(seconds) + "s"; }
};
void PrintTo(const Elapsed& c, std::ostream* os) {
    *os << c.Name();
}

class ClockTable : public ClockTest, public ::testing::WithParamInterface<Elapsed> {};

TEST_P(ClockTable, ShowsTheElapsedTime) {
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();

    clock.Advance(std::int64_t{GetParam().seconds} * 1000);

    EXPECT_EQ(ClockText(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ClockTable,
    ::testing::Values(Elapsed{1, "00:01"}, Elapsed{5, "00:05"}, Elapsed{9, "00:09"},
                      Elapsed{10, "00:10"}, Elapsed{59, "00:59"}, Elapsed{60, "01:00"},
                      Elapsed{61, "01:01"}, Elapsed{9 * 60 + 59, "09:59"},
                      Elapsed{10 * 60, "10:00"}, Elapsed{10 * 60 + 3, "10:03"},
                      Elapsed{11 * 60 + 40, "11:40"}, Elapsed{100 * 60, "100:00"},
                      Elapsed{255 * 60 + 59, "255:59"}, Elapsed{256 * 60, "00:00"},
                      Elapsed{256 * 60 + 61, "01:01"}),
    [](const auto& info) { return info.param.Name(); });

TEST_F(ClockTest, CaptionIsTitleBlanksAndTimeAndTheApplicationTitleNeverChanges) {
    StartProgram();
    const std::string appTitle = U(vcl::Application->Title());
    ASSERT_EQ(appTitle, "Викторикс");

    // The layout's caption stands until the first tick, one second after the
    // window's creation.
    clock.Advance(999);
    EXPECT_EQ(U(Form1->Caption()), "Викторикс ");
    clock.Advance(1);
    EXPECT_EQ(U(Form1->Caption()), titleText + "00:01");
    clock.Advance(4000);
    EXPECT_EQ(U(Form1->Caption()), titleText + "00:05");
    EXPECT_EQ(Form1->TitleBar()->Text().toStdString(), titleText + "00:05");
    EXPECT_EQ(Form1->accessibleName().toStdString(), titleText + "00:05");
    EXPECT_EQ(Form1->windowTitle().toStdString(), appTitle) << "the name task bars show";
    EXPECT_EQ(U(vcl::Application->Title()), appTitle);

    for (int i = 0; i < 4; ++i)
        Answer(true);
    ASSERT_TRUE(Quiz.TestFinished);
    clock.Advance(61000);
    EXPECT_EQ(U(vcl::Application->Title()), appTitle);
}

TEST_F(ClockTest, StandsStillAfterTheLastAnswerAndLaterActivationsDoNotMoveIt) {
    StartProgram();
    clock.Advance(3 * 60 * 1000 + 7500);
    ASSERT_EQ(ClockText(), "03:07");

    for (int i = 0; i < 4; ++i)
        Answer(i % 2 == 0);
    ASSERT_TRUE(Quiz.TestFinished);
    clock.Advance(std::int64_t{10} * 60 * 1000);
    EXPECT_EQ(ClockText(), "03:07");

    // An activation resets the counters, but no tick shows them any more.
    ASSERT_NO_FATAL_FAILURE(OpenAndCancelExitDialog());
    EXPECT_EQ(Form1->ClockSeconds, 0);
    EXPECT_EQ(Form1->ClockMinutes, 0);
    clock.Advance(5000);
    EXPECT_EQ(ClockText(), "03:07");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

struct ResetCase {
    std::int64_t openedAt; // ms after start-up
    std::int64_t openFor;  // ms the dialog stays open
    std::string before;    // the caption until the next tick
    std::int64_t nextTick; // ms from leaving the dialog to the next tick
    std::string Name() const { return "LeftAt" + std::to_string(openedAt + openFor) + "ms"; }
};
void PrintTo(const ResetCase& c, std::ostream* os) {
    *os << c.Name();
}

class ResetOnActivation : public ClockTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetOnActivation, CaptionKeepsTheOldTimeUntilTheNextTickWhichShowsOneSecond) {
    const ResetCase c = GetParam();
    StartProgram();
    clock.Advance(c.openedAt);

    ASSERT_NO_FATAL_FAILURE(OpenAndCancelExitDialog(c.openFor));

    EXPECT_EQ(U(Form1->Caption()), c.before);
    clock.Advance(c.nextTick - 1);
    EXPECT_EQ(U(Form1->Caption()), c.before);
    clock.Advance(1);
    EXPECT_EQ(ClockText(), "00:01");
    clock.Advance(59000);
    EXPECT_EQ(ClockText(), "01:00");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, ResetOnActivation,
    ::testing::Values(
        ResetCase{270000, 0, titleText + "04:30", 1000},  // left right after a tick
        ResetCase{270000, 500, titleText + "04:30", 500}, // half a second after a tick
        ResetCase{268000, 2999, titleText + "04:30", 1},  // the clock went on meanwhile
        ResetCase{500, 0, "Викторикс ", 500}),            // before the first tick
    [](const auto& info) { return info.param.Name(); });

// Activation at start-up stopped by a missing file: before its step 4 (a
// picture), the minutes text is still empty and the clock shows a single
// digit before the colon until the first minute has passed.
struct StartUpCase {
    const char* missing;
    std::vector<std::string> errors;
    std::vector<std::pair<int, std::string>> shown; // seconds after start-up, time shown
    std::string Name() const {
        std::string name = "Missing" + std::string(missing);
        std::erase(name, '.');
        return name;
    }
};
void PrintTo(const StartUpCase& c, std::ostream* os) {
    *os << c.Name();
}

class StartUpStopped : public ClockTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StartUpStopped, ClockCountsFromStartUp) {
    const StartUpCase& c = GetParam();
    RemoveFile(c.missing);
    StartProgram();
    EXPECT_EQ(errors, c.errors);

    int at = 0;
    for (const auto& [seconds, shown] : c.shown) {
        clock.Advance(std::int64_t{seconds - at} * 1000);
        at = seconds;
        EXPECT_EQ(ClockText(), shown) << "after " << seconds << " s";
    }
}

const std::vector<std::pair<int, std::string>> singleZero = {
    {1, "0:01"},  {2, "0:02"},   {9, "0:09"},  {10, "0:10"},
    {59, "0:59"}, {60, "01:00"}, {61, "01:01"}};

INSTANTIATE_TEST_SUITE_P(
    MissingFiles, StartUpStopped,
    ::testing::Values(StartUpCase{"12.jpg", {"Cannot open file 12.jpg."}, singleZero},
                      StartUpCase{"Backgrnd.jpg", {"Cannot open file Backgrnd.jpg."}, singleZero},
                      // Past step 4: the minutes text is "0", only the reset did not run.
                      StartUpCase{"Tests.dat",
                                  {"File not found.", "File not found."},
                                  {{1, "00:01"}, {10, "00:10"}, {59, "00:59"}, {60, "01:00"}}}),
    [](const auto& info) { return info.param.Name(); });

// Windows keeps an open bank from being deleted: that cannot happen there.
#ifndef _WIN32
TEST_F(ClockTest, ActivationStoppedAtTheBankKeepsTheCountersButSetTheMinutesText) {
    StartProgram();
    clock.Advance(2 * 60 * 1000 + 10000);
    ASSERT_EQ(ClockText(), "02:10");
    RemoveFile("Tests.dat");

    ASSERT_NO_FATAL_FAILURE(OpenAndCancelExitDialog());

    EXPECT_EQ(errors, std::vector<std::string>{"File not found."});
    EXPECT_EQ(Form1->ClockMinutes, 2);
    EXPECT_EQ(Form1->ClockSeconds, 10);
    // The seconds count on from 10; the minutes text is the "0" of step 4
    // until the next minute rolls over.
    clock.Advance(1000);
    EXPECT_EQ(ClockText(), "00:11");
    clock.Advance(48000);
    EXPECT_EQ(ClockText(), "00:59");
    clock.Advance(1000);
    EXPECT_EQ(ClockText(), "03:00");
}
#endif

TEST_F(ClockTest, BusyThreadMakesUpNoTicks) {
    StartProgram();
    clock.Advance(3000);
    ASSERT_EQ(ClockText(), "00:03");

    clock.Stall(5000);
    EXPECT_EQ(ClockText(), "00:04");
    // The next tick comes one interval after the late one.
    clock.Advance(999);
    EXPECT_EQ(ClockText(), "00:04");
    clock.Advance(1);
    EXPECT_EQ(ClockText(), "00:05");
}
