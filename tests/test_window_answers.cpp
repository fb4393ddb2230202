// SPDX-License-Identifier: GPL-3.0-or-later
// The letter tiles as answer buttons: the looks a press and a release load,
// which uses of the mouse answer, the right and wrong marks with their 700 ms
// timer, and what happens when a tile's picture files cannot be read.
#include "window_fixture.h"

#include "platform/window/jpeg.h"

#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QScreen>
#include <QWindow>
#include <optional>
#include <ostream>
#include <utility>

namespace {

// Three questions of four answers each; the first answer is the right one.
const char* fourAnswerBank =
    "3\r\n"
    "Сколько дней в неделе?\r\n4\r\nСемь\r\nШесть\r\nПять\r\nВосемь\r\n\r\n"
    "Какая река течёт через Москву?\r\n4\r\nМосква\r\nВолга\r\nНева\r\nОка\r\n\r\n"
    "Сколько минут в часе?\r\n4\r\nШестьдесят\r\nСто\r\nСорок\r\nДвадцать\r\n\r\n";

// The names do double duty: they are the files the tests copy, damage or remove, and the words
// LookOf answers with. An expected log line can therefore be built straight from this table, such
// as "down: " plus stored.
struct Tile {
    const char* pressed;  // loaded by a press
    const char* released; // loaded by a release
    const char* stored;   // the layout's picture
};
// Answer positions 1 to 4.
const Tile tiles[] = {
    {"Aa.jpg", "Ap.jpg", "tile A"},
    {"ba.jpg", "bp.jpg", "tile B"},
    {"Ca.jpg", "Cp.jpg", "tile C"},
    {"Da.jpg", "Dp.jpg", "tile D"},
};

// Maps an answer position to its image control, so position 1 is Image2 and position 4 is Image5.
// The position indexes the array unchecked and must be 1 to 4, and the program must have been
// started so that the controls exist.
vcl::TImage* Button(int position) {
    vcl::TImage* buttons[] = {Find<vcl::TImage>("Image2"), Find<vcl::TImage>("Image3"),
                              Find<vcl::TImage>("Image4"), Find<vcl::TImage>("Image5")};
    return buttons[position - 1];
}

// The name of the picture a box shows: a demo picture file's name, or
// "tile A" … "tile D" for the tiles stored in the layout.
std::string LookOf(const QImage& picture) {
    // The twelve reference pictures are loaded once, at the first call, and from the demo folder
    // rather than the quiz folder. A test may therefore overwrite or delete the quiz's own copies
    // without changing what a look is compared with.
    static const std::vector<std::pair<std::string, QImage>> known = [] {
        std::vector<std::pair<std::string, QImage>> pictures;
        for (const Tile& tile : tiles) {
            pictures.emplace_back(tile.pressed,
                                  vcl::LoadJpegFile(std::string(DEMO_DIR) + "/" + tile.pressed));
            pictures.emplace_back(tile.released,
                                  vcl::LoadJpegFile(std::string(DEMO_DIR) + "/" + tile.released));
        }
        // The order must follow that of the tiles table, because the loop below pairs the two
        // lists by index.
        const char* stored[] = {":/assets/TileA.jpg", ":/assets/TileB.jpg", ":/assets/TileC.jpg",
                                ":/assets/TileD.jpg"};
        for (int i = 0; i < 4; ++i)
            pictures.emplace_back(tiles[i].stored,
                                  vcl::LoadStoredJpeg(QString::fromLatin1(stored[i])));
        return pictures;
    }();
    // An empty picture gets its own answer before the search, so it cannot be matched with a
    // reference picture.
    if (picture.isNull()) return "no picture";
    // QImage compares contents, so the answer tells which picture is shown, not which file it was
    // read from. If Da.jpg has been copied over Aa.jpg, a pressed tile A is reported as "Da.jpg".
    // The first equal picture wins.
    for (const auto& [name, image] : known)
        if (image == picture) return name;
    return "another picture";
}

// Names the look a tile has at this moment. It also works for a hidden tile, since it asks for the
// control's picture and not for what is painted.
std::string LookAt(int position) {
    return LookOf(Button(position)->Picture());
}

// A time of day from which the next question of n answers starts its rotation
// with answer r (every preparation seeds its draw from the time of day). Known
// values of the generator, worked out once from its rule outside the program.
std::uint32_t TimeForStart(unsigned r, unsigned n) {
    // Each row holds for one number of answers. The same time can serve several counts with
    // different results: 28800000 starts two answers with answer 1, but four answers with answer
    // 2. A test with another count or start needs a new row.
    const struct {
        unsigned n, r;
        std::uint32_t timeOfDay;
    } known[] = {
        // clang-format off
        {2, 1, 28800000}, {2, 2, 28800008},
        {3, 1, 28800000}, {3, 2, 28800003}, {3, 3, 28800014},
        {4, 1, 28800024}, {4, 2, 28800000}, {4, 3, 28800008}, {4, 4, 28800016},
        {5, 5, 28800018}, // a count the loader refuses, for a stored bank altered in memory
        // clang-format on
    };
    for (const auto& k : known)
        if (k.n == n && k.r == r) return k.timeOfDay;
    // ADD_FAILURE is used because the fatal GoogleTest macros return without a value and cannot
    // stand in a function that returns one. The test is marked as failed and goes on with time 0.
    ADD_FAILURE() << "no known time of day starts " << n << " answers with answer " << r;
    return 0;
}

// A time of day that puts the right answer of the next n-answer question at
// position k: a rotation starting with answer 1 puts it first, one starting
// with answer r > 1 at position n - r + 2.
std::uint32_t TimeForRightAt(int k, unsigned n) {
    // With four answers and k = 3, r is 4 - 3 + 2 = 3: the order is 3, 4, 1, 2 and answer 1 stands
    // third. Position 1 needs its own branch because the formula would give 5, an answer that a
    // four-answer question does not have.
    return TimeForStart(k == 1 ? 1 : n - static_cast<unsigned>(k) + 2, n);
}

// Window coordinates of a control's centre.
QPoint CentreOf(const QWidget* control) {
    // The result is relative to the top-level window, which is what the mouse functions of QTest
    // expect when they are given a QWindow.
    return control->mapTo(control->window(), control->rect().center());
}

// The window route also exercises Qt's own choice of the widget under the point, and its habit of
// sending a release to the widget that took the press. The tests that run both ways check that the
// two agree.
enum class Route {
    Widget, // events sent to the tile itself
    Window, // events sent to the window at a point, routed as the window system does
};
const char* RouteName(Route route) {
    return route == Route::Widget ? "Widget" : "Window";
}
// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as Route. The same holds for the overloads that stand beside the case structs
// below.
void PrintTo(Route route, std::ostream* os) {
    *os << RouteName(route);
}

// Test parameters print as the name of their case.
template <class Case> void PrintCase(const Case& c, std::ostream* os) {
    *os << c.Name();
}

} // namespace

