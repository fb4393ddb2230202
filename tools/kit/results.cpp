// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/results.h"

#include "platform/runtime/records.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace kit {

namespace {

// Reads a folder of quiz records and turns them into a terminal table, a CSV file or an HTML class
// report. ReadResults fills a ResultSet with sorted records and skipped files, ApplyFilter may
// then thin the records out in place, and the three output functions only read the set. Header and
// Row give the table, the CSV and the report the same eight columns as plain text; each output
// aligns, quotes or escapes them itself. GradeCounts and Summaries work out the figures the report
// needs from the finished runs alone.
QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// "2026-12-25 11:05" from a local ISO time.
QString StartText(const JournalRecord& r) {
    // Takes characters 0 to 9 and 11 to 15, so the separator at position 10 and the seconds drop
    // out. The text must have at least 11 characters: substr throws std::out_of_range when its
    // start lies past the end.
    return q(r.StartedLocal.substr(0, 10) + " " + r.StartedLocal.substr(11, 5));
}

// Minutes are not carried into hours: 3700 seconds give "61:40".
QString ClockText(int seconds) {
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

QString GradeText(const JournalRecord& r) {
    return r.Finished ? QString::number(r.Grade) : QString::fromUtf8("не закончен");
}

// Keeps the day alone, so filters compare whole days whatever the hour of the start. A text that
// is no date gives an invalid QDate.
QDate StartDate(const JournalRecord& r) {
    return QDate::fromString(q(r.StartedLocal.substr(0, 10)), Qt::ISODate);
}

// The table's columns, each row as texts.
QStringList Header() {
    // Row must keep this number and order of columns. ResultTable sizes its widths from this list,
    // the table and the report right-align columns 4 to 6 by index, and ResultCsv puts the login
    // in at index 1 of both header and row.
    return {QString::fromUtf8("Ученик"), QString::fromUtf8("Компьютер"), QString::fromUtf8("Тест"),
            QString::fromUtf8("Начало"), QString::fromUtf8("Время"),     QString::fromUtf8("Верно"),
            QString::fromUtf8("%"),      QString::fromUtf8("Оценка")};
}
// The texts leave here unescaped; ResultCsv passes them through CsvField and ResultReport through
// toHtmlEscaped.
QStringList Row(const JournalRecord& r) {
    return {q(r.Pupil()),
            q(r.Host),
            q(r.Quiz),
            StartText(r),
            ClockText(r.ClockSeconds),
            QString("%1/%2").arg(r.RightCount).arg(r.QuestionCount),
            QString::number(r.Percent),
            GradeText(r)};
}

// Quotes a field only when it holds the separator, a quote or a line break. Inner quotes are
// doubled before the outer ones go on, or the outer ones would be doubled too: a"b;c becomes
// "a""b;c".
QString CsvField(const QString& text) {
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString Html(const std::string& utf8) {
    return q(utf8).toHtmlEscaped();
}

// Indexed by grade minus 2, like the counts of GradeCounts, so grade 5 takes the last colour.
const char* const kGradeColours[] = {"#c62828", "#2e7d32", "#1565c0", "#ad1457"};

} // namespace

// Appends to whatever the set already holds and then sorts the whole of it. An unreadable file
// does not fail the call; it lands in Skipped, and only a missing folder returns false.
bool ReadResults(const std::string& folder, ResultSet& set, std::string& why) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "нет папки " + folder;
        return false;
    }
    const std::unique_ptr<vcl::RecordStore> store = vcl::SystemRecordStore();
    std::string bytes;
    for (const std::string& name : store->List(folder, ".json")) {
        // A fresh record for each file, so that nothing from the file before can remain in it.
        JournalRecord record;
        std::string path = folder;
        path += "/";
        path += name;
        // An empty reason means the file was read. Only then does ReadRecord run, and it writes
        // its own reason when it refuses the bytes, so Skipped gets the message of the step that
        // failed.
        std::string reason = store->Read(path, 4 << 20, bytes);
        if (reason.empty() && ReadRecord(bytes, record, reason))
            set.Records.push_back(std::move(record));
        else
            set.Skipped.push_back({name, reason});
    }
    // Pupil names are converted once here instead of at each comparison, and the sort moves these
    // small pairs rather than whole records.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(set.Records.size());
    for (std::size_t i = 0; i < set.Records.size(); ++i)
        keys.emplace_back(q(set.Records[i].Pupil()), i);
    // Names are compared by the rules of the locale; runs of one pupil follow by StartedUtc, not
    // by the local time shown. Records equal in both keep the order in which they were added.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int c = QString::localeAwareCompare(a.first, b.first);
        if (c != 0) return c < 0;
        return set.Records[a.second].StartedUtc < set.Records[b.second].StartedUtc;
    });
    std::vector<JournalRecord> sorted;
    sorted.reserve(keys.size());
    // The comparison above reads set.Records through the indexes, so records may be moved out only
    // after the sort. Each index occurs once, so no record is moved from twice.
    for (const auto& key : keys)
        sorted.push_back(std::move(set.Records[key.second]));
    set.Records = std::move(sorted);
    return true;
}

