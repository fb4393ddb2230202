// SPDX-License-Identifier: GPL-3.0-or-later
// The class's results as the teacher reads them: every record of a results
// folder, the ones that could not be read set aside with the reason, and the
// table, the spreadsheet and the class report made from them.
#pragma once

#include "quiz/journal.h"

#include <QDate>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace kit {

struct SkippedRecord {
    std::string File;
    std::string Why; // UTF-8
};

struct ResultSet {
    std::vector<JournalRecord> Records; // sorted by pupil, then start
    std::vector<SkippedRecord> Skipped;
};

// Reads every "*.json" of the folder. Returns false with the reason when the
// folder itself cannot be read.
bool ReadResults(const std::string& folder, ResultSet& set, std::string& why);

struct ResultFilter {
    std::optional<QDate> Since, Until; // local start dates, both included
    QString Quiz;                      // the quiz's name or its folder; empty: all
};
void ApplyFilter(ResultSet& set, const ResultFilter& filter);

// The terminal table, with the skipped files after it.
QString ResultTable(const ResultSet& set);
// UTF-8 with a byte-order mark, ";" between fields, CR LF line ends.
std::string ResultCsv(const ResultSet& set);

// One question's share of right answers over the finished runs of a bank.
struct QuestionShare {
    int Question = 0;
    std::string Text;
    int Answered = 0, Right = 0;
};
struct BankSummary {
    std::string Quiz, BankSha256;
    int Runs = 0;
    std::vector<QuestionShare> Questions; // hardest first
};
// Grades 2..5 of the finished runs (index 0 is grade 2).
std::vector<int> GradeCounts(const ResultSet& set);
std::vector<BankSummary> Summaries(const ResultSet& set);

// The one-page class report: the table, the grades as bars, and per question
// the share of pupils who answered it right, hardest first. Plain HTML with
// tables only, so that the PDF printer draws it as a browser does.
QString ResultReport(const ResultSet& set, const QString& heading);

} // namespace kit
