// Keyboard and pointer move and size of a top-level window (SC_MOVE, SC_SIZE).
//
// The display's own mode comes first (on X11 the window manager's keyboard
// move/resize): it knows the frame, the screen edges and the user's habits.
// Where it has none, or does not take the keyboard, this modal loop does the
// job, with the input grabbed to the window:
//
//   input                      move                        size
//   Left / Right / Up / Down   10 px that way              Right / Down grow, Left / Up
//                                                          shrink the width / height by
//                                                          10 px (never below 32 px, or
//                                                          the size it had when smaller),
//                                                          within the window's limits
//   Enter, a click             ends; the window stays where it is now
//   Escape                     ends; the window goes back to where it was
//   window hidden or gone      ends
//   WM_QUIT                    ends as Enter, and is queued again for the loop outside
//   other keys and the mouse   swallowed: they reach no window meanwhile
//   anything else              dispatched as usual (posted messages, paints,
//                              timers, requests from other threads)
//
// With the pointer (a press on the caption or a border: SC_MOVE | HTCAPTION,
// SC_SIZE | WMSZ_...) the window manager's move or size comes first too; where
// it has none, the window follows the pointer, the edges held keeping the
// window at least 32 px wide and high (or the size it had when smaller) and
// within the limits the window gives in WM_GETMINMAXINFO, until
// the left button is released; Escape puts it back. Keys are swallowed, the
// rest is dispatched as above.
//
// The window gets WM_ENTERSIZEMOVE before and WM_EXITSIZEMOVE after. Only one
// such loop runs at a time; a second request while it runs is ignored, and so
// is a request when the input cannot be grabbed.
#include <algorithm>
#include <cstdlib>

#include "platform/user_internal.h"
#include "platform/user_movesize.h"

namespace Windows::User {
namespace {

constexpr int StepPixels = 10;
// How far the pointer goes with the button down before a press becomes a drag.
constexpr int DragThreshold = 4;
constexpr int MinimumSize = 32;

bool Running = false;  // main thread

bool IsKeyMessage(UINT AMsg) { return AMsg >= WM_KEYFIRST && AMsg <= WM_KEYLAST; }
bool IsMouseMessage(UINT AMsg) {
    return (AMsg >= WM_MOUSEFIRST && AMsg <= WM_MOUSELAST) || (AMsg >= WM_NCMOUSEMOVE && AMsg <= WM_NCMBUTTONDBLCLK);
}
bool IsButtonDown(UINT AMsg) {
    switch (AMsg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: return true;
        default: return false;
    }
}
bool IsButtonUp(UINT AMsg) {
    return AMsg == WM_LBUTTONUP || AMsg == WM_RBUTTONUP || AMsg == WM_MBUTTONUP || AMsg == WM_NCLBUTTONUP ||
           AMsg == WM_NCRBUTTONUP || AMsg == WM_NCMBUTTONUP;
}

// The next message for one of the loops here; false when the loop ends: on
// WM_QUIT, which is queued again for the loop outside, or on an error.
bool NextMessage(MSG& AMsg) {
    const BOOL Got = GetMessageA(&AMsg, 0, 0, 0);
    if (Got == 0) PostQuitMessage(int(AMsg.wParam));
    return Got > 0;
}

// A new size from the old and a pointer's pull, never below MinimumSize (or
// the old size when that is smaller).
int Pulled(int ASize, int ADelta) { return std::max(ASize + ADelta, std::min(ASize, MinimumSize)); }

// What both loops share: the input grabbed to the window for the loop's
// length, WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE around it, and the bounds it
// had, to put back on Escape.
class TLoopBase {
protected:
    explicit TLoopBase(HWND AWindow) : FWindow(AWindow) {}

    ~TLoopBase() {
        if (FGrabbed) EnsureBackend().Screen().UngrabInput();
        Running = false;
    }

    // False when the input cannot be grabbed (someone else holds it: the loop
    // would wait for input that never comes).
    bool Begin() {
        Running = true;
        GetWindowRect(FWindow, &FOriginal);
        FGrabbed = EnsureBackend().Screen().GrabInput(FWindow);
        if (!FGrabbed) return false;
        Deliver(FWindow, WM_ENTERSIZEMOVE, 0, 0);
        return true;
    }

