// SPDX-License-Identifier: GPL-3.0-or-later
// Reading question banks into Tests: the worked example, the reading rules as
// they meet a bank, the limits of the bank and what stays after a failure.

#include "quiz/bank.h"

#include "bank_text.h"
#include "platform/runtime/text.h"
#include "tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using vcl::Ansi;

namespace {

// The bank every test reads into.
TestBank bank;

// One expected table entry. A count of 0 marks an entry whose count was never accepted, which is
// how runCase finds where reading stopped.
struct Entry {
    std::string question; // UTF-8
    int count;
    std::vector<std::string> answers; // UTF-8, Answer[1] first; the rest empty
};

// The kind of exception a case must raise, as a value that can be compared; None means the read
// must succeed.
enum class Error { None, InOut, Convert, Quiz };

// One bank file and the state it must leave behind. The defaults describe a successful read, so
// only failing cases go on to name an error, its message and its code.
struct BankCase {
    const char* name;
    std::string bytes;
    int questionCount;          // stored value afterwards
    std::vector<Entry> entries; // entries 1.. as they must be; every later one empty
    Error error = Error::None;
    std::string message = {}; // UTF-8, the error's message
    int code = 0;             // EInOutError's code
};

// Compares the whole table and not just the listed entries, so text left over from an earlier case
// or written too far along is caught. With one entry given, entries 2 to 99 must have empty texts
// and a count of 0.
void expectEntries(const std::vector<Entry>& entries) {
    for (int i = 1; i <= MaxQuestions; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Test& t = bank.Tests[i];
        const Entry empty{"", 0, {}};
        const Entry& e = i <= static_cast<int>(entries.size()) ? entries[i - 1] : empty;
        EXPECT_EQ(t.Question, Ansi(e.question));
        EXPECT_EQ(t.Count, e.count);
        for (int k = 1; k <= 4; ++k) {
            // Answers past the listed ones must be empty too: an entry with two answers still has
            // Answer[3] and Answer[4] checked.
            const std::string want =
                k <= static_cast<int>(e.answers.size()) ? e.answers[k - 1] : "";
            EXPECT_EQ(t.Answer[k], Ansi(want)) << "answer " << k;
        }
    }
}

// Reads one case into the shared bank and checks the outcome, error or not, together with
// everything stored. The state is checked after a failure as well, because what was read before
// the error has to stay.
void runCase(const TempDir& dir, const BankCase& c) {
    SCOPED_TRACE(c.name);
    // Closed before it is written again: an open bank keeps writers out.
    ClearTests(bank);
    const std::string name = dir.Write("Tests.dat", c.bytes);
    Error raised = Error::None;
    std::string message;
    int code = 0;
    // Only the three kinds in Error are caught; an exception of another type leaves the function
    // and fails the test.
    try {
        ReadTests(bank, name);
    } catch (const vcl::EInOutError& e) {
        raised = Error::InOut;
        code = e.ErrorCode();
        message = e.Message();
    } catch (const vcl::EConvertError& e) {
        raised = Error::Convert;
        message = e.Message();
    } catch (const EQuizError& e) {
        raised = Error::Quiz;
        message = e.Message();
    }
    EXPECT_EQ(raised, c.error) << message;
    EXPECT_EQ(message, Ansi(c.message));
    // The code stays 0 unless an EInOutError was caught, which matches the default in BankCase.
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(bank.QuestionCount, c.questionCount);
    expectEntries(c.entries);
    // The entries read whole are those with their count stored; reading
    // stopped in the one after them.
    int whole = 0;
    // For Q1 with count 2 followed by a second entry with count 0, whole stops at 1; a case with
    // no entries gives 0.
    while (whole < static_cast<int>(c.entries.size()) && c.entries[whole].count != 0)
        ++whole;
    EXPECT_EQ(bank.QuestionsRead, whole);
    // Holds for failed reads too: once opened, the file stays open until ClearTests closes it.
    EXPECT_TRUE(bank.TestFile.IsOpen());
}

// The conversion error's text, quoting the refused line exactly, blanks and tabs included.
std::string notInteger(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

// What the block named q1 in the tests below must turn into.
const Entry Q1{"Q1", 2, {"a", "b"}};

} // namespace

// Banks that must load, including odd but accepted forms. A count keeps only its low byte: 258 is
// 256 + 2 and is stored as 2, and -253 + 256 gives 3. A bare CR ends a line but a lone LF does
// not, and after byte 26 the remaining answers read as empty.
TEST(Bank, ReadsAsTheRulesSay) {
    const std::string q1 = crlf({"Q1", "2", "a", "b", ""});
    const std::string q2 = crlf({"Q2", "2", "c", "d", ""});
    // 700 letters, two bytes each in UTF-8 but one in Windows-1251, so the bank must hold 700
    // bytes.
    std::string longText;
    for (int i = 0; i < 700; ++i)
        longText += "ж";
    // clang-format off
    const BankCase cases[] = {
        {"worked example", WorkedExample, 2, {{"Какого цвета снег?", 3, {"Белого", "Чёрного", "Зелёного"}}, {"Сколько дней в неделе?", 2, {"Семь", "Пять"}}}},
        {"bare CR line ends", "1\rQ1\r2\ra\rb\r\r", 1, {Q1}},
        {"number followed by words", crlf({"1 вопрос, остальное не читается"}) + q1, 1, {Q1}},
        {"blank lines and blanks before the number", "\r\n  \t\r\n  1\r\n" + q1, 1, {Q1}},
        {"four, three and two answers", crlf({"3", "A", "4", "1", "2", "3", "4", "", "B", "3", "1", "2", "3", "", "C", "2", "1", "2", ""}), 3, {{"A", 4, {"1", "2", "3", "4"}}, {"B", 3, {"1", "2", "3"}}, {"C", 2, {"1", "2"}}}},
        {"count with leading blanks", crlf({"1", "Q1", "  2", "a", "b", ""}), 1, {Q1}},
        {"hexadecimal count", crlf({"1", "Q1", "$3", "a", "b", "c", ""}), 1, {{"Q1", 3, {"a", "b", "c"}}}},
        {"separator of any content", crlf({"2", "Q1", "2", "a", "b", "anything", "Q2", "2", "c", "d", ""}), 2, {Q1, {"Q2", 2, {"c", "d"}}}},
        {"more blocks than announced", "1\r\n" + q1 + q2, 1, {Q1}},
        {"last line without line end", "1\r\nQ1\r\n2\r\na\r\nb", 1, {Q1}},
        {"texts kept whole", crlf({"1", "  Вопрос с пробелами  ", "2", "\ta", "b "}), 1, {{"  Вопрос с пробелами  ", 2, {"\ta", "b "}}}},
        {"lone LF stays in the text", "1\r\nline\nbreak\r\n2\r\na\r\nb\r\n\r\n", 1, {{"line\nbreak", 2, {"a", "b"}}}},
        {"byte 26 ends the file", "1\r\nQ1\r\n2\r\na\x1a\r\nb\r\n\r\n", 1, {{"Q1", 2, {"a", ""}}}},
        {"long question", "1\r\n" + Ansi(longText) + "\r\n2\r\na\r\nb\r\n\r\n", 1, {{longText, 2, {"a", "b"}}}},
        {"a count stored in its low byte", crlf({"1", "Q1", "258", "a", "b", ""}), 1, {Q1}},
        {"a negative count stored in its low byte", crlf({"1", "Q1", "-253", "a", "b", "c", ""}), 1, {{"Q1", 3, {"a", "b", "c"}}}},
        {"a question count stored in its low byte", "258\r\n" + q1 + q2, 2, {Q1, {"Q2", 2, {"c", "d"}}}},
    };
    // clang-format on
    TempDir dir;
    for (const BankCase& c : cases)
        runCase(dir, c);
}

// Banks that must be refused, with what stays in the table at that point. The question count is
// stored before its range is checked, so -1 leaves 255 and 256 leaves 0. Without a separator, the
// line "Q2" is taken as one, "2" becomes the question and "c" is refused as its count. With
// LF-only ends the whole file is the first line, so the question and its count both read as empty.
TEST(Bank, FailuresKeepWhatWasReadBefore) {
    const std::string q1 = crlf({"Q1", "2", "a", "b", ""});
    // clang-format off
    const BankCase cases[] = {
        {"byte-order mark before the number", Bom + "1\r\n" + q1, 0, {}, Error::InOut, "Invalid numeric input", 106},
        {"letters for the number", crlf({"два"}) + q1, 0, {}, Error::InOut, "Invalid numeric input", 106},
        {"empty line before the first question", "1\r\n\r\n" + q1, 1, {{"", 0, {}}}, Error::Convert, notInteger("Q1")},
        {"block without its separator", crlf({"2", "Q1", "2", "a", "b", "Q2", "2", "c", "d", ""}), 2, {Q1, {"2", 0, {}}}, Error::Convert, notInteger("c")},
        {"LF-only line ends", "2\nQ1\n2\na\nb\n\n", 2, {{"", 0, {}}}, Error::Convert, notInteger("")},
        {"count with a trailing blank", crlf({"1", "Q1", "2 ", "a", "b", ""}), 1, {{"Q1", 0, {}}}, Error::Convert, notInteger("2 ")},
        {"count with a tab", crlf({"1", "Q1", "\t2", "a", "b", ""}), 1, {{"Q1", 0, {}}}, Error::Convert, notInteger("\t2")},
        {"fewer blocks than announced", "3\r\n" + q1, 3, {Q1, {"", 0, {}}}, Error::Convert, notInteger("")},
        {"empty file", "", 0, {}, Error::Quiz, "В файле нет ни одного вопроса"},
        {"only blanks and line ends", " \r\n\t\r\n\r\n", 0, {}, Error::Quiz, "В файле нет ни одного вопроса"},
        {"zero questions", "0\r\n" + q1, 0, {}, Error::Quiz, "В файле нет ни одного вопроса"},
        {"100 questions", "100\r\n" + q1, 100, {}, Error::Quiz, "В первой строке файла указано число вопросов 100, а их может быть от 1 до 99"},
        {"-1 questions", "-1\r\n" + q1, 255, {}, Error::Quiz, "В первой строке файла указано число вопросов -1, а их может быть от 1 до 99"},
        {"256 questions: stored as 0", "256\r\n" + q1, 0, {}, Error::Quiz, "В первой строке файла указано число вопросов 256, а их может быть от 1 до 99"},
        {"five answers", "2\r\n" + q1 + crlf({"Q2", "5", "a", "b", "c", "d", "e", ""}), 2, {Q1, {"Q2", 0, {}}}, Error::Quiz, "У вопроса 2 указано число ответов «5», а их может быть 2, 3 или 4"},
        {"one answer", crlf({"1", "Q1", "1", "a", ""}), 1, {{"Q1", 0, {}}}, Error::Quiz, "У вопроса 1 указано число ответов «1», а их может быть 2, 3 или 4"},
        {"no answers", crlf({"1", "Q1", " 0", "a", ""}), 1, {{"Q1", 0, {}}}, Error::Quiz, "У вопроса 1 указано число ответов « 0», а их может быть 2, 3 или 4"},
        {"count 256 stored as 0", crlf({"1", "Q1", "256", "a", "b", ""}), 1, {{"Q1", 0, {}}}, Error::Quiz, "У вопроса 1 указано число ответов «256», а их может быть 2, 3 или 4"},
    };
    // clang-format on
    TempDir dir;
    for (const BankCase& c : cases)
        runCase(dir, c);
}

// The number cannot be read from "y2", yet the rest of that line must be consumed before the error
// is raised, leaving the reader at the start of "Q1".
TEST(Bank, InvalidNumberIsReportedAfterItsLineIsSkipped) {
    TempDir dir;
    const std::string name = dir.Write("Tests.dat", "y2 words\r\nQ1\r\n");
    ClearTests(bank);
    EXPECT_THROW(ReadTests(bank, name), vcl::EInOutError);
    EXPECT_EQ(bank.TestFile.LineNumber(), 2);
    EXPECT_EQ(bank.TestFile.ReadLine(), "Q1");
}

// Each bank puts "next" right after the line that is refused; reading it back from the still open
// file proves that the loader stopped there.
TEST(Bank, NothingIsReadAfterARefusedCountLine) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a number", crlf({"1", "Q1", "два", "next", ""})},
        {"out of range", crlf({"1", "Q1", "7", "next", ""})},
        {"too many questions", crlf({"120", "next"})},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before dir.Write in the next statement, which rewrites the same file that
        // the previous case left open.
        ClearTests(bank);
        // The kind of error differs between the cases and is checked elsewhere; here only the
        // reading position matters.
        EXPECT_ANY_THROW(ReadTests(bank, dir.Write("Tests.dat", c.bytes)));
        EXPECT_EQ(bank.TestFile.ReadLine(), "next");
    }
}