// Common ground of the tests here. The usual order is to start the quiz, call Watch on a tile, use
// the mouse, and then compare the log, the looks, the marks and the Quiz counters with what is
// expected.
class AnswerTest : public WindowTest {
protected:
    // Every handler the window system runs on a tile, with the look the tile
    // has as the handler starts: "down: tile A", "click: Aa.jpg", "up: Aa.jpg".
    std::vector<std::string> log;

    // Wraps the tile's three mouse handlers so that each adds a log line and then calls the
    // handler it replaced. Call it after the program has started, when the controls exist, and
    // once per tile: a second call would wrap the wrappers and log each event twice.
    void Watch(int position) {
        vcl::TImage* image = Button(position);
        auto down = image->OnMouseDown;
        auto up = image->OnMouseUp;
        auto click = image->OnClick;
        image->OnMouseDown = [this, image, down](vcl::TObject* s, vcl::TMouseButton b,
                                                 vcl::TShiftState sh, int x, int y) {
            // The line is logged before the real handler runs, because that handler loads a new
            // picture. It also means that a handler which fails still leaves its trace in the log.
            log.push_back("down: " + LookOf(image->Picture()));
            down(s, b, sh, x, y);
        };
        image->OnMouseUp = [this, image, up](vcl::TObject* s, vcl::TMouseButton b,
                                             vcl::TShiftState sh, int x, int y) {
            log.push_back("up: " + LookOf(image->Picture()));
            up(s, b, sh, x, y);
        };
        image->OnClick = [this, image, click](vcl::TObject* s) {
            log.push_back("click: " + LookOf(image->Picture()));
            click(s);
        };
    }

    // Starts the four-answer quiz with the right answer at position k.
    void StartWithRightAt(int k) {
        // The bank and the clock must be set before the program starts, because starting it loads
        // the bank and prepares question 1 with a draw seeded from the time of day.
        WriteBank(fourAnswerBank);
        clock.SetTimeOfDay(TimeForRightAt(k, 4));
        StartProgram();
        // A failed ASSERT leaves just this helper, not the test, which is why callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE. The text after << is evaluated only on failure, so
        // front() is not called on an empty list.
        ASSERT_TRUE(errors.empty()) << errors.front();
        // Confirms that the time taken from the table really gave the wanted order. If the
        // generator's rule changed, the tests would stop here and not at some later, puzzling
        // check.
        ASSERT_EQ(RightPosition(), k);
    }

    // Qt gives a widget its window handle when the native window is created, so this can be used
    // only once the form has been brought up.
    static QWindow* Window() { return Form1->windowHandle(); }

    static void PressAt(Route route, int position, Qt::MouseButton button) {
        if (route == Route::Widget)
            Press(Button(position), button);
        else
            QTest::mousePress(Window(), button, {}, CentreOf(Button(position)));
    }
    // A release with the pointer moved off the tile, to the question text.
    static void ReleaseOff(Route route, int position, Qt::MouseButton button) {
        // The point is relative to the tile: 20 pixels beyond its right edge and 30 above its top,
        // hence outside it on both axes.
        if (route == Route::Widget)
            Release(Button(position), button, QPoint(Button(position)->width() + 20, -30));
        else
            QTest::mouseRelease(Window(), button, {}, CentreOf(Find<vcl::TLabel>("Label7")));
    }
    static void ReleaseOver(Route route, int position, Qt::MouseButton button) {
        if (route == Route::Widget)
            Release(Button(position), button);
        else
            QTest::mouseRelease(Window(), button, {}, CentreOf(Button(position)));
    }
    // Clicks whatever lies at the point, so it can aim at the place of a hidden tile, where an
    // event sent to the control itself would prove nothing about routing.
    static void ClickWindowAt(QPoint point) {
        QTest::mouseClick(Window(), Qt::LeftButton, {}, point);
    }