void ApplyFilter(ResultSet& set, const ResultFilter& f) {
    // True means the record is dropped. An unset bound or an empty quiz text drops nothing. With
    // Until at 12 January, a run started on the 12th at 23:50 stays, as only its day is compared.
    std::erase_if(set.Records, [&](const JournalRecord& r) {
        const QDate date = StartDate(r);
        if (f.Since && date < *f.Since) return true;
        if (f.Until && date > *f.Until) return true;
        // A record stays when either its quiz name or its folder matches. cleanPath makes
        // "quizzes/a/" and "quizzes/./a" equal, but it works on the text alone and does not turn a
        // relative path into an absolute one.
        return !f.Quiz.isEmpty() && q(r.Quiz) != f.Quiz &&
               QDir::cleanPath(q(r.Folder)) != QDir::cleanPath(f.Quiz);
    });
}

QString ResultTable(const ResultSet& set) {
    // The header is a row like the others, so it counts towards the column widths, and
    // rows.front() exists even when there are no records.
    std::vector<QStringList> rows{Header()};
    for (const JournalRecord& r : set.Records)
        rows.push_back(Row(r));
    std::vector<qsizetype> width(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], row[i].size());
    QString out;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        QString line;
        for (qsizetype i = 0; i < rows[n].size(); ++i) {
            // Numbers are right-aligned, texts left-aligned.
            const bool number = i >= 4 && i <= 6;
            // Row 0 is the header and stays left-aligned even above the number columns.
            const QString cell = number && n > 0 ? rows[n][i].rightJustified(width[i])
                                                 : rows[n][i].leftJustified(width[i]);
            line += (i ? "  " : "") + cell;
        }
        // Removes the padding that leftJustified put after the last column.
        out += line.trimmed() + u'\n';
    }
    out += QString::fromUtf8("Записей: %1\n").arg(set.Records.size());
    if (!set.Skipped.empty()) {
        out += QString::fromUtf8("Пропущено файлов: %1\n").arg(set.Skipped.size());
        for (const SkippedRecord& s : set.Skipped)
            out += QString::fromUtf8("  %1: %2\n").arg(q(s.File), q(s.Why));
    }
    return out;
}

std::string ResultCsv(const ResultSet& set) {
    QStringList header = Header();
    header.insert(1, QString::fromUtf8("Логин"));
    // These five follow the eight shared columns and the login, 14 in all. The values appended to
    // each row below must keep the same order.
    header << QString::fromUtf8("Конец") << QString::fromUtf8("Вопросов")
           << QString::fromUtf8("Верных") << QString::fromUtf8("Закончен")
           << QString::fromUtf8("Папка");
    QString out;
    auto line = [&](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << CsvField(f);
        out += quoted.join(u';') + QStringLiteral("\r\n");
    };
    line(header);
    for (const JournalRecord& r : set.Records) {
        QStringList row = Row(r);
        row.insert(1, q(r.Login));
        row << q(r.FinishedLocal.substr(0, 10) + " " + r.FinishedLocal.substr(11, 5))
            << QString::number(r.QuestionCount) << QString::number(r.RightCount)
            << QString::fromUtf8(r.Finished ? "да" : "нет") << q(r.Folder);
        line(row);
    }
    // The mark is prepended as raw bytes to text that is already UTF-8; spreadsheet programs use
    // it to recognise the encoding of the Cyrillic text.
    return "\xEF\xBB\xBF" + out.toStdString();
}

