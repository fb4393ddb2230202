// SPDX-License-Identifier: GPL-3.0-or-later
// Labels with long captions: a label draws only the head of its caption that
// reaches into its rectangle, and that must look exactly like drawing the
// whole caption. The code page is converted by a table taken from the
// converter, which must give the converter's characters for every byte.
#include "platform/runtime/text.h"
#include "platform/window/controls.h"

#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace vcl;

namespace {

// The program's own table against the system's converter (ICU), which the
// Windows build of Qt goes without.
#ifndef _WIN32
TEST(CodePage, EveryByteAsTheConverterReadsIt) {
    // Gathers the 256 bytes in order, byte 0 included, so that the second check can convert them
    // as one string after each has been converted alone.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        all += one;
        // A new decoder for each byte, so that no state from the byte before can reach into this
        // conversion.
        QStringDecoder decoder("windows-1251");
        EXPECT_EQ(FromAnsi(one), decoder.decode(QByteArrayView(one.data(), 1))) << "byte " << b;
    }
    QStringDecoder decoder("windows-1251");
    // The same bytes inside a longer text: all 256, a real sentence with signs beyond ASCII, and
    // all 256 again, so a character must not depend on its position or its neighbours.
    const std::string text = all + Ansi("Вопрос № 5 — «ответ»") + all;
    // The length is given explicitly because the text holds zero bytes; a view built from the bare
    // pointer would end at the first one.
    EXPECT_EQ(FromAnsi(text), decoder.decode(QByteArrayView(text.data(), qsizetype(text.size()))));
}
#endif

// The layouts' fonts take no glyphs from fallback faces: that must draw every
// character of the code page just as a font that may fall back draws it.
TEST(LayoutFonts, DrawEveryCharacterWithoutFallbackFaces) {
    const char* faces[] = {"MS Sans Serif", "Arial", "Arial Narrow", "Times New Roman",
                           "Bookman Old Style"};
    for (const char* face : faces)
        for (const int pixels : {11, 13, 16, 21, 35})
            for (const bool bold : {false, true})
                for (int b = 1; b < 256; ++b) {
                    // The byte stands between two Latin letters, so a glyph of another width also
                    // shows as a shifted "b". The array has no terminating zero, hence the
                    // explicit length 3 below; byte 0 is left out by starting at 1.
                    const char bytes[] = {'a', static_cast<char>(b), 'b'};
                    const QString text = FromAnsi(std::string_view(bytes, 3));
                    QImage drawn[2];
                    for (int merging = 0; merging < 2; ++merging) {
                        QFont font = TFont{face, pixels, bold, QColor(0, 0, 0)}.ToQt();
                        // Pass 0 draws with the font as ToQt gives it. Pass 1 clears the
                        // NoFontMerging bit alone and keeps the other strategy bits, so permission
                        // to fall back is the one difference between the two pictures.
                        if (merging)
                            font.setStyleStrategy(
                                QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
                        drawn[merging] = QImage(120, 40, QImage::Format_RGB32);
                        drawn[merging].fill(Qt::white);
                        // The painter lives for one pass, so it has finished with its image before
                        // the two are compared below.
                        QPainter painter(&drawn[merging]);
                        painter.setFont(font);
                        painter.drawText(QRect(0, 0, 120, 40), Qt::AlignLeft | Qt::AlignTop, text);
                    }
                    EXPECT_TRUE(drawn[0] == drawn[1])
                        << face << " " << pixels << (bold ? " bold" : "") << ", byte " << b;
                }
}

// Draws the whole caption the way a label of that kind draws text.
class WholeCaption : public QWidget {
public:
    // Plain fields that don't trigger a repaint: set them before the widget is rendered, as
    // painted() does.
    QString text;
    int flags = 0;
    QColor color;

protected:
    // Hands the painter the complete text each time, however long, and leaves line breaking and
    // cutting at the widget's edge to it. That makes it slow for long captions but independent of
    // the label's own shortcuts.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(rect(), flags, text);
    }
};

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// One caption and the label it goes into, in pixels. Both picture comparisons use it; LabelText
// also tries each case at half the width and twice the height.
struct Case {
    const char* name;
    std::string caption; // UTF-8
    bool wrap;
    int width, height;
};

