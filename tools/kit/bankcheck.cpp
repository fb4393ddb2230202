// SPDX-License-Identifier: GPL-3.0-or-later
#include "bankcheck.h"

#include "cli.h"
#include "formats.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/sysutils.h"
#include "platform/runtime/text.h"
#include "slips.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kit {

// One bank shared by all checks, so two checks must not run at the same time. After a check the
// counts are still there, but questionRead has emptied the texts of each question that was read
// whole.
TestBank CheckedBank;

int StatusFor(Severity worst) {
    switch (worst) {
    case Severity::Error:
        return 1;
    case Severity::Fault:
        return 3;
    default:
        return 0;
    }
}

// The number of answer lines a question's block is taken to have. A count outside the range gives
// MinAnswers, which keeps the block arithmetic defined and the indexes into Answer valid.
int AnswersRead(const Test& test) {
    return test.Count >= MinAnswers && test.Count <= MaxAnswers ? test.Count : MinAnswers;
}

// Lines are counted from 1. Null means past the end of the file or past the lines whose facts are
// kept, so callers have to test for it. The pointer leads into a vector that grows while the scan
// is fed, so it must not be held across a Feed.
const LineFacts* BankScan::Line(long n) const {
    if (n < 1 || n > static_cast<long>(facts.size())) return nullptr;
    return &facts[static_cast<std::size_t>(n - 1)];
}

namespace {

// A line's facts keep this many of its first bytes. A longer line is therefore known only in part,
// which numberOf takes into account.
constexpr std::size_t HeadBytes = 96;
constexpr std::size_t BlockSize = std::size_t{1} << 20;

// The end of the run of bytes from p[i] on that are text bytes or blanks:
// 32 and above or a tab, and none with a bit of `refused` (per byte, the
// same in all eight). Eight bytes are looked at together while none of them
// is below 32.
std::size_t textRunEnd(const unsigned char* p, std::size_t i, std::size_t n,
                       std::uint64_t refused) {
    constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
    // One byte's worth of the mask, for the loop that goes byte by byte.
    const auto bad = static_cast<unsigned char>(refused & 0xFF);
    for (;;) {
        while (n - i >= 8) {
            // memcpy reads eight bytes from any alignment. In the test below, a tab (9) minus 32
            // gives 0xE9 with the high bit set, and stops the loop. 0xC0 minus 32 gives 0xA0, but
            // ~x clears that bit, so letters above 127 pass. A borrow can spoil only the bytes
            // above one that is really below 32, so a stop is never false.
            std::uint64_t x = 0;
            std::memcpy(&x, p + i, 8);
            // Some byte below 32: x - 32 borrows into the high bit of the
            // lowest such byte, whose own high bit is clear.
            if (((x - 32 * Ones) & ~x & Highs) != 0 || (x & refused) != 0) break;
            i += 8;
        }
        // Byte by byte over the eight that held a tab or the run's end.
        const std::size_t stop = std::min(n, i + 8);
        while (i < stop && (p[i] >= 32 || p[i] == 9) && (p[i] & bad) == 0)
            ++i;
        // With i == stop and bytes left, the eight held nothing worse than a tab, and the fast
        // loop takes over again.
        if (i < stop || i == n) return i;
    }
}

// A streaming reader of lines' facts.
class Scanner {
public:
    // Facts are kept for the first `keep` lines. Later lines are still counted and still move the
    // totals, such as lastNonBlankLine.
    Scanner(BankScan& scan, long keep) : scan_(scan), keep_(keep) { startLine(); }

    // Feeds a block; false once a byte 26 ended the file.
    bool Feed(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = p[i];
            // A member and not a local, because CR LF may be split between two blocks: the CR ends
            // one block and the LF begins the next.
            if (afterCr_) {
                afterCr_ = false;
                if (c == 10) continue;
            }
            if (c == 26) {
                // The bytes before this one on the same line still count: Finish closes that line
                // if it has any.
                scan_.ctrlZLine = line_;
                return false;
            }
            if (c == 13) {
                endLine();
                afterCr_ = true;
                continue;
            }
            // After one invalid byte the question of UTF-8 is decided, so a run may take in bytes
            // above 127 too. Until then a run is plain ASCII, and any higher byte must go singly
            // through utf8().
            const bool settled = scan_.invalidUtf8 != 0;
            if (c > 32 && (settled || (c < 0x80 && utf8Need_ == 0))) {
                // A run of text bytes and blanks (plain ASCII while the
                // encoding is open) that begins with a text byte: only its
                // length and the start of the line matter.
                std::size_t j = settled ? textRunEnd(p, i + 1, n, 0)
                                        : textRunEnd(p, i + 1, n, 0x8080808080808080u);
                if (facts_ && facts_->head.size() < HeadBytes)
                    facts_->head.append(reinterpret_cast<const char*>(p + i),
                                        std::min(j - i, HeadBytes - facts_->head.size()));
                // Columns count bytes, and the whole run is added at once: a run of 10 bytes after
                // column 3 leaves column_ at 13.
                column_ += static_cast<long>(j - i);
                nonBlank_ = true;
                // One less than the run's end, because the loop adds one.
                i = j - 1;
                continue;
            }
            // Raised before use, so the first byte of a line is in column 1, and 0 is free to mean
            // "none" in controlColumn.
            ++column_;
            if (facts_ && facts_->head.size() < HeadBytes) facts_->head += static_cast<char>(c);
            if (c > 32) {
                nonBlank_ = true;
            } else if (c < 32 && c != 9) {
                // An LF that followed a CR was skipped above, so this one stands alone. It does
                // not end the line: a file with LF ends only is scanned as one long line. It also
                // counts as a control byte below.
                if (c == 10) {
                    if (!scan_.firstBareLfLine) scan_.firstBareLfLine = line_;
                    if (facts_) facts_->bareLf = true;
                }
                if (facts_ && !facts_->controlColumn) {
                    facts_->controlColumn = column_;
                    facts_->controlByte = static_cast<char>(c);
                }
            }
            // Once a byte is no UTF-8, the file is not UTF-8.
            if (scan_.invalidUtf8 == 0) utf8(c);
        }
        return true;
    }

