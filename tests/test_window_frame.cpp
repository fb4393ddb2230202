// SPDX-License-Identifier: GPL-3.0-or-later
// The frame and title bar that the forms draw themselves, the outer size known
// before the first showing, and the guard that keeps a form on the screen.
#include "platform/window/onscreen.h"
#include "platform/window/titlebar.h"
#include "window_fixture.h"

#include <QFontMetrics>
#include <QScreen>
#include <QWindow>

namespace {

using vcl::FrameMetrics;

// Nine letters and 101 blanks; the tests append a clock text such as "00:05" to get the whole
// caption of the main form.
const std::string titleText = "Викторикс" + std::string(101, ' ');

// RGB32 has no transparency, so every pixel reads back with full alpha and can be compared
// directly with a qRgb() value.
QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Columns where the two pictures differ: where the caption put ink.
struct Ink {
    // Both stay at -1 when the two pictures are equal.
    int left = -1, right = -1;
    bool upperHalfAtRightEnd = false;
};

// The pictures must be of one size, since the same x and y are read from both. Columns are scanned
// from left to right, so the first difference fixes `left` and the last one is what remains in
// `right`.
Ink InkBetween(const QImage& withText, const QImage& without) {
    Ink ink;
    for (int x = 0; x < withText.width(); ++x)
        for (int y = 0; y < withText.height(); ++y)
            if (withText.pixel(x, y) != without.pixel(x, y)) {
                if (ink.left < 0) ink.left = x;
                ink.right = x;
                // An ellipsis has its dots at the foot of the line, while a cut letter also
                // reaches into the upper half. In a bar of 580 by 18 pixels this looks at columns
                // 577 to 579 and rows 0 to 8.
                if (x >= withText.width() - 3 && y < withText.height() / 2)
                    ink.upperHalfAtRightEnd = true;
            }
    return ink;
}

// The bar drawn with a caption and with none.
Ink CaptionInk(vcl::TTitleBar* bar, const QString& caption) {
    // The caption is put back before returning, so a test that wants the probed text on the bar
    // afterwards has to set it again itself.
    const QString kept = bar->Text();
    bar->SetText(QString());
    const QImage empty = Grab(bar);
    bar->SetText(caption);
    const QImage drawn = Grab(bar);
    bar->SetText(kept);
    return InkBetween(drawn, empty);
}

// The tolerance holds for each channel by itself and includes its limit: with 8, a channel of 0x80
// matches 0x88 but not 0x89.
bool Near(QRgb a, QRgb b, int tolerance = 8) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The wide tolerance of 24 also counts the softened rims of letters. White then takes in channels
// from 231 up, and 0xC0 those from 168 to 216, which leaves out a background of 0x80.
int PixelsNear(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixel(x, y), colour, 24)) ++count;
    return count;
}

