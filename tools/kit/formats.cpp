// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats.h"

#include "cli.h"
#include "cp1251.h"
#include "platform/text.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace kit {

namespace {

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
    qsizetype lead = 0;
    while (lead < t.size() && t.at(lead).isSpace())
        ++lead;
    return {t.trimmed(), line, column + lead};
}

std::optional<int> number(const QString& s) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

QString DecodeInput(const QByteArray& bytes, QString* encoding) {
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body = body.mid(3);
        if (encoding) *encoding = u8("UTF-8 (с меткой BOM)");
        return QString::fromUtf8(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        if (encoding) *encoding = u8("UTF-8");
        return text;
    }
    if (encoding) *encoding = u8("Windows-1251");
    return vcl::FromAnsi(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

Parsed ParseText(const QString& input) {
    Parsed out;
    const std::vector<Line> lines = splitLines(input);
    std::size_t i = 0;
    while (i < lines.size() && blank(lines[i].text))
        ++i;
    std::optional<int> announced;
    long announcedLine = 0;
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
        if (count && *count == static_cast<int>(block.size()) - 2)
            first = 2;
        else if (count && *count >= 2 && *count <= 4 && block.size() >= 4)
            out.notes.push_back(
                {block[1].number,
                 u8("«%1» взято как ответ: после этой строки %2, а не %3; если это число "
                    "ответов, проверьте ответы и пустые строки между вопросами")
                     .arg(block[1].text.trimmed())
                     .arg(Plural(static_cast<long>(block.size()) - 2, "строка", "строки", "строк"))
                     .arg(*count),
                 false});
        for (std::size_t k = first; k < block.size(); ++k)
            q.answers.push_back(clean(block[k].text, block[k].number));
        out.questions.push_back(std::move(q));
    }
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
    for (const Line& line : splitLines(input)) {
        if (blank(line.text)) continue;
        if (const auto key = keyLine.match(line.text); key.hasMatch()) {
            const QString letter = key.captured(1).toUpper();
            const qsizetype right = letters.indexOf(letter);
            if (!start) {
                out.notes.push_back({line.number, u8("строка ANSWER без вопроса перед ней"), true});
            } else if (right < 0) {
                out.notes.push_back(
                    {line.number,
                     u8("в строке ANSWER указан ответ %1, а у вопроса (строка %2) такого нет")
                         .arg(letter)
                         .arg(start),
                     true});
            } else {
                std::rotate(q.answers.begin(), q.answers.begin() + right,
                            q.answers.begin() + right + 1);
                out.questions.push_back(q);
            }
            reset();
            continue;
        }
        if (const auto a = answerLine.match(line.text); a.hasMatch() && start) {
            letters << a.captured(1).toUpper();
            q.answers.push_back(clean(a.captured(2), line.number, a.capturedStart(2) + 1));
            continue;
        }
        if (start && !q.answers.empty()) {
            out.notes.push_back(
                {start, u8("у вопроса нет строки «ANSWER: буква» после ответов"), true});
            reset();
        }
        if (!start) {
            q.text = clean(line.text, line.number);
            start = line.number;
        } else {
            q.text.text += ' ' + line.text.trimmed(); // a question on several lines
        }
    }
    if (start)
        out.notes.push_back(
            {start, u8("у вопроса нет строки «ANSWER: буква» после ответов"), true});
    return out;
}

namespace {

// GIFT: a question's text with its escapes undone.
QString unescapeGift(const QString& s) {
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
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s.at(i) == '\\') {
            ++i;
            continue;
        }
        if (s.at(i) == c) return i;
    }
    return -1;
}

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

