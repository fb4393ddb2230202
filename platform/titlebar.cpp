#include "titlebar.h"

#include "controls.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <qdrawutil.h>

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
    text_ = text;
    update();
}

bool TTitleBar::ShowsActive() const {
    return isActiveWindow();
}

void TTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool active = ShowsActive();
    // Active: dark blue fading to a lighter blue. Inactive: plain grey, so
    // that the light grey text stays readable to the right end, clock and all.
    if (active) {
        QLinearGradient fill(0, 0, width(), 0);
        fill.setColorAt(0, QColor(0x00, 0x00, 0x80));
        fill.setColorAt(1, QColor(0x10, 0x84, 0xD0));
        painter.fillRect(rect(), fill);
    } else {
        painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    }
    painter.setFont(font());
    painter.setPen(active ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC0, 0xC0, 0xC0));
    // Left-aligned from a small inset, one line, clipped at the right end.
    const QRect text = rect().adjusted(FrameMetrics::TextInset, 0, 0, 0);
    painter.setClipRect(text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

bool TTitleBar::event(QEvent* event) {
    // The window passes its activation and deactivation on to its children.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void TTitleBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // The window manager's own move where it offers one; else ours.
    if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) return;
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
