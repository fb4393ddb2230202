// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1251.h"

#include <QRegularExpression>

#include "cli.h"
#include "platform/runtime/text.h"

#include <QHash>
#include <QStringList>

namespace kit {

namespace {

// Unicode character -> byte, built from the program's own decoding of every byte.
const QHash<char32_t, char>& table() {
    // The map is built once, on the first call, and is shared by ToCp1251 and ReplaceCommon.
    static const QHash<char32_t, char> t = [] {
        QHash<char32_t, char> map;
        for (int b = 1; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = vcl::FromAnsi(std::string_view(&byte, 1));
            // Bytes that decode to nothing usable get no entry, so no character can be turned into
            // them.
            if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                map.insert(s.at(0).unicode(), byte);
        }
        map.insert(0, '\0');
        return map;
    }();
    return t;
}

} // namespace

// Columns count whole characters, because toUcs4 joins surrogate pairs: one emoji before a place
// adds 1, not 2. For "a×b" the result is the bytes of "ab" and `missing` gets column 2. With a
// null `missing` the character is dropped silently.
std::string ToCp1251(const QString& text, std::vector<Unmapped>* missing) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const QList<uint> chars = text.toUcs4();
    const auto& map = table();
    int column = 0;
    for (uint c : chars) {
        ++column;
        const auto it = map.constFind(static_cast<char32_t>(c));
        if (it != map.constEnd())
            out += it.value();
        else if (missing)
            missing->push_back({column, static_cast<char32_t>(c)});
    }
    return out;
}

// The list is static, so pointers to its entries stay valid after the call, as ReplaceCommon
// needs. An empty `to` removes the character.
const std::vector<Replacement>& CommonReplacements() {
    // clang-format off
    // Only characters that Windows-1251 lacks: quotes such as “ ” „ ‘ ’ are in
    // the code page and stay as typed.
    static const std::vector<Replacement> list = {
        {U'−', "-"}, {U'‐', "-"}, {U'‑', "-"}, {U'‒', "-"}, {U'×', "x"}, {U'÷', ":"},
        {U'⋅', "*"}, {U'²', "^2"}, {U'³', "^3"}, {U'¹', "^1"}, {U'⁴', "^4"},
        {U'½', "1/2"}, {U'¼', "1/4"}, {U'¾', "3/4"}, {U'≤', "<="}, {U'≥', ">="}, {U'≠', "<>"},
        {U'≈', "~"}, {U'π', "пи"}, {U'√', "корень из "}, {U'∞', "бесконечность"},
        {U'′', "'"}, {U'″', "\""}, {U'→', "->"}, {U'←', "<-"}, {U'\u2009', " "},
        {U'\u202F', " "}, {U'\u200B', ""}, {U'\uFEFF', ""},
        {U'α', "альфа"}, {U'β', "бета"}, {U'γ', "гамма"}, {U'Δ', "дельта"},
    };
    // clang-format on
    return list;
}

namespace {

// Units of area and volume as a school book writes them: "км²" → "кв. км".
QString schoolUnits(const QString& text, QStringList* changes) {
    // The lookbehind demands that no letter stands before the unit: "5км²" matches, but the last
    // "м" of a longer word does not.
    static const QRegularExpression unit(QString::fromUtf8("(?<![\\p{L}])(км|дм|см|мм|м)([²³])"));
    QString out = text;
    qsizetype at = 0;
    QRegularExpressionMatch m;
    while ((at = out.indexOf(unit, at, &m)) >= 0) {
        const QString to =
            (m.captured(2) == QString::fromUtf8("²") ? u8("кв. ") : u8("куб. ")) + m.captured(1);
        const QString change = m.captured(0) + u8(" → ") + to;
        if (changes && !changes->contains(change)) *changes << change;
        out.replace(at, m.capturedLength(0), to);
        // The search goes on behind the inserted text, whose length differs from that of the
        // match.
        at += to.size();
    }
    return out;
}

} // namespace

// Units go first, since the character table would otherwise turn their powers into "^2": "5 м²"
// becomes "5 кв. м", while "x²", which is no unit, becomes "x^2". The returned text can still hold
// characters that neither step covers; ToCp1251 reports those.
QString ReplaceCommon(const QString& typed, QStringList* changes) {
    const QString text = schoolUnits(typed, changes);
    QString out;
    out.reserve(text.size());
    for (uint c : text.toUcs4()) {
        const Replacement* hit = nullptr;
        // A character the code page does have keeps its own byte even if the list names it.
        for (const Replacement& r : CommonReplacements())
            if (r.from == c && !table().contains(c)) hit = &r;
        if (hit) {
            const QString to = QString::fromUtf8(hit->to);
            out += to;
            if (changes) {
                // A change is listed once however often it occurs, and a removal is worded
                // "(ничего)" so that the arrow does not point at nothing.
                const QString change = QString::fromUcs4(&hit->from, 1) + u8(" → ") +
                                       (to.isEmpty() ? u8("(ничего)") : to);
                if (!changes->contains(change)) *changes << change;
            }
        } else {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    return out;
}

// Pads the code to at least four digits, so a line feed gives "U+000A" and a longer code keeps all
// its digits. Control characters, U+FEFF and U+200B return the code alone, because quoting them
// would show nothing or disturb the report.
QString DescribeCharacter(char32_t c) {
    QString hex = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper();
    if (c < 32 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFEFF || c == 0x200B) return hex;
    return hex + u8(" «") + QString::fromUcs4(&c, 1) + u8("»");
}

} // namespace kit