QString stripFormat(const QString& s) {
    static const QRegularExpression format(
        QStringLiteral("^\\s*\\[(html|moodle|plain|markdown)\\]"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString t = s;
    t.remove(format);
    if (t != s) t.remove(tags);
    return t;
}

} // namespace

Parsed ParseGift(const QString& input) {
    Parsed out;
    std::vector<Chunk> chunks;
    Chunk current;
    int depth = 0;
    for (const Line& line : splitLines(input)) {
        const QString trimmed = line.text.trimmed();
        if (depth == 0 && (trimmed.startsWith(QStringLiteral("//")) ||
                           trimmed.startsWith(QStringLiteral("$CATEGORY"))))
            continue;
        if (depth == 0 && blank(line.text)) {
            if (!current.text.isEmpty()) chunks.push_back(current);
            current = Chunk{};
            continue;
        }
        if (current.text.isEmpty()) current.line = line.number;
        if (!current.lineStarts.empty()) current.text += '\n';
        current.lineStarts.push_back(static_cast<long>(current.text.size()));
        current.text += line.text;
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            if (line.text.at(i) == '\\')
                ++i;
            else if (line.text.at(i) == '{')
                ++depth;
            else if (line.text.at(i) == '}')
                depth = std::max(0, depth - 1);
        }
    }
    if (!current.text.isEmpty()) chunks.push_back(current);

    for (const Chunk& c : chunks) {
        QString s = c.text;
        qsizetype pos = 0;
        if (s.trimmed().startsWith(QStringLiteral("::"))) {
            const qsizetype open = s.indexOf(QStringLiteral("::"));
            qsizetype close = open + 2;
            while ((close = findGift(s, ':', close)) >= 0 &&
                   !(close + 1 < s.size() && s.at(close + 1) == ':'))
                ++close;
            if (close >= 0) pos = close + 2;
        }
        const qsizetype open = findGift(s, '{', pos);
        const qsizetype close = open >= 0 ? findGift(s, '}', open) : -1;
        if (open < 0 || close < 0) {
            out.notes.push_back(
                {c.line, u8("не вопрос GIFT (нет ответов в фигурных скобках {…}), пропущен"),
                 false});
            continue;
        }
        const QString before = s.mid(pos, open - pos), after = s.mid(close + 1);
        const QString body = s.mid(open + 1, close - open - 1);
        const QString trimmedBody = body.trimmed();
        auto skip = [&](const char* what) {
            out.notes.push_back(
                {c.line,
                 u8("вопрос другого типа (%1) пропущен: в банк идут только вопросы с "
                    "выбором ответа")
                     .arg(u8(what)),
                 false});
        };
        if (trimmedBody.isEmpty()) {
            skip("эссе");
            continue;
        }
        static const QRegularExpression truth(QStringLiteral("^(T|F|TRUE|FALSE)(\\s*#.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
        if (truth.match(trimmedBody).hasMatch()) {
            skip("верно/неверно");
            continue;
        }
        if (trimmedBody.startsWith('#')) {
            skip("числовой ответ");
            continue;
        }
        // The answers: each begins at an unescaped "=" or "~".
        struct Token {
            bool right;
            qsizetype at; // offset in s of the text
            QString raw;
        };
        std::vector<Token> tokens;
        for (qsizetype i = open + 1; i < close; ++i) {
            const QChar ch = s.at(i);
            if (ch == '\\') {
                if (!tokens.empty()) tokens.back().raw += s.mid(i, 2);
                ++i;
                continue;
            }
            if (ch == '=' || ch == '~') {
                tokens.push_back({ch == '=', i + 1, QString()});
                continue;
            }
            if (!tokens.empty()) tokens.back().raw += ch;
        }
        bool matching = false;
        int rights = 0, wrongs = 0;
        for (Token& t : tokens) {
            if (t.raw.contains(QStringLiteral("->"))) matching = true;
            const qsizetype feedback = findGift(t.raw, '#');
            if (feedback >= 0) t.raw.truncate(feedback);
            static const QRegularExpression weight(QStringLiteral("^\\s*%(-?[0-9.]+)%"));
            if (const auto w = weight.match(t.raw); w.hasMatch()) {
                if (w.captured(1).toDouble() >= 100) t.right = true;
                t.at += w.capturedLength(0);
                t.raw.remove(0, w.capturedLength(0));
            }
            (t.right ? rights : wrongs) += 1;
        }
        if (matching) {
            skip("на соответствие");
            continue;
        }
        if (wrongs == 0) {
            skip("короткий ответ");
            continue;
        }
        Question q;
        QString text = before.trimmed();
        if (!after.trimmed().isEmpty()) text += QStringLiteral(" _____ ") + after.trimmed();
        qsizetype lead = 0;
        while (lead < before.size() && before.at(lead).isSpace())
            ++lead;
        const auto [tl, tc] = placeOf(c, pos + lead);
        q.text = clean(unescapeGift(stripFormat(text)).simplified(), tl, tc);
        if (rights != 1) {
            out.notes.push_back({c.line,
                                 rights == 0 ? u8("у вопроса нет верного ответа (=…)")
                                             : u8("у вопроса %1 верных ответа, а в банке верный "
                                                  "ответ один")
                                                   .arg(rights),
                                 true});
            continue;
        }
        for (const Token& t : tokens) {
            qsizetype blanks = 0;
            while (blanks < t.raw.size() && t.raw.at(blanks).isSpace())
                ++blanks;
            const auto [al, ac] = placeOf(c, t.at + blanks);
            Sourced a = clean(unescapeGift(stripFormat(t.raw)).simplified(), al, ac);
            if (t.right)
                q.answers.insert(q.answers.begin(), a);
            else
                q.answers.push_back(a);
        }
        out.questions.push_back(q);
    }
    return out;
}

void CheckBankLimits(Parsed& parsed) {
    int n = 0;
    for (const Question& q : parsed.questions) {
        ++n;
        const auto answers = static_cast<long>(q.answers.size());
        if (q.text.text.isEmpty())
            parsed.notes.push_back({q.text.line, u8("пустой текст вопроса"), true});
        if (answers < 2 || answers > 4)
            parsed.notes.push_back({q.text.line,
                                    u8("у вопроса %1, а в окне места для 2, 3 или 4 ответов")
                                        .arg(Plural(answers, "ответ", "ответа", "ответов")),
                                    true});
        for (const Sourced& a : q.answers)
            if (a.text.isEmpty()) parsed.notes.push_back({a.line, u8("пустой ответ"), true});
        if (n == 100)
            parsed.notes.push_back(
                {q.text.line,
                 u8("это сотый вопрос, а в банке их может быть не больше 99: разделите файл на "
                    "два"),
                 true});
    }
    if (parsed.questions.empty())
        parsed.notes.push_back({0, u8("во входном файле не найдено ни одного вопроса"), true});
}

namespace {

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

QString FromBankText(const QString& shown) {
    QString t = shown;
    t.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return t;
}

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

QString escapeGift(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (QStringLiteral("~=#{}:\\").contains(c)) out += '\\';
        out += c;
    }
    return out;
}

} // namespace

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
