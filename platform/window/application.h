// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: title, icon, building the windows, the event loop,
// the end of the program and the standard error report.
//
// Event dispatch: every event the window system delivers to one of the
// program's handlers (mouse, keys, timer ticks, activation, close requests)
// runs through Dispatch. A failure raised by the handler stops it there;
// nothing done before is undone; the failure is shown in the standard error
// report and the program goes on with the next event. Handlers that a handler
// causes directly (closing a window runs its close query and close handler)
// run nested inside it, and their failures travel up to the calling handler.
#pragma once

#include "platform/runtime/text.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace vcl {

class TForm;
using TObject = QObject;

// What the application object asks of its forms.
class TCustomForm {
public:
    virtual ~TCustomForm() = default;
    virtual bool DesignVisible() const = 0;
    virtual void Show() = 0;
    virtual bool CloseQuery() = 0;
    virtual bool StaysOnTop() const = 0;
    // Gives the keyboard back to the program's form that last had it.
    virtual void RestoreFocus() = 0;
};

// Runs one event's handler. Returns false when it failed (and was reported).
bool Dispatch(const std::function<void()>& handler);

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Prepares the run: font substitutes for the faces of the layouts.
    void Initialize();

    void SetTitle(const AnsiString& title);
    const AnsiString& Title() const { return title_; }
    void SetIcon(const QIcon& icon);

    // Creates a form. The reference is set before the form's construction
    // begins, so handlers that run during construction can use it. The first
    // form created becomes the main form: when it closes, the program ends.
    // A form whose layout marks it visible is shown as the last step of its
    // creation.
    template <class T> void CreateForm(T*& reference) {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        try {
            new (memory) T();
        } catch (...) {
            ::operator delete(memory);
            reference = nullptr;
            throw;
        }
        adopt(reference, reference);
    }

    TForm* MainForm() const { return mainForm_; }
    // Destroys every form, newest first; the next form created becomes the
    // main form again and a requested end is forgotten.
    void FreeForms();
    const std::vector<TForm*>& Forms() const { return forms_; }

    // Runs the event loop until the end of the program takes effect.
    int Run();
    // Requests the end of the program; it takes effect once the event being
    // handled is finished.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The standard error report: a modal box captioned with the title, a
    // stop icon and one confirming button. It belongs to the program's
    // window that had the keyboard (or to the box it opens from) and lies
    // above it; the quiz stays on top beneath it. While it is open the
    // program's windows take no input; timers go on.
    void ShowException(const std::exception& error);
    void ShowErrorText(const AnsiString& message);

    // Tests: record the reports' texts instead of showing boxes.
    void SetErrorSink(std::function<void(const AnsiString& text)> sink) {
        errorSink_ = std::move(sink);
    }

    QApplication& Qt() { return *qt_; }

private:
    void adopt(TForm* form, TCustomForm* calls);
    void onCommitData(class QSessionManager& manager);

    std::unique_ptr<QApplication> qt_;
    AnsiString title_;
    TForm* mainForm_ = nullptr;
    TCustomForm* mainCalls_ = nullptr;
    std::vector<TForm*> forms_;
    std::vector<TCustomForm*> calls_; // the same forms, as the application sees them
    bool terminated_ = false;
    std::unique_ptr<class QTimer> endTimer_;
    std::function<void(const AnsiString&)> errorSink_;
};

extern TApplication* Application;

// An icon from a PNG file, read as PNG without asking the image plugins.
QIcon PngIcon(const QString& fileName);

} // namespace vcl
