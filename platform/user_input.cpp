// Mouse and keyboard: display input events become window messages here, the
// same for every backend.
//
// Which window a mouse event goes to:
//   explicit capture (SetCapture)      the capture window, wherever the pointer is
//   a button is down (implicit)        the window the first button was pressed on,
//                                      until every button is up again
//   otherwise                          the deepest shown window under the pointer;
//                                      if it or a parent is disabled, nobody
//
// The tracked window (the one that last got CM_MOUSEENTER) follows the pointer:
//   pointer moves / a button is pressed    tracked := the window under the pointer
//                                          (disabled: none; while captured: the
//                                          capture window or none)
//   a button is released                   unchanged until the next pointer event
//   pointer leaves the top-level window    none (PointerLeave from the display)
//   tracked window hidden or disabled      CM_MOUSELEAVE at once, then the window
//                                          now under the pointer gets CM_MOUSEENTER
//   tracked window destroyed               no message to it; the window now under
//                                          the pointer gets CM_MOUSEENTER
//   shown, moved, enabled, capture ended   looked at again at once
// Whenever it changes, the old one gets CM_MOUSELEAVE, then the new one CM_MOUSEENTER.
//
// A press is a double click when the previous press (not itself a double
// click) was of the same button, went to the same window, came at most
// DoubleClickTime ms earlier and at most DoubleClickDistance pixels away on
// each axis (screen coordinates).
#include <cstdlib>
#include <iterator>

#include "platform/user_internal.h"

namespace Windows::User {
namespace {

constexpr UINT DefaultDoubleClickTime = 500;
constexpr int DefaultDoubleClickDistance = 4;

unsigned ButtonBit(int AButton) {
    switch (AButton) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        default: return 0;
    }
}

UINT ButtonKey(int AButton) {
    switch (AButton) {
        case 1: return VK_LBUTTON;
        case 2: return VK_MBUTTON;
        case 3: return VK_RBUTTON;
        default: return 0;
    }
}

// Message for the button: 0 down, 1 up, 2 double click.
UINT ButtonMessage(int AButton, int AKind) {
    UINT Base = AButton == 1 ? WM_LBUTTONDOWN : AButton == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    return Base + UINT(AKind);
}

// Tree lock held.
WPARAM MouseKeys() {
    TState& S = State();
    WPARAM K = 0;
    if (S.Buttons & 1) K |= MK_LBUTTON;
    if (S.Buttons & 2) K |= MK_MBUTTON;
    if (S.Buttons & 4) K |= MK_RBUTTON;
    if (S.KeyDown[VK_SHIFT]) K |= MK_SHIFT;
    if (S.KeyDown[VK_CONTROL]) K |= MK_CONTROL;
    return K;
}

void ApplyModifiers(unsigned AModifiers) {
    TState& S = State();
    S.KeyDown[VK_SHIFT] = (AModifiers & Backend::ModShift) != 0;
    S.KeyDown[VK_CONTROL] = (AModifiers & Backend::ModControl) != 0;
    S.KeyDown[VK_MENU] = (AModifiers & Backend::ModAlt) != 0;
}

// The generic key a left or right one stands for.
UINT GenericKey(UINT AKey) {
    switch (AKey) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return AKey;
    }
}