    void Finish() {
        // A sequence cut off by the end of the file is invalid: a file ending in a single 0xD0
        // adds 1 here.
        if (utf8Need_) scan_.invalidUtf8 += utf8Have_;
        // A file that ends with a line end has no empty line after it.
        if (column_ > 0) endLine();
        scan_.lines = line_ - 1;
        // startLine has already made an entry for the line after the last one, and this drops it.
        // With "3" CR LF, line_ is 2 and there are two entries, of which one remains.
        scan_.facts.resize(static_cast<std::size_t>(std::min<long>(scan_.lines, keep_)));
    }

private:
    void startLine() {
        column_ = 0;
        nonBlank_ = false;
        facts_ = nullptr;
        if (line_ <= keep_) {
            // Adding an entry may move the vector's memory, so facts_ is taken anew for each line
            // and is null once `keep` lines are stored.
            scan_.facts.emplace_back();
            facts_ = &scan_.facts.back();
        }
    }
    void endLine() {
        if (facts_) {
            facts_->length = column_;
            facts_->blank = !nonBlank_;
        }
        if (nonBlank_) scan_.lastNonBlankLine = line_;
        ++line_;
        startLine();
    }
    // utf8Need_ is the number of continuation bytes still expected, utf8Have_ the bytes seen of
    // the open sequence. The bytes D0 AF make one sequence: D0 sets the need to 1 and AF brings it
    // to 0. The Windows-1251 pair CF F0 fails: CF also asks for one more byte, but F0 is no
    // continuation, so one invalid byte is counted.
    void utf8(unsigned char c) {
        if (utf8Need_) {
            if ((c & 0xC0) == 0x80) {
                ++utf8Have_;
                if (--utf8Need_ == 0) {
                    ++scan_.utf8Sequences;
                    if (!scan_.firstUtf8Line) {
                        scan_.firstUtf8Line = utf8Line_;
                        scan_.firstUtf8Column = utf8Column_;
                    }
                }
                return;
            }
            // The bytes of the broken sequence are invalid, but the current byte is not yet
            // judged: it may begin a sequence of its own.
            scan_.invalidUtf8 += utf8Have_;
            utf8Need_ = 0;
        }
        if (c < 0x80) return;
        utf8Have_ = 1;
        // The place of the first byte is remembered, so that a finding points at the start of the
        // character and not at its last byte.
        utf8Line_ = line_;
        utf8Column_ = column_;
        // What fits none of the ranges cannot begin a sequence: a continuation byte alone, C0, C1,
        // and F5 upwards.
        if (c >= 0xC2 && c <= 0xDF)
            utf8Need_ = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            utf8Need_ = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            utf8Need_ = 3;
        else
            ++scan_.invalidUtf8;
    }

    BankScan& scan_;
    long keep_;
    long line_ = 1;
    long column_ = 0;
    bool nonBlank_ = false;
    bool afterCr_ = false;
    LineFacts* facts_ = nullptr;
    int utf8Need_ = 0, utf8Have_ = 0;
    long utf8Line_ = 0, utf8Column_ = 0;
};

} // namespace

namespace {

// The scan fed with blocks of the file as they come (the loader's own reads),
// then with the rest of the file read from where they end.
class BankScanner {
public:
    explicit BankScanner(long keepLines) {
        scan_.facts.reserve(static_cast<std::size_t>(std::min<long>(keepLines, 4096)));
        // Built after scan_ is in place, since the Scanner keeps a reference to it and adds the
        // first line's facts at once.
        scanner_.emplace(scan_, keepLines);
    }
    // A copy's scanner would go on writing into the scan_ of the original.
    BankScanner(const BankScanner&) = delete;
    BankScanner& operator=(const BankScanner&) = delete;

    // The lines scanned so far: those the loader has read are complete.
    const BankScan& SoFar() const { return scan_; }

