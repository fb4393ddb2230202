// SPDX-License-Identifier: GPL-3.0-or-later
// Banks made from what teachers have: the parsers on small inputs, and
// viktoriks-make run as teachers run it, on real files.

#include "bank_text.h"
#include "kit/formats.h"
#include "kit/json.h"
#include "platform/runtime/licence.h"
#include "platform/runtime/text.h"
#include "quiz/bank.h"
#include "tempdir.h"
#include "tool_run.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using namespace kit;

// Texts in failure messages as text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Literals here are UTF-8 bytes. Decoding them explicitly lets Cyrillic expectations be compared
// with the parsers' QStrings character by character.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// "question | right | wrong | ..." for each question.
QStringList summary(const Parsed& parsed) {
    // Answers are joined in the order the parser stored them, so a comparison with this list also
    // checks that the right answer was moved to the front. Q with answers a and b gives "Q | a |
    // b".
    QStringList out;
    for (const Question& q : parsed.questions) {
        QStringList parts{q.text.text};
        for (const Sourced& a : q.answers)
            parts << a.text;
        out << parts.join(" | ");
    }
    return out;
}

// "line: message" of each note.
QStringList notes(const Parsed& parsed, bool refused) {
    // The flag picks one of two kinds of note: refused ones, which go with input the bank cannot
    // take, and the others, which report a question skipped or a text changed. Tests ask for one
    // kind and often check that the other list is empty. The number in front is the line in the
    // input.
    QStringList out;
    for (const Note& n : parsed.notes)
        if (n.refused == refused) out << QString::number(n.line) + ": " + n.message;
    return out;
}

