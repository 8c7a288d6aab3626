// Forms: top-level windows that hold controls, read from form files; their
// window state and closing; the application object that runs the message loop.
//
// Everything here belongs to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"
#include "platform/Windows.h"

namespace Forms {

// bsNone: no caption bar and no frame (the client area is the whole window),
// still a window the window manager places and focuses. bsSingle and bsDialog:
// a caption and a frame that does not resize; bsSizeable: one that does. The
// tool window styles are the same with a smaller caption.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
extern const Classes::TEnumInfo FormBorderStyleInfo;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
extern const Classes::TEnumInfo WindowStateInfo;

// Stored for form files; fsStayOnTop also marks the window WS_EX_TOPMOST.
// There are no MDI frames: fsMDIChild only changes what closing does.
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
extern const Classes::TEnumInfo FormStyleInfo;

// What Close does once OnClose has had its say.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = System::TMethod<void(System::TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = System::TMethod<void(System::TObject* Sender, bool& CanClose)>;

class TApplication;

class TCustomForm : public Controls::TWinControl {
    TOVREN_CLASS(TCustomForm, Controls::TWinControl)
public:
    // Hidden, 320 x 240 at (0, 0), clBtnFace, bsSizeable; no window until it is
    // needed (shown, or Handle asked for).
    explicit TCustomForm(Classes::TComponent* AOwner);
    ~TCustomForm() override;

    // ---- window state ----
    // A form that shows gets the state at once (ShowWindow); a hidden one keeps
    // it and takes it when it is shown. What the window manager (or the user
    // through it) does to the window comes back here.
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState AValue);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle AValue);

    // ---- closing ----
    // Asks CloseQuery; if that allows it, OnClose chooses the action (caHide to
    // begin with, caFree for an fsMDIChild form) and Close carries it out. The
    // application's main form ends the application instead, whatever the action
    // but caNone. WM_CLOSE (the window manager's close button, SC_CLOSE) comes here.
    void Close();
    // OnCloseQuery's answer (true when unset).
    virtual bool CloseQuery();
    // Destroys the form from the message loop, after the message being handled
    // now: a handler of the form (a click on one of its buttons) may call it.
    void Release();
    const TCloseEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent AValue) { FOnClose = std::move(AValue); }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent AValue) { FOnCloseQuery = std::move(AValue); }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // Restyles a window that exists already.
    void SetBorderStyle(TFormBorderStyle AValue);
    Graphics::TFont* Font() const { return FFont.get(); }
    void SetFont(Graphics::TFont* AValue) { FFont->Assign(AValue); }
    // Kept for form files; nothing is scaled.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int AValue) { FTextHeight = AValue; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool AValue) { FOldCreateOrder = AValue; }

    // Visible (the window is made, shown and raised).
    void Show();
    void Hide() { SetVisible(false); }

    // Writes the controls placed on the form, then the components it owns that
    // are not controls (menus, ...).
    void GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) override;
    void Loaded() override;

    // ---- form files ----
    // Reads a form file into this form (its top object must be of this form's class).
    void ReadFormText(const std::string& AText);
    // Reads the form file kept as an RCDATA resource named after the form's class
    // ("TFORM1" for TForm1) in AInstance. False when there is none.
    bool ReadFormResource(Windows::HINSTANCE AInstance = HInstance);
    // Creates the form a form file describes (its class registered) with the given owner.
    static TCustomForm* CreateFromText(const std::string& AText, Classes::TComponent* AOwner);

protected:
    void CreateParams(Windows::TCreateParams& AParams) override;
    bool ParentWindowRequired() const override { return false; }
    // A form file keeps the client size.
    bool IsSizeStored() const override { return false; }
    void Dispatch(Messages::TMessage& AMessage) override;
    // Raises OnClose.
    virtual void DoClose(TCloseAction& AAction);

private:
    friend class TApplication;
    // Brings the window to FWindowState when the form shows.
    void ApplyWindowState();
    void WMSize(Messages::TWMSize& AMessage);
    // F1 on this form or a control on it (LParam: that control).
    void CMInvokeHelp(Messages::TMessage& AMessage);
    void WMDisplayDestroyed();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    // Iconified by TApplication::Minimize: the window is, the form's state is not.
    bool FMinimizedByApplication = false;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
    std::unique_ptr<Graphics::TFont> FFont;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
};

