// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-make: makes a question bank from what teachers already have (plain
// text, Moodle's Aiken or GIFT) and writes it as the program reads it; and the
// other way, a bank for Moodle. The bank written is read back with the
// program's own loader before it takes its place.

#include "kit/cli.h"
#include "kit/cp1251.h"
#include "kit/formats.h"
#include "platform/text.h"
#include "quiz/bank.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kit;

namespace {

const ToolInfo Info = {
    "viktoriks-make",
    "[--from text|aiken|gift] [--replace] [-o Tests.dat] [--force] ВХОД\n"
    "       viktoriks-make --to aiken|gift [-o ВЫХОД] [--force] [Tests.dat]",
    "Делает файл вопросов Tests.dat из обычного текста или из файлов Moodle (Aiken,\n"
    "GIFT) и пишет его так, как его читает программа: Windows-1251, концы строк\n"
    "CR LF. С --to делает обратное: файл для импорта в Moodle.",
    "Текст (--from text, по умолчанию): блоки «вопрос / число ответов / ответы»,\n"
    "верный ответ первым, между вопросами пустая строка; число ответов и число\n"
    "вопросов в первой строке можно не писать; кодировка UTF-8 или Windows-1251.\n"
    "Aiken: вопрос, ответы «A. …» или «A) …», строка «ANSWER: B».\n"
    "GIFT: вопросы с выбором ответа {=верный ~неверный …}; вопросы других типов\n"
    "пропускаются с заметкой.\n\n"
    "Код выхода: 0 — файл записан; 1 — вход не годится (причины с номерами строк);\n"
    "2 — неверная командная строка."};

QString placeText(long line) {
    return line ? u8("строка %1: ").arg(line) : QString();
}

void report(const std::vector<Note>& notes, bool refused) {
    std::vector<Note> sorted;
    for (const Note& n : notes)
        if (n.refused == refused) sorted.push_back(n);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Note& a, const Note& b) { return a.line < b.line; });
    for (const Note& n : sorted)
        Print(stderr, u8("  %1%2\n").arg(placeText(n.line), n.message));
}