bool anyContains(const QStringList& list, const QString& part) {
    // Looks for a part of a note, so that a test can give the line and the start of the reason
    // without the whole sentence.
    for (const QString& s : list)
        if (s.contains(part)) return true;
    return false;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps CR LF as two bytes on Windows too, which the byte-for-byte comparisons
    // below depend on. A file that cannot be opened reads as an empty string.
    std::ifstream in(PathOf(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ToolRun run(const char* tool, const TempDir& dir, const std::vector<std::string>& args) {
    // The test's own folder goes along with the arguments, so tests name their files relative to
    // it and find the output there.
    return RunTool(tool, dir.Path().string(), args);
}

// The bank as the program's loader reads it: "question | answer | ..." lines.
QStringList loaded(const std::string& file) {
    TestBank bank;
    QStringList out;
    try {
        ReadTests(bank, file);
        // Questions and answers are both counted from 1 in the loader's arrays, hence the starting
        // values and the inclusive ends.
        for (int i = 1; i <= bank.QuestionCount; ++i) {
            QStringList parts{vcl::FromAnsi(bank.Tests[i].Question)};
            // Only a Count of 3 or 4 is taken as it stands; every other value is shown as two
            // answers.
            for (int k = 1; k <= (bank.Tests[i].Count == 3   ? 3
                                  : bank.Tests[i].Count == 4 ? 4
                                                             : 2);
                 ++k)
                parts << vcl::FromAnsi(bank.Tests[i].Answer[k]);
            out << parts.join(" | ");
        }
    } catch (const std::exception& e) {
        // A bank that does not load becomes a line starting with "error: ", so a comparison with
        // the expected questions fails and shows the loader's own reason.
        out << QString::fromUtf8("error: ") + vcl::FromAnsi(e.what());
    }
    // Reached after a normal read and after a caught exception alike, so the bank is cleared on
    // both paths.
    ClearTests(bank);
    return out;
}

} // namespace

namespace {

// Each byte of `ansi` as the program's own decoding makes it, in UTF-8 and
// escaped for JSON where JSON asks.
void expectConvertedByteForByte(const std::string& ansi, const std::string& what) {
    // The expected results are built one byte at a time, then compared with the converters' result
    // for the whole string. This works because Windows-1251 has one byte for a character: no
    // byte's meaning depends on its neighbours, so a difference can only come from how the
    // converters walk through the string.
    std::string utf8, json = "\"";
    for (const char c : ansi) {
        // The view has an explicit length of 1, so a zero byte is decoded like the others instead
        // of ending the text.
        const QString one = vcl::FromAnsi(std::string_view(&c, 1));
        utf8 += one.toUtf8().toStdString();
        const std::string quoted = JsonString(one);
        // JsonString puts quotes around each piece. They come off here, and one pair goes around
        // the whole string instead.
        json += quoted.substr(1, quoted.size() - 2);
    }
    json += '"';
    EXPECT_EQ(AnsiToUtf8(ansi), utf8) << what;
    EXPECT_EQ(JsonAnsi(ansi), json) << what;
}

} // namespace

TEST(MakeFormats, Cp1251TextsBecomeUtf8AndJsonByteForByte) {
    // Every pair of bytes and every byte alone, at every place of the
    // converter's steps.
    std::string all;
    // The second byte goes from 0 to 255 in steps of 5, which is 52 values for each of the 256
    // first bytes: 13,312 pairs, or 26,624 bytes.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; b += 5) {
            all += static_cast<char>(a);
            all += static_cast<char>(b);
        }
    // The steps of 5 leave gaps in the second place, so here the bytes also follow one another in
    // rising order, each standing once between its direct neighbours.
    for (int a = 0; a < 256; ++a)
        all += static_cast<char>(a);
    expectConvertedByteForByte(all, "all pairs");
    // Short texts, which end before a whole step.
    for (const std::size_t n : {0, 1, 2, 3, 5, 7})
        expectConvertedByteForByte(all.substr(3, n), "short " + std::to_string(n));
    // Runs of letters and signs, which go many at a time, broken by one byte
    // of another kind (or an escaped sign, or one at the edge of a kind) at
    // every place of a step.
    std::string run;
    // Every third byte comes from 0x20 to 0x7F, the other two from 0xC0 to 0xFF, the Russian
    // letters without Ё. For i = 0, 1, 2, 3 the bytes are 0x20, 0xC7, 0xCE, 0x2F. One-byte and
    // two-byte UTF-8 results are thus mixed within any few bytes.
    for (int i = 0; i < 64; ++i)
        run += static_cast<char>(i % 3 ? 0xC0 + (i * 7) % 64 : 0x20 + (i * 5) % 96);
    // The list sits on the borders between kinds: 0x1F and 0x20 around the end of the control
    // codes, 0x7F and 0x80 around the end of ASCII, 0xBF and 0xC0 before the letter А. At 0xEF and
    // 0xF0 (п and р) the first UTF-8 byte changes from D0 to D1. 0xB9 (№) needs three bytes in
    // UTF-8, and 0x98 has no character in the code page.
    for (const int breaker : {0x00, 0x09, 0x0A, 0x1F, 0x20, 0x22, 0x5C, 0x7F, 0x80, 0x98, 0xA8,
                              0xB9, 0xBF, 0xC0, 0xEF, 0xF0, 0xFF})
        for (std::size_t at = 0; at < 40; ++at) {
            // A fresh copy for each place, so exactly one position is overwritten. With places 0
            // to 39 of 64, at least 24 bytes follow the breaker, and the converter has to find its
            // way back into the run.
            std::string broken = run;
            broken[at] = static_cast<char>(breaker);
            expectConvertedByteForByte(broken, "byte " + std::to_string(breaker) + " at " +
                                                   std::to_string(at));
        }
}

TEST(MakeFormats, InputsBecomeQuestionsWithTheRightAnswerFirst) {
    // The parser is a field of the row, so the three formats go through the same checks. In the
    // Aiken row the key is B: Париж moves to the front, while Лион and Ницца keep their order
    // behind it. In the last GIFT row the braces stand inside the sentence, and the gap they leave
    // is shown as five underscores.
    const struct {
        const char* name;
        Parsed (*parse)(const QString&);
        const char* input;
        QStringList questions;
    } cases[] = {
        // clang-format off
        {"text as the bank writes it", ParseText, "2\r\nСнег?\r\n2\r\nБелый\r\nЧёрный\r\n\r\nДни?\r\n2\r\nСемь\r\nПять\r\n", {u("Снег? | Белый | Чёрный"), u("Дни? | Семь | Пять")}},
        {"text without counts, blanks and LF", ParseText, "\n\n  Снег?  \n Белый \nЧёрный\n\n\n\nДни?\n  3 \nСемь\nПять\nШесть", {u("Снег? | Белый | Чёрный"), u("Дни? | Семь | Пять | Шесть")}},
        {"aiken", ParseAiken, "Столица?\nA. Лион\nB) Париж\nC. Ницца\nANSWER: B\n\nДва плюс два?\nA) 4\nB) 5\nANSWER: A\n", {u("Столица? | Париж | Лион | Ницца"), u("Два плюс два? | 4 | 5")}},
        {"gift", ParseGift, "// comment\n::T1:: Столица? {~Лион =Париж ~Ницца}\n\nКит \\= рыба? {\n  =Нет #верно\n  ~Да\n}\n", {u("Столица? | Париж | Лион | Ницца"), u("Кит = рыба? | Нет | Да")}},
        {"gift with weights and a blank to fill", ParseGift, "Москва {~%0%Киев =%100%Россия ~Франция} столица.\n", {u("Москва _____ столица. | Россия | Киев | Франция")}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed = c.parse(u(c.input));
        // Comes after parsing and before the notes are read, because this is the step that adds
        // the notes on what a bank cannot hold. The empty list of refused notes below would mean
        // less without it.
        CheckBankLimits(parsed);
        EXPECT_EQ(summary(parsed), c.questions);
        EXPECT_EQ(notes(parsed, true), QStringList());
    }
}

// Answers may be numbers: a number after the question is its count only when
// it names the lines that follow.
TEST(MakeFormats, TextNumbersAfterTheQuestion) {
    // Three cases in one text. After "2 × 2?" the 4 is followed by one line, not four, so it is an
    // answer. After Q the 3 is followed by two lines, so it is an answer too. After R the 2 is
    // followed by exactly two lines, so it is the count and is left out.
    Parsed parsed = ParseText(u("2 × 2?\n4\n5\n\nQ\n3\na\nb\n\nR\n2\nx\ny\n"));
    CheckBankLimits(parsed);
    EXPECT_EQ(summary(parsed),
              (QStringList{u("2 × 2? | 4 | 5"), u("Q | 3 | a | b"), u("R | x | y")}));
    EXPECT_EQ(notes(parsed, true), QStringList());
    const QStringList noted = notes(parsed, false);
    // ASSERT and not EXPECT, because the next check indexes the list and must not run on an empty
    // one.
    ASSERT_EQ(noted.size(), 1);
    EXPECT_TRUE(
        noted[0].startsWith(u("6: «3» взято как ответ: после этой строки 2 строки, а не 3")))
        << noted[0].toStdString();
}

TEST(MakeFormats, GiftSkipsOtherQuestionTypesNamingTheLine) {
    Parsed parsed = ParseGift(u("::1:: Земля круглая {T}\n"
                                "\n"
                                "Автор «Муму»? {=Тургенев =И. С. Тургенев}\n"
                                "\n"
                                "Сколько? {#3:1}\n"
                                "\n"
                                "Пары {=кот -> мяу =пёс -> гав ~x}\n"
                                "\n"
                                "Напишите эссе {}\n"
                                "\n"
                                "Цвет снега? {=белый ~чёрный}\n"));
    CheckBankLimits(parsed);
    EXPECT_EQ(summary(parsed), QStringList{u("Цвет снега? | белый | чёрный")});
    // Other question types are reported as plain notes, not refused ones, since the rest of the
    // file can still be used.
    const QStringList skipped = notes(parsed, false);
    ASSERT_EQ(skipped.size(), 5) << skipped.join('\n').toStdString();
    EXPECT_TRUE(skipped[0].startsWith("1: ") && skipped[0].contains(u("верно/неверно")));
    EXPECT_TRUE(skipped[1].startsWith("3: ") && skipped[1].contains(u("короткий ответ")));
    EXPECT_TRUE(skipped[2].startsWith("5: ") && skipped[2].contains(u("числовой")));
    EXPECT_TRUE(skipped[3].startsWith("7: ") && skipped[3].contains(u("соответствие")));
    EXPECT_TRUE(skipped[4].startsWith("9: ") && skipped[4].contains(u("эссе")));
}

// Typed text with a question the bank cannot hold is refused, with its line;
// Moodle's files lose that question alone, with a note naming it.
TEST(MakeFormats, QuestionsThatCannotBeBankQuestions) {
    std::string hundred;
    for (int i = 1; i <= 100; ++i)
        hundred += "Q" + std::to_string(i) + "\n2\na\nb\n\n";
    const struct {
        const char* name;
        Parsed (*parse)(const QString&);
        // Passed on to CheckBankLimits. When true, a question that does not fit is dropped with a
        // plain note; when false it stays in the list and the note is a refused one.
        bool skip;
        // A QString here, unlike in the other tables, because the row with a hundred questions is
        // built at run time.
        QString input;
        const char* note; // "line: part of the reason"
        // Questions left after the check. Typed text keeps all it had, even the bad one (100 of
        // 100), while the Aiken and GIFT rows lose the bad question and keep the one good one
        // beside it.
        int kept;
    } cases[] = {
        // clang-format off
        {"five answers", ParseText, false, u("Q\na\nb\nc\nd\ne\n"), "1: у вопроса 5 ответов", 1},
        {"one answer", ParseText, false, u("Q1\na\nb\n\nQ2\nx\n"), "5: у вопроса 1 ответ", 2},
        {"a hundred questions", ParseText, false, QString::fromStdString(hundred), "496: это сотый вопрос", 100},
        {"aiken key not among the answers", ParseAiken, true, u("Q\nA. a\nB. b\nANSWER: D\n\nR\nA. x\nB. y\nANSWER: B\n"), "1: «Q» пропущен: в строке 4 указан ответ D", 1},
        {"aiken without a key", ParseAiken, true, u("Q\nA. a\nB. b\n\nQ2\nA. a\nB. b\nANSWER: A\n"), "1: «Q» пропущен: после ответов нет строки «ANSWER", 1},
        {"aiken with five answers", ParseAiken, true, u("Q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: A\n\nR\nA. x\nB. y\nANSWER: B\n"), "1: «Q» пропущен: у вопроса 5 ответов", 1},
        {"gift without a right answer", ParseGift, true, u("::Т1:: Q {~a ~b}\n\nR {=x ~y}\n"), "1: «Т1» пропущен: у вопроса нет верного ответа", 1},
        {"gift with two right answers", ParseGift, true, u("\nQ {=a =b ~c}\n\nR {=x ~y}\n"), "2: «Q» пропущен: у вопроса 2 верных ответа", 1},
        {"gift multiple response", ParseGift, true, u("::Флаг:: Цвета? {~%50%yellow ~%50%off-beige ~%-100%red}\n\nR {=x ~y}\n"), "1: «Флаг» пропущен: у вопроса несколько верных ответов", 1},
        {"gift weights without full credit", ParseGift, true, u("::Т:: Q {~%50%a ~b}\n\nR {=x ~y}\n"), "1: «Т» пропущен: ни один ответ не даёт полного балла", 1},
        {"gift with one answer", ParseGift, true, u("Q {=a ~%0%}\n\nR {=x ~y}\n"), "1: «Q» пропущен: пустой ответ", 1},
        {"gift with five answers", ParseGift, true, u("::Пять:: Q {=a ~b ~c ~d ~e}\n\nR {=x ~y}\n"), "1: «Пять» пропущен: у вопроса 5 ответов", 1},
        {"gift description", ParseGift, true, u("::Д:: Про реки.\n\nR {=x ~y}\n"), "1: «Д» пропущен: нет ответов в фигурных скобках", 1},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed = c.parse(c.input);
        CheckBankLimits(parsed, c.skip);
        // The kind of note follows from the mode: plain notes when questions are skipped, refused
        // ones when they are not.
        const QStringList found = notes(parsed, !c.skip);
        EXPECT_TRUE(anyContains(found, u(c.note))) << found.join('\n').toStdString();
        // In skip mode no refused note may be left over, or the whole file would count as refused
        // for the sake of one question.
        if (c.skip) {
            EXPECT_EQ(notes(parsed, true), QStringList());
        }
        EXPECT_EQ(static_cast<int>(parsed.questions.size()), c.kept);
    }
}

// Text as Moodle's editor writes it becomes what a pupil should read.
TEST(MakeFormats, MoodleTextsBecomeWhatAPupilReads) {
    // The mark in brackets decides how a text is read, and the answers follow the mark of their
    // question. With [html] tags and entities are resolved; with [plain], with [moodle] or without
    // a mark they stay as typed. Signs such as = and : inside tags carry a backslash because GIFT
    // gives them a meaning of its own. References that name no character, such as &#0; or the
    // surrogate &#xD800;, also stay as typed. The # of &#8212; does not begin feedback, but the
    // one before верно does.
    const struct {
        const char* gift;
        const char* shown; // "question | answer | ..."
    } cases[] = {
        // clang-format off
        {"[html]<p dir\\=\"ltr\" style\\=\"text-align\\: left;\">Река?</p>{=<p>Волга</p> ~<p dir\\=\"ltr\">Обь с Иртышом</p>}", "Река? | Волга | Обь с Иртышом"},
        {"[html]Какая река<br>самая длинная?<br/>Ответ:{=Нил ~<b>Амазонка</b>}", "Какая река самая длинная? Ответ: | Нил | Амазонка"},
        {"[html]<ul><li>один</li><li>два</li></ul>{=a ~b}", "один два | a | b"},
        {"[html]в&nbsp;мире &mdash; &laquo;да&raquo; &#8212; &#x2014; &amp; &lt;b&gt;{=a ~b}", "в мире — «да» — — & <b> | a | b"},
        {"[html]Точка &unknown; и &#0; и &#xD800;{=a ~b}", "Точка &unknown; и &#0; и &#xD800; | a | b"},
        {"[markdown]**Самая** _длинная_ `река` *мира*?{=__Нил__ ~snake_case}", "Самая длинная река мира? | Нил | snake_case"},
        {"[moodle]Что значит &amp; в <b>R&D</b>?{=<и> ~или}", "Что значит &amp; в <b>R&D</b>? | <и> | или"},
        {"[plain]<p>как набрано</p>{=&nbsp; ~b}", "<p>как набрано</p> | &nbsp; | b"},
        {"Без пометки &mdash; как набрано {=a ~b}", "Без пометки &mdash; как набрано | a | b"},
        {"[html]Тире&#8212;без обратной связи{=a&#8212;b#верно ~c}", "Тире—без обратной связи | a—b | c"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gift);
        // CheckBankLimits is left out here on purpose of scope: the expected texts come from the
        // parser alone.
        Parsed parsed = ParseGift(u(c.gift));
        EXPECT_EQ(summary(parsed), QStringList{u(c.shown)});
        // Resolving markup loses nothing a pupil would read, so it must not raise a note.
        EXPECT_EQ(notes(parsed, false), QStringList());
    }
}

// What the bank cannot show is named: pictures and partial credit.
TEST(MakeFormats, PicturesAndPartialCreditGetANote) {
    const struct {
        const char* gift;
        const char* note;
    } cases[] = {
        // clang-format off
        {"::Карта::[html]<p>Материк?</p><img src\\=\"@@PLUGINFILE@@/map.png\">{=a ~b}", "1: «Карта»: в вопросе была картинка, в окне её не будет"},
        {"::Карта:: Материк? @@PLUGINFILE@@/map.png {=a ~b}", "1: «Карта»: в вопросе была картинка"},
        {"::М::[markdown]Материк? ![карта](map.png){=a ~b}", "1: «М»: в вопросе была картинка"},
        {"::Флаг::[html]Флаг?{\n=<img src\\=\"a.png\">Россия\n~Франция}", "2: «Флаг»: в ответе «Россия» была картинка"},
        {"::Столица:: Столица?{\n=Москва\n~%50%Петербург#почти\n~Казань}", "3: «Столица»: ответ «Петербург» давал 50% балла, а в банке он будет неверным"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gift);
        Parsed parsed = ParseGift(u(c.gift));
        // Unlike the skipped questions above, these stay in the list; the note only tells what
        // changed.
        EXPECT_EQ(parsed.questions.size(), 1);
        const QStringList noted = notes(parsed, false);
        ASSERT_EQ(noted.size(), 1) << noted.join('\n').toStdString();
        // Compares the beginning only, as a message may go on with further advice.
        EXPECT_TRUE(noted.front().startsWith(u(c.note))) << noted.front().toStdString();
    }
}

TEST(MakeFormats, BankBytesAreWindows1251WithCrLfAndDoubledAmpersands) {
    // Typed text is not a bank, so its ampersands are literal and each is doubled: the one in
    // "Rock & roll?" becomes two, and the two in the first answer become four.
    Parsed parsed = ParseText(u("Rock & roll?\nДа && нет\nНет\n"));
    std::vector<Note> problems;
    // The bank's layout in full: the number of questions, then for each question its text, the
    // number of answers, the answers and an empty line. The count of 2 is written even though the
    // input had none.
    EXPECT_EQ(WriteBank(parsed.questions, &problems), "1\r\nRock && roll?\r\n2\r\n" +
                                                          vcl::Ansi("Да &&&& нет") + "\r\n" +
                                                          vcl::Ansi("Нет") + "\r\n\r\n");
    EXPECT_TRUE(problems.empty());
}

TEST(MakeFormats, CharactersTheCodePageLacksAreListedWithLineAndColumn) {
    Parsed parsed = ParseText(u("1\nСколько будет 2 × 2?\n  4 − 0\n5\n"));
    std::vector<Note> problems;
    // Only the list of problems matters here, so the returned bytes are dropped.
    WriteBank(parsed.questions, &problems);
    QStringList listed;
    for (const Note& n : problems)
        listed << QString::number(n.line) + ": " + n.message;
    EXPECT_EQ(listed,
              (QStringList{u("2: столбец 17: знака U+00D7 «×» нет в кодировке Windows-1251"),
                           u("3: столбец 5: знака U+2212 «−» нет в кодировке Windows-1251")}));
}

TEST(Make, WritesABankTheLoaderReadsAsMeant) {
    TempDir dir;
    // The first question comes without a count and the second with one, so both ways of typing go
    // through the tool in one file.
    dir.Write("in.txt", "Rock & roll?\nYes\nNo\n\n\xD0\xA1\xD0\xBD\xD0\xB5\xD0\xB3?\n2\n"
                        "\xD0\x91\xD0\xB5\xD0\xBB\xD1\x8B\xD0\xB9\nNo\n");
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The loader gives back the doubled ampersand as stored, so the first line shows "&&".
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              (QStringList{u("Rock && roll? | Yes | No"), u("Снег? | Белый | No")}));
    // The first 18 bytes: 3 for the count with its CR LF, 13 for the question, 2 for its CR LF.
    // They also show that no byte-order mark stands in front.
    EXPECT_EQ(readFile(dir / "Tests.dat").substr(0, 18), "2\r\nRock && roll?\r\n");
    // Nothing but the input and the bank is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(Make, NeverOverwritesWithoutForce) {
    TempDir dir;
    dir.Write("in.txt", "Q\na\nb\n");
    dir.Write("Tests.dat", "old");
    // Without -o the output is Tests.dat in the same folder, which is already there.
    ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    // The refusal has to come before anything is written, so the old content is still whole.
    EXPECT_EQ(readFile(dir / "Tests.dat"), "old");
    r = run(VIKTORIKS_MAKE, dir, {"--force", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "Tests.dat"), "1\r\nQ\r\n2\r\na\r\nb\r\n\r\n");
    EXPECT_EQ(readFile(dir / "Tests.dat.bak"), "old");
    // One backup: the next --force replaces it.
    dir.Write("in.txt", "R\nx\ny\n");
    r = run(VIKTORIKS_MAKE, dir, {"--force", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first backup, "old", is gone: the .bak now holds the bank that the previous run wrote.
    EXPECT_EQ(readFile(dir / "Tests.dat.bak"), "1\r\nQ\r\n2\r\na\r\nb\r\n\r\n");
}

// Converting a file in place keeps it as NAME.bak; a file that already reads
// as a bank keeps its "&&" and blanks, whatever its encoding and line ends.
TEST(Make, BankShapedInputIsConvertedAsABank) {
    // The bank states two questions and a count for each, and the first question has blanks at
    // both ends. Plain typed text would lose those blanks and have its "&&" doubled again, so the
    // result shows which way the file was read.
    const std::string typed = "2\n  R&&D \n2\nДа\nНет\n\nRock & roll?\n3\nx\ny\nz\n";
    const QString text = u(typed.c_str());
    // Encodes the same text as UTF-16 in either byte order, with or without a mark, so the rows
    // differ in nothing but bytes.
    auto utf16 = [&text](bool big, bool mark) {
        QByteArray out;
        if (mark) out += big ? "\xFE\xFF" : "\xFF\xFE";
        // Works on a copy, since replace changes the string in place and the original is shared by
        // the calls. Within this lambda the name hides the crlf function that the table below
        // calls.
        const QString crlf = QString(text).replace('\n', QStringLiteral("\r\n"));
        for (QChar c : crlf) {
            // Each 16-bit unit is split in two. Д, U+0414, goes out as 14 04 in little-endian
            // order and as 04 14 in big-endian order.
            const char hi = static_cast<char>(c.unicode() >> 8),
                       lo = static_cast<char>(c.unicode() & 0xFF);
            out.append(big ? hi : lo).append(big ? lo : hi);
        }
        return out.toStdString();
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
    } cases[] = {
        {"UTF-8, LF", typed, "UTF-8"},
        {"UTF-8 with a mark, CR LF", "\xEF\xBB\xBF" + crlf({"1", "R&&D", "2", "a", "b", ""}),
         "UTF-8 (с меткой BOM)"},
        {"UTF-16LE with a mark", utf16(false, true), "UTF-16LE с меткой BOM"},
        {"UTF-16LE", utf16(false, false), "UTF-16LE"},
        {"UTF-16BE with a mark", utf16(true, true), "UTF-16BE с меткой BOM"},
        {"UTF-16BE", utf16(true, false), "UTF-16BE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("amp.dat", c.bytes);
        // Input and output are the same file, so --force is needed and the original has to survive
        // as the backup.
        const ToolRun r = run(VIKTORIKS_MAKE, dir, {"amp.dat", "-o", "amp.dat", "--force"});
        EXPECT_NE(r.out.find(std::string("вход: банк вопросов, ") + c.encoding), std::string::npos)
            << r.out << r.err;
        EXPECT_EQ(readFile(dir / "amp.dat.bak"), c.bytes);
        const QStringList bank = loaded(dir / "amp.dat");
        // Guards the call to front() below, which is not allowed on an empty list.
        ASSERT_FALSE(bank.isEmpty());
        // The row with CR LF is the only one with a single question. In the expected text of the
        // others, one of the two blanks after "R&&D" belongs to the question and the other to the
        // separator.
        EXPECT_EQ(bank.front(), bank.size() == 1 ? u("R&&D | a | b") : u("  R&&D  | Да | Нет"));
        if (bank.size() == 2) {
            // The lone "&" would underline the next letter: it is doubled, and said so.
            EXPECT_EQ(bank[1], u("Rock && roll? | x | y | z"));
            EXPECT_EQ(r.status, 3);
            EXPECT_NE(r.err.find("строка 7: знак «&» записан как «&&»"), std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
}

// An Aiken file with questions the bank cannot hold: those are skipped with
// their line and reason, the rest written.
TEST(Make, AikenFileConverts) {
    TempDir dir;
    // The file is copied into the test's folder because the tool writes its bank there, away from
    // the shared test data.
    std::filesystem::copy_file(KIT_DATA "/questions.aiken.txt", dir / "q.txt");
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--from", "aiken", "q.txt"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              (QStringList{u("Какая река самая длинная в Европе? | Волга | Дунай | Днепр"),
                           u("Какой океан самый большой? | Тихий | Атлантический | Индийский | "
                             "Северный Ледовитый"),
                           u("Где находится Эверест? | В Гималаях | В Андах")}));
    for (const char* note :
         {"строка 14: «Столица Австралии?» пропущен: в строке 17 указан ответ E",
          "строка 19: «Сколько материков на Земле?» пропущен: после ответов нет строки",
          "строка 24: «Какое море самое солёное?» пропущен: у вопроса 5 ответов"})
        EXPECT_NE(r.err.find(note), std::string::npos) << note << "\n" << r.err;
}

// A bank that is not Windows-1251 goes to Moodle as what it is, and is said to be.
TEST(Make, ToMoodleFromABankInAnotherEncoding) {
    TempDir dir;
    // The bank has "R&&D", a single ampersand in the bank's own writing, so the GIFT text below
    // has "R&D" again.
    dir.Write("utf8.dat", u("1\r\nСнег?\r\n2\r\nБелый\r\nR&&D\r\n\r\n").toUtf8().toStdString());
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--to", "gift", "utf8.dat"});
    // The wrong encoding is only a remark on standard error. Nothing in the questions changed, so
    // the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("сохранён в кодировке UTF-8, а не в Windows-1251"), std::string::npos)
        << r.err;
    // Without -o the GIFT text goes to standard output. The right answer, first in the bank, gets
    // "=" and the other gets "~".
    EXPECT_EQ(r.out, u("::1:: Снег? {\n  =Белый\n  ~R&D\n}\n\n").toStdString());
}

// The exit status says what was written: 0 all, 3 with questions skipped or
// changed, 1 nothing (the reason with its line).
TEST(Make, ExitStatusSaysWhatWasWritten) {
    // An unclosed brace refuses the whole file, even though Q1 before it is complete. In the last
    // row the 2 is followed by six lines, so it is not the count but an answer, which makes seven
    // answers in the message. Typed text is refused for that, while the Aiken row loses only the
    // question at fault.
    const struct {
        const char* name;
        const char* format;
        const char* input;
        int status;
        const char* said; // on standard error
    } cases[] = {
        // clang-format off
        {"all taken", "gift", "Q1 {=a ~b}\n", 0, ""},
        {"a question skipped", "gift", "Q1 {=a ~b}\n\nQ2 {~a ~b}\n", 3, "строка 3: «Q2» пропущен: у вопроса нет верного ответа"},
        {"partial credit", "gift", "Q1 {=a ~%50%b}\n", 3, "давал 50% балла"},
        {"an unclosed brace", "gift", "Q1 {=a ~b}\n\nQ2 {=a ~b\n\nQ3 {=c ~d}\n", 1, "строка 3: фигурная скобка «{» не закрыта"},
        {"no question at all", "gift", "// only a comment\n", 1, "не найдено ни одного вопроса"},
        {"aiken with a question skipped", "aiken", "Q\nA. a\nB. b\nANSWER: C\n\nR\nA. x\nB. y\nANSWER: A\n", 3, "строка 1: «Q» пропущен"},
        {"typed text with six answers", "text", "Q\n2\na\nb\nc\nd\ne\nf\n", 1, "строка 1: у вопроса 7 ответов"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("in", c.input);
        const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--from", c.format, "in", "-o", "out.dat"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The bank exists for statuses 0 and 3. With status 1 no output file may be left behind,
        // not even an empty one.
        EXPECT_EQ(std::filesystem::exists(dir / "out.dat"), c.status != 1);
    }
}

// A file in the shape of Moodle's GIFT export: every single-answer question
// comes over clean, every other one is skipped with its line and title.
TEST(Make, MoodleExportConverts) {
    TempDir dir;
    std::filesystem::copy_file(KIT_DATA "/moodle-export.gift", dir / "export.gift");
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--from", "gift", "export.gift"});
    // Status 3 although a bank was written, because some questions were skipped and others
    // changed.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              (QStringList{u("Самая длинная река Европы? | Волга | Дунай | Урал"),
                           u("Байкал — самое глубокое озеро в мире? Где оно? | В Сибири | На "
                             "Урале | В Карелии — у границы"),
                           u("Какой материк на карте? | Африка | Австралия"),
                           u("Столица России? | Москва | Санкт-Петербург | Казань"),
                           u("Где течёт Обь с Иртышом? | В Сибири | В Европе"),
                           u("Что значит &&amp; в R&&D? | <и> | или")}));
    // Two of these questions are in the bank all the same: Карта lost only its picture, and
    // Столица only the 50% of one answer. The others named here are missing from it.
    for (const char* note :
         {"строка 23: «Карта»: в вопросе была картинка", "строка 30: «Цвета флага» пропущен",
          "строка 40: «Столица»: ответ «Санкт-Петербург» давал 50% балла",
          "строка 46: «Эссе» пропущен: вопрос другого типа (эссе)",
          "строка 50: «Верно ли» пропущен: вопрос другого типа (верно/неверно)",
          "строка 54: «Площадь» пропущен: вопрос другого типа (числовой ответ)",
          "строка 60: «Пары» пропущен: вопрос другого типа (на соответствие)",
          "строка 68: «Короткий» пропущен: вопрос другого типа (короткий ответ)",
          "строка 75: «Пять ответов» пропущен: у вопроса 5 ответов",
          "строка 85: «Описание» пропущен"})
        EXPECT_NE(r.err.find(note), std::string::npos) << note << "\n" << r.err;
    // The loader accepted the bank above; the checker is a second, separate reader and must find
    // no fault either.
    const ToolRun check = run(VIKTORIKS_CHECK, dir, {"Tests.dat"});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Make, ReplaceMapsTheCommonCharactersAndSaysWhatItChanged) {
    TempDir dir;
    // The curly quotes and the "^" exist in Windows-1251 and have to come through unchanged, while
    // ×, ², ≈, π and − do not exist there.
    dir.Write("in.txt", u("Площадь: 3 × 4 м²?\n“12 м^2” ≈ 12 π\n−12\n").toUtf8().toStdString());
    ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("строка 1, столбец 12: знака U+00D7 «×»"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--replace"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Tests.dat"));

    // A replacement may be longer than what it replaces and may reorder it: "м²" becomes "кв. м".
    // Each change is reported on standard output with its line.
    r = run(VIKTORIKS_MAKE, dir, {"--replace", "in.txt"});
    EXPECT_EQ(r.status, 3) << r.err;
    for (const char* change : {"строка 1: × → x", "строка 1: м² → кв. м", "строка 2: ≈ → ~",
                               "строка 2: π → пи", "строка 3: − → -"})
        EXPECT_NE(r.out.find(change), std::string::npos) << change << "\n" << r.out;
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              QStringList{u("Площадь: 3 x 4 кв. м? | “12 м^2” ~ 12 пи | -12")});
}

