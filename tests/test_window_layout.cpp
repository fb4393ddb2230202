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

// The window's layout as data, one row per control in creation order (which is
// also the painting order): kind, place, size, whether it shows at start, its
// settings, and for texts the text, font and colour. Each row is checked on
// the built window and on a screenshot of it.
enum class Kind { Picture, Button, Label, Bevel, Timer };
enum Setting : unsigned {
    None = 0,
    SizedToPicture = 1,
    SizedToText = 2, // the size given is the one in the layout's own face
    Wraps = 4,       // fixed size, broken into lines at word boundaries
    Hand = 8,        // hand-pointer cursor
    Stretched = 16,
};

struct LayoutRow {
    const char* name;
    Kind kind;
    QPoint place;
    QSize size;
    bool shownAtStart;
    unsigned settings;
    const char* text;    // the layout's text, nullptr where the quiz replaces it at start
    const char* face;    // as the layout asks for it
    const char* drawnBy; // the face the machine draws it with
    int pixels;
    QRgb color;
    int tolerance = 0; // sized to its text: how far our face may be off the layout's size
    int interval = 0;  // timers, in milliseconds
};

// clang-format off
const LayoutRow layout[] = {
    {"Image1",       Kind::Picture, {-3, -1},   {588, 375}, true,  SizedToPicture, nullptr, nullptr, nullptr, 0, 0}, // the demo background's size
    {"SpeedButton3", Kind::Button,  {475, 341}, {94, 19},   true,  Hand, "Выход ", "MS Sans Serif", "Liberation Sans", 13, 0xFF0000},
    {"Label2",       Kind::Label,   {185, 11},  {21, 20},   true,  SizedToText, nullptr, "MS Sans Serif", "Liberation Sans", 16, 0x0000FF, -1},
    {"Image2",       Kind::Picture, {17, 104},  {50, 50},   true,  SizedToPicture | Hand, nullptr, nullptr, nullptr, 0, 0},
    {"Image3",       Kind::Picture, {17, 171},  {50, 50},   true,  SizedToPicture | Hand, nullptr, nullptr, nullptr, 0, 0},
    {"Image4",       Kind::Picture, {17, 240},  {50, 50},   false, Hand, nullptr, nullptr, nullptr, 0, 0},
    {"Image5",       Kind::Picture, {17, 306},  {50, 50},   false, SizedToPicture | Hand, nullptr, nullptr, nullptr, 0, 0},
    {"Label3",       Kind::Label,   {82, 107},  {390, 40},  true,  Wraps, nullptr,   "MS Sans Serif", "Liberation Sans", 16, 0x008080},
    {"Label4",       Kind::Label,   {82, 176},  {390, 40},  true,  Wraps, nullptr,   "MS Sans Serif", "Liberation Sans", 16, 0x008080},
    {"Label5",       Kind::Label,   {82, 245},  {390, 40},  false, Wraps, "Ответ 3", "MS Sans Serif", "Liberation Sans", 16, 0x008080},
    {"Label6",       Kind::Label,   {82, 311},  {390, 40},  false, Wraps, "Ответ 4", "MS Sans Serif", "Liberation Sans", 16, 0x008080},
    {"Bevel1",       Kind::Bevel,   {75, 147},  {105, 50},  false, None, nullptr, nullptr, nullptr, 0, 0},
    // Metric-compatible substitutes come within a few pixels of the layout;
    // URW Bookman is only a look-alike of Bookman Old Style.
    {"Label9",       Kind::Label,   {98, 153},  {66, 42},   false, SizedToText, "90 %", "Arial Narrow", "Liberation Sans Narrow", 35, 0xFF0000, 3},
    {"Label10",      Kind::Label,   {194, 161}, {116, 24},  false, SizedToText, "5 отлично", "Bookman Old Style", "URW Bookman", 21, 0xFF0000, 25},
    {"Label8",       Kind::Label,   {187, 84},  {183, 24},  false, SizedToText, "ОЦЕНКА ЗА ТЕСТ", "Times New Roman", "Liberation Serif", 21, 0x000000, 6},
    {"Image6",       Kind::Picture, {492, 6},   {80, 120},  true,  SizedToPicture | Stretched, nullptr, nullptr, nullptr, 0, 0}, // the demo corner picture's size
    {"Label7",       Kind::Label,   {17, 40},   {464, 57},  true,  Wraps, nullptr,   "Arial", "Liberation Sans", 16, 0x800080},
    {"Image7",       Kind::Picture, {97, 8},    {58, 23},   false, SizedToPicture, nullptr, nullptr, nullptr, 0, 0},
    {"Image8",       Kind::Picture, {347, 8},   {58, 23},   false, SizedToPicture, nullptr, nullptr, nullptr, 0, 0},
    {"Timer1",       Kind::Timer,   {},         {},         false, None, nullptr, nullptr, nullptr, 0, 0, 0, 700},
    {"Timer2",       Kind::Timer,   {},         {},         true,  None, nullptr, nullptr, nullptr, 0, 0, 0, 1000},
};
// clang-format on

