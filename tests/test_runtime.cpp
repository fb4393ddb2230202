// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time pieces: error messages, code-page conversion, integer syntax,
// rounding, text-file input with its reading rules, error codes of opening and
// reading, read sharing and letter-case tolerant file names.

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/sysutils.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"
#include "tempdir.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <variant>
#include <vector>

// Opening errors through POSIX file modes and links, the locks of Linux and
// names that differ in letter case on a case-sensitive file system: none of
// that exists on Windows, whose own sharing is tested in test_files_win32.cpp.
#ifndef _WIN32
#include "unprivileged.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vcl;

namespace {

const std::string Bom = "\xEF\xBB\xBF"; // UTF-8 byte-order mark

// Runs f and returns the error code of the EInOutError it raises (0: none).
template <class F> int ioCodeOf(F&& f) {
    // Another exception type passes through and fails the calling test, so a result of 0 means
    // that f returned normally. An EInOutError built with code 0 would look the same as no error
    // at all, so expected codes have to be other than 0.
    try {
        f();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- errors

TEST(Errors, MessagesByCode) {
    // Codes with a text of their own come first, then codes that fall back to "I/O error " and the
    // decimal number, sign included. 103 lies between 101 and 106, which both have texts, so it
    // shows that the text is chosen by the exact code and not by a range.
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {103, "I/O error 103"},
        {23, "I/O error 23"},
        {0, "I/O error 0"},
        {-7, "I/O error -7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const EInOutError e(c.code);
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_EQ(e.ErrorCode(), c.code);
    }
}

TEST(Errors, ReportTextAppendsFullStopAfterCharactersAboveIt) {
    // A full stop is added when the last byte, taken as unsigned, is above '.' (46): "Digit 9"
    // ends in 57 and gets one, "Blank " ends in 32 and does not. The rows with bytes above 127
    // would fail if the byte were compared as a signed char, where 0xFF counts as -1. An empty
    // text has no last byte and stays empty.
    const struct {
        std::string message, shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"Minus-", "Minus-"},  // '-' is 45, below '.'
        {"Slash/", "Slash/."}, // '/' is 47
        {"Blank ", "Blank "},
        {"Digit 9", "Digit 9."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"\xC2\xEE\xEF\xF0\xEE\xF1", "\xC2\xEE\xEF\xF0\xEE\xF1."}, // Cyrillic: bytes above 127
        {"\xFF", "\xFF."},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorReportText(c.message), c.shown);
    }
}

// ---------------------------------------------------------------- texts

TEST(Text, Windows1251BothWays) {
    // The degree sign is written in octal because a hexadecimal escape has no fixed length: in
    // "\xB0C" the letter C would be taken as a third digit, while an octal escape ends after
    // three.
    const struct {
        const char* utf8;
        std::string ansi;
    } cases[] = {
        {"Викторикс", "\xC2\xE8\xEA\xF2\xEE\xF0\xE8\xEA\xF1"},
        {"Ёё", "\xA8\xB8"},
        {"«—»", "\xAB\x97\xBB"},
        {"100 °C", "100 \260C"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Every character of these rows exists in Windows-1251, so nothing may be lost in either
        // direction. Ansi and ToAnsi must agree on the same bytes, and FromAnsi must lead back to
        // the text they came from.
        EXPECT_EQ(Ansi(c.utf8), c.ansi);
        EXPECT_EQ(FromAnsi(c.ansi), QString::fromUtf8(c.utf8));
        EXPECT_EQ(ToAnsi(QString::fromUtf8(c.utf8)), c.ansi);
    }
}

TEST(Text, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // The emoji takes two UTF-16 units in a QString and still has to give one question mark, not
    // two. The multiplication sign is an ordinary Latin-1 character, but Windows-1251 has no place
    // for it.
    EXPECT_EQ(Ansi("a中b😀c×"), "a?b?c?");
    // Some converters mark an unmappable character with byte 26. If that mark were simply replaced
    // afterwards, a genuine byte 26 in the text would turn into a question mark too.
    EXPECT_EQ(Ansi("\x1a"), "\x1a"); // the real byte 26 stays itself
}

// ---------------------------------------------------------------- integers

TEST(IntegerSyntax, Table) {
    // Leading spaces are skipped, but no tab and nothing after the number is allowed. A sign goes
    // with decimal digits only. Hexadecimal digits fill 32 bits that are then read as a signed
    // number, so $FFFFFFFF is -1 and $80000000 the lowest value. The limit is on the value, not on
    // the count of digits: $000000001 has nine digits and gives 1, while $100000000 needs a 33rd
    // bit and is refused.
    const struct {
        std::string text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"   12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$1F", 31},
        {"$ff", 255},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0X1a", 26},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$000000001", 1},
        {"$100000000", std::nullopt},
        {"  $A", 10},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"-$10", std::nullopt},
        {"+0x10", std::nullopt},
        {"$G", std::nullopt},
        {"12 ", std::nullopt},
        {"\t12", std::nullopt},
        {"12\t", std::nullopt},
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"12abc", std::nullopt},
        {"1.0", std::nullopt},
        {"00x5", std::nullopt},
        {Bom + "3", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(TryStrToInt(c.text), c.value);
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
        } else {
            // The message must quote the text just as it was given, with its blanks. Both sides
            // are std::string, so the row with a zero byte inside is compared over its full length
            // as well.
            EXPECT_THAT([&] { StrToInt(c.text); },
                        ::testing::Throws<EConvertError>(::testing::Property(
                            &Exception::Message, "'" + c.text + "' is not a valid integer value")));
        }
    }
}