// The largest bank allowed, with four answers to each question, so that the last entry and its
// last answer slot are both used.
TEST(Bank, NinetyNineQuestionsFillTheWholeTable) {
    std::string bytes = "99\r\n";
    for (int i = 1; i <= 99; ++i)
        bytes += "Q" + std::to_string(i) + "\r\n4\r\na\r\nb\r\nc\r\nd\r\n\r\n";
    TempDir dir;
    ClearTests(bank);
    ReadTests(bank, dir.Write("Tests.dat", bytes));
    EXPECT_EQ(bank.QuestionCount, 99);
    EXPECT_EQ(bank.Tests[99].Question, "Q99");
    EXPECT_EQ(bank.Tests[99].Answer[4], "d");
}

// Reads the same file twice, first without a tap and then with one, and expects equal results. The
// long lines make the reader fetch several blocks.
TEST(Bank, ABlockTapSeesTheFilesBytesAndChangesNoReading) {
    // Lines longer than a block of the reader, a byte 26 and bytes after it.
    std::string bytes = "2\r\n" + std::string(200000, 'q') + "\r\n2\r\na\r\nb\r\n\r\n";
    bytes += "Q2\r\n3\r\n" + std::string(70000, 'x') + "\r\ny\r\nz\r\n\r\n";
    // The loader needs the bytes up to here for its two questions; what is appended next may or
    // may not be fetched with the last block.
    const std::size_t end = bytes.size();
    bytes += "tail\r\n\x1a after";
    TempDir dir;
    const std::string file = dir.Write("Tests.dat", bytes);

    ClearTests(bank);
    ReadTests(bank, file);
    const auto tests = bank.Tests;
    // Saved now because the second run reads into the same bank.
    const int count = bank.QuestionCount, read = bank.QuestionsRead;
    const long lastLine = bank.TestFile.LastReadLine();

    std::string seen;
    ClearTests(bank);
    // Set after ClearTests and before the file is opened, so that the first block is seen as well.
    bank.TestFile.SetBlockTap([&seen](const char* p, std::size_t n) { seen.append(p, n); });
    ReadTests(bank, file);
    // The bank outlives this test, while the tap refers to the local string seen; left in place,
    // it would write to a destroyed string on a later read.
    bank.TestFile.SetBlockTap({});
    // Pins the first run to a full read, so that two runs failing alike could not pass as equal.
    EXPECT_EQ(read, 2);
    EXPECT_EQ(bank.QuestionsRead, read);
    EXPECT_EQ(bank.QuestionCount, count);
    EXPECT_EQ(bank.TestFile.LastReadLine(), lastLine);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(bank.Tests[i].Question, tests[i].Question);
        EXPECT_EQ(bank.Tests[i].Count, tests[i].Count);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(bank.Tests[i].Answer[k], tests[i].Answer[k]);
    }
    // The tap saw the blocks read, in order, from the start: at least all
    // the reader took, and never more than the file.
    ASSERT_GE(seen.size(), end);
    EXPECT_LE(seen.size(), bytes.size());
    // Comparing with a prefix of the file shows a block that was skipped, repeated or passed out
    // of order.
    EXPECT_EQ(seen, bytes.substr(0, seen.size()));
}