class FrameTest : public WindowTest {
protected:
    // Handling one event may post further ones, such as a repaint after an activation, so several
    // passes are made before a test looks at the result.
    void Settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// --- frame and title bar ----------------------------------------------------------------

TEST_F(FrameTest, ClientAreaInsideOurFrame) {
    StartProgram();
    // clang-format off
    struct Row { vcl::TForm* form; QSize client; } rows[] = {
        {Form1, {580, 372}},
        {Form2, {213, 105}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form->objectName().toStdString());
        // A client area of 580 by 372 gives 586 by 396: a border of 3 on each side, and 18 more in
        // height for the title bar.
        const QSize outer = FrameMetrics::Outer(row.client);
        EXPECT_EQ(row.form->size(), outer);
        // The form's own Width and Height must tell the same outer size as Qt does, because the
        // placement sums further down use them.
        EXPECT_EQ(QSize(row.form->Width(), row.form->Height()), outer);
        EXPECT_EQ(row.form->ClientArea()->geometry(),
                  QRect(FrameMetrics::ClientOrigin(), row.client));
        // The bar lies inside the border and is just as wide as the client area, so it never
        // covers the edge pixels checked below.
        EXPECT_EQ(row.form->TitleBar()->geometry(),
                  QRect(FrameMetrics::Border, FrameMetrics::Border, row.client.width(),
                        FrameMetrics::Caption));
        // Without this flag the window system could put its own frame around the one drawn here,
        // and the outer size would no longer be the form's size.
        EXPECT_TRUE(row.form->windowFlags().testFlag(Qt::FramelessWindowHint));
    }
    EXPECT_GE(FrameMetrics::Border, 1);
    EXPECT_LE(FrameMetrics::Border, 3);
    EXPECT_GE(FrameMetrics::Caption, 18);
    EXPECT_LE(FrameMetrics::Caption, 20);

    // The border: classic raised edges, light outside at the top left, black
    // at the bottom right.
    const QImage window = Grab(Form1);
    // Form1 is 586 by 396, so (585, 395) is its last pixel. Each pair of checks takes the
    // outermost ring first and then the ring one pixel further in.
    EXPECT_EQ(window.pixel(0, 0), qRgb(0xDF, 0xDF, 0xDF));
    EXPECT_EQ(window.pixel(1, 1), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(window.pixel(585, 395), qRgb(0, 0, 0));
    EXPECT_EQ(window.pixel(584, 394), qRgb(0x80, 0x80, 0x80));
}

TEST_F(FrameTest, NamesForTheWindowSystemAndTheCaptionInTheBar) {
    StartProgram();
    // Five seconds on the test's clock turn the end of the caption into "00:05".
    clock.Advance(5000);
    const QString caption = QString::fromStdString(titleText + "00:05");
    EXPECT_EQ(Form1->TitleBar()->Text(), caption);
    EXPECT_EQ(Form1->accessibleName(), caption);
    // The window title has neither the blanks nor the clock, so it stays the same while the bar
    // and the accessible name carry the running time.
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Викторикс") << "task bars list the program so";
    // The dialog's title keeps its trailing blank in both places; only the main form's is
    // shortened.
    EXPECT_EQ(Form2->windowTitle().toStdString(), "Право выхода ");
    EXPECT_EQ(Form2->TitleBar()->Text().toStdString(), "Право выхода ");
}

TEST_F(FrameTest, CaptionLeftAlignedFromASmallInset) {
    StartProgram();
    const Ink ink = CaptionInk(Form1->TitleBar(), "Викторикс ");
    // Up to two pixels are allowed after the inset, as a glyph may leave a little room before its
    // first ink.
    EXPECT_GE(ink.left, FrameMetrics::TextInset);
    EXPECT_LE(ink.left, FrameMetrics::TextInset + 2);
    // A caption centred in the 580 pixel bar would end far beyond column 80, so this check tells
    // left alignment from centring.
    EXPECT_LT(ink.right, 80);
    const QFont font = vcl::TTitleBar::TitleFont();
    EXPECT_TRUE(font.bold());
    // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    EXPECT_EQ(font.pixelSize(), 11) << "8 points at 96 dpi";
}

TEST_F(FrameTest, WidestClockCaptionFits) {
    StartProgram();
    vcl::TTitleBar* bar = Form1->TitleBar();
    // Three digits of minutes make this one character longer than a text such as "00:05".
    const QString widest = QString::fromStdString(titleText + "255:59");
    const int advance = QFontMetrics(bar->font()).horizontalAdvance(widest);
    // The measured width is checked as well as the ink, so a failure tells by how much the text is
    // too wide.
    EXPECT_LE(FrameMetrics::TextInset + advance, bar->width()) << "advance " << advance;
    const Ink ink = CaptionInk(bar, widest);
    // If the blanks were trimmed or run together, the clock would follow right after the word,
    // near the left end.
    EXPECT_GT(ink.right, 300) << "the clock is drawn after the blanks";
    // The last ink may lie in column 577 of 0 to 579. Some background must remain after the final
    // digit, which shows that it is whole.
    EXPECT_LT(ink.right, bar->width() - 2) << "nothing of it cut off";
}

TEST_F(FrameTest, LongCaptionClippedAtTheRightEndNotElided) {
    StartProgram();
    vcl::TTitleBar* bar = Form1->TitleBar();
    // Taken with the ordinary caption, as the reference for the border pixels compared at the end.
    const QImage before = Grab(Form1);
    const Ink ink = CaptionInk(bar, QString(200, QChar('W')));
    // Two hundred letters are far wider than the bar, so clipped text has to reach its very last
    // column.
    EXPECT_EQ(ink.right, bar->width() - 1);
    EXPECT_TRUE(ink.upperHalfAtRightEnd) << "letters run to the end, no ellipsis";
    // Nothing spills onto the border.
    bar->SetText(QString(200, QChar('W')));
    // CaptionInk has put the old caption back, hence the second SetText before this picture. The
    // loop compares the border columns on the right, 583 to 585, over the full height.
    const QImage after = Grab(Form1);
    for (int y = 0; y < after.height(); ++y)
        for (int x = Form1->width() - FrameMetrics::Border; x < Form1->width(); ++x)
            ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
}

// The bar as it is on the screen: what the window last painted.
QImage OnScreen(vcl::TTitleBar* bar) {
    // Unlike Grab, which has the widget draw itself afresh, this reads the pixels already shown. A
    // missed or wrong partial repaint can be seen only this way. The bar's corner is mapped into
    // its window because the grab takes window coordinates.
    const QPoint at = bar->mapTo(bar->window(), QPoint());
    return bar->screen()
        ->grabWindow(bar->window()->winId(), at.x(), at.y(), bar->width(), bar->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(FrameTest, ActiveAndInactiveLooks) {
    StartProgram();
    vcl::TTitleBar* bar = Form1->TitleBar();
    QApplication::setActiveWindow(Form1);
    // The change of activation and the repaint it causes arrive as events, so they must be handled
    // before the screen is read.
    Settle();
    // An assertion, since the colours below mean nothing unless the window really is active.
    ASSERT_TRUE(Form1->isActiveWindow());
    EXPECT_TRUE(bar->ShowsActive());
    QImage drawn = OnScreen(bar);
    EXPECT_TRUE(Near(drawn.pixel(1, 1), qRgb(0x00, 0x00, 0x80))) << std::hex << drawn.pixel(1, 1);
    EXPECT_GT(PixelsNear(drawn, qRgb(0xFF, 0xFF, 0xFF)), 20) << "white text";

    // A second window takes the activation away; it has to stay alive until the inactive look has
    // been checked.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    Settle();
    ASSERT_FALSE(Form1->isActiveWindow());
    EXPECT_FALSE(bar->ShowsActive());
    drawn = OnScreen(bar);
    EXPECT_EQ(drawn.pixel(1, 1), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(drawn.pixel(bar->width() - 2, 1), qRgb(0x80, 0x80, 0x80));
    EXPECT_GT(PixelsNear(drawn, qRgb(0xC0, 0xC0, 0xC0)), 20) << "light grey text";
    // No pixel near white may remain, which shows that the active text was painted over and not
    // just covered in part.
    EXPECT_EQ(PixelsNear(drawn, qRgb(0xFF, 0xFF, 0xFF)), 0);
}

// The clock ticking repaints the bar piece by piece; what is on the screen is
// the bar drawn whole, through every tick of an hour and with texts of other
// lengths.
TEST_F(FrameTest, TickingLooksAsDrawingTheBarWhole) {
    StartProgram();
    vcl::TTitleBar* bar = Form1->TitleBar();
    QApplication::setActiveWindow(Form1);
    Settle();
    // Pending repaints are handled first, then the shown bar is compared with one drawn whole.
    // Differing pixels are counted, so a bad repaint gives one message with its caption instead of
    // hundreds. The size assertion leaves only this lambda; the test goes on with the next text.
    auto expectWhole = [this, bar] {
        Settle();
        const QImage screen = OnScreen(bar), whole = Grab(bar);
        ASSERT_EQ(screen.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (screen.pixel(x, y) != whole.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << bar->Text().toStdString();
    };
    for (int tick = 0; tick < 3700; ++tick) {
        // The handler is called directly, so thousands of ticks need no running timer.
        Form1->Timer2->OnTimer(Form1->Timer2);
        // Comparing after each tick would be slow. As 61 is one more than 60, the checks at its
        // multiples fall on a different second of the minute each time, from 0 to 59. The second
        // condition adds the 599th and 600th tick of every ten minutes, on both sides of a change
        // of several digits.
        if (tick % 61 == 0 || tick % 600 >= 598) expectWhole();
    }
    // The order matters, for each text replaces the one before it: longer to shorter and back,
    // pairs that differ only in the last letter or in trailing blanks, letters that are kerned or
    // reach beyond their own width, and an empty text last.
    for (const char* text : {"WWWW", "W", "Wj WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                             "Wi", "AVAVAVAVAVAVAVAVAVAVAVAVAVAV", "AVAVAVAVAVAVAVAVAVAVAVAVAVAW",
                             "Wf   AV", "Wf   Tj,", "Wf    ", "Wf   ", "Wf    f", ""}) {
        bar->SetText(QString::fromLatin1(text));
        expectWhole();
    }
    // And on the inactive bar.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    Settle();
    ASSERT_FALSE(bar->ShowsActive());
    // 62 ticks pass a full minute; the comparisons come at ticks 0, 30 and 60.
    for (int tick = 0; tick < 62; ++tick) {
        Form1->Timer2->OnTimer(Form1->Timer2);
        if (tick % 30 == 0) expectWhole();
    }
}

TEST_F(FrameTest, DraggingTheBarMovesTheWindow) {
    StartProgram();
    Settle();
    vcl::TTitleBar* bar = Form1->TitleBar();
    const QPoint start(Form1->Left(), Form1->Top());
    // From (50, 9) to (90, 39) is a step of 40 and 30, which the window must follow. The release
    // names the same point within the bar, now further along on the screen, and must not move the
    // window a second time.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 9));
    QTest::mouseMove(bar, QPoint(90, 39));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(90, 39));
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()), start + QPoint(40, 30));
    // A move without the button held moves nothing.
    QTest::mouseMove(bar, QPoint(10, 5));
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()), start + QPoint(40, 30));

    // The dialog keeps the place it was dragged to.
    QTest::mouseClick(Form1->SpeedButton3, Qt::LeftButton);
    ASSERT_TRUE(Form2->Visible());
    const QPoint first(Form2->Left(), Form2->Top());
    QTest::mousePress(Form2->TitleBar(), Qt::LeftButton, {}, QPoint(20, 9));
    QTest::mouseMove(Form2->TitleBar(), QPoint(5, 4));
    QTest::mouseRelease(Form2->TitleBar(), Qt::LeftButton, {}, QPoint(5, 4));
    // From (20, 9) to (5, 4) is 15 to the left and 5 up.
    const QPoint dragged = first - QPoint(15, 5);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    QTest::keyClick(Form2->MaskEdit1, Qt::Key_Escape);
    ASSERT_FALSE(Form2->Visible());
    QTest::mouseClick(Form1->SpeedButton3, Qt::LeftButton);
    // Opening the dialog again must not centre it anew, which would bring it back to `first`.
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
}

// --- placement before the first showing -------------------------------------------------

TEST_F(FrameTest, OuterSizeKnownBeforeShowingAndPlacedOnce) {
    StartProgram();
    ASSERT_FALSE(Form2->Visible());
    // The dialog has not been shown yet, but its size must already be 219 by 129, or it could not
    // be centred before it appears.
    EXPECT_EQ(QSize(Form2->Width(), Form2->Height()), FrameMetrics::Outer({213, 105}));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen of 1024 by 768, for example, this gives 219 and 186.
    EXPECT_EQ(Form1->Left(), (screen.width() - 586) / 2);
    EXPECT_EQ(Form1->Top(), (screen.height() - 396) / 2);

    QTest::mouseClick(Form1->SpeedButton3, Qt::LeftButton);
    // Centred on the main form, not on the screen: (586 - 219) / 2 = 183 and (396 - 129) / 2 = 133
    // from its corner, with the halves dropped by integer division.
    const QPoint centred(Form1->Left() + (Form1->Width() - Form2->Width()) / 2,
                         Form1->Top() + (Form1->Height() - Form2->Height()) / 2);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), centred);
    // No later correction: the places stand once the window system is done.
    Settle();
    // Lets timers fire as well, so that a delayed move would show up in the comparison below.
    clock.Advance(3000);
    Settle();
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), centred);
    EXPECT_EQ(Form2->frameGeometry(), Form2->geometry()) << "no frame but ours";
}