TEST(IntegerText, PlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    EXPECT_EQ(IntToStr(-5), "-5");
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    // A tie goes to the even neighbour: 2.5 gives 2, but 3.5 gives 4. 2.4999 and 2.5001 show that
    // only an exact half is treated so. In the last row the half survives the addition, since
    // doubles near 1e15 are 0.125 apart, and the even neighbour is 1e15 itself.
    const struct {
        double value;
        std::int64_t rounded;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {66.666, 67},
        {1e15 + 0.5, 1000000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.rounded);
    }
    // Neither value fits a 64-bit integer, and converting such a double directly is undefined in
    // C++, so Round has to raise before it converts.
    EXPECT_THROW(Round(std::nan("")), Exception);
    EXPECT_THROW(Round(1e300), Exception);
}

// ---------------------------------------------------------------- reading rules

namespace {

// One step of reading a file and what it must give.
struct Line {
    std::string text;
};              // ReadLine gives text
struct Skip {}; // SkipLine
// An absent value stands for a run of characters that is no integer. Reaching the end of the file
// without finding a number is no error and gives 0.
struct Int {
    std::optional<std::int32_t> value;
}; // TryReadInteger gives value
struct End {
    bool atEnd;
}; // AtEnd
struct At {
    long line;
}; // LineNumber
using Step = std::variant<Line, Skip, Int, End, At>;

struct ReadCase {
    const char* name;
    // Rows that contain zero bytes pass an explicit length, because a std::string made from a bare
    // literal would stop at the first of them.
    std::string bytes;
    std::vector<Step> steps;
};

// The steps share one reading position, so each depends on all those before it. A Skip has no
// result to compare; whether it worked shows only in the step that follows.
void runSteps(TextFile& f, const std::vector<Step>& steps) {
    int n = 0;
    // Lines are read in turn as a new text and into one that held an earlier
    // line (longer than any of the cases').
    std::string reused(64, 'x');
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        if (auto* l = std::get_if<Line>(&step)) {
            // Odd steps use the overload that returns a string, even steps the one that fills an
            // existing string. The second must replace the old content: a reader that appended, or
            // left the tail of the 64 characters in place, would fail the comparison.
            if (n % 2) {
                EXPECT_EQ(f.ReadLine(), l->text);
            } else {
                f.ReadLine(reused);
                EXPECT_EQ(reused, l->text);
            }
        } else if (std::holds_alternative<Skip>(step)) {
            f.SkipLine();
        } else if (auto* i = std::get_if<Int>(&step)) {
            EXPECT_EQ(f.TryReadInteger(), i->value);
        } else if (auto* e = std::get_if<End>(&step)) {
            EXPECT_EQ(f.AtEnd(), e->atEnd);
        } else if (auto* a = std::get_if<At>(&step)) {
            EXPECT_EQ(f.LineNumber(), a->line);
        }
    }
}

} // namespace

