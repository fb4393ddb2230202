// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/display.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef _WIN32
#include "platform/window/x11.h"

#include <xcb/xcb.h>
#endif

namespace vcl {

namespace {

// Variables through which Qt or fontconfig would take the platform's plugins,
// the scale, the font density, the style, an input method or the fonts from
// elsewhere than the system. Set by a pupil, they would run the quiz without
// a window, make it larger than the screen, or draw every text as empty boxes.
constexpr const char* kForeignSettings[] = {
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORMTHEME",
    "QT_QPA_GENERIC_PLUGINS",
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_DEVICE_PIXEL_RATIO",
    "QT_USE_PHYSICAL_DPI",
    "QT_FONT_DPI",
    "QT_STYLE_OVERRIDE",
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_IM_MODULE",
    "QT_IM_MODULES",
    "QT_XKB_CONFIG_ROOT",
    "QT_QPA_FONTDIR",
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
};

void dropForeignSettings() {
    for (const char* name : kForeignSettings)
        qunsetenv(name);
    // The layouts are in pixels: one layout pixel is one screen pixel.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

#ifndef _WIN32

// --- X11 -------------------------------------------------------------------------

void sayNoDisplay(const std::string& russian, const std::string& english) {
    std::fprintf(stderr,
                 "Викторикс не может открыть окно: %s. Викторине нужен дисплей X: сеанс X11, "
                 "а в сеансе Wayland — Xwayland.\n"
                 "Viktoriks cannot open its window: %s. The quiz needs an X display: an X11 "
                 "session, or Xwayland in a Wayland session.\n",
                 russian.c_str(), english.c_str());
}

// The X server named by DISPLAY answers.
bool x11DisplayAnswers() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        sayNoDisplay("переменная DISPLAY не задана", "DISPLAY is not set");
        return false;
    }
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    if (!answers) {
        const std::string name = display.toStdString();
        sayNoDisplay("не удаётся подключиться к дисплею X «" + name + "»",
                     "cannot connect to the X display \"" + name + "\"");
    }
    return answers;
}

bool takeX11() {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return x11DisplayAnswers();
}

// The property's bytes, empty when it is missing.
QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    QByteArray value;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (reply)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The name the X window manager gives itself (EWMH), empty when none runs.
QString windowManagerName(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray check = property(c, root, internAtom(c, "_NET_SUPPORTING_WM_CHECK"));
    if (check.size() != 4) return QString();
    xcb_window_t wm = 0;
    std::memcpy(&wm, check.constData(), 4);
    return QString::fromUtf8(property(c, wm, internAtom(c, "_NET_WM_NAME")));
}

// The X server is Xwayland, or the session says it is a Wayland one.
bool waylandSession(xcb_connection_t* c) {
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    const char name[] = "XWAYLAND";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
    const bool xwayland = reply && reply->present;
    std::free(reply);
    return xwayland;
}

// KWin and mutter manage Xwayland's windows as their own and keep a window on
// top; the other compositors let any Wayland window cover it. The window
// manager's own name decides; while none has named itself, the desktop the
// session names.
bool compositorHolds(const QString& windowManager) {
    const auto holding = [](const QString& name) {
        return name.startsWith(QLatin1String("KWin"), Qt::CaseInsensitive) ||
               name.startsWith(QLatin1String("Mutter"), Qt::CaseInsensitive) ||
               name.startsWith(QLatin1String("GNOME Shell"), Qt::CaseInsensitive);
    };
    if (!windowManager.isEmpty()) return holding(windowManager);
    const QString desktops = QString::fromUtf8(qgetenv("XDG_CURRENT_DESKTOP"));
    for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0 ||
            desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

#endif

} // namespace

bool TakeQuizDisplay() {
    dropForeignSettings();
#ifdef _WIN32
    qputenv("QT_QPA_PLATFORM", "windows");
    return true;
#else
    return takeX11();
#endif
}

AnsiString SessionWarning() {
#ifndef _WIN32
    xcb_connection_t* c = x11Connection();
    if (c && waylandSession(c) && !compositorHolds(windowManagerName(c)))
        return Ansi("Этот рабочий стол не позволяет удержать окно викторины поверх других окон: "
                    "ученик сможет его скрыть. Для урока выберите сеанс «Викторикс» или сеанс "
                    "X11.");
#endif
    return AnsiString();
}

} // namespace vcl