// The result has four counts even for an empty set, so callers may index it by grade minus 2. A
// finished run with a grade outside 2 to 5 is left out, so the sum can be smaller than the number
// of finished runs.
std::vector<int> GradeCounts(const ResultSet& set) {
    std::vector<int> counts(4, 0);
    for (const JournalRecord& r : set.Records)
        if (r.Finished && r.Grade >= 2 && r.Grade <= 5) ++counts[r.Grade - 2];
    return counts;
}

// Groups runs by the bank's hash, not by the quiz name: two banks of one name stay apart, while
// one bank met under two names is a single group named after its last record. The groups come out
// in order of hash.
std::vector<BankSummary> Summaries(const ResultSet& set) {
    std::map<std::string, BankSummary> banks;
    std::map<std::string, std::map<int, QuestionShare>> questions;
    for (const JournalRecord& r : set.Records) {
        if (!r.Finished) continue;
        BankSummary& bank = banks[r.BankSha256];
        bank.Quiz = r.Quiz;
        bank.BankSha256 = r.BankSha256;
        ++bank.Runs;
        for (const JournalAnswer& a : r.Answers) {
            // The first answer to a question creates its share with zero counts. Answered is
            // raised right after, so no stored share has zero answers.
            QuestionShare& share = questions[r.BankSha256][a.Question];
            share.Question = a.Question;
            share.Text = a.Text;
            ++share.Answered;
            share.Right += a.Right ? 1 : 0;
        }
    }
    std::vector<BankSummary> out;
    for (auto& [sha, bank] : banks) {
        // The inner map runs by question number, and the stable sort below keeps that order among
        // questions with equal shares.
        for (auto& [n, share] : questions[sha])
            bank.Questions.push_back(share);
        // Multiplying crosswise compares the fractions without division or rounding: for 1/3 and
        // 2/5 it compares 1*5 with 2*3, and 5 < 6 puts 1/3 first as the harder one. This holds
        // because Answered is positive on both sides.
        std::stable_sort(bank.Questions.begin(), bank.Questions.end(),
                         [](const QuestionShare& a, const QuestionShare& b) {
                             // a.Right / a.Answered < b.Right / b.Answered
                             return static_cast<long>(a.Right) * b.Answered <
                                    static_cast<long>(b.Right) * a.Answered;
                         });
        out.push_back(std::move(bank));
    }
    return out;
}

