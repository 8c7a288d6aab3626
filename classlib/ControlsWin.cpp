// TWinControl: the window behind a control, its child controls, painting and
// the messages every window handles.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "classlib/Controls.h"

namespace Controls {

using Messages::TWMMouse;
using SysUtils::EInvalidOperation;

// Gives a control a real window and keeps the two in step. The window is made on demand:
// HandleNeeded sees to the parent's first, then CreateWnd collects the parameters and creates it,
// and MainWndProc stores the handle when WM_NCCREATE arrives. Messages enter at MainWndProc;
// WndProc may pass mouse ones to a graphic child, and Dispatch handles the ones this class knows.
// Graphic children sit in FControls and windowed ones in FWinControls, both bottom first. A zero
// FHandle means there is no window, and the control's own fields then hold what the next window is
// made from.
TOVREN_IMPLEMENT_CLASS_NOPROPS(TWinControl)

namespace {
// Windows of our controls, for FindControl (any thread may ask).
std::mutex GWindowsLock;
// Guarded by GWindowsLock. An entry is added when a control learns its handle and removed when
// FHandle is exchanged for zero.
std::unordered_map<Windows::HWND, TWinControl*> GWindows;

void RegisterWindow(Windows::HWND AWindow, TWinControl* AControl) {
    std::lock_guard<std::mutex> Guard(GWindowsLock);
    // Assignment rather than insert, so a handle value the system hands out again maps to its new
    // control.
    GWindows[AWindow] = AControl;
}

void UnregisterWindow(Windows::HWND AWindow) {
    std::lock_guard<std::mutex> Guard(GWindowsLock);
    GWindows.erase(AWindow);
}

bool PointInRect(const Windows::RECT& ARect, const Windows::POINT& APoint) {
    // Right and bottom are exclusive: with left 10 and right 20, x = 19 hits and x = 20 does not,
    // so two controls side by side never both claim a point.
    return APoint.x >= ARect.left && APoint.x < ARect.right && APoint.y >= ARect.top && APoint.y < ARect.bottom;
}
}  // namespace

TWinControl* FindControl(Windows::HWND AWindow) {
    if (AWindow == 0) return nullptr;
    // The lock covers the lookup only. It does not keep the returned control alive afterwards.
    std::lock_guard<std::mutex> Guard(GWindowsLock);
    auto It = GWindows.find(AWindow);
    return It == GWindows.end() ? nullptr : It->second;
}

TWinControl::TWinControl(Classes::TComponent* AOwner) : TControl(AOwner) {}

// Runs after the derived classes are gone, so only what TWinControl itself
// does with the messages of the window's end happens.
TWinControl::~TWinControl() {
    // Comes first so that UpdateShowing, which checks csDestroying, does not make a new window
    // while the children and the parent are being detached below.
    Destroying();
    // Goes straight to DestroyWindowHandle, since the DestroyWnd overrides of derived classes can
    // no longer run. The child windows end along with this one, and each clears its own handle on
    // WM_NCDESTROY.
    if (HandleAllocated()) DestroyWindowHandle();
    while (!FWinControls.empty()) FWinControls.back()->SetParent(nullptr);
    while (!FControls.empty()) FControls.back()->SetParent(nullptr);
    SetParent(nullptr);
}

// ---- the window -----------------------------------------------------------------

Windows::HWND TWinControl::Handle() {
    // Asking for the handle creates the window and, if necessary, those of its ancestors. Code
    // that only wants to know whether there is one should test HandleAllocated instead.
    HandleNeeded();
    return FHandle.load(std::memory_order_acquire);
}

void TWinControl::HandleNeeded() {
    if (HandleAllocated()) return;
    // The parent goes first because a child window needs its parent's handle. CreateHandle on the
    // parent also creates its windowed children, hence the second test below.
    if (Parent() != nullptr) Parent()->HandleNeeded();
    // The parent's window may have brought this one along.
    if (!HandleAllocated()) CreateHandle();
}

void TWinControl::CreateParams(Windows::TCreateParams& AParams) {
    // Starts from a blank record, so an override should call this first and then change what it
    // needs.
    AParams = Windows::TCreateParams{};
    AParams.Caption = Text();
    AParams.Style = Windows::WS_CHILD | Windows::WS_CLIPSIBLINGS;
    if (ControlStyle().Contains(csAcceptsControls)) {
        // Keeps this window's own drawing off its child windows.
        AParams.Style |= Windows::WS_CLIPCHILDREN;
        AParams.ExStyle |= Windows::WS_EX_CONTROLPARENT;
    }
    // Uses the flag CMEnabledChanged keeps, so a control disabled before it had a window is
    // created disabled.
    if (FWindowDisabled) AParams.Style |= Windows::WS_DISABLED;
    if (Visible()) AParams.Style |= Windows::WS_VISIBLE;
    AParams.X = Left();
    AParams.Y = Top();
    AParams.Width = Width();
    AParams.Height = Height();
    // Handle rather than a plain read: it creates the parent's window when that is not there yet.
    // Without a parent WndParent stays 0, which CreateWnd rejects for a child style.
    if (Parent() != nullptr) AParams.WndParent = Parent()->Handle();
}

void TWinControl::CreateWnd() {
    Windows::TCreateParams Params;
    CreateParams(Params);
    // An override of CreateParams gets past this test by dropping WS_CHILD or by supplying a
    // WndParent of its own.
    if (Params.WndParent == 0 && (Params.Style & Windows::WS_CHILD) != 0)
        throw EInvalidOperation(ParentRequiredMessage());
    CreateWindowHandle(Params);
    // CreateWindowHandle reports failure by leaving FHandle zero, so the test is on the handle and
    // not on a result.
    if (!HandleAllocated())
        throw SysUtils::EOSError(SysUtils::Format("Cannot create the window of control '%s' (error %u)",
                                                  (Name().empty() ? ClassName() : Name()).c_str(),
                                                  static_cast<unsigned>(Windows::GetLastError())));
}

void TWinControl::CreateWindowHandle(const Windows::TCreateParams& AParams) {
    // The handle arrives with WM_NCCREATE (MainWndProc), before the messages of
    // the window's creation that the control already handles.
    Windows::HWND Window = 0;
    try {
        // The lambda holds a bare `this`, so the window must not outlive the control; the
        // destructor sees to that.
        Window = Windows::CreateWindowExA(AParams, [this](TMessage& AMessage) { MainWndProc(AMessage); });
    } catch (...) {
        // WM_NCCREATE may already have stored and registered a handle before a later creation
        // message raised. Exchange takes it back just once, even if WM_NCDESTROY got there first.
        if (const Windows::HWND Left = FHandle.exchange(0)) UnregisterWindow(Left);
        throw;
    }
    if (Window == 0) {
        if (const Windows::HWND Left = FHandle.exchange(0)) UnregisterWindow(Left);
        return;
    }
    // Usually equal already, thanks to WM_NCCREATE. This covers a creation in which that message
    // did not deliver the handle.
    if (FHandle.load() != Window) {
        FHandle.store(Window, std::memory_order_release);
        RegisterWindow(Window, this);
    }
}

void TWinControl::CreateHandle() {
    if (HandleAllocated()) return;
    CreateWnd();
    // Children stack in list order, bottom first, as they were inserted.
    const std::vector<TControl*> Children = FWinControls;
    // Walks a copy, because creating a window runs message handlers that may change FWinControls.
    // A child that got its window in the meantime is skipped.
    for (TControl* C : Children) {
        auto* W = static_cast<TWinControl*>(C);
        if (!W->HandleAllocated()) W->CreateHandle();
    }
}

void TWinControl::DestroyHandle() {
    if (!HandleAllocated()) return;
    const std::vector<TControl*> Children = FWinControls;
    // Children go first, so each gets its own DestroyWnd call while its window still exists.
    // Leaving them to the system would end their windows without that call.
    for (TControl* C : Children) static_cast<TWinControl*>(C)->DestroyHandle();
    // DestroyWnd is the hook for releasing what depends on the window, such as a device context,
    // and so must run before the window goes.
    DestroyWnd();
    DestroyWindowHandle();
}

// Nothing to release at this level. Overrides free their own things first and then call the
// inherited method.
void TWinControl::DestroyWnd() {}

void TWinControl::DestroyWindowHandle() {
    const Windows::HWND Window = FHandle.load();
    if (Window == 0) return;
    TControlState State = ControlState();
    // Lets code that runs during DestroyWindow tell that the handle is on its way out.
    SetControlState(State.Include(csDestroyingHandle));
    Windows::DestroyWindow(Window);
    // Reads the state afresh instead of putting back the earlier copy, so that other flags changed
    // by handlers during the destruction survive.
    SetControlState(ControlState().Exclude(csDestroyingHandle));
    // WM_NCDESTROY normally did this; a window the layer had already lost did not.
    if (FHandle.exchange(0) != 0) {
        UnregisterWindow(Window);
        FreeChildCanvases();
    }
}

void TWinControl::FreeChildCanvases() {
    // Graphic children draw through a context of this window, so their canvases must let go of it
    // when the window ends.
    for (TControl* C : FControls)
        if (auto* G = dynamic_cast<TGraphicControl*>(C)) static_cast<TControlCanvas*>(G->Canvas())->FreeHandle();
}

void TWinControl::UpdateShowing() {
    const Classes::TComponentState State = ComponentState();
    // While loading, properties are still arriving; Loaded calls this again once they are
    // complete.
    if (State.Contains(Classes::csLoading) || State.Contains(Classes::csDestroying)) return;
    if (!HandleAllocated()) {
        // A child gets a window as soon as its parent has one, visible or not. A top-level control
        // gets one only when it is to be shown.
        const bool Create = Parent() != nullptr ? Parent()->HandleAllocated() : !ParentWindowRequired() && Visible();
        if (!Create) return;
        HandleNeeded();
        if (!HandleAllocated()) return;
    }
    // Reads the window's own style bit. IsWindowVisible would also answer no for a hidden ancestor
    // and cause a needless ShowWindow.
    const bool Shown = (Windows::GetWindowLongPtrA(FHandle, Windows::GWL_STYLE) & Windows::WS_VISIBLE) != 0;
    if (Shown != Visible()) Windows::ShowWindow(FHandle, Visible() ? Windows::SW_SHOW : Windows::SW_HIDE);
}

bool TWinControl::Showing() const {
    const Windows::HWND Window = FHandle.load(std::memory_order_acquire);
    // Unlike the test in UpdateShowing, IsWindowVisible takes the ancestors into account: a
    // visible control on a hidden parent is not showing.
    return Window != 0 && Visible() && Windows::IsWindowVisible(Window);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    if (!HandleAllocated()) UpdateShowing();
}

// ---- children -----------------------------------------------------------------

TControl* TWinControl::Controls(int AIndex) const {
    if (AIndex < 0 || AIndex >= ControlCount())
        throw Classes::EListError(SysUtils::Format("List index out of bounds (%d)", AIndex));
    const size_t I = static_cast<size_t>(AIndex);
    // One index runs over both lists, graphic children first. With 2 graphic and 3 windowed
    // children, index 1 is FControls[1] and index 3 is FWinControls[1].
    return I < FControls.size() ? FControls[I] : FWinControls[I - FControls.size()];
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
    // The walk starts at the control itself, so a control contains itself; null gives false.
    for (const TControl* C = AControl; C != nullptr; C = C->Parent())
        if (C == this) return true;
    return false;
}

void TWinControl::InsertControl(TControl* AControl) {
    if (AControl == nullptr || AControl->FParent == this) return;
    if (AControl->FParent != nullptr) {
        // SetParent leaves the old parent first and comes back here.
        AControl->SetParent(this);
        return;
    }
    // Walks up from the new parent before anything is changed, so a refused insertion leaves both
    // lists and FParent as they were.
    for (const TControl* P = this; P != nullptr; P = P->Parent())
        if (P == AControl)
            throw EInvalidOperation("A control cannot have itself or one of its children as its parent");
    auto* Window = dynamic_cast<TWinControl*>(AControl);
    if (Window != nullptr) {
        // A top-level window cannot just become a child one: it is made again.
        Window->DestroyHandle();
        FWinControls.push_back(AControl);
    } else {
        FControls.push_back(AControl);
    }
    // Set before the window is shown or the area invalidated, since UpdateShowing looks at
    // Parent() to decide whether to create the window.
    AControl->FParent = this;
    if (Window != nullptr)
        Window->UpdateShowing();
    else if (AControl->Visible())
        AControl->InvalidateControl(true);
}

void TWinControl::RemoveControl(TControl* AControl) {
    if (AControl == nullptr || AControl->FParent != this) return;
    auto It = std::find(FWinControls.begin(), FWinControls.end(), AControl);
    if (It != FWinControls.end()) {
        // Its window cannot stay inside ours; the next parent makes a new one.
        static_cast<TWinControl*>(AControl)->DestroyHandle();
        // Looked up again because handlers that ran during DestroyHandle may have changed the
        // list, which would leave the first iterator stale.
        FWinControls.erase(std::find(FWinControls.begin(), FWinControls.end(), AControl));
    } else {
        // Done while FParent still points here, as the area to repaint belongs to this parent.
        if (AControl->Visible()) AControl->InvalidateControl(true);
        auto G = std::find(FControls.begin(), FControls.end(), AControl);
        if (G != FControls.end()) FControls.erase(G);
    }
    // Ends the capture before FParent is cleared, so that the mouse is not left with a control
    // that has no parent window.
    if (Detail::CaptureControlSlot() == AControl) SetCaptureControl(nullptr);
    AControl->FParent = nullptr;
}

void TWinControl::SetParent(TWinControl* AParent) {
    if (Parent() == AParent) return;
    if (AParent != nullptr && (AParent == this || ContainsControl(AParent)))
        throw EInvalidOperation("A control cannot have itself or one of its children as its parent");
    // The window was made inside the old parent's, so it goes before the parent changes and is
    // made again under the new one.
    DestroyHandle();
    TControl::SetParent(AParent);
    // Without a parent only a top-level window can show.
    if (AParent == nullptr) UpdateShowing();
}

TControl* TWinControl::ControlAtPos(const Windows::POINT& APos, bool AAllowDisabled, bool AAllowWinControls) const {
    auto Hit = [&](TControl* C) {
        return C->Visible() && (AAllowDisabled || C->Enabled()) && PointInRect(C->BoundsRect(), APos);
    };
    // Windowed children are tried first because they lie above graphic ones. Both lists run
    // backwards, since the last entry is the topmost.
    if (AAllowWinControls)
        for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
            if (Hit(*It)) return *It;
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
        if (Hit(*It)) return *It;
    return nullptr;
}

void TWinControl::GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) {
    const int Count = ControlCount();
    for (int I = 0; I < Count; ++I) {
        TControl* C = Controls(I);
        // Reports only the children ARoot owns. The count is taken once, so the callback must not
        // remove children.
        if (C->Owner() == ARoot) AProc(C);
    }
}