std::string Named(const LayoutRow& row) {
    return row.name;
}

// A text control's font as the machine draws it against its row.
void ExpectFont(const LayoutRow& row, const vcl::TFont& layoutFont, const QFont& font) {
    EXPECT_STREQ(layoutFont.Name, row.face);
    EXPECT_EQ(layoutFont.Height, row.pixels);
    EXPECT_TRUE(layoutFont.Bold);
    EXPECT_EQ(font.pixelSize(), row.pixels);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    const QFontInfo drawn(font);
    EXPECT_EQ(drawn.pixelSize(), row.pixels);
    EXPECT_TRUE(drawn.bold());
    EXPECT_FALSE(drawn.italic());
    EXPECT_TRUE(drawn.family().startsWith(QString::fromLatin1(row.drawnBy)))
        << drawn.family().toStdString();
}

TEST_F(LayoutTest, TheBuiltWindowFollowsTheLayoutTable) {
    StartProgram(); // the default bank's question 1 has two answers
    std::vector<std::string> expectedOrder, order;
    for (const LayoutRow& row : layout) {
        SCOPED_TRACE(row.name);
        if (row.kind == Kind::Timer) {
            auto* timer = Form1->findChild<vcl::TTimer*>(QString::fromLatin1(row.name));
            ASSERT_NE(timer, nullptr);
            EXPECT_EQ(timer->Interval(), row.interval);
            EXPECT_EQ(timer->Enabled(), row.shownAtStart);
            continue;
        }
        expectedOrder.push_back(row.name);
        QWidget* w = Control(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), Form1->ClientArea());
        EXPECT_EQ(w->pos(), row.place);
        if (!(row.settings & SizedToText)) {
            EXPECT_EQ(w->size(), row.size) << Str(w->geometry());
        }
        EXPECT_EQ(!w->isHidden(), row.shownAtStart);
        EXPECT_EQ(w->cursor().shape(),
                  row.settings & Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (row.kind == Kind::Picture) {
            EXPECT_NE(qobject_cast<vcl::TImage*>(w), nullptr);
        }
        if (auto* label = qobject_cast<vcl::TLabel*>(w)) {
            EXPECT_EQ(row.kind, Kind::Label);
            ExpectFont(row, label->LayoutFont(), label->font());
            EXPECT_EQ(label->FontColor(), QColor(row.color))
                << label->FontColor().name().toStdString();
            if (row.text) {
                EXPECT_EQ(U(label->Caption()), row.text);
            }
        }
        if (auto* button = qobject_cast<vcl::TSpeedButton*>(w)) {
            EXPECT_EQ(row.kind, Kind::Button);
            ExpectFont(row, button->LayoutFont(), button->font());
            EXPECT_EQ(U(button->Caption()), row.text);
        }
        if (row.kind == Kind::Bevel) {
            EXPECT_NE(qobject_cast<vcl::TBevel*>(w), nullptr);
        }
    }
    for (QObject* child : Form1->ClientArea()->children())
        if (child->isWidgetType()) order.push_back(child->objectName().toStdString());
    EXPECT_EQ(order, expectedOrder) << "creation order = painting order";
    // Question 1 of the default bank, with its two answers in some order.
    EXPECT_EQ(CaptionOf("Label2"), "Вопрос 1 из 4");
    EXPECT_EQ(CaptionOf("Label7"), "Какого цвета снег?");
    EXPECT_EQ((std::set<std::string>{CaptionOf("Label3"), CaptionOf("Label4")}),
              (std::set<std::string>{"Белого", "Чёрного"}));
}

