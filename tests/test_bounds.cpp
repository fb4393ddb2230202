// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on line length: every line up to 1 MiB reads as before, a longer
// one is refused as soon as the reader passes the bound, naming its line,
// whether the line is read, skipped or holds the first number; and a bank of
// one endless line costs neither the memory nor the time of the whole file.

#include "quiz/bank.h"

#include "bank_text.h"
#include "peak_memory.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vcl::Ansi;
using vcl::MaxLineLength;

namespace {

std::string TooLongMessage(long line) {
    return "Строка " + std::to_string(line) + " файла длиннее 1 МБ";
}

std::string Bytes(std::size_t n, char c = 'x') {
    return std::string(n, c);
}

// A line of n bytes with LFs spread in it: an LF without a CR before it is
// text and counts towards the line.
std::string WithLfs(std::size_t n) {
    std::string s = Bytes(n);
    for (std::size_t i = 0; i < n; i += 4096)
        s[i] = '\n';
    return s;
}

struct LineCase {
    const char* name;
    std::string bytes;
    const char* reads;                // L ReadLine, S SkipLine, N TryReadInteger, in turn
    std::vector<std::size_t> lengths; // of the texts the L reads give
    long refusedLine;                 // 0: every read succeeds; else the last one fails
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineBound : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineBound, ReadsUpToTheBoundAndRefusesBeyond) {
    const LineCase& c = GetParam();
    TempDir dir;
    vcl::TextFile f;
    f.Assign(dir.Write("lines.txt", c.bytes));
    f.Reset();
    std::vector<std::size_t> lengths;
    std::string refused;
    const std::string reads = c.reads;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        try {
            if (reads[i] == 'L') lengths.push_back(f.ReadLine().size());
            if (reads[i] == 'S') f.SkipLine();
            if (reads[i] == 'N') {
                EXPECT_TRUE(f.TryReadInteger().has_value());
            }
        } catch (const vcl::ELineTooLong& e) {
            EXPECT_EQ(i + 1, reads.size()) << "refused at read " << i + 1;
            refused = vcl::FromAnsi(e.Message()).toStdString();
            break;
        }
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(refused, c.refusedLine ? TooLongMessage(c.refusedLine) : "");
}

const std::size_t Max = MaxLineLength;

// clang-format off
const LineCase lineCases[] = {
    {"TextAtTheBound",          Bytes(Max) + "\r\nnext",                        "LL",  {Max, 4}, 0},
    {"TextAtTheBoundAtTheEnd",  "a\r" + Bytes(Max),                             "LL",  {1, Max}, 0},
    {"TextOneByteOver",         "a\r\n" + Bytes(Max + 1) + "\r\n",              "LL",  {1},      2},
    {"TextOverAtTheEnd",        "a\r\nb\r" + Bytes(Max + 1),                    "LLL", {1, 1},   3},
    {"LfsCountAsText",          WithLfs(Max) + "\r\n",                          "L",   {Max},    0},
    {"LfsCountAsTextOver",      WithLfs(Max + 1) + "\r\n",                      "L",   {},       1},
    {"SkippedAtTheBound",       Bytes(Max) + "\r\nnext",                        "SL",  {4},      0},
    {"SkippedOver",             "a\r\n" + Bytes(Max + 1) + "\r\nnext",          "LS",  {1},      2},
    {"NumberLineAtTheBound",    "12" + Bytes(Max - 2, ' ') + "\r\nnext",        "NSL", {4},      0},
    {"NumberLineRestOver",      "12" + Bytes(Max - 1, ' ') + "\r\nnext",        "NS",  {},       1},
    {"BlanksBeforeTheNumber",   "\r\n" + Bytes(Max - 1, '\t') + "7\r\n",        "NS",  {},       0},
    {"BlanksOverBeforeNumber",  "\r\n\r\n" + Bytes(Max + 1, ' ') + "7\r\n",     "N",   {},       3},
    {"BareLfsBeforeTheNumber",  Bytes(Max + 1, '\n') + "7",                     "N",   {},       1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Lines, LineBound, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineBound, RefusedBankKeepsWhatWasReadBefore) {
    TempDir dir;
    const std::string name =
        dir.Write("Tests.dat", crlf({"2", "Первый?", "2", "Да", "Нет", ""}) + Ansi("Второй?") +
                                   "\r\n2\r\n" + Bytes(Max + 1) + "\r\nНет\r\n\r\n");
    TestBank bank;
    try {
        ReadTests(bank, name);
        FAIL() << "the bank was accepted";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(vcl::FromAnsi(e.Message()).toStdString(), TooLongMessage(9));
    }
    EXPECT_EQ(bank.QuestionCount, 2);
    EXPECT_EQ(bank.Tests[1].Answer[2], Ansi("Нет"));
    EXPECT_EQ(bank.Tests[2].Question, Ansi("Второй?"));
    EXPECT_EQ(bank.Tests[2].Count, 2);
    EXPECT_EQ(bank.Tests[2].Answer[1], "");
    EXPECT_TRUE(bank.TestFile.IsOpen());
}

struct EndlessCase {
    const char* name;
    std::string start; // the file's first bytes; NUL bytes up to 2 GiB follow
    long refusedLine;
};

// clang-format off
const EndlessCase endlessCases[] = {
    {"CountLine",     "1\r\nQ\r\n", 3},
    {"FirstLine",     "1",          1},
    {"QuestionLine",  "1\r\n",      2},
};
// clang-format on

// A 2 GiB file of NUL bytes without a line end, as a sparse file: the reader
// stops at the bound rather than holding or even reading the whole line.
TEST(LineBound, EndlessLineIsRefusedWithoutHoldingIt) {
    for (const EndlessCase& c : endlessCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string name = dir.Write("Tests.dat", c.start);
        std::filesystem::resize_file(PathOf(name), std::uintmax_t{2} << 30);
        TestBank bank;
        const long before = PeakRssKiB();
        try {
            ReadTests(bank, name);
            ADD_FAILURE() << "the bank was accepted";
        } catch (const vcl::ELineTooLong& e) {
            EXPECT_EQ(vcl::FromAnsi(e.Message()).toStdString(), TooLongMessage(c.refusedLine));
        }
        EXPECT_LT(PeakRssKiB() - before, 64 * 1024) << "KiB more at the peak";
    }
}

} // namespace
