// The headless input model: one pointer over the stacked windows, the keyboard
// focus, grabs, and input injected by tests, stamped with the headless clock.
#include "platform/backends/headless/headless_internal.h"

#include "platform/windows.h"

namespace Windows::Headless {
namespace Detail {

// A grab takes the pointer from whatever window it was over, as an X server's does.
bool THeadlessBackend::GrabInput(HWND AWindow) {
    FGrab = AWindow;
    Retarget(AWindow);
    return true;
}

void THeadlessBackend::UngrabInput() {
    FGrab = 0;
    HWND Now = PointerTarget();
    if (Now != FPointerWindow) {
        Retarget(Now);
        if (Now) Queue(PointerEvent(TEventKind::MouseMove, Now));
    }
}

void THeadlessBackend::SetFocusTo(HWND AHandle) {
    if (FFocus != AHandle && FFocus) {
        TEvent E = Event(TEventKind::Focus, FFocus);
        E.Pressed = false;
        Queue(std::move(E));
    }
    // The program is active while one of its windows has the focus: it loses
    // it after its window does, and gets it before.
    if (FActive != (AHandle != 0)) {
        FActive = AHandle != 0;
        TEvent E = Event(TEventKind::Activation, 0);
        E.Pressed = FActive;
        Queue(std::move(E));
    }
    if (FFocus == AHandle) return;
    FFocus = AHandle;
    if (AHandle) {
        TEvent E = Event(TEventKind::Focus, AHandle);
        E.Pressed = true;
        Queue(std::move(E));
    }
}

void THeadlessBackend::FocusTopmost() {
    HWND Next = 0;
    for (auto It = FStack.rbegin(); It != FStack.rend(); ++It) {
        TDisplayWindow* W = Window(*It);
        if (W && W->Visible && !W->Popup && W->State != TShowState::Minimized && *It != FFocus) {
            Next = *It;
            break;
        }
    }
    SetFocusTo(Next);
}

HWND THeadlessBackend::TopmostAt(int X, int Y) const {
    for (auto It = FStack.rbegin(); It != FStack.rend(); ++It) {
        TDisplayWindow* W = Window(*It);
        if (!W || !W->Visible || W->State == TShowState::Minimized || X < W->Left || Y < W->Top ||
            X >= W->Left + W->Width || Y >= W->Top + W->Height)
            continue;
        if (!W->Shaped) return *It;
        // A shaped window takes the pointer only where it exists.
        for (const RECT& R : W->Shape)
            if (X - W->Left >= R.left && X - W->Left < R.right && Y - W->Top >= R.top && Y - W->Top < R.bottom)
                return *It;
    }
    return 0;
}

// Where pointer events go: the grab, else the window a button went down on, else the one under the pointer.
HWND THeadlessBackend::PointerTarget() const {
    if (FGrab && Window(FGrab)) return FGrab;
    if (FButtons && FPressWindow) return FPressWindow;
    return TopmostAt(FPointer.x, FPointer.y);
}

// The pointer is over a different window: the old one hears it left.
void THeadlessBackend::Retarget(HWND ATarget) {
    if (ATarget == FPointerWindow) return;
    if (FPointerWindow && Window(FPointerWindow)) Queue(PointerEvent(TEventKind::PointerLeave, FPointerWindow));
    FPointerWindow = ATarget;
}

void THeadlessBackend::MoveMouse(int X, int Y) {
    FPointer = POINT{X, Y};
    HWND Target = PointerTarget();
    Retarget(Target);
    if (Target) Queue(PointerEvent(TEventKind::MouseMove, Target));
}

void THeadlessBackend::Leave() {
    FPointer = POINT{-100000, -100000};
    if (!FGrab && !FButtons) Retarget(0);
}

void THeadlessBackend::Button(int AButton, bool APressed) {
    unsigned Bit = 1u << (AButton - 1);
    if (AButton < 1 || AButton > 3 || bool(FButtons & Bit) == APressed) return;
    HWND Target = PointerTarget();
    if (APressed) {
        if (!FButtons) FPressWindow = Target;
        FButtons |= Bit;
        TDisplayWindow* W = Window(Target);
        if (W && !W->Popup && !FGrab) {
            Raise(Target);
            SetFocusTo(Target);
        }
    } else {
        FButtons &= ~Bit;
    }
    if (Target) {
        TEvent E = PointerEvent(APressed ? TEventKind::ButtonPress : TEventKind::ButtonRelease, Target);
        E.Button = AButton;
        Queue(std::move(E));
    }
    if (!APressed && !FButtons) {
        // The implicit grab ends: the window now under the pointer hears of it.
        FPressWindow = 0;
        HWND Now = PointerTarget();
        if (Now != FPointerWindow) {
            Retarget(Now);
            if (Now) Queue(PointerEvent(TEventKind::MouseMove, Now));
        }
    }
}

void THeadlessBackend::KeyEvent(unsigned AKey, uint32_t AChar, bool APressed) {
    unsigned Bit = 0;
    switch (AKey) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: Bit = Backend::ModShift; break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: Bit = Backend::ModControl; break;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: Bit = Backend::ModAlt; break;
        default: break;
    }
    HWND Target = FGrab && Window(FGrab) ? FGrab : FFocus;
    if (Target) {
        TEvent E = Event(TEventKind::Key, Target);
        E.Pressed = APressed;
        E.VirtualKey = AKey;
        E.Char = APressed ? AChar : 0;
        Queue(std::move(E));
    }
    if (APressed)
        FModifiers |= Bit;
    else
        FModifiers &= ~Bit;
}

}  // namespace Detail

using namespace Detail;

void MoveMouse(int AScreenX, int AScreenY) {
    if (THeadlessBackend* B = Current()) B->MoveMouse(AScreenX, AScreenY);
}

void MoveMouseTo(HWND AWindow, int X, int Y) {
    POINT P{X, Y};
    if (ClientToScreen(AWindow, &P)) MoveMouse(P.x, P.y);
}

void LeavePointer() {
    if (THeadlessBackend* B = Current()) B->Leave();
}

void Press(int AButton) {
    if (THeadlessBackend* B = Current()) B->Button(AButton, true);
}

void Release(int AButton) {
    if (THeadlessBackend* B = Current()) B->Button(AButton, false);
}

void Click(int AButton) {
    Press(AButton);
    Release(AButton);
}

void KeyDown(unsigned AVirtualKey, uint32_t AChar) {
    if (THeadlessBackend* B = Current()) B->KeyEvent(AVirtualKey, AChar, true);
}

void KeyUp(unsigned AVirtualKey) {
    if (THeadlessBackend* B = Current()) B->KeyEvent(AVirtualKey, 0, false);
}

void Key(unsigned AVirtualKey, uint32_t AChar) {
    KeyDown(AVirtualKey, AChar);
    KeyUp(AVirtualKey);
}

uint64_t Clock() {
    THeadlessBackend* B = Current();
    return B ? B->Clock() : 0;
}

void AdvanceClock(uint64_t AMilliseconds) {
    if (THeadlessBackend* B = Current()) B->AdvanceClock(AMilliseconds);
}

}  // namespace Windows::Headless
