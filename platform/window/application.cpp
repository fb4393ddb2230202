// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/application.h"

#include "platform/runtime/errors.h"
#include "platform/window/fonts.h"
#include "platform/window/forms.h"
#include "platform/window/onscreen.h"

#include <QFont>
#include <QImageReader>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>
#include <algorithm>

namespace vcl {

TApplication* Application = nullptr;

bool Dispatch(const std::function<void()>& handler) {
    bool ok = true;
    try {
        handler();
    } catch (const std::exception& error) {
        ok = false;
        if (Application) Application->ShowException(error);
    }
    return ok;
}

TApplication::TApplication(int& argc, char** argv) {
    // The quiz program has chosen its platform before (display.h); the tools
    // and tests choose theirs.
    UseSystemFonts();
    qt_ = std::make_unique<QApplication>(argc, argv);
    Application = this;
    // A log-off or shut-down asks the main form whether it may close; a
    // refusal objects to it.
    QObject::connect(
        qt_.get(), &QGuiApplication::commitDataRequest, qt_.get(),
        [this](QSessionManager& manager) { onCommitData(manager); }, Qt::DirectConnection);
}

TApplication::~TApplication() {
    // Forms go while the Qt application still exists.
    FreeForms();
    endTimer_.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::FreeForms() {
    while (!calls_.empty()) {
        TCustomForm* form = calls_.back();
        calls_.pop_back();
        forms_.pop_back();
        delete form;
    }
    mainForm_ = nullptr;
    mainCalls_ = nullptr;
    terminated_ = false;
    if (endTimer_) endTimer_->stop();
}

void TApplication::Initialize() {
    // Faces the layouts name, with metric-compatible substitutes where the
    // machine lacks them.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial Narrow", {"Liberation Sans Narrow", "Liberation Sans"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "DejaVu Serif"});
    QFont::insertSubstitutions("Bookman Old Style",
                               {"URW Bookman", "URW Bookman L", "Liberation Serif"});
    qt_->setQuitOnLastWindowClosed(false);
}

void TApplication::SetTitle(const AnsiString& title) {
    title_ = title;
    qt_->setApplicationDisplayName(QString());
    qt_->setApplicationName(FromAnsi(title));
}

void TApplication::SetIcon(const QIcon& icon) {
    qt_->setWindowIcon(icon);
}

void TApplication::adopt(TForm* form, TCustomForm* calls) {
    forms_.push_back(form);
    calls_.push_back(calls);
    if (!mainForm_) {
        mainForm_ = form;
        mainCalls_ = calls;
    }
    if (calls->DesignVisible()) calls->Show();
}

int TApplication::Run() {
    if (terminated_) return 0;
    return qt_->exec();
}

void TApplication::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    // Queued: the event being handled finishes first.
    if (!endTimer_) {
        endTimer_ = std::make_unique<QTimer>();
        endTimer_->setSingleShot(true);
        QObject::connect(endTimer_.get(), &QTimer::timeout, [] { QCoreApplication::exit(0); });
    }
    endTimer_->start(0);
}

void TApplication::ShowException(const std::exception& error) {
    ShowErrorText(error.what());
}

void TApplication::ShowErrorText(const AnsiString& message) {
    const AnsiString text = ErrorReportText(message);
    if (errorSink_) {
        errorSink_(text);
        return;
    }
    {
        // The box is part of the quiz's screen: it belongs to the window it
        // comes from (an open box, else the program's active window, else
        // the main window), lies above it, and is kept on the screen and in
        // front like the program's forms; the quiz stays on top beneath it.
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner) {
            QWidget* active = QApplication::activeWindow();
            const bool ours =
                active && std::find(forms_.begin(), forms_.end(), active) != forms_.end();
            owner = ours ? active : mainForm_;
        }
        QMessageBox box(QMessageBox::Critical, FromAnsi(title_), FromAnsi(text), QMessageBox::Ok,
                        owner);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.setTextFormat(Qt::PlainText);
        const OnScreenGuard guard(&box, OnScreenGuard::ErrorBox);
        box.exec();
    }
    // The keyboard goes back to the window that had it.
    if (mainCalls_) mainCalls_->RestoreFocus();
}

void TApplication::onCommitData(QSessionManager& manager) {
    if (!mainForm_) return;
    // Asking the main form may bring up a window: that is interaction, and
    // only an interacting client can cancel a shutdown.
    const bool interacting = manager.allowsInteraction();
    bool allowed = true;
    if (!Dispatch([&] { allowed = mainCalls_->CloseQuery(); })) allowed = false;
    if (!allowed) manager.cancel();
    if (interacting) manager.release();
}

QIcon PngIcon(const QString& fileName) {
    QImageReader reader(fileName, "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace vcl
