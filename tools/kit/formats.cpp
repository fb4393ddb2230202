// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats.h"

#include "cli.h"
#include "cp1251.h"
#include "moodle.h"
#include "platform/runtime/sysutils.h"
#include "platform/runtime/text.h"
#include "quiz/bank.h"
#include "slips.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kit {

namespace {

// Reads questions from plain text, Aiken, GIFT and the bank's own text into a Parsed, which holds
// questions and notes, and writes questions out as bank bytes, Aiken or GIFT. DecodeInput turns
// raw bytes into the text the parsers take, CheckBankLimits then sorts out what a bank cannot
// hold, and WriteBank does the encoding. Readers and writers share one rule: the right answer is
// the first in `answers`. Lines and columns travel with the texts so that notes can point at the
// typed place; a note ends in true where the input cannot be taken as it stands and in false where
// it was adapted or passed over.
struct Line {
    QString text;
    long number;
};

std::vector<Line> splitLines(const QString& input) {
    std::vector<Line> lines;
    QString current;
    long number = 1;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == '\r' || c == '\n') {
            lines.push_back({current, number++});
            current.clear();
            if (c == '\r' && i + 1 < input.size() && input.at(i + 1) == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) lines.push_back({current, number});
    return lines;
}

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// A text as it goes into the bank: tabs and other control characters become
// blanks, the blanks at both ends go.
Sourced clean(const QString& s, long line, long column = 1) {
    QString t = s;
    for (QChar& c : t)
        if (c.unicode() < 32) c = ' ';
    // The column moves by the blanks that trimming takes off the front: two blanks before a text
    // at column 1 make it column 3. Control characters were replaced one for one above, so they
    // shift nothing.
    qsizetype lead = 0;
    while (lead < t.size() && t.at(lead).isSpace())
        ++lead;
    return {t.trimmed(), line, column + static_cast<long>(lead)};
}

// The whole line must be one integer: " 4 " gives 4 and "4 ноги" gives nothing. The range is left
// to the callers, so 0 and negative numbers come back as values.
std::optional<int> number(const QString& s) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

namespace {

// Share of the text's characters that a bank's text in UTF-16 would have:
// Latin, Cyrillic, punctuation, blanks and line ends.
bool plausibleText(const QString& t) {
    // Needs at least one line end and 98 good characters in 100: a text of 200 characters may hold
    // 4 others. Bytes read in the wrong order fail this, since a line feed, U+000A, turns into
    // U+0A00 and Cyrillic letters leave the accepted ranges.
    if (t.isEmpty()) return false;
    qsizetype good = 0, ends = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n') ++ends;
        if ((u >= 32 && u < 0x250) || u == '\t' || u == '\r' || u == '\n' ||
            (u >= 0x400 && u < 0x530) || (u >= 0x2000 && u < 0x2200))
            ++good;
    }
    return ends > 0 && good * 100 >= t.size() * 98;
}

} // namespace

QString Utf16Kind(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) return u8("UTF-16LE с меткой BOM");
    if (bytes.startsWith("\xFE\xFF")) return u8("UTF-16BE с меткой BOM");
    if (bytes.size() < 4) return QString();
    // An odd last byte is left off, so that half a character at the end does not count as a
    // decoding error: 7 bytes are tried as 6.
    const QByteArray even = bytes.left(bytes.size() & ~qsizetype{1});
    for (const auto kind : {QStringDecoder::Utf16LE, QStringDecoder::Utf16BE}) {
        QStringDecoder d(kind);
        const QString t = d.decode(even);
        // Without a mark: the zero bytes of digits, blanks and line ends, and
        // characters a bank has.
        if (!d.hasError() && even.contains('\0') && plausibleText(t))
            return kind == QStringDecoder::Utf16LE ? u8("UTF-16LE") : u8("UTF-16BE");
    }
    return QString();
}

// Judges by the first 65536 bytes, an even number, so the limit does not split a two-byte unit. A
// file that cannot be opened gives the same empty result as one that is not UTF-16.
QString Utf16Name(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return Utf16Kind(f.read(1 << 16));
}

// utf8[n] is the first byte left out; while it is a continuation byte the cut lies inside a
// character. With "aЖ", the bytes 61 D0 96, and max 2, byte 96 moves the cut back to D0 and "a" is
// returned. The index stays in range because longer strings alone get this far.
std::string Utf8Head(const std::string& utf8, std::size_t max) {
    if (utf8.size() <= max) return utf8;
    std::size_t n = max;
    // Back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    return utf8.substr(0, n);
}

