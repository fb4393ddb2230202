// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a form on the screen on Windows. The window's own messages are looked
// at before Qt handles them: minimising and maximising from the system menu,
// a key or another program's WM_SYSCOMMAND are refused; every change of
// place or stacking is bent back to the top of the always-on-top windows and
// inside the work area of the window's monitor; a window minimised past all
// that (ShowWindow from another program) is restored at once. The task bar
// shows the window with its title, and a log-off or shut-down shows why the
// program holds it up.
#include "platform/window/onscreen.h"

#include "platform/runtime/text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <windows.h>

namespace vcl {

namespace {

// The window's own HWND; none on another platform (offscreen), whose ids
// are no window handles.
HWND hwndOf(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle || QGuiApplication::platformName() != QLatin1String("windows")) return nullptr;
    return reinterpret_cast<HWND>(handle->winId());
}

bool keptOnTop(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

QRect workAreaOf(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info))
        return QRect();
    const RECT& r = info.rcWork;
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// What a log-off or shut-down shows beside the program while it holds it up.
const wchar_t* sessionEndReason() {
    static const std::wstring text =
        QString::fromUtf8("Викторикс: выход только с паролем учителя").toStdWString();
    return text.c_str();
}

constexpr UINT stateChanged = 0x8000; // SWP_STATECHANGED: a minimise or restore

} // namespace

OnScreenGuard::OnScreenGuard(QWidget* window, Rank rank)
    : QObject(window), window_(window), rank_(rank) {
    window->installEventFilter(this);
    qApp->installNativeEventFilter(this);
}

// Windows keeps a box above the window that owns it, and the windows on top
// in the order they came: the rank needs nothing more here.
void OnScreenGuard::SetRank(Rank rank) {
    rank_ = rank;
    scheduleCheck();
}

OnScreenGuard::~OnScreenGuard() {
    if (qApp) qApp->removeNativeEventFilter(this);
}

bool OnScreenGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) switch (event->type()) {
        case QEvent::Show:
            mapped();
            scheduleCheck();
            break;
        case QEvent::WindowStateChange:
        case QEvent::Move:
        case QEvent::Hide:
            scheduleCheck();
            break;
        default:
            break;
        }
    return false;
}

void OnScreenGuard::check() {
    if (window_->isHidden()) return;
    backToNormalInside();
    HWND hwnd = hwndOf(window_);
    if (!hwnd) return;
    // What Qt has not heard of yet (the window minimised past its notice).
    if (::IsIconic(hwnd) || ::IsZoomed(hwnd)) ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    if (keptOnTop(window_) && !(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST))
        ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void OnScreenGuard::mapped() {
    HWND hwnd = hwndOf(window_);
    if (!hwnd) return;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (!(style & WS_EX_APPWINDOW)) ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, style | WS_EX_APPWINDOW);
    ::ShutdownBlockReasonCreate(hwnd, sessionEndReason());
}

// Nothing of X11 on Windows.
bool OnScreenGuard::checkX11State() {
    return false;
}

bool OnScreenGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType != "windows_generic_MSG" || window_->isHidden()) return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg->hwnd || msg->hwnd != hwndOf(window_)) return false;
    switch (msg->message) {
    case WM_SYSCOMMAND: {
        const WPARAM command = msg->wParam & 0xFFF0;
        if (command == SC_MINIMIZE || command == SC_MAXIMIZE) {
            // A posted message (another program's PostMessage) comes through
            // the event loop, which has no result for it.
            if (result) *result = 0;
            return true;
        }
        break;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(msg->lParam);
        if (keptOnTop(window_) && !(pos->flags & SWP_NOZORDER)) pos->hwndInsertAfter = HWND_TOPMOST;
        if (!(pos->flags & SWP_NOMOVE) && !(pos->flags & stateChanged) && !::IsIconic(msg->hwnd)) {
            RECT r{};
            ::GetWindowRect(msg->hwnd, &r);
            const int width = pos->flags & SWP_NOSIZE ? r.right - r.left : pos->cx;
            const int height = pos->flags & SWP_NOSIZE ? r.bottom - r.top : pos->cy;
            const QPoint inside =
                Inside(QRect(pos->x, pos->y, width, height), workAreaOf(msg->hwnd));
            pos->x = inside.x();
            pos->y = inside.y();
        }
        break;
    }
    case WM_WINDOWPOSCHANGED:
        // Dropped from the always-on-top windows or moved by a call that
        // passed over the notice above: put back after the change.
        scheduleCheck();
        break;
    case WM_SIZE:
        if (msg->wParam == SIZE_MINIMIZED || msg->wParam == SIZE_MAXIMIZED) scheduleCheck();
        break;
    default:
        break;
    }
    return false;
}

} // namespace vcl