// Where a row's control stands on the screen: its place and size as the
// table gives them; a label sized to its text takes the size of its text.
QRect Placed(const LayoutRow& row) {
    return {row.place, row.settings & SizedToText ? Control(row.name)->size() : row.size};
}

// Pixels of exactly a colour inside a rectangle of a screenshot.
int PixelsOf(const QImage& shot, QRect area, QRgb color) {
    int n = 0;
    area &= shot.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == color) ++n;
    return n;
}

// What a person sees: texts in their colours at their places, pictures at
// theirs, nothing of a hidden control. Then the hidden texts shown one by one
// on the same window: each at its place, in its colour, about the layout's size.
TEST_F(LayoutTest, TheScreenShowsTheLayoutTable) {
    StartProgram();
    QCoreApplication::processEvents();
    const QImage shot = Form1->ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(580, 372));
    QRegion covered; // by the controls drawn over the background
    for (const LayoutRow& row : layout) {
        if (row.kind == Kind::Timer || !row.shownAtStart || Named(row) == "Image1") continue;
        covered += Placed(row);
    }
    for (const LayoutRow& row : layout) {
        SCOPED_TRACE(row.name);
        if (row.kind == Kind::Timer || row.kind == Kind::Bevel) continue;
        QWidget* w = Control(row.name);
        const QRect at = Placed(row);
        if (row.kind == Kind::Label || row.kind == Kind::Button) {
            const int ink = PixelsOf(shot, at, row.color);
            if (row.shownAtStart)
                EXPECT_GE(ink, 20) << "text in #" << std::hex << row.color << " at " << Str(at);
            else
                EXPECT_EQ(ink, 0) << "a hidden text shows at " << Str(at);
            continue;
        }
        auto* image = qobject_cast<vcl::TImage*>(w);
        ASSERT_NE(image, nullptr);
        const QImage picture = image->Picture().convertToFormat(QImage::Format_RGB32);
        if (Named(row) == "Image1") {
            // The background shows wherever no other control is drawn.
            int differ = 0, seen = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    if (covered.contains(QPoint(x, y))) continue;
                    ++seen;
                    differ +=
                        shot.pixel(x, y) != picture.pixel(x - row.place.x(), y - row.place.y());
                }
            EXPECT_GT(seen, 580 * 372 / 2);
            EXPECT_EQ(differ, 0);
            continue;
        }
        const QImage region = shot.copy(at);
        const QImage drawn = row.settings & Stretched
                                 ? picture.scaled(at.size(), Qt::IgnoreAspectRatio)
                                 : picture.copy(QRect(QPoint(0, 0), at.size()));
        if (row.shownAtStart)
            EXPECT_EQ(region, drawn) << "the picture at " << Str(at);
        else
            EXPECT_NE(region, drawn) << "a hidden picture shows at " << Str(at);
    }
    for (const LayoutRow& row : layout) {
        if (row.kind != Kind::Label || row.shownAtStart) continue;
        SCOPED_TRACE(row.name);
        vcl::TLabel* label = LabelNamed(row.name);
        label->Show();
        const QImage shown =
            Form1->ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        label->Hide();
        EXPECT_EQ(label->pos(), row.place);
        if (row.settings & SizedToText) {
            EXPECT_NEAR(label->width(), row.size.width(), row.tolerance);
            EXPECT_NEAR(label->height(), row.size.height(), row.tolerance);
        }
        EXPECT_GE(PixelsOf(shown, label->geometry(), row.color), 20)
            << "text in #" << std::hex << row.color;
    }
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
