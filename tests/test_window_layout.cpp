// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz window as it stands after start-up: window settings, every
// control's place, size, visibility, font and text, how labels draw their
// texts, and how the picture boxes size themselves to their pictures.
#include "window_fixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <set>

// Sizes in test names and messages as width x height.
void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}

namespace {

QWidget* Control(const char* name) {
    QWidget* w = Form1->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
}

vcl::TLabel* LabelNamed(const char* name) {
    return qobject_cast<vcl::TLabel*>(Control(name));
}

// What a widget paints by itself, on a transparent canvas.
QImage Render(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A text drawn literally (no mnemonics, no markup) in a label's font and
// colour, as the label should draw its caption.
QImage Literal(const vcl::TLabel* label, const QString& text, QSize canvas, bool wrap) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(label->font());
    painter.setPen(label->FontColor());
    painter.drawText(QRect(QPoint(0, 0), canvas),
                     static_cast<int>(Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs |
                                      (wrap ? Qt::TextWordWrap : Qt::TextSingleLine)),
                     text);
    return image;
}

int InkPixels(const QImage& image, QRect area = QRect()) {
    if (area.isNull()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) ++n;
    return n;
}

// Pixels where two pictures of the same size differ.
QRect Difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

std::string Str(QRect r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ") " +
           std::to_string(r.width()) + "x" + std::to_string(r.height());
}

class LayoutTest : public WindowTest {};

// --- the window -------------------------------------------------------------

TEST_F(LayoutTest, WindowSettings) {
    StartProgram();
    const QSize outerSize = Form1->size();
    EXPECT_EQ(Form1->ClientArea()->size(), QSize(580, 372));
    EXPECT_EQ(Form1->minimumSize(), outerSize);
    EXPECT_EQ(Form1->maximumSize(), outerSize);
    Form1->resize(700, 500);
    EXPECT_EQ(Form1->size(), outerSize) << "the window cannot be resized";
    EXPECT_EQ(Form1->ClientArea()->size(), QSize(580, 372));

    EXPECT_EQ(U(Form1->Caption()), "Викторикс ");
    EXPECT_EQ(Form1->TitleBar()->Text().toStdString(), "Викторикс ");
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Викторикс") << "the application title";
    EXPECT_EQ(U(vcl::Application->Title()), "Викторикс");

    const Qt::WindowFlags required =
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint; // our own title bar
    const Qt::WindowFlags forbidden = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                      Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowContextHelpButtonHint;
    for (const Qt::WindowFlags flags : {Form1->windowFlags(), Form1->windowHandle()->flags()}) {
        EXPECT_EQ(flags & required, required) << std::hex << flags.toInt();
        EXPECT_EQ(flags & forbidden, Qt::WindowFlags()) << std::hex << flags.toInt();
    }
    EXPECT_EQ(Form1->FormStyle(), vcl::fsStayOnTop);

    // Centred on the primary display at the first showing, by the outer size.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect outer = Form1->frameGeometry();
    EXPECT_EQ(outer.topLeft(),
              QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
    EXPECT_EQ(Form1->Left(), outer.left());
    EXPECT_EQ(Form1->Top(), outer.top());
    EXPECT_TRUE(Form1->isVisible());
    QCoreApplication::processEvents(); // the window system's activation
    EXPECT_TRUE(Form1->isActiveWindow());
}

TEST_F(LayoutTest, NoHintAnywhere) {
    StartProgram();
    QList<QWidget*> all = Form1->findChildren<QWidget*>();
    all.prepend(Form1);
    for (QWidget* w : all) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->statusTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }
}

// --- the controls -------------------------------------------------------------

struct Place {
    const char* name;
    QRect rect;     // for labels sized to their text only the left and top count
    bool autoSized; // a label sized to its text
    bool visible;
    bool hand; // hand-pointer cursor
};

// In creation order, which is also the painting order.
const Place places[] = {
    {"Image1", {-3, -1, 588, 375}, false, true, false}, // the demo background is 588 x 375
    {"SpeedButton3", {475, 341, 94, 19}, false, true, true},
    {"Label2", {185, 11, 0, 0}, true, true, false},
    {"Image2", {17, 104, 50, 50}, false, true, true},
    {"Image3", {17, 171, 50, 50}, false, true, true},
    {"Image4", {17, 240, 50, 50}, false, false, true},
    {"Image5", {17, 306, 50, 50}, false, false, true},
    {"Label3", {82, 107, 390, 40}, false, true, false},
    {"Label4", {82, 176, 390, 40}, false, true, false},
    {"Label5", {82, 245, 390, 40}, false, false, false},
    {"Label6", {82, 311, 390, 40}, false, false, false},
    {"Bevel1", {75, 147, 105, 50}, false, false, false},
    {"Label9", {98, 153, 0, 0}, true, false, false},
    {"Label10", {194, 161, 0, 0}, true, false, false},
    {"Label8", {187, 84, 0, 0}, true, false, false},
    {"Image6", {492, 6, 80, 120}, false, true, false}, // the demo corner picture is 80 x 120
    {"Label7", {17, 40, 464, 57}, false, true, false},
    {"Image7", {97, 8, 58, 23}, false, false, false},
    {"Image8", {347, 8, 58, 23}, false, false, false},
};

TEST_F(LayoutTest, EveryControlInPlace) {
    StartProgram(); // the default bank's question 1 has two answers
    for (const Place& row : places) {
        SCOPED_TRACE(row.name);
        QWidget* w = Control(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), Form1->ClientArea());
        if (row.autoSized)
            EXPECT_EQ(w->pos(), row.rect.topLeft());
        else
            EXPECT_EQ(w->geometry(), row.rect) << Str(w->geometry());
        EXPECT_EQ(!w->isHidden(), row.visible);
        EXPECT_EQ(w->cursor().shape(), row.hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    std::vector<std::string> order;
    for (QObject* child : Form1->ClientArea()->children())
        if (child->isWidgetType()) order.push_back(child->objectName().toStdString());
    std::vector<std::string> expected;
    for (const Place& row : places)
        expected.push_back(row.name);
    EXPECT_EQ(order, expected) << "creation order = painting order";
}

TEST_F(LayoutTest, MouseGoesToTheTopmostVisibleControl) {
    StartProgram();
    struct Row {
        QPoint at;
        const char* expected;
    } rows[] = {
        {{40, 130}, "Image2"},  {{40, 195}, "Image3"},
        {{40, 265}, "Image1"}, // Image4 hidden
        {{100, 120}, "Label3"}, {{520, 60}, "Image6"},
        {{300, 60}, "Label7"},  {{520, 350}, "SpeedButton3"},
        {{120, 170}, "Image1"}, // Bevel1 hidden
    };
    for (const Row& row : rows) {
        QWidget* w = Form1->ClientArea()->childAt(row.at);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName().toStdString(), row.expected) << row.at.x() << "," << row.at.y();
    }
}

// Visible controls do not overlap, except those drawn over the background
// and the percentage inside its frame: at the start and on the result screen.
TEST_F(LayoutTest, NothingOverlapsUnexpectedly) {
    StartProgram();
    for (int stage = 0; stage < 2; ++stage) {
        SCOPED_TRACE(stage == 0 ? "start" : "result");
        ExpectNoOverlap();
        for (int i = 0; i < 4 && stage == 0; ++i)
            Answer(i != 2);
        ASSERT_TRUE(Quiz.TestFinished);
    }
}

TEST_F(LayoutTest, Timers) {
    StartProgram();
    EXPECT_EQ(Form1->Timer1->Interval(), 700);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer2->Interval(), 1000);
    EXPECT_TRUE(Form1->Timer2->Enabled());
}

