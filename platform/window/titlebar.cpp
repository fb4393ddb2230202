// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/titlebar.h"

#include "platform/window/controls.h"
#include "platform/window/keygrab.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <qdrawutil.h>

#include <cmath>
#include <utility>

namespace vcl {

TTitleBar::TTitleBar(QWidget* window) : QWidget(window) {
    setObjectName("TitleBar");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(TitleFont());
}

QFont TTitleBar::TitleFont() {
    // The layouts' sans face (with its substitutes), bold, 8 points at 96 dpi.
    QFont font(InstalledFace("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void TTitleBar::SetText(const QString& text) {
    if (text == text_) return;
    const QString before = std::exchange(text_, text);
    findTail(before);
    if (tail_ < 0) return update();
    update(QRect(QPoint(FrameMetrics::TextInset + static_cast<int>(std::floor(tailX_)), 0),
                 QPoint(width() - 1, height() - 1)));
}

namespace {

bool AllInFont(const QFontMetricsF& metrics, QStringView text) {
    for (const QChar c : text)
        if (!metrics.inFont(c)) return false;
    return true;
}

bool windowManagerPlaces() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace

void TTitleBar::findTail(const QString& before) {
    tail_ = -1;
    // The first character that changed. Only the blanks before it are sure to
    // be laid out on their own: glyphs are kerned and shaped in pairs, and a
    // glyph's ink may reach a little before its advance starts.
    qsizetype changed = 0;
    const qsizetype common = std::min(before.size(), text_.size());
    while (changed < common && before.at(changed) == text_.at(changed))
        ++changed;
    const auto blank = [this](qsizetype i) { return text_.at(i) == QLatin1Char(' '); };
    qsizetype at = changed - 1;
    while (at >= 2 && !(blank(at) && blank(at - 1) && blank(at - 2)))
        --at;
    if (at < 2) return;
    // One face must draw every character, so that the line's height and
    // place are the same for the tail as for the whole.
    const QFontMetricsF metrics(font());
    if (!AllInFont(metrics, QStringView(text_).mid(at))) return;
    const QString head = text_.left(at);
    if (head != measuredHead_) {
        if (!AllInFont(metrics, head)) return;
        measuredHead_ = head;
        measuredAdvance_ = metrics.horizontalAdvance(head);
    }
    tail_ = at;
    tailX_ = measuredAdvance_;
}

bool TTitleBar::ShowsActive() const {
    return isActiveWindow();
}

void TTitleBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    const bool active = ShowsActive();
    // Active: dark blue fading to a lighter blue. Inactive: plain grey, so
    // that the light grey text stays readable to the right end, clock and all.
    if (active) {
        if (activeFill_.size() != size()) {
            activeFill_ = QImage(size(), QImage::Format_RGB32);
            QPainter fillPainter(&activeFill_);
            QLinearGradient fill(0, 0, width(), 0);
            fill.setColorAt(0, QColor(0x00, 0x00, 0x80));
            fill.setColorAt(1, QColor(0x10, 0x84, 0xD0));
            fillPainter.fillRect(rect(), fill);
        }
        painter.drawImage(area.topLeft(), activeFill_, area);
    } else {
        painter.fillRect(area, QColor(0x80, 0x80, 0x80));
    }
    painter.setFont(font());
    painter.setPen(active ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC0, 0xC0, 0xC0));
    // Left-aligned from a small inset, one line, clipped at the right end.
    const QRect text = rect().adjusted(FrameMetrics::TextInset, 0, 0, 0);
    painter.setClipRect(text);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const qreal tailLeft = FrameMetrics::TextInset + tailX_;
    if (tail_ >= 0 && area.left() >= std::floor(tailLeft)) {
        painter.drawText(QRectF(tailLeft, 0, width() - tailLeft, height()), flags,
                         text_.mid(tail_));
        return;
    }
    painter.drawText(text, flags, text_);
}

bool TTitleBar::event(QEvent* event) {
    // The window passes its activation and deactivation on to its children.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    if (event->type() == QEvent::FontChange) {
        measuredHead_.clear();
        tail_ = -1;
        update();
    }
    return QWidget::event(event);
}

void TTitleBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // The window manager's own move where one places the windows (X11,
    // Wayland); else ours. Windows has none: its system move starts from a
    // message handled after the press, and after a short click it would
    // carry the window along with the pointer until the next click.
    if (QWindow* handle = window()->windowHandle(); handle && windowManagerPlaces()) {
        ReleaseKeyboardForMove();
        if (handle->startSystemMove()) return;
    }
    dragging_ = true;
    grabOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void TTitleBar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (dragging_) window()->move(event->globalPosition().toPoint() - grabOffset_);
}

void TTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void TTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept(); // no maximise, no shade
}

void TTitleBar::contextMenuEvent(QContextMenuEvent* event) {
    event->accept(); // no window menu
}

void PaintWindowBorder(QWidget* window) {
    QPainter painter(window);
    QPalette colours;
    colours.setColor(QPalette::Light, QColor(0xDF, 0xDF, 0xDF));
    colours.setColor(QPalette::Midlight, QColor(0xFF, 0xFF, 0xFF));
    colours.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    colours.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    colours.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    const QBrush face(QColor(0xC0, 0xC0, 0xC0));
    qDrawWinPanel(&painter, window->rect(), colours, false, &face);
}

} // namespace vcl