// ACaptured: the message goes to a capture, not to the window under the pointer.
bool TranslateMouse(const Backend::TEvent& E, MSG& M, bool& ACaptured) {
    using Backend::TEventKind;
    TState& S = State();
    bool Press = E.Kind == TEventKind::ButtonPress, Release = E.Kind == TEventKind::ButtonRelease;
    unsigned Bit = ButtonBit(E.Button);
    if ((Press || Release) && !Bit) return false;
    HWND Target = 0;
    {
        TTreeLock Lock = LockTree();
        S.Cursor = POINT{E.ScreenX, E.ScreenY};
        PWindow Top = S.Windows.Find(E.Window);
        bool TopOk = Top && Top->Alive && IsTopLevel(Top.get());
        if (TopOk) {
            S.PointerTop = E.Window;
            S.PointerPos = POINT{E.X, E.Y};
        }
        ApplyModifiers(E.Modifiers);
        if (Press) {
            S.Buttons |= Bit;
            S.KeyDown[ButtonKey(E.Button)] = true;
        }
        HWND Cap = S.Capture ? S.Capture : S.ImplicitCapture;
        ACaptured = Cap && S.Windows.Contains(Cap);
        if (ACaptured) {
            Target = Cap;
        } else if (TopOk) {
            Target = HitTest(E.Window, POINT{E.X, E.Y});
            if (Target && !EnabledInTree(S.Windows.Find(Target).get())) Target = 0;
        }
        if (Press && !S.Capture && !S.ImplicitCapture) S.ImplicitCapture = Target;
        if (Release) {
            S.Buttons &= ~Bit;
            S.KeyDown[ButtonKey(E.Button)] = false;
            if (!S.Buttons) S.ImplicitCapture = 0;
        }
        if (Target) {
            PWindow T = S.Windows.Find(Target);
            POINT Client;
            if (TopOk && Root(T.get()) == Top.get()) {
                POINT O = OffsetInRoot(T.get());
                Client = POINT{E.X - O.x, E.Y - O.y};
            } else {
                POINT O = ScreenOrigin(T.get());
                Client = POINT{E.ScreenX - O.x, E.ScreenY - O.y};
            }
            UINT Msg = WM_MOUSEMOVE;
            if (Release) {
                Msg = ButtonMessage(E.Button, 1);
            } else if (Press) {
                TLastPress& L = S.LastPress;
                bool Double = L.Valid && L.Button == E.Button && L.Window == Target && E.TimeMs >= L.Time &&
                              E.TimeMs - L.Time <= S.DoubleClickTime &&
                              std::abs(E.ScreenX - L.ScreenX) <= S.DoubleClickDistance &&
                              std::abs(E.ScreenY - L.ScreenY) <= S.DoubleClickDistance;
                S.PressBefore = L;
                if (Double)
                    L.Valid = false;
                else
                    L = TLastPress{E.Button, Target, E.TimeMs, E.ScreenX, E.ScreenY, true};
                Msg = ButtonMessage(E.Button, Double ? 2 : 0);
            }
            M = MSG{Target, Msg, MouseKeys(), MAKELPARAM(Client.x, Client.y), DWORD(E.TimeMs), S.Cursor, 0};
        } else if (Press) {
            S.LastPress.Valid = false;
        }
    }
    if (!Release) RefreshHover();
    return Target != 0;
}

// Asks the window under the pointer (and, while it answers HTTRANSPARENT, its
// parents) which part of it the pointer is on; a part that is not the client
// area makes the message its WM_NC... twin. WM_SETCURSOR tells the window the
// part. A press on such a part starts no capture.
void HitTestMouse(MSG& M) {
    const LPARAM Screen = MAKELPARAM(WORD(SHORT(M.pt.x)), WORD(SHORT(M.pt.y)));
    HWND Window = M.hwnd;
    LRESULT Hit = SendMessageA(Window, WM_NCHITTEST, 0, Screen);
    while (Hit == HTTRANSPARENT) {
        HWND Parent = GetParent(Window);
        if (!Parent) break;
        Window = Parent;
        Hit = SendMessageA(Window, WM_NCHITTEST, 0, Screen);
    }
    if (!IsWindow(Window)) return;
    SendMessageA(Window, WM_SETCURSOR, WPARAM(Window), MAKELPARAM(WORD(SHORT(Hit)), WORD(M.message)));
    if (Hit == HTCLIENT || Hit == HTTRANSPARENT || Hit == HTNOWHERE || Hit == HTERROR) {
        if (Window == M.hwnd) return;
        // A parent's client area: the message is the parent's, in its coordinates.
        POINT Client = M.pt;
        ScreenToClient(Window, &Client);
        M.hwnd = Window;
        M.lParam = MAKELPARAM(WORD(SHORT(Client.x)), WORD(SHORT(Client.y)));
        return;
    }
    if (M.message == WM_LBUTTONDOWN || M.message == WM_RBUTTONDOWN || M.message == WM_MBUTTONDOWN ||
        M.message == WM_LBUTTONDBLCLK || M.message == WM_RBUTTONDBLCLK || M.message == WM_MBUTTONDBLCLK) {
        TTreeLock Lock = LockTree();
        if (State().ImplicitCapture == M.hwnd) State().ImplicitCapture = 0;
    }
    M.hwnd = Window;
    M.message = M.message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    M.wParam = WPARAM(Hit);
    M.lParam = Screen;
}