    // What an answer or a look would change, as one text.
    std::string Snapshot() const {
        // Tests for "nothing happened" compare this text before and after an action. A new visible
        // effect of an answer has to be added here, or those tests will not notice it. The
        // result's caption counts only while it is shown.
        std::string s =
            "question no " + std::to_string(Quiz.QuestionNo) + ", right " +
            std::to_string(Quiz.RightCount) + (Quiz.TestFinished ? ", finished" : "") +
            "\nprogress " + U(Find<vcl::TLabel>("Label2")->Caption()) + "\nquestion " +
            U(Find<vcl::TLabel>("Label7")->Caption()) + "\nmarks " +
            (Find<vcl::TImage>("Image7")->Visible() ? "green " : "") +
            (Find<vcl::TImage>("Image8")->Visible() ? "red " : "") +
            (Form1->Timer1->Enabled() ? "timer on" : "timer off") + "\nresult " +
            (Find<vcl::TLabel>("Label9")->Visible() ? U(Find<vcl::TLabel>("Label9")->Caption())
                                                    : "hidden") +
            "\nlooks";
        // The look is recorded for hidden tiles too, so a picture loaded into a tile that is out
        // of sight still changes the text.
        for (int k = 1; k <= 4; ++k)
            s += " " + LookAt(k) + (Button(k)->Visible() ? "" : " (hidden)");
        s += "\nerrors " + std::to_string(errors.size());
        return s;
    }
};

// --- a left click -------------------------------------------------------------------

struct ClickCase {
    int position; // the tile clicked
    int rightAt;  // the position of the right answer
    // Becomes part of the test's name, so it must be unique within the suite and made of letters
    // and digits: ClickCase{1, 3} gives "Tile1RightAt3".
    std::string Name() const {
        return "Tile" + std::to_string(position) + "RightAt" + std::to_string(rightAt);
    }
};
void PrintTo(const ClickCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class LeftClick : public AnswerTest, public ::testing::WithParamInterface<ClickCase> {};

// One click runs three handlers in the order down, click, up. The answer is handled in the middle
// one, while the pressed look is still on the tile, and the release then loads the last look.
TEST_P(LeftClick, PressedLookWhileAnsweringThenReleasedLookAndNextQuestion) {
    const ClickCase c = GetParam();
    const bool right = c.position == c.rightAt;
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(c.rightAt));
    Watch(c.position);

    Click(Button(c.position));

    // Positions count from 1 and the table from 0.
    const Tile& tile = tiles[c.position - 1];
    EXPECT_EQ(log, (std::vector<std::string>{std::string("down: ") + tile.stored,
                                             std::string("click: ") + tile.pressed,
                                             std::string("up: ") + tile.pressed}));
    EXPECT_EQ(LookAt(c.position), tile.released);
    // The next question is already on the window here, yet the untouched tiles keep their layout
    // pictures: showing a question does not reload any look.
    for (int k = 1; k <= 4; ++k)
        if (k != c.position) {
            EXPECT_EQ(LookAt(k), tiles[k - 1].stored) << "position " << k;
        }
    EXPECT_EQ(Find<vcl::TImage>("Image7")->Visible(), right);
    EXPECT_EQ(Find<vcl::TImage>("Image8")->Visible(), !right);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Quiz.RightCount, right ? 1 : 0);
    // The counter runs one ahead of the question shown: it is 2 while question 1 is on the window
    // and 3 once question 2 is, as the caption below confirms.
    EXPECT_EQ(Quiz.QuestionNo, 3);
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 2 из 3");
    EXPECT_EQ(U(Find<vcl::TLabel>("Label7")->Caption()), "Какая река течёт через Москву?");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Each tile is clicked once as the right answer and once as a wrong one.
INSTANTIATE_TEST_SUITE_P(Tiles, LeftClick,
                         ::testing::Values(ClickCase{1, 1}, ClickCase{2, 2}, ClickCase{3, 3},
                                           ClickCase{4, 4}, ClickCase{1, 3}, ClickCase{2, 1},
                                           ClickCase{3, 4}, ClickCase{4, 2}),
                         [](const auto& info) { return info.param.Name(); });

TEST_F(AnswerTest, LooksAreReadAnewAtEveryPressAndRelease) {
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(1));
    Click(Find<vcl::TImage>("Image2"));
    ASSERT_EQ(LookAt(1), "Ap.jpg");
    // The files are exchanged while the program runs, after tile A has already loaded both of its
    // looks once. A program that kept the loaded pictures would go on showing "Aa.jpg" and
    // "Ap.jpg".
    CopyDemoFile("Da.jpg", "Aa.jpg");
    CopyDemoFile("Dp.jpg", "Ap.jpg");
    Watch(1);

    Click(Find<vcl::TImage>("Image2"));

    // The first entry still names the old released look, because replacing a file does not touch a
    // picture already on the tile. The new contents appear with the next press.
    EXPECT_EQ(log, (std::vector<std::string>{"down: Ap.jpg", "click: Da.jpg", "up: Da.jpg"}));
    EXPECT_EQ(LookAt(1), "Dp.jpg");
}

