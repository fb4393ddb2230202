// SPDX-License-Identifier: GPL-3.0-or-later
// Banks made from what teachers have: the parsers on small inputs, and
// viktoriks-make run as teachers run it, on real files.

#include "bank_text.h"
#include "kit/formats.h"
#include "kit/json.h"
#include "platform/licence.h"
#include "platform/text.h"
#include "quiz/bank.h"
#include "tempdir.h"
#include "tool_run.h"

#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using namespace kit;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// "question | right | wrong | ..." for each question.
QStringList summary(const Parsed& parsed) {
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
    QStringList out;
    for (const Note& n : parsed.notes)
        if (n.refused == refused) out << QString::number(n.line) + ": " + n.message;
    return out;
}

bool anyContains(const QStringList& list, const QString& part) {
    for (const QString& s : list)
        if (s.contains(part)) return true;
    return false;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ToolRun run(const char* tool, const TempDir& dir, const std::vector<std::string>& args) {
    return RunTool(tool, dir.Path().string(), args);
}

// The bank as the program's loader reads it: "question | answer | ..." lines.
QStringList loaded(const std::string& file) {
    TestBank bank;
    QStringList out;
    try {
        ReadTests(bank, file);
        for (int i = 1; i <= bank.QuestionCount; ++i) {
            QStringList parts{vcl::FromAnsi(bank.Tests[i].Question)};
            for (int k = 1; k <= (bank.Tests[i].Count == 3   ? 3
                                  : bank.Tests[i].Count == 4 ? 4
                                                             : 2);
                 ++k)
                parts << vcl::FromAnsi(bank.Tests[i].Answer[k]);
            out << parts.join(" | ");
        }
    } catch (const std::exception& e) {
        out << QString::fromUtf8("error: ") + vcl::FromAnsi(e.what());
    }
    ClearTests(bank);
    return out;
}

} // namespace

TEST(MakeFormats, Cp1251TextsBecomeUtf8AndJsonByteForByte) {
    // Every pair of bytes and every byte alone, at every place of the
    // converter's steps: each byte must become what the program's own
    // decoding makes of it, escaped for JSON where JSON asks.
    std::string all;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; b += 5) {
            all += static_cast<char>(a);
            all += static_cast<char>(b);
        }
    for (int a = 0; a < 256; ++a)
        all += static_cast<char>(a);
    std::string utf8, json = "\"";
    for (const char c : all) {
        const QString one = vcl::FromAnsi(std::string_view(&c, 1));
        utf8 += one.toUtf8().toStdString();
        const std::string quoted = JsonString(one);
        json += quoted.substr(1, quoted.size() - 2);
    }
    json += '"';
    EXPECT_EQ(AnsiToUtf8(all), utf8);
    EXPECT_EQ(JsonAnsi(all), json);
    // Short texts, which end before a whole step.
    for (const std::size_t n : {0, 1, 2, 3, 5, 7}) {
        const std::string piece = all.substr(3, n);
        std::string expected;
        for (const char c : piece)
            expected += vcl::FromAnsi(std::string_view(&c, 1)).toUtf8().toStdString();
        EXPECT_EQ(AnsiToUtf8(piece), expected) << n;
    }
}

TEST(MakeFormats, InputsBecomeQuestionsWithTheRightAnswerFirst) {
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
        CheckBankLimits(parsed);
        EXPECT_EQ(summary(parsed), c.questions);
        EXPECT_EQ(notes(parsed, true), QStringList());
    }
}

