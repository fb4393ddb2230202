// viktoriks-check: shows a teacher what the program reads from a question bank
// and the error it would show. It loads the bank with the program's own loader.
//
//   viktoriks-check [--json] [FILE]      (FILE defaults to Tests.dat here)
//
// Exit status: 0 the bank loads, 1 the program would report an error, 2 a
// wrong command line.

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "quiz/bank.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The bank being checked.
TestBank bank;

const char* const Usage = "Usage: viktoriks-check [--json] [FILE]\n"
                          "Checks a question bank (default: Tests.dat in the current folder).\n";

struct Report {
    std::string file;                 // the name actually opened
    bool opened = false;              // the open succeeded
    std::optional<std::string> error; // the message as raised
    long errorLine = 0;               // line where reading stopped; 0: not opened
    bool errorAtEnd = false;          // the file was already read to its end
    int filled = 0;                   // entries the loader filled
    bool partial = false;             // the entry after them was begun when reading failed
    QStringList warnings;
};

QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// "1 вопрос", "3 вопроса", "5 вопросов".
QString questions(int n) {
    const int tens = n % 100, ones = n % 10;
    const char* word = tens >= 11 && tens <= 14 ? "вопросов"
                       : ones == 1              ? "вопрос"
                       : ones >= 2 && ones <= 4 ? "вопроса"
                                                : "вопросов";
    return QString::number(n) + ' ' + tr8(word);
}

int answersRead(const Test& test) {
    return test.Count == 3 ? 3 : test.Count == 4 ? 4 : 2;
}

// A lone "&" on a label underlines the next letter instead of showing itself.
bool hasLoneAmpersand(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (i + 1 < text.size() && text[i + 1] == '&')
            ++i;
        else
            return true;
    }
    return false;
}

// Warnings about the file's bytes as a whole: its encoding and its line ends.
void checkBytes(const std::string& path, QStringList& warnings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const std::size_t z = bytes.find('\x1a'); z != std::string::npos) bytes.resize(z);

    const bool bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    if (bom)
        warnings << tr8("Файл начинается с метки порядка байтов (BOM): он сохранён в кодировке "
                        "UTF-8, а программа читает Windows-1251. Сохраните файл в кодировке "
                        "Windows-1251.");
    bool high = false;
    for (unsigned char c : bytes)
        high = high || c >= 0x80;
    if (!bom && high) {
        // Valid UTF-8, and only that, comes back unchanged from a round trip.
        const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
        if (QString::fromUtf8(raw).toUtf8() == raw)
            warnings << tr8("Текст файла похож на UTF-8, а программа читает Windows-1251: "
                            "русские буквы будут искажены. Сохраните файл в кодировке "
                            "Windows-1251.");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            warnings << tr8("В файле есть строки, оконченные одним знаком LF (как принято в "
                            "Linux); программа считает концом строки только CR или CR LF. "
                            "Сохраните файл с концами строк Windows (CR LF).");
            break;
        }
}

// Warnings about the texts the loader stored.
void checkTexts(int filled, QStringList& warnings) {
    for (int i = 1; i <= filled; ++i) {
        const Test& test = bank.Tests[i];
        const QString where = tr8("Вопрос %1").arg(i);
        if (test.Question.empty()) warnings << where + tr8(": текст вопроса пустой.");
        for (int k = 1; k <= answersRead(test); ++k)
            if (test.Answer[k].empty()) warnings << where + tr8(": ответ %1 пустой.").arg(k);
        const QString amp = tr8(": знак «&» окно покажет как подчёркивание следующей буквы; "
                                "чтобы показать сам знак, напишите «&&».");
        if (hasLoneAmpersand(test.Question)) warnings << where + tr8(", текст вопроса") + amp;
        for (int k = 1; k <= answersRead(test); ++k)
            if (hasLoneAmpersand(test.Answer[k]))
                warnings << where + tr8(", ответ %1").arg(k) + amp;
    }
}

// After a good load: text the program never reads.
void checkRest(QStringList& warnings) {
    while (!bank.TestFile.AtEnd()) {
        const std::string line = bank.TestFile.ReadLine();
        for (unsigned char c : line)
            if (c > 32) {
                warnings << tr8("После последнего вопроса в файле есть ещё текст (строка %1); "
                                "программа его не читает. Проверьте число вопросов в первой "
                                "строке.")
                                .arg(bank.TestFile.LastReadLine());
                return;
            }
    }
}