struct Look {
    const char* name;
    const char* face;    // as the layout asks for it
    const char* drawnBy; // the face the machine draws it with
    int pixels;
    QColor color;
    const char* text; // the layout's text; nullptr where the quiz has replaced it
    QSize designSize; // labels sized to their text: the size in the layout's own face
    int tolerance;    // how far our face may be off that size, in pixels
};

const QColor teal(0x00, 0x80, 0x80), red(0xFF, 0x00, 0x00);

const Look looks[] = {
    {"Label2", "MS Sans Serif", "Liberation Sans", 16, QColor(0, 0, 0xFF), nullptr, {}, 0},
    {"Label3", "MS Sans Serif", "Liberation Sans", 16, teal, nullptr, {}, 0},
    {"Label4", "MS Sans Serif", "Liberation Sans", 16, teal, nullptr, {}, 0},
    {"Label5", "MS Sans Serif", "Liberation Sans", 16, teal, "Ответ 3", {}, 0},
    {"Label6", "MS Sans Serif", "Liberation Sans", 16, teal, "Ответ 4", {}, 0},
    // Metric-compatible substitutes come within a few pixels of the layout.
    {"Label9", "Arial Narrow", "Liberation Sans Narrow", 35, red, "90 %", {66, 42}, 3},
    {"Label8",
     "Times New Roman",
     "Liberation Serif",
     21,
     QColor(0, 0, 0),
     "ОЦЕНКА ЗА ТЕСТ",
     {183, 24},
     6},
    // URW Bookman is only a look-alike of Bookman Old Style.
    {"Label10", "Bookman Old Style", "URW Bookman", 21, red, "5 отлично", {116, 24}, 25},
    {"Label7", "Arial", "Liberation Sans", 16, QColor(0x80, 0x00, 0x80), nullptr, {}, 0},
};

