// SPDX-License-Identifier: GPL-3.0-or-later
// Question banks in the forms teachers already have them: plain text in the
// bank's own block layout, Moodle's Aiken and GIFT formats; and the bank
// written as the program reads it.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace kit {

// A text with the place it came from (1-based line and column of its first
// character in the input).
struct Sourced {
    QString text;
    long line = 0;
    long column = 1;
};

struct Question {
    Sourced text;
    std::vector<Sourced> answers; // the right one first
};

struct Note {
    long line = 0;
    QString message;
    bool refused = false; // the input cannot become a bank as it stands
};

struct Parsed {
    std::vector<Question> questions;
    std::vector<Note> notes;
};

// Input bytes to text: UTF-8 (with or without a byte-order mark) or
// Windows-1251; *encoding names the one taken.
QString DecodeInput(const QByteArray& bytes, QString* encoding);

Parsed ParseText(const QString& input);
Parsed ParseAiken(const QString& input);
Parsed ParseGift(const QString& input);

// Refuses what cannot be a bank question: fewer than 2 or more than 4
// answers, an empty text, more than 99 questions.
void CheckBankLimits(Parsed& parsed);

// The bank file: Windows-1251, CR LF, the number of questions first, each
// block ended by an empty line; a single "&" doubled so that it shows as
// typed. Characters the code page lacks are listed in *notes (refused).
std::string WriteBank(const std::vector<Question>& questions, std::vector<Note>* notes);

// Questions back as text for Moodle (UTF-8, LF), the right answer first.
QString WriteAiken(const std::vector<Question>& questions);
QString WriteGift(const std::vector<Question>& questions);

// A text of the bank as the teacher typed it: "&&" back to "&".
QString FromBankText(const QString& shown);

} // namespace kit