    bool Going() const { return IsWindow(FWindow) && IsWindowVisible(FWindow); }

    void End(bool ARestore) {
        if (!IsWindow(FWindow)) return;
        if (ARestore) Place(FOriginal);
        Deliver(FWindow, WM_EXITSIZEMOVE, 0, 0);
    }

    void Place(const RECT& R) {
        SetWindowPos(FWindow, 0, R.left, R.top, R.right - R.left, R.bottom - R.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    HWND FWindow;
    RECT FOriginal{0, 0, 0, 0};

private:
    bool FGrabbed = false;
};

class TMoveSizeLoop : TLoopBase {
public:
    TMoveSizeLoop(HWND AWindow, bool AMove) : TLoopBase(AWindow), FMove(AMove) {}

    void Run() {
        if (!Begin()) return;
        bool Restore = false;
        bool Pressed = false;  // a press seen here: its release ends the loop
        while (Going()) {
            MSG M{};
            if (!NextMessage(M)) break;
            if (IsKeyMessage(M.message)) {
                if (M.message != WM_KEYDOWN && M.message != WM_SYSKEYDOWN) continue;
                if (M.wParam == VK_RETURN) break;
                if (M.wParam == VK_ESCAPE) {
                    Restore = true;
                    break;
                }
                Step(UINT(M.wParam));
                continue;
            }
            if (IsMouseMessage(M.message)) {
                if (IsButtonDown(M.message)) Pressed = true;
                if (IsButtonUp(M.message) && Pressed) break;
                continue;
            }
            DispatchMessageA(&M);
        }
        End(Restore);
    }

private:
    void Step(UINT AKey) {
        int DX = 0, DY = 0;
        switch (AKey) {
            case VK_LEFT: DX = -StepPixels; break;
            case VK_RIGHT: DX = StepPixels; break;
            case VK_UP: DY = -StepPixels; break;
            case VK_DOWN: DY = StepPixels; break;
            default: return;
        }
        RECT R;
        if (!GetWindowRect(FWindow, &R)) return;
        const int Width = R.right - R.left, Height = R.bottom - R.top;
        if (FMove) {
            SetWindowPos(FWindow, 0, R.left + DX, R.top + DY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
        const TSizeLimits L = SizeLimits(FWindow);
        SetWindowPos(FWindow, 0, 0, 0, L.Width(Pulled(Width, DX)), L.Height(Pulled(Height, DY)),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool FMove;
};

// Follows the pointer while the left button is down.
class TPointerLoop : TLoopBase {
public:
    TPointerLoop(HWND AWindow, Backend::TMoveSizeHandle AHandle, POINT AStart)
        : TLoopBase(AWindow), FHandle(AHandle), FStart(AStart) {}

    void Run() {
        if (!Begin()) return;
        // The pointer leaves the window as it pulls an edge outwards: the
        // capture keeps its messages coming here.
        SetCapture(FWindow);
        bool Restore = false;
        while (Going() && GetKeyState(VK_LBUTTON) < 0) {
            MSG M{};
            if (!NextMessage(M)) break;
            if (IsKeyMessage(M.message)) {
                if (M.message == WM_KEYDOWN && M.wParam == VK_ESCAPE) {
                    Restore = true;
                    break;
                }
                continue;
            }
            if (IsMouseMessage(M.message)) {
                Follow(M.pt);
                if (IsButtonUp(M.message)) break;
                continue;
            }
            DispatchMessageA(&M);
        }
        if (GetCapture() == FWindow) ReleaseCapture();
        End(Restore);
    }

private:
    void Follow(POINT APointer) {
        using H = Backend::TMoveSizeHandle;
        const int DX = APointer.x - FStart.x, DY = APointer.y - FStart.y;
        RECT R = FOriginal;
        if (FHandle == H::Move) {
            R = RECT{R.left + DX, R.top + DY, R.right + DX, R.bottom + DY};
        } else {
            const int Width = R.right - R.left, Height = R.bottom - R.top;
            const TSizeLimits L = SizeLimits(FWindow);
            const bool Left = FHandle == H::Left || FHandle == H::TopLeft || FHandle == H::BottomLeft;
            const bool Right = FHandle == H::Right || FHandle == H::TopRight || FHandle == H::BottomRight;
            const bool Top = FHandle == H::Top || FHandle == H::TopLeft || FHandle == H::TopRight;
            const bool Bottom = FHandle == H::Bottom || FHandle == H::BottomLeft || FHandle == H::BottomRight;
            // The edge held stays where it is.
            if (Left) R.left = R.right - L.Width(Pulled(Width, -DX));
            if (Right) R.right = R.left + L.Width(Pulled(Width, DX));
            if (Top) R.top = R.bottom - L.Height(Pulled(Height, -DY));
            if (Bottom) R.bottom = R.top + L.Height(Pulled(Height, DY));
        }
        Place(R);
    }

    Backend::TMoveSizeHandle FHandle;
    POINT FStart;
};

// After a press on the caption or a border: follows the pointer (captured)
// until it has gone more than DragThreshold pixels from APress with the left
// button still down (true: a drag), or the button is released or Escape
// pressed (false: a click, which moves nothing; the next press may make it a
// double click). Other messages are dispatched meanwhile.
bool DragStarts(HWND AWindow, POINT APress) {
    SetCapture(AWindow);
    bool Drag = false;
    while (IsWindow(AWindow) && IsWindowVisible(AWindow) && GetKeyState(VK_LBUTTON) < 0) {
        MSG M{};
        if (!NextMessage(M)) break;
        if (IsKeyMessage(M.message)) {
            if (M.message == WM_KEYDOWN && M.wParam == VK_ESCAPE) break;
            continue;
        }
        if (IsMouseMessage(M.message)) {
            if (IsButtonUp(M.message)) break;
            if (std::abs(M.pt.x - APress.x) > DragThreshold || std::abs(M.pt.y - APress.y) > DragThreshold) {
                Drag = true;
                break;
            }
            continue;
        }
        DispatchMessageA(&M);
    }
    if (GetCapture() == AWindow) ReleaseCapture();
    return Drag;
}

// A top-level window in its normal state that a move or size may take; it
// lets go of our grabs and captures, which the display's mode needs.
PWindow ReadyToMoveOrSize(HWND ATopLevel) {
    if (Running) return nullptr;
    PWindow W = Find(ATopLevel);
    if (!W) return nullptr;
    {
        TTreeLock Lock = LockTree();
        if (!W->Alive || W->Destroying || !IsTopLevel(W.get()) || !W->Visible ||
            W->ShowState != Backend::TShowState::Normal)
            return nullptr;
    }
    ReleaseCapture();
    EnsureBackend().Screen().UngrabInput();
    return W->Alive ? W : nullptr;
}

}  // namespace

bool PointerMoveSize(HWND ATopLevel, Backend::TMoveSizeHandle AHandle) {
    if (GetKeyState(VK_LBUTTON) >= 0) return false;  // no press to follow
    if (Running) return true;
    POINT Pointer{0, 0};
    GetCursorPos(&Pointer);
    if (!DragStarts(ATopLevel, Pointer)) return true;
    PWindow W = ReadyToMoveOrSize(ATopLevel);
    if (!W) return true;
    // The window manager moves the window by how far the pointer goes from the press.
    if (W->Native && W->Native->BeginPointerMoveSize(AHandle, 1, Pointer)) return true;
    if (W->Alive) TPointerLoop(ATopLevel, AHandle, Pointer).Run();
    return true;
}

void KeyboardMoveSize(HWND ATopLevel, bool AMove) {
    PWindow W = ReadyToMoveOrSize(ATopLevel);
    if (!W) return;
    if (W->Native && W->Native->BeginKeyboardMoveSize(AMove)) return;
    if (!W->Alive) return;
    TMoveSizeLoop(ATopLevel, AMove).Run();
}

}  // namespace Windows::User