// --- staying on the screen --------------------------------------------------------------

TEST(OnScreenGuard, InsideTheWorkArea) {
    // The area ends at 1024 to the right and at 30 + 738 = 768 below. A form of 586 by 396 can
    // thus stand at most at 1024 - 586 = 438 and 768 - 396 = 372. For the oversized rectangle that
    // limit would be negative, so the top left corner has to win over the far edges.
    const QRect area(0, 30, 1024, 738); // a panel above
    // clang-format off
    struct Row { QPoint at; QPoint expected; } rows[] = {
        {{100, 100},   {100, 100}},   // inside already
        {{-500, -300}, {0, 30}},      // mostly off at the top left
        {{900, 700},   {438, 372}},   // off at the bottom right
        {{200, 10},    {200, 30}},    // under the panel
        {{438, 372},   {438, 372}},   // touching the right and bottom edges
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(vcl::OnScreenGuard::Inside(QRect(row.at, QSize(586, 396)), area), row.expected)
            << row.at.x() << "," << row.at.y();
    // Larger than the area: its top left corner stays inside.
    EXPECT_EQ(vcl::OnScreenGuard::Inside(QRect(-50, -50, 2000, 1000), area), QPoint(0, 30));
}

TEST_F(FrameTest, ComesBackWithoutActivation) {
    StartProgram();
    Settle();
    int activations = 0;
    const auto activate = Form1->OnActivate;
    // Installed after the start has settled, so only later activations are counted. The program's
    // own handler is still called, and its behaviour stays the same.
    Form1->OnActivate = [&] {
        ++activations;
        activate();
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint home(Form1->Left(), Form1->Top());

    // The state is changed on the QWindow, past the form itself, much as a window manager would do
    // it.
    Form1->windowHandle()->showMinimized();
    Settle();
    EXPECT_EQ(Form1->windowHandle()->windowStates(), Qt::WindowNoState);
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()), home);

    Form1->windowHandle()->showMaximized();
    Settle();
    EXPECT_EQ(Form1->windowHandle()->windowStates(), Qt::WindowNoState);
    // Coming back from the maximized state must also restore the fixed size, 586 by 396.
    EXPECT_EQ(Form1->size(), FrameMetrics::Outer({580, 372}));

    Form1->windowHandle()->showFullScreen();
    Settle();
    EXPECT_EQ(Form1->windowHandle()->windowStates(), Qt::WindowNoState);

    Form1->move(-400, -300);
    Settle();
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()), area.topLeft());
    Form1->move(area.right() - 10, area.bottom() - 10);
    Settle();
    // The sums use left plus width because QRect::right() is one less than that, and the form
    // would end up a pixel short of the edge.
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()),
              QPoint(area.left() + area.width() - Form1->Width(),
                     area.top() + area.height() - Form1->Height()));

    // None of the returns above may run the program's activation handler.
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(Form1->FormStyle(), vcl::fsStayOnTop) << "the style is the program's";
    EXPECT_TRUE(Form1->Visible());
}