TEST(Bank, OpenFailuresLeaveTheFileClosedAndTheBankEmpty) {
    TempDir dir;
    // A folder bearing the bank's name exists but cannot be read as a file, which must be reported
    // as access denied.
    std::filesystem::create_directory(dir.Path() / "Tests.dat");
    const struct {
        std::string name;
        int code;
    } cases[] = {
#ifdef _WIN32
        {dir / "missing/Tests.dat", vcl::ioPathNotFound}, // as Windows itself says it
#else
        {dir / "missing/Tests.dat", vcl::ioFileNotFound},
#endif
        {dir / "Tests.dat", vcl::ioAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTests(bank);
        EXPECT_THAT([&] { ReadTests(bank, c.name); },
                    ::testing::Throws<vcl::EInOutError>(
                        ::testing::Property(&vcl::EInOutError::ErrorCode, c.code)));
        // Unlike a failure while reading, a failure to open leaves no file to keep.
        EXPECT_FALSE(bank.TestFile.IsOpen());
        EXPECT_EQ(bank.QuestionCount, 0);
        expectEntries({});
    }
}

// Calls ReadTests without a name, so the bank has to be found through the current folder, where
// its name is written in capitals.
TEST(Bank, DefaultNameIsFoundInTheCurrentFolderInAnyLetterCase) {
    TempDir dir;
    dir.Write("TESTS.DAT", WorkedExample);
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    ClearTests(bank);
    // Catches an exception and lets the test go on, so the current folder is restored even when
    // the read fails. Otherwise later tests would run inside a folder that TempDir is about to
    // remove.
    EXPECT_NO_THROW(ReadTests(bank));
    std::filesystem::current_path(saved);
    EXPECT_EQ(bank.QuestionCount, 2);
    EXPECT_EQ(bank.Tests[2].Answer[1], Ansi("Семь"));
    EXPECT_TRUE(bank.TestFile.IsOpen());
}

// Starts from a fully loaded bank with its file open, so that there is something to clear.
TEST(Bank, ClearTestsEmptiesTheBankAndClosesTheFile) {
    TempDir dir;
    ReadTests(bank, dir.Write("Tests.dat", WorkedExample));
    ClearTests(bank);
    EXPECT_EQ(bank.QuestionCount, 0);
    EXPECT_FALSE(bank.TestFile.IsOpen());
    // An empty list demands that all 99 entries are blank.
    expectEntries({});
}