// To Moodle and back gives the same bank, for both formats.
TEST(Make, RoundTripThroughAikenAndGift) {
    for (const char* format : {"aiken", "gift"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        std::filesystem::copy_file(DEMO_BANK, dir / "demo.dat");
        // This bank is full of signs that GIFT uses itself: braces, =, ~, #, : and the backslash.
        // Each has to be escaped on the way out and read back as plain text, and the "&&" has to
        // become one ampersand and then two again.
        dir.Write("amp.dat", crlf({"1", "Rock && roll: {a} = ~b #1?", "2", "a\\b", "c:d", ""}));
        for (const char* bank : {"demo.dat", "amp.dat"}) {
            SCOPED_TRACE(bank);
            const std::string moodle = std::string(bank) + "." + format;
            ToolRun r = run(VIKTORIKS_MAKE, dir, {"--to", format, bank, "-o", moodle});
            ASSERT_EQ(r.status, 0) << r.err;
            // Both banks go back into the same back.dat, so the second round would be refused
            // without --force.
            r = run(VIKTORIKS_MAKE, dir, {"--from", format, moodle, "-o", "back.dat", "--force"});
            ASSERT_EQ(r.status, 0) << r.err;
            // Compares what the loader reads rather than the bytes.
            EXPECT_EQ(loaded(dir / "back.dat"), loaded(dir / bank));
            // Two empty lists would be equal as well, so the bank must have given at least one
            // line.
            EXPECT_GE(loaded(dir / bank).size(), 1);
        }
    }
}

// A Moodle export with multiple-choice questions becomes a bank that the
// checker passes.
TEST(Make, GiftExportPassesTheChecker) {
    // The pictures come from the folder of the demo bank and are in place before the checker runs
    // at the end, this time without a file name.
    TempDir dir;
    for (const char* name : {"12.jpg", "Backgrnd.jpg", "Aa.jpg", "Ap.jpg", "ba.jpg", "bp.jpg",
                             "Ca.jpg", "Cp.jpg", "Da.jpg", "Dp.jpg"})
        std::filesystem::copy_file(std::filesystem::path(DEMO_BANK).parent_path() / name,
                                   dir / name);
    dir.Write("export.gift", u("$CATEGORY: $course$/География\n\n"
                               "// вопрос 1\n::Столица::[html]<p>Столица Франции?</p>{\n"
                               "\t=Париж\n\t~Лион#нет\n\t~Марсель\n}\n\n"
                               "::TF:: Земля круглая {TRUE}\n\n"
                               "::Океан:: Самый большой океан? {=Тихий ~Атлантический ~Индийский "
                               "~Северный Ледовитый}\n")
                                 .toUtf8()
                                 .toStdString());
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--from", "gift", "export.gift"});
    // The TF question is skipped, hence 3. The checks below need the bank this run writes, so the
    // test stops here otherwise.
    ASSERT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("строка 10: «TF» пропущен: вопрос другого типа (верно/неверно)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              (QStringList{u("Столица Франции? | Париж | Лион | Марсель"),
                           u("Самый большой океан? | Тихий | Атлантический | Индийский | "
                             "Северный Ледовитый")}));
    const ToolRun check = run(VIKTORIKS_CHECK, dir, {});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Make, WrongCommandLines) {
    TempDir dir;
    // In turn: no arguments, an unknown format to read, an unknown format to write, both
    // directions at once, two inputs and an unknown option.
    const std::vector<std::string> cases[] = {
        {},         {"--from", "word", "x"}, {"--to", "pdf"}, {"--from", "gift", "--to", "aiken"},
        {"a", "b"}, {"--bogus", "x"}};
    for (const auto& args : cases) {
        const ToolRun r = run(VIKTORIKS_MAKE, dir, args);
        // Status 2 is kept for the command line itself, apart from 1, which means that the input
        // was refused. front() must not be called for the row without arguments, hence the test
        // for empty.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.front());
        EXPECT_NE(r.err.find("Использование: viktoriks-make"), std::string::npos) << r.err;
    }
    // Help that was asked for goes to standard output with status 0, while the usage shown for a
    // mistake goes to standard error.
    const ToolRun help = run(VIKTORIKS_MAKE, dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--replace"), std::string::npos);
    EXPECT_EQ(run(VIKTORIKS_MAKE, dir, {"--version"}).out,
              std::string("viktoriks-make ") + VIKTORIKS_VERSION + "\n" + vcl::kLicenceText);
}

TEST(MakeFormats, InputEncodings) {
    // In Windows-1251 the first two letters are D1 ED, and ED cannot follow D1 in UTF-8, so the
    // last row cannot be mistaken for UTF-8 text.
    const std::string utf8 = u("Снег?\r\nБелый\r\n").toUtf8().toStdString();
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
    } cases[] = {
        {"UTF-8", utf8, "UTF-8"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, "UTF-8 (с меткой BOM)"},
        {"Windows-1251", vcl::Ansi("Снег?\r\nБелый\r\n"), "Windows-1251"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString encoding;
        // The text must be the same for all three: the byte-order mark is not part of it, and CR
        // LF stays as it is. The encoding comes back through the second argument.
        EXPECT_EQ(DecodeInput(QByteArray::fromStdString(c.bytes), &encoding),
                  u("Снег?\r\nБелый\r\n"));
        EXPECT_EQ(encoding, u(c.encoding));
    }
}

// The checker's advice for a bank saved the Linux way (UTF-8, a byte-order
// mark, LF line ends) is to write it anew with viktoriks-make: that fixes it.
TEST(Make, RewritingFixesBanksSavedTheWrongWay) {
    // The second question has numbers for answers. Its 3 is followed by exactly three lines, so it
    // is the count, and 7, 5 and 6 are the answers.
    const std::string utf8 =
        u("2\nКакого цвета снег?\n2\nБелого\nЧёрного\n\nДни недели?\n3\n7\n5\n6\n")
            .toUtf8()
            .toStdString();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with LF", utf8},
        {"UTF-8 with a byte-order mark and CR LF",
         "\xEF\xBB\xBF" + crlf({"1", "Q", "2", "a", "b"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("Tests.dat", c.bytes);
        // The checker has to object first, or its approval after the rewrite would prove nothing.
        EXPECT_NE(run(VIKTORIKS_CHECK, dir, {"Tests.dat"}).status, 0);
        // The input is also the default output, so this rewrites Tests.dat in place and needs
        // --force.
        const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--force", "Tests.dat"});
        ASSERT_EQ(r.status, 0) << r.err;
        const ToolRun check = run(VIKTORIKS_CHECK, dir, {"Tests.dat"});
        EXPECT_EQ(check.status, 0) << check.out;
    }
}

namespace {

// The checker's report on a file, as JSON.
QJsonObject checked(const TempDir& dir, const std::string& file) {
    // The exit status is not looked at, because a bank with faults gives one other than 0 and the
    // report is wanted just then. Output that is not JSON gives an empty object.
    const ToolRun r = run(VIKTORIKS_CHECK, dir, {"--json", file});
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// Returns the first problem of that kind, or an empty object if there is none, so callers can use
// isEmpty for both "found" and "gone".
QJsonObject problemOf(const QJsonObject& report, const QString& kind) {
    for (const auto& p : report["problems"].toArray())
        if (p.toObject()["kind"].toString() == kind) return p.toObject();
    return {};
}

// Starts a command line as the teacher types it in the system's shell: sh,
// or cmd.exe on Windows (which takes the line after /s /c as it is).
void typedInShell(QProcess& shell, const QString& command) {
#ifdef _WIN32
    // Native arguments are passed on without Qt's own quoting. With /s, cmd.exe takes off the
    // outer pair of quotes added here and leaves those inside the command alone.
    shell.setProgram(QStringLiteral("cmd.exe"));
    shell.setNativeArguments(QStringLiteral("/d /s /c \"") + command + '"');
#else
    // The command is one argument to sh -c, so the shell itself splits it and handles its quotes,
    // as it would for a typed line.
    shell.setProgram(QStringLiteral("sh"));
    shell.setArguments({QStringLiteral("-c"), command});
#endif
    // Returns without waiting for the command; the caller has to call waitForFinished before it
    // reads the exit code or the output.
    shell.start();
}

} // namespace

// Every command the checker suggests fixes the file it names and nothing
// else: run as written in a folder that also holds a good Tests.dat, it
// leaves that bank byte for byte as it was, keeps the old file as .bak, and
// the checker then finds no such fault.
TEST(Make, TheCheckersAdviceIsSafeToFollow) {
    const std::string utf8 = u("1\r\nСнег?\r\n2\r\nБелый\r\nR&&D\r\n\r\n").toUtf8().toStdString();
    // The UTF-16 row is little-endian: the mark FF FE, then the low byte of each unit before the
    // high one.
    QByteArray utf16{"\xFF\xFE"};
    for (QChar c : u("1\r\nСнег?\r\n2\r\nБелый\r\nЧёрный\r\n\r\n"))
        utf16.append(static_cast<char>(c.unicode() & 0xFF))
            .append(static_cast<char>(c.unicode() >> 8));
    const struct {
        // The name of the checker's problem, used to find the hint before the fix and to see that
        // the problem is gone after it.
        const char* kind;
        // Two names are there for the shell's sake: one has blanks, which the suggested command
        // must quote, and one starts with a dash, which must not be taken for an option.
        const char* file;
        std::string bytes;
    } cases[] = {
        {"utf8", "amp.dat", utf8},
        {"bom", "amp.dat", Bom + crlf({"1", "Q", "2", "a", "b", ""})},
        {"lf", "amp.dat", "2\nQ\n2\na\nb\n\nR\n2\nc\nd\n"},
        {"control", "amp.dat", crlf({"1", "Q\x01", "2", "a", "b", ""})},
        {"utf16", "amp.dat", utf16.toStdString()},
        {"utf8", "имя с пробелом.dat", utf8},
        {"utf8", "./-dash.dat", utf8},
        // Makes a bank of its own: beside a bank it replaces nothing.
        {"moodle", "export.gift", u("::Q:: Снег? {=белый ~чёрный}\n").toUtf8().toStdString()},
        {"moodle", "aiken.txt", "Q?\nA. a\nB. b\nANSWER: A\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.file);
        TempDir dir;
        // The good bank beside the faulty file. A command that falls back on the default output
        // would hit it, and the comparison further down would show that.
        dir.Write("Tests.dat", WorkedExample);
        dir.Write(c.file, c.bytes);
        const QJsonObject problem = problemOf(checked(dir, c.file), u(c.kind));
        ASSERT_FALSE(problem.isEmpty());
        const QString hint = problem["hint"].toString();
        // The hint is a sentence with the command inside it, so the command is cut out from the
        // tool's name onwards.
        const qsizetype at = hint.indexOf(u("viktoriks-make "));
        ASSERT_GE(at, 0) << hint.toStdString();
        // The command as the teacher copies it: up to the closing bracket or full stop.
        QString command = hint.mid(at);
        // The command ends before a blank followed by a bracket, or before a full stop that is the
        // last character of the hint. The dot inside "amp.dat" is not at the end and does not cut
        // the name.
        static const QRegularExpression end(QStringLiteral("( \\(| \\)|\\.$)"));
        command.truncate(command.indexOf(end) < 0 ? command.size() : command.indexOf(end));
        // Only the leading program name is replaced, by the path of the tool under test; the
        // arguments stay as the checker wrote them. cmd.exe needs backslashes in that path.
        command.replace(0, QStringLiteral("viktoriks-make").size(),
                        QDir::toNativeSeparators(QString::fromUtf8(VIKTORIKS_MAKE)));
        QProcess shell;
        // The hint names the file relative to its folder, so the shell has to start there.
        shell.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        typedInShell(shell, command);
        ASSERT_TRUE(shell.waitForFinished(60'000));
        const std::string said = shell.readAllStandardError().toStdString();
        EXPECT_EQ(readFile(dir / "Tests.dat"), WorkedExample);
        // Compared as a std::string, because kind is a char pointer and == on two pointers would
        // compare addresses.
        if (c.kind == std::string("moodle")) {
            // The command for a Moodle file writes to the default Tests.dat without forcing it.
            // With a bank already there it must stop with status 1 and leave both files as they
            // were.
            EXPECT_EQ(shell.exitCode(), 1);
            EXPECT_NE(said.find("уже есть"), std::string::npos) << said;
            EXPECT_EQ(readFile(dir / c.file), c.bytes);
            // In a folder without a bank it makes one.
            std::filesystem::remove(dir / "Tests.dat");
            // The same command and the same QProcess again, with its working directory still set;
            // only the bank in the way has been removed.
            typedInShell(shell, command);
            ASSERT_TRUE(shell.waitForFinished(60'000));
            EXPECT_EQ(loaded(dir / "Tests.dat").size(), 1);
            // The checks below are for a file repaired in place with a backup, which a Moodle file
            // is not.
            continue;
        }
        // Rules out only a refusal: 0 and 3 both mean that a bank was written, with 3 saying that
        // something in it was changed.
        EXPECT_NE(shell.exitCode(), 1) << command.toStdString() << "\n" << said;
        EXPECT_EQ(readFile(dir / (std::string(c.file) + ".bak")), c.bytes);
        EXPECT_TRUE(problemOf(checked(dir, c.file), u(c.kind)).isEmpty());
        // The "lf" row is the one bank here with two questions, so the fix must not have lost the
        // second.
        EXPECT_EQ(loaded(dir / c.file).size(), c.kind == std::string("lf") ? 2 : 1);
    }
}

// viktoriks-make's text input tells a forgotten empty line and an answer too
// many with the checker's own words for the same slip in a bank.
TEST(Make, TextSlipsGetTheCheckersHints) {
    // In the first row Q2 follows the answers of Q1 with no empty line between them. In the second
    // the count says 2 but three answers follow.
    const struct {
        const char* kind;
        std::vector<const char*> lines;
    } cases[] = {
        {"missing-separator", {"2", "Q1", "2", "a", "b", "Q2", "2", "x", "y", ""}},
        {"answers-more", {"2", "Q1", "2", "a", "b", "c", "", "Q2", "2", "x", "y", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        std::string bank;
        for (const char* line : c.lines)
            bank += std::string(line) + "\r\n";
        dir.Write("in.dat", bank);
        // The hint is taken from the checker's report and not written out here, so the test holds
        // the two tools to the same words, whatever the wording is.
        const QString hint = problemOf(checked(dir, "in.dat"), u(c.kind))["hint"].toString();
        // An empty text would be found in any output, so the search below needs a real hint.
        ASSERT_FALSE(hint.isEmpty());
        const ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.dat", "-o", "out.dat"});
        EXPECT_NE(r.err.find(hint.toStdString()), std::string::npos) << hint.toStdString() << "\n"
                                                                     << r.err;
    }
}