Report check(const std::string& fileName) {
    Report report;
    report.file = vcl::ResolveFileName(fileName);
    ClearTests(bank);
    try {
        ReadTests(bank, fileName);
    } catch (const std::exception& e) {
        report.error = e.what();
    }
    report.opened = bank.TestFile.IsOpen();
    report.filled = bank.QuestionsRead;
    // A failure inside a block leaves that entry begun: its question is read.
    report.partial = report.error && report.opened && report.filled < bank.QuestionCount &&
                     bank.QuestionCount <= MaxQuestions;

    try {
        if (report.error && bank.TestFile.IsOpen()) {
            report.errorLine = bank.TestFile.LastReadLine();
            report.errorAtEnd = bank.TestFile.AtEnd();
        }
        if (report.opened) checkBytes(report.file, report.warnings);
        checkTexts(report.filled, report.warnings);
        if (!report.error) checkRest(report.warnings);
    } catch (const std::exception& e) {
        report.warnings
            << tr8("Файл не удалось дочитать до конца: %1").arg(vcl::FromAnsi(e.what()));
    }
    return report;
}

QByteArray json(const Report& report) {
    QJsonArray questions;
    for (int i = 1; i <= report.filled; ++i) {
        const Test& test = bank.Tests[i];
        QJsonArray answers;
        for (int k = 1; k <= answersRead(test); ++k)
            answers.append(vcl::FromAnsi(test.Answer[k]));
        questions.append(QJsonObject{{"question", vcl::FromAnsi(test.Question)},
                                     {"count", test.Count},
                                     {"answers", answers}});
    }
    if (report.partial) {
        const Test& test = bank.Tests[report.filled + 1];
        questions.append(QJsonObject{{"question", vcl::FromAnsi(test.Question)},
                                     {"count", test.Count},
                                     {"answers", QJsonArray()}});
    }
    const QJsonObject root{
        {"file", QFile::decodeName(report.file.c_str())},
        {"questionCount", bank.QuestionCount},
        {"questions", questions},
        {"error", report.error ? QJsonValue(vcl::FromAnsi(*report.error)) : QJsonValue()},
        {"warnings", QJsonArray::fromStringList(report.warnings)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray text(const Report& report) {
    QString out;
    out += tr8("Файл: %1\n").arg(QFile::decodeName(report.file.c_str()));
    if (report.opened) out += tr8("Число вопросов в первой строке: %1\n").arg(bank.QuestionCount);
    for (int i = 1; i <= report.filled; ++i) {
        const Test& test = bank.Tests[i];
        out += tr8("\n%1. %2\n").arg(i).arg(vcl::FromAnsi(test.Question));
        for (int k = 1; k <= answersRead(test); ++k)
            out += (k == 1 ? tr8("   + %1   (верный ответ)\n") : tr8("   - %1\n"))
                       .arg(vcl::FromAnsi(test.Answer[k]));
    }
    if (report.partial)
        out += tr8("\n%1. %2\n   (на этом вопросе чтение остановилось)\n")
                   .arg(report.filled + 1)
                   .arg(vcl::FromAnsi(bank.Tests[report.filled + 1].Question));
    out += '\n';
    if (report.error) {
        out += tr8("Ошибка: программа покажет сообщение «%1»\n")
                   .arg(vcl::FromAnsi(vcl::ErrorReportText(*report.error)));
        if (report.errorLine > 0)
            out += tr8("Чтение остановилось в строке %1 файла%2.\n")
                       .arg(report.errorLine)
                       .arg(report.errorAtEnd ? tr8(" (файл к этому месту уже закончился)")
                                              : QString());
        out += tr8("Прочитано вопросов до ошибки: %1. Викторина с этим файлом не начнётся.\n")
                   .arg(report.filled);
    } else {
        out += tr8("Ошибок нет: программа прочтёт %1 и начнёт викторину.\n")
                   .arg(questions(report.filled));
    }
    if (!report.warnings.isEmpty()) {
        out += tr8("\nПредупреждения:\n");
        for (const QString& w : report.warnings)
            out += tr8("  * ") + w + '\n';
    }
    return out.toUtf8();
}

} // namespace

int main(int argc, char** argv) {
    bool asJson = false;
    std::vector<std::string> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--json") {
            asJson = true;
        } else if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "viktoriks-check: unknown option %s\n%s", arg.c_str(), Usage);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() > 1) {
        std::fprintf(stderr, "viktoriks-check: only one file can be checked at a time\n%s", Usage);
        return 2;
    }

    const Report report = check(files.empty() ? TestFileName : files.front());
    const QByteArray out = asJson ? json(report) : text(report);
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    ClearTests(bank);
    return report.error ? 1 : 0;
}