// Writes bytes beside the target, lets verify look at the new file, and only
// then puts it in place: never over an existing file unless force.
bool writeAtomically(const QString& target, const std::string& bytes, bool force,
                     const std::function<QString(const std::string&)>& verify, QString* error) {
    const QByteArray path = QFile::encodeName(target);
    const QFileInfo info(target);
    if (!force && (info.exists() || info.isSymLink())) {
        *error = u8("файл «%1» уже есть; чтобы заменить его, добавьте --force").arg(target);
        return false;
    }
    std::string tmp =
        (QFile::encodeName(info.absolutePath()) + "/.viktoriks-make-XXXXXX").toStdString();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        *error = u8("не удаётся создать файл в папке «%1»: %2")
                     .arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ::chmod(tmp.c_str(), 0644);
    if (!ok) {
        *error =
            u8("не удаётся записать файл: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(tmp.c_str());
        return false;
    }
    if (verify) {
        const QString problem = verify(tmp);
        if (!problem.isEmpty()) {
            *error = problem;
            ::unlink(tmp.c_str());
            return false;
        }
    }
    const bool placed = force ? ::rename(tmp.c_str(), path.constData()) == 0
                              : ::link(tmp.c_str(), path.constData()) == 0;
    const int err = errno;
    if (!force || !placed) ::unlink(tmp.c_str());
    if (!placed) {
        *error = err == EEXIST
                     ? u8("файл «%1» уже есть; чтобы заменить его, добавьте --force").arg(target)
                     : u8("не удаётся записать «%1»: %2")
                           .arg(target, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    return true;
}

// The bank read back with the program's loader gives exactly these texts.
QString readBack(const std::string& file, const std::vector<Question>& questions) {
    TestBank bank;
    QString problem;
    try {
        ReadTests(bank, file);
        if (bank.QuestionCount != questions.size()) problem = u8("другое число вопросов");
        for (std::size_t i = 0; problem.isEmpty() && i < questions.size(); ++i) {
            const Test& t = bank.Tests[static_cast<int>(i) + 1];
            const Question& q = questions[i];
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
    Parsed parsed = from == "aiken"  ? ParseAiken(text)
                    : from == "gift" ? ParseGift(text)
                                     : ParseText(text);
    QStringList changes;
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
    CheckBankLimits(parsed);
    std::vector<Note> unmapped;
    const std::string bank = WriteBank(parsed.questions, &unmapped);
    parsed.notes.insert(parsed.notes.end(), unmapped.begin(), unmapped.end());
    if (!unmapped.empty() && !parser.isSet("replace"))
        parsed.notes.push_back({0,
                                u8("знаки, которых нет в Windows-1251, можно заменить обычными "
                                   "(− на -, × на x, ² на ^2 …): добавьте --replace"),
                                true});

    const bool refused = std::any_of(parsed.notes.begin(), parsed.notes.end(),
                                     [](const Note& n) { return n.refused; });
    if (!changes.isEmpty()) {
        Print(stdout, u8("Заменены знаки, которых нет в Windows-1251:\n"));
        for (const QString& c : changes)
            Print(stdout, u8("  ") + c + '\n');
    }
    if (std::any_of(parsed.notes.begin(), parsed.notes.end(),
                    [](const Note& n) { return !n.refused; })) {
        Print(stderr, u8("Заметки (%1):\n").arg(input));
        report(parsed.notes, false);
    }
    if (refused) {
        Print(stderr, u8("Банк не записан: эти места входа (%1) не годятся для вопросов "
                         "программы:\n")
                          .arg(input));
        report(parsed.notes, true);
        return 1;
    }
    QString error;
    const auto& questions = parsed.questions;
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
              .arg(from, encoding));
    return 0;
}

int toMoodle(const QString& to, const QString& bankFile, const QString& output, bool force) {
    TestBank bank;
    try {
        ReadTests(bank, QFile::encodeName(bankFile).toStdString());
    } catch (const std::exception& e) {
        Print(stderr, u8("viktoriks-make: банк «%1» не читается: программа покажет «%2». "
                         "Подробности: viktoriks-check %1\n")
                          .arg(bankFile, vcl::FromAnsi(vcl::ErrorReportText(e.what()))));
        ClearTests(bank);
        return 1;
    }
    std::vector<Question> questions;
    for (int i = 1; i <= bank.QuestionCount; ++i) {
        const Test& t = bank.Tests[i];
        Question q;
        q.text.text = FromBankText(vcl::FromAnsi(t.Question));
        for (int k = 1; k <= (t.Count == 3 ? 3 : t.Count == 4 ? 4 : 2); ++k)
            q.answers.push_back({FromBankText(vcl::FromAnsi(t.Answer[k])), 0, 1});
        questions.push_back(q);
    }
    ClearTests(bank);
    const QByteArray text = (to == "aiken" ? WriteAiken(questions) : WriteGift(questions)).toUtf8();
    if (output.isEmpty() || output == "-") {
        Print(stdout, text.toStdString());
        return 0;
    }
    QString error;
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QList<QCommandLineOption> options = {
        QCommandLineOption(QStringList{"from"},
                           u8("формат входа: text (по умолчанию), aiken или gift"), u8("ФОРМАТ")),
        QCommandLineOption(QStringList{"to"}, u8("записать банк для Moodle: aiken или gift"),
                           u8("ФОРМАТ")),
        QCommandLineOption(QStringList{"o", "output"},
                           u8("куда записать (по умолчанию Tests.dat; с --to — на экран)"),
                           u8("ФАЙЛ")),
        QCommandLineOption(QStringList{"force"}, u8("заменить уже существующий файл")),
        QCommandLineOption(QStringList{"replace"},
                           u8("заменить знаки, которых нет в Windows-1251 (− × ² π …), обычными")),
    };
    if (auto done = ParseCommandLine(parser, Info, options, QCoreApplication::arguments(), 1))
        return *done;
    const QStringList args = parser.positionalArguments();
    const bool force = parser.isSet("force");
    if (parser.isSet("to")) {
        const QString to = parser.value("to");
        if (to != "aiken" && to != "gift")
            return WrongUse(Info, u8("--to: формат «%1» неизвестен (aiken или gift)").arg(to));
        if (parser.isSet("from")) return WrongUse(Info, u8("--from и --to вместе не бывают"));
        return toMoodle(to, args.isEmpty() ? QString::fromLatin1(TestFileName) : args.front(),
                        parser.value("o"), force);
    }
    const QString from = parser.isSet("from") ? parser.value("from") : QStringLiteral("text");
    if (from != "text" && from != "aiken" && from != "gift")
        return WrongUse(Info,
                        u8("--from: формат «%1» неизвестен (text, aiken или gift)").arg(from));
    if (args.isEmpty()) return WrongUse(Info, u8("не указан входной файл"));
    return make(parser, from, args.front(),
                parser.isSet("o") ? parser.value("o") : QString::fromLatin1(TestFileName), force);
}