class TForm : public TCustomForm {
    TOVREN_CLASS(TForm, TCustomForm)
public:
    explicit TForm(Classes::TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The window styles (WS_...) and extended styles a border style gives a top-level window.
void BorderStyleToWindowStyle(TFormBorderStyle AStyle, Windows::DWORD& AWindowStyle, Windows::DWORD& AExStyle);

// The form that owns AComponent, for components that act on their form.
// Raises EInvalidOperation "<AWho> must be owned by a form, not by <class>"
// when the owner is something else (or there is none).
TCustomForm& OwnerFormOf(const Classes::TComponent& AComponent, const std::string& AWho);

namespace Detail {
// Every TCustomForm alive, oldest first.
const std::vector<TCustomForm*>& LiveForms();
}  // namespace Detail

// The window the default help hook shows: the help file and the topic asked
// for, as lines of text. Closing it hides it; the next request shows it again.
class THelpWindow : public TCustomForm {
    TOVREN_CLASS(THelpWindow, TCustomForm)
public:
    explicit THelpWindow(Classes::TComponent* AOwner);
    ~THelpWindow() override;
    const std::vector<std::string>& Lines() const { return FLines; }
    // Sizes the window to the lines and repaints it.
    void SetLines(const std::vector<std::string>& ALines);

protected:
    void PaintWindow(Windows::HDC ADC) override;

private:
    std::vector<std::string> FLines;
};

// Hands a help request (file, topic) to whoever shows help; true when it was
// handled. An empty hook stands for the default, the help window above.
using THelpHook = std::function<bool(const std::string& AHelpFile, int AContext)>;

// The application: owns the forms CreateForm makes (the first is the main
// form), runs the message loop, and answers help requests.
class TApplication : public Classes::TComponent {
    TOVREN_CLASS(TApplication, Classes::TComponent)
public:
    explicit TApplication(Classes::TComponent* AOwner);
    ~TApplication() override;

    // Gets the application ready to run (and clears Terminated, so a program,
    // or a test, may run it again). Opens the display: raises
    // SysUtils::EDisplayError, saying what to set, when there is none.
    void Initialize();
    // Creates a T owned by the application into AReference; the first form made
    // so becomes the main form.
    template <class T>
    void CreateForm(T*& AReference) {
        T* Instance = new T(this);
        AReference = Instance;
        if constexpr (std::is_base_of_v<TCustomForm, T>)
            if (FMainForm == nullptr) FMainForm = Instance;
    }
    TCustomForm* MainForm() const { return FMainForm; }
    // Shows the main form and handles messages until Terminate. An exception a
    // message handler lets out is reported ("EClass: message" on stderr) and the
    // loop goes on. Returns at once when there is no main form. A display that is
    // lost ends the loop with SysUtils::EDisplayError: a program that does not
    // catch it ends with the message and a failure status.
    void Run();
    // Ends Run (posts the quit message) and sets Terminated.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles every message pending and returns; a quit message sets Terminated.
    void ProcessMessages();
    // Waits for one message and handles it.
    void HandleMessage();
    // Writes "EClass: message" on stderr.
    void ShowException(const std::exception& AError);

    // Iconifies every visible top-level form, leaving each form's WindowState as
    // it is; Restore brings back those Minimize iconified.
    void Minimize();
    void Restore();

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& AValue) { FTitle = AValue; }
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& AValue) { FHelpFile = AValue; }
    // Asks the help hook for the topic; true when it was handled.
    bool HelpContext(int AContext);
    void SetHelpHook(THelpHook AHook) { FHelpHook = std::move(AHook); }
    // The default hook's window, null until it has been needed.
    THelpWindow* HelpWindow() const { return FHelpWindow; }

    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;

private:
    friend class TCustomForm;
    // The default help hook (FormsHelp.cpp).
    bool ShowHelpWindow(int AContext);
    // Forgets a form that goes.
    void FormGone(TCustomForm* AForm);

    TCustomForm* FMainForm = nullptr;
    THelpWindow* FHelpWindow = nullptr;
    bool FTerminated = false;
    std::string FTitle;
    std::string FHelpFile;
    THelpHook FHelpHook;
};

// The one application object, made at start-up.
extern TApplication* Application;

}  // namespace Forms
