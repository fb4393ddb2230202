// SPDX-License-Identifier: GPL-3.0-or-later
// Forms: the program's top-level windows.
//
// A form has a fixed client size with a single fixed border and a title bar
// without system menu and buttons; the form draws both itself (titlebar.h),
// so the window system shows it undecorated and its outer size is known
// before it is first shown. Controls created on a form live in its client
// area. It is shown without modality, hidden and
// closed (close query, then close handler); it can be disabled, switched
// between always-on-top and normal in place, and repainted at once.
//
// Activation: the program records which of its forms last had the keyboard.
// A form's OnActivate runs when the focus enters it while the form that last
// had it was another of the program's forms or none — not when the user comes
// back from another program, and not when an error box closes. A disabled
// form cannot become active.
#pragma once

#include "platform/runtime/text.h"
#include "platform/window/application.h"
#include "platform/window/titlebar.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace vcl {

enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { Designed, ScreenCenter, OwnerFormCenter };

class TForm : public QWidget, public TCustomForm {
    Q_OBJECT
public:
    TForm();
    ~TForm() override;

    // --- layout -------------------------------------------------------------
    // The caption is drawn in the form's title bar and is its accessible
    // name. The name the window system lists (task bars, window lists) is the
    // application title for the main form, the caption for the others.
    void SetCaption(const AnsiString& caption);
    const AnsiString& Caption() const { return caption_; }
    void SetClientSize(int width, int height);
    QWidget* ClientArea() const { return client_; }
    TTitleBar* TitleBar() const { return titleBar_; }
    // Where controls created with this parent go: a form's client area.
    static QWidget* ClientFor(QWidget* parent);
    // Outer place and size, frame and title bar included; known before the
    // form is first shown.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetPlace(int left, int top);
    void SetPosition(TPosition position) { position_ = position; }
    void SetDesignVisible(bool visible) { designVisible_ = visible; }
    bool DesignVisible() const override { return designVisible_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    // The control that gets the keyboard whenever the form becomes active.
    void SetActiveControl(QWidget* control) { activeControl_ = control; }

    // --- operations -----------------------------------------------------------
    // Shows the form (running OnShow first and placing it at its first
    // showing), brings it to the front of its band and makes it active.
    // Showing a shown form only brings it to the front and activates it.
    void Show() override;
    // Hides the form. If it was the active one, another visible, enabled form
    // of the program becomes active, a normal one before an always-on-top one.
    void Hide();
    // Runs the close query; if allowed, the close handler; then the main form
    // requests the end of the program, another form is hidden.
    void Close();
    // The close query alone: true when the form allows closing.
    bool CloseQuery() override;
    bool Visible() const { return !isHidden(); }
    void SetEnabled(bool enabled);
    bool Enabled() const { return isEnabled(); }
    // Switches always-on-top in place: place, contents and enabled state are
    // kept, and it is no new showing.
    void SetFormStyle(TFormStyle style);
    TFormStyle FormStyle() const { return style_; }
    // Paints every part that needs it before returning.
    void Repaint();

    // --- events ---------------------------------------------------------------
    std::function<void()> OnShow;
    std::function<void()> OnActivate;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void(char& key)> OnKeyPress;

    // The form that last had the keyboard (nullptr before any).
    static TForm* LastFocused();

    // Used by focusable controls: runs the form's key preview for a typed
    // character (the form's OnKeyPress when key preview is on).
    void PreviewKey(char& key);
    bool StaysOnTop() const override { return style_ == fsStayOnTop; }
    void RestoreFocus() override;
    // Character typed by a key event, 0 for keys that type none (with Alt
    // held every key but Esc, Enter, Backspace and Tab).
    static char KeyChar(const class QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    QRect outerGeometry() const;
    void updateWindowName();
    void focusEntered();
    // showing: a form about to be shown, counted as shown.
    void applyOnTop(const TForm* showing = nullptr);
    void applyOnTopToAll(const TForm* showing = nullptr);

    AnsiString caption_;
    TFormStyle style_ = fsNormal;
    TPosition position_ = TPosition::Designed;
    bool designVisible_ = false;
    bool keyPreview_ = false;
    bool placed_ = false;
    TTitleBar* titleBar_;
    std::unique_ptr<class OnScreenGuard> guard_;
    QWidget* client_;
    QWidget* activeControl_ = nullptr;
};

} // namespace vcl
