// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-check: shows a teacher what the pupil will meet in a quiz folder or
// a question bank: what the program reads, the error it would show and why,
// texts that would be garbled or cut, pictures that are missing or broken.
// The bank is read with the program's own loader, the pictures with its
// decoder, and the texts are measured on its own window, offscreen.

#include "kit/bankcheck.h"
#include "kit/cli.h"
#include "kit/json.h"
#include "kit/names.h"
#include "kit/quiet.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/text.h"
#include "quiz/bank.h"

#ifdef VIKTORIKS_KIT_WINDOWS
#include "kit/pictures.h"
#include "kit/screens.h"
#include "platform/window/application.h"
#else
#include <QCoreApplication>
#endif

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace kit;

namespace {

// Checks a quiz folder or a single bank file and reports as text or JSON, with an exit code for
// scripts. main finds the bank, sets up the text measure and calls checkAndReport, which writes
// the head and each question from CheckBank's callback and the findings at the end. Each format
// has its own head, question and rest functions, which must run in that order. The loaded
// questions lie in the shared kit::CheckedBank, which has to stay filled until the report is out;
// the findings travel in Result.
const ToolInfo Info = {
    "viktoriks-check", "[--json] [ПАПКА | ФАЙЛ]",
    "Проверяет папку викторины или файл вопросов так, как их встретит ученик:\n"
    "вопросы и картинки читаются так же, как их читает сама программа, а тексты\n"
    "примеряются к полям её окна. Каждая предложенная команда исправляет только\n"
    "тот файл, который называет (старый остаётся рядом как ФАЙЛ.bak).",
    "ПАПКА  папка викторины: Tests.dat и десять картинок (по умолчанию текущая папка)\n"
    "ФАЙЛ   только файл вопросов, без картинок\n\n"
    "Чем кончилась работа (для сценариев): 0 — всё готово к уроку; 1 — программа\n"
    "покажет ошибку; 3 — программа запустится, но ученики увидят искажённый или\n"
    "обрезанный текст или неверную картинку; 2 — неверная командная строка."};

struct Result {
    BankCheck bank;
    bool folder = false;
#ifdef VIKTORIKS_KIT_WINDOWS
    std::vector<PictureCheck> pictures;
#endif
    // Stays false in a build without windows, and the text report then says that lengths were not
    // checked.
    bool measured = false;
    // Raised with std::max, so it relies on the severities being ordered Note, Fault, Error.
    Severity worst = Severity::Note;
};

void print(const std::string& s) {
    Print(stdout, s);
}
void print(const QString& s) {
    Print(stdout, s);
}

QString placeOf(const Problem& p) {
    if (!p.line) return QString();
    return p.column ? u8("Строка %1, столбец %2: ").arg(p.line).arg(p.column)
                    : u8("Строка %1: ").arg(p.line);
}

// Gives one closing sentence, the gravest that applies: a bank error hides picture errors, and
// those hide mere faults. The tests below must therefore keep their order.
QString verdict(const Result& r) {
    int errors = 0, faults = 0;
    // The condition picks the counter and the right side adds 0 for a note, so notes are never
    // counted.
    for (const Problem& p : r.bank.problems)
        (p.severity == Severity::Error ? errors : faults) += p.severity == Severity::Note ? 0 : 1;
    QStringList pictures;
#ifdef VIKTORIKS_KIT_WINDOWS
    for (const PictureCheck& p : r.pictures) {
        (p.severity == Severity::Error ? errors : faults) += p.severity == Severity::Note ? 0 : 1;
        if (p.severity == Severity::Error) pictures << QString::fromLatin1(p.name);
    }
#endif
    // The case of a folder whose bank could not even be opened; it has to come before the general
    // bank error below, which would catch it too.
    if (r.bank.error && !r.bank.opened && r.folder)
        return u8("Итог: программа покажет ошибку «%1» дважды (при запуске и когда появится "
                  "окно), и викторина не начнётся: в окне останутся заготовки «Вопрос», "
                  "«Ответ 1», «Ответ 2». Исправьте банк до урока.")
            .arg(vcl::FromAnsi(vcl::ErrorReportText(*r.bank.error)));
    if (r.bank.error)
        return u8("Итог: программа покажет ошибку «%1», и викторина не начнётся. Исправьте "
                  "банк до урока.")
            .arg(vcl::FromAnsi(vcl::ErrorReportText(*r.bank.error)));
    if (!pictures.isEmpty())
        return u8("Итог: викторина начнётся, но программа покажет ошибку: нет или не читается "
                  "%1 (%2). Что исправить, сказано у каждой картинки выше; готовые картинки "
                  "есть в /usr/share/viktoriks/demo.")
            .arg(Plural(pictures.size(), "картинка", "картинки", "картинок"), pictures.join(", "));
    if (faults)
        return u8("Итог: викторина начнётся, но ученики увидят искажённый или обрезанный текст "
                  "либо неверную картинку (%1). Исправьте до урока.")
            .arg(Plural(faults, "недочёт", "недочёта", "недочётов"));
    return u8("Ошибок нет: программа прочтёт %1 и начнёт викторину. Всё готово к уроку.")
        .arg(Plural(r.bank.filled, "вопрос", "вопроса", "вопросов"));
}

// The report goes out as the check goes: its head and each question as soon
// as the loader has read it, then what the check found.
void textHead(const BankCheck& b, bool opened) {
    print(u8("Файл: %1\n").arg(QString::fromStdString(b.file)));
    // The count is taken from the loaded bank, so it is printed only when the file was opened.
    if (opened)
        print(u8("Число вопросов в первой строке: %1\n").arg(kit::CheckedBank.QuestionCount));
}

void textQuestion(int i, const Test& test) {
    print("\n" + std::to_string(i) + ". ");
    PrintAnsi(stdout, test.Question, false);
    // Answer 1 in file order is the right one, hence the plus and the remark.
    for (int k = 1; k <= AnswersRead(test); ++k) {
        print(std::string(k == 1 ? "\n   + " : "\n   - "));
        PrintAnsi(stdout, test.Answer[k], false);
        if (k == 1) print(std::string("   (верный ответ)"));
    }
    print(std::string("\n"));
}

void textRest(const Result& r) {
    const BankCheck& b = r.bank;
    // The filled questions are numbered from 1 and were printed by the callback, so the one where
    // reading stopped stands at filled + 1.
    if (b.partial)
        print(u8("\n%1. %2\n   (на этом вопросе чтение остановилось)\n")
                  .arg(b.filled + 1)
                  .arg(vcl::FromAnsi(kit::CheckedBank.Tests[b.filled + 1].Question)));
    print(std::string("\n"));
    if (b.error) {
        print(u8("Ошибка: программа покажет сообщение «%1»\n")
                  .arg(vcl::FromAnsi(vcl::ErrorReportText(*b.error))));
        if (b.errorLine > 0)
            print(u8("Чтение остановилось в строке %1 файла%2.\n")
                      .arg(b.errorLine)
                      .arg(b.errorAtEnd ? u8(" (файл к этому месту уже закончился)") : QString()));
        print(u8("Прочитано вопросов до ошибки: %1. Викторина с этим файлом не начнётся.\n")
                  .arg(b.filled));
    }
    // Indexed by the value of Severity, Note first, whereas the loop below prints the gravest
    // group first.
    const char* headings[] = {"Заметки", "Что увидят ученики", "Почему ошибка"};
    for (Severity s : {Severity::Error, Severity::Fault, Severity::Note}) {
        bool first = true;
        for (const Problem& p : b.problems) {
            if (p.severity != s) continue;
            // The heading is printed with the first problem of its group, so an empty group leaves
            // no heading.
            if (first) print(u8("\n%1:\n").arg(u8(headings[static_cast<int>(s)])));
            first = false;
            print(u8("  * ") + placeOf(p) + p.message + '\n');
            if (!p.hint.isEmpty()) print(u8("    Как исправить: ") + p.hint + '\n');
        }
    }
    if (!r.measured && b.filled > 0)
        print(u8("\n(Длина текстов не проверена: эта сборка без окон.)\n"));
#ifdef VIKTORIKS_KIT_WINDOWS
    if (r.folder) {
        print(u8("\nКартинки:\n"));
        for (const PictureCheck& p : r.pictures)
            print(u8("  %1 %2: %3\n")
                      .arg(p.severity != Severity::Note ? u8("!")
                           : p.ok                       ? u8("+")
                                                        : u8("-"),
                           u8(p.name), p.message));
    }
#endif
    print(u8("\n") + verdict(r) + '\n');
}

// Leaves the "questions" array open: jsonQuestion adds its elements and jsonRest closes it. The
// unnamed flag is there so that both head functions have one signature and checkAndReport can
// choose between them.
void jsonHead(const BankCheck& b, bool) {
    print("{\n  \"file\": " + JsonString(QString::fromStdString(b.file)) +
          ",\n  \"questionCount\": " + std::to_string(kit::CheckedBank.QuestionCount) +
          ",\n  \"questions\": [");
}

// Question i; one the reading stopped in (whole false) is listed with its text
// only.
void jsonQuestion(int i, const Test& test, bool whole = true) {
    // The comma goes before each question but number 1, so the questions must arrive in order,
    // starting from 1.
    print(std::string(i > 1 ? ",\n    " : "\n    ") + "{\"question\": ");
    PrintAnsi(stdout, test.Question, true);
    print(", \"count\": " + std::to_string(whole ? test.Count : 0) + ", \"answers\": [");
    if (whole)
        for (int k = 1; k <= AnswersRead(test); ++k) {
            if (k > 1) print(std::string(", "));
            PrintAnsi(stdout, test.Answer[k], true);
        }
    print(std::string("]}"));
}

void jsonRest(const Result& r) {
    const BankCheck& b = r.bank;
    if (b.partial) jsonQuestion(b.filled + 1, kit::CheckedBank.Tests[b.filled + 1], false);
    // Counts the partial question as well, so that the closing bracket goes on a line of its own
    // just when the array has elements.
    const int listed = b.filled + (b.partial ? 1 : 0);
    print(std::string(listed ? "\n  ]" : "]"));
    print(",\n  \"error\": " +
          (b.error ? JsonString(vcl::FromAnsi(*b.error)) : std::string("null")));
    std::string warnings, problems;
    // Each problem is written twice: as one joined sentence under "warnings" and with separate
    // fields under "problems".
    for (const Problem& p : b.problems) {
        warnings += (warnings.empty() ? "\n    " : ",\n    ") +
                    JsonString(placeOf(p) + p.message + (p.hint.isEmpty() ? "" : " ") + p.hint);
        problems +=
            (problems.empty() ? "\n    " : ",\n    ") + std::string("{\"kind\": ") +
            JsonString(QString::fromLatin1(p.kind)) + ", \"line\": " + std::to_string(p.line) +
            ", \"column\": " + std::to_string(p.column) +
            ", \"message\": " + JsonString(p.message) + ", \"hint\": " + JsonString(p.hint) + "}";
    }
    print(",\n  \"warnings\": [" + warnings + (warnings.empty() ? "]" : "\n  ]"));
    print(",\n  \"problems\": [" + problems + (problems.empty() ? "]" : "\n  ]"));
    // Remains empty for a single file or a build without windows; the "pictures" key is then still
    // written, with an empty array.
    std::string pictures;
#ifdef VIKTORIKS_KIT_WINDOWS
    for (const PictureCheck& p : r.pictures)
        pictures += (pictures.empty() ? "\n    " : ",\n    ") + std::string("{\"name\": ") +
                    JsonString(QString::fromLatin1(p.name)) +
                    ", \"ok\": " + (p.severity == Severity::Note && p.ok ? "true" : "false") +
                    ", \"message\": " + JsonString(p.message) + "}";
#endif
    print(",\n  \"pictures\": [" + pictures + (pictures.empty() ? "]" : "\n  ]") + "\n}\n");
}

// Checks the bank (and, for a folder, its pictures) and writes the report as
// the check goes.
void checkAndReport(const std::string& bank, const FitMeasure& measure, bool json, Result& r) {
    bool headDone = false;
    // Writes the head once. Normally the first question triggers it; the call after CheckBank
    // covers a bank from which no question was read, and does nothing otherwise.
    const auto head = [&](const BankCheck& b, bool opened) {
        if (headDone) return;
        headDone = true;
        (json ? jsonHead : textHead)(b, opened);
    };
    r.bank = CheckBank(bank, measure, [&](const BankCheck& b, int i, const Test& test) {
        head(b, true); // a question read: the file is open
        if (json)
            jsonQuestion(i, test);
        else
            textQuestion(i, test);
    });
    head(r.bank, r.bank.opened);
    // "." is the quiz folder, because main has made it the current one. These problems must join
    // the list before the worst severity is taken and the rest is printed.
    if (r.folder)
        for (Problem& p : CheckNames(QStringLiteral(".")))
            r.bank.problems.push_back(std::move(p));
    for (const Problem& p : r.bank.problems)
        r.worst = std::max(r.worst, p.severity);
#ifdef VIKTORIKS_KIT_WINDOWS
    if (r.folder) {
        // The largest number of answers in any question read, but at least 2, tells CheckPictures
        // how many answer letters are in use: questions with 3 and 4 answers give 4.
        int most = 2;
        for (int i = 1; i <= r.bank.filled; ++i)
            most = std::max(most, AnswersRead(kit::CheckedBank.Tests[i]));
        // Without a bank every letter may be needed.
        r.pictures = CheckPictures(r.bank.filled ? most : 4);
        for (const PictureCheck& p : r.pictures)
            r.worst = std::max(r.worst, p.severity);
    }
#endif
    if (json)
        jsonRest(r);
    else
        textRest(r);
}

} // namespace

