// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/records.h"

#include "platform/runtime/files.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vcl {

namespace {
// A record of 99 questions with long texts stays far below this.
constexpr std::size_t kMaxRecordBytes = 4 << 20;

std::string ReadReason(int err) {
    switch (err) {
    case ENOENT:
        return "файла нет";
    case EACCES:
    case EPERM:
        return "нет права чтения";
    default:
        return std::strerror(err);
    }
}
} // namespace

// The result is the reason of the failure, and an empty string means success. A file of exactly
// limit bytes is accepted: ReadAll goes on at that size and stops only at the end or beyond the
// limit.
std::string RecordStore::Read(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    ReadFile file = OpenForReading(path);
    // For something that is not a regular file Error() is 0, so the reason has to come from
    // IsRegular().
    if (!file.IsOpen()) return file.IsRegular() ? ReadReason(file.Error()) : "не обычный файл";
    if (const int err = file.ReadAll(bytes, limit)) return ReadReason(err);
    if (bytes.size() > limit) return "файл слишком велик";
    return {};
}

// The length test comes before the subtraction, which would wrap round for a name shorter than the
// suffix. "a.json" passes for ".json", while ".json" alone does not. Names with a leading dot,
// such as those of WriteTemporaryFile, are passed over.
bool RecordStore::IsListed(const std::string& name, const std::string& suffix) {
    return !name.empty() && name[0] != '.' && name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

RecordMail::RecordMail(std::string resultsFolder, std::string unsentFolder,
                       std::unique_ptr<RecordStore> store)
    : results_(std::move(resultsFolder)), unsent_(std::move(unsentFolder)),
      store_(std::move(store)) {
    // The thread starts in the body, when the folders and the store it uses are already set.
    thread_ = std::thread([this] { run(); });
}

RecordMail::~RecordMail() {
    {
        // Waiting jobs are dropped, but a delivery under way is finished, and join waits for it.
        // The lock must be released before join, because run() takes it again after deliver().
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void RecordMail::PostUnsent() {
    if (unsent_.empty()) return;
    std::lock_guard lock(mutex_);
    // Only names are queued, and deliver() reads the bytes when the turn comes. A name queued
    // twice does no harm: once the first job has removed the file, the second finds nothing to
    // read and ends.
    for (const std::string& name : store_->List(unsent_, ".json"))
        jobs_.push_back({name, {}, true});
    changed_.notify_all();
}

void RecordMail::Post(const std::string& name, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    jobs_.push_back({name, bytes, false});
    changed_.notify_all();
}

bool RecordMail::WaitIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since run() takes a job out before delivering it. busy_ covers
    // that time.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return jobs_.empty() && !busy_; });
}

void RecordMail::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // busy_ is set under the same lock that empties the queue, so WaitIdle cannot see a moment
        // that looks idle in between. The lock is then released, so that a slow delivery does not
        // hold up Post.
        busy_ = true;
        lock.unlock();
        deliver(job);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void RecordMail::deliver(Job& job) {
    std::string kept; // the local copy, when there is one
    if (job.unsent) {
        kept = unsent_ + "/" + job.name;
        if (!store_->Read(kept, kMaxRecordBytes, job.bytes).empty()) return; // gone meanwhile
    } else if (!unsent_.empty()) {
        // Kept locally first: whatever happens to the delivery (a share that
        // hangs, the program ended while it waits), the record is not lost.
        std::string stored;
        // Put reports the name it stored under, and that name, not job.name, is the one to remove
        // later. If the local copy fails, delivery is still tried with kept empty.
        if (store_->Put(unsent_, job.name, job.bytes, true, &stored).empty())
            kept = unsent_ + "/" + stored;
    }
    const std::string failure = store_->Put(results_, job.name, job.bytes, false);
    if (failure.empty()) {
        // The local copy goes only after the delivery has succeeded. After a failure it stays in
        // the unsent folder, where PostUnsent finds it again.
        if (!kept.empty()) store_->Remove(kept);
        return;
    }
    // This runs on the mail thread with the lock released. The second argument tells whether a
    // local copy remains.
    if (OnFailure) OnFailure(failure, !kept.empty());
}

std::string ReadResultsFolder(const std::string& settingFile) {
    ReadFile file = OpenForReading(settingFile);
    std::string text;
    if (!file.IsOpen() || file.ReadAll(text, 4096) != 0) return {};
    // Only the first line counts; without a line feed find gives npos and the whole text is kept.
    // Trailing spaces and a CR are then cut, so "/srv/results \r\n" gives "/srv/results".
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace vcl
