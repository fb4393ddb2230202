// SPDX-License-Identifier: GPL-3.0-or-later
#include "quiz/journal.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/files.h"
#include "platform/runtime/records.h"
#include "platform/runtime/text.h"
#include "quiz/flow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>
#include <cstdio>

// Records one quiz run as a JSON document, and parses such documents back with a check on each
// field. Begin stamps the start, the account and the bank's hash, then hooks the quiz's answer
// callback, so each counted answer is appended to the one record the journal holds. Finished or
// Ended then fills in the totals and hands a file name and the JSON text to the callback given at
// construction. Begin has to come first, and only the first of the two closing calls posts
// anything.
Journal* ResultsJournal = nullptr;

namespace {

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A host or login as part of a file name: no folder separators, no blanks.
std::string NamePart(const std::string& text) {
    // The cast to unsigned matters: bytes of UTF-8 letters are 0x80 and above, and as a signed
    // char they would be negative, fall under 0x20 and turn into dashes. An empty text gives "-",
    // so the file name keeps its number of parts.
    std::string part;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        part += (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == ' ' || u == 0x7F) ? '-' : c;
    }
    return part.empty() ? "-" : part;
}

// Minutes wrap at 100 to stay two digits: 425 seconds give "07:05", 6075 seconds (101 minutes 15)
// give "01:15".
std::string ClockText(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60 % 100, seconds % 60);
    return text;
}

// Returns -1 for anything but two whole numbers around one colon with seconds under 60: "07:05"
// gives 425, "07:60" gives -1. An absent field arrives as an empty string, which splits into one
// part and so also gives -1.
int ClockSecondsOf(const QString& text) {
    const QStringList parts = text.split(u':');
    bool okM = false, okS = false;
    const int m = parts.size() == 2 ? parts[0].toInt(&okM) : 0;
    const int s = parts.size() == 2 ? parts[1].toInt(&okS) : 0;
    return okM && okS && m >= 0 && s >= 0 && s < 60 ? m * 60 + s : -1;
}

// The bank file's SHA-256, lower-case hex; empty when it cannot be read.
std::string BankSha256() {
    // A file that cannot be opened or read within the 64 MiB limit yields an empty hash, not an
    // error, so the journal still starts. ReadRecord accepts the empty string too.
    vcl::ReadFile file = vcl::OpenForReading(vcl::ResolveFileName(TestFileName));
    std::string bytes;
    if (!file.IsOpen() || file.ReadAll(bytes, 64 << 20) != 0) return {};
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace

std::string UtcText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(u"yyyy-MM-ddTHH:mm:ss'Z'")
        .toStdString();
}

// The offset is the one in force at that moment, not today's. The sign is printed apart from the
// magnitude, so -12600 seconds become "-03:30" with no stray minus in the minutes.
std::string LocalText(std::int64_t ms) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    const int offset = local.offsetFromUtc();
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 3600,
                  std::abs(offset) / 60 % 60);
    return local.toString(u"yyyy-MM-ddTHH:mm:ss").toStdString() + zone;
}

int GradeNumber(int percent) {
    // The caption begins with the digit in quotes: "\"4\" - хорошо".
    return GradeFor(percent).Caption[1] - '0';
}

