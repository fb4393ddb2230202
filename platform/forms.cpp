#include "forms.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace vcl {

namespace {

TForm* lastFocused = nullptr;

// A title bar with the caption only: no system menu, no buttons.
constexpr Qt::WindowFlags baseFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The frame and title bar around a window's client area.
QMargins frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

} // namespace

TForm* TForm::LastFocused() { return lastFocused; }

TForm::TForm() : QWidget(nullptr, baseFlags) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
}

TForm::~TForm() {
    if (lastFocused == this) lastFocused = nullptr;
}

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    setWindowTitle(FromAnsi(caption));
}

void TForm::SetClientSize(int width, int height) { setFixedSize(width, height); }

int TForm::Left() const { return frameGeometry().left(); }
int TForm::Top() const { return frameGeometry().top(); }
int TForm::Width() const { return frameGeometry().width(); }
int TForm::Height() const { return frameGeometry().height(); }

void TForm::SetPlace(int left, int top) { move(left, top); }

void TForm::Show() {
    if (isHidden()) {
        if (OnShow) Dispatch(OnShow); // a failure lets the showing go on
        if (!placed_) place();
        applyOnTop();
        QWidget::show();
        if (!placed_) {
            placed_ = true;
            placedAt_ = pos();
            // The frame's size is known only once the window system has framed
            // the window: centre again with it, unless the window was moved.
            if (position_ != TPosition::Designed) correctPlacement(10);
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    activateWindow();
    focusEntered();
}

void TForm::place() {
    // Outer size: the client size plus the window's own frame once the window
    // system has framed it, before that a frame like the one the program's
    // other shown windows have.
    if (!windowHandle()) create(); // platforms that frame at once report the frame now
    QMargins frame = frameOf(this);
    if (frame.isNull())
        for (TForm* form : Application ? Application->Forms() : std::vector<TForm*>{})
            if (form != this && form->isVisible()) {
                frame = frameOf(form);
                break;
            }
    const int w = width() + frame.left() + frame.right();
    const int h = height() + frame.top() + frame.bottom();
    int x = pos().x(), y = pos().y();
    if (position_ == TPosition::ScreenCenter) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        x = (screen.width() - w) / 2;
        y = (screen.height() - h) / 2;
    } else if (position_ == TPosition::OwnerFormCenter && Application && Application->MainForm() &&
               Application->MainForm() != this) {
        TForm* owner = Application->MainForm();
        x = owner->Left() + (owner->Width() - w) / 2;
        y = owner->Top() + (owner->Height() - h) / 2;
    }
    move(std::max(x, 0), std::max(y, 0));
    placedFrame_ = frame;
}

void TForm::correctPlacement(int attemptsLeft) {
    QTimer::singleShot(50, this, [this, attemptsLeft] {
        if (pos() != placedAt_) return; // moved meanwhile
        if (frameGeometry() == geometry()) {
            if (attemptsLeft > 1) correctPlacement(attemptsLeft - 1);
            return;
        }
        if (frameOf(this) == placedFrame_) return; // placed with the right frame already
        place();
        placedAt_ = pos();
    });
}

void TForm::Hide() {
    if (isHidden()) return;
    const bool wasActive = lastFocused == this;
    QWidget::hide();
    if (!wasActive || !Application) return;
    TForm* next = nullptr;
    for (TForm* form : Application->Forms())
        if (form != this && form->Visible() && form->Enabled() &&
            (!next || (next->FormStyle() == fsStayOnTop && form->FormStyle() == fsNormal)))
            next = form;
    if (next) {
        next->activateWindow();
        next->focusEntered();
    }
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide || action == caFree)
        Hide();
}

void TForm::SetEnabled(bool enabled) {
    if (enabled == isEnabled()) return;
    setEnabled(enabled);
}

void TForm::SetFormStyle(TFormStyle style) {
    if (style == style_) return;
    style_ = style;
    applyOnTop();
}

void TForm::SuspendOnTop(bool suspend) {
    onTopSuspended_ = suspend;
    applyOnTop();
}

void TForm::applyOnTop() {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, style_ == fsStayOnTop && !onTopSuspended_);
    if (flags == windowFlags()) return;
    // In place: QWidget::setWindowFlags would hide the window and create the
    // native window anew.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void TForm::Repaint() { repaint(); }

void TForm::focusEntered() {
    if (!isEnabled() || isHidden()) return;
    if (activeControl_ && activeControl_->isVisible()) activeControl_->setFocus(Qt::ActiveWindowFocusReason);
    if (lastFocused == this) return;
    lastFocused = this;
    if (OnActivate) Dispatch(OnActivate);
}

bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        if (isEnabled()) {
            focusEntered();
        } else if (Application) {
            // A disabled form cannot become active: hand the activation on.
            for (TForm* form : Application->Forms())
                if (form != this && form->Visible() && form->Enabled()) {
                    form->activateWindow();
                    break;
                }
        }
    }
    return QWidget::event(event);
}

void TForm::closeEvent(QCloseEvent* event) {
    // Closing is the program's decision: the window system's request runs the
    // close query and, if allowed, the close handler.
    event->ignore();
    if (!Application || !Application->Terminated()) Dispatch([this] { Close(); });
}

char TForm::KeyChar(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).isNull()) return 0;
    const AnsiString ansi = ToAnsi(text.left(1));
    return ansi.empty() ? 0 : ansi[0];
}

void TForm::PreviewKey(char& key) {
    if (keyPreview_ && OnKeyPress) OnKeyPress(key);
}

void TForm::keyPressEvent(QKeyEvent* event) {
    char key = KeyChar(event);
    if (key == 0) return QWidget::keyPressEvent(event);
    Dispatch([&] { PreviewKey(key); });
}

} // namespace vcl
