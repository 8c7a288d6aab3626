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
#include "Menus.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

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
// Done comes in true; a handler with more to do sets it false to be called again
// as long as no message is waiting.
using TIdleEvent = System::TMethod<void(System::TObject* Sender, bool& Done)>;

class TApplication;

// What can stand in for a form's window menu, which Alt+Space opens: a
// component that implements this gives the menu to show (null: it has none
// now). The control menu does, and so does a caption button that opens one.
class ISystemMenu {
public:
    virtual Menus::TPopupMenu* SystemMenuPopup() = 0;

protected:
    ~ISystemMenu() = default;
};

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
    // The icon the window shows (WM_SETICON ICON_BIG) while the form is
    // top-level; empty (as it starts) for the application's icon.
    Graphics::TIcon* Icon() const { return FIcon.get(); }

    // ---- what the mouse does on a form without a frame ----
    // Where a press moves or sizes the window, as on a window manager's frame
    // (all 0 and false to begin with: the whole client area is the form's):
    //   ResizeBorder   the outermost pixels of each side size the window (from
    //                  the corner where two meet); only in the normal state
    //   CaptionHeight  the top pixels move it, and a double click there
    //                  maximizes it or restores it
    //   ClientCaption  the rest of the client area moves it too
    // A control keeps its clicks wherever it lies. The form answers
    // WM_NCHITTEST by these, and the pointer takes the shape of the edge or
    // corner under it.
    int ResizeBorder() const { return FResizeBorder; }
    void SetResizeBorder(int AValue) { FResizeBorder = AValue < 0 ? 0 : AValue; }
    int CaptionHeight() const { return FCaptionHeight; }
    void SetCaptionHeight(int AValue) { FCaptionHeight = AValue < 0 ? 0 : AValue; }
    bool ClientCaption() const { return FClientCaption; }
    void SetClientCaption(bool AValue) { FClientCaption = AValue; }
    // The WM_NCHITTEST code of a client point by the rules above.
    Windows::LRESULT HitTest(int AX, int AY);

    // ---- translucency ----
    // With AlphaBlend the whole window shows at AlphaBlendValue (0 invisible,
    // 255 opaque, the start) over what lies below, where the display
    // composites windows (X11: with a compositing manager running). Set before
    // the window exists (before Show), it makes the window layered from the
    // start, which lets the display put the opacity into the window's pixels.
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool AValue);
    int AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(int AValue);
    // With TransparentColor the pixels of TransparentColorValue (clBlack to
    // begin with) are not part of the window: nothing shows there and clicks
    // go to what lies below, following what the form shows (X11: the X Shape
    // extension). A form whose picture is a bitmap with a colour key makes a
    // window of any shape.
    bool TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(bool AValue);
    Graphics::TColor TransparentColorValue() const { return FTransparentColorValue; }
    void SetTransparentColorValue(Graphics::TColor AValue);

    // ---- the window menu ----
    // Alt+Space opens it at the form's top-left corner: the menu of the
    // component named here when it implements ISystemMenu, else that of the
    // first control of the form's that has one (a system-menu caption button
    // with its control menu). Alt+F4 closes the form.
    Classes::TComponent* ControlMenu() const { return FControlMenu; }
    void SetControlMenu(Classes::TComponent* AValue);
    // Opens it now; false when the form has none. Returns when it closes.
    bool ShowSystemMenu();

    // Visible (the window is made, shown and raised).
    void Show();
    void Hide() { SetVisible(false); }

    // ---- the form's life ----
    // The events come in this order:
    //
    //   the form is made            OnCreate (once), then, as it shows: OnShow,
    //   and shown                   and OnActivate when the display activates it
    //   another form is activated   A.OnDeactivate, B.OnActivate
    //   Hide, Visible = false       OnDeactivate (when it was active), OnHide
    //   Close with caHide           OnCloseQuery, OnClose, OnDeactivate, OnHide
    //   shown again                 OnShow (not OnCreate), OnActivate
    //   destroyed                   OnDeactivate (when active), OnHide (when
    //                               shown), OnDestroy (once)
    //   the program ends            the application's forms are destroyed
    //                               (TApplication::Initialize), so the line above
    //
    // OnCreate comes when the form is complete: from AfterConstruction, which
    // TApplication::CreateForm and CreateFromText call; a form made with plain
    // `new` gets it just before its first OnShow. OnShow and OnHide come before
    // the window shows or hides. OnActivate and OnDeactivate follow the display's
    // WM_ACTIVATE, once each per change; a form that hides or goes while active
    // raises OnDeactivate itself at that point, and the display's later word
    // about it changes nothing.
    //
    // An exception a handler lets out reaches whoever made the change (the
    // message loop reports it), and the change is carried out all the same.
    // Destroying a form through Release, its owner (DestroyComponents, the owner
    // going) or the display raises OnDeactivate, OnHide and OnDestroy from
    // BeforeDestruction, while the whole form is alive. A form deleted directly
    // with `delete` gets the ones not raised yet from TCustomForm's destructor,
    // when the parts of a derived class are already gone: a form class of one's
    // own whose handlers use its members is destroyed through Release or its
    // owner, or calls BeforeDestruction() before `delete`.

    // Raises OnCreate if it has not been raised yet.
    virtual void AfterConstruction();
    void BeforeDestruction() override;
    // The display has made this form's window the active one.
    bool Active() const { return FActive; }
    const System::TNotifyEvent& OnCreate() const { return FOnCreate; }
    // Set after the form has been created, it is never called.
    void SetOnCreate(System::TNotifyEvent AValue) { FOnCreate = std::move(AValue); }
    const System::TNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(System::TNotifyEvent AValue) { FOnShow = std::move(AValue); }
    const System::TNotifyEvent& OnActivate() const { return FOnActivate; }
    void SetOnActivate(System::TNotifyEvent AValue) { FOnActivate = std::move(AValue); }
    const System::TNotifyEvent& OnDeactivate() const { return FOnDeactivate; }
    void SetOnDeactivate(System::TNotifyEvent AValue) { FOnDeactivate = std::move(AValue); }
    const System::TNotifyEvent& OnHide() const { return FOnHide; }
    void SetOnHide(System::TNotifyEvent AValue) { FOnHide = std::move(AValue); }
    const System::TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(System::TNotifyEvent AValue) { FOnDestroy = std::move(AValue); }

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
    // Creates the form a form file describes (its class registered) with the given
    // owner, and raises its OnCreate (AfterConstruction); destroys it again when that throws.
    static TCustomForm* CreateFromText(const std::string& AText, Classes::TComponent* AOwner);