// ---- bounds and painting ------------------------------------------------------

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Constraints apply before the comparison, so a request that is limited back to the present
    // size counts as no change.
    ConstrainSize(AWidth, AHeight);
    CheckBounds(ALeft, ATop, AWidth, AHeight);
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    // Set first: WM_SIZE handlers that run inside SetWindowPos see the new
    // bounds whether or not they pass the message on.
    SetBoundsFields(ALeft, ATop, AWidth, AHeight);
    if (HandleAllocated())
        Windows::SetWindowPos(FHandle, 0, ALeft, ATop, AWidth, AHeight, Windows::SWP_NOZORDER | Windows::SWP_NOACTIVATE);
}

Windows::POINT TWinControl::ClientOrigin() const {
    const Windows::HWND Window = FHandle.load(std::memory_order_acquire);
    if (Window != 0) {
        Windows::POINT P{0, 0};
        Windows::ClientToScreen(Window, &P);
        return P;
    }
    // A top-level control without a window has no client area to ask about, so its own position
    // stands in.
    if (Parent() == nullptr && !ParentWindowRequired()) return Windows::POINT{Left(), Top()};
    return TControl::ClientOrigin();
}

void TWinControl::Invalidate() {
    const Windows::HWND Window = FHandle.load(std::memory_order_acquire);
    // An opaque control paints its whole area itself, so erasing the background first would only
    // add flicker.
    if (Window != 0)
        Windows::InvalidateRect(Window, nullptr, ControlStyle().Contains(csOpaque) ? Windows::FALSE : Windows::TRUE);
}