    void Feed(const unsigned char* p, std::size_t n) {
        // Looked for in the first block alone. The three bytes are also fed to the scanner, where
        // they count as one valid UTF-8 sequence.
        if (offset_ == 0) scan_.bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
        offset_ += n;
        // Nothing after a byte 26 counts.
        if (!ended_ && !scanner_->Feed(p, n)) ended_ = true;
    }

    // Reads what is left of the file after the blocks fed and finishes the
    // scan; an unread scan when the file cannot be read.
    BankScan ReadRest(const std::string& path) {
        vcl::ReadFile file = vcl::OpenForReading(path);
        // Goes on behind the bytes the loader's blocks have delivered, so no byte is scanned
        // twice. With nothing fed the whole file is read from its start.
        if (!file.IsOpen() || (offset_ > 0 && !file.Seek(offset_))) return BankScan{};
        std::vector<unsigned char> block;
        while (!ended_) {
            if (block.empty()) block.resize(BlockSize);
            const long got = file.Read(block.data(), block.size());
            if (got <= 0) break;
            Feed(block.data(), static_cast<std::size_t>(got));
        }
        scanner_->Finish();
        // The scanner refers to scan_, so it has to be gone before scan_ is moved away.
        scanner_.reset();
        scan_.read = true;
        return std::move(scan_);
    }

private:
    BankScan scan_;
    std::optional<Scanner> scanner_;
    std::size_t offset_ = 0;
    bool ended_ = false;
};

} // namespace

// The scan without a loader: as no block was fed, ReadRest does all of the reading.
BankScan ScanBank(const std::string& path, long keepLines) {
    BankScanner scanner(keepLines);
    return scanner.ReadRest(path);
}

namespace {

QString quote(const std::string& ansi) {
    return u8("«") + vcl::FromAnsi(ansi) + u8("»");
}

// Pairs are stepped over, a single sign is reported with its column from 1. In "A && B & C" the
// pair at index 2 is skipped and the sign at index 7 gives column 8. *column is left alone when
// the result is false.
bool loneAmpersand(const std::string& text, long* column) {
    for (std::size_t i = text.find('&'); i != std::string::npos; i = text.find('&', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == '&') {
            ++i;
        } else {
            *column = static_cast<long>(i) + 1;
            return true;
        }
    }
    return false;
}

// A line longer than its kept head gives no number, because a number read from the first bytes
// alone could be a wrong one.
std::optional<std::int32_t> numberOf(const LineFacts* f) {
    if (!f || f->length > static_cast<long>(f->head.size())) return std::nullopt;
    return vcl::TryStrToInt(f->head);
}

// Used by explainCountLine to recognise where the real count line stands when the blocks have
// slipped by a line.
bool isAnswerCount(const LineFacts* f) {
    const auto n = numberOf(f);
    return n && *n >= MinAnswers && *n <= MaxAnswers;
}

// Lines whose facts are kept: all that the blocks of a full bank and some
// lines after them can take.
constexpr long KeepLines = 2 * (1 + MaxQuestions * 7) + 64;

// One check of one file. Run loads the bank while a scanner sees the same bytes, and questionRead
// judges each question's texts as it arrives. After loading, the scan is finished, the blocks are
// located and the load error, if any, is turned into a finding with a place and a hint. The object
// keeps state from the load and refers to the caller's report, measure and sink, so it serves a
// single Run while those are alive.
class Checker {
public:
    Checker(BankCheck& r, const FitMeasure& measure, const QuestionSink& sink)
        : r_(r), measure_(measure), sink_(sink) {}

