// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz window on a display of twice the density it was laid out for: the
// whole layout scales as one, so places and sizes stay as laid out and only
// the pixels double.
#include "window_fixture.h"

#include <QScreen>

namespace {

// Set before the application object reads it at its creation.
const bool scaled = qputenv("QT_SCALE_FACTOR", "2");

struct Place {
    const char* name;
    QRect rect; // labels sized to their text: only the left and top count
    bool autoSized;
};

const Place places[] = {
    {"Image1", {-3, -1, 588, 375}, false}, {"SpeedButton3", {475, 341, 94, 19}, false},
    {"Label2", {185, 11, 0, 0}, true},     {"Image2", {17, 104, 50, 50}, false},
    {"Image3", {17, 171, 50, 50}, false},  {"Image4", {17, 240, 50, 50}, false},
    {"Image5", {17, 306, 50, 50}, false},  {"Label3", {82, 107, 390, 40}, false},
    {"Label4", {82, 176, 390, 40}, false}, {"Label5", {82, 245, 390, 40}, false},
    {"Label6", {82, 311, 390, 40}, false}, {"Bevel1", {75, 147, 105, 50}, false},
    {"Label9", {98, 153, 0, 0}, true},     {"Label10", {194, 161, 0, 0}, true},
    {"Label8", {187, 84, 0, 0}, true},     {"Image6", {492, 6, 80, 120}, false},
    {"Label7", {17, 40, 464, 57}, false},  {"Image7", {97, 8, 58, 23}, false},
    {"Image8", {347, 8, 58, 23}, false},
};

class ScaleTest : public WindowTest {
protected:
    void ExpectLayout() {
        for (const Place& row : places) {
            QWidget* w = Form1->findChild<QWidget*>(QString::fromLatin1(row.name));
            ASSERT_NE(w, nullptr) << row.name;
            if (row.autoSized)
                EXPECT_EQ(w->pos(), row.rect.topLeft()) << row.name;
            else
                EXPECT_EQ(w->geometry(), row.rect) << row.name;
        }
    }
};

TEST_F(ScaleTest, LayoutScalesAsOne) {
    ASSERT_TRUE(scaled);
    StartProgram();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_DOUBLE_EQ(Form1->devicePixelRatioF(), 2.0);
    EXPECT_EQ(Form1->ClientArea()->size(), QSize(580, 372));
    ExpectLayout();
    ExpectNoOverlap();

    const QPixmap shot = Form1->ClientArea()->grab();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), 2.0);
    EXPECT_EQ(shot.size(), QSize(1160, 744));
    // Tile A and the background land where the layout puts them, in doubled pixels.
    const QImage image = shot.toImage();
    const QRgb tile = Find<vcl::TImage>("Image2")->Picture().pixel(25, 25);
    const QRgb drawn = image.pixel(2 * (17 + 25), 2 * (104 + 25));
    EXPECT_NEAR(qRed(drawn), qRed(tile), 40);
    EXPECT_NEAR(qGreen(drawn), qGreen(tile), 40);
    EXPECT_NEAR(qBlue(drawn), qBlue(tile), 40);

    // Centred on the display, a negative place becoming 0 (the offscreen
    // display of 800 x 800 pixels is 400 x 400 here, smaller than the window).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Form1->Left(), std::max(0, (screen.width() - Form1->Width()) / 2));
    EXPECT_EQ(Form1->Top(), std::max(0, (screen.height() - Form1->Height()) / 2));

    // The result display, too.
    for (int i = 0; i < 4; ++i)
        Answer(i != 1);
    ASSERT_TRUE(Quiz.TestFinished);
    ExpectLayout();
    ExpectNoOverlap();
}

} // namespace