bool TranslateKey(const Backend::TEvent& E, MSG& M) {
    TState& S = State();
    TTreeLock Lock = LockTree();
    UINT Key = E.VirtualKey & 0xFF;
    ApplyModifiers(E.Modifiers);
    S.KeyDown[Key] = E.Pressed;
    S.KeyDown[GenericKey(Key)] = E.Pressed;
    bool Alt = S.KeyDown[VK_MENU], Control = S.KeyDown[VK_CONTROL];
    bool Sys = (Alt && !Control) || Key == VK_F10 || GenericKey(Key) == VK_MENU;
    HWND Target = S.Windows.Contains(S.Focus) ? S.Focus : 0;
    if (!Target && S.Windows.Contains(E.Window)) Target = E.Window;
    if (!Target) return false;
    LPARAM Data = 1;
    if (Alt) Data |= LPARAM(1) << 29;
    if (!E.Pressed) Data |= LPARAM(3) << 30;
    UINT Msg = E.Pressed ? (Sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (Sys ? WM_SYSKEYUP : WM_KEYUP);
    M = MSG{Target, Msg, WPARAM(Key), Data, DWORD(E.TimeMs), S.Cursor, E.Pressed ? DWORD(E.Char) : 0};
    return true;
}

// The display moved its keyboard focus to or away from one of our top-level windows.
void HandleFocus(const Backend::TEvent& E) {
    TState& S = State();
    PWindow Top = S.Windows.Find(E.Window);
    if (!Top || !Top->Alive || !IsTopLevel(Top.get())) return;
    if (E.Pressed) {
        {
            TTreeLock Lock = LockTree();
            S.Active = E.Window;
        }
        Deliver(E.Window, WM_ACTIVATE, WA_ACTIVE, 0);
        HWND Target;
        {
            TTreeLock Lock = LockTree();
            if (!Top->Alive || InSubtree(Top.get(), S.Focus)) return;
            Target = InSubtree(Top.get(), Top->LastFocus) ? Top->LastFocus : E.Window;
        }
        SetFocus(Target);
    } else {
        {
            TTreeLock Lock = LockTree();
            if (S.Active == E.Window) S.Active = 0;
        }
        Deliver(E.Window, WM_ACTIVATE, WA_INACTIVE, 0);
        bool HadFocus;
        {
            TTreeLock Lock = LockTree();
            HadFocus = Top->Alive && InSubtree(Top.get(), S.Focus);
        }
        if (HadFocus) SetFocus(0);
    }
}

// The program got or lost the display's focus: every top-level window hears of
// it (WM_ACTIVATEAPP), a tracked popup menu's own windows among them.
void HandleActivation(const Backend::TEvent& E) {
    std::vector<HWND> Tops;
    {
        TTreeLock Lock = LockTree();
        for (TWindow* R : State().Roots)
            if (R->Alive && !R->MessageOnly) Tops.push_back(R->Handle);
    }
    for (HWND H : Tops)
        if (IsWindow(H)) Deliver(H, WM_ACTIVATEAPP, WPARAM(E.Pressed ? TRUE : FALSE), 0);
}

}  // namespace

bool TranslateInput(const Backend::TEvent& AEvent, MSG& AMsg) {
    using Backend::TEventKind;
    switch (AEvent.Kind) {
        case TEventKind::MouseMove:
        case TEventKind::ButtonPress:
        case TEventKind::ButtonRelease: {
            bool Captured = false;
            if (!TranslateMouse(AEvent, AMsg, Captured)) return false;
            if (!Captured) HitTestMouse(AMsg);
            return true;
        }
        case TEventKind::Key: return TranslateKey(AEvent, AMsg);
        case TEventKind::PointerLeave: {
            {
                TTreeLock Lock = LockTree();
                if (State().PointerTop == AEvent.Window) State().PointerTop = 0;
            }
            RefreshHover();
            return false;
        }
        case TEventKind::Focus: HandleFocus(AEvent); return false;
        case TEventKind::Activation: HandleActivation(AEvent); return false;
        default: return false;
    }
}