TEST(ReadingRules, Table) {
    // clang-format off
    const ReadCase cases[] = {
        {"CR LF ends a line", "ab\r\ncd\r\n", {Line{"ab"}, Line{"cd"}, End{true}}},
        {"bare CR ends a line", "ab\rcd\r", {Line{"ab"}, Line{"cd"}, End{true}}},
        {"lone LF is text", "a\nb\r\nc", {Line{"a\nb"}, Line{"c"}, End{true}}},
        {"LF before CR is text", "a\n\rb", {Line{"a\n"}, Line{"b"}}},
        {"CR CR LF is an empty line", "a\r\r\nb", {Line{"a"}, Line{""}, Line{"b"}}},
        {"only one LF goes with the CR", "a\r\n\nb\r", {Line{"a"}, Line{"\nb"}, End{true}}},
        {"last line without line end", "ab\r\nlast", {Line{"ab"}, Line{"last"}, End{true}}},
        {"no trimming", "  a \t\r\n", {Line{"  a \t"}}},
        {"control and high bytes kept", std::string("a\0\x01\xC0\xFF\r\n", 6), {Line{std::string("a\0\x01\xC0\xFF", 5)}}},
        {"byte 26 ends the file", "ab\032cd\r\nef\r\n", {Line{"ab"}, End{true}, Line{""}}},
        {"byte 26 at a line start", "ab\r\n\x1a\r\ncd", {Line{"ab"}, End{true}, Line{""}}},
        {"reading past the end", "x", {Line{"x"}, Line{""}, Skip{}, Line{""}, End{true}}},
        {"empty file", "", {End{true}, Line{""}, Skip{}, Int{0}}},
        {"skip takes the rest of the line", "abc\r\ndef", {Skip{}, Line{"def"}}},
        {"line numbers count CRs", "a\r\nb\rc\nd\r\n", {At{1}, Line{"a"}, At{2}, Line{"b"}, At{3}, Line{"c\nd"}, At{4}}},
        // The first number.
        {"number, then words", "12 words\r\nnext", {Int{12}, Line{" words"}, Line{"next"}}},
        {"number after blanks and blank lines", " \t\r\n\r\n  7\r\nq", {Int{7}, At{3}, Skip{}, Line{"q"}}},
        {"control bytes skipped", std::string("\0\x01\x1f\x7", 4) + "9", {Int{9}}},
        {"number ends at a tab", "12\t34", {Int{12}, Line{"\t34"}}},
        {"number ends at a control byte", "5\x01x", {Int{5}, Line{"\x01x"}}},
        {"number ends at byte 26", "7\0328", {Int{7}, End{true}}},
        {"byte 26 before the number", "  \x1a 5", {Int{0}, End{true}}},
        {"only blanks: zero", "  \r\n\t\r\n ", {Int{0}, End{true}}},
        {"hexadecimal number", "$1F\r\n", {Int{31}}},
        {"run cut after 32 bytes", std::string(32, '0') + "7\r\nx", {Int{0}, Line{"7"}, Line{"x"}}},
        {"32 bytes read whole", std::string(31, '0') + "7 z", {Int{7}, Line{" z"}}},
        {"byte-order mark", Bom + "3\r\n", {Int{std::nullopt}, At{1}, Skip{}, At{2}}},
        {"letters after digits", "12abc\r\n", {Int{std::nullopt}}},
        {"sign alone", "-\r\n", {Int{std::nullopt}}},
        {"number too large", "2147483648", {Int{std::nullopt}}},
    };
    // clang-format on
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextFile f;
        f.Assign(dir.Write("case.txt", c.bytes));
        f.Reset();
        runSteps(f, c.steps);
        // The next round writes case.txt again under the same name, so this reader lets go of it
        // first.
        f.Close();
    }
}

TEST(ReadingRules, ReadIntegerRaisesInvalidNumericInput) {
    TempDir dir;
    TextFile f;
    // The blank is skipped and the run "y1" is refused. The error does not lead to the next line
    // by itself; SkipLine does that, and the 25 is then found behind its own blank.
    f.Assign(dir.Write("n.txt", " y1\r\n 25\r\n"));
    f.Reset();
    EXPECT_EQ(ioCodeOf([&] { f.ReadInteger(); }), ioInvalidNumericInput);
    f.SkipLine();
    EXPECT_EQ(f.ReadInteger(), 25);
}

