// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-make: makes a question bank from what teachers already have (plain
// text, Moodle's Aiken or GIFT) and writes it as the program reads it; and the
// other way, a bank for Moodle. The bank written is read back with the
// program's own loader before it takes its place.

#include "kit/bankcheck.h"
#include "kit/cli.h"
#include "kit/cp1251.h"
#include "kit/formats.h"
#include "kit/quiet.h"
#include "platform/runtime/newfile.h"
#ifdef VIKTORIKS_KIT_WINDOWS
#include "kit/pictures.h"

#include <QDir>
#include <QImageReader>
#endif
#include "platform/runtime/text.h"
#include "quiz/bank.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace kit;

namespace {

// Converts question banks in either direction and, in builds with picture support, resizes quiz
// pictures; main checks the options and hands over to make, toMoodle or makePictures, whose result
// becomes the exit status. make parses the input into questions plus notes, and a single refused
// note stops it before anything is written. toMoodle gets its questions from otherEncoding or,
// failing that, from the program's loader, and passes them to writeMoodle. Output files from all
// three paths go through writeAtomically, so the rules on --force, the backup and the order of
// replacement live in one place.
const ToolInfo Info = {
    "viktoriks-make",
    "[--from text|aiken|gift] [--replace] [-o Tests.dat] [--force] ВХОД\n"
    "       viktoriks-make --to aiken|gift [-o ВЫХОД] [--force] [Tests.dat]\n"
    "       viktoriks-make --pictures ПАПКА [-o ПАПКА_ВИКТОРИНЫ] [--force]",
    "Делает файл вопросов Tests.dat из обычного текста или из файлов Moodle (Aiken,\n"
    "GIFT) и пишет его так, как его читает программа: Windows-1251, концы строк\n"
    "CR LF. С --to делает обратное: файл для импорта в Moodle.",
    "Текст (--from text, по умолчанию): блоки «вопрос / число ответов / ответы»,\n"
    "верный ответ первым, между вопросами пустая строка; число ответов и число\n"
    "вопросов в первой строке можно не писать; кодировка UTF-8, UTF-16 или\n"
    "Windows-1251. Файл, который уже читается как банк вопросов (например, банк в\n"
    "UTF-8), переписывается как банк: меняются только кодировка и концы строк.\n"
    "Aiken: вопрос, ответы «A. …» или «A) …», строка «ANSWER: B».\n"
    "GIFT, как его выгружает Moodle: вопросы с выбором одного ответа\n"
    "{=верный ~неверный …}; разметка HTML и Markdown убирается. Вопросы, которых\n"
    "банк не вместит (другие типы, несколько верных ответов, больше 4 ответов),\n"
    "пропускаются с заметкой: строка, название, причина.\n\n"
    "С --pictures: картинки викторины (12, Backgrnd, Aa … Dp) из картинок ПАПКИ\n"
    "с теми же именами (JPEG, PNG, GIF, BMP; буквы и расширение любые) —\n"
    "уменьшенные и обрезанные до размеров окна, JPEG качества 90; подходящие\n"
    "уже картинки не трогаются.\n\n"
    "Готовый файл не заменяется без --force; с --force старый остаётся рядом\n"
    "как ФАЙЛ.bak. Вход и выход могут быть одним файлом: -o Tests.dat Tests.dat.\n\n"
    "Чем кончилась работа (для сценариев): 0 — файл записан, все вопросы взяты;\n"
    "3 — файл записан, но вопросы пропущены или изменены (см. заметки);\n"
    "1 — ничего не записано (причины с номерами строк); 2 — неверная командная\n"
    "строка."};

// "строка 25: …", and "строка 25, столбец 12: …" for a place in the line.
QString placed(const Note& n) {
    if (!n.line) return n.message;
    return n.message.startsWith(u8("столбец")) ? u8("строка %1, %2").arg(n.line).arg(n.message)
                                               : u8("строка %1: %2").arg(n.line).arg(n.message);
}

// Prints one half of the notes: the refused ones or the rest, as the flag says. make calls it once
// for each half, under different headings.
void report(const std::vector<Note>& notes, bool refused) {
    std::vector<Note> sorted;
    for (const Note& n : notes)
        if (n.refused == refused) sorted.push_back(n);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Note& a, const Note& b) { return a.line < b.line; });
    for (const Note& n : sorted)
        Print(stderr, u8("  %1\n").arg(placed(n)));
}