void ReplayPress(const Backend::TEvent& AEvent) {
    TState& S = State();
    Backend::TEvent E = AEvent;
    {
        TTreeLock Lock = LockTree();
        S.LastPress = S.PressBefore;
        // The top-level window under the pointer now, and the point in it.
        E.Window = 0;
        if (PWindow W = S.Windows.Find(WindowFromPoint(POINT{E.ScreenX, E.ScreenY}))) {
            TWindow* R = Root(W.get());
            E.Window = R->Handle;
            E.X = E.ScreenX - R->X;
            E.Y = E.ScreenY - R->Y;
        }
    }
    EnqueueInput(std::move(E), true);
}

void RefreshHover() {
    TState& S = State();
    HWND Old, New = 0;
    {
        TTreeLock Lock = LockTree();
        if (S.PointerTop) {
            PWindow Top = S.Windows.Find(S.PointerTop);
            if (Top && Top->Alive && IsTopLevel(Top.get())) {
                New = HitTest(S.PointerTop, S.PointerPos);
                if (New && !EnabledInTree(S.Windows.Find(New).get())) New = 0;
            } else {
                S.PointerTop = 0;
            }
        }
        HWND Cap = S.Capture ? S.Capture : S.ImplicitCapture;
        if (Cap && New != Cap) New = 0;
        if (New == S.Hover) return;
        Old = S.Hover;
        S.Hover = New;
    }
    if (Old && S.Windows.Contains(Old)) Deliver(Old, CM_MOUSELEAVE, 0, 0);
    if (!New) return;
    {
        // A CM_MOUSELEAVE handler may have changed things so that New is no longer tracked.
        TTreeLock Lock = LockTree();
        if (S.Hover != New) return;
    }
    Deliver(New, CM_MOUSEENTER, 0, 0);
}

void ForgetSubtree(TWindow* W) {
    TState& S = State();
    if (InSubtree(W, S.Focus)) S.Focus = 0;
    if (InSubtree(W, S.Capture)) S.Capture = 0;
    if (InSubtree(W, S.ImplicitCapture)) S.ImplicitCapture = 0;
    if (InSubtree(W, S.Hover)) S.Hover = 0;
    if (InSubtree(W, S.Active)) S.Active = 0;
    if (InSubtree(W, S.PointerTop)) S.PointerTop = 0;
    if (S.LastPress.Valid && InSubtree(W, S.LastPress.Window)) S.LastPress.Valid = false;
}

void ResetInput() {
    TState& S = State();
    TTreeLock Lock = LockTree();
    S.Focus = S.Capture = S.ImplicitCapture = S.Hover = S.Active = S.PointerTop = 0;
    S.PointerPos = S.Cursor = POINT{0, 0};
    S.Buttons = 0;
    S.LastPress = TLastPress{};
    S.DoubleClickTime = DefaultDoubleClickTime;
    S.DoubleClickDistance = DefaultDoubleClickDistance;
    for (bool& K : S.KeyDown) K = false;
}

}  // namespace Windows::User

