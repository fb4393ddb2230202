// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the window layer: labels, picture boxes, flat speed buttons, the
// password edit, the bevel frame and message timers.
#pragma once

#include "platform/runtime/clock.h"
#include "platform/runtime/text.h"
#include "platform/window/application.h"

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>

namespace vcl {

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift keys and buttons held, as bits: ssShift 1, ssAlt 2, ssCtrl 4,
// ssLeft 8, ssRight 16, ssMiddle 32, ssDouble 64.
using TShiftState = unsigned;

// The installed face that draws a layout's family: the family itself (or the
// face that took its place on this system, fonts.h) where the machine has it,
// else the first of its substitutes it has (that system face's name when it
// has none of them).
QString InstalledFace(const char* family);

// A font as the layouts give it: face, character height in pixels, weight,
// colour.
struct TFont {
    const char* Name = "MS Sans Serif";
    int Height = 11; // pixels
    bool Bold = false;
    QColor Color = QColor(0, 0, 0);
    QFont ToQt() const;
};

// Common to the controls the program shows and hides.
class TControl : public QWidget {
    Q_OBJECT
public:
    explicit TControl(QWidget* parent);
    void SetBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    // Setting the visibility a control already has changes nothing.
    // Deliberately not an override of QWidget::setVisible: it calls that one,
    // and an override would also take over Qt's own show() and hide().
    // NOLINTNEXTLINE(bugprone-virtual-near-miss): a wrapper, not an override
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Visible() const { return !isHidden(); }
    void SetHandCursor() { setCursor(Qt::PointingHandCursor); }
};

// A text label without background. Left-aligned, tabs expanded; an ampersand
// underlines the next character and "&&" draws one "&". A label of fixed size
// wraps at word boundaries and cuts off what does not fit; an autosized label
// keeps one line and takes its size from the text, keeping left and top. The
// text is drawn as plain text, never as markup.
class TLabel : public TControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);
    void SetCaption(const AnsiString& caption);
    const AnsiString& Caption() const { return caption_; }
    void SetFont(const TFont& font);
    // The font as the layout gave it, family name and all.
    const TFont& LayoutFont() const { return layoutFont_; }
    void SetFontColor(const QColor& color);
    QColor FontColor() const { return color_; }
    void SetAutoSize(bool autoSize);
    void SetWordWrap(bool wrap);
    // The part of the caption that painting draws: a long caption is cut after
    // the last line the label shows, which draws the same pixels.
    QString ShownText() const;

    // An autosized label takes its size from its text when it is shown; a
    // hidden one leaves its font unresolved until then.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void adjustSize();
    void textChanged();
    int textFlags() const;
    // The whole caption in Unicode, converted once when first needed. A long
    // caption of a label that does not size itself is never converted whole:
    // only the head that can show is.
    const QString& text() const;
    AnsiString caption_;
    mutable QString text_;
    mutable bool textValid_ = true;
    // The caption laid out for one size and font, for painting it and for
    // repainting only where it is drawn: found again when the caption, the
    // size or the font has changed since.
    struct Layout {
        bool valid = false;
        QSize size;
        QFont font;
        QString shown; // the head of the caption that is drawn
        // Its lines as the painter lays them out; null where the painter is
        // left to lay the text out itself (mnemonics, tabs) or there is
        // nothing to draw.
        std::unique_ptr<QTextLayout> lines;
        QRectF linesBounds;
        QRect drawn; // where ink of the text may fall
    };
    const Layout& layout() const;
    mutable Layout layout_;
    TFont layoutFont_;
    QColor color_;
    bool autoSize_ = false;
    bool sizePending_ = false; // autosized while hidden: sized when shown
    bool wordWrap_ = false;
};

// A picture box. Pictures are loaded from JPEG files anew at every load; a
// failed load raises an error and keeps the previous picture. A box sized to
// its picture takes the picture's size within its constraints, keeping left
// and top; a stretched box scales the picture to fill it; otherwise the
// picture is drawn at natural size from the top left corner, cut off at the
// edges.
//
// Mouse: a press runs OnMouseDown, a release OnMouseUp. Between press and
// release the box keeps the mouse. A left release over the box after a left
// press runs OnClick before OnMouseUp; the press that completes a double
// click arms no click, and a press whose handler failed arms none either.
// Right and middle releases reach the box only over it and never click.
class TImage : public TControl {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    void LoadFromFile(const AnsiString& fileName);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
    void SetStretch(bool stretch) {
        stretch_ = stretch;
        update();
    }
    void SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight);

    std::function<void(TObject*sender, TMouseButton button, TShiftState shift, int x, int y)>
        OnMouseDown, OnMouseUp;
    std::function<void(TObject* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event, bool doubleClick);
    QImage picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
    int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
    bool clickArmed_ = false;
};

// A flat speed button: no frame or fill of its own; a raised frame while the
// pointer is over it, a sunken one while pressed; the caption centred. A left
// release over it clicks. It never takes the keyboard.
class TSpeedButton : public TControl {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent);
    void SetCaption(const AnsiString& caption);
    const AnsiString& Caption() const { return caption_; }
    void SetFont(const TFont& font);
    // The font as the layout gave it, family name and all.
    const TFont& LayoutFont() const { return layoutFont_; }
    std::function<void(TObject* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AnsiString caption_;
    TFont layoutFont_;
    QColor color_;
    bool hover_ = false;
    bool down_ = false;
};

// A bevel frame of box shape, lowered.
class TBevel : public TControl {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// An edit that shows "*" for every character typed. Every typed character
// reaches the form's key preview and then OnKeyPress before the edit uses it.
// Characters that Windows-1251 lacks are not taken, typed or pasted.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent);
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    void SetFont(const TFont& font);
    std::function<void(TObject* sender, char& key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A message timer: ticks every Interval milliseconds while enabled. Switching
// on a running timer does not restart it. Ticks are events like any other.
class TTimer : public QObject {
public:
    TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;
    void SetInterval(int ms);
    int Interval() const { return interval_; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    std::function<void(TObject* sender)> OnTimer;

private:
    void update();
    std::unique_ptr<TimerSource> source_;
    int interval_ = 1000;
    bool enabled_ = false;
};

} // namespace vcl