// The file being replaced, kept as NAME.bak (one backup, replaced next
// time): a second name for the same file where the system allows it.
bool keepBackup(const QByteArray& path, QString* error) {
    const QByteArray bak = path + ".bak";
    const int err = vcl::KeepSecondName(path.toStdString(), bak.toStdString());
    // ENOENT means there is no old file to keep, which is normal when --force is given for a new
    // name. Any other error stops the replacement, since the old contents would be lost.
    if (err == 0 || err == ENOENT) return true; // kept, or nothing to keep
    *error = u8("не удаётся сохранить старый файл как «%1»; ничего не записано")
                 .arg(QString::fromUtf8(bak));
    return false;
}

// One wording for two moments: the check before any work in writeAtomically, and a file that turns
// up only when the new one is being placed.
QString existsText(const QString& target) {
    return u8("файл «%1» уже есть; чтобы заменить его, добавьте --force (старый останется "
              "как «%1.bak»)")
        .arg(target);
}

// Writes bytes beside the target, lets verify look at the new file, and only
// then puts it in place: never over an existing file unless force, and then
// with the old one kept as NAME.bak.
bool writeAtomically(const QString& target, const std::string& bytes, bool force,
                     const std::function<QString(const std::string&)>& verify, QString* error) {
    const QByteArray path = target.toUtf8();
    const QFileInfo info(target);
    // exists() follows symbolic links and is false for a link whose target is gone, so the link
    // itself is tested too. Without that, a dangling link would pass for a free name.
    if (!force && (info.exists() || info.isSymLink())) {
        *error = existsText(target);
        return false;
    }
    std::string tmp;
    // The temporary file goes into the target's own folder, so putting it in place does not have
    // to cross file systems. The returned number is an errno value, zero on success, which is why
    // strerror can explain it.
    if (const int err = vcl::WriteTemporaryFile(info.absolutePath().toStdString(), bytes, &tmp)) {
        *error = u8("не удаётся создать файл в папке «%1»: %2")
                     .arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    if (verify) {
        // A non-empty answer is the reason for refusal. The target has not been touched at this
        // point, so removing the temporary file undoes the whole attempt.
        const QString problem = verify(tmp);
        if (!problem.isEmpty()) {
            *error = problem;
            vcl::RemoveFile(tmp);
            return false;
        }
    }
    // The backup is made only after verification: there is one NAME.bak, and a new file that fails
    // its check must not cost the user the previous backup.
    if (force && !keepBackup(path, error)) {
        vcl::RemoveFile(tmp);
        return false;
    }
    // force is passed on because the early check can be out of date: another process may have
    // created the target meanwhile. EEXIST then gives the same advice as that check.
    if (const int err = vcl::PlaceFile(tmp, path.toStdString(), force)) {
        *error = err == EEXIST ? existsText(target)
                               : u8("не удаётся записать «%1»: %2")
                                     .arg(target, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    return true;
}

// The bank read back with the program's loader gives exactly these texts.
QString readBack(const std::string& file, const std::vector<Question>& questions) {
    // Returns an empty string when the file matches, otherwise the text of the problem, as
    // writeAtomically expects from its verify argument.
    TestBank bank;
    QString problem;
    try {
        ReadTests(bank, file);
        if (bank.QuestionCount != questions.size()) problem = u8("другое число вопросов");
        // A wrong question count has already set problem, so the loop does not start and Tests is
        // not indexed beyond what was loaded. The first question that differs ends it too.
        for (std::size_t i = 0; problem.isEmpty() && i < questions.size(); ++i) {
            // The bank counts questions and answers from 1 and the vectors count from 0:
            // questions[0] is compared with Tests[1], and answers[0] with Answer[1].
            const Test& t = bank.Tests[static_cast<int>(i) + 1];
            const Question& q = questions[i];
            // A copy, because replace() changes the string in place. The loaded text is expected
            // with ampersands doubled, so "A & B" in the question must come back as "A && B".
            QString text = q.text.text;
            bool same = t.Count == q.answers.size() &&
                        t.Question == ToCp1251(text.replace('&', QStringLiteral("&&")), nullptr);
            for (std::size_t k = 0; same && k < q.answers.size(); ++k) {
                QString a = q.answers[k].text;
                same = t.Answer[static_cast<int>(k) + 1] ==
                       ToCp1251(a.replace('&', QStringLiteral("&&")), nullptr);
            }
            if (!same) problem = u8("вопрос %1 читается иначе").arg(i + 1);
        }
    } catch (const std::exception& e) {
        problem = vcl::FromAnsi(e.what());
    }
    // Reached after a match, a difference or a loader exception alike, since the catch above turns
    // the exception into a message instead of leaving the function.
    ClearTests(bank);
    return problem.isEmpty() ? problem
                             : u8("записанный банк программа читает не так, как задумано (%1); "
                                  "файл не записан")
                                   .arg(problem);
}

int make(const QCommandLineParser& parser, const QString& from, const QString& input,
         const QString& output, bool force) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        Print(stderr,
              u8("viktoriks-make: не удаётся прочесть «%1»: %2\n").arg(input, file.errorString()));
        return 1;
    }
    QString encoding;
    const QString text = DecodeInput(file.readAll(), &encoding);
    // The input is read whole and closed before anything is written, because input and output may
    // be the same file and Windows does not normally replace a file that is held open.
    file.close();
    // Only text input is tried as a finished bank first. If that gives nothing, the chain below
    // falls through to ParseText, which reads the looser typed form.
    std::optional<Parsed> bankInput = from == "text" ? ParseBankText(text) : std::nullopt;
    Parsed parsed = bankInput         ? *bankInput
                    : from == "aiken" ? ParseAiken(text)
                    : from == "gift"  ? ParseGift(text)
                                      : ParseText(text);
    QStringList changes;
    // Replacement comes before the limit check and the encoding, so both see the final text. It
    // can lengthen a line: "км²" is 3 characters and "кв. км" is 6.
    if (parser.isSet("replace")) {
        auto fix = [&changes](Sourced& s) {
            QStringList here;
            s.text = ReplaceCommon(s.text, &here);
            for (const QString& c : here)
                changes << u8("строка %1: %2").arg(s.line).arg(c);
        };
        for (Question& q : parsed.questions) {
            fix(q.text);
            for (Sourced& a : q.answers)
                fix(a);
        }
    }
    // Moodle's files hold questions of every kind: what the bank cannot hold
    // is left out. In typed text such a question is a slip to fix.
    CheckBankLimits(parsed, from != "text");
    // Kept apart from parsed.notes at first, so that the hint below appears only when WriteBank
    // itself met characters it could not write, and not because of some other note.
    std::vector<Note> unmapped;
    const std::string bank = WriteBank(parsed.questions, &unmapped);
    parsed.notes.insert(parsed.notes.end(), unmapped.begin(), unmapped.end());
    if (!unmapped.empty() && !parser.isSet("replace"))
        parsed.notes.push_back({0,
                                u8("знаки, которых нет в Windows-1251, можно заменить обычными "
                                   "(− на -, × на x, км² на кв. км …): добавьте --replace"),
                                true});

    const bool refused = std::any_of(parsed.notes.begin(), parsed.notes.end(),
                                     [](const Note& n) { return n.refused; });
    // Printed before the refusal is handled, so the user sees what --replace changed even when the
    // bank is then not written.
    if (!changes.isEmpty()) {
        Print(stdout, u8("Заменены знаки, которых нет в Windows-1251:\n"));
        for (const QString& c : changes)
            Print(stdout, u8("  ") + c + '\n');
    }
    // Notes that do not refuse the bank, such as skipped questions, let it be written but turn the
    // final status from 0 into 3.
    const bool noted = std::any_of(parsed.notes.begin(), parsed.notes.end(),
                                   [](const Note& n) { return !n.refused; });
    if (noted) {
        Print(stderr, u8("Заметки (%1):\n").arg(input));
        report(parsed.notes, false);
    }
    if (refused) {
        Print(stderr, u8("Банк не записан. Что исправить в файле «%1»:\n").arg(input));
        report(parsed.notes, true);
        return 1;
    }
    QString error;
    const auto& questions = parsed.questions;
    // The lambda holds questions by reference, which is sound because writeAtomically calls it
    // before returning. It gets the temporary file's path, so the check runs while the old bank is
    // still in place.
    if (!writeAtomically(
            output, bank, force,
            [&questions](const std::string& tmp) { return readBack(tmp, questions); }, &error)) {
        Print(stderr, u8("viktoriks-make: %1\n").arg(error));
        return 1;
    }
    Print(stdout,
          u8("Записан «%1»: %2 (вход: %3, %4). Проверьте папку викторины: "
             "viktoriks-check.\n")
              .arg(output)
              .arg(Plural(static_cast<long>(questions.size()), "вопрос", "вопроса", "вопросов"))
              .arg(bankInput ? u8("банк вопросов") : from, encoding));
    if (noted || !changes.isEmpty())
        Print(stdout, u8("Не всё взято как есть: прочтите заметки выше.\n"));
    // Characters changed by --replace count like notes: the file is written, but a script gets 3
    // and not 0, because the result differs from the input.
    return noted || !changes.isEmpty() ? 3 : 0;
}

// A bank saved in another encoding, read as what it is.
std::optional<std::vector<Question>> otherEncoding(const QString& bankFile) {
    // Three outcomes: nullopt leaves the file to the program's loader, an empty list means the
    // trouble has already been reported here, and a filled list holds the questions. A file that
    // cannot be opened gives nullopt, so the loader reports it.
    QFile file(bankFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QString encoding;
    const QString text = DecodeInput(bytes, &encoding);
    // Text made up only of ASCII characters is left to the loader as well: those characters have
    // the same bytes in UTF-8 and Windows-1251, so there is no difference worth warning about.
    if (encoding == u8("Windows-1251") ||
        !text.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7F]"))))
        return std::nullopt;
    auto bank = ParseBankText(text);
    Print(stderr, u8("viktoriks-make: банк «%1» сохранён в кодировке %2, а не в Windows-1251, "
                     "как его читает программа; он прочитан как %2.%3\n")
                      .arg(bankFile, encoding)
                      .arg(bank ? QString()
                                : u8(" Как банк вопросов он не читается: проверьте его "
                                     "(viktoriks-check %1).")
                                      .arg(bankFile)));
    if (!bank) return std::vector<Question>{};
    return bank->questions;
}

// Declared ahead because toMoodle calls it before its definition.
int writeMoodle(const QString& to, const std::vector<Question>& questions, const QString& output,
                bool force);

int toMoodle(const QString& to, const QString& bankFile, const QString& output, bool force) {
    std::vector<Question> questions;
    if (auto other = otherEncoding(bankFile)) {
        // otherEncoding has already printed why, so only the status is returned.
        if (other->empty()) return 1;
        return writeMoodle(to, *other, output, force);
    }
    TestBank bank;
    try {
        ReadTests(bank, bankFile.toStdString());
    } catch (const std::exception& e) {
        Print(stderr, u8("viktoriks-make: банк «%1» не читается: программа покажет «%2». "
                         "Подробности: viktoriks-check %1\n")
                          .arg(bankFile, vcl::FromAnsi(vcl::ErrorReportText(e.what()))));
        ClearTests(bank);
        return 1;
    }
    // Copies the loaded bank, counted from 1, into the same Question form the parsers produce, so
    // that writeMoodle serves both sources. Answers keep their order.
    for (int i = 1; i <= bank.QuestionCount; ++i) {
        const Test& t = bank.Tests[i];
        Question q;
        q.text.text = FromBankText(vcl::FromAnsi(t.Question));
        for (int k = 1; k <= AnswersRead(t); ++k)
            q.answers.push_back({FromBankText(vcl::FromAnsi(t.Answer[k])), 0, 1});
        questions.push_back(q);
    }
    // The questions hold their own converted strings by now, so the bank can be released before
    // they are written.
    ClearTests(bank);
    return writeMoodle(to, questions, output, force);
}

int writeMoodle(const QString& to, const std::vector<Question>& questions, const QString& output,
                bool force) {
    // main has let through only "aiken" and "gift", so anything other than the first is GIFT here.
    const QByteArray text = (to == "aiken" ? WriteAiken(questions) : WriteGift(questions)).toUtf8();
    // With no -o, or with "-", the text itself goes to standard output. No confirmation follows,
    // as it would end up inside the exported data when the output is redirected.
    if (output.isEmpty() || output == "-") {
        Print(stdout, text.toStdString());
        return 0;
    }
    QString error;
    // The null verify skips the read-back: the program's loader reads banks, not Moodle's formats.
    if (!writeAtomically(output, text.toStdString(), force, nullptr, &error)) {
        Print(stderr, u8("viktoriks-make: %1\n").arg(error));
        return 1;
    }
    Print(stdout,
          u8("Записан «%1»: %2 в формате %3 (UTF-8) для импорта в Moodle.\n")
              .arg(output)
              .arg(Plural(static_cast<long>(questions.size()), "вопрос", "вопроса", "вопросов"))
              .arg(to == "aiken" ? QStringLiteral("Aiken") : QStringLiteral("GIFT")));
    return 0;
}

#ifdef VIKTORIKS_KIT_WINDOWS
// The ten pictures of a quiz made from the teacher's own (JPEG, PNG, GIF or
// BMP, named as in the quiz, any letter case and extension), scaled and
// cropped to what the window uses, as baseline JPEG of quality 90. A picture
// that already fits is left alone.
int makePictures(const QString& from, const QString& to, bool force) {
    const QDir source(from), target(to.isEmpty() ? QStringLiteral(".") : to);
    if (!source.exists()) {
        Print(stderr, u8("viktoriks-make: нет папки «%1»\n").arg(from));
        return 1;
    }
    // found counts quiz names with at least one candidate file, while written and failed count
    // results. A picture left alone adds to found only.
    int written = 0, failed = 0, found = 0;
    for (const char* name : PictureNames()) {
        // The quiz name loses its extension and is compared without regard to case, so a source
        // file AA.PNG serves the quiz name whose stem is Aa.
        const QString stem = QFileInfo(QString::fromLatin1(name)).completeBaseName();
        QStringList originals;
        for (const QFileInfo& f : source.entryInfoList(QDir::Files))
            if (f.completeBaseName().compare(stem, Qt::CaseInsensitive) == 0 &&
                QStringList{"jpg", "jpeg", "png", "gif", "bmp"}.contains(f.suffix().toLower()))
                originals << QDir::cleanPath(f.filePath());
        if (originals.isEmpty()) continue;
        ++found;
        // Two candidates for one name, say Aa.jpg and Aa.png, are not chosen between: the name
        // counts as failed and the loop goes on to the next.
        if (originals.size() > 1) {
            Print(stderr, u8("  %1: несколько подходящих файлов (%2): оставьте один\n")
                              .arg(QString::fromLatin1(name), originals.join(u8(", "))));
            ++failed;
            continue;
        }
        const QByteArray format = QImageReader::imageFormat(originals.front());
        QImageReader reader(originals.front());
        // The contents decide the format, so a PNG saved under a .jpg name is still read.
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true); // phones store the turn beside the picture
        const QImage image = reader.read();
        if (image.isNull()) {
            Print(stderr,
                  u8("  %1: «%2» не читается как картинка (%3)\n")
                      .arg(QString::fromLatin1(name), originals.front(), reader.errorString()));
            ++failed;
            continue;
        }
        const QImage fitted = FitPicture(image, name);
        const QString output = QDir::cleanPath(target.filePath(QString::fromLatin1(name)));
        // All three conditions are needed. A JPEG of the right size in another folder must still
        // be written to the quiz folder, and a fitting PNG must become a JPEG. A missing output
        // has an empty canonical path, which cannot equal that of the existing original.
        if (format == "jpeg" && fitted.size() == image.size() &&
            QFileInfo(originals.front()).canonicalFilePath() ==
                QFileInfo(output).canonicalFilePath()) {
            Print(stdout, u8("  %1: уже подходит (%2 × %3), не тронут\n")
                              .arg(QString::fromLatin1(name))
                              .arg(image.width())
                              .arg(image.height()));
            continue;
        }
        QString error;
        // When source and quiz folder are the same, a picture that needs resizing already exists
        // as the target, so without --force it fails here, is counted, and the others continue.
        if (!writeAtomically(output, EncodeJpeg(fitted, 90), force, nullptr, &error)) {
            Print(stderr, u8("  %1: %2\n").arg(QString::fromLatin1(name), error));
            ++failed;
            continue;
        }
        ++written;
        Print(stdout, u8("  %1: из «%2» (%3 × %4) → %5 × %6\n")
                          .arg(output, originals.front())
                          .arg(image.width())
                          .arg(image.height())
                          .arg(fitted.width())
                          .arg(fitted.height()));
    }
    if (found == 0) {
        Print(stderr, u8("viktoriks-make: в папке «%1» нет картинок с именами викторины (12, "
                         "Backgrnd, Aa, Ap, ba, bp, Ca, Cp, Da, Dp; .jpg, .png …)\n")
                          .arg(from));
        return 1;
    }
    Print(stdout,
          u8("Записано картинок: %1. Проверьте папку викторины: viktoriks-check.\n").arg(written));
    // With 8 written and 2 failed the status is 3; with 9 left alone and 1 failed it is 1, as
    // nothing was written; with no failures it is 0, even if no picture needed work.
    return failed ? (written ? 3 : 1) : 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    SilenceQt();
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QList<QCommandLineOption> options = {
        QCommandLineOption(QStringList{"from"},
                           u8("формат входа: text (по умолчанию), aiken или gift"), u8("ФОРМАТ")),
        QCommandLineOption(QStringList{"to"}, u8("записать банк для Moodle: aiken или gift"),
                           u8("ФОРМАТ")),
        QCommandLineOption(
            QStringList{"o", "output"},
            u8("куда записать (по умолчанию Tests.dat; с --to — на экран; с --pictures — папка)"),
            u8("ФАЙЛ")),
        QCommandLineOption(QStringList{"force"},
                           u8("заменить уже существующий файл (старый останется как ФАЙЛ.bak)")),
        QCommandLineOption(QStringList{"replace"},
                           u8("заменить знаки, которых нет в Windows-1251 (− × ² π …), обычными")),
        QCommandLineOption(QStringList{"pictures"},
                           u8("сделать картинки викторины нужного размера из картинок папки "
                              "(JPEG, PNG); -o — папка викторины, по умолчанию текущая"),
                           u8("ПАПКА")),
    };
    // A value here means the run is already over, and it is the exit status to return.
    if (auto done = ParseCommandLine(parser, Info, options, QCoreApplication::arguments(), 1))
        return *done;
    const QStringList args = parser.positionalArguments();
    const bool force = parser.isSet("force");
    // Tested first because the folder is the option's own value, so a positional argument here can
    // only be a mistake.
    if (parser.isSet("pictures")) {
        if (parser.isSet("to") || parser.isSet("from") || !args.isEmpty())
            return WrongUse(Info, u8("--pictures не сочетается с --to, --from и входным файлом"));
#ifdef VIKTORIKS_KIT_WINDOWS
        return makePictures(parser.value("pictures"), parser.value("o"), force);
#else
        Print(stderr, u8("viktoriks-make: эта сборка без картинок: --pictures недоступен\n"));
        return 1;
#endif
    }
    if (parser.isSet("to")) {
        const QString to = parser.value("to");
        if (to != "aiken" && to != "gift")
            return WrongUse(Info, u8("--to: формат «%1» неизвестен (aiken или gift)").arg(to));
        if (parser.isSet("from")) return WrongUse(Info, u8("--from и --to вместе не бывают"));
        // The bank name defaults to TestFileName but the output does not: without -o an empty
        // string is passed, which writeMoodle takes as standard output.
        return toMoodle(to, args.isEmpty() ? QString::fromLatin1(TestFileName) : args.front(),
                        parser.value("o"), force);
    }
    const QString from = parser.isSet("from") ? parser.value("from") : QStringLiteral("text");
    // Must be settled here: make does not reject an unknown format, and its chain of parsers would
    // quietly treat one as plain text.
    if (from != "text" && from != "aiken" && from != "gift")
        return WrongUse(Info,
                        u8("--from: формат «%1» неизвестен (text, aiken или gift)").arg(from));
    // Unlike --to, this direction has no default input, since Tests.dat is the default output.
    if (args.isEmpty()) return WrongUse(Info, u8("не указан входной файл"));
    return make(parser, from, args.front(),
                parser.isSet("o") ? parser.value("o") : QString::fromLatin1(TestFileName), force);
}