void TWinControl::Update() {
    if (HandleAllocated()) Windows::UpdateWindow(FHandle);
}

void TWinControl::BringToFront() {
    if (Parent() != nullptr) {
        // The list order changes along with the window order. Otherwise CreateHandle would bring
        // back the old stacking the next time the windows are made.
        auto& List = Parent()->FWinControls;
        auto It = std::find(List.begin(), List.end(), this);
        if (It != List.end()) {
            List.erase(It);
            List.push_back(this);
        }
    }
    if (HandleAllocated())
        Windows::SetWindowPos(FHandle, Windows::HWND_TOP, 0, 0, 0, 0,
                              Windows::SWP_NOMOVE | Windows::SWP_NOSIZE | Windows::SWP_NOACTIVATE);
}

void TWinControl::PaintWindow(Windows::HDC) {}

void TWinControl::PaintControls(Windows::HDC ADC, TControl* AFirst) {
    // A copy, so that a paint handler that adds or removes controls does not disturb the loop. An
    // AFirst that is not in the list paints nothing.
    std::vector<TControl*> List = FControls;
    auto It = AFirst != nullptr ? std::find(List.begin(), List.end(), AFirst) : List.begin();
    for (; It != List.end(); ++It)
        if ((*It)->Visible()) (*It)->Perform(Messages::WM_PAINT, static_cast<Windows::WPARAM>(ADC), 0);
}