// Neither the shift keys nor the point of the tile change anything.
struct ModifierCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    QPoint offset; // from the tile's top left corner
    std::string Name() const { return name; }
};
void PrintTo(const ModifierCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class ClickWithModifiers : public AnswerTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ClickWithModifiers, AnswersOnce) {
    const ModifierCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(2));
    Watch(2);

    // The offset is turned into window coordinates, so the click passes through Qt's search for
    // the control under the point. At the corner offsets, 0 and 49, an error of one pixel in the
    // tile's place or size could make the click miss.
    QTest::mouseClick(Window(), Qt::LeftButton, c.modifiers,
                      Find<vcl::TImage>("Image3")->mapTo(Form1, c.offset));

    EXPECT_EQ(log, (std::vector<std::string>{"down: tile B", "click: ba.jpg", "up: ba.jpg"}));
    EXPECT_EQ(LookAt(2), "bp.jpg");
    EXPECT_EQ(Quiz.RightCount, 1);
    EXPECT_EQ(Quiz.QuestionNo, 3);
    EXPECT_TRUE(Find<vcl::TImage>("Image7")->Visible());
}

INSTANTIATE_TEST_SUITE_P(
    ShiftKeysAndPoints, ClickWithModifiers,
    ::testing::Values(ModifierCase{"NoKeyCentre", Qt::NoModifier, QPoint(25, 25)},
                      ModifierCase{"ShiftTopLeft", Qt::ShiftModifier, QPoint(0, 0)},
                      ModifierCase{"CtrlTopRight", Qt::ControlModifier, QPoint(49, 0)},
                      ModifierCase{"AltBottomLeft", Qt::AltModifier, QPoint(0, 49)},
                      ModifierCase{"AllBottomRight",
                                   Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                                   QPoint(49, 49)}),
    [](const auto& info) { return info.param.Name(); });

// --- presses that do not answer -------------------------------------------------------

class MovedOff : public AnswerTest, public ::testing::WithParamInterface<Route> {};

// Runs once with events sent to the tile and once through the window. On the second route the
// release lands on the question text, and the tile hears of it only because it holds the mouse
// since the press.
TEST_P(MovedOff, LeftReleaseElsewhereAnswersNothingAndLoadsTheReleasedLook) {
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(1));
    Watch(1);

    PressAt(GetParam(), 1, Qt::LeftButton);
    EXPECT_EQ(LookAt(1), "Aa.jpg");
    ReleaseOff(GetParam(), 1, Qt::LeftButton);

    // The tile kept the mouse: its release handler ran, its click handler did not.
    EXPECT_EQ(log, (std::vector<std::string>{"down: tile A", "up: Aa.jpg"}));
    EXPECT_EQ(LookAt(1), "Ap.jpg");
    EXPECT_EQ(Quiz.RightCount, 0);
    // Still 2, the value right after the start: question 1 stays on the window.
    EXPECT_EQ(Quiz.QuestionNo, 2);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 1 из 3");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Routes, MovedOff, ::testing::Values(Route::Widget, Route::Window),
                         [](const auto& info) { return std::string(RouteName(info.param)); });

struct OtherButtonCase {
    Qt::MouseButton button;
    Route route;
    bool releasedOver;
    std::string Name() const {
        return std::string(button == Qt::RightButton ? "Right" : "Middle") + RouteName(route) +
               (releasedOver ? "ReleasedOver" : "ReleasedOff");
    }
};
void PrintTo(const OtherButtonCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class OtherButton : public AnswerTest, public ::testing::WithParamInterface<OtherButtonCase> {};

// Unlike a left press, a right or middle press does not keep the mouse for the tile. The result
// thus depends on where the button is released, and no case gives a click entry in the log.
TEST_P(OtherButton, LoadsTheLooksButNeverAnswers) {
    const OtherButtonCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(1));
    Watch(1);

    PressAt(c.route, 1, c.button);
    // Released over the tile, the button loads both looks; released elsewhere, only the pressed
    // one. Compare MovedOff, where the left button's release reaches the tile from outside.
    if (c.releasedOver)
        ReleaseOver(c.route, 1, c.button);
    else
        ReleaseOff(c.route, 1, c.button);

    if (c.releasedOver) {
        EXPECT_EQ(log, (std::vector<std::string>{"down: tile A", "up: Aa.jpg"}));
        EXPECT_EQ(LookAt(1), "Ap.jpg");
    } else {
        // The release does not reach the tile: it keeps the pressed look.
        EXPECT_EQ(log, (std::vector<std::string>{"down: tile A"}));
        EXPECT_EQ(LookAt(1), "Aa.jpg");
    }
    EXPECT_EQ(Quiz.RightCount, 0);
    EXPECT_EQ(Quiz.QuestionNo, 2);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Two buttons, two routes and two places of release give the eight cases.
INSTANTIATE_TEST_SUITE_P(RightAndMiddle, OtherButton,
                         ::testing::Values(OtherButtonCase{Qt::RightButton, Route::Widget, true},
                                           OtherButtonCase{Qt::RightButton, Route::Window, true},
                                           OtherButtonCase{Qt::MiddleButton, Route::Widget, true},
                                           OtherButtonCase{Qt::MiddleButton, Route::Window, true},
                                           OtherButtonCase{Qt::RightButton, Route::Widget, false},
                                           OtherButtonCase{Qt::RightButton, Route::Window, false},
                                           OtherButtonCase{Qt::MiddleButton, Route::Widget, false},
                                           OtherButtonCase{Qt::MiddleButton, Route::Window, false}),
                         [](const auto& info) { return info.param.Name(); });

class DoubleClickTest : public AnswerTest, public ::testing::WithParamInterface<Route> {};

TEST_P(DoubleClickTest, AnswersOnceWithItsFirstClick) {
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(1));
    Watch(1);

    if (GetParam() == Route::Widget) {
        DoubleClick(Find<vcl::TImage>("Image2"));
    } else {
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, CentreOf(Find<vcl::TImage>("Image2")));
    }

    // The second press finds the released look of the first click and loads the pressed one again,
    // but its release brings no click entry. The second half of a double click therefore changes
    // looks and leaves question 2 open.
    EXPECT_EQ(log, (std::vector<std::string>{"down: tile A", "click: Aa.jpg", "up: Aa.jpg",
                                             "down: Ap.jpg", "up: Aa.jpg"}));
    EXPECT_EQ(LookAt(1), "Ap.jpg");
    EXPECT_EQ(Quiz.RightCount, 1);
    EXPECT_EQ(Quiz.QuestionNo, 3); // question 2 is on the window, unanswered
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 2 из 3");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Routes, DoubleClickTest, ::testing::Values(Route::Widget, Route::Window),
                         [](const auto& info) { return std::string(RouteName(info.param)); });

