// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit.h"

#include "platform/runtime/text.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kit {

namespace {

constexpr qsizetype MeasuredChars = 400;

// The text as the label's painter lays it out: "&x" becomes x and "&&" one
// "&", carriage returns are blanks and line feeds break lines. `from[i]` is
// the position in `text` that character i comes from.
QString laidOutText(const QString& text, std::vector<qsizetype>& from) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        QChar c = text.at(i);
        if (c == u'&') {
            if (++i >= text.size()) break;
            c = text.at(i);
        }
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
        out += c;
        from.push_back(at);
    }
    return out;
}

bool showsSomething(const QString& text, qsizetype start, qsizetype length) {
    for (qsizetype i = start; i < start + length; ++i)
        if (!text.at(i).isSpace()) return true;
    return false;
}

// Where the first line the label cuts begins, in `text`: a line that shows
// something and reaches below the label. -1 when the label cuts none.
//
// The lines are laid out on a head of the text that grows until the first
// line below the label and the line after it have ended inside it: then the
// lines up to it break as in the whole text, and the shaping of the head's
// last glyphs, which may differ, is past them.
qsizetype firstCutLine(const QFont& font, QSize size, const QString& text) {
    const QFontMetricsF metrics(font);
    const qreal leading = metrics.leading();
    const qreal width = std::max(0, size.width());
    // The first head: the characters of the lines the label shows and of two
    // more, at the font's average width; a head too short is doubled.
    const qreal lines = size.height() / metrics.lineSpacing() + 2;
    qsizetype head = std::max<qsizetype>(
        64, static_cast<qsizetype>(lines * (width / metrics.averageCharWidth() + 1)));
    std::vector<qsizetype> from;
    for (;; head *= 2) {
        const bool whole = head >= text.size();
        from.clear();
        const QString laidOut = laidOutText(whole ? text : text.left(head), from);
        QTextLayout layout(laidOut, font);
        QTextOption option;
        option.setAlignment(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTabStopDistance(qRound(metrics.horizontalAdvance(u'x') * 8));
        layout.setTextOption(option);
        qreal bottom = -leading;
        qsizetype cut = -1;
        int below = -1; // the first line below the label
        bool settled = whole;
        layout.beginLayout();
        for (int n = 0;; ++n) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            if (below >= 0) {
                // The line after the first one below has begun, so that one
                // ended inside the head; this one too once another begins.
                if (n == below + 2) {
                    settled = true;
                    break;
                }
                line.setLineWidth(width);
                continue;
            }
            line.setLineWidth(width);
            bottom = std::ceil(bottom + leading);
            line.setPosition(QPointF(0, bottom));
            bottom += line.ascent() + line.descent();
            if (bottom > size.height()) {
                below = n;
                // Blank lines below the label show nothing: the rest is all
                // blank too.
                if (showsSomething(laidOut, line.textStart(), line.textLength()))
                    cut = line.textStart();
                if (whole) break;
            }
        }
        layout.endLayout();
        if (!settled) continue;
        if (cut < 0) return -1;
        return static_cast<std::size_t>(cut) < from.size() ? from[static_cast<std::size_t>(cut)]
                                                           : text.size();
    }
}

// The first of `words` that is wider than the label (so that the label
// breaks it inside), or words.size(). Only a word long enough to be that wide
// at the font's widest character is measured.
qsizetype firstWideWord(const QFont& font, int width, const QStringList& words) {
    const QFontMetrics metrics(font);
    const qsizetype widest = std::max(1, metrics.maxWidth());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (word.size() * widest > width && metrics.horizontalAdvance(word) > width) return i;
    }
    return words.size();
}

} // namespace

Fit FitInLabel(const QFont& font, QSize size, const std::string& ansiText) {
    const QString text =
        vcl::FromAnsi(std::string_view(ansiText).substr(0, MeasuredChars + 1)).left(MeasuredChars);
    const qsizetype cut = firstCutLine(font, size, text);
    const QStringList words = text.split(QChar(' '));
    const qsizetype wide = firstWideWord(font, size.width(), words);
    Fit fit;
    if (cut < 0 && wide == words.size() && static_cast<qsizetype>(ansiText.size()) <= MeasuredChars)
        return fit;
    fit.fits = false;
    // The whole words before the first line cut and before a word too wide;
    // blanks and tabs show nothing, so they are shown where the words before
    // them are.
    int shown = 0;
    qsizetype end = 0;
    for (const QString& word : words) {
        end += word.size();
        if (shown == wide || (cut >= 0 && end > cut && showsSomething(word, 0, word.size()))) break;
        ++end; // the blank after it
        ++shown;
    }
    shown = std::min(shown, static_cast<int>(words.size()) - 1);
    fit.shown = words.mid(std::max(0, shown - 4), std::min(shown, 4)).join(QChar(' '));
    fit.lost = words.mid(shown).join(QChar(' '));
    if (fit.lost.size() > 80) fit.lost = fit.lost.left(80) + QString::fromUtf8("…");
    return fit;
}

} // namespace kit