    void Run(const std::string& fileName) {
        r_.file = vcl::ResolveFileName(fileName);
        ClearTests(CheckedBank);
        // The scan looks at the blocks the loader reads, and reads only what
        // the loader left.
        BankScanner scanner(KeepLines);
        // The tap holds a reference to the local scanner, while CheckedBank outlives this call.
        CheckedBank.TestFile.SetBlockTap([&scanner](const char* p, std::size_t n) {
            scanner.Feed(reinterpret_cast<const unsigned char*>(p), n);
        });
        try {
            ReadTests(CheckedBank, fileName, [this, &scanner](int i, Test& test) {
                questionRead(scanner.SoFar(), i, test);
            });
        } catch (const vcl::EInOutError& e) {
            fail(e.what());
            ioCode_ = e.ErrorCode();
        } catch (const vcl::EConvertError& e) {
            fail(e.what());
            conversion_ = true;
        } catch (const std::exception& e) {
            fail(e.what());
        }
        // Taken off before the scanner goes out of scope, or the next read through TestFile would
        // call into a dead object.
        CheckedBank.TestFile.SetBlockTap({});
        r_.opened = CheckedBank.TestFile.IsOpen();
        // Line and end are asked for before the file is closed below, while the position of the
        // failed read is still there.
        if (r_.error && r_.opened) {
            r_.errorLine = CheckedBank.TestFile.LastReadLine();
            r_.errorAtEnd = CheckedBank.TestFile.AtEnd();
        }
        r_.filled = CheckedBank.QuestionsRead;
        // True when the loader stopped inside a question. The limit on QuestionCount also keeps
        // the index filled + 1 of findBlocks within the range of questions.
        r_.partial = r_.error && r_.opened && r_.filled < CheckedBank.QuestionCount &&
                     CheckedBank.QuestionCount <= MaxQuestions && r_.errorLine > 1;
        if (CheckedBank.TestFile.IsOpen()) CheckedBank.TestFile.Close();
        if (!r_.opened) {
            explainOpen();
            return;
        }

        r_.scan = scanner.ReadRest(r_.file);
        findBlocks();
        if (r_.error) explainError();
        // After a failed load explainError mentions the mark itself where it spoiled the number,
        // so here it is reported just for a bank that loaded.
        if (r_.scan.bom && !r_.error)
            add("bom", 1, 1, Severity::Fault,
                u8("Файл начинается с метки порядка байтов (BOM), как пишут файлы в UTF-8."),
                u8("Сохраните файл в кодировке Windows-1251 без BOM."));
        checkEncoding();
        checkFirstNumber();
        // The texts were looked at as they were read.
        r_.problems.insert(r_.problems.end(), std::make_move_iterator(textProblems_.begin()),
                           std::make_move_iterator(textProblems_.end()));
        checkRest();
        // These two come last because each may throw away all the findings so far and put its own
        // in their place.
        checkUtf16();
        checkMoodle();
    }

private:
    void fail(const char* message) { r_.error = message; }

    // The command that writes this bank anew, as the program reads it, in
    // its own place (the old file kept beside it as a .bak).
    QString remake() const { return RemakeCommand(QString::fromStdString(r_.file)); }

    // A line or column of 0 stands for a finding without a place of its own, such as a file that
    // does not open.
    void add(const char* kind, long line, long column, Severity s, QString message, QString hint) {
        r_.problems.push_back({kind, line, column, std::move(message), std::move(hint), s});
    }

    void explainOpen() {
        QString message, hint;
        switch (ioCode_) {
        case vcl::ioFileNotFound:
        case vcl::ioPathNotFound:
            message = u8("Файла %1 нет.").arg(QString::fromStdString(r_.file));
            hint = u8("Программа ищет «Tests.dat» в папке, из которой её запустили. Положите "
                      "банк туда под этим именем (или сделайте его: viktoriks-make).");
            break;
        case vcl::ioAccessDenied:
            message = u8("Файл не удаётся открыть для чтения: это не обычный файл (папка, "
                         "канал, устройство) или на чтение нет прав.");
            hint = u8("Положите на это место обычный текстовый файл с вопросами и дайте "
                      "права на чтение (chmod a+r).");
            break;
        case vcl::ioSharingViolation:
            message = u8("Файл сейчас открыт другой программой для записи.");
            hint = u8("Закройте редактор, в котором открыт банк, и проверьте снова.");
            break;
        // Also reached with ioCode_ still 0, when the failure was not an EInOutError.
        default:
            message = u8("Файл не удаётся открыть.");
            hint = u8("Проверьте имя файла и права на него.");
        }
        add("open", 0, 0, Severity::Error, message, hint);
    }

    // Block i starts after the line of the number and the blocks before it.
    void findBlocks() {
        for (long n = 1; n <= r_.scan.lines; ++n) {
            const LineFacts* f = r_.scan.Line(n);
            if (!f) break;
            if (!f->blank) {
                r_.numberLine = n;
                break;
            }
        }
        if (!r_.numberLine) return;
        long start = r_.numberLine + 1;
        for (int i = 1; i <= r_.filled + (r_.partial ? 1 : 0); ++i) {
            r_.blockStart.push_back(start);
            start += 3 + AnswersRead(CheckedBank.Tests[i]);
        }
        endOfBlocks_ = start - 1;
    }

    // Questions count from 1, the vector from 0, and the count is the second line of a block.
    long countLineOf(int i) const { return r_.blockStart[static_cast<std::size_t>(i - 1)] + 1; }

