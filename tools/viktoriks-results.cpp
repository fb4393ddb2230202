// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-results: the class's results from the results folder: a table in
// the terminal, a spreadsheet, and a one-page class report.

#include "kit/cli.h"
#include "kit/results.h"
#include "platform/runtime/records.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#ifdef VIKTORIKS_RESULTS_PDF
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#endif

#include <cstdio>
#include <cstring>
#include <memory>

using namespace kit;

namespace {

const ToolInfo Info = {
    "viktoriks-results",
    "[--since ДАТА | --today] [--quiz ИМЯ] [--csv ФАЙЛ] [--html ФАЙЛ] [--pdf ФАЙЛ] [ПАПКА]",
    "Показывает результаты учеников из папки результатов: таблицу в терминале,\n"
    "по ученикам в алфавитном порядке. Записывает таблицу для LibreOffice Calc и\n"
    "Excel и отчёт о классе на одну страницу: таблица, оценки столбиками и доля\n"
    "верных ответов на каждый вопрос, сначала трудные.",
    "ПАПКА  папка результатов (по умолчанию та, что записана в настройке\n"
    "       журнала результатов)\n\n"
    "Файлы, которые не удалось прочитать, перечисляются как пропущенные с\n"
    "причиной. Код выхода: 0 — готово; 1 — папку не прочитать или файл не\n"
    "записать; 2 — неверная командная строка."};

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at any of
// the three steps leaves an earlier file of that name as it was. A short write counts as a failure
// too.
bool WriteFile(const QString& path, const QByteArray& bytes, QString& why) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

#ifdef VIKTORIKS_RESULTS_PDF
bool WritePdf(const QString& path, const QString& html, QString& why) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(QString::fromUtf8("Результаты"));
    QTextDocument doc;
    doc.setHtml(html);
    // The layout page is the printable area in device pixels: A4 less 12 mm on each side is 186 x
    // 273 mm, about 2197 x 3224 at 300 dpi. With a page size set, print() keeps this pagination
    // instead of making its own.
    doc.setPageSize(pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    doc.print(&pdf);
    if (!QFile::exists(path)) {
        why = QString::fromUtf8("файл не создан");
        return false;
    }
    return true;
}
#endif

#ifdef VIKTORIKS_RESULTS_PDF
// Looks at the raw arguments because the kind of application object has to be chosen before the
// parser can run. Both spellings count, "--pdf file" and "--pdf=file"; the 6 is the length of
// "--pdf=".
bool WantsPdf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0)
            return true;
    return false;
}
#endif

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
#ifdef VIKTORIKS_RESULTS_PDF
    // The PDF is drawn with Qt's text layout: fonts, but no window.
    if (WantsPdf(argc, argv)) {
        // Has to be set before QGuiApplication is constructed, which reads it; without it a
        // machine with no display could not make the PDF.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    // Other runs need no fonts, and the core application starts without any display platform.
    if (!app) app = std::make_unique<QCoreApplication>(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption since(QStringList{"since"},
                                   u8("только начатые с этой даты (ГГГГ-ММ-ДД)"), u8("ДАТА"));
    const QCommandLineOption today(QStringList{"today"}, u8("только сегодняшние"));
    const QCommandLineOption quiz(QStringList{"quiz"},
                                  u8("только этот тест (имя его папки или путь)"), u8("ИМЯ"));
    const QCommandLineOption csv(QStringList{"csv"},
                                 u8("записать таблицу в CSV (UTF-8, разделитель «;»)"), u8("ФАЙЛ"));
    const QCommandLineOption html(QStringList{"html"}, u8("записать отчёт о классе в HTML"),
                                  u8("ФАЙЛ"));
    const QCommandLineOption pdf(QStringList{"pdf"}, u8("записать отчёт о классе в PDF"),
                                 u8("ФАЙЛ"));
    // A value here is an exit code: the command line has been dealt with and nothing is left to
    // do.
    if (auto done = ParseCommandLine(parser, Info, {since, today, quiz, csv, html, pdf},
                                     QCoreApplication::arguments(), 1))
        return *done;

    ResultFilter filter;
    if (parser.isSet(since) && parser.isSet(today))
        return WrongUse(Info, u8("--since и --today вместе не имеют смысла"));
    if (parser.isSet(since)) {
        // A date that does not exist, such as 2024-02-30, also parses as invalid and is refused
        // just below.
        filter.Since = QDate::fromString(parser.value(since), Qt::ISODate);
        if (!filter.Since->isValid())
            return WrongUse(Info, u8("дата «%1» не в виде ГГГГ-ММ-ДД").arg(parser.value(since)));
    }
    // One reading of the date fills both ends, so they are equal even at midnight, and the heading
    // below takes them for a single day.
    if (parser.isSet(today)) filter.Since = filter.Until = QDate::currentDate();
    filter.Quiz = parser.value(quiz);
#ifndef VIKTORIKS_RESULTS_PDF
    // The option is declared in both builds, so a build without PDF answers with this advice and
    // not with an unknown option.
    if (parser.isSet(pdf)) return WrongUse(Info, u8("эта сборка не умеет PDF: используйте --html"));
#endif

    std::string folder;
    if (!parser.positionalArguments().isEmpty()) {
        folder = parser.positionalArguments().front().toStdString();
    } else {
        folder = vcl::ReadResultsFolder(vcl::ResultsFolderSettingFile());
        if (folder.empty())
            return WrongUse(Info,
                            u8("журнал результатов не включён (%1): укажите папку")
                                .arg(QString::fromStdString(vcl::ResultsFolderSettingFile())));
    }

    ResultSet set;
    std::string why;
    if (!ReadResults(folder, set, why)) {
        Print(stderr, "viktoriks-results: " + why + "\n");
        return 1;
    }
    // Filtered before anything is put out: the table, the CSV file and the report all show the
    // same records.
    ApplyFilter(set, filter);
    Print(stdout, ResultTable(set));

    QString heading = u8("Результаты теста");
    QStringList quizzes;
    // Each quiz is named once, in the order of its first record. Two names A and B are joined to
    // «A», «B»: the separator closes one pair of quotes and opens the next.
    for (const JournalRecord& r : set.Records)
        if (!quizzes.contains(QString::fromStdString(r.Quiz)))
            quizzes << QString::fromStdString(r.Quiz);
    if (!quizzes.isEmpty()) heading += u8(" «%1»").arg(quizzes.join(u8("», «")));
    // With --since alone Until stays empty, and an empty optional differs from a set one, so the
    // second form, "from this date", is used.
    if (filter.Since && filter.Since == filter.Until)
        heading += u8(", %1").arg(filter.Since->toString(u"dd.MM.yyyy"));
    else if (filter.Since)
        heading += u8(", с %1").arg(filter.Since->toString(u"dd.MM.yyyy"));

    int status = 0;
    // An option that was not given is passed over. A failed file sets the exit code but does not
    // stop the others from being written.
    auto write = [&](const QCommandLineOption& option, const QByteArray& bytes) {
        QString failure;
        if (!parser.isSet(option) || WriteFile(parser.value(option), bytes, failure)) return;
        Print(stderr,
              u8("viktoriks-results: не записать %1: %2\n").arg(parser.value(option), failure));
        status = 1;
    };
    write(csv, QByteArray::fromStdString(ResultCsv(set)));
    const QString report = ResultReport(set, heading);
    write(html, report.toUtf8());
#ifdef VIKTORIKS_RESULTS_PDF
    // The PDF is laid out from the same HTML text as the --html file, so the two reports have the
    // same content.
    if (parser.isSet(pdf)) {
        QString failure;
        if (!WritePdf(parser.value(pdf), report, failure)) {
            Print(stderr,
                  u8("viktoriks-results: не записать %1: %2\n").arg(parser.value(pdf), failure));
            status = 1;
        }
    }
#endif
    return status;
}
