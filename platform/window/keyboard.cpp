// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/keyboard.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <string>

namespace vcl {

namespace {

// The layouts that do not write Latin letters, by their X11 names, and the
// language each writes. Variants of the same name write the same language
// unless named below or Latin.
struct Language {
    std::string_view layout;
    const char* words;
};
constexpr Language kLanguages[] = {
    {"ru", "русская"},       {"ru(tt)", "татарская"},   {"ru(bak)", "башкирская"},
    {"ru(cv)", "чувашская"}, {"ru(udm)", "удмуртская"}, {"ru(sah)", "якутская"},
    {"ru(kom)", "коми"},     {"ua", "украинская"},      {"by", "белорусская"},
    {"kz", "казахская"},     {"kg", "киргизская"},      {"tj", "таджикская"},
    {"mn", "монгольская"},   {"bg", "болгарская"},      {"mk", "македонская"},
    {"rs", "сербская"},      {"gr", "греческая"},       {"il", "иврит"},
    {"ara", "арабская"},     {"ir", "персидская"},      {"ge", "грузинская"},
    {"am", "армянская"},     {"th", "тайская"},
};

} // namespace

AnsiString LayoutLanguage(std::string_view layout) {
    const std::size_t open = layout.find('(');
    const std::string_view name = layout.substr(0, open);
    const std::string_view variant =
        open == std::string_view::npos ? std::string_view() : layout.substr(open);
    if (variant.find("latin") != std::string_view::npos) return AnsiString();
    const char* words = nullptr;
    for (const Language& language : kLanguages) {
        if (language.layout == layout) return Ansi(language.words);
        if (language.layout == name) words = language.words;
    }
    return words ? Ansi(words) : AnsiString();
}

void KeyboardWatch::follow() {
    context_ = std::make_unique<QObject>();
    if (qApp)
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, context_.get(),
                         [this] { recheck(); });
}

// Told once the events at hand are handled, so that the state then read and
// the window with the keyboard are those after them.
void KeyboardWatch::recheck() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, context_.get(), [this] {
        pending_ = false;
        if (OnChange) OnChange();
    });
}

std::string LayoutOfGroup(std::string_view symbols, int group) {
    // "pc+us+ru:2+inet(evdev)": the parts of the first group carry no number.
    std::string found;
    while (!symbols.empty()) {
        const std::size_t plus = symbols.find('+');
        std::string_view part = symbols.substr(0, plus);
        symbols = plus == std::string_view::npos ? std::string_view() : symbols.substr(plus + 1);
        int partGroup = 1;
        if (const std::size_t colon = part.find(':'); colon != std::string_view::npos) {
            partGroup = 0;
            for (const char c : part.substr(colon + 1))
                partGroup =
                    c >= '0' && c <= '9' && partGroup < 100 ? partGroup * 10 + (c - '0') : -1;
            part = part.substr(0, colon);
        }
        if (partGroup != group + 1) continue;
        // The layout is the part that names one; the others of its group
        // (pc, inet, group(...)) add keys to it.
        if (!LayoutLanguage(part).empty()) return std::string(part);
        if (found.empty() && part != "pc") found = part;
    }
    return found;
}

} // namespace vcl