// ---- messages ---------------------------------------------------------------------

void TWinControl::MainWndProc(TMessage& AMessage) {
    if (AMessage.Msg == Messages::WM_NCCREATE && AMessage.LParam != 0) {
        const auto* Info = reinterpret_cast<const Windows::TCreateWindowInfo*>(AMessage.LParam);
        // Stored before the message is passed on, so handlers of this and later creation messages
        // can already use FHandle.
        FHandle.store(Info->Window, std::memory_order_release);
        RegisterWindow(Info->Window, this);
    }
    // No exception handling here yet: whoever runs the message loop sees them.
    if (FWindowProc)
        FWindowProc(AMessage);
    else
        WndProc(AMessage);
    // Nothing of `this` is touched after other messages: a handler (a click)
    // may have destroyed the control.
    if (AMessage.Msg == Messages::WM_NCDESTROY) WindowDestroyed();
}

void TWinControl::WindowDestroyed() {
    // Exchange makes this harmless to repeat: a second call finds zero and leaves the window table
    // alone.
    if (const Windows::HWND Window = FHandle.exchange(0)) UnregisterWindow(Window);
    FreeChildCanvases();
}

void TWinControl::WndProc(TMessage& AMessage) {
    using namespace Messages;
    // The range ends at the middle button's double click, so wheel messages, which are numbered
    // higher, skip the child test.
    if (AMessage.Msg >= WM_MOUSEFIRST && AMessage.Msg <= WM_MBUTTONDBLCLK) {
        TWMMouse Mouse(AMessage);
        if (IsControlMouseMsg(Mouse)) return;
    }
    TControl::WndProc(AMessage);
}