// Answers may be numbers: a number after the question is its count only when
// it names the lines that follow.
TEST(MakeFormats, TextNumbersAfterTheQuestion) {
    Parsed parsed = ParseText(u("2 × 2?\n4\n5\n\nQ\n3\na\nb\n\nR\n2\nx\ny\n"));
    CheckBankLimits(parsed);
    EXPECT_EQ(summary(parsed),
              (QStringList{u("2 × 2? | 4 | 5"), u("Q | 3 | a | b"), u("R | x | y")}));
    EXPECT_EQ(notes(parsed, true), QStringList());
    const QStringList noted = notes(parsed, false);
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
    const QStringList skipped = notes(parsed, false);
    ASSERT_EQ(skipped.size(), 5) << skipped.join('\n').toStdString();
    EXPECT_TRUE(skipped[0].startsWith("1: ") && skipped[0].contains(u("верно/неверно")));
    EXPECT_TRUE(skipped[1].startsWith("3: ") && skipped[1].contains(u("короткий ответ")));
    EXPECT_TRUE(skipped[2].startsWith("5: ") && skipped[2].contains(u("числовой")));
    EXPECT_TRUE(skipped[3].startsWith("7: ") && skipped[3].contains(u("соответствие")));
    EXPECT_TRUE(skipped[4].startsWith("9: ") && skipped[4].contains(u("эссе")));
}

TEST(MakeFormats, QuestionsThatCannotBeBankQuestionsAreRefusedWithTheirLine) {
    std::string hundred;
    for (int i = 1; i <= 100; ++i)
        hundred += "Q" + std::to_string(i) + "\n2\na\nb\n\n";
    const struct {
        const char* name;
        Parsed (*parse)(const QString&);
        QString input;
        const char* refusal; // "line: part of the reason"
    } cases[] = {
        // clang-format off
        {"five answers", ParseText, u("Q\na\nb\nc\nd\ne\n"), "1: у вопроса 5 ответов"},
        {"one answer", ParseText, u("Q1\na\nb\n\nQ2\nx\n"), "5: у вопроса 1 ответ"},

        {"aiken key not among the answers", ParseAiken, u("Q\nA. a\nB. b\nANSWER: D\n"), "4: в строке ANSWER указан ответ D"},
        {"aiken without a key", ParseAiken, u("Q\nA. a\nB. b\n\nQ2\nA. a\nB. b\nANSWER: A\n"), "1: у вопроса нет строки «ANSWER"},
        {"gift without a right answer", ParseGift, u("Q {~a ~b}\n"), "1: у вопроса нет верного ответа"},
        {"gift with two right answers", ParseGift, u("\nQ {=a =b ~c}\n"), "2: у вопроса 2 верных ответа"},
        {"a hundred questions", ParseText, QString::fromStdString(hundred), "496: это сотый вопрос"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed = c.parse(c.input);
        CheckBankLimits(parsed);
        const QStringList refused = notes(parsed, true);
        EXPECT_TRUE(anyContains(refused, u(c.refusal))) << refused.join('\n').toStdString();
    }
}

TEST(MakeFormats, BankBytesAreWindows1251WithCrLfAndDoubledAmpersands) {
    Parsed parsed = ParseText(u("Rock & roll?\nДа && нет\nНет\n"));
    std::vector<Note> problems;
    EXPECT_EQ(WriteBank(parsed.questions, &problems), "1\r\nRock && roll?\r\n2\r\n" +
                                                          vcl::Ansi("Да &&&& нет") + "\r\n" +
                                                          vcl::Ansi("Нет") + "\r\n\r\n");
    EXPECT_TRUE(problems.empty());
}

TEST(MakeFormats, CharactersTheCodePageLacksAreListedWithLineAndColumn) {
    Parsed parsed = ParseText(u("1\nСколько будет 2 × 2?\n  4 − 0\n5\n"));
    std::vector<Note> problems;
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
    dir.Write("in.txt", "Rock & roll?\nYes\nNo\n\n\xD0\xA1\xD0\xBD\xD0\xB5\xD0\xB3?\n2\n"
                        "\xD0\x91\xD0\xB5\xD0\xBB\xD1\x8B\xD0\xB9\nNo\n");
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              (QStringList{u("Rock && roll? | Yes | No"), u("Снег? | Белый | No")}));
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
    ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "Tests.dat"), "old");
    r = run(VIKTORIKS_MAKE, dir, {"--force", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "Tests.dat"), "1\r\nQ\r\n2\r\na\r\nb\r\n\r\n");
}