namespace Windows {

using namespace User;

HWND SetCapture(HWND AWindow) {
    if (!OnMainThread()) return Marshal([&] { return SetCapture(AWindow); });
    TState& S = State();
    if (!Find(AWindow)) return 0;
    HWND Old, PreviousExplicit;
    {
        TTreeLock Lock = LockTree();
        Old = S.Capture ? S.Capture : S.ImplicitCapture;
        PreviousExplicit = S.Capture;
        S.Capture = AWindow;
    }
    if (PreviousExplicit && PreviousExplicit != AWindow) Deliver(PreviousExplicit, WM_CAPTURECHANGED, 0, LPARAM(AWindow));
    RefreshHover();
    return Old;
}

BOOL ReleaseCapture() {
    if (!OnMainThread()) return Marshal([&] { return ReleaseCapture(); });
    TState& S = State();
    HWND Previous;
    {
        TTreeLock Lock = LockTree();
        Previous = S.Capture;
        S.Capture = 0;
        S.ImplicitCapture = 0;
    }
    if (Previous) Deliver(Previous, WM_CAPTURECHANGED, 0, 0);
    RefreshHover();
    return TRUE;
}

HWND GetCapture() {
    TTreeLock Lock = LockTree();
    return State().Capture ? State().Capture : State().ImplicitCapture;
}

HWND SetFocus(HWND AWindow) {
    if (!OnMainThread()) return Marshal([&] { return SetFocus(AWindow); });
    TState& S = State();
    HWND Old;
    if (!AWindow) {
        {
            TTreeLock Lock = LockTree();
            Old = S.Focus;
            S.Focus = 0;
        }
        if (Old) Deliver(Old, WM_KILLFOCUS, 0, 0);
        return Old;
    }
    {
        TTreeLock Lock = LockTree();
        PWindow W = Find(AWindow);
        if (!W) return 0;
        if (W->Destroying || !OnDisplay(W.get()) || !EnabledInTree(W.get())) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        Old = S.Focus;
        if (Old == AWindow) return Old;
        S.Focus = AWindow;
        Root(W.get())->LastFocus = AWindow;
    }
    if (Old) Deliver(Old, WM_KILLFOCUS, WPARAM(AWindow), 0);
    bool StillFocused;
    {
        TTreeLock Lock = LockTree();
        StillFocused = S.Focus == AWindow;
    }
    if (StillFocused) Deliver(AWindow, WM_SETFOCUS, WPARAM(Old), 0);
    return Old;
}

HWND GetFocus() {
    TTreeLock Lock = LockTree();
    return State().Focus;
}

HWND GetActiveWindow() {
    TTreeLock Lock = LockTree();
    return State().Active;
}

BOOL GetCursorPos(POINT* APoint) {
    if (!APoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TTreeLock Lock = LockTree();
    *APoint = State().Cursor;
    return TRUE;
}

namespace {

// A cursor handle is its shape's number plus one; the first six are Win32's.
constexpr uintptr_t CursorNames[] = {32512, 32642, 32643, 32644, 32645, 32646};

HCURSOR CursorOf(Backend::TCursorShape AShape) { return HCURSOR(AShape) + 1; }

}  // namespace

void User::SetCursorShape(Backend::TCursorShape AShape) { SetCursor(CursorOf(AShape)); }

HCURSOR LoadCursorA(HINSTANCE AInstance, const char* AName) {
    const uintptr_t Name = reinterpret_cast<uintptr_t>(AName);
    for (size_t I = 0; I < std::size(CursorNames); ++I)
        if (AInstance == 0 && Name == CursorNames[I]) return CursorOf(Backend::TCursorShape(I));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

HCURSOR SetCursor(HCURSOR ACursor) {
    if (ACursor == 0 || ACursor > HCURSOR(Backend::CursorShapeCount)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!OnMainThread()) return Marshal([&] { return SetCursor(ACursor); });
    TState& S = State();
    HCURSOR Old;
    PWindow Top;
    {
        TTreeLock Lock = LockTree();
        Old = S.CursorShape;
        S.CursorShape = ACursor;
        Top = S.Windows.Find(S.PointerTop);
    }
    if (Top && Top->Alive && Top->Native) Top->Native->SetCursor(Backend::TCursorShape(ACursor - 1));
    return Old;
}

HCURSOR GetCursor() {
    TTreeLock Lock = LockTree();
    return State().CursorShape;
}

SHORT GetKeyState(int AVirtualKey) {
    TTreeLock Lock = LockTree();
    UINT Key = GenericKey(UINT(AVirtualKey) & 0xFF);
    return State().KeyDown[Key] || State().KeyDown[UINT(AVirtualKey) & 0xFF] ? SHORT(-32768) : SHORT(0);
}

BOOL SetDoubleClickTime(UINT AMilliseconds) {
    TTreeLock Lock = LockTree();
    State().DoubleClickTime = AMilliseconds ? AMilliseconds : DefaultDoubleClickTime;
    return TRUE;
}

UINT GetDoubleClickTime() {
    TTreeLock Lock = LockTree();
    return State().DoubleClickTime;
}

void SetDoubleClickDistance(int APixels) {
    TTreeLock Lock = LockTree();
    State().DoubleClickDistance = APixels < 0 ? 0 : APixels;
}

int GetDoubleClickDistance() {
    TTreeLock Lock = LockTree();
    return State().DoubleClickDistance;
}

}  // namespace Windows