    void explainError() {
        const std::string& error = *r_.error;
        const long L = r_.errorLine;
        const LineFacts* at = r_.scan.Line(L);
        const int i = r_.filled + 1; // the question being read
        // The number of questions itself could not be read. A byte order mark is looked at first,
        // because it stands unseen before an otherwise good number.
        if (ioCode_ == vcl::ioInvalidNumericInput) {
            if (r_.scan.bom) {
                add("bom", 1, 1, Severity::Error,
                    u8("Файл начинается с метки порядка байтов (BOM): его сохранили как «UTF-8 "
                       "с BOM», и перед числом вопросов стоят невидимые знаки."),
                    u8("Сохраните файл в кодировке Windows-1251 (в Блокноте: «Сохранить как» → "
                       "кодировка ANSI) или перепишите его: %1.")
                        .arg(remake()));
            } else {
                add("number", L, 1, Severity::Error,
                    u8("В строке %1 программа ждёт число вопросов, а там стоит %2.")
                        .arg(L)
                        .arg(quote(at ? at->head.substr(0, 40) : std::string())),
                    u8("Первая строка файла — только число вопросов цифрами, например 12."));
            }
            return;
        }
        // This case is recognised by a word in the error text, not by a type or code. If that
        // message is reworded without a change here, the error falls through to the wrong
        // explanation below.
        if (error.find(vcl::Ansi("длиннее")) != std::string::npos) {
            add("long-line", L, 0, Severity::Error,
                u8("Строка %1 слишком длинная для вопроса или ответа.").arg(L),
                u8("Такие строки бывают, когда в файле нет концов строк Windows или это не "
                   "файл вопросов. Проверьте, тот ли это файл, и перепишите его: %1.")
                    .arg(remake()));
            return;
        }
        if (!conversion_) {
            // The bank's own refusals: no question, too many, a wrong count.
            if (CheckedBank.QuestionCount == 0 || CheckedBank.QuestionCount > MaxQuestions) {
                add("question-count", r_.numberLine, 1, Severity::Error,
                    CheckedBank.QuestionCount == 0
                        ? u8("В файле нет ни одного вопроса.")
                        : u8("В первой строке указано больше 99 вопросов."),
                    CheckedBank.QuestionCount == 0
                        ? u8("Первая строка — число вопросов, за ней блоки вопросов (см. "
                             "пример в README).")
                        : u8("В банке может быть не больше 99 вопросов: разделите его на "
                             "два файла."));
            } else {
                add("answer-count", L, 1, Severity::Error,
                    u8("У вопроса %1 в строке %2 указано число ответов %3.")
                        .arg(i)
                        .arg(L)
                        .arg(quote(at ? at->head : std::string())),
                    u8("В окне %1 места для ответов, и нужно хотя бы %2: напишите %3 и "
                       "столько же строк ответов.")
                        .arg(MaxAnswers)
                        .arg(MinAnswers)
                        .arg(u8(AnswerCountsText().c_str())));
            }
            return;
        }
        // What is left is a failed conversion, which happens on a line that should hold a number
        // of answers.
        explainCountLine(i, L, at);
    }