// Seconds are rounded to tenths (3.27 becomes 3.3), so a record read back may differ slightly from
// the one in memory. QJsonObject keeps its keys sorted, so the order in the file is not the order
// written here.
std::string RecordJson(const JournalRecord& r) {
    QJsonArray answers;
    for (const JournalAnswer& a : r.Answers)
        answers.append(QJsonObject{{"question", a.Question},
                                   {"text", q(a.Text)},
                                   {"position", a.Position},
                                   {"answer", a.Answer},
                                   {"right", a.Right},
                                   {"seconds", std::round(a.Seconds * 10) / 10}});
    const QJsonObject o{{"format", "viktoriks-result"},
                        {"version", r.Version},
                        {"finished", r.Finished},
                        {"started_utc", q(r.StartedUtc)},
                        {"started_local", q(r.StartedLocal)},
                        {"finished_utc", q(r.FinishedUtc)},
                        {"finished_local", q(r.FinishedLocal)},
                        {"clock", q(ClockText(r.ClockSeconds))},
                        {"host", q(r.Host)},
                        {"login", q(r.Login)},
                        {"full_name", q(r.FullName)},
                        {"folder", q(r.Folder)},
                        {"quiz", q(r.Quiz)},
                        {"bank_sha256", q(r.BankSha256)},
                        {"question_count", r.QuestionCount},
                        {"right", r.RightCount},
                        {"percent", r.Percent},
                        {"grade", r.Grade},
                        {"answers", answers}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

// Checks run from the outside in: JSON syntax, format mark, version, then fields. Until the
// version is accepted r is left untouched; a later failure leaves it partly filled, so use it only
// when the result is true.
bool ReadRecord(const std::string& bytes, JournalRecord& r, std::string& why) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (error.error != QJsonParseError::NoError) {
        // A literal broken off at the end of the data is reported as an illegal value, so that
        // error counts as a cut only when its offset reaches the end of the bytes.
        const bool cut = error.error == QJsonParseError::UnterminatedObject ||
                         error.error == QJsonParseError::UnterminatedArray ||
                         error.error == QJsonParseError::UnterminatedString ||
                         (error.error == QJsonParseError::IllegalValue &&
                          error.offset >= static_cast<int>(bytes.size()));
        why = cut ? "запись оборвана (байт " + std::to_string(error.offset) + ")"
                  : "не JSON: " + error.errorString().toStdString() + " (байт " +
                        std::to_string(error.offset) + ")";
        if (bytes.empty()) why = "пустой файл";
        return false;
    }
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.value("format").toString() != u"viktoriks-result") {
        why = "не запись результата Викторикса";
        return false;
    }
    const QJsonValue version = o.value("version");
    if (!version.isDouble() || version.toDouble() != JournalFormatVersion) {
        why = "неизвестная версия записи " +
              (version.isDouble() ? std::to_string(version.toInt()) : std::string("(нет)"));
        return false;
    }
    // Answers are appended below, so whatever an earlier read left in r has to go first.
    r = JournalRecord{};
    auto text = [&](const char* key, std::string& to) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) return false;
        to = v.toString().toStdString();
        return true;
    };
    // The whole-number and range tests come before the cast, so 2.5 or a huge value is refused
    // rather than truncated.
    auto number = [&](const QJsonObject& from, const char* key, int lo, int hi, int& to) {
        const QJsonValue v = from.value(QLatin1String(key));
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || d < lo || d > hi) return false;
        to = static_cast<int>(d);
        return true;
    };
    auto fail = [&](const char* field) {
        why = std::string("поле ") + field + " отсутствует или неверно";
        return false;
    };
    // Read before the grade, whose lower bound depends on it: 2 for a finished run, 0 for an
    // unfinished one.
    if (!o.value("finished").isBool()) return fail("finished");
    r.Finished = o.value("finished").toBool();
    for (const auto& [key, to] :
         {std::pair<const char*, std::string*>{"started_utc", &r.StartedUtc},
          {"started_local", &r.StartedLocal},
          {"finished_utc", &r.FinishedUtc},
          {"finished_local", &r.FinishedLocal},
          {"host", &r.Host},
          {"login", &r.Login},
          {"full_name", &r.FullName},
          {"folder", &r.Folder},
          {"quiz", &r.Quiz},
          {"bank_sha256", &r.BankSha256}})
        if (!text(key, *to)) return fail(key);
    if (!QDateTime::fromString(q(r.StartedUtc), Qt::ISODate).isValid()) return fail("started_utc");
    r.ClockSeconds = ClockSecondsOf(o.value("clock").toString());
    if (r.ClockSeconds < 0) return fail("clock");
    // Must precede "right" and the answers, since it is the upper bound for both. With 12
    // questions, 13 right answers or a question number 13 fail.
    if (!number(o, "question_count", 0, 99, r.QuestionCount)) return fail("question_count");
    if (!number(o, "right", 0, r.QuestionCount, r.RightCount)) return fail("right");
    if (!number(o, "percent", 0, 100, r.Percent)) return fail("percent");
    if (!number(o, "grade", r.Finished ? 2 : 0, 5, r.Grade)) return fail("grade");
    const QJsonValue answers = o.value("answers");
    if (!answers.isArray() || answers.toArray().size() > r.QuestionCount) return fail("answers");
    for (const auto& value : answers.toArray()) {
        const QJsonObject a = value.toObject();
        JournalAnswer answer;
        if (!value.isObject() || !number(a, "question", 1, r.QuestionCount, answer.Question) ||
            !number(a, "position", 1, 4, answer.Position) ||
            !number(a, "answer", 1, 4, answer.Answer) || !a.value("right").isBool() ||
            !a.value("seconds").isDouble() || !a.value("text").isString())
            return fail("answers");
        answer.Right = a.value("right").toBool();
        answer.Seconds = a.value("seconds").toDouble();
        answer.Text = a.value("text").toString().toStdString();
        r.Answers.push_back(std::move(answer));
    }
    return true;
}