int main(int argc, char** argv) {
    SilenceQt();
#ifdef VIKTORIKS_KIT_WINDOWS
    // Must come before the application object, which picks its platform when it is made.
    ChooseOffscreen();
    vcl::TApplication application(argc, argv);
    vcl::Application->Initialize();
#else
    QCoreApplication application(argc, argv);
#endif
    QCommandLineParser parser;
    const QCommandLineOption json(QStringList{"json"}, u8("вывести отчёт одним объектом JSON"));
    // A value here means that the command line has already settled the outcome, and it becomes the
    // exit code.
    if (auto done = ParseCommandLine(parser, Info, {json}, QCoreApplication::arguments(), 1))
        return *done;

    Result r;
    std::string bank = TestFileName;
    const QStringList args = parser.positionalArguments();
    // No argument means the current folder. A path that is not a folder is taken as a bank file,
    // and the current folder then stays, so that a relative path still leads to it.
    if (args.isEmpty() || QFileInfo(args.front()).isDir()) {
        r.folder = true;
        // The bank's default name and the name check are relative, so the folder must be entered
        // before anything is read.
        if (!args.isEmpty() && !QDir::setCurrent(args.front()))
            return WrongUse(Info, u8("нет доступа к папке «%1»").arg(args.front()));
    } else {
        bank = args.front().toStdString();
    }

    // Stays empty in a build without windows.
    FitMeasure measure;
#ifdef VIKTORIKS_KIT_WINDOWS
    // Needs the application object made above, and the lambda holds it by reference, so it must
    // outlive the check.
    WindowMeasure window;
    measure = [&window](Place place, const std::string& text) { return window(place, text); };
    r.measured = true;
#endif
    checkAndReport(bank, measure, parser.isSet(json), r);
    std::fflush(stdout);
    // Only after the report, which reads the questions from this shared bank up to its end.
    ClearTests(kit::CheckedBank);
    // Any bank error gives 1; otherwise the worst severity among problems and pictures decides.
    return r.bank.error ? 1 : StatusFor(r.worst);
}
