// SPDX-License-Identifier: GPL-3.0-or-later
#include "moodle.h"

#include <QRegularExpression>
#include <QStringView>
#include <array>
#include <utility>

namespace kit {

namespace {

// Turns question text with a format mark, tags, entities or emphasis marks into plain reading
// text. TakeFormatMark cuts the mark off and names the format, which the caller hands to Readable.
// Readable sends Html through stripHtml and Markdown through stripMarkdown, then looks for the
// question's own files and collapses blanks. stripHtml asks EntityAt at each "&", and EntityAt
// searches kNamed. The patterns are built on first use and kept; nothing else is shared between
// calls.
struct Named {
    // Without "&" and ";". Compared by case, so "prime" and "Prime" are two entries.
    const char* name;
    char32_t character;
};

// The named entities Moodle's editor and teachers' documents use.
// clang-format off
constexpr std::array<Named, 56> kNamed = {{
    {"nbsp", 0xA0}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"hellip", 0x2026},
    {"bdquo", 0x201E}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"sbquo", 0x201A}, {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122}, {"deg", 0xB0},
    {"times", 0xD7}, {"divide", 0xF7}, {"minus", 0x2212}, {"plusmn", 0xB1}, {"sup1", 0xB9},
    {"sup2", 0xB2}, {"sup3", 0xB3}, {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE},
    {"middot", 0xB7}, {"bull", 0x2022}, {"shy", 0xAD}, {"euro", 0x20AC}, {"le", 0x2264},
    {"ge", 0x2265}, {"ne", 0x2260}, {"asymp", 0x2248}, {"pi", 0x3C0}, {"micro", 0xB5},
    {"sect", 0xA7}, {"para", 0xB6}, {"prime", 0x2032}, {"Prime", 0x2033}, {"larr", 0x2190},
    {"rarr", 0x2192}, {"thinsp", 0x2009}, {"ensp", 0x2002}, {"emsp", 0x2003}, {"numero", 0x2116},
    {"iexcl", 0xA1}, {"iquest", 0xBF}, {"cent", 0xA2}, {"pound", 0xA3}, {"yen", 0xA5},
}};
// clang-format on

// Tags that end a line or a paragraph: a blank in their place.
const QRegularExpression& lineTags() {
    // The \b keeps <pre> from passing for <p>. Closing tags match too, so "a</p><p>b" gets two
    // blanks, which Readable later makes one.
    static const QRegularExpression re(
        QStringLiteral(
            "<\\s*/?\\s*(br|p|li|div|tr|td|th|ul|ol|h[1-6]|blockquote|hr|table)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Only ever raises *picture, so the caller must set it to false first.
QString stripHtml(const QString& text, bool* picture) {
    static const QRegularExpression image(QStringLiteral("<\\s*img\\b[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // The lazy match ends at the first "-->", so text between two comments stays.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString t = text;
    // Comments go first: an <img> inside one must not count as a picture, and the tag pattern
    // would stop at the first ">" within it.
    t.remove(comment);
    if (t.contains(image)) *picture = true;
    t.replace(image, QStringLiteral(" "));
    // Before the general removal, or "a<br>b" would read "ab". Inline tags leave no blank:
    // "H<sub>2</sub>O" becomes "H2O".
    t.replace(lineTags(), QStringLiteral(" "));
    t.remove(tag);
    // Entities last: "&lt;b&gt;" is text, not a tag.
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        char32_t c = 0;
        // One pass, and what it puts out is not read again: "&amp;lt;" ends as the text "&lt;".
        if (const int n = t.at(i) == '&' ? EntityAt(t, i, &c) : 0) {
            out += QString::fromUcs4(&c, 1);
            i += n;
        } else {
            // An "&" that starts no known entity is kept, as in "A&B".
            out += t.at(i++);
        }
    }
    return out;
}

QString stripMarkdown(const QString& text) {
    // **strong**, __strong__, *em*, _em_, `code`: the marks go, the words stay.
    static const QRegularExpression strong(QStringLiteral("(\\*\\*|__)(\\S(?:.*?\\S)?)\\1"));
    // Runs after strong: on "**a**" it would take the outer marks alone and leave "*a*". The \S at
    // both ends spares "2 * 3 * 4", the look-arounds spare snake_case_name.
    static const QRegularExpression em(
        QStringLiteral("(?<![\\w*_`])([*_`])(\\S(?:.*?\\S)?)\\1(?![\\w*_`])"));
    QString t = text;
    t.replace(strong, QStringLiteral("\\2"));
    t.replace(em, QStringLiteral("\\2"));
    return t;
}

} // namespace

int EntityAt(const QString& text, qsizetype at, char32_t* character) {
    if (at >= text.size() || text.at(at) != '&') return 0;
    const qsizetype semicolon = text.indexOf(';', at + 1);
    // A semicolon further off belongs to the sentence. The body may have 11 characters; "#x10FFFF"
    // needs 8.
    if (semicolon < 0 || semicolon - at > 12) return 0;
    const QStringView body = QStringView(text).mid(at + 1, semicolon - at - 1);
    if (body.isEmpty()) return 0;
    if (body.at(0) == '#') {
        bool ok = false;
        const bool hex = body.size() > 1 && (body.at(1) == 'x' || body.at(1) == 'X');
        const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogate halves and values past the end of Unicode are no characters; 0 leaves
        // the entity in the text as typed.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        *character = code;
        return static_cast<int>(semicolon - at + 1);
    }
    for (const Named& n : kNamed)
        if (body == QLatin1String(n.name)) {
            *character = n.character;
            return static_cast<int>(semicolon - at + 1);
        }
    return 0;
}

TextFormat TakeFormatMark(QString& text, bool* marked) {
    // Blanks before the mark match too and are cut with it: " [html]" takes 7 characters off.
    static const QRegularExpression mark(QStringLiteral("^\\s*\\[(html|moodle|plain|markdown)\\]"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = mark.match(text);
    *marked = m.hasMatch();
    if (!m.hasMatch()) return TextFormat::Typed;
    const QString name = m.captured(1).toLower();
    text.remove(0, m.capturedLength(0));
    return name == "html"       ? TextFormat::Html
           : name == "markdown" ? TextFormat::Markdown
                                : TextFormat::Typed;
}

ReadableText Readable(const QString& text, TextFormat format) {
    ReadableText r;
    QString t = text;
    if (format == TextFormat::Html)
        t = stripHtml(t, &r.picture);
    else if (format == TextFormat::Markdown) {
        // The whole image goes, so neither its caption nor its address reaches the pupil.
        static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)"));
        if (t.contains(image)) r.picture = true;
        t.replace(image, QStringLiteral(" "));
        t = stripMarkdown(t);
    }
    // A file of the question's own, however it is written.
    if (t.contains(QStringLiteral("@@PLUGINFILE@@"))) r.picture = true;
    // Typed text passes here too, so its line breaks become blanks. A no-break space from "&nbsp;"
    // counts as a blank as well.
    r.text = t.simplified();
    return r;
}

} // namespace kit
