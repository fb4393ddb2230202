// SPDX-License-Identifier: GPL-3.0-or-later
// Texts as Moodle writes them into GIFT: "[html]" with tags and entities,
// "[markdown]" with emphasis marks, "[moodle]" and "[plain]" as typed; turned
// into what a pupil should read on the quiz window.
#pragma once

#include <QString>

namespace kit {

enum class TextFormat { Typed, Html, Markdown };

// "[html]" and the like at the start of a text: the format it names (Typed
// for "[moodle]", "[plain]" and none) and the text after the mark. *marked
// tells whether there was a mark.
TextFormat TakeFormatMark(QString& text, bool* marked);

struct ReadableText {
    QString text;
    bool picture = false; // an <img> or a file of the question's own was there
};

// The text a pupil should read: tags gone, line-like tags (<br>, <p>, <li>
// ...) a blank, entities their characters, emphasis marks gone; blanks
// collapsed. Typed text keeps its characters.
ReadableText Readable(const QString& text, TextFormat format);

// "&mdash;", "&#8212;", "&#x2014;" at text[at]: the character and the
// length of the entity, or 0 when there is none there.
int EntityAt(const QString& text, qsizetype at, char32_t* character);

} // namespace kit
