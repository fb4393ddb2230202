// What a pupil will meet in a question bank: the program's own loader reads
// the file, one streaming pass over its bytes finds what the loader does not
// complain about (encoding, control bytes, line ends, text after the last
// question), and every error the program will show gets a Russian
// explanation that points at the line where the slip is.
#pragma once

#include "quiz/bank.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// How bad a problem is, and the exit status it leads to.
enum class Severity {
    Note,  // worth knowing; the quiz runs as meant (status 0)
    Fault, // the quiz runs, but pupils would see something wrong (status 3)
    Error, // the program shows an error (status 1)
};
int StatusFor(Severity worst);

struct Problem {
    const char* kind; // "utf8", "fit", "ampersand", "wrap", "control", "empty", ...
    long line = 0;    // 0: the file as a whole
    long column = 0;  // 0: the line as a whole
    QString message;  // what is wrong
    QString hint;     // how to fix it
    Severity severity = Severity::Fault;
};

// Facts on one line of the file, kept for the lines the quiz can reach.
struct LineFacts {
    std::string head;       // the first bytes of the line
    long length = 0;        // bytes, without the line end
    bool blank = true;      // only bytes 0..32
    long controlColumn = 0; // first byte below 32 other than a tab (a lone LF included)
    char controlByte = 0;
    bool bareLf = false;
};

// One pass over the file's bytes, in blocks; lines are counted as the loader
// counts them (a CR ends a line, an LF right after it belongs to it).
struct BankScan {
    bool read = false;
    bool bom = false;
    long lines = 0; // lines up to the end (or a byte 26)
    long firstBareLfLine = 0;
    long ctrlZLine = 0; // the line of the first byte 26, 0 for none
    long lastNonBlankLine = 0;
    long utf8Sequences = 0; // valid multi-byte UTF-8 sequences
    long invalidUtf8 = 0;   // bytes above 127 outside such sequences
    long firstUtf8Line = 0, firstUtf8Column = 0;
    std::vector<LineFacts> facts; // lines 1 .. facts.size()
    const LineFacts* Line(long n) const;
};
BankScan ScanBank(const std::string& path, long keepLines);

// Where a text stands on the window and whether it fits there.
enum class Place { Question, Answer };
struct Fit {
    bool fits = true;
    QString shown; // the end of what the window shows, when cut
    QString lost;  // what the window does not show
};
using FitMeasure = std::function<Fit(Place place, const std::string& ansiText)>;

struct BankCheck {
    std::string file; // the name opened
    bool opened = false;
    std::optional<std::string> error; // the message as the program raises it
    long errorLine = 0;               // where the loader stopped
    bool errorAtEnd = false;
    int filled = 0;               // questions read whole
    bool partial = false;         // the next one was begun
    long numberLine = 0;          // the line of the number of questions
    std::vector<long> blockStart; // first line of block i at [i - 1]
    BankScan scan;
    std::vector<Problem> problems;
};

// Receives each question as soon as the loader has read it whole, with the
// check as far as it has come (the file's name, the number of questions).
using QuestionSink = std::function<void(const BankCheck& soFar, int number, const Test& test)>;

// Reads the bank with the program's loader (into CheckedBank) and looks at
// it. measure may be empty: then texts are not measured against the window.
// The texts of each question read whole go to sink and are then let go, so
// that a large bank is never held whole.
BankCheck CheckBank(const std::string& fileName, const FitMeasure& measure,
                    const QuestionSink& sink = {});

// The bank as the program's loader read it in the last CheckBank: the number
// of questions, and of each question read whole its number of answers (its
// texts went to the sink); the texts of the question the reading stopped in.
extern TestBank CheckedBank;

int AnswersRead(const Test& test);

} // namespace kit