// --- the marks ------------------------------------------------------------------------

class MarkTime : public AnswerTest, public ::testing::WithParamInterface<bool> {};

// The clock moves only when the test advances it, so the limit can be checked to the millisecond:
// the mark is there at 699 and gone at 700.
TEST_P(MarkTime, GoesAwayAtTheFirstTick700msAfterTheClick) {
    const bool right = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(1));
    vcl::TImage* mark = right ? Find<vcl::TImage>("Image7") : Find<vcl::TImage>("Image8");
    Click(right ? Find<vcl::TImage>("Image2") : Find<vcl::TImage>("Image3"));
    ASSERT_TRUE(mark->Visible());

    clock.Advance(699);
    EXPECT_TRUE(mark->Visible());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    clock.Advance(1);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());

    // An answer after the timer went off gets its full 700 ms again.
    clock.Advance(300);
    // The same tile is right or wrong again, as question 2 was prepared during the first click,
    // when the clock still stood at the starting time. The same seed and the same number of
    // answers give the same order, with the right answer at position 1.
    Click(right ? Find<vcl::TImage>("Image2") : Find<vcl::TImage>("Image3"));
    ASSERT_TRUE(mark->Visible());
    // The second click comes 1000 ms after the first. A timer that had kept running since then
    // would tick at 1400 ms, just 400 ms into this mark, and the check after 699 ms would fail.
    clock.Advance(699);
    EXPECT_TRUE(mark->Visible());
    clock.Advance(1);
    EXPECT_FALSE(mark->Visible());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkTime, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Green" : "Red");
});

