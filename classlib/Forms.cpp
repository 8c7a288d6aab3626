// TCustomForm and TForm: top-level windows, their window state, closing and
// form files.
#include "classlib/Forms.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace Forms {

using Controls::TControl;

const Classes::TEnumInfo FormBorderStyleInfo{
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const Classes::TEnumInfo WindowStateInfo{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
const Classes::TEnumInfo FormStyleInfo{"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};

TOVREN_IMPLEMENT_CLASS(TCustomForm, [](Classes::TPropertyTable<TCustomForm>& P) {
    P.Boolean("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend).Default(false);
    P.Integer("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue).Default(255);
    P.Boolean("TransparentColor", &TCustomForm::TransparentColor, &TCustomForm::SetTransparentColor).Default(false);
    Graphics::ColorProperty(P, "TransparentColorValue", &TCustomForm::TransparentColorValue,
                            &TCustomForm::SetTransparentColorValue)
        .Default(Graphics::clBlack);
    P.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, FormBorderStyleInfo)
        .Default(bsSizeable);
    P.String("Caption", &TControl::Caption, &TControl::SetCaption).DefaultString("");
    P.Integer("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight);
    P.Integer("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth);
    Graphics::ColorProperty(P, "Color", &TControl::Color, &TControl::SetColor).Default(Graphics::clBtnFace);
    P.Object("Font", &TCustomForm::Font);
    P.Enum("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, FormStyleInfo).Default(fsNormal);
    P.Boolean("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder).Default(false);
    P.Integer("CaptionHeight", &TCustomForm::CaptionHeight, &TCustomForm::SetCaptionHeight).Default(0);
    P.Boolean("ClientCaption", &TCustomForm::ClientCaption, &TCustomForm::SetClientCaption).Default(false);
    P.Reference<Classes::TComponent>("ControlMenu", &TCustomForm::ControlMenu, &TCustomForm::SetControlMenu);
    P.Integer("ResizeBorder", &TCustomForm::ResizeBorder, &TCustomForm::SetResizeBorder).Default(0);
    P.Integer("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
    P.Integer("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight);
    P.Boolean("Visible", &TControl::Visible, &TControl::SetVisible).Default(false);
    P.Enum("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, WindowStateInfo)
        .Default(wsNormal);
})
TOVREN_IMPLEMENT_CLASS_NOPROPS(TForm)

namespace {
// Main thread only, as forms are. Never destroyed: the application's forms
// are destroyed at the program's end, after function-local statics made later
// than TApplication::Initialize have gone.
std::vector<TCustomForm*>& LiveFormList() {
    static auto* List = new std::vector<TCustomForm*>;
    return *List;
}

// Through a copy: the handler may replace itself.
void Raise(const System::TNotifyEvent& AEvent, System::TObject* ASender) {
    const System::TNotifyEvent Handler = AEvent;
    if (Handler) Handler(ASender);
}

// Runs every step of a sequence of events, the later ones also when one before
// throws, and keeps the first exception.
struct TSteps {
    std::exception_ptr Error;
    template <class F>
    void Run(F AStep) {
        try {
            AStep();
        } catch (...) {
            if (!Error) Error = std::current_exception();
        }
    }
};

// An exception that has nobody to reach (out of a destructor) is reported as
// the message loop reports one.
void Report(const std::exception_ptr& AError) {
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& E) {
        if (Application != nullptr) {
            Application->ShowException(E);
        } else {
            const auto* Own = dynamic_cast<const SysUtils::Exception*>(&E);
            std::fprintf(stderr, "%s: %s\n", Own != nullptr ? Own->ClassName().c_str() : "Exception", E.what());
            std::fflush(stderr);
        }
    } catch (...) {
        std::fprintf(stderr, "Exception: unknown\n");
        std::fflush(stderr);
    }
}
}  // namespace

namespace Detail {
const std::vector<TCustomForm*>& LiveForms() { return LiveFormList(); }
}  // namespace Detail

TCustomForm& OwnerFormOf(const Classes::TComponent& AComponent, const std::string& AWho) {
    Classes::TComponent* Owner = AComponent.Owner();
    auto* Form = dynamic_cast<TCustomForm*>(Owner);
    if (!Form)
        throw SysUtils::EInvalidOperation(AWho + " must be owned by a form, not by " +
                                          (Owner ? Owner->ClassName() : std::string("nothing")));
    return *Form;
}

void BorderStyleToWindowStyle(TFormBorderStyle AStyle, Windows::DWORD& AWindowStyle, Windows::DWORD& AExStyle) {
    using namespace Windows;
    AExStyle = 0;
    switch (AStyle) {
        // Not WS_POPUP: that would make it a popup the window manager leaves alone
        // (no focus, no placement), which a form is not.
        case bsNone: AWindowStyle = 0; break;
        case bsSingle: AWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
        case bsSizeable: AWindowStyle = WS_OVERLAPPEDWINDOW; break;
        case bsDialog: AWindowStyle = WS_CAPTION | WS_SYSMENU; break;
        case bsToolWindow:
            AWindowStyle = WS_CAPTION | WS_SYSMENU;
            AExStyle = WS_EX_TOOLWINDOW;
            break;
        case bsSizeToolWin:
            AWindowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
            AExStyle = WS_EX_TOOLWINDOW;
            break;
    }
}

TCustomForm::TCustomForm(Classes::TComponent* AOwner)
    : TWinControl(AOwner), FFont(std::make_unique<Graphics::TFont>()), FIcon(std::make_unique<Graphics::TIcon>()) {
    FIcon->SetOnChange([this](System::TObject*) { UpdateIcon(); });
    SetControlStyle({Controls::csAcceptsControls, Controls::csCaptureMouse, Controls::csClickEvents,
                     Controls::csSetCaption, Controls::csDoubleClicks});
    SetVisible(false);
    SetColor(Graphics::clBtnFace);
    SetBounds(0, 0, 320, 240);
    LiveFormList().push_back(this);
}

TCustomForm::~TCustomForm() {
    // Deleted directly: what BeforeDestruction would have raised comes now,
    // with the parts of a derived class gone.
    RaiseDestruction(false);
    auto& List = LiveFormList();
    List.erase(std::remove(List.begin(), List.end(), this), List.end());
    if (Application != nullptr) Application->FormGone(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle AValue) {
    if (FBorderStyle == AValue) return;
    FBorderStyle = AValue;
    if (!HandleAllocated() || Parent() != nullptr) return;
    Windows::DWORD Style = 0, ExStyle = 0;
    BorderStyleToWindowStyle(AValue, Style, ExStyle);
    constexpr Windows::DWORD BorderBits = Windows::WS_POPUP | Windows::WS_CAPTION | Windows::WS_SYSMENU |
                                          Windows::WS_THICKFRAME | Windows::WS_MINIMIZEBOX | Windows::WS_MAXIMIZEBOX;
    const Windows::HWND Window = Handle();
    const auto OldStyle = static_cast<Windows::DWORD>(Windows::GetWindowLongPtrA(Window, Windows::GWL_STYLE));
    Windows::SetWindowLongPtrA(Window, Windows::GWL_STYLE, (OldStyle & ~BorderBits) | Style);
    const auto OldEx = static_cast<Windows::DWORD>(Windows::GetWindowLongPtrA(Window, Windows::GWL_EXSTYLE));
    Windows::SetWindowLongPtrA(Window, Windows::GWL_EXSTYLE, (OldEx & ~Windows::WS_EX_TOOLWINDOW) | ExStyle);
    // Whether the user may size the form may have changed with it.
    Windows::SetWindowPos(Window, 0, 0, 0, 0, 0,
                          Windows::SWP_NOMOVE | Windows::SWP_NOSIZE | Windows::SWP_NOZORDER | Windows::SWP_NOACTIVATE |
                              Windows::SWP_FRAMECHANGED);
}

void TCustomForm::SetFormStyle(TFormStyle AValue) {
    if (FFormStyle == AValue) return;
    FFormStyle = AValue;
    if (!HandleAllocated() || Parent() != nullptr) return;
    const Windows::HWND Window = Handle();
    const auto OldEx = static_cast<Windows::DWORD>(Windows::GetWindowLongPtrA(Window, Windows::GWL_EXSTYLE));
    const Windows::DWORD Topmost = AValue == fsStayOnTop ? Windows::WS_EX_TOPMOST : 0;
    Windows::SetWindowLongPtrA(Window, Windows::GWL_EXSTYLE, (OldEx & ~Windows::WS_EX_TOPMOST) | Topmost);
}

void TCustomForm::CreateParams(Windows::TCreateParams& AParams) {
    TWinControl::CreateParams(AParams);
    if (Parent() != nullptr) return;
    // Top-level: made hidden, shown by Show (or Visible) once it is complete.
    Windows::DWORD Style = 0, ExStyle = 0;
    BorderStyleToWindowStyle(FBorderStyle, Style, ExStyle);
    AParams.WndParent = 0;
    AParams.Style = (AParams.Style & ~(Windows::WS_CHILD | Windows::WS_VISIBLE | Windows::WS_CLIPSIBLINGS)) | Style;
    AParams.ExStyle |= ExStyle;
    if (FFormStyle == fsStayOnTop) AParams.ExStyle |= Windows::WS_EX_TOPMOST;
    // Layered from the start, the display can carry the opacity in the
    // window's own pixels (a compositor blends them once, see UpdateLayered).
    if (FAlphaBlend) AParams.ExStyle |= Windows::WS_EX_LAYERED;
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    UpdateIcon();
    UpdateLayered();
}

void TCustomForm::UpdateIcon() {
    if (!HandleAllocated() || Parent() != nullptr) return;
    Windows::HICON Icon = FIcon->Handle();
    if (Icon == 0 && Application != nullptr) Icon = Application->Icon()->Handle();
    // A new window without an icon needs no word about it.
    if (Icon == 0 && Windows::SendMessageA(Handle(), Windows::WM_GETICON, Windows::ICON_BIG, 0) == 0) return;
    Windows::SendMessageA(Handle(), Windows::WM_SETICON, Windows::ICON_BIG, Windows::LPARAM(Icon));
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Loaded() {
    // A form read with Visible = True shows now that it is complete, its
    // OnCreate and OnShow first (TWinControl::Loaded shows the window).
    std::exception_ptr Error;
    if (Visible()) {
        try {
            RaiseShow();
        } catch (...) {
            Error = std::current_exception();
        }
    }
    TWinControl::Loaded();
    if (Visible()) {
        UpdateShowing();
        ApplyWindowState();
    }
    if (Error) std::rethrow_exception(Error);
}

// ---- the form's life -------------------------------------------------------------

void TCustomForm::DoCreate() { Raise(FOnCreate, this); }
void TCustomForm::DoShow() { Raise(FOnShow, this); }
void TCustomForm::DoHide() { Raise(FOnHide, this); }
void TCustomForm::DoDestroy() { Raise(FOnDestroy, this); }
void TCustomForm::Activate() { Raise(FOnActivate, this); }
void TCustomForm::Deactivate() { Raise(FOnDeactivate, this); }

// Every flag is set before its handler runs, so that a handler that throws, or
// that brings about the same change again (Hide from OnDeactivate), does not
// get the event twice.
void TCustomForm::AfterConstruction() {
    if (FCreated) return;
    FCreated = true;
    DoCreate();
}

void TCustomForm::RaiseShow() {
    if (FShown || FGoing) return;
    if (!FCreated) {
        FCreated = true;
        DoCreate();
        // Its handler may have hidden the form again.
        if (!Visible() || FShown || FGoing) return;
    }
    FShown = true;
    DoShow();
}

void TCustomForm::RaiseHide() {
    TSteps Steps;
    if (FActive) {
        FActive = false;
        Steps.Run([this] { Deactivate(); });
    }
    if (FShown) {
        FShown = false;
        Steps.Run([this] { DoHide(); });
    }
    if (Steps.Error) std::rethrow_exception(Steps.Error);
}

void TCustomForm::RaiseDestruction(bool AMayThrow) {
    FGoing = true;
    TSteps Steps;
    Steps.Run([this] { RaiseHide(); });
    if (!FDestroyed) {
        FDestroyed = true;
        Steps.Run([this] { DoDestroy(); });
    }
    if (!Steps.Error) return;
    if (AMayThrow) std::rethrow_exception(Steps.Error);
    Report(Steps.Error);
}

void TCustomForm::BeforeDestruction() {
    TWinControl::BeforeDestruction();
    // Going with its owner (whose destructor destroys it), the form is the
    // last one who can tell of an exception.
    RaiseDestruction(!ComponentState().Contains(Classes::csDestroying));
}

void TCustomForm::CMVisibleChanged(Messages::TMessage& AMessage) {
    // The events come before the window follows Visible, which it does even
    // when one of them throws. Nothing while the form is being read: Loaded shows it.
    std::exception_ptr Error;
    const Classes::TComponentState State = ComponentState();
    if (!State.Contains(Classes::csLoading) && !State.Contains(Classes::csDestroying)) {
        try {
            if (AMessage.WParam != 0)
                RaiseShow();
            else
                RaiseHide();
        } catch (...) {
            Error = std::current_exception();
        }
    }
    TWinControl::Dispatch(AMessage);
    ApplyWindowState();
    if (Error) std::rethrow_exception(Error);
}

void TCustomForm::WMActivate(Messages::TMessage& AMessage) {
    TWinControl::Dispatch(AMessage);
    if ((AMessage.WParam & 0xFFFF) != Messages::WA_INACTIVE) {
        // A form hidden (or going) by the time the display's word arrives is not activated.
        if (FActive || !FShown || FGoing) return;
        FActive = true;
        Activate();
    } else if (FActive) {
        FActive = false;
        Deactivate();
    }
}

// ---- window state ---------------------------------------------------------------
//
//   event                                  FWindowState          the window
//   SetWindowState, form showing           the new value         ShowWindow to match
//   SetWindowState, form hidden            the new value         -
//   the form shows                         -                     ShowWindow to match
//   WM_SIZE while shown (SIZE_MINIMIZED,   follows the size      -
//   SIZE_MAXIMIZED, SIZE_RESTORED)         type
//   WM_SIZE SIZE_MINIMIZED from            unchanged             -
//   TApplication::Minimize
//
// A hidden window's WM_SIZE (the one of its creation) says nothing about what
// the form is meant to be, so it is not followed.

void TCustomForm::SetWindowState(TWindowState AValue) {
    FWindowState = AValue;
    FMinimizedByApplication = false;
    ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
    if (!HandleAllocated() || Parent() != nullptr || !Visible()) return;
    const Windows::HWND Window = Handle();
    if (!Windows::IsWindowVisible(Window)) return;
    switch (FWindowState) {
        case wsNormal:
            if (Windows::IsIconic(Window) || Windows::IsZoomed(Window)) Windows::ShowWindow(Window, Windows::SW_RESTORE);
            break;
        case wsMinimized:
            if (!Windows::IsIconic(Window)) Windows::ShowWindow(Window, Windows::SW_MINIMIZE);
            break;
        case wsMaximized:
            if (!Windows::IsZoomed(Window)) Windows::ShowWindow(Window, Windows::SW_MAXIMIZE);
            break;
    }
}

void TCustomForm::WMSize(Messages::TWMSize& AMessage) {
    TWinControl::WMSize(AMessage);
    if (Parent() != nullptr || !HandleAllocated() || !Windows::IsWindowVisible(Handle())) return;
    switch (AMessage.SizeType()) {
        case Messages::SIZE_MINIMIZED:
            if (!FMinimizedByApplication) FWindowState = wsMinimized;
            break;
        case Messages::SIZE_MAXIMIZED:
            FMinimizedByApplication = false;
            FWindowState = wsMaximized;
            break;
        case Messages::SIZE_RESTORED:
            FMinimizedByApplication = false;
            FWindowState = wsNormal;
            break;
        default: break;
    }
}

void TCustomForm::WMGetMinMaxInfo(Messages::TMessage& AMessage) {
    TWinControl::WMGetMinMaxInfo(AMessage);
    auto* Info = reinterpret_cast<Windows::MINMAXINFO*>(AMessage.LParam);
    if (Info == nullptr || Parent() != nullptr) return;
    if (FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow) {
        Info->ptMinTrackSize = Info->ptMaxTrackSize = Windows::POINT{Width(), Height()};
    }
}

// ---- closing ------------------------------------------------------------------

bool TCustomForm::CloseQuery() {
    bool CanClose = true;
    if (FOnCloseQuery) FOnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::DoClose(TCloseAction& AAction) {
    if (FOnClose) FOnClose(this, AAction);
}

void TCustomForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction Action = FFormStyle == fsMDIChild ? caFree : caHide;
    DoClose(Action);
    if (Action == caNone) return;
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (Action) {
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        case caFree: Release(); break;
        default: break;
    }
}

void TCustomForm::Release() { Windows::PostMessageA(Handle(), Messages::CM_RELEASE, 0, 0); }

// Someone else destroyed the window (on X11, another client): nothing of the
// form can be shown again, so it goes the way a closed form would go for good.
// The main form ends the application; another form is freed from the loop (not
// here: a handler of it may be running a loop of its own, a popup menu say).
// No OnCloseQuery or OnClose: the window is gone whatever they would say.
void TCustomForm::WMDisplayDestroyed() {
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    Windows::PostToMainThread([this, Alive = AliveToken()] {
        if (*Alive) DestroyFromLoop();
    });
}

// The form goes whatever BeforeDestruction's handlers let out, which then
// reaches the loop; nothing of the form is touched after the delete.
void TCustomForm::DestroyFromLoop() {
    const std::shared_ptr<bool> Alive = AliveToken();
    std::exception_ptr Error;
    try {
        BeforeDestruction();
    } catch (...) {
        Error = std::current_exception();
    }
    if (*Alive) delete this;
    if (Error) std::rethrow_exception(Error);
}

// ---- help -----------------------------------------------------------------------

void TCustomForm::CMInvokeHelp(Messages::TMessage& AMessage) {
    // The control F1 was pressed on, or the form itself; its nearest help
    // context upwards is the topic.
    const TControl* From = AMessage.LParam != 0 ? reinterpret_cast<const TControl*>(AMessage.LParam) : this;
    if (!ContainsControl(From)) From = this;
    for (const TControl* C = From; C != nullptr; C = C->Parent()) {
        if (C->HelpContext() != 0) {
            if (Application != nullptr) Application->HelpContext(C->HelpContext());
            return;
        }
    }
}

void TCustomForm::GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) {
    TWinControl::GetChildren(AProc, ARoot);
    if (ARoot != this) return;
    for (int I = 0; I < ComponentCount(); ++I) {
        Classes::TComponent* C = Components(I);
        if (!C->HasParent()) AProc(C);
    }
}

Windows::LRESULT TCustomForm::HitTest(int AX, int AY) {
    const int W = ClientWidth(), H = ClientHeight();
    if (AX < 0 || AY < 0 || AX >= W || AY >= H) return Windows::HTNOWHERE;
    // A graphic control keeps its clicks (a windowed one answers for itself),
    // unless it has nothing to do with them: then whatever lies below it decides.
    for (int I = ControlCount() - 1; I >= 0; --I) {
        const TControl* C = Controls(I);
        if (dynamic_cast<const TWinControl*>(C) == nullptr && C->Visible() && C->Enabled() && C->KeepsClicks() &&
            AX >= C->Left() && AX < C->Left() + C->Width() && AY >= C->Top() && AY < C->Top() + C->Height())
            return Windows::HTCLIENT;
    }
    const int B = FWindowState == wsNormal ? FResizeBorder : 0;
    const bool Left = AX < B, Right = AX >= W - B, Top = AY < B, Bottom = AY >= H - B;
    if (Top && Left) return Windows::HTTOPLEFT;
    if (Top && Right) return Windows::HTTOPRIGHT;
    if (Bottom && Left) return Windows::HTBOTTOMLEFT;
    if (Bottom && Right) return Windows::HTBOTTOMRIGHT;
    if (Left) return Windows::HTLEFT;
    if (Right) return Windows::HTRIGHT;
    if (Top) return Windows::HTTOP;
    if (Bottom) return Windows::HTBOTTOM;
    if (AY < FCaptionHeight || FClientCaption) return Windows::HTCAPTION;
    return Windows::HTCLIENT;
}

void TCustomForm::SetAlphaBlend(bool AValue) {
    if (FAlphaBlend == AValue) return;
    FAlphaBlend = AValue;
    UpdateLayered();
}

void TCustomForm::SetAlphaBlendValue(int AValue) {
    AValue = std::clamp(AValue, 0, 255);
    if (FAlphaBlendValue == AValue) return;
    FAlphaBlendValue = AValue;
    UpdateLayered();
}

void TCustomForm::SetTransparentColor(bool AValue) {
    if (FTransparentColor == AValue) return;
    FTransparentColor = AValue;
    UpdateLayered();
}

void TCustomForm::SetTransparentColorValue(Graphics::TColor AValue) {
    if (FTransparentColorValue == AValue) return;
    FTransparentColorValue = AValue;
    UpdateLayered();
}

void TCustomForm::UpdateLayered() {
    const Windows::HWND Window = HandleAllocated() ? Handle() : 0;
    if (Window == 0 || Windows::GetParent(Window) != 0) return;
    const auto Ex = Windows::DWORD(Windows::GetWindowLongPtrA(Window, Windows::GWL_EXSTYLE));
    if (!FAlphaBlend && !FTransparentColor && !(Ex & Windows::WS_EX_LAYERED)) return;
    Windows::SetWindowLongPtrA(Window, Windows::GWL_EXSTYLE, Ex | Windows::WS_EX_LAYERED);
    const Windows::DWORD Flags = Windows::LWA_ALPHA | (FTransparentColor ? Windows::LWA_COLORKEY : 0);
    Windows::SetLayeredWindowAttributes(Window, Graphics::ColorToRGB(FTransparentColorValue),
                                        Windows::BYTE(FAlphaBlend ? FAlphaBlendValue : 255), Flags);
}

void TCustomForm::SetControlMenu(Classes::TComponent* AValue) {
    if (FControlMenu == AValue) return;
    if (FControlMenu != nullptr) FControlMenu->RemoveFreeNotification(this);
    FControlMenu = AValue;
    if (FControlMenu != nullptr) FControlMenu->FreeNotification(this);
}

void TCustomForm::Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) {
    TWinControl::Notification(AComponent, AOperation);
    if (AOperation == Classes::opRemove && AComponent == FControlMenu) FControlMenu = nullptr;
}

bool TCustomForm::ShowSystemMenu() {
    Menus::TPopupMenu* Menu = nullptr;
    if (auto* Named = dynamic_cast<ISystemMenu*>(FControlMenu)) Menu = Named->SystemMenuPopup();
    for (int I = 0; Menu == nullptr && I < ComponentCount(); ++I)
        if (auto* Source = dynamic_cast<ISystemMenu*>(Components(I)); Source && dynamic_cast<TControl*>(Components(I)))
            Menu = Source->SystemMenuPopup();
    if (Menu == nullptr) return false;
    const Windows::POINT Corner = ClientToScreen(Windows::POINT{0, 0});
    Menu->Popup(Corner.x, Corner.y);
    return true;
}

void TCustomForm::Dispatch(Messages::TMessage& AMessage) {
    switch (AMessage.Msg) {
        case Messages::WM_NCHITTEST: {
            const Windows::POINT Client =
                ScreenToClient(Windows::POINT{Messages::GET_X_LPARAM(AMessage.LParam), Messages::GET_Y_LPARAM(AMessage.LParam)});
            AMessage.Result = HitTest(Client.x, Client.y);
            if (AMessage.Result == Windows::HTNOWHERE) AMessage.Result = Windows::HTCLIENT;
            break;
        }
        case Messages::WM_SYSCOMMAND:
            // Alt+Space: the window menu, when the form has one to stand in for it.
            if ((AMessage.WParam & 0xFFF0) == Windows::SC_KEYMENU && AMessage.LParam == ' ' && ShowSystemMenu()) break;
            TWinControl::Dispatch(AMessage);
            break;
        case Messages::WM_CLOSE: Close(); break;
        case Messages::WM_GETMINMAXINFO: WMGetMinMaxInfo(AMessage); break;
        case Messages::WM_SIZE: {
            Messages::TWMSize Size(AMessage);
            WMSize(Size);
            break;
        }
        case Messages::CM_VISIBLECHANGED: CMVisibleChanged(AMessage); break;
        case Messages::WM_ACTIVATE: WMActivate(AMessage); break;
        case Messages::CM_INVOKEHELP: CMInvokeHelp(AMessage); break;
        case Messages::WM_DISPLAYDESTROYED: WMDisplayDestroyed(); break;
        case Messages::CM_RELEASE:
            // Last: nothing of the form may be touched after this.
            DestroyFromLoop();
            break;
        default: TWinControl::Dispatch(AMessage); break;
    }
}

// ---- form files ---------------------------------------------------------------

void TCustomForm::ReadFormText(const std::string& AText) { Classes::ReadComponentText(AText, this); }

bool TCustomForm::ReadFormResource(Windows::HINSTANCE AInstance) {
    const std::string Name = ClassName();
    const Windows::HRSRC Resource = Windows::FindResourceA(AInstance, Name.c_str(), Windows::RT_RCDATA);
    if (Resource == 0) return false;
    const void* Data = Windows::LockResource(Resource);
    const Windows::DWORD Size = Windows::SizeofResource(AInstance, Resource);
    if (Data == nullptr) return false;
    ReadFormText(std::string(static_cast<const char*>(Data), Size));
    return true;
}

TCustomForm* TCustomForm::CreateFromText(const std::string& AText, Classes::TComponent* AOwner) {
    Classes::TComponent* Root = Classes::ReadComponentText(AText, nullptr, AOwner);
    auto* Form = dynamic_cast<TCustomForm*>(Root);
    if (Form == nullptr) {
        const std::string Class = Root != nullptr ? Root->ClassName() : std::string("nothing");
        delete Root;
        throw SysUtils::EInvalidOperation("The form file describes a " + Class + ", not a form");
    }
    try {
        Form->AfterConstruction();
    } catch (...) {
        delete Form;
        throw;
    }
    return Form;
}

}  // namespace Forms