// A graphic child gets the mouse when it is under it, or when the capture is
// its (then wherever the mouse is). A window that holds the capture for itself
// keeps moves and releases; presses always go to what is under the mouse.
bool TWinControl::IsControlMouseMsg(TWMMouse& AMessage) {
    using namespace Messages;
    const Windows::HWND Window = FHandle.load();
    TControl* Target = nullptr;
    const bool Captured = Window != 0 && Windows::GetCapture() == Window;
    TControl* Capture = Captured ? Detail::CaptureControlSlot() : nullptr;
    // The slot may hold a graphic control of some other parent, so the capture counts here only if
    // its parent is this window.
    if (Capture != nullptr && Capture->Parent() == this) {
        Target = Capture;
    } else {
        const UINT Msg = AMessage.Message.Msg;
        const bool Press = Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDOWN ||
                           Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDOWN || Msg == WM_MBUTTONDBLCLK;
        if (Press || !Captured) Target = ControlAtPos(Windows::POINT{AMessage.XPos(), AMessage.YPos()}, false);
    }
    if (Target == nullptr) return false;
    // The position is made relative to the child. For a mouse at (30, 25) and a child at Left 10,
    // Top 20, the child receives (20, 5).
    AMessage.Message.Result =
        Target->Perform(AMessage.Message.Msg, AMessage.Keys(),
                        MAKELPARAM(AMessage.XPos() - Target->Left(), AMessage.YPos() - Target->Top()));
    return true;
}