TEST_F(LayoutTest, FontsColoursAndTexts) {
    StartProgram();
    for (const Look& row : looks) {
        SCOPED_TRACE(row.name);
        vcl::TLabel* label = LabelNamed(row.name);
        ASSERT_NE(label, nullptr);
        // The layout's family, drawn by the face the machine has for it.
        EXPECT_STREQ(label->LayoutFont().Name, row.face);
        EXPECT_EQ(label->LayoutFont().Height, row.pixels);
        EXPECT_TRUE(label->LayoutFont().Bold);
        const QFont font = label->font();
        EXPECT_EQ(font.pixelSize(), row.pixels);
        EXPECT_TRUE(font.bold());
        EXPECT_FALSE(font.italic());
        EXPECT_FALSE(QFontInfo(font).italic());
        EXPECT_EQ(QFontInfo(font).pixelSize(), row.pixels);
        EXPECT_TRUE(QFontInfo(font).bold());
        EXPECT_TRUE(QFontInfo(font).family().startsWith(QString::fromLatin1(row.drawnBy)))
            << QFontInfo(font).family().toStdString();
        EXPECT_EQ(label->FontColor(), row.color) << label->FontColor().name().toStdString();
        if (row.text) {
            EXPECT_EQ(U(label->Caption()), row.text);
        }
        if (row.designSize.isValid()) {
            // The size a person sees: the result labels are measured shown.
            label->Show();
            EXPECT_NEAR(label->width(), row.designSize.width(), row.tolerance);
            EXPECT_NEAR(label->height(), row.designSize.height(), row.tolerance);
        }
    }
    // Question 1 of the default bank, with its two answers in some order.
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 1 из 4");
    EXPECT_EQ(U(Find<vcl::TLabel>("Label7")->Caption()), "Какого цвета снег?");
    const std::set<std::string> answers = {U(Find<vcl::TLabel>("Label3")->Caption()),
                                           U(Find<vcl::TLabel>("Label4")->Caption())};
    EXPECT_EQ(answers, (std::set<std::string>{"Белого", "Чёрного"}));

    EXPECT_EQ(U(Find<vcl::TSpeedButton>("SpeedButton3")->Caption()), "Выход ");
    const QFont button = Find<vcl::TSpeedButton>("SpeedButton3")->font();
    EXPECT_STREQ(Find<vcl::TSpeedButton>("SpeedButton3")->LayoutFont().Name, "MS Sans Serif");
    EXPECT_EQ(QFontInfo(button).family(), "Liberation Sans")
        << QFontInfo(button).family().toStdString();
    EXPECT_EQ(button.pixelSize(), 13);
    EXPECT_TRUE(button.bold());
    EXPECT_EQ(QFontInfo(button).pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(button).bold());
    // The caption is drawn in pure red.
    const QImage drawn = Render(Find<vcl::TSpeedButton>("SpeedButton3"));
    int redPixels = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) == qRgb(0xFF, 0, 0)) ++redPixels;
    EXPECT_GT(redPixels, 20);
}