struct TwoAnswersCase {
    bool firstRight;
    bool secondRight;
    int gap; // ms between the two clicks, below 700
    std::string Name() const {
        return std::string(firstRight ? "Right" : "Wrong") + (secondRight ? "Right" : "Wrong") +
               "After" + std::to_string(gap) + "ms";
    }
};
void PrintTo(const TwoAnswersCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class TwoAnswers : public AnswerTest, public ::testing::WithParamInterface<TwoAnswersCase> {};

// An answer given while the timer runs does not restart it. The second mark therefore lives for
// what is left of the first one's time: with a gap of 400 ms it shows for 300 ms, with a gap of
// 699 ms for a single one.
TEST_P(TwoAnswers, SecondMarkReplacesTheFirstAndBothGoAt700msAfterTheFirstClick) {
    const TwoAnswersCase c = GetParam();
    StartProgram(); // the fixture's bank: counts 2, 3, 4, 2
    ASSERT_TRUE(errors.empty()) << errors.front();

    Answer(c.firstRight);
    clock.Advance(c.gap);
    Answer(c.secondRight);

    EXPECT_EQ(Find<vcl::TImage>("Image7")->Visible(), c.secondRight);
    EXPECT_EQ(Find<vcl::TImage>("Image8")->Visible(), !c.secondRight);
    EXPECT_EQ(Quiz.RightCount, int(c.firstRight) + int(c.secondRight));
    EXPECT_EQ(Quiz.QuestionNo, 4);
    // Brings the clock to 699 ms after the first click whatever the gap was: 299 more after 400,
    // none after 699, and the full 699 after 0.
    clock.Advance(699 - c.gap);
    EXPECT_EQ(Find<vcl::TImage>("Image7")->Visible(), c.secondRight);
    EXPECT_EQ(Find<vcl::TImage>("Image8")->Visible(), !c.secondRight);
    clock.Advance(1);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    // A long further wait shows that the second answer left no later tick behind and that no mark
    // comes back.
    clock.Advance(2000);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Marks, TwoAnswers,
                         ::testing::Values(TwoAnswersCase{true, false, 400},
                                           TwoAnswersCase{false, true, 400},
                                           TwoAnswersCase{true, true, 699},
                                           TwoAnswersCase{false, false, 1},
                                           TwoAnswersCase{true, false, 0}),
                         [](const auto& info) { return info.param.Name(); });

TEST_F(AnswerTest, LastAnswerHidesTheTilesShowsTheMarkBesideTheResultAndLaterClicksDoNothing) {
    StartProgram(); // counts 2, 3, 4, 2
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Keeps the places where the tiles stood, so that the window can be clicked there once they
    // are hidden.
    QPoint places[4];
    for (int k = 1; k <= 4; ++k)
        places[k - 1] = CentreOf(Button(k));
    // Answers three of the four questions. The pause of 1000 ms lets each mark go and the timer
    // stop, so the last answer starts a full 700 ms of its own.
    for (int i = 0; i < 3; ++i) {
        Answer(true);
        clock.Advance(1000);
    }
    // Must be read before the last answer, while a question is still on the window.
    const int last = RightPosition();
    Watch(last);

    Answer(true);

    const Tile& tile = tiles[last - 1];
    // The first entry expects the released look, so this tile must have been clicked by one of the
    // three earlier answers. Another bank or starting time could put the last right answer on an
    // unused tile, which would show its stored picture here.
    EXPECT_EQ(log, (std::vector<std::string>{std::string("down: ") + tile.released,
                                             std::string("click: ") + tile.pressed,
                                             std::string("up: ") + tile.pressed}));
    // The released look went into a hidden picture.
    EXPECT_EQ(LookAt(last), tile.released);
    for (int k = 1; k <= 4; ++k)
        EXPECT_FALSE(Button(k)->Visible()) << "position " << k;
    EXPECT_TRUE(Quiz.TestFinished);
    EXPECT_TRUE(Find<vcl::TLabel>("Label9")->Visible());
    EXPECT_EQ(U(Find<vcl::TLabel>("Label9")->Caption()), "100 %");
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Тест закончен");
    EXPECT_TRUE(Find<vcl::TImage>("Image7")->Visible());
    clock.Advance(699);
    EXPECT_TRUE(Find<vcl::TImage>("Image7")->Visible());
    clock.Advance(1);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());

    // Taken after the mark has gone and the timer has stopped, so a difference can come only from
    // the clicks that follow.
    const std::string finished = Snapshot();
    log.clear();
    for (const QPoint& place : places)
        ClickWindowAt(place);
    EXPECT_EQ(Snapshot(), finished);
    // The log covers the one watched tile; the snapshot above covers the looks of all four.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Quiz.RightCount, 4);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// --- what does not answer -------------------------------------------------------------

TEST_F(AnswerTest, TwoAnswerQuestionHiddenPositionsLabelsAndKeysDoNothing) {
    StartProgram(); // question 1 has two answers
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(Quiz.AnswerCount, 2);
    ASSERT_FALSE(Find<vcl::TImage>("Image4")->Visible());
    ASSERT_FALSE(Find<vcl::TImage>("Image5")->Visible());
    // Every later check compares with this one state, so even an effect left by an earlier,
    // unrelated click or key would show up.
    const std::string before = Snapshot();

    ClickWindowAt(CentreOf(Find<vcl::TImage>("Image4")));
    EXPECT_EQ(Snapshot(), before) << "position 3";
    ClickWindowAt(CentreOf(Find<vcl::TImage>("Image5")));
    EXPECT_EQ(Snapshot(), before) << "position 4";
    // The first answer text is clicked through the window as well as directly, so neither way of
    // reaching a label may count as an answer.
    ClickWindowAt(CentreOf(Find<vcl::TLabel>("Label3")));
    Click(Find<vcl::TLabel>("Label3"));
    Click(Find<vcl::TLabel>("Label4"));
    EXPECT_EQ(Snapshot(), before) << "answer texts";
    for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_Enter,
                        Qt::Key_Space, Qt::Key_Tab}) {
        Key(Form1, key);
        EXPECT_EQ(Snapshot(), before) << "key " << QKeySequence(key).toString().toStdString();
    }
    Type(Form1, "1a");
    EXPECT_EQ(Snapshot(), before) << "typed text";
    EXPECT_FALSE(Form2->Visible());

    // The same kind of click on a shown tile does answer.
    ClickWindowAt(CentreOf(Find<vcl::TImage>("Image2")));
    // Without this check the test would also pass if clicks on the window reached no control at
    // all.
    EXPECT_EQ(Quiz.QuestionNo, 3);
}

TEST_F(AnswerTest, ThreeAnswerQuestionPositionFourDoesNothing) {
    StartProgram();
    Answer(true); // on to question 2, three answers
    // Lets the mark of the first answer go before the snapshot is taken.
    clock.Advance(1000);
    ASSERT_EQ(Quiz.AnswerCount, 3);
    ASSERT_TRUE(Find<vcl::TImage>("Image4")->Visible());
    ASSERT_FALSE(Find<vcl::TImage>("Image5")->Visible());
    const std::string before = Snapshot();

    ClickWindowAt(CentreOf(Find<vcl::TImage>("Image5")));

    EXPECT_EQ(Snapshot(), before);
}

class BeforeTheQuiz : public AnswerTest, public ::testing::WithParamInterface<int> {};

