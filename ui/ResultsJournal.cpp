// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultsJournal.h"

#include "platform/window/application.h"

#include <QCoreApplication>
#include <QMetaObject>

// The journal's callback posts through mail_, which is declared first and so is built before the
// journal and destroyed after it.
JournalSession::JournalSession(std::string resultsFolder, std::string unsentFolder,
                               std::unique_ptr<vcl::RecordStore> store)
    : mail_(std::move(resultsFolder), std::move(unsentFolder), std::move(store)),
      journal_(
          [this](const std::string& name, const std::string& bytes) { mail_.Post(name, bytes); }) {
    // Runs on the delivery thread: the box is shown by the window's thread.
    mail_.OnFailure = [this](const std::string& reason, bool kept) {
        // The reason is copied into the queued call, as the reference may be gone when the
        // window's thread gets to it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, reason, kept] { failed(reason, kept); },
            Qt::QueuedConnection);
    };
    // Posted after OnFailure is set, so that a failure of these first deliveries is reported too.
    mail_.PostUnsent();
    ResultsJournal = &journal_;
}

JournalSession::~JournalSession() {
    // Switches the journal off only if it is still this one, leaving a later session's journal in
    // place.
    if (ResultsJournal == &journal_) ResultsJournal = nullptr;
}

void JournalSession::Begin() {
    journal_.Begin();
}

bool JournalSession::WaitDelivered(int timeoutMs) {
    return mail_.WaitIdle(timeoutMs);
}

void JournalSession::failed(const std::string& reason, bool kept) {
    // Needs no lock: failed() is reached only through the queued call, on one thread.
    if (told_) return;
    told_ = true;
    std::string text =
        "Результат не записан в папку результатов " + mail_.ResultsFolder() + ": " + reason + ".";
    text += kept ? " Он сохранён на этом компьютере и будет записан при следующем запуске"
                 : " Сохранить его на этом компьютере тоже не удалось";
    vcl::Application->ShowErrorText(vcl::Ansi(text));
}

std::unique_ptr<JournalSession> JournalFromSetting() {
    const std::string folder = vcl::ReadResultsFolder(vcl::ResultsFolderSettingFile());
    if (folder.empty()) return nullptr;
    return std::make_unique<JournalSession>(folder, vcl::UnsentRecordFolder(),
                                            vcl::SystemRecordStore());
}
