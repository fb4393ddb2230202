// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal of one run of the program: the journal of the quiz, its
// delivery into the results folder, and the error box when that fails.
#pragma once

#include "platform/runtime/records.h"
#include "quiz/journal.h"

#include <memory>
#include <string>

class JournalSession {
public:
    // Delivers the records left unsent by earlier runs first.
    JournalSession(std::string resultsFolder, std::string unsentFolder,
                   std::unique_ptr<vcl::RecordStore> store);
    // The journal is off again; waits only for the delivery under way.
    ~JournalSession();
    JournalSession(const JournalSession&) = delete;
    JournalSession& operator=(const JournalSession&) = delete;

    // The run begins (the main window is built and the bank loaded).
    void Begin();
    // At the end of the program: waits a few seconds at most for the records
    // to reach the folder; what does not stays unsent for the next start.
    bool WaitDelivered(int timeoutMs = 5000);

    Journal& Run() { return journal_; }

private:
    void failed(const std::string& reason, bool kept);

    vcl::RecordMail mail_;
    Journal journal_;
    bool told_ = false; // the error box is shown once a run
};

// The journal the administrator's setting asks for; none when it is off.
std::unique_ptr<JournalSession> JournalFromSetting();