// --- 3-D edges of the bevel and the flat buttons ---------------------------------------

QImage RenderAlone(QWidget* w) {
    // The picture starts out transparent, and the widget's background is left out of the drawing
    // flags. A pixel with alpha 0 is therefore one that the widget did not paint.
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One-pixel edges: the top row and left column in `first` (but for the
// corners they share with the other side), the bottom row and right column
// in `second`.
void ExpectEdges(const QImage& image, QRgb first, QRgb second) {
    const int w = image.width(), h = image.height();
    for (int x = 0; x < w; ++x) {
        // The corners at the top right and the bottom left belong to the second colour, so `first`
        // stops one pixel before the end of its row and column.
        EXPECT_EQ(image.pixel(x, 0), x < w - 1 ? first : second) << "top " << x;
        EXPECT_EQ(image.pixel(x, h - 1), second) << "bottom " << x;
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(image.pixel(0, y), y < h - 1 ? first : second) << "left " << y;
        EXPECT_EQ(image.pixel(w - 1, y), second) << "right " << y;
    }
}

TEST_F(FrameTest, BevelAndButtonEdges) {
    StartProgram();
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF), grey = qRgb(0x80, 0x80, 0x80);
    {
        SCOPED_TRACE("lowered bevel");
        const QImage bevel = RenderAlone(Form1->Bevel1);
        // Sunken: the darker colour is at the top left and the light one at the bottom right.
        ExpectEdges(bevel, qRgb(0xA0, 0xA0, 0xA0), white);
        EXPECT_EQ(qAlpha(bevel.pixel(10, 10)), 0) << "no fill";
    }
    vcl::TSpeedButton* button = Form1->SpeedButton3;
    const QImage idle = RenderAlone(button);
    EXPECT_EQ(qAlpha(idle.pixel(0, 0)), 0) << "flat: no frame until the pointer comes";
    // The events are sent straight to the button, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    {
        SCOPED_TRACE("raised under the pointer");
        ExpectEdges(RenderAlone(button), white, grey);
    }
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    {
        SCOPED_TRACE("sunken while pressed");
        // The same two colours as in the raised state, changed round.
        ExpectEdges(RenderAlone(button), grey, white);
    }
}

} // namespace