void TWinControl::Dispatch(TMessage& AMessage) {
    using namespace Messages;
    switch (AMessage.Msg) {
        case WM_PAINT: WMPaint(AMessage); break;
        case WM_ERASEBKGND: WMEraseBkgnd(AMessage); break;
        case WM_SIZE: {
            TWMSize Size(AMessage);
            WMSize(Size);
            break;
        }
        case WM_MOVE: {
            TWMMove Move(AMessage);
            WMMove(Move);
            break;
        }
        case WM_CAPTURECHANGED: WMCaptureChanged(AMessage); break;
        case WM_GETMINMAXINFO: WMGetMinMaxInfo(AMessage); break;
        case WM_SETTEXT:
            if (AMessage.LParam != 0) {
                const char* NewText = reinterpret_cast<const char*>(AMessage.LParam);
                // Keeps FText current when the text is set by message rather than through the
                // property. DefaultHandler then lets the window store it as well.
                if (FText != NewText) FText = NewText;
            }
            DefaultHandler(AMessage);
            break;
        case CM_ENABLEDCHANGED: CMEnabledChanged(AMessage); break;
        case CM_VISIBLECHANGED: CMVisibleChanged(AMessage); break;
        case WM_KEYDOWN:
            // Help is the form's to give: F1 goes to the top of the control tree,
            // which looks for a help context from this control upwards.
            if (AMessage.WParam == VK_F1) {
                TWinControl* Top = this;
                while (Top->Parent() != nullptr) Top = Top->Parent();
                Top->Perform(CM_INVOKEHELP, 0, reinterpret_cast<Windows::LPARAM>(static_cast<TControl*>(this)));
            }
            TControl::Dispatch(AMessage);
            break;
        default: TControl::Dispatch(AMessage); break;
    }
}

void TWinControl::DefaultHandler(TMessage& AMessage) {
    const Windows::HWND Window = FHandle.load();
    // Without a window the message is dropped and Result stays as it was.
    if (Window != 0) AMessage.Result = Windows::DefWindowProcA(Window, AMessage.Msg, AMessage.WParam, AMessage.LParam);
}

void TWinControl::WMPaint(TMessage& AMessage) {
    Windows::HDC DC = static_cast<Windows::HDC>(AMessage.WParam);
    // A context in WParam means the caller wants the drawing there. BeginPaint and EndPaint are
    // then left out, as the update area is not involved.
    if (DC != 0) {
        PaintWindow(DC);
        PaintControls(DC, nullptr);
        return;
    }
    const Windows::HWND Window = FHandle.load();
    Windows::PAINTSTRUCT PS{};
    DC = Windows::BeginPaint(Window, &PS);
    if (DC == 0) return;
    // EndPaint sits in a destructor so that it also runs when painting raises.
    struct TEndPaint {
        Windows::HWND Window;
        Windows::PAINTSTRUCT* PS;
        ~TEndPaint() { Windows::EndPaint(Window, PS); }
    } End{Window, &PS};
    // The control's own surface comes first and the graphic children go on top of it.
    PaintWindow(DC);
    PaintControls(DC, nullptr);
}