// Renders without the window background flag, so the grey fill stays behind the letters. Label and
// reference thus blend their smoothed edges into the same colour and can be compared pixel by
// pixel. The widget need not be shown.
QImage shot(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixels of the caption in UTF-8 drawn whole by the painter, as a label of
// that size, font and wrapping draws text.
QImage painted(QSize size, const TFont& font, const std::string& caption, bool wrap) {
    WholeCaption reference;
    reference.resize(size);
    reference.setFont(font.ToQt());
    reference.color = font.Color;
    // Through the code page and back, as the label's caption goes, so both sides draw the same
    // characters.
    reference.text = FromAnsi(Ansi(caption));
    reference.flags =
        static_cast<int>(Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs |
                         (wrap ? Qt::TextWordWrap : Qt::TextSingleLine));
    return shot(reference);
}

TEST(LongCaption, LooksExactlyLikeTheWholeCaption) {
    // 23 characters 3000 times make 69000, so the check below demands that fewer than 17250 of
    // them are shown.
    const std::string words = repeat("Слово длинное и короче ", 3000);
    const std::string word = repeat("Ш", 3000);
    const std::string tabs = repeat("Столбец\tвторой\t\tтретий ", 800);
    // Covers a doubled ampersand (drawn as one), one that underlines a letter, one before a blank
    // and two pairs in a row. A cut that split a pair would change what is drawn.
    const std::string amps = repeat("a&&b &Сл && & &&&c ", 2000);
    const std::string lines = repeat("строка\r\nещё\nи\rещё ", 2000);
    // clang-format off
    const Case cases[] = {
        {"words in an answer row",     words,                     true,  390, 40},
        {"words in the question box",  words,                     true,  464, 57},
        {"one overlong word first",    word + " " + words,        true,  390, 40},
        {"overlong word on line two",  "Да " + word + " " + words, true, 390, 40},
        {"tabs",                       tabs,                      true,  390, 40},
        {"ampersands",                 amps,                      true,  390, 40},
        {"line ends",                  lines,                     true,  390, 40},
        {"a tall label",               words,                     true,  390, 370},
        {"one line, words",            words,                     false, 390, 40},
        {"one line, tabs",             tabs,                      false, 390, 40},
        {"one line, ampersands",       amps,                      false, 390, 40},
        {"one line, line ends",        lines,                     false, 390, 40},
    };
    // clang-format on
    const TFont fonts[] = {{"MS Sans Serif", 16, true, QColor(0, 0x80, 0x80)},
                           {"Arial", 16, true, QColor(0x80, 0, 0x80)}};
    for (const Case& c : cases)
        for (const TFont& font : fonts) {
            SCOPED_TRACE(std::string(c.name) + ", " + font.Name);
            TLabel label(nullptr);
            label.resize(c.width, c.height);
            label.SetWordWrap(c.wrap);
            label.SetFont(font);
            label.SetCaption(Ansi(c.caption));
            const QString whole = FromAnsi(Ansi(c.caption));
            // Both lengths count characters after the code page conversion; the UTF-8 caption has
            // more bytes than characters.
            EXPECT_LT(label.ShownText().size(), whole.size() / 4) << "the caption is not cut";
            // The shown text is still raw caption, with its ampersands and line ends, so it must
            // be a literal prefix.
            EXPECT_TRUE(whole.startsWith(label.ShownText()));

            // The reference gets the full caption, not ShownText(), so a head cut too short shows
            // up as missing pixels.
            const QImage expected = painted(label.size(), font, c.caption, c.wrap),
                         drawn = shot(label);
            EXPECT_TRUE(drawn == expected) << "the label's pixels differ from the whole caption's";
        }
}

// A label draws its text from a layout it keeps; the pixels are the painter's.
// Also after the caption, the size or the font changes.
TEST(LabelText, LooksExactlyAsThePainterDrawsIt) {
    // clang-format off
    const Case cases[] = {
        {"one word",                   "Белого",                                     true,  390, 40},
        {"two lines",                  "Сколько дней в високосном году, если считать вместе?", true, 390, 40},
        {"more lines than shown",      repeat("Слово и ещё ", 30),                   true,  390, 40},
        {"ends of lines",              "первая\r\nвторая\nтретья\rчетвёртая",      true,  464, 57},
        {"a word wider than the row",  repeat("Ш", 60) + " и",                      true,  390, 40},
        {"blanks around",              "  слово  с  пробелами   ",                  true,  390, 40},
        {"one line, cut at the edge",  repeat("Слово ", 60),                         false, 390, 40},
        {"one line, line ends",        "первая\r\nвторая\nтретья",                 false, 390, 40},
        {"a short box",                repeat("Слово и ещё ", 10),                   true,  390, 12},
        {"blank",                      " ",                                          true,  390, 40},
    };
    // clang-format on
    const TFont fonts[] = {{"MS Sans Serif", 16, true, QColor(0, 0x80, 0x80)},
                           {"Arial", 16, true, QColor(0x80, 0, 0x80)},
                           {"Times New Roman", 21, true, QColor(0, 0, 0)}};
    // Reads the label's current size, so it also holds after a resize. Font, caption and wrapping
    // must be passed as last set on the label.
    auto expectAsPainted = [](TLabel& label, const TFont& font, const std::string& caption,
                              bool wrap) {
        EXPECT_TRUE(shot(label) == painted(label.size(), font, caption, wrap))
            << "the label's pixels differ";
    };
    for (const Case& c : cases)
        for (const TFont& font : fonts) {
            SCOPED_TRACE(std::string(c.name) + ", " + font.Name);
            TLabel label(nullptr);
            label.resize(c.width, c.height);
            label.SetWordWrap(c.wrap);
            label.SetFont(font);
            label.SetCaption(Ansi("Ответ"));
            // The picture is dropped; painting makes the label lay out "Ответ" first, so that a
            // layout wrongly kept would show in the next comparison.
            shot(label);
            label.SetCaption(Ansi(c.caption));
            expectAsPainted(label, font, c.caption, c.wrap);
            // From 390x40 to 195x80, for example: the lines break elsewhere and more of them fit,
            // with caption and font untouched.
            label.resize(c.width / 2, c.height * 2);
            expectAsPainted(label, font, c.caption, c.wrap);
        }
    TLabel label(nullptr);
    label.resize(390, 40);
    label.SetWordWrap(true);
    label.SetFont(fonts[0]);
    const std::string caption = "Сколько дней в високосном году, если считать вместе?";
    label.SetCaption(Ansi(caption));
    shot(label);
    // Changes the font alone after a painting: from 16 to 21 pixels, with another face and colour,
    // so breaks, glyphs and pen must all follow.
    label.SetFont(fonts[2]);
    expectAsPainted(label, fonts[2], caption, true);
}

// Changes one setting at a time and keeps the earlier ones. Nothing is painted here, so
// ShownText() must be up to date right after each setter.
TEST(LongCaption, FollowsTheLabelsSizeAndFont) {
    const std::string words = repeat("Слово длинное и короче ", 3000);
    TLabel label(nullptr);
    label.resize(390, 40);
    label.SetWordWrap(true);
    label.SetFont({"MS Sans Serif", 16, true, QColor(0, 0, 0)});
    label.SetCaption(Ansi(words));
    const qsizetype small = label.ShownText().size();
    label.resize(390, 200);
    EXPECT_GT(label.ShownText().size(), small) << "a taller label shows more lines";
    const qsizetype tall = label.ShownText().size();
    label.SetFont({"MS Sans Serif", 8, false, QColor(0, 0, 0)});
    EXPECT_GT(label.ShownText().size(), tall) << "a smaller font fits more text";
    // Still the 8 pixel font, while the bound was taken at 16 pixels over a height of 200: even
    // with small letters, one row must hold less than that.
    label.SetWordWrap(false);
    EXPECT_LT(label.ShownText().size(), tall) << "one line holds less than many";
    // A caption that fits is shown whole, and nothing of the long one remains.
    label.SetCaption(Ansi("Короткий"));
    EXPECT_EQ(label.ShownText(), QString::fromUtf8("Короткий"));
}

} // namespace