    // "'…' is not a valid integer value" on the count line of question i.
    void explainCountLine(int i, long L, const LineFacts* at) {
        // Q is the line the loader took for the question. The cases below compare Q, L and their
        // neighbours to find where the lines slipped. Their order matters: the earlier ones would
        // also upset the later comparisons.
        const long Q = L - 1;
        const LineFacts* q = r_.scan.Line(Q);
        const LineFacts* next = r_.scan.Line(L + 1);
        const std::string text = at ? at->head : std::string();
        const QString expected =
            u8("В строке %1 программа ждёт число ответов вопроса %2, а там %3.")
                .arg(L)
                .arg(i)
                .arg(text.empty() ? u8("пусто") : u8("стоит ") + quote(text.substr(0, 60)));

        const LineFacts* first = r_.scan.Line(r_.numberLine);
        // Comes first, since a file with bare LFs is one line to the scanner and would otherwise
        // be reported as having too few questions.
        if (first && first->bareLf) {
            add("lf", r_.numberLine, 0, Severity::Error,
                u8("Строки файла оканчиваются одним знаком LF (так пишут в Linux и macOS); "
                   "программа считает концом строки только CR или CR LF и видит весь файл "
                   "одной строкой."),
                u8("Перепишите банк: %1 (концы строк будут CR LF).").arg(remake()));
            return;
        }
        // The count was looked for past the last line. If the first line says 5 and three
        // questions were read, the hint proposes 3.
        if (L > r_.scan.lines) {
            add("too-few", r_.numberLine, 1, Severity::Error,
                u8("В первой строке указано %1, а в файле только %2.")
                    .arg(Plural(CheckedBank.QuestionCount, "вопрос", "вопроса", "вопросов"))
                    .arg(Plural(r_.filled, "вопрос", "вопроса", "вопросов")),
                u8("Напишите в первой строке %1 или допишите недостающие вопросы.").arg(r_.filled));
            return;
        }
        // Blanks or a tab beside the number.
        std::string trimmed = text;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.pop_back();
        std::string noTabs = trimmed;
        std::replace(noTabs.begin(), noTabs.end(), '\t', ' ');
        // The number would be read if the tabs and the blanks at its end were gone. Both "3 " and
        // "3" with a tab behind it give column 2, and the byte in that column picks the message. A
        // tab before the number's end is pointed at itself.
        if (!text.empty() && vcl::TryStrToInt(noTabs)) {
            const std::size_t tab = text.find('\t');
            const long column = tab != std::string::npos && tab < trimmed.size()
                                    ? static_cast<long>(tab) + 1
                                    : static_cast<long>(trimmed.size()) + 1;
            add("blank-after-count", L, column, Severity::Error, expected,
                text[static_cast<std::size_t>(column - 1)] == '\t'
                    ? u8("В строке с числом ответов стоит знак табуляции (столбец %1). "
                         "Оставьте в строке только число.")
                          .arg(column)
                    : u8("После числа стоит пробел (столбец %1). Уберите пробелы после "
                         "числа: программа их не допускает.")
                          .arg(column));
            return;
        }
        // The line read as the question is blank, the real question follows.
        if (q && q->blank && isAnswerCount(next)) {
            const LineFacts* sep = r_.scan.Line(Q - 1);
            if (i > 1 && sep && !sep->blank) {
                const Test& prev = CheckedBank.Tests[i - 1];
                add("answers-more", countLineOf(i - 1), 1, Severity::Error, expected,
                    AnswerCountHint(i - 1, prev.Count, prev.Count + 1, countLineOf(i - 1), Q - 1,
                                    vcl::FromAnsi(sep->head)));
            } else {
                add("extra-blank", Q, 0, Severity::Error, expected,
                    u8("Строка %1 пустая и лишняя: программа приняла её за текст вопроса %2. "
                       "Уберите её — между вопросами ровно одна пустая строка%3.")
                        .arg(Q)
                        .arg(i)
                        .arg(i == 1 ? u8(", а после числа вопросов ни одной") : QString()));
            }
            return;
        }
        // The separator of the question before was missing or an answer short.
        if (i > 1 && isAnswerCount(q)) {
            const Test& prev = CheckedBank.Tests[i - 1];
            const long sepLine = Q - 1;
            // Question i - 1 has the index i - 2 in this list, which starts with question 1.
            if (lastAnswerEmpty_[static_cast<std::size_t>(i - 2)]) {
                add("answers-fewer", countLineOf(i - 1), 1, Severity::Error, expected,
                    AnswerCountHint(i - 1, prev.Count, prev.Count - 1, countLineOf(i - 1),
                                    sepLine - 1, QString()));
            } else {
                const LineFacts* next = r_.scan.Line(sepLine);
                add("missing-separator", sepLine, 0, Severity::Error, expected,
                    MissingBlankLineHint(sepLine, i - 1,
                                         vcl::FromAnsi(next ? next->head : std::string())));
            }
            return;
        }
        // The question is in place, but a blank line stands where its count should be and the
        // count follows on the next line.
        if (q && !q->blank && at && at->blank && isAnswerCount(next)) {
            add("extra-blank", L, 0, Severity::Error, expected,
                u8("Строка %1 пустая и лишняя: между текстом вопроса и числом ответов не "
                   "должно быть пустых строк. Уберите её.")
                    .arg(L));
            return;
        }
        // None of the known slips matches, so the hint gives the general form of a block and names
        // the two questions to look at.
        add("count-line", L, 1, Severity::Error, expected,
            u8("Каждый вопрос — это строка вопроса, строка с числом ответов (%2), ответы "
               "(верный первым) и пустая строка. Проверьте вопрос %1 и вопрос перед ним.")
                .arg(i)
                .arg(u8(AnswerCountsText().c_str())));
    }

    void checkEncoding() {
        const BankScan& s = r_.scan;
        // One invalid byte rules UTF-8 out for the whole file. Plain ASCII has no sequences and
        // reads the same in both encodings, so it is not reported either.
        if (s.utf8Sequences == 0 || s.invalidUtf8 != 0) return;
        const QString& example = encodingExample_;
        add("utf8", s.firstUtf8Line, s.firstUtf8Column,
            r_.scan.bom && r_.error ? Severity::Note : Severity::Fault,
            u8("Файл сохранён в кодировке UTF-8, а программа читает Windows-1251: русские "
               "буквы будут искажены%1.")
                .arg(example),
            u8("Перепишите банк в Windows-1251: %1 (или сохраните файл в этой кодировке "
               "в редакторе).")
                .arg(remake()));
    }

    // Notepad's "Unicode": every other byte a zero; what the loader made of
    // it says nothing useful.
    void checkUtf16() {
        const QString name = Utf16Name(r_.file);
        if (name.isEmpty()) return;
        const Severity s = r_.error ? Severity::Error : Severity::Fault;
        r_.problems.clear();
        add("utf16", 1, 1, s,
            u8("Файл сохранён в кодировке %1 (в Блокноте она называется «Юникод»), а программа "
               "читает Windows-1251: она не найдёт в нём ни числа вопросов, ни букв.")
                .arg(name),
            u8("Перепишите банк в Windows-1251: %1 (или сохраните файл в кодировке ANSI в "
               "редакторе).")
                .arg(remake()));
    }