TEST_F(LayoutTest, StoredPictures) {
    StartProgram();
    struct Row {
        const char* name;
        QSize size;
        QRgb centre; // roughly
    } rows[] = {
        {"Image7", {58, 23}, qRgb(0x04, 0xFC, 0x05)},
        {"Image8", {58, 23}, qRgb(0xF8, 0x02, 0x02)},
        {"Image2", {50, 50}, 0},
        {"Image3", {50, 50}, 0},
        {"Image4", {50, 50}, 0},
        {"Image5", {50, 50}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* image = qobject_cast<vcl::TImage*>(Control(row.name));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Picture().size(), row.size);
        if (row.centre) {
            const QRgb c = image->Picture().pixel(row.size.width() / 2, row.size.height() / 2);
            EXPECT_NEAR(qRed(c), qRed(row.centre), 24);
            EXPECT_NEAR(qGreen(c), qGreen(row.centre), 24);
            EXPECT_NEAR(qBlue(c), qBlue(row.centre), 24);
        }
    }
    // The four tiles differ only in their letters.
    const QImage& a = Find<vcl::TImage>("Image2")->Picture();
    for (vcl::TImage* other :
         {Find<vcl::TImage>("Image3"), Find<vcl::TImage>("Image4"), Find<vcl::TImage>("Image5")})
        EXPECT_NE(a, other->Picture());
}

// --- how labels draw ------------------------------------------------------------

struct Drawing {
    const char* caption;
    const char* drawn; // what appears
    int underlined;    // index in drawn of the underlined character, -1 for none
};

const Drawing drawings[] = {
    {"Да", "Да", -1},
    {"&Нет", "Нет", 0},
    {"Мо&сква", "Москва", 2},
    {"a&&b", "a&b", -1},
    {"&&&Нет", "&Нет", 1},
    {"<b>жирный</b> текст", "<b>жирный</b> текст", -1},
    {"<i>x</i>&amp;", "<i>x</i>amp;", 8},
    {"a\tb", "a\tb", -1},
};

// Fixed-size labels (answers) and labels sized to their text (progress line).
TEST_F(LayoutTest, LabelsDrawAmpersandsAsUnderlinesAndNoMarkup) {
    StartProgram();
    for (vcl::TLabel* label : {Find<vcl::TLabel>("Label3"), Find<vcl::TLabel>("Label2")}) {
        for (const Drawing& row : drawings) {
            SCOPED_TRACE(label->objectName().toStdString() + ": " + row.caption);
            label->SetCaption(vcl::Ansi(row.caption));
            const QString drawn = QString::fromUtf8(row.drawn);
            const QFontMetrics metrics(label->font());
            if (label == Find<vcl::TLabel>("Label2")) {
                EXPECT_EQ(label->pos(), QPoint(185, 11)) << "keeps left and top";
                EXPECT_NEAR(label->width(),
                            metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, drawn).width(),
                            1);
                EXPECT_GE(label->height(), metrics.height());
                EXPECT_LE(label->height(), metrics.lineSpacing()) << "one line";
            } else {
                EXPECT_EQ(label->size(), QSize(390, 40));
            }
            const QImage actual = Render(label);
            const QImage expected =
                Literal(label, drawn, label->size(), label == Find<vcl::TLabel>("Label3"));
            if (row.underlined < 0) {
                EXPECT_EQ(actual, expected) << "drawn as " << Str(Difference(actual, expected));
                continue;
            }
            // The letters as the literal text has them (the runs around the
            // underline may be placed a fraction of a pixel apart), plus a
            // line under one character, below the letters.
            const int ascent = metrics.ascent();
            const QRect letters(0, 0, actual.width(), ascent);
            EXPECT_NEAR(InkPixels(actual, letters), InkPixels(expected, letters),
                        InkPixels(expected, letters) / 10.0);
            const int from = metrics.horizontalAdvance(drawn.left(row.underlined));
            const int to = metrics.horizontalAdvance(drawn.left(row.underlined + 1));
            // A run of ink the literal text lacks, at least 70 % of the
            // character's width, is a piece of underline.
            int underlineRows = 0;
            for (int y = ascent; y < actual.height(); ++y) {
                for (int x = 0; x < actual.width();) {
                    int end = x;
                    while (end < actual.width() && qAlpha(actual.pixel(end, y)) != 0 &&
                           qAlpha(expected.pixel(end, y)) == 0)
                        ++end;
                    if ((end - x) * 10 >= (to - from) * 7) {
                        ++underlineRows;
                        EXPECT_GE(x, from - 1) << "row " << y;
                        EXPECT_LE(end - 1, to + 1) << "row " << y;
                    }
                    x = std::max(end, x + 1);
                }
            }
            EXPECT_GE(underlineRows, 1) << "no underline";
            EXPECT_LE(underlineRows, 2);
        }
    }
}