TEST(ReadingRules, LongLinesAcrossBlocksAreReadWhole) {
    // Lines far longer than a read block, and a CR LF split between two blocks.
    const std::string big(vcl::MaxLineLength, '\xE9');
    const std::string edge(64 * 1024 - 1, 'e');
    const std::string next = "next";
    TempDir dir;
    TextFile f;
    f.Assign(dir.Write("long.txt", big + "\r\n" + edge + "\r\nnext\r\n" + big));
    f.Reset();
    // Into one text: a line in the memory of a longer one, one that needs more.
    std::string text;
    // The order matters for the reused string: a longest line makes it large, two shorter ones
    // must shrink it without leaving old bytes behind, and the last one needs the full length
    // again. Pointers are listed so that the long strings are not copied.
    for (const std::string* line : {&big, &edge, &next, &big}) {
        f.ReadLine(text);
        EXPECT_EQ(text, *line);
    }
    EXPECT_TRUE(f.AtEnd());
    // Three CRs have been read, and the count starts at 1. The last line has no line end and adds
    // nothing.
    EXPECT_EQ(f.LineNumber(), 4);
}

namespace {

// A text of n bytes that differs at every position from the same text moved
// by a few bytes, so that a piece of a line put in the wrong place shows.
std::string patterned(std::size_t n, int seed) {
    std::string s(n, ' ');
    // A step of 7 runs through all 26 letters before one returns, and i / 26 shifts each following
    // group by one letter. With seed 0, byte 0 is 'a', byte 1 is 'h' and byte 26 is 'b' instead of
    // 'a' again. The seed shifts the whole text, so neighbouring lines differ from each other too.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26 + static_cast<std::size_t>(seed)) % 26);
    return s;
}

struct Piece {
    std::size_t length; // of the line's text
    // This need not be a line end. It may be empty for the last line, or begin with byte 26 and go
    // on with bytes that must never be read.
    std::string end;    // what follows it
};

struct BlockCase {
    const char* name;
    std::vector<Piece> pieces;
    // One more than the number of CRs before the end of the file or byte 26.
    long lastLine; // LineNumber once every text is read
};

} // namespace

// Offsets count from 0. A first line of Mi - 1 letters puts its CR on the last byte before 1 MiB
// and the LF on the first byte after it; with Mi - 2 letters the CR LF fills the block and byte 26
// opens the next. Where byte 26 is followed by "after", the literal is split in two, because the
// letter a would otherwise be read as another hexadecimal digit.
TEST(ReadingRules, LinesAcrossBlockEndsAreReadWhole) {
    // A read block of any power of two from 4 KiB to 1 MiB ends at the file
    // offsets 1 MiB and 2 MiB.
    const std::size_t Mi = std::size_t{1} << 20, Max = vcl::MaxLineLength;
    // clang-format off
    const BlockCase cases[] = {
        {"CR LF split over a block end",           {{Mi - 1, "\r\n"}, {10, "\r\n"}},             3},
        {"CR ends a block, no LF after it",        {{Mi - 1, "\r"}, {10, "\r"}},                 3},
        {"CR opens a block",                       {{Mi, "\r\n"}, {10, ""}},                      2},
        {"line of the bound begun inside a block", {{5, "\r\n"}, {Max, "\r\n"}, {3, ""}},        3},
        {"line of the bound, CR LF split",         {{1, "\r\n"}, {Max - 4, "\r\n"}, {2, "\r\n"}}, 4},
        {"line of the bound after a long one",     {{Mi - 7, "\r\n"}, {Max, "\r"}, {Mi / 2, "\r\n"}}, 4},
        {"byte 26 in a later block than the line", {{600000, "\r\n"}, {600000, "\x1a" "after\r\n"}}, 2},
        {"byte 26 right after a block end",        {{Mi - 2, "\r\n\x1a" "after"}},              2},
    };
    // clang-format on
    std::vector<Piece> many;
    many.reserve(40);
    // Lengths run from 70001 to 108884 bytes, about 3.4 MiB in all, so block ends fall at ever
    // different places within the lines. Every third line ends in a bare CR. Forty CRs leave the
    // line count at 41.
    for (int i = 0; i < 40; ++i)
        many.push_back({70001 + static_cast<std::size_t>(i) * 997, i % 3 ? "\r\n" : "\r"});
    std::vector<BlockCase> all(std::begin(cases), std::end(cases));
    all.push_back({"many lines over many block ends", many, 41});

    TempDir dir;
    for (const BlockCase& c : all) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::vector<std::string> texts;
        for (const Piece& p : c.pieces) {
            // The seed is the index of the line, since the size is taken before the new text is
            // added.
            texts.push_back(patterned(p.length, static_cast<int>(texts.size())));
            bytes += texts.back() + p.end;
        }
        TextFile f;
        f.Assign(dir.Write("blocks.txt", bytes));
        f.Reset();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const std::string line = f.ReadLine();
            // Sizes are compared first, and the contents through a plain bool: EXPECT_EQ on the
            // strings would print up to megabytes of letters when they differ.
            EXPECT_EQ(line.size(), texts[i].size());
            EXPECT_TRUE(line == texts[i]);
        }
        EXPECT_TRUE(f.AtEnd());
        EXPECT_EQ(f.LineNumber(), c.lastLine);
        f.Close();
    }
}

