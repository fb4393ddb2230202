// Forms: the program's top-level windows.
//
// A form has a fixed client size with a single fixed border and a title bar
// without system menu and buttons. It is shown without modality, hidden and
// closed (close query, then close handler); it can be disabled, switched
// between always-on-top and normal in place, and repainted at once.
//
// Activation: the program records which of its forms last had the keyboard.
// A form's OnActivate runs when the focus enters it while the form that last
// had it was another of the program's forms or none — not when the user comes
// back from another program, and not when an error box closes. A disabled
// form cannot become active.
#pragma once

#include "platform/application.h"
#include "platform/text.h"

#include <QWidget>
#include <functional>

namespace vcl {

enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { Designed, ScreenCenter, OwnerFormCenter };

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm();
    ~TForm() override;

    // --- layout -------------------------------------------------------------
    void SetCaption(const AnsiString& caption);
    const AnsiString& Caption() const { return caption_; }
    void SetClientSize(int width, int height);
    // Outer place and size, frame and title bar included.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetPlace(int left, int top);
    void SetPosition(TPosition position) { position_ = position; }
    void SetDesignVisible(bool visible) { designVisible_ = visible; }
    bool DesignVisible() const { return designVisible_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    // The control that gets the keyboard whenever the form becomes active.
    void SetActiveControl(QWidget* control) { activeControl_ = control; }

    // --- operations -----------------------------------------------------------
    // Shows the form (running OnShow first and placing it at its first
    // showing), brings it to the front of its band and makes it active.
    // Showing a shown form only brings it to the front and activates it.
    void Show();
    // Hides the form. If it was the active one, another visible, enabled form
    // of the program becomes active, a normal one before an always-on-top one.
    void Hide();
    // Runs the close query; if allowed, the close handler; then the main form
    // requests the end of the program, another form is hidden.
    void Close();
    // The close query alone: true when the form allows closing.
    bool CloseQuery();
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
    // Gives up or takes back the always-on-top place while an error box is
    // open, without changing FormStyle.
    void SuspendOnTop(bool suspend);
    // Character typed by a key event, 0 for keys that type none.
    static char KeyChar(const class QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    QPoint placeFor(const QMargins& frame) const;
    QRect outerGeometry() const;
    void correctPlacement(int attemptsLeft);
    void focusEntered();
    void applyOnTop();

    AnsiString caption_;
    TFormStyle style_ = fsNormal;
    TPosition position_ = TPosition::Designed;
    bool designVisible_ = false;
    bool keyPreview_ = false;
    bool placed_ = false;
    bool onTopSuspended_ = false;
    QPoint placedClient_; // where the first placement put the client area
    QWidget* activeControl_ = nullptr;
};

} // namespace vcl
