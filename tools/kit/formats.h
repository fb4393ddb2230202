// SPDX-License-Identifier: GPL-3.0-or-later
// Question banks in the forms teachers already have them: plain text in the
// bank's own block layout, Moodle's Aiken and GIFT formats; and the bank
// written as the program reads it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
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
    QString title;                // GIFT's "::title::", may be empty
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

// Input bytes to text: UTF-16 (with or without a byte-order mark), UTF-8
// (with or without one) or Windows-1251; *encoding names the one taken.
QString DecodeInput(const QByteArray& bytes, QString* encoding);

// "UTF-16LE", "UTF-16BE" (with " с меткой BOM") when the bytes are such
// text, else empty; for a file, its first bytes.
QString Utf16Kind(const QByteArray& bytes);
QString Utf16Name(const std::string& path);

// The first bytes of UTF-8 text, at most max, never cut inside a character.
std::string Utf8Head(const std::string& utf8, std::size_t max);

// A file name as one word of a command typed in the system's shell (sh on
// Linux, cmd.exe on Windows): quoted when it needs it, and never taken for an
// option (shellword_posix.cpp, shellword_win32.cpp).
QString ShellWord(const QString& file);

// The command that writes the bank file anew as the program reads it, in its
// own place: "viktoriks-make --force -o FILE FILE", quoted for the shell.
QString RemakeCommand(const QString& file);

// A text that already reads as a bank (the number of questions, blocks with
// their counts and empty lines, in any encoding and with any line ends): its
// questions as the bank shows them, "&&" kept for "&". Nothing when the text
// is not a bank.
std::optional<Parsed> ParseBankText(const QString& input);

Parsed ParseText(const QString& input);
Parsed ParseAiken(const QString& input);
Parsed ParseGift(const QString& input);

// What cannot be a bank question: fewer than 2 or more than 4 answers, an
// empty text, more than 99 questions. skip: such questions are left out with
// a note (Moodle's files); otherwise the input is refused (typed text).
void CheckBankLimits(Parsed& parsed, bool skip = false);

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