TEST(Make, RefusedInputWritesNothingAndSaysWhere) {
    TempDir dir;
    dir.Write("in.gift", "Q1 {=a ~b}\n\nQ2 {~a ~b}\n");
    const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--from", "gift", "in.gift", "-o", "out.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("строка 3: у вопроса нет верного ответа"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
}

TEST(Make, ReplaceMapsTheCommonCharactersAndSaysWhatItChanged) {
    TempDir dir;
    dir.Write("in.txt", u("Площадь: 3 × 4 м²?\n“12 м^2” ≈ 12 π\n−12\n").toUtf8().toStdString());
    ToolRun r = run(VIKTORIKS_MAKE, dir, {"in.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("строка 1: столбец 12: знака U+00D7 «×»"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--replace"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Tests.dat"));

    r = run(VIKTORIKS_MAKE, dir, {"--replace", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* change : {"строка 1: × → x", "строка 1: ² → ^2", "строка 2: ≈ → ~",
                               "строка 2: π → пи", "строка 3: − → -"})
        EXPECT_NE(r.out.find(change), std::string::npos) << change << "\n" << r.out;
    EXPECT_EQ(loaded(dir / "Tests.dat"),
              QStringList{u("Площадь: 3 x 4 м^2? | “12 м^2” ~ 12 пи | -12")});
}

// To Moodle and back gives the same bank, for both formats.
TEST(Make, RoundTripThroughAikenAndGift) {
    for (const char* format : {"aiken", "gift"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        std::filesystem::copy_file(DEMO_BANK, dir / "demo.dat");
        dir.Write("amp.dat", crlf({"1", "Rock && roll: {a} = ~b #1?", "2", "a\\b", "c:d", ""}));
        for (const char* bank : {"demo.dat", "amp.dat"}) {
            SCOPED_TRACE(bank);
            const std::string moodle = std::string(bank) + "." + format;
            ToolRun r = run(VIKTORIKS_MAKE, dir, {"--to", format, bank, "-o", moodle});
            ASSERT_EQ(r.status, 0) << r.err;
            r = run(VIKTORIKS_MAKE, dir, {"--from", format, moodle, "-o", "back.dat", "--force"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(loaded(dir / "back.dat"), loaded(dir / bank));
            EXPECT_GE(loaded(dir / bank).size(), 1);
        }
    }
}

// A Moodle export with multiple-choice questions becomes a bank that the
// checker passes.
TEST(Make, GiftExportPassesTheChecker) {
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
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("строка 10: вопрос другого типа (верно/неверно) пропущен"),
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
    const std::vector<std::string> cases[] = {
        {},         {"--from", "word", "x"}, {"--to", "pdf"}, {"--from", "gift", "--to", "aiken"},
        {"a", "b"}, {"--bogus", "x"}};
    for (const auto& args : cases) {
        const ToolRun r = run(VIKTORIKS_MAKE, dir, args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.front());
        EXPECT_NE(r.err.find("Использование: viktoriks-make"), std::string::npos) << r.err;
    }
    const ToolRun help = run(VIKTORIKS_MAKE, dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--replace"), std::string::npos);
    EXPECT_EQ(run(VIKTORIKS_MAKE, dir, {"--version"}).out,
              std::string("viktoriks-make ") + VIKTORIKS_VERSION + "\n" + vcl::kLicenceText);
}

TEST(MakeFormats, InputEncodings) {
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
        EXPECT_EQ(DecodeInput(QByteArray::fromStdString(c.bytes), &encoding),
                  u("Снег?\r\nБелый\r\n"));
        EXPECT_EQ(encoding, u(c.encoding));
    }
}

// The checker's advice for a bank saved the Linux way (UTF-8, a byte-order
// mark, LF line ends) is to write it anew with viktoriks-make: that fixes it.
TEST(Make, RewritingFixesBanksSavedTheWrongWay) {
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
        EXPECT_NE(run(VIKTORIKS_CHECK, dir, {"Tests.dat"}).status, 0);
        const ToolRun r = run(VIKTORIKS_MAKE, dir, {"--force", "Tests.dat"});
        ASSERT_EQ(r.status, 0) << r.err;
        const ToolRun check = run(VIKTORIKS_CHECK, dir, {"Tests.dat"});
        EXPECT_EQ(check.status, 0) << check.out;
    }
}
