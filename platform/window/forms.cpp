// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/forms.h"

#include "platform/window/onscreen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace vcl {

namespace {

TForm* lastFocused = nullptr;

// Undecorated by the window system: the form draws its own frame and title
// bar, which has no system menu and no buttons.
constexpr Qt::WindowFlags baseFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

} // namespace

TForm* TForm::LastFocused() {
    return lastFocused;
}

TForm::TForm()
    : QWidget(nullptr, baseFlags), titleBar_(new TTitleBar(this)), client_(new QWidget(this)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    client_->setObjectName("ClientArea");
    client_->setAutoFillBackground(true);
    client_->move(FrameMetrics::ClientOrigin());
    titleBar_->move(FrameMetrics::Border, FrameMetrics::Border);
    guard_ = std::make_unique<OnScreenGuard>(this, OnScreenGuard::NormalForm);
}

TForm::~TForm() {
    if (lastFocused == this) lastFocused = nullptr;
}

QWidget* TForm::ClientFor(QWidget* parent) {
    if (auto* form = qobject_cast<TForm*>(parent)) return form->client_;
    return parent;
}

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    const QString text = FromAnsi(caption);
    titleBar_->SetText(text);
    setAccessibleName(text);
    updateWindowName();
}

void TForm::updateWindowName() {
    const bool main = Application && Application->MainForm() == this;
    const QString name = FromAnsi(main ? Application->Title() : caption_);
    if (name != windowTitle()) setWindowTitle(name);
}

void TForm::SetClientSize(int width, int height) {
    client_->setFixedSize(width, height);
    titleBar_->setFixedSize(width, FrameMetrics::Caption);
    setFixedSize(FrameMetrics::Outer({width, height}));
}

QRect TForm::outerGeometry() const {
    // Undecorated, the native window's place is the outer place; it is the
    // latest one, where the widget's own may still wait for the window
    // system's notice.
    if (const QWindow* handle = windowHandle()) return handle->geometry();
    return geometry();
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
    move(left, top);
}

void TForm::Show() {
    updateWindowName();
    if (isHidden()) {
        if (OnShow) Dispatch(OnShow); // a failure lets the showing go on
        if (!placed_) {
            placed_ = true;
            place();
        }
        // The others first: the quiz below the dialog takes its place in
        // the band of the windows on top before the dialog comes up there.
        applyOnTopToAll(this);
        QWidget::show();
        applyOnTopToAll();
    }
    raise();
    activateWindow();
    focusEntered();
}

void TForm::place() {
    // The outer size is the form's own: its frame is drawn by the form.
    int x = Left(), y = Top();
    if (position_ == TPosition::ScreenCenter) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        x = (screen.width() - Width()) / 2;
        y = (screen.height() - Height()) / 2;
    } else if (position_ == TPosition::OwnerFormCenter && Application && Application->MainForm() &&
               Application->MainForm() != this) {
        const TForm* owner = Application->MainForm();
        x = owner->Left() + (owner->Width() - Width()) / 2;
        y = owner->Top() + (owner->Height() - Height()) / 2;
    }
    SetPlace(std::max(x, 0), std::max(y, 0));
}

void TForm::Hide() {
    if (isHidden()) return;
    const bool wasActive = lastFocused == this;
    QWidget::hide();
    applyOnTopToAll();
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
    guard_->SetRank(style == fsStayOnTop ? OnScreenGuard::OnTopForm : OnScreenGuard::NormalForm);
    applyOnTopToAll();
}

void TForm::applyOnTopToAll(const TForm* showing) {
    if (!Application) return applyOnTop(showing);
    for (TForm* form : Application->Forms())
        form->applyOnTop(showing);
}

void TForm::applyOnTop(const TForm* showing) {
    // A normal form stays above other programs' windows too while another
    // form of the program is shown on top (the exit dialog above the quiz):
    // the desktop stays out of reach, and the guard keeps the two in order.
    bool onTop = style_ == fsStayOnTop;
    if (Application)
        for (const TForm* form : Application->Forms())
            if (form != this && (form->Visible() || form == showing) &&
                form->FormStyle() == fsStayOnTop)
                onTop = true;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == windowFlags()) return;
    // In place: QWidget::setWindowFlags would hide the window and create the
    // native window anew.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void TForm::Repaint() {
    repaint();
}

void TForm::RestoreFocus() {
    if (lastFocused && lastFocused->Visible() && lastFocused->Enabled())
        lastFocused->activateWindow();
}

void TForm::paintEvent(QPaintEvent*) {
    PaintWindowBorder(this);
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
    // With Alt held a key types nothing (Alt+Space, the window manager's
    // keys: they come to the window while the keyboard is held).
    if (event->modifiers().testFlag(Qt::AltModifier)) return 0;
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).isNull()) return 0;
    const AnsiString ansi = ToAnsi(text.left(1));
    return ansi.empty() ? '\0' : ansi[0];
}

void TForm::PreviewKey(char& key) {
    if (keyPreview_ && OnKeyPress) OnKeyPress(key);
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // Alt+F4 where the window manager leaves it to the window: a close
    // request, as the window manager's would be.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        if (!Application || !Application->Terminated()) Dispatch([this] { Close(); });
        return;
    }
    char key = KeyChar(event);
    if (key == 0) return QWidget::keyPressEvent(event);
    Dispatch([&] { PreviewKey(key); });
}

} // namespace vcl