void TWinControl::WMEraseBkgnd(TMessage& AMessage) {
    const Windows::HDC DC = static_cast<Windows::HDC>(AMessage.WParam);
    const Windows::HBRUSH Brush = Windows::CreateSolidBrush(Graphics::ColorToRGB(Color()) & 0xFFFFFFu);
    const Windows::RECT R = ClientRect();
    Windows::FillRect(DC, &R, Brush);
    Windows::DeleteObject(Brush);
    // Nonzero tells the system that the background is done.
    AMessage.Result = 1;
}

void TWinControl::WMSize(Messages::TWMSize& AMessage) {
    // A minimized window reports a size that is not its real one, so the last normal size is kept.
    if (AMessage.SizeType() != Messages::SIZE_MINIMIZED) {
        FWidth.store(AMessage.Width(), std::memory_order_relaxed);
        FHeight.store(AMessage.Height(), std::memory_order_relaxed);
    }
    DefaultHandler(AMessage.Message);
}

void TWinControl::WMMove(Messages::TWMMove& AMessage) {
    const Windows::HWND Window = FHandle.load();
    // Likewise, the position of a minimized window is not taken over.
    if (Window == 0 || !Windows::IsIconic(Window)) {
        FLeft.store(AMessage.XPos(), std::memory_order_relaxed);
        FTop.store(AMessage.YPos(), std::memory_order_relaxed);
    }
    DefaultHandler(AMessage.Message);
}

void TWinControl::WMGetMinMaxInfo(TMessage& AMessage) {
    // The defaults are filled in first and then overridden, so a constraint of 0 leaves the
    // system's limit in place.
    DefaultHandler(AMessage);
    auto* Info = reinterpret_cast<Windows::MINMAXINFO*>(AMessage.LParam);
    if (Info == nullptr) return;
    const TSizeConstraints& C = *Constraints();
    if (C.MinWidth() > 0) Info->ptMinTrackSize.x = C.MinWidth();
    if (C.MinHeight() > 0) Info->ptMinTrackSize.y = C.MinHeight();
    // The minimum wins when the two conflict: MinWidth 200 with MaxWidth 100 gives a maximum of
    // 200.
    if (C.MaxWidth() > 0) Info->ptMaxTrackSize.x = std::max(C.MaxWidth(), C.MinWidth());
    if (C.MaxHeight() > 0) Info->ptMaxTrackSize.y = std::max(C.MaxHeight(), C.MinHeight());
}

void TWinControl::ConstraintsChanged() {
    TControl::ConstraintsChanged();
    if (HandleAllocated())
        Windows::SetWindowPos(FHandle, 0, 0, 0, 0, 0,
                              Windows::SWP_NOMOVE | Windows::SWP_NOSIZE | Windows::SWP_NOZORDER |
                                  Windows::SWP_NOACTIVATE | Windows::SWP_FRAMECHANGED);
}

void TWinControl::WMCaptureChanged(TMessage& AMessage) {
    // The capture a graphic child had through this window is over.
    TControl*& Capture = Detail::CaptureControlSlot();
    // LParam names the window that gains the capture. If that is this very window, the child's
    // capture goes on.
    if (Capture != nullptr && Capture->Parent() == this &&
        static_cast<Windows::HWND>(AMessage.LParam) != FHandle.load())
        Capture = nullptr;
    DefaultHandler(AMessage);
}

void TWinControl::CMEnabledChanged(TMessage& AMessage) {
    // Remembered even without a window, because CreateParams reads it when one is made.
    FWindowDisabled = !Enabled();
    const Windows::HWND Window = FHandle.load();
    if (Window != 0) Windows::EnableWindow(Window, Enabled() ? Windows::TRUE : Windows::FALSE);
    TControl::CMEnabledChanged(AMessage);
}

void TWinControl::CMVisibleChanged(TMessage& AMessage) {
    UpdateShowing();
    DefaultHandler(AMessage);
}

}  // namespace Controls