// A start of "2026-12-25T11:00:00+03:00" on pc-01 by ivanov in process 42 gives
// "2026-12-25T11-00-00_pc-01_ivanov_42.json". The process id separates runs started in the same
// second by the same login.
std::string RecordFileName(const JournalRecord& r, long pid) {
    // The local start time is its first 19 characters, with "-" for ":".
    std::string time = r.StartedLocal.substr(0, 19);
    for (char& c : time)
        if (c == ':') c = '-';
    return time + "_" + NamePart(r.Host) + "_" + NamePart(r.Login) + "_" + std::to_string(pid) +
           ".json";
}

Journal::Journal(Post post) : post_(std::move(post)) {}

// The callback holds a pointer to this object, so it must not outlive it. A journal that never
// began leaves the quiz's callback alone.
Journal::~Journal() {
    if (begun_) Quiz.OnAnswer = nullptr;
}

// The question count and the folder are copied here, so the quiz has to be loaded before the call.
// lastMs_ starts equal to startMs_, which makes the first answer's time run from the start.
void Journal::Begin() {
    startMs_ = lastMs_ = vcl::CurrentClock().MillisecondsSinceEpoch();
    record_.StartedUtc = UtcText(startMs_);
    record_.StartedLocal = LocalText(startMs_);
    record_.Host = vcl::HostName();
    const vcl::Account account = vcl::CurrentAccount();
    record_.Login = account.Login;
    record_.FullName = account.FullName;
    record_.Folder = QDir::currentPath().toStdString();
    record_.Quiz = QFileInfo(QDir::currentPath()).fileName().toStdString();
    record_.BankSha256 = BankSha256();
    record_.QuestionCount = Quiz.QuestionCount;
    Quiz.OnAnswer = [this](int position, bool right) { answered(position, right); };
    begun_ = true;
}

// Runs from the quiz's callback and relies on QuestionNo having already moved on, while
// AnswerOrder still belongs to the question just answered. With QuestionNo at 2, the entry is for
// question 1; if the third letter showed the file's first answer, Position is 3 and Answer is 1.
void Journal::answered(int position, bool right) {
    const std::int64_t now = vcl::CurrentClock().MillisecondsSinceEpoch();
    JournalAnswer a;
    a.Question = Quiz.QuestionNo - 1;
    a.Text = vcl::FromAnsi(Quiz.Tests[a.Question].Question).toStdString();
    a.Position = position;
    a.Answer = Quiz.AnswerOrder[position];
    a.Right = right;
    a.Seconds = static_cast<double>(now - lastMs_) / 1000.0;
    lastMs_ = now;
    record_.Answers.push_back(std::move(a));
}

void Journal::Finished(int clockSeconds) {
    if (posted_ || !begun_) return;
    record_.Finished = true;
    post(clockSeconds);
}

// Does nothing after Finished, so it can be called at every exit.
void Journal::Ended(int clockSeconds) {
    if (posted_ || !begun_) return;
    record_.Finished = false;
    post(clockSeconds);
}

// The flag is set before the callback runs, so a closing call made from inside it returns at once.
// Callers set record_.Finished beforehand, because the grade depends on it.
void Journal::post(int clockSeconds) {
    posted_ = true;
    const std::int64_t now = vcl::CurrentClock().MillisecondsSinceEpoch();
    record_.FinishedUtc = UtcText(now);
    record_.FinishedLocal = LocalText(now);
    record_.ClockSeconds = clockSeconds;
    record_.RightCount = Quiz.RightCount;
    record_.Percent = Percentage(Quiz.RightCount, Quiz.QuestionCount);
    // The percentage has to be stored first, as the grade is derived from it.
    record_.Grade = record_.Finished ? GradeNumber(record_.Percent) : 0;
    post_(RecordFileName(record_, QCoreApplication::applicationPid()), RecordJson(record_));
}