TEST_P(BeforeTheQuiz, ClickLoadsTheLooksAndAnswersNothing) {
    const int position = GetParam();
    // The bank has to be gone before the start, because that is when it is read.
    RemoveFile("Tests.dat");
    StartProgram();
    ASSERT_EQ(errors, (std::vector<std::string>{"File not found.", "File not found."}));
    ASSERT_TRUE(Button(position)->Visible());
    Watch(position);

    Click(Button(position));

    const Tile& tile = tiles[position - 1];
    EXPECT_EQ(log, (std::vector<std::string>{std::string("down: ") + tile.stored,
                                             std::string("click: ") + tile.pressed,
                                             std::string("up: ") + tile.pressed}));
    EXPECT_EQ(LookAt(position), tile.released);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    // No question has been prepared, so the counter is 0 and not the 2 seen after a normal start.
    // The captions below are likewise not written by a question.
    EXPECT_EQ(Quiz.QuestionNo, 0);
    EXPECT_EQ(Quiz.RightCount, 0);
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "12");
    EXPECT_EQ(U(Find<vcl::TLabel>("Label3")->Caption()), "Ответ 1");
    // The two reports came from the start; the click added none, although it ran all three
    // handlers.
    EXPECT_EQ(errors.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(TilesAAndB, BeforeTheQuiz, ::testing::Values(1, 2),
                         [](const auto& info) { return "Tile" + std::to_string(info.param); });

// --- picture files that cannot be read ------------------------------------------------

// A picture file's damage: missing, or written with these bytes.
struct Damage {
    const char* name;
    // No value means that the file is removed, while an empty string means a file of zero bytes.
    // The two must stay apart because they lead to different reports: "Cannot open file" for the
    // first and JPEG error 42 for the second.
    std::optional<std::string> (*bytes)(const std::string& file);
};

std::optional<std::string> Missing(const std::string&) {
    return std::nullopt;
}
std::optional<std::string> Garbage(const std::string&) {
    return std::string("this is not a picture\r\n");
}
std::optional<std::string> Empty(const std::string&) {
    return std::string();
}
// The demo file cut off inside its scan data.
std::optional<std::string> CutShort(const std::string& file) {
    QFile demo(QString::fromStdString(std::string(DEMO_DIR) + "/" + file));
    // If the demo file cannot be opened, the quiz gets an empty file. The report is then number 42
    // instead of the expected 120, so the test fails rather than passing by accident.
    if (!demo.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray all = demo.readAll();
    // Keeps the first three quarters, 750 bytes of 1000, so the headers survive and the decoder
    // runs out of data only while reading the image.
    return all.left(all.size() * 3 / 4).toStdString();
}

struct FileCase {
    int position;
    Damage damage;
    const char* message; // the error report's text
    std::string Name() const { return "Tile" + std::to_string(position) + damage.name; }
};
void PrintTo(const FileCase& c, std::ostream* os) {
    PrintCase(c, os);
}

// Damages a picture file of the quiz folder.
class DamagedLookTest : public AnswerTest {
protected:
    // Can be called while the quiz is running, because the looks are read from disk at each press
    // and release. Damage done after the start thus meets the very next use of the mouse.
    void Spoil(const Damage& damage, const std::string& file) {
        if (const auto bytes = damage.bytes(file))
            WriteFile(file, *bytes);
        else
            RemoveFile(file);
    }
};

class PressedLookFails : public DamagedLookTest, public ::testing::WithParamInterface<FileCase> {};

// A press whose handler fails leaves the following release without a click, so the question stays
// open even though the tile clicked holds the right answer.
TEST_P(PressedLookFails, PressReportsAndArmsNoClickReleaseLoadsTheReleasedLook) {
    const FileCase c = GetParam();
    const Tile& tile = tiles[c.position - 1];
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(c.position));
    Spoil(c.damage, tile.pressed);
    Watch(c.position);

    Press(Button(c.position));
    EXPECT_EQ(errors, std::vector<std::string>{c.message});
    // The old picture stays in each case, even with the file cut short, which libjpeg itself
    // treats as a mere warning. A partly decoded picture does not reach the tile.
    EXPECT_EQ(LookAt(c.position), tile.stored);
    Release(Button(c.position));

    EXPECT_EQ(log, (std::vector<std::string>{std::string("down: ") + tile.stored,
                                             std::string("up: ") + tile.stored}));
    EXPECT_EQ(LookAt(c.position), tile.released);
    // Still a single report: the release loads its own, undamaged file and adds nothing.
    EXPECT_EQ(errors, std::vector<std::string>{c.message});
    EXPECT_EQ(Quiz.QuestionNo, 2);
    EXPECT_EQ(Quiz.RightCount, 0);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

// libjpeg's message numbers: 53 JERR_NO_SOI (not a JPEG file), 42 JERR_INPUT_EMPTY,
// 120 JWRN_JPEG_EOF (premature end of data).
INSTANTIATE_TEST_SUITE_P(
    Files, PressedLookFails,
    ::testing::Values(FileCase{1, {"Missing", Missing}, "Cannot open file Aa.jpg."},
                      FileCase{1, {"Garbage", Garbage}, "JPEG error #53."},
                      FileCase{1, {"Empty", Empty}, "JPEG error #42."},
                      FileCase{1, {"CutShort", CutShort}, "JPEG error #120."},
                      FileCase{2, {"Missing", Missing}, "Cannot open file ba.jpg."},
                      FileCase{3, {"Garbage", Garbage}, "JPEG error #53."},
                      FileCase{4, {"Missing", Missing}, "Cannot open file Da.jpg."}),
    [](const auto& info) { return info.param.Name(); });

class ReleasedLookFails : public DamagedLookTest, public ::testing::WithParamInterface<FileCase> {};

// The released look is loaded last, after the click has been handled. Its failure therefore costs
// only the picture, while the count, the next question, the mark and the timer are already in
// place.
TEST_P(ReleasedLookFails, ClickIsProcessedThenReportedAndThePressedLookStays) {
    const FileCase c = GetParam();
    const Tile& tile = tiles[c.position - 1];
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(c.position));
    Spoil(c.damage, tile.released);
    Watch(c.position);

    Click(Button(c.position));

    EXPECT_EQ(log, (std::vector<std::string>{std::string("down: ") + tile.stored,
                                             std::string("click: ") + tile.pressed,
                                             std::string("up: ") + tile.pressed}));
    EXPECT_EQ(errors, std::vector<std::string>{c.message});
    EXPECT_EQ(LookAt(c.position), tile.pressed);
    EXPECT_EQ(Quiz.RightCount, 1);
    EXPECT_EQ(Quiz.QuestionNo, 3);
    EXPECT_TRUE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_TRUE(Form1->Timer1->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReleasedLookFails,
    ::testing::Values(FileCase{1, {"Missing", Missing}, "Cannot open file Ap.jpg."},
                      FileCase{1, {"Garbage", Garbage}, "JPEG error #53."},
                      FileCase{2, {"CutShort", CutShort}, "JPEG error #120."},
                      FileCase{4, {"Missing", Missing}, "Cannot open file Dp.jpg."}),
    [](const auto& info) { return info.param.Name(); });

// A valid bank gives PrepareQuestion nothing to fail on; a question whose
// number of answers lies outside what the loader lets through does: its
// rotation names an answer the question has no slot for.
TEST_F(AnswerTest, FailureInPrepareQuestionComesAfterTheMarkAndSkipsTheReleasedLook) {
    ASSERT_NO_FATAL_FAILURE(StartWithRightAt(1));
    // Changed after the start, so the loader's check is behind it and question 1 has already been
    // prepared with its proper count. The new count takes effect when the answer below prepares
    // question 2.
    Quiz.Tests[2].Count = 5;
    clock.SetTimeOfDay(TimeForStart(5, 5)); // question 2 would start with answer 5
    Watch(1);

    Click(Find<vcl::TImage>("Image2"));

    // There is no "up" entry: the failure in the click handler ends the handling of the release
    // before the tile's release handler is called. That is also why the pressed look remains.
    EXPECT_EQ(log, (std::vector<std::string>{"down: tile A", "click: Aa.jpg"}));
    EXPECT_EQ(errors, std::vector<std::string>{"index 5 outside 1..4."});
    EXPECT_EQ(LookAt(1), "Aa.jpg");
    // The answer is counted, the mark shown and the timer started before the next question is
    // prepared, so these survive the failure.
    EXPECT_EQ(Quiz.RightCount, 1);
    EXPECT_TRUE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    // The timer still does its work after the failure and takes the mark away on time.
    clock.Advance(700);
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
}

namespace {

// The window as it is on the screen: what it last painted, piece by piece.
QImage OnScreen() {
    // Reads back what earlier repaints left in the window and does not ask the widgets to paint.
    // Both images are converted to the same format, so that pixels can be compared value by value.
    return Form1->screen()
        ->grabWindow(Form1->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
// The window drawn whole, anew.
QImage DrawnWhole() {
    // QWidget::grab makes the form and its children paint themselves into a new image, which holds
    // no remains of earlier texts.
    return Form1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// What an answer repaints leaves the window looking exactly as drawing it
// whole would: texts growing, shrinking, wrapping and with ampersands, from
// question to question and on to the result screen.
TEST_F(AnswerTest, AnsweringLooksAsDrawingTheWindowWhole) {
    // Sixty times 14 characters give 840, enough to make a label wrap over many lines.
    const std::string longLine = [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "длинное слово ";
        return s;
    }();
    // The five questions have 4, 4, 2, 3 and 2 answers, and long texts are followed by short ones.
    // A label that repaints too small an area would leave parts of the longer text behind, and
    // tiles have to vanish and return between questions.
    WriteBank("5\r\n"
              "Короткий?\r\n4\r\nДа\r\nНет\r\n&Может\r\nW\r\n\r\n" +
              longLine + "\r\n4\r\n" + longLine + "\r\nА && Б\r\nj\r\n" + longLine +
              "\r\n\r\n"
              "Й\r\n2\r\nЁ\r\nщ\r\n\r\n"
              "Ширина WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\r\n3\r\n" +
              longLine +
              "\r\nfff\r\n\tТаб\r\n\r\n"
              "Конец\r\n2\r\nОк\r\n" +
              longLine + "\r\n\r\n");
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Repaints are queued as events, so they have to be carried out before the screen is read.
    // Otherwise the comparison would see the previous state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(OnScreen().size(), DrawnWhole().size());
    // The bound of five equals the number of questions, so the loop ends even if an answer fails
    // to move the quiz on; the check after it then reports that.
    for (int step = 0; step < 5 && !Quiz.TestFinished; ++step) {
        SCOPED_TRACE(step);
        // Right and wrong answers alternate, starting with a right one. The clock is not advanced,
        // so each step also swaps one mark for the other.
        Answer(step % 2 == 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage screen = OnScreen(), whole = DrawnWhole();
        // The loop below uses the size of one image to read both, so a difference in size must
        // stop the test first.
        ASSERT_EQ(screen.size(), whole.size());
        // Differing pixels are counted and checked once, which gives one failure with a number per
        // step instead of one for each pixel.
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (screen.pixel(x, y) != whole.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
    EXPECT_TRUE(Quiz.TestFinished);
}
