// SPDX-License-Identifier: GPL-3.0-or-later
// Result records as files: each record is one whole file of its own in a
// folder that may be local or on a school's file server, written so that a
// reader never sees half a record and no record ever replaces another.
//
// RecordStore is what differs between systems (one implementation a system);
// RecordMail is the delivery on top of it: a record is kept in a local folder
// of the user first, then put into the results folder, then removed from the
// local folder. What could not be delivered stays there for the next start.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vcl {

class RecordStore {
public:
    virtual ~RecordStore() = default;
    // Writes bytes as a new file name in folder: under a temporary name of
    // the folder first, flushed to the disk with the folder's entry, then
    // given its name without replacing any file. When a file of that name
    // holds other bytes, the record is put under the name with "-2", "-3" …
    // before its extension; when it holds the same bytes, nothing is written.
    // makeFolder: the folder (and its parents) is made, private to the user,
    // when it is missing. Returns an empty text or the reason of the failure
    // (UTF-8, in Russian). stored, when given, receives the name taken.
    virtual std::string Put(const std::string& folder, const std::string& name,
                            const std::string& bytes, bool makeFolder,
                            std::string* stored = nullptr) = 0;
    // Names of the files of folder ending in suffix, sorted; none for a
    // missing folder.
    virtual std::vector<std::string> List(const std::string& folder, const std::string& suffix) = 0;
    // The file's bytes, at most limit of them (more: the read fails).
    // Returns an empty text or the reason of the failure.
    virtual std::string Read(const std::string& path, std::size_t limit, std::string& bytes);
    virtual bool Remove(const std::string& path) = 0;

protected:
    // Whether a folder's entry name is one List gives: ending in suffix, with
    // more before it, and not hidden (the temporary names begin with a dot).
    static bool IsListed(const std::string& name, const std::string& suffix);
};

// The system's record store.
std::unique_ptr<RecordStore> SystemRecordStore();

// The user's local folder for records not delivered yet:
// $XDG_STATE_HOME/viktoriks/unsent (by default ~/.local/state/viktoriks/unsent).
// Empty when there is no home to keep it in.
std::string UnsentRecordFolder();

// The account the program runs under.
struct Account {
    std::string Login;
    std::string FullName; // from the account's entry; may be empty
};
Account CurrentAccount();
std::string HostName();

// Where the administrator names the results folder (one line). No such file,
// or an empty first line: no results are written.
std::string ResultsFolderSettingFile();
// The folder named by a setting file, or empty.
std::string ReadResultsFolder(const std::string& settingFile);

// Delivers records on a thread of its own, one after another, so that a slow
// or hanging file server never holds up the window.
class RecordMail {
public:
    RecordMail(std::string resultsFolder, std::string unsentFolder,
               std::unique_ptr<RecordStore> store);
    // Waits for the delivery under way, not for the rest (they stay unsent).
    ~RecordMail();
    RecordMail(const RecordMail&) = delete;
    RecordMail& operator=(const RecordMail&) = delete;

    const std::string& ResultsFolder() const { return results_; }

    // Queues the records left unsent by earlier runs.
    void PostUnsent();
    // Queues one record.
    void Post(const std::string& name, const std::string& bytes);
    // Waits until everything queued is done or timeoutMs has passed; true
    // when everything is done.
    bool WaitIdle(int timeoutMs);

    // Called on the delivery thread when a record could not be put into the
    // results folder: the reason (UTF-8) and whether the record was kept in
    // the unsent folder. Set before the first Post.
    std::function<void(const std::string& reason, bool kept)> OnFailure;

private:
    struct Job {
        std::string name;
        std::string bytes;
        bool unsent = false; // already in the unsent folder under name
    };
    void run();
    void deliver(Job& job);

    std::string results_;
    std::string unsent_;
    std::unique_ptr<RecordStore> store_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vcl