// The file's quoted name fills both places, so the command names one file as its output and its
// input.
QString RemakeCommand(const QString& file) {
    return u8("viktoriks-make --force -o %1 %1").arg(ShellWord(file));
}

// Tries the encodings from the most to the least recognisable. UTF-16 must come before UTF-8,
// because Latin text in UTF-16 is also valid UTF-8 with zero bytes in between. Windows-1251 comes
// last, as it has no invalid sequence to be ruled out by. `encoding` may be null.
QString DecodeInput(const QByteArray& bytes, QString* encoding) {
    if (const QString kind = Utf16Kind(bytes); !kind.isEmpty()) {
        // The prefix covers the names with and without the mark, so both lead to the same decoder.
        const bool big = kind.startsWith(u8("UTF-16BE"));
        QStringDecoder d(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        QString text = d.decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        if (encoding) *encoding = kind;
        return text;
    }
    QByteArray body = bytes;
    // The mark settles the matter: bad bytes after it become replacement characters and do not
    // lead to Windows-1251.
    if (body.startsWith("\xEF\xBB\xBF")) {
        body = body.mid(3);
        if (encoding) *encoding = u8("UTF-8 (с меткой BOM)");
        return QString::fromUtf8(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    // Russian text in Windows-1251 hardly ever forms valid UTF-8 sequences, so an error here means
    // the code page. Plain ASCII is reported as UTF-8; its characters are the same either way.
    if (!utf8.hasError()) {
        if (encoding) *encoding = u8("UTF-8");
        return text;
    }
    if (encoding) *encoding = u8("Windows-1251");
    return vcl::FromAnsi(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

// Takes blocks of lines separated by blank lines: a question, perhaps its number of answers, then
// the answers with the right one first. Doubtful places are noted and reading goes on. Limits on
// answers and questions are not enforced here but in CheckBankLimits.
Parsed ParseText(const QString& input) {
    Parsed out;
    const std::vector<Line> lines = splitLines(input);
    std::size_t i = 0;
    while (i < lines.size() && blank(lines[i].text))
        ++i;
    std::optional<int> announced;
    long announcedLine = 0;
    // A number on the first line that is not blank is taken as the number of questions. It is only
    // compared at the end and does not steer the reading.
    if (i < lines.size() && number(lines[i].text)) {
        announced = number(lines[i].text);
        announcedLine = lines[i].number;
        ++i;
    }
    while (i < lines.size()) {
        while (i < lines.size() && blank(lines[i].text))
            ++i;
        if (i >= lines.size()) break;
        std::vector<Line> block;
        while (i < lines.size() && !blank(lines[i].text))
            block.push_back(lines[i++]);
        Question q;
        q.text = clean(block[0].text, block[0].number);
        // The line after the question is its number of answers when it names
        // the lines that follow; otherwise it is an answer (answers may well
        // be numbers).
        std::size_t first = 1;
        const auto count = block.size() > 1 ? number(block[1].text) : std::nullopt;
        const int no = static_cast<int>(out.questions.size()) + 1;
        // The next question glued on: a question line followed by a count.
        auto gluedAt = [&block](std::size_t from) -> std::size_t {
            // k + 2 must lie inside the block, so a count with nothing after it does not pass for
            // a new question. 0 can mean "none" because the search starts at 3 or later.
            for (std::size_t k = from; k + 2 < block.size(); ++k)
                if (const auto n = number(block[k + 1].text);
                    n && *n >= MinAnswers && *n <= MaxAnswers && !number(block[k].text))
                    return k;
            return 0;
        };
        const bool counted = count && *count >= MinAnswers && *count <= MaxAnswers;
        // With a believable count the search begins right after the promised answers. For Q, 4,
        // four answers, Q2, 3, three answers, the block has 11 lines, the search starts at 6 and
        // finds Q2 there. Without a count it starts at 3, which leaves the first question two
        // answers at least.
        if (const std::size_t glued = counted && static_cast<long>(block.size()) > *count + 2
                                          ? gluedAt(*count + 2)
                                      : !count && block.size() > 5 ? gluedAt(3)
                                                                   : 0) {
            out.notes.push_back(
                {block[glued].number,
                 MissingBlankLineHint(block[glued].number, no, block[glued].text.trimmed()), true});
            // i stands behind the block, so going back by the lines cut off puts it on the glued
            // question; in a block of 11 with glued = 6 that is 5 lines. This must come before the
            // resize, which changes block.size().
            i -= block.size() - glued; // the next question is read on its own
            block.resize(glued);
        }
        // The number is a count only if exactly that many lines follow: Q, 3, a, b, c has 5 - 2 =
        // 3. In Q, 4, a, b, c the "4" stays as the first, hence right, answer, and the note says
        // so. The match is not held to the permitted range, so a count of answers too large for
        // the bank is still understood as a count.
        if (count && *count == static_cast<int>(block.size()) - 2)
            first = 2;
        else if (counted && block.size() >= std::size_t{MinAnswers + 2})
            out.notes.push_back(
                {block[1].number,
                 u8("«%1» взято как ответ: после этой строки %2, а не %3. Если это число "
                    "ответов: %4")
                     .arg(block[1].text.trimmed())
                     .arg(Plural(static_cast<long>(block.size()) - 2, "строка", "строки", "строк"))
                     .arg(*count)
                     .arg(AnswerCountHint(no, *count, static_cast<long>(block.size()) - 2,
                                          block[1].number,
                                          *count < static_cast<int>(block.size()) - 2
                                              ? block[static_cast<std::size_t>(*count) + 2].number
                                              : 0,
                                          *count < static_cast<int>(block.size()) - 2
                                              ? block[static_cast<std::size_t>(*count) + 2].text
                                              : QString())),
                 false});
        for (std::size_t k = first; k < block.size(); ++k)
            q.answers.push_back(clean(block[k].text, block[k].number));
        out.questions.push_back(std::move(q));
    }
    // A wrong total is no refusal, because WriteBank writes the number of questions it is given.
    if (announced && *announced != static_cast<int>(out.questions.size()))
        out.notes.push_back({announcedLine,
                             u8("в первой строке указано %1, а в файле %2; записано число "
                                "вопросов из файла")
                                 .arg(Plural(*announced, "вопрос", "вопроса", "вопросов"))
                                 .arg(Plural(static_cast<long>(out.questions.size()), "вопрос",
                                             "вопроса", "вопросов")),
                             false});
    return out;
}

// Goes line by line with one question open at a time. `start` is the line it began on, and 0 means
// none is open, which works because lines count from 1. `letters` runs parallel to q.answers, so a
// letter's index is its answer's index. An ANSWER line closes the question.
Parsed ParseAiken(const QString& input) {
    Parsed out;
    static const QRegularExpression answerLine(QStringLiteral("^\\s*([A-Za-z])[.)]\\s+(.*)$"));
    static const QRegularExpression keyLine(QStringLiteral("^\\s*ANSWER\\s*:\\s*([A-Za-z])\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    Question q;
    QStringList letters;
    long start = 0;
    auto reset = [&] {
        q = Question{};
        letters.clear();
        start = 0;
    };
    auto skip = [&](long line, const QString& why) {
        const QString name = q.text.text.size() > 40 ? q.text.text.left(39) + u8("…") : q.text.text;
        out.notes.push_back({line, u8("«%1» пропущен: %2").arg(name, why), false});
    };
    const QString noKey = u8("после ответов нет строки «ANSWER: буква»");
    for (const Line& line : splitLines(input)) {
        if (blank(line.text)) continue;
        if (const auto key = keyLine.match(line.text); key.hasMatch()) {
            const QString letter = key.captured(1).toUpper();
            const qsizetype right = letters.indexOf(letter);
            if (!start) {
                out.notes.push_back(
                    {line.number, u8("строка ANSWER без вопроса перед ней пропущена"), false});
            } else if (right < 0) {
                skip(start, u8("в строке %1 указан ответ %2, а такого ответа у вопроса нет")
                                .arg(line.number)
                                .arg(letter));
            } else {
                // Brings the right answer to the front and keeps the others in order: with ANSWER:
                // C, the answers A, B, C, D become C, A, B, D.
                std::rotate(q.answers.begin(), q.answers.begin() + right,
                            q.answers.begin() + right + 1);
                out.questions.push_back(q);
            }
            reset();
            continue;
        }
        // Without an open question a line such as "A. Пушкин" is no answer; it falls through and
        // begins a question.
        if (const auto a = answerLine.match(line.text); a.hasMatch() && start) {
            letters << a.captured(1).toUpper();
            // capturedStart counts from 0 and columns from 1.
            q.answers.push_back(clean(a.captured(2), line.number, a.capturedStart(2) + 1));
            continue;
        }
        // Ordinary text after answers means that the ANSWER line was left out. The open question
        // is given up with a note, and this same line begins the next one.
        if (start && !q.answers.empty()) {
            skip(start, noKey);
            reset();
        }
        if (!start) {
            q.text = clean(line.text, line.number);
            start = line.number;
        } else {
            q.text.text += ' ' + line.text.trimmed(); // a question on several lines
        }
    }
    // The end of the input closes a question without its ANSWER line just as a following question
    // does.
    if (start) skip(start, noKey);
    return out;
}

namespace {

// GIFT: a question's text with its escapes undone.
QString unescapeGift(const QString& s) {
    // A backslash is dropped and the character after it kept, except that "\n" becomes a blank. A
    // backslash at the very end has nothing to escape and stays.
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == '\\' && i + 1 < s.size()) {
            const QChar n = s.at(++i);
            out += n == 'n' ? QChar(' ') : n;
        } else {
            out += s.at(i);
        }
    }
    return out;
}

// Index of the first unescaped character c at or after from, -1 for none.
qsizetype findGift(const QString& s, QChar c, qsizetype from = 0) {
    // An escape is passed over as a pair, so an escaped backslash does not hide the character
    // after it. In `a\=b=c` a search for "=" gives 4, not 2.
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s.at(i) == '\\') {
            ++i;
            continue;
        }
        if (s.at(i) == c) return i;
    }
    return -1;
}

// One GIFT item as typed, escapes included. The text must not be altered, since lineStarts and
// placeOf depend on its offsets.
struct Chunk {
    QString text; // lines joined with '\n'
    long line;
    std::vector<long> lineStarts; // offset in text of each line
};

// Line and column of an offset in a chunk.
std::pair<long, long> placeOf(const Chunk& c, qsizetype offset) {
    std::size_t k = 0;
    while (k + 1 < c.lineStarts.size() && c.lineStarts[k + 1] <= offset)
        ++k;
    return {c.line + static_cast<long>(k), static_cast<long>(offset - c.lineStarts[k]) + 1};
}

// A "#" that begins feedback; "&#8212;" is a character, not feedback.
qsizetype findFeedback(const QString& s) {
    for (qsizetype i = findGift(s, '#'); i >= 0; i = findGift(s, '#', i + 1)) {
        char32_t c = 0;
        if (!(i > 0 && s.at(i - 1) == '&' && EntityAt(s, i - 1, &c))) return i;
    }
    return -1;
}

// The short name of a question in notes: its title, or the start of its text.
QString nameOf(const QString& title, const QString& text) {
    const QString t = title.trimmed().isEmpty() ? text.simplified() : title.trimmed();
    return t.size() > 40 ? t.left(39) + u8("…") : t;
}

} // namespace

// Works in two passes. The first cuts the input into chunks at blank lines outside braces; the
// second takes each chunk apart into title, question and answers. Kinds of question the bank
// cannot hold are skipped with a note, so one of them does not stop the rest.
Parsed ParseGift(const QString& input) {
    Parsed out;
    std::vector<Chunk> chunks;
    Chunk current;
    int depth = 0;
    long openLine = 0;
    for (const Line& line : splitLines(input)) {
        const QString trimmed = line.text.trimmed();
        // Only outside braces: a line inside them that begins with "//" belongs to the answers.
        if (depth == 0 && (trimmed.startsWith(QStringLiteral("//")) ||
                           trimmed.startsWith(QStringLiteral("$CATEGORY"))))
            continue;
        // Blank lines inside braces do not end the chunk, so answers may be spaced out over
        // several paragraphs.
        if (depth == 0 && blank(line.text)) {
            if (!current.text.isEmpty()) chunks.push_back(current);
            current = Chunk{};
            continue;
        }
        if (current.text.isEmpty()) current.line = line.number;
        if (!current.lineStarts.empty()) current.text += '\n';
        // Taken after the joining line feed is added, so that the offset is that of the line's
        // first character.
        current.lineStarts.push_back(static_cast<long>(current.text.size()));
        current.text += line.text;
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            if (line.text.at(i) == '\\') {
                ++i;
            } else if (line.text.at(i) == '{') {
                if (depth++ == 0) openLine = line.number;
            } else if (line.text.at(i) == '}') {
                // Held at 0, so that a stray "}" does not spoil the depth for the questions after
                // it.
                depth = std::max(0, depth - 1);
            }
        }
    }
    if (!current.text.isEmpty()) chunks.push_back(current);
    // With a brace left open, blank lines no longer separated anything after it, so the chunks
    // cannot be relied on and no question is returned. openLine is the line of the outermost open
    // brace.
    if (depth > 0) {
        out.notes.push_back({openLine,
                             u8("фигурная скобка «{» не закрыта: файл не читается как GIFT "
                                "дальше этого места"),
                             true});
        return out;
    }

    for (const Chunk& c : chunks) {
        QString s = c.text;
        qsizetype pos = 0;
        QString title;
        if (s.trimmed().startsWith(QStringLiteral("::"))) {
            const qsizetype open = s.indexOf(QStringLiteral("::"));
            qsizetype close = open + 2;
            // A single colon does not end the title. In "::a:b:: text" the colon at 3 is passed
            // over, the pair at 5 ends the title "a:b", and reading goes on at 7. If no closing
            // pair is found, title stays empty and the chunk is read from its start.
            while ((close = findGift(s, ':', close)) >= 0 &&
                   !(close + 1 < s.size() && s.at(close + 1) == ':'))
                ++close;
            if (close >= 0) {
                title = unescapeGift(s.mid(open + 2, close - open - 2));
                pos = close + 2;
            }
        }
        auto skip = [&](const QString& why) {
            // Without a title, the question's text names it.
            const qsizetype brace = findGift(s, '{', pos);
            QString head = unescapeGift(brace >= 0 ? s.mid(pos, brace - pos) : s.mid(pos));
            bool marked = false;
            const TextFormat format = TakeFormatMark(head, &marked);
            out.notes.push_back(
                {c.line,
                 u8("«%1» пропущен: %2").arg(nameOf(title, Readable(head, format).text), why),
                 false});
        };
        auto skipType = [&](const char* what) {
            skip(u8("вопрос другого типа (%1), а в банк идут только вопросы с выбором одного "
                    "ответа")
                     .arg(u8(what)));
        };
        const qsizetype open = findGift(s, '{', pos);
        const qsizetype close = open >= 0 ? findGift(s, '}', open) : -1;
        if (open < 0 || close < 0) {
            skip(u8("нет ответов в фигурных скобках {…} (это описание или не вопрос GIFT)"));
            continue;
        }
        QString before = s.mid(pos, open - pos);
        const QString after = s.mid(close + 1);
        const QString body = s.mid(open + 1, close - open - 1);
        const QString trimmedBody = body.trimmed();
        if (trimmedBody.isEmpty()) {
            skipType("эссе");
            continue;
        }
        // Feedback after the truth value may run over several lines, hence the option that lets
        // the dot match line ends.
        static const QRegularExpression truth(QStringLiteral("^(T|F|TRUE|FALSE)(\\s*#.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
        if (truth.match(trimmedBody).hasMatch()) {
            skipType("верно/неверно");
            continue;
        }
        // Must be sorted out before the split below, because numerical answers may also begin with
        // "=" and would look like choices.
        if (trimmedBody.startsWith('#')) {
            skipType("числовой ответ");
            continue;
        }
        // The answers: each begins at an unescaped "=" or "~".
        struct Token {
            bool right;
            qsizetype at; // offset in s of the text
            QString raw;
            double weight = 0; // percent; 100 for "="
        };
        std::vector<Token> tokens;
        // Anything before the first "=" or "~" is ignored. Escapes are copied as pairs and undone
        // only when the answer is stored, so an escaped mark cannot begin an answer here or be
        // taken for feedback later.
        for (qsizetype i = open + 1; i < close; ++i) {
            const QChar ch = s.at(i);
            if (ch == '\\') {
                if (!tokens.empty()) tokens.back().raw += s.mid(i, 2);
                ++i;
                continue;
            }
            if (ch == '=' || ch == '~') {
                tokens.push_back({ch == '=', i + 1, QString(), ch == '=' ? 100.0 : 0.0});
                continue;
            }
            if (!tokens.empty()) tokens.back().raw += ch;
        }
        bool matching = false;
        int rights = 0, wrongs = 0, partial = 0;
        for (Token& t : tokens) {
            if (t.raw.contains(QStringLiteral("->"))) matching = true;
            const qsizetype feedback = findFeedback(t.raw);
            if (feedback >= 0) t.raw.truncate(feedback);
            static const QRegularExpression weight(
                QStringLiteral("^\\s*%(-?[0-9]+(?:[.,][0-9]+)?)%"));
            // A weight overrules the mark: "~%100%" is right, "~%50%" is wrong but counts as
            // partial, and "~%-25%" is plainly wrong. The offset moves on with the removed prefix,
            // so columns still point at the answer's own text.
            if (const auto w = weight.match(t.raw); w.hasMatch()) {
                t.weight = w.captured(1).replace(',', '.').toDouble();
                t.right = t.weight >= 100;
                t.at += w.capturedLength(0);
                t.raw.remove(0, w.capturedLength(0));
            }
            if (t.right)
                ++rights;
            else
                ++wrongs;
            if (!t.right && t.weight > 0) ++partial;
        }
        // Comes before the counts, because matching pairs all begin with "=" and would pass for a
        // short answer.
        if (matching) {
            skipType("на соответствие");
            continue;
        }
        // Comes before the test for several right answers: "{=a =b}" lists accepted spellings of a
        // short answer, not two right choices. A body without any mark also ends here.
        if (wrongs == 0) {
            skipType("короткий ответ");
            continue;
        }
        // Partial weights tell the cases apart: "~%50%a ~%50%b ~c" has two and is a question with
        // several right answers, while a single one means that no answer earns the full mark.
        if (rights == 0) {
            skip(partial > 1 ? u8("у вопроса несколько верных ответов с долями балла (%…%), а в "
                                  "банке верный ответ один")
                 : partial == 1 ? u8("ни один ответ не даёт полного балла (=… или ~%100%…)")
                                : u8("у вопроса нет верного ответа (=…)"));
            continue;
        }
        if (rights > 1) {
            skip(u8("у вопроса %1 верных ответа, а в банке верный ответ один").arg(rights));
            continue;
        }
        bool marked = false;
        const qsizetype typedBefore = before.size();
        const TextFormat format = TakeFormatMark(before, &marked);
        // The length lost to TakeFormatMark plus the blanks after it is where the question's text
        // begins in the chunk: with 6 characters taken off and one blank, lead is 7.
        qsizetype lead = typedBefore - before.size();
        while (lead < typedBefore && s.at(pos + lead).isSpace())
            ++lead;
        QString text = before.trimmed();
        // Text behind the braces makes it a sentence with a gap, so a line of underscores stands
        // where the answers were.
        if (!after.trimmed().isEmpty()) text += QStringLiteral(" _____ ") + after.trimmed();
        const ReadableText question = Readable(unescapeGift(text), format);
        const auto [tl, tc] = placeOf(c, pos + lead);
        Question q;
        q.text = clean(question.text, tl, tc);
        if (question.picture)
            out.notes.push_back({tl,
                                 u8("«%1»: в вопросе была картинка, в окне её не будет")
                                     .arg(nameOf(title, question.text)),
                                 false});
        for (const Token& t : tokens) {
            qsizetype blanks = 0;
            while (blanks < t.raw.size() && t.raw.at(blanks).isSpace())
                ++blanks;
            const auto [al, ac] = placeOf(c, t.at + blanks);
            // Moodle writes the answers in the format of the question's text.
            QString raw = unescapeGift(t.raw);
            bool own = false;
            const TextFormat answerFormat = TakeFormatMark(raw, &own);
            const ReadableText answer = Readable(raw, own ? answerFormat : format);
            Sourced a = clean(answer.text, al, ac);
            if (answer.picture)
                out.notes.push_back({al,
                                     u8("«%1»: в ответе «%2» была картинка, в окне её не будет")
                                         .arg(nameOf(title, question.text), answer.text),
                                     false});
            if (!t.right && t.weight > 0)
                out.notes.push_back(
                    {al,
                     u8("«%1»: ответ «%2» давал %3% балла, а в банке он будет неверным")
                         .arg(nameOf(title, question.text), answer.text)
                         .arg(t.weight),
                     false});
            // Exactly one answer is right by now, so putting it in front gives the bank's order,
            // and the wrong ones keep theirs.
            if (t.right)
                q.answers.insert(q.answers.begin(), a);
            else
                q.answers.push_back(a);
        }
        q.title = title;
        out.questions.push_back(q);
    }
    return out;
}

// With skip, an unfit question is left out and one note gives all its reasons. Without it, the
// question is kept and each reason becomes a refusal of its own at its own line, so that one run
// shows everything to be mended.
void CheckBankLimits(Parsed& parsed, bool skip) {
    std::vector<Question> kept;
    for (Question& q : parsed.questions) {
        const auto answers = static_cast<long>(q.answers.size());
        QStringList why; // what keeps the question out of the bank
        std::vector<Note> refusals;
        if (q.text.text.isEmpty()) {
            why << u8("пустой текст вопроса");
            refusals.push_back({q.text.line, why.back(), true});
        }
        if (answers < MinAnswers || answers > MaxAnswers) {
            why << u8("у вопроса %1, а в окне места для %2 ответов")
                       .arg(Plural(answers, "ответ", "ответа", "ответов"),
                            u8(AnswerCountsText().c_str()));
            refusals.push_back({q.text.line, why.back(), true});
        }
        for (const Sourced& a : q.answers)
            if (a.text.isEmpty()) {
                why << u8("пустой ответ (строка %1)").arg(a.line);
                refusals.push_back({a.line, u8("пустой ответ"), true});
            }
        // Asked only of questions that are otherwise in order. Without skip the refused question
        // is kept too, the size moves past the limit, and the refusal is given once; with skip the
        // size stays at the limit and each further good question gets its note.
        if (why.isEmpty() && kept.size() == MaxQuestions) {
            why << u8("это сотый вопрос, а в банке их может быть не больше 99: разделите файл "
                      "на два");
            refusals.push_back({q.text.line, why.back(), true});
        }
        if (why.isEmpty()) {
            kept.push_back(std::move(q));
        } else if (skip) {
            parsed.notes.push_back(
                {q.text.line,
                 u8("«%1» пропущен: %2").arg(nameOf(q.title, q.text.text), why.join(u8("; "))),
                 false});
        } else {
            parsed.notes.insert(parsed.notes.end(), refusals.begin(), refusals.end());
            kept.push_back(std::move(q));
        }
    }
    parsed.questions = std::move(kept);
    if (parsed.questions.empty())
        parsed.notes.push_back({0, u8("во входном файле не найдено ни одного вопроса"), true});
}

// Accepts only the strict layout of a bank: the number of questions, then for each its text, its
// number of answers, the answers and an empty line. The first departure returns nothing, along
// with any notes gathered so far, instead of a partly read bank.
std::optional<Parsed> ParseBankText(const QString& input) {
    // Lines as the loader ends them when the text has a CR; a text of LF
    // line ends alone was saved the Linux way.
    std::vector<Line> lines;
    // One CR anywhere changes the rule: then only CR ends a line and takes an LF after it along. A
    // lone LF stays inside the line and is later replaced by a blank with a note.
    if (input.contains('\r')) {
        QString current;
        long number = 1;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input.at(i) == '\r') {
                lines.push_back({current, number++});
                current.clear();
                if (i + 1 < input.size() && input.at(i + 1) == '\n') ++i;
            } else {
                current += input.at(i);
            }
        }
        if (!current.isEmpty()) lines.push_back({current, number});
    } else {
        lines = splitLines(input);
    }
    std::size_t i = 0;
    while (i < lines.size() && blank(lines[i].text))
        ++i;
    if (i >= lines.size()) return std::nullopt;
    // Only the first word counts, so "12 вопросов" announces 12.
    const QString first =
        lines[i].text.trimmed().section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
    bool ok = false;
    const int announced = first.toInt(&ok);
    if (!ok || announced < 1 || announced > MaxQuestions) return std::nullopt;
    ++i;
    Parsed out;
    auto text = [&out](const Line& l) {
        // Control characters become blanks; all else stays as it is.
        QString t = l.text;
        for (qsizetype k = 0; k < t.size(); ++k)
            if (t.at(k).unicode() < 32 && t.at(k) != '\t') {
                out.notes.push_back(
                    {l.number,
                     u8("столбец %1: невидимый управляющий знак (код %2) заменён пробелом")
                         .arg(k + 1)
                         .arg(t.at(k).unicode()),
                     false});
                t[k] = ' ';
            }
        // A lone "&" would underline the next letter: meant is the sign.
        if (QString(t).replace(QStringLiteral("&&"), QStringLiteral("  ")).contains('&'))
            out.notes.push_back(
                {l.number, u8("знак «&» записан как «&&», чтобы окно показало его"), false});
        // Unlike clean(), this trims nothing, so the text begins at column 1.
        return Sourced{FromBankText(t), l.number, 1};
    };
    for (int q = 0; q < announced; ++q) {
        // Both the question's line and the line with its count must exist before either is read.
        if (i + 1 >= lines.size()) return std::nullopt;
        Question question;
        question.text = text(lines[i]);
        const QString countLine = lines[i + 1].text;
        const auto count = vcl::TryStrToInt(countLine.toStdString());
        if (!count || *count < MinAnswers || *count > MaxAnswers) return std::nullopt;
        i += 2;
        for (int k = 0; k < *count; ++k, ++i) {
            if (i >= lines.size()) return std::nullopt;
            question.answers.push_back(text(lines[i]));
        }
        // The empty line after each block; the last may be missing.
        if (i < lines.size() && !blank(lines[i].text)) return std::nullopt;
        // May go one past the end when the last empty line is missing; the bounds tests that
        // follow allow for it.
        ++i;
        out.questions.push_back(std::move(question));
    }
    // Text left after the announced questions means that the first number was wrong, so the input
    // does not count as a bank.
    for (; i < lines.size(); ++i)
        if (!blank(lines[i].text)) return std::nullopt;
    return out;
}

namespace {

// Doubles each "&", the reverse of FromBankText, before the conversion to bytes. Characters
// without a byte are missing from the result; with null `notes` nobody is told.
std::string bankText(const Sourced& s, std::vector<Note>* notes) {
    QString t = s.text;
    t.replace(QChar('&'), QStringLiteral("&&"));
    std::vector<Unmapped> missing;
    std::string bytes = ToCp1251(t, &missing);
    if (notes) {
        // Columns in the typed text: every doubled "&" before a place adds one.
        for (const Unmapped& m : missing) {
            const long ampersands = static_cast<long>(s.text.left(m.column).count(QChar('&')));
            notes->push_back({s.line,
                              u8("столбец %1: знака %2 нет в кодировке Windows-1251")
                                  .arg(s.column + m.column - 1 - ampersands)
                                  .arg(DescribeCharacter(m.character)),
                              true});
        }
    }
    return bytes;
}

} // namespace

// Writes the layout ParseBankText reads, with CR LF line ends. Both counts come from the vectors,
// so they agree with what follows them. The bytes are complete even when notes were added, so the
// caller has to look at the notes to learn that characters were lost.
std::string WriteBank(const std::vector<Question>& questions, std::vector<Note>* notes) {
    std::string out = std::to_string(questions.size()) + "\r\n";
    for (const Question& q : questions) {
        out += bankText(q.text, notes) + "\r\n";
        out += std::to_string(q.answers.size()) + "\r\n";
        for (const Sourced& a : q.answers)
            out += bankText(a, notes) + "\r\n";
        out += "\r\n";
    }
    return out;
}

// Pairs are taken from the left without overlap: "&&&&" gives "&&", and a single "&" stays.
QString FromBankText(const QString& shown) {
    QString t = shown;
    t.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return t;
}

// The key can be the fixed letter A because the right answer is first; the others get the letters
// after it in their order.
QString WriteAiken(const std::vector<Question>& questions) {
    QString out;
    for (const Question& q : questions) {
        out += q.text.text + '\n';
        for (std::size_t k = 0; k < q.answers.size(); ++k)
            out +=
                QChar('A' + static_cast<int>(k)) + QStringLiteral(". ") + q.answers[k].text + '\n';
        out += QStringLiteral("ANSWER: A\n\n");
    }
    return out;
}

namespace {

// These are the characters that carry meaning for ParseGift, so "2+2=4" is written `2+2\=4` and
// does not begin an answer. The backslash is among them, so that unescapeGift restores a typed
// one.
QString escapeGift(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (QStringLiteral("~=#{}:\\").contains(c)) out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// The first answer gets "=" and the others "~", by the rule that the right one is first. Titles
// are running numbers from 1, so the questions' own titles are not written. The empty line after
// "}" is what separates the questions when the file is read again.
QString WriteGift(const std::vector<Question>& questions) {
    QString out;
    int n = 0;
    for (const Question& q : questions) {
        out +=
            QStringLiteral("::%1:: ").arg(++n) + escapeGift(q.text.text) + QStringLiteral(" {\n");
        for (std::size_t k = 0; k < q.answers.size(); ++k)
            out += (k == 0 ? QStringLiteral("  =") : QStringLiteral("  ~")) +
                   escapeGift(q.answers[k].text) + '\n';
        out += QStringLiteral("}\n\n");
    }
    return out;
}

} // namespace kit