    // A file Moodle wrote (GIFT or Aiken) given in place of a bank: the
    // loader's complaints say nothing useful, the converter is the fix.
    void checkMoodle() {
        // A bank that loaded is left alone, even if its text could also pass for one of the Moodle
        // formats.
        if (!r_.error) return;
        QFile file(QString::fromStdString(r_.file));
        // Files above 4 MiB (4 << 20 bytes) are skipped, as the whole file is read into memory
        // here.
        if (!file.open(QIODevice::ReadOnly) || file.size() > (4 << 20)) return;
        const QString text = DecodeInput(file.readAll(), nullptr);
        // If the text can be understood as a bank, the findings made so far are kept. GIFT is
        // tried before Aiken, and a format counts when at least one question comes out.
        if (ParseBankText(text)) return;
        const bool gift = !ParseGift(text).questions.empty();
        if (!gift && ParseAiken(text).questions.empty()) return;
        r_.problems.clear();
        add("moodle", 0, 0, Severity::Error,
            u8("Это файл %1 (так пишет Moodle), а не банк вопросов программы.")
                .arg(gift ? u8("GIFT") : u8("Aiken")),
            u8("Сделайте из него банк: viktoriks-make --from %1 -o Tests.dat %2 (готовый "
               "Tests.dat эта команда не заменит).")
                .arg(gift ? u8("gift") : u8("aiken"), ShellWord(QString::fromStdString(r_.file))));
    }

    void checkFirstNumber() {
        const LineFacts* f = r_.scan.Line(r_.numberLine);
        if (!f || (r_.error && CheckedBank.QuestionCount == 0)) return;
        std::size_t b = 0;
        while (b < f->head.size() && static_cast<unsigned char>(f->head[b]) <= 32)
            ++b;
        std::size_t e = b;
        while (e < f->head.size() && e - b < 32 && static_cast<unsigned char>(f->head[e]) > 32)
            ++e;
        // Takes the first word of the line, up to 32 bytes, so blanks before the number do not
        // matter and b gives its column.
        const auto n = vcl::TryStrToInt(f->head.substr(b, e - b));
        // The count is held in one byte, so 300 in the file becomes 300 - 256 = 44 and the bank
        // may load without any error.
        if (n && (*n < 0 || *n > 255))
            add("wrap", r_.numberLine, static_cast<long>(b) + 1, Severity::Fault,
                u8("В первой строке указано %1 вопросов, а программа хранит это число в одном "
                   "байте и прочтёт %2.")
                    .arg(*n)
                    .arg(CheckedBank.QuestionCount),
                u8("В банке может быть от 1 до 99 вопросов: разделите его на несколько файлов."));
        // After an error the blocks may have slipped, and the lines worked out by countLineOf need
        // not be count lines.
        if (r_.error) return;
        for (int i = 1; i <= r_.filled; ++i) {
            const long L = countLineOf(i);
            const auto c = numberOf(r_.scan.Line(L));
            // A written 258 is kept as 2, which passes the loader's range. Comparing the line with
            // the stored count brings it to light.
            if (c && *c != CheckedBank.Tests[i].Count)
                add("wrap", L, 1, Severity::Fault,
                    u8("У вопроса %1 указано %2 ответов; программа хранит число в одном байте и "
                       "прочтёт %3.")
                        .arg(i)
                        .arg(*c)
                        .arg(CheckedBank.Tests[i].Count),
                    u8("Напишите число ответов: %1.").arg(u8(AnswerCountsText().c_str())));
        }
    }

    // Question i as soon as it is read: its texts are looked at and go to the
    // sink, and only what the findings after the reading need is kept.
    void questionRead(const BankScan& scan, int i, Test& test) {
        if (i == 1) {
            // The number of questions stands on the first line that is not blank.
            for (long n = 1; const LineFacts* f = scan.Line(n); ++n)
                if (!f->blank) {
                    nextBlock_ = n + 1;
                    break;
                }
        }
        // The same arithmetic as in findBlocks, kept up during the load because blockStart is
        // filled only afterwards.
        const long start = nextBlock_;
        nextBlock_ += 3 + AnswersRead(test);
        // The problems found go to textProblems_, for their place in the report.
        std::swap(r_.problems, textProblems_);
        checkText(scan, i, 0, test.Question, start);
        for (int k = 1; k <= AnswersRead(test); ++k)
            checkText(scan, i, k, test.Answer[k], start ? start + 1 + k : 0);
        std::swap(r_.problems, textProblems_);
        // The first question with a byte above 127 supplies the example. It has to be made now,
        // since the texts are emptied below, and checkEncoding uses it if the file proves to be
        // UTF-8.
        if (encodingExample_.isEmpty() && std::any_of(test.Question.begin(), test.Question.end(),
                                                      [](char c) { return c & 0x80; })) {
            const std::string head = Utf8Head(test.Question, 40);
            encodingExample_ = u8(": вместо «%1» ученик увидит «%2»")
                                   .arg(QString::fromUtf8(head), vcl::FromAnsi(head));
        }
        // Noted while the text is still there. It lets explainCountLine tell a missing answer from
        // a missing blank line.
        lastAnswerEmpty_.push_back(test.Answer[AnswersRead(test)].empty());
        // The sink has to copy what it wants to keep, because the texts are emptied right after it
        // returns.
        if (sink_) sink_(r_, i, test);
        // The texts are let go; their memory goes on to the next question,
        // emptied, for the loader to read its texts into. The memory held
        // stays that of one question, and a bank of long texts is not copied
        // into new memory text by text.
        Test* next = i < MaxQuestions ? &CheckedBank.Tests[i + 1] : nullptr;
        const auto handOn = [](std::string& text, std::string* to) {
            text.clear();
            if (to) std::swap(text, *to);
            // Frees what the swap brought back from the next question or, after the last possible
            // question, the text's own memory.
            std::string().swap(text);
        };
        handOn(test.Question, next ? &next->Question : nullptr);
        // Goes over every answer place, not just those read, so that buffers also pass through a
        // question with fewer answers.
        for (int k = 1; k <= MaxAnswers; ++k)
            handOn(test.Answer[k], next ? &next->Answer[k] : nullptr);
    }

