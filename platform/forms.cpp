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
constexpr Qt::WindowFlags baseFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The frame and title bar around a window's client area, as the window system
// reports it now (QWidget's own frame geometry can lag behind it).
QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

TForm* TForm::LastFocused() {
    return lastFocused;
}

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

void TForm::SetClientSize(int width, int height) {
    setFixedSize(width, height);
}

QRect TForm::outerGeometry() const {
    if (const QWindow* handle = windowHandle()) return handle->frameGeometry();
    return frameGeometry();
}

int TForm::Left() const {
    return outerGeometry().left();
}
int TForm::Top() const {
    return outerGeometry().top();
}
int TForm::Width() const {
    return outerGeometry().width();
}
int TForm::Height() const {
    return outerGeometry().height();
}

void TForm::SetPlace(int left, int top) {
    // A shown window: the client area is placed with the frame the window
    // system reports now (asking Qt for a frame position that equals the
    // client's current place would be taken for no move at all). Before
    // showing, the widget's own place is the one that counts.
    QWindow* handle = windowHandle();
    if (handle && isVisible()) {
        const QMargins frame = handle->frameMargins();
        setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), size()));
    } else {
        move(left, top);
    }
}

void TForm::Show() {
    if (isHidden()) {
        if (OnShow) Dispatch(OnShow); // a failure lets the showing go on
        const bool first = !placed_;
        if (first) {
            placed_ = true;
            place();
        }
        applyOnTop();
        QWidget::show();
        // The frame is known for sure only once the window system has framed
        // the window: place it again with the real frame then.
        if (first && position_ != TPosition::Designed) correctPlacement(40);
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    activateWindow();
    focusEntered();
}

QPoint TForm::placeFor(const QMargins& frame) const {
    const int w = width() + frame.left() + frame.right();
    const int h = height() + frame.top() + frame.bottom();
    int x = Left(), y = Top();
    if (position_ == TPosition::ScreenCenter) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        x = (screen.width() - w) / 2;
        y = (screen.height() - h) / 2;
    } else if (position_ == TPosition::OwnerFormCenter && Application && Application->MainForm() &&
               Application->MainForm() != this) {
        const TForm* owner = Application->MainForm();
        x = owner->Left() + (owner->Width() - w) / 2;
        y = owner->Top() + (owner->Height() - h) / 2;
    }
    return {std::max(x, 0), std::max(y, 0)};
}

void TForm::place() {
    // Outer size: the client size plus the window's own frame where the
    // platform knows it before showing, else a frame like the one the
    // program's other shown windows have.
    if (!windowHandle()) create();
    QMargins frame = frameOf(this);
    if (frame.isNull())
        for (TForm* form : Application ? Application->Forms() : std::vector<TForm*>{})
            if (form != this && form->isVisible()) {
                frame = frameOf(form);
                break;
            }
    const QPoint at = placeFor(frame);
    SetPlace(at.x(), at.y());
    placedClient_ = geometry().topLeft();
}

void TForm::correctPlacement(int attemptsLeft) {
    QTimer::singleShot(50, this, [this, attemptsLeft] {
        if (isHidden() || geometry().topLeft() != placedClient_) return; // moved by the user
        const QMargins frame = frameOf(this);
        if (!frame.isNull()) {
            const QPoint wanted = placeFor(frame);
            if (outerGeometry().topLeft() == wanted) return;
            SetPlace(wanted.x(), wanted.y());
            placedClient_ = geometry().topLeft();
        }
        if (attemptsLeft > 1) correctPlacement(attemptsLeft - 1);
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

void TForm::Repaint() {
    repaint();
}

void TForm::focusEntered() {
    if (!isEnabled() || isHidden()) return;
    if (activeControl_ && activeControl_->isVisible())
        activeControl_->setFocus(Qt::ActiveWindowFocusReason);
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
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    default:
        break;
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