TEST_F(LayoutTest, LabelsDrawNoBackground) {
    StartProgram();
    for (vcl::TLabel* label :
         {Find<vcl::TLabel>("Label2"), Find<vcl::TLabel>("Label3"), Find<vcl::TLabel>("Label7")}) {
        const QImage drawn = Render(label);
        EXPECT_GT(InkPixels(drawn), 0) << label->objectName().toStdString();
        EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), 0)
            << label->objectName().toStdString();
    }
    // On the window the background picture shows around the letters.
    const QImage window = Form1->ClientArea()->grab().toImage();
    const QImage background = Find<vcl::TImage>("Image1")->Picture();
    const QPoint inLabel3(82 + 385, 107 + 35); // right of the short answer text
    EXPECT_EQ(window.pixel(inLabel3), background.pixel(inLabel3 + QPoint(3, 1)));
}

TEST_F(LayoutTest, LongTextsWrapAtWordsAndAreCutOff) {
    StartProgram();
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "слово" + std::to_string(i) + " ";
    for (vcl::TLabel* label : {Find<vcl::TLabel>("Label3"), Find<vcl::TLabel>("Label7")}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QSize box = label->size();
        label->SetCaption(vcl::Ansi(words));
        EXPECT_EQ(label->size(), box) << "fixed size";
        const QImage actual = Render(label);
        // Drawn like the whole text wrapped into a taller box, cut at the bottom.
        const QImage tall =
            Literal(label, QString::fromStdString(words), {box.width(), 1000}, true);
        EXPECT_EQ(actual, tall.copy(QRect(QPoint(0, 0), box)));
        const int line = QFontMetrics(label->font()).lineSpacing();
        EXPECT_GT(InkPixels(actual, QRect(0, line, box.width(), box.height() - line)), 0)
            << "a second line";
        EXPECT_GT(InkPixels(tall, QRect(0, box.height(), box.width(), 1000 - box.height())), 0)
            << "more text than fits";
    }
}

// --- picture sizing ----------------------------------------------------------------

const QRgb quadrant[4] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 160, 0), qRgb(255, 255, 0)};

// A picture in four coloured quarters: red, blue / green, yellow.
void WriteQuarters(const std::string& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, quadrant[(y >= size.height() / 2) * 2 + (x >= size.width() / 2)]);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG", 100));
}

void ExpectColour(const QImage& image, QPoint at, QRgb expected) {
    const QRgb c = image.pixel(at);
    EXPECT_TRUE(std::abs(qRed(c) - qRed(expected)) < 60 &&
                std::abs(qGreen(c) - qGreen(expected)) < 60 &&
                std::abs(qBlue(c) - qBlue(expected)) < 60 && qAlpha(c) == 255)
        << "at " << at.x() << "," << at.y() << ": " << std::hex << c << " instead of " << expected;
}

// The quarters as a box of the given size shows them: stretched over the box,
// or at natural size from the top left corner.
void ExpectQuarters(const QImage& drawn, QSize picture, bool stretched) {
    const QSize span = stretched ? drawn.size() : picture;
    for (int q = 0; q < 4; ++q) {
        const QPoint at(span.width() / 4 + (q % 2) * span.width() / 2,
                        span.height() / 4 + (q / 2) * span.height() / 2);
        if (drawn.rect().contains(at)) ExpectColour(drawn, at, quadrant[q]);
    }
}