TEST(ReadingRules, ResetStartsAgainAndCloseNeedsAnOpenFile) {
    TempDir dir;
    TextFile f;
    // No name has been assigned yet, and still the answer is the code for a file that is not open,
    // from closing and reading alike.
    EXPECT_EQ(ioCodeOf([&] { f.Close(); }), ioFileNotOpen);
    EXPECT_EQ(ioCodeOf([&] { f.ReadLine(); }), ioFileNotOpen);
    f.Assign(dir.Write("a.txt", "one\r\ntwo\r\n"));
    f.Reset();
    EXPECT_EQ(f.ReadLine(), "one");
    // Reset on an open file needs no Close before it. It goes back to the first byte and sets the
    // line count to 1 again.
    f.Reset();
    EXPECT_EQ(f.LineNumber(), 1);
    EXPECT_EQ(f.ReadLine(), "one");
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ioCodeOf([&] { f.SkipLine(); }), ioFileNotOpen);
}

// ---------------------------------------------------------------- error codes

TEST(ErrorCodes, FromErrno) {
    // Several system errors share one code, and those without a code of their own pass through
    // unchanged, such as EROFS. EAGAIN and EWOULDBLOCK have separate rows because POSIX allows
    // them to differ, though on Linux they are the same number.
    const struct {
        int err, code;
    } cases[] = {
        {ENOENT, 2},       {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},     {EMFILE, 4},
        {ENFILE, 4},       {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},    {EAGAIN, 32},
        {EWOULDBLOCK, 32}, {ENOSPC, 101}, {EIO, 23},         {EROFS, EROFS}, {ENXIO, ENXIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(IoCodeFromErrno(c.err), c.code);
    }
}

#ifndef _WIN32
TEST(ErrorCodes, Opening) {
    TempDir dir;
    dir.Write("file", "x");
    std::filesystem::create_directory(dir.Path() / "folder");
    ::symlink("loop", (dir / "loop").c_str());
    // A missing folder on the way gives the same ENOENT as a missing file, so it counts as file
    // not found. Path not found is kept for a plain file used as a folder, a link that leads to
    // itself, and a name one byte over the limit. Linux lets a folder be opened for reading, yet
    // Reset must refuse it.
    const struct {
        std::string name;
        int code;
    } cases[] = {
        {dir / "missing.dat", ioFileNotFound},
        {dir / "nofolder/Tests.dat", ioFileNotFound},
        {dir / "folder", ioAccessDenied},
        {dir / "file/Tests.dat", ioPathNotFound},
        {dir / "loop", ioPathNotFound},
        {dir / std::string(NAME_MAX + 1, 'n'), ioPathNotFound},
        {"", ioFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextFile f;
        // Assign stands outside ioCodeOf: it must take any name, even an empty one, without
        // raising. The error belongs to Reset.
        f.Assign(c.name);
        EXPECT_EQ(ioCodeOf([&] { f.Reset(); }), c.code);
        EXPECT_FALSE(f.IsOpen());
    }
}

TEST(ErrorCodes, UnreadableFileIsAccessDenied) {
    // Root may read a file whatever its mode says, so the check means something only for another
    // user. On true there is nothing left to do in this process.
    if (RerunAsUnprivilegedUser()) return;
    TempDir dir;
    const std::string name = dir.Write("secret.dat", "1\r\n");
    ASSERT_EQ(::chmod(name.c_str(), 0), 0);
    TextFile f;
    f.Assign(name);
    EXPECT_EQ(ioCodeOf([&] { f.Reset(); }), ioAccessDenied);
}

TEST(ErrorCodes, FailingReadGivesItsCode) {
    // Reading the process's own memory at address 0 fails with EIO.
    TextFile f;
    f.Assign("/proc/self/mem");
    // Opening has to succeed here. An error raised by Reset would fail the test, because only the
    // first read is expected to report one.
    f.Reset();
    EXPECT_EQ(ioCodeOf([&] { f.ReadLine(); }), 23);
}

#endif

TEST(ErrorCodes, OpeningAgainAfterAFailureClosesTheEarlierOpen) {
    TempDir dir;
    TextFile f;
    f.Assign(dir.Write("a.txt", "x"));
    f.Reset();
    f.Assign(dir / "gone.txt");
    // The second Reset must give up a.txt although it cannot open the new name. If the old file
    // stayed open, later reads would go on in a file that is no longer the assigned one.
    EXPECT_EQ(ioCodeOf([&] { f.Reset(); }), ioFileNotFound);
    EXPECT_FALSE(f.IsOpen());
}

#ifndef _WIN32
// ---------------------------------------------------------------- read sharing

namespace {

// The first two are fcntl record locks and conflict with each other. A Posix lock belongs to the
// process, an open-file-description lock to the one opening of the file. On local Linux file
// systems flock locks are separate and do not meet the other two.
enum class Lock { Posix, OpenFileDescription, Flock };

// A child process that holds name open for writing under a write lock of the
// given kind until the returned pipe end is closed.
struct Writer {
    pid_t pid = -1;
    int release = -1;

    Writer(const std::string& name, Lock kind) {
        // The child sends one byte through ready to say whether it got the lock. Nothing is ever
        // written to hold; its end of file tells the child to go. For that the child must close
        // its own copy of the writing end, or its read would never see the end.
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(name.c_str(), O_RDWR);
            // Zeroed start and length together with SEEK_SET cover the whole file, since a length
            // of 0 means up to its end. Open-file-description locks also require l_pid to be 0.
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            int rc = -1;
            if (fd >= 0) {
                if (kind == Lock::Posix) rc = ::fcntl(fd, F_SETLK, &range);
                if (kind == Lock::OpenFileDescription) rc = ::fcntl(fd, F_OFD_SETLK, &range);
                if (kind == Lock::Flock) rc = ::flock(fd, LOCK_EX | LOCK_NB);
            }
            const char ok = rc == 0 ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            char c = 0;
            // The lock lasts as long as this process keeps the file open, so it waits here until
            // the parent closes its end. Leaving through _exit keeps the exit handlers and
            // buffered output copied from the parent from running twice.
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release = hold[1];
        char ok = '0';
        // Waiting for the answer guarantees that the lock is in place when the constructor
        // returns.
        if (::read(ready[0], &ok, 1) != 1 || ok != '1') {
            ::close(ready[0]);
            // The destructor does not run for an object whose constructor throws, so the child has
            // to be released and collected here.
            finish();
            throw std::runtime_error("the writer could not take its lock");
        }
        ::close(ready[0]);
    }
    // The pipe end is closed before the wait; the other way round, both processes would wait for
    // each other. Both members are set back to -1, so a second call does nothing.
    void finish() {
        if (release >= 0) ::close(release);
        release = -1;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Writer() { finish(); }
};

// True when another process can take a write lock of the kind on name.
bool otherProcessCanLockForWriting(const std::string& name, Lock kind) {
    // A separate process is needed, because Posix locks never conflict within the process that
    // holds them. The lock taken for the trial disappears when the child exits. If the file cannot
    // be opened, the lock call fails on descriptor -1 and the answer is false.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(name.c_str(), O_RDWR);
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        int rc = -1;
        if (kind == Lock::Posix) rc = ::fcntl(fd, F_SETLK, &range);
        if (kind == Lock::OpenFileDescription) rc = ::fcntl(fd, F_OFD_SETLK, &range);
        if (kind == Lock::Flock) rc = ::flock(fd, LOCK_EX | LOCK_NB);
        ::_exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Whoever holds a lock on the file, the reading goes on: the file is read as
// it is, unprotected while that lock lasts.
TEST(ReadSharing, LockOfAnotherProcessDoesNotStopTheReading) {
    for (Lock kind : {Lock::Posix, Lock::OpenFileDescription, Lock::Flock}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir dir;
        const std::string name = dir.Write("Tests.dat", "1\r\n2\r\n");
        TextFile f;
        f.Assign(name);
        // The lock is taken before the first Reset, so opening itself meets it, and the second
        // Reset meets it while the file is already open. Being declared last, the writer is ended
        // before the reader and the folder go away.
        Writer writer(name, kind);
        f.Reset();
        EXPECT_EQ(f.ReadLine(), "1");
        f.Reset();
        EXPECT_EQ(f.ReadLine(), "1");
    }
}

// The read lock shuts out writers that take a write lock (which needs the
// right to write), and it is held throughout while the file is opened anew.
TEST(ReadSharing, OpenFileKeepsWritersOutButLetsReadersIn) {
    TempDir dir;
    const std::string name = dir.Write("Tests.dat", "1\r\n");
    TextFile f, other;
    f.Assign(name);
    other.Assign(name);
    f.Reset();
    other.Reset();
    EXPECT_EQ(other.ReadLine(), "1");
    // A process loses its Posix locks on a file as soon as it closes any descriptor of that file.
    // Closing the second reader therefore checks that the first one's protection does not depend
    // on such a lock.
    other.Close();
    for (Lock kind : {Lock::Posix, Lock::OpenFileDescription}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_FALSE(otherProcessCanLockForWriting(name, kind));
        f.Reset();
        EXPECT_FALSE(otherProcessCanLockForWriting(name, kind)) << "after opening it anew";
    }
    f.Close();
    for (Lock kind : {Lock::Posix, Lock::OpenFileDescription})
        EXPECT_TRUE(otherProcessCanLockForWriting(name, kind));
}

// ---------------------------------------------------------------- file names

TEST(FileNames, LetterCaseIsIgnoredWhenTheExactNameIsMissing) {
    TempDir dir;
    for (const char* name :
         {"Tests.dat", "Вопросы.dat", "ёлка.JPG", "a.jpg", "A.JPG", "Same", "same"})
        dir.Write(name, "x");
    // An exact name is taken at once; otherwise a name is replaced only when exactly one entry
    // differs from it in letter case alone. "a.Jpg" fits both "a.jpg" and "A.JPG" and so stays as
    // it is. The Cyrillic rows need case folding beyond ASCII, including Ё. An absent folder
    // leaves the name unchanged and raises nothing.
    const struct {
        std::string wanted, resolved;
    } cases[] = {
        {dir / "Tests.dat", dir / "Tests.dat"},
        {dir / "tests.DAT", dir / "Tests.dat"},
        {dir / "TESTS.DAT", dir / "Tests.dat"},
        {dir / "вопросы.DAT", dir / "Вопросы.dat"},
        {dir / "ВОПРОСЫ.dat", dir / "Вопросы.dat"},
        {dir / "Ёлка.jpg", dir / "ёлка.JPG"},
        {dir / "a.Jpg", dir / "a.Jpg"},       // two candidates: unchanged
        {dir / "Same", dir / "Same"},         // exact name wins over its twin
        {dir / "SAME", dir / "SAME"},         // two candidates: unchanged
        {dir / "Test.dat", dir / "Test.dat"}, // none
        {dir / "nofolder/tests.dat", dir / "nofolder/tests.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(ResolveFileName(c.wanted), c.resolved);
    }
}

TEST(FileNames, RelativeNamesResolveInTheCurrentFolder) {
    TempDir dir;
    dir.Write("Backgrnd.JPG", "x");
    // The current folder belongs to the whole process, so it is put back before the temporary one
    // is removed. The result stays a relative name, with no folder put in front.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    EXPECT_EQ(ResolveFileName("backgrnd.jpg"), "Backgrnd.JPG");
    EXPECT_EQ(ResolveFileName("12.jpg"), "12.jpg");
    std::filesystem::current_path(saved);
}

TEST(FileNames, OpeningUsesTheResolvedName) {
    TempDir dir;
    dir.Write("TESTS.DAT", "ok\r\n");
    dir.Write("Two.dat", "x");
    dir.Write("two.DAT", "y");
    TextFile f;
    f.Assign(dir / "Tests.dat");
    f.Reset();
    EXPECT_EQ(f.ReadLine(), "ok");
    // Two files fit this name and neither exactly, so none is picked and opening fails as for a
    // missing file.
    f.Assign(dir / "TWO.dat");
    EXPECT_EQ(ioCodeOf([&] { f.Reset(); }), ioFileNotFound);
}
#endif