protected:
    void CreateParams(Windows::TCreateParams& AParams) override;
    // Gives a top-level window its icon.
    void CreateWnd() override;
    bool ParentWindowRequired() const override { return false; }
    // A form file keeps the client size.
    bool IsSizeStored() const override { return false; }
    void Dispatch(Messages::TMessage& AMessage) override;
    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;
    // Raises OnClose.
    virtual void DoClose(TCloseAction& AAction);
    // Raise OnCreate, OnShow, OnHide, OnDestroy, OnActivate and OnDeactivate.
    virtual void DoCreate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoDestroy();
    virtual void Activate();
    virtual void Deactivate();

private:
    friend class TApplication;
    // Brings the window to FWindowState when the form shows.
    void ApplyWindowState();
    // Hands a top-level window the form's icon, else the application's.
    void UpdateIcon();
    void WMSize(Messages::TWMSize& AMessage);
    // Constraints, and for a BorderStyle the user cannot size (bsSingle,
    // bsDialog, bsToolWindow) the form's size as both limits. bsNone is not one
    // of them: a borderless form is sized by edges of its own.
    void WMGetMinMaxInfo(Messages::TMessage& AMessage);
    // F1 on this form or a control on it (LParam: that control).
    void CMInvokeHelp(Messages::TMessage& AMessage);
    void WMDisplayDestroyed();
    // Release's and WMDisplayDestroyed's end: BeforeDestruction, then delete.
    void DestroyFromLoop();
    void WMActivate(Messages::TMessage& AMessage);
    void CMVisibleChanged(Messages::TMessage& AMessage);
    // The form is becoming visible: OnCreate when still due, then OnShow.
    void RaiseShow();
    // It is becoming hidden: OnDeactivate when active, then OnHide when shown.
    void RaiseHide();
    // What destroying the form raises, each event at most once. With AMayThrow
    // false (nobody to hand it to) an exception is reported instead.
    void RaiseDestruction(bool AMayThrow);

    TFormBorderStyle FBorderStyle = bsSizeable;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    // Iconified by TApplication::Minimize: the window is, the form's state is not.
    bool FMinimizedByApplication = false;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
    System::TNotifyEvent FOnCreate, FOnShow, FOnActivate, FOnDeactivate, FOnHide, FOnDestroy;
    // OnCreate has been raised; OnShow has been raised and OnHide not since; the
    // window is the active one (OnActivate raised, OnDeactivate not since);
    // destruction has begun (no OnShow or OnActivate any more); OnDestroy has been raised.
    bool FCreated = false;
    bool FShown = false;
    bool FActive = false;
    bool FGoing = false;
    bool FDestroyed = false;
    std::unique_ptr<Graphics::TFont> FFont;
    std::unique_ptr<Graphics::TIcon> FIcon;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
    // Hands a top-level window its opacity and colour key.
    void UpdateLayered();
    bool FAlphaBlend = false;
    int FAlphaBlendValue = 255;
    bool FTransparentColor = false;
    Graphics::TColor FTransparentColorValue = Graphics::clBlack;
    int FResizeBorder = 0;
    int FCaptionHeight = 0;
    bool FClientCaption = false;
    Classes::TComponent* FControlMenu = nullptr;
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
    // The first call also sees to it that a normal end of the program (return
    // from main, exit) destroys the components the application owns, so that
    // its forms get their OnHide and OnDestroy: not when exit is called on
    // another thread, nor when the display has been lost.
    void Initialize();
    // Creates a T owned by the application into AReference; the first form made
    // so becomes the main form. A form then gets its OnCreate; one whose
    // OnCreate throws is destroyed (AReference null) and the exception goes on.
    template <class T>
    void CreateForm(T*& AReference) {
        T* Instance = new T(this);
        AReference = Instance;
        if constexpr (std::is_base_of_v<TCustomForm, T>) {
            if (FMainForm == nullptr) FMainForm = Instance;
            try {
                Instance->AfterConstruction();
            } catch (...) {
                AReference = nullptr;
                delete Instance;
                throw;
            }
        }
    }
    TCustomForm* MainForm() const { return FMainForm; }
    // Shows the main form and handles messages until Terminate. An exception a
    // message handler lets out is reported ("EClass: message" on stderr) and the
    // loop goes on. Returns at once when there is no main form. A display that is
    // lost ends the loop with SysUtils::EDisplayError: a program that does not
    // catch it ends with the message and a failure status.
    // Each time no message is waiting any more, OnIdle is called (again and
    // again while it sets Done false and nothing arrives) before the loop
    // waits; an exception out of it is reported and counts as Done.
    void Run();
    // Ends Run (posts the quit message) and sets Terminated.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles every message pending and returns; a quit message sets Terminated.
    void ProcessMessages();
    // Waits for one message and handles it; calls OnIdle first when none is waiting.
    void HandleMessage();
    // Writes "EClass: message" on stderr.
    void ShowException(const std::exception& AError);

    // Iconifies every visible top-level form, leaving each form's WindowState as
    // it is; Restore brings back those Minimize iconified.
    void Minimize();
    void Restore();

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& AValue) { FTitle = AValue; }
    // The icon of the application's forms (those with no icon of their own).
    // Initialize loads the executable's MAINICON resource into it when it is
    // empty and the executable has one; changing it changes the forms' windows.
    Graphics::TIcon* Icon() const { return FIcon.get(); }
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& AValue) { FHelpFile = AValue; }
    // Asks the help hook for the topic; true when it was handled.
    bool HelpContext(int AContext);
    void SetHelpHook(THelpHook AHook) { FHelpHook = std::move(AHook); }
    // The default hook's window, null until it has been needed.
    THelpWindow* HelpWindow() const { return FHelpWindow; }

    const TIdleEvent& OnIdle() const { return FOnIdle; }
    void SetOnIdle(TIdleEvent AValue) { FOnIdle = std::move(AValue); }

    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;

private:
    friend class TCustomForm;
    // The default help hook (FormsHelp.cpp).
    bool ShowHelpWindow(int AContext);
    // Forgets a form that goes.
    void FormGone(TCustomForm* AForm);
    // OnIdle while no message is waiting and the handler asks for more.
    void Idle();
    static bool MessageWaiting();

    TCustomForm* FMainForm = nullptr;
    THelpWindow* FHelpWindow = nullptr;
    bool FTerminated = false;
    std::string FTitle;
    std::unique_ptr<Graphics::TIcon> FIcon;
    std::string FHelpFile;
    THelpHook FHelpHook;
    TIdleEvent FOnIdle;
};

// The one application object, made at start-up.
extern TApplication* Application;

}  // namespace Forms

TOVREN_PUBLIC_END