struct CornerRow {
    QSize picture, box;
};

void PrintTo(const CornerRow& row, std::ostream* os) {
    *os << row.picture.width() << "x" << row.picture.height();
}

class CornerPictureTest : public WindowTest, public ::testing::WithParamInterface<CornerRow> {};

TEST_P(CornerPictureTest, SizesWithinLimitsAndStretches) {
    const CornerRow& row = GetParam();
    WriteQuarters(Folder() + "/12.jpg", row.picture);
    StartProgram();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Find<vcl::TImage>("Image6")->geometry(), QRect(QPoint(492, 6), row.box));
    EXPECT_EQ(Find<vcl::TImage>("Image6")->Picture().size(), row.picture);
    const QImage drawn = Render(Find<vcl::TImage>("Image6"));
    EXPECT_EQ(InkPixels(drawn), row.box.width() * row.box.height()) << "the box is filled";
    if (row.picture.width() >= 16 && row.picture.height() >= 16)
        ExpectQuarters(drawn, row.picture, true);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CornerPictureTest,
    ::testing::Values(CornerRow{{160, 240}, {80, 120}}, CornerRow{{60, 60}, {60, 60}},
                      CornerRow{{200, 100}, {80, 100}}, CornerRow{{3, 3}, {5, 20}},
                      CornerRow{{100, 10}, {80, 20}}, CornerRow{{4, 300}, {5, 120}},
                      CornerRow{{80, 120}, {80, 120}}, CornerRow{{5, 20}, {5, 20}}),
    [](const auto& info) {
        return std::to_string(info.param.picture.width()) + "x" +
               std::to_string(info.param.picture.height());
    });

TEST_F(LayoutTest, AnswerPicturesSizeToThePictureExceptC) {
    StartProgram();
    const struct Row {
        vcl::TImage* box;
        QSize picture;
        QRect place;
    } rows[] = {
        {Find<vcl::TImage>("Image4"), {80, 80}, {17, 240, 50, 50}}, // cut off at right and bottom
        {Find<vcl::TImage>("Image4"),
         {30, 30},
         {17, 240, 50, 50}}, // what lies beneath shows around it
        {Find<vcl::TImage>("Image5"), {80, 80}, {17, 306, 80, 80}},
        {Find<vcl::TImage>("Image2"), {30, 20}, {17, 104, 30, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box->objectName().toStdString() + " " +
                     std::to_string(row.picture.width()));
        WriteQuarters(Folder() + "/picture.jpg", row.picture);
        ASSERT_TRUE(vcl::Dispatch([&] { row.box->LoadFromFile("picture.jpg"); }));
        EXPECT_EQ(row.box->geometry(), row.place);
        const QImage drawn = Render(row.box);
        ExpectQuarters(drawn, row.picture, false);
        const int covered = std::min(row.picture.width(), row.place.width()) *
                            std::min(row.picture.height(), row.place.height());
        EXPECT_EQ(InkPixels(drawn), covered);
    }
}

class BackgroundTest : public WindowTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(BackgroundTest, SizesToItsPicture) {
    const QSize picture = GetParam();
    WriteQuarters(Folder() + "/Backgrnd.jpg", picture);
    StartProgram();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Find<vcl::TImage>("Image1")->geometry(), QRect(QPoint(-3, -1), picture));
    EXPECT_EQ(Form1->ClientArea()->size(), QSize(580, 372));
    const QImage window = Form1->ClientArea()->grab().toImage();
    EXPECT_EQ(window.size(), QSize(580, 372));
    // The top left quarter at the window's corner (the box starts 3 pixels
    // left of and 1 above the client area).
    ExpectColour(window, {10, 10}, quadrant[0]);
    const QPoint free(540, 250); // no control there
    if (picture.width() < 540)
        EXPECT_EQ(window.pixel(free), Form1->palette().color(QPalette::Window).rgb())
            << "window colour";
    else
        ExpectColour(window, free, quadrant[3]);
}

INSTANTIATE_TEST_SUITE_P(Pictures, BackgroundTest,
                         ::testing::Values(QSize(300, 200), QSize(700, 500)), [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

} // namespace
