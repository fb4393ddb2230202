// SPDX-License-Identifier: GPL-3.0-or-later
// The frame and title bar that the program draws around its forms itself, so
// that a form looks the same under every window manager: a thin raised
// border and a caption bar in the classic colours, the caption left-aligned
// in a small bold title font and clipped (never elided) at the right end. No
// buttons, no icon, no window menu.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

namespace vcl {

// Sizes of the frame, in layout pixels (scaled with the layout).
struct FrameMetrics {
    static constexpr int Border = 3;   // on each side
    static constexpr int Caption = 18; // height of the caption bar
    static constexpr int TextInset = 3;
    // The outer size of a form with the given client size.
    static QSize Outer(QSize client) {
        return {client.width() + 2 * Border, client.height() + 2 * Border + Caption};
    }
    // Where the client area starts inside the outer window.
    static QPoint ClientOrigin() { return {Border, Border + Caption}; }
};

// The caption bar. It follows the activation of its window (active: dark
// blue with white text; inactive: grey with light grey text). Pressing the
// left button on it and dragging moves the window; double and right clicks
// do nothing.
class TTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TTitleBar(QWidget* window);
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    static QFont TitleFont();
    // Whether the bar shows the active look.
    bool ShowsActive() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The clock ticking changes only the end of the caption: the bar then
    // repaints and draws only from the blanks before the first changed
    // character. tail_ is where such a draw may start for the current text
    // (-1: nowhere), tailX_ the head's advance before it.
    void findTail(const QString& before);
    QString text_;
    qsizetype tail_ = -1;
    qreal tailX_ = 0;
    // The advance of the last head measured, so that a tick measures nothing.
    QString measuredHead_;
    qreal measuredAdvance_ = 0;
    // The active bar's gradient, drawn once for the bar's width: a piece of
    // the bar repaints from it with exactly the pixels of the whole.
    QImage activeFill_;
    bool dragging_ = false;
    QPoint grabOffset_; // pointer position relative to the window's corner
};

// Paints the window's border (a classic raised frame) on the whole window.
void PaintWindowBorder(QWidget* window);

} // namespace vcl