QString ResultReport(const ResultSet& set, const QString& heading) {
    QString h;
    h += "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">\n<title>" +
         heading.toHtmlEscaped() + "</title>\n";
    h += "<style>\n"
         "@page { size: A4; margin: 12mm; }\n"
         "body { font-family: 'DejaVu Sans', 'Liberation Sans', Arial, sans-serif;"
         " font-size: 9pt; color: #111; margin: 0; }\n"
         "h1 { font-size: 14pt; margin: 0 0 4pt 0; } h2 { font-size: 11pt; margin: 8pt 0 3pt 0; }\n"
         "table.list { border-collapse: collapse; width: 100%; }\n"
         "table.list th, table.list td { border: 1px solid #999; padding: 0.5pt 4pt; }\n"
         "table.list th { background: #e8e8e8; text-align: left; }\n"
         "td.n { text-align: right; white-space: nowrap; }\n"
         "tr.unfinished td { color: #777; font-style: italic; }\n"
         "table.bars { width: 100%; border-collapse: collapse; }\n"
         "table.bars td { padding: 1pt 2pt; }\n"
         "@media print { body { font-size: 8pt; } h1 { font-size: 12pt; } h2 { font-size: 10pt; } "
         "}\n"
         "</style></head><body>\n";
    h += "<h1>" + heading.toHtmlEscaped() + "</h1>\n";
    // Unfinished runs count as records but not towards the average. With no finished run the
    // average is left out, which also avoids dividing by zero.
    int finished = 0;
    long percentSum = 0;
    for (const JournalRecord& r : set.Records)
        if (r.Finished) {
            ++finished;
            percentSum += r.Percent;
        }
    h += QString::fromUtf8("<p>Записей: %1, закончили тест: %2")
             .arg(set.Records.size())
             .arg(finished);
    if (finished)
        h += QString::fromUtf8(", средний процент: %1")
                 .arg(static_cast<double>(percentSum) / finished, 0, 'f', 0);
    h += "</p>\n";

    h += "<table class=\"list\"><tr>";
    for (const QString& c : Header())
        h += "<th>" + c.toHtmlEscaped() + "</th>";
    h += "</tr>\n";
    for (const JournalRecord& r : set.Records) {
        const QStringList row = Row(r);
        h += r.Finished ? "<tr>" : "<tr class=\"unfinished\">";
        // Row gives plain text, so each cell is escaped here; columns 4 to 6 get the right-aligned
        // class.
        for (qsizetype i = 0; i < row.size(); ++i)
            h +=
                (i >= 4 && i <= 6 ? "<td class=\"n\">" : "<td>") + row[i].toHtmlEscaped() + "</td>";
        h += "</tr>\n";
    }
    h += "</table>\n";

    const std::vector<int> grades = GradeCounts(set);
    // At least 1, since this is the divisor for the bars and all four counts may be zero.
    const int most = std::max(1, *std::max_element(grades.begin(), grades.end()));
    h += QString::fromUtf8("<h2>Оценки</h2>\n<table class=\"bars\">\n");
    for (int g = 5; g >= 2; --g) {
        const int n = grades[g - 2];
        // The commonest grade gets 80 percent of the width and the others their proportion: counts
        // 1 and 4 give 20 and 80. The division rounds down, so a rare grade may reach 0; it then
        // has no coloured cell but still shows its count.
        const int width = n * 80 / most;
        h += QString("<tr><td width=\"4%\"><b>&laquo;%1&raquo;</b></td><td width=\"90%\">").arg(g);
        h += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>";
        if (width > 0)
            h += QString("<td width=\"%1%\" bgcolor=\"%2\" "
                         "style=\"background:%2;height:10pt\">&nbsp;</td>")
                     .arg(width)
                     .arg(kGradeColours[g - 2]);
        h += QString("<td>&nbsp;%1</td></tr></table></td></tr>\n").arg(n);
    }
    h += "</table>\n";

    for (const BankSummary& bank : Summaries(set)) {
        h +=
            QString::fromUtf8("<h2>Вопросы теста «%1»: доля верных ответов, сначала трудные</h2>\n")
                .arg(Html(bank.Quiz));
        h += QString::fromUtf8("<table class=\"list\"><tr><th>№</th><th>Вопрос</th>"
                               "<th>Верно</th><th>Доля</th></tr>\n");
        for (const QuestionShare& s : bank.Questions) {
            // Adding half the divisor rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 =
            // 67, where plain division would give 66.
            const int percent = s.Answered ? (s.Right * 100 + s.Answered / 2) / s.Answered : 0;
            h += QString("<tr><td class=\"n\">%1</td><td>%2</td><td class=\"n\">%3/%4</td>"
                         "<td class=\"n\">%5 %</td></tr>\n")
                     .arg(s.Question)
                     .arg(Html(s.Text))
                     .arg(s.Right)
                     .arg(s.Answered)
                     .arg(percent);
        }
        h += "</table>\n";
    }
    if (!set.Skipped.empty()) {
        h += QString::fromUtf8("<p>Пропущено файлов: %1 (").arg(set.Skipped.size());
        QStringList names;
        for (const SkippedRecord& s : set.Skipped)
            names << (q(s.File) + ": " + q(s.Why)).toHtmlEscaped();
        h += names.join("; ") + ")</p>\n";
    }
    h += "</body></html>\n";
    return h;
}

} // namespace kit
