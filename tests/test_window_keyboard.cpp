// SPDX-License-Identifier: GPL-3.0-or-later
// What the exit dialog tells of the keyboard: the layout of the active group,
// read from the keyboard's symbols as X11 names them, and the language a
// layout writes when it is not one of Latin letters. (The dialog's prompt
// line itself is tried on real windows: tests/x11/keyboard.sh.)
#include "platform/runtime/text.h"
#include "platform/window/keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(Keyboard, LayoutOfTheActiveGroup) {
    // clang-format off
    const struct {
        const char* symbols;
        int group;
        const char* layout;
    } cases[] = {
        {"pc+us+ru:2+inet(evdev)", 0, "us"},
        {"pc+us+ru:2+inet(evdev)", 1, "ru"},
        {"pc+us+ru:2+inet(evdev)", 2, ""},
        {"pc+ru+us:2+inet(evdev)+group(alt_shift_toggle)", 0, "ru"},
        {"pc+us+ru(phonetic):2+ua:3+inet(evdev)", 1, "ru(phonetic)"},
        {"pc+us+ru(phonetic):2+ua:3+inet(evdev)", 2, "ua"},
        {"pc+de+inet(evdev)+capslock(swapescape)", 0, "de"},
        {"pc+us+rs(latin):2+inet(evdev)", 1, "rs(latin)"},
        {"pc+us+gr:12", 11, "gr"},
        {"", 0, ""},
        {"pc+us+ru:x", 1, ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(vcl::LayoutOfGroup(c.symbols, c.group), c.layout) << c.symbols << " " << c.group;
}

TEST(Keyboard, LanguageOfLayoutsThatAreNotLatin) {
    // clang-format off
    const struct {
        const char* layout;
        const char* language; // empty: Latin letters
    } cases[] = {
        {"ru", "русская"}, {"ru(phonetic)", "русская"}, {"ru(tt)", "татарская"},
        {"ua", "украинская"}, {"by", "белорусская"}, {"kz", "казахская"},
        {"gr", "греческая"}, {"rs", "сербская"}, {"rs(latin)", ""}, {"by(latin)", ""},
        {"us", ""}, {"de", ""}, {"fr(azerty)", ""}, {"", ""}, {"rus", ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(vcl::FromAnsi(vcl::LayoutLanguage(c.layout)).toStdString(), c.language)
            << c.layout;
}

} // namespace