    // k is 0 for the question's text and the answer's number otherwise. An empty text ends the
    // check at once, as the other tests need something to look at.
    void checkText(const BankScan& scan, int i, int k, const std::string& text, long line) {
        const QString where = k == 0 ? u8("Вопрос %1, текст вопроса").arg(i)
                                     : u8("Вопрос %1, ответ %2").arg(i).arg(k);
        if (text.empty()) {
            add("empty", line, 0, Severity::Fault,
                k == 0 ? u8("Вопрос %1: текст вопроса пустой.").arg(i)
                       : u8("Вопрос %1: ответ %2 пустой.").arg(i).arg(k),
                u8("Напишите текст в строке %1.").arg(line));
            return;
        }
        long column = 0;
        if (loneAmpersand(text, &column))
            add("ampersand", line, column, Severity::Fault,
                where + u8(": знак «&» окно покажет как подчёркивание следующей буквы, а сам "
                           "знак не покажет."),
                u8("Чтобы показать сам знак, напишите «&&»."));
        // The facts come from the file's line, not from the loaded text, and give the column of
        // the first control byte. A bare LF inside a line counts as one.
        if (const LineFacts* f = scan.Line(line); f && f->controlColumn)
            add("control", line, f->controlColumn, Severity::Fault,
                where + u8(": в тексте стоит управляющий знак (код %1), которого не видно в "
                           "редакторе; окно покажет его как мусор или разрыв строки.")
                            .arg(static_cast<int>(static_cast<unsigned char>(f->controlByte))),
                u8("Удалите его (столбец %1) или перепишите банк: %2.")
                    .arg(f->controlColumn)
                    .arg(remake()));
        // The measure may be left empty, and then nothing is said about whether texts fit.
        if (measure_) {
            const Fit fit = measure_(k == 0 ? Place::Question : Place::Answer, text);
            if (!fit.fits)
                add("fit", line, 0, Severity::Fault,
                    where + u8(" не помещается в своё поле окна: ученик увидит "
                               "«…%1», а «%2» не будет видно.")
                                .arg(fit.shown, fit.lost),
                    k == 0 ? u8("Сократите вопрос: в поле вопроса три строки шириной 464 "
                                "точки.")
                           : u8("Сократите ответ: в поле ответа две строки шириной 390 точек."));
        }
    }

    void checkRest() {
        if (r_.error || !endOfBlocks_) return;
        if (r_.scan.lastNonBlankLine > endOfBlocks_) {
            // Starts from the last line that is not blank, so there is a true place to report even
            // when the first such line lies beyond the kept facts.
            long first = r_.scan.lastNonBlankLine;
            for (long n = endOfBlocks_ + 1; n <= r_.scan.lastNonBlankLine; ++n)
                if (const LineFacts* f = r_.scan.Line(n); f && !f->blank) {
                    first = n;
                    break;
                }
            add("unread", first, 0, Severity::Note,
                u8("После последнего вопроса в файле есть ещё текст (строка %1); программа его "
                   "не читает.")
                    .arg(first),
                u8("Проверьте число вопросов в первой строке: сейчас там %1.")
                    .arg(CheckedBank.QuestionCount));
        }
    }

    BankCheck& r_;
    const FitMeasure& measure_;
    const QuestionSink& sink_;
    long nextBlock_ = 0; // the first line of the next block
    std::vector<Problem> textProblems_;
    QString encodingExample_;           // a question's start as the pupil would see it
    std::vector<bool> lastAnswerEmpty_; // of each question read whole
    // 0 as long as no EInOutError was caught.
    int ioCode_ = 0;
    bool conversion_ = false;
    // The last line of the last block, its blank line included. It stays 0 when no line with the
    // number was found, and checkRest then does nothing.
    long endOfBlocks_ = 0;
};

} // namespace

// Fills the shared CheckedBank on the way, so a later call overwrites what an earlier one left
// there. A load that fails with a standard exception is not passed on but ends up in the report's
// error and problems.
BankCheck CheckBank(const std::string& fileName, const FitMeasure& measure,
                    const QuestionSink& sink) {
    BankCheck report;
    Checker(report, measure, sink).Run(fileName);
    return report;
}

} // namespace kit
