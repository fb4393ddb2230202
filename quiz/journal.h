// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal: one record a run of the quiz, written when the pupil
// reaches the result, or marked unfinished when the run ends before.
//
// The journal is off unless the administrator names a results folder. The
// record is built here from the quiz's own data; writing it is the business
// of whoever the journal posts it to (RecordMail on the system).
//
// A record is a UTF-8 JSON object:
//   format "viktoriks-result", version 1, finished (false: ended early),
//   started_utc, started_local, finished_utc, finished_local (ISO 8601),
//   clock ("MM:SS", the elapsed time as the title bar showed it),
//   host, login, full_name, folder (the lesson folder), quiz (its name),
//   bank_sha256, question_count, right, percent, grade (2..5; 0 unfinished),
//   answers: [{question, text, position, answer, right, seconds}], where
//   position is the letter pressed (1 = A), answer the answer's place in the
//   file (1 = the right one) and seconds the time since the previous answer
//   (the first: since the start).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int JournalFormatVersion = 1;

struct JournalAnswer {
    int Question = 0;
    std::string Text; // UTF-8
    int Position = 0;
    int Answer = 0;
    bool Right = false;
    double Seconds = 0;
};

struct JournalRecord {
    int Version = JournalFormatVersion;
    bool Finished = false;
    std::string StartedUtc, StartedLocal, FinishedUtc, FinishedLocal;
    int ClockSeconds = 0;
    std::string Host, Login, FullName, Folder, Quiz, BankSha256;
    int QuestionCount = 0, RightCount = 0, Percent = 0, Grade = 0;
    std::vector<JournalAnswer> Answers;

    // The full name, or the login when the account has none.
    const std::string& Pupil() const { return FullName.empty() ? Login : FullName; }
};

// The record as its file holds it.
std::string RecordJson(const JournalRecord& record);
// Reads a record file's bytes. On failure returns false with the reason
// (Russian, UTF-8): not JSON, cut off, not a record, an unknown version, a
// missing or wrong field.
bool ReadRecord(const std::string& bytes, JournalRecord& record, std::string& why);

// "YYYY-MM-DDTHH-MM-SS_HOST_LOGIN_PID.json", from the local start time.
std::string RecordFileName(const JournalRecord& record, long pid);

// Date and time of milliseconds since the epoch: "2026-12-25T08:00:00Z" and
// the local "2026-12-25T11:00:00+03:00".
std::string UtcText(std::int64_t ms);
std::string LocalText(std::int64_t ms);
// The grade (2..5) of a percentage, as the result screen shows it.
int GradeNumber(int percent);

// The journal of the running quiz.
class Journal {
public:
    using Post = std::function<void(const std::string& name, const std::string& bytes)>;
    explicit Journal(Post post);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The run begins: the quiz has been loaded from the current folder (or
    // failed to load). Notes the time, the account and the bank, and from now
    // on every answer counted.
    void Begin();
    // The result is on the window: the record is posted.
    void Finished(int clockSeconds);
    // The program ends: a run not finished is posted as unfinished (with the
    // answers given so far). Nothing is posted twice.
    void Ended(int clockSeconds);

    const JournalRecord& Record() const { return record_; }

private:
    void answered(int position, bool right);
    void post(int clockSeconds);

    Post post_;
    JournalRecord record_;
    std::int64_t startMs_ = 0, lastMs_ = 0;
    bool begun_ = false, posted_ = false;
};

// The journal of this run; none when the journal is off.
extern Journal* ResultsJournal;
