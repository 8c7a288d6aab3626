// Where windows are and whether they show: visibility and window state,
// bounds and z-order, coordinate mapping and hit testing.
#include <algorithm>

#include "platform/user_internal.h"

namespace Windows::User {

// Starts from no minimum and a maximum of MaxWindowCoordinate, then lets the window's own
// procedure change both through WM_GETMINMAXINFO. That procedure can run arbitrary code and even
// destroy the window, so callers test Alive again after this returns.
TSizeLimits SizeLimits(HWND AWindow) {
    MINMAXINFO Info{};
    Info.ptMaxTrackSize = POINT{MaxWindowCoordinate, MaxWindowCoordinate};
    Deliver(AWindow, WM_GETMINMAXINFO, 0, LPARAM(&Info));
    TSizeLimits L;
    L.Min = SIZE{WindowExtent(int(Info.ptMinTrackSize.x)), WindowExtent(int(Info.ptMinTrackSize.y))};
    // The minimum wins over a smaller maximum: a minimum width of 200 with a maximum of 100 gives
    // 200 for both, so the range is never inverted.
    L.Max = SIZE{std::max(L.Min.cx, LONG(WindowExtent(int(Info.ptMaxTrackSize.x)))),
                 std::max(L.Min.cy, LONG(WindowExtent(int(Info.ptMaxTrackSize.y))))};
    return L;
}

// Asks the window for its limits and passes them to the display if they differ from the last ones
// sent, which SentMin and SentMax remember. Popups are left out.
void SendSizeLimits(const PWindow& W) {
    if (!W->Alive || !W->Native || (W->Style & WS_POPUP)) return;
    const TSizeLimits L = SizeLimits(W->Handle);
    // The handler run by SizeLimits may have destroyed the window or its native side.
    if (!W->Alive || !W->Native) return;
    // The display counts a side without a limit as 0.
    const auto None = [](LONG AMax) { return AMax >= MaxWindowCoordinate ? LONG(0) : AMax; };
    const SIZE Max{None(L.Max.cx), None(L.Max.cy)};
    if (W->SentMin.cx == L.Min.cx && W->SentMin.cy == L.Min.cy && W->SentMax.cx == Max.cx && W->SentMax.cy == Max.cy)
        return;
    W->SentMin = L.Min;
    W->SentMax = Max;
    W->Native->SetSizeLimits(L.Min, Max);
}

namespace {

// Tells the window first, then changes the flag under the tree lock, then the native window, and
// last the hover. Messages go out with the lock released, since their handlers may call back into
// these functions.
void SetVisible(const PWindow& W, bool AVisible) {
    if (W->Visible == AVisible || !W->Alive) return;
    Deliver(W->Handle, WM_SHOWWINDOW, AVisible ? TRUE : FALSE, 0);
    if (!W->Alive) return;
    HWND LeftHover = 0;
    {
        TTreeLock Lock = LockTree();
        // The WM_SHOWWINDOW handler may already have shown or hidden the window itself; then
        // nothing is left to do here.
        if (W->Visible == AVisible) return;
        // Has to come before the flag changes, while the window still counts as shown and the area
        // it covers can be marked for repainting.
        if (!AVisible && W->Parent && ShownInTree(W.get())) InvalidateUnder(W.get());
        W->Visible = AVisible;
        if (AVisible) InvalidateAll(W.get());
        UpdateDCs(W.get());
        // Hiding takes the pointer off the window at once (not at the next move).
        if (!AVisible && InSubtree(W.get(), State().Hover)) {
            LeftHover = State().Hover;
            State().Hover = 0;
        }
    }
    // The display gets the limits before the window appears. This delivers a message too, hence
    // the new Alive test below.
    if (AVisible) SendSizeLimits(W);
    if (W->Native && W->Alive) {
        if (AVisible)
            W->Native->Show();
        else
            W->Native->Hide();
    }
    // Hover was cleared under the lock, so RefreshHover no longer knows the old window and would
    // not send it this message. Sending it first keeps the leave ahead of the next enter.
    if (LeftHover) Deliver(LeftHover, CM_MOUSELEAVE, 0, 0);
    RefreshHover();
}

// Sibling lists run from bottom to top: the front is the lowest window and the back the topmost,
// the order in which hit testing reads them backwards.
void Restack(const PWindow& W, HWND AInsertAfter) {
    TTreeLock Lock = LockTree();
    std::vector<TWindow*>& List = W->Parent ? W->Parent->Children : State().Roots;
    auto It = std::find(List.begin(), List.end(), W.get());
    if (It == List.end()) return;
    // Taken out before the new place is looked up, so the positions found below stay valid. A
    // window named as its own AInsertAfter is then not found and goes to the top.
    List.erase(It);
    if (AInsertAfter == HWND_BOTTOM) {
        List.insert(List.begin(), W.get());
    } else {
        auto Below = List.end();
        if (AInsertAfter != HWND_TOP && AInsertAfter != HWND_TOPMOST && AInsertAfter != HWND_NOTOPMOST) {
            PWindow After = State().Windows.Find(AInsertAfter);
            auto Pos = After ? std::find(List.begin(), List.end(), After.get()) : List.end();
            // Directly below the sibling named; a window that is not a sibling means the top.
            if (Pos != List.end()) Below = Pos;
        }
        // Inserting before an element puts the window just beneath it: with A, B, C from the
        // bottom, placing A after C leaves B, C and then gives B, A, C.
        List.insert(Below, W.get());
    }
    if (W->Parent && ShownInTree(W.get())) InvalidateUnder(W.get());
}

// The deepest shown window under the point (root client coordinates).
TWindow* HitIn(TWindow* ARoot, POINT APoint) {
    if (!ARoot->Visible || APoint.x < 0 || APoint.y < 0 || APoint.x >= ARoot->Width || APoint.y >= ARoot->Height)
        return nullptr;
    TWindow* W = ARoot;
    for (;;) {
        TWindow* Next = nullptr;
        // Backwards, so the topmost of overlapping siblings wins. The right and bottom edges are
        // outside: a child at X 10 of width 20 covers 10 to 29.
        for (auto It = W->Children.rbegin(); It != W->Children.rend(); ++It) {
            TWindow* C = *It;
            if (C->Visible && APoint.x >= C->X && APoint.y >= C->Y && APoint.x < C->X + C->Width &&
                APoint.y < C->Y + C->Height) {
                Next = C;
                break;
            }
        }
        if (!Next) return W;
        // Into the child's coordinates for the next round: (50, 40) in a parent is (20, 30) in a
        // child at (30, 10).
        APoint.x -= Next->X;
        APoint.y -= Next->Y;
        W = Next;
    }
}

}  // namespace

HWND HitTest(HWND ATopLevel, POINT APoint) {
    // TranslateMouse and RefreshHover call this with the tree lock already held, so the lock has
    // to nest on one thread. Disabled windows are returned as well; those callers filter them.
    TTreeLock Lock = LockTree();
    PWindow Top = State().Windows.Find(ATopLevel);
    if (!Top || !IsTopLevel(Top.get())) return 0;
    TWindow* W = HitIn(Top.get(), APoint);
    return W ? W->Handle : 0;
}

}  // namespace Windows::User

namespace Windows {

using namespace User;

BOOL ShowWindow(HWND AWindow, int ACmdShow) {
    if (!OnMainThread()) return Marshal([&] { return ShowWindow(AWindow, ACmdShow); });
    using Backend::TShowState;
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    // Read before the switch, because the result is the visibility before the call, even for an
    // unknown command.
    BOOL WasVisible = W->Visible ? TRUE : FALSE;
    if (W->Destroying || !OnDisplay(W.get())) return WasVisible;
    bool Top = IsTopLevel(W.get());
    switch (ACmdShow) {
        case SW_HIDE: SetVisible(W, false); break;
        case SW_SHOW:
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
        case SW_SHOWDEFAULT: SetVisible(W, true); break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            SetVisible(W, true);
            // The false marks a change asked for by the program; HandleDisplayEvent passes true
            // for a state the display reports.
            if (Top) ApplyShowState(W, TShowState::Normal, false);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            SetVisible(W, true);
            if (Top) ApplyShowState(W, TShowState::Minimized, false);
            break;
        case SW_SHOWMAXIMIZED:
            SetVisible(W, true);
            if (Top) ApplyShowState(W, TShowState::Maximized, false);
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }
    return WasVisible;
}

BOOL IsWindowVisible(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = State().Windows.Find(AWindow);
    return W && ShownInTree(W.get()) ? TRUE : FALSE;
}

BOOL IsIconic(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = State().Windows.Find(AWindow);
    return W && W->ShowState == Backend::TShowState::Minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = State().Windows.Find(AWindow);
    return W && W->ShowState == Backend::TShowState::Maximized ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND AWindow, HWND AInsertAfter, int X, int Y, int ACx, int ACy, UINT AFlags) {
    if (!OnMainThread()) return Marshal([&] { return SetWindowPos(AWindow, AInsertAfter, X, Y, ACx, ACy, AFlags); });
    PWindow W = Find(AWindow);
    if (!W || W->Destroying) return FALSE;
    if (!(AFlags & SWP_NOZORDER)) {
        Restack(W, AInsertAfter);
        if (W->Native && AInsertAfter != HWND_BOTTOM) W->Native->Raise();
    }
    // Read after Restack and before SendSizeLimits, whose handler may run window code: a side kept
    // by SWP_NOMOVE or SWP_NOSIZE has the value from this moment.
    int NewX = (AFlags & SWP_NOMOVE) ? W->X : X;
    int NewY = (AFlags & SWP_NOMOVE) ? W->Y : Y;
    int NewW = (AFlags & SWP_NOSIZE) ? W->Width : ACx;
    int NewH = (AFlags & SWP_NOSIZE) ? W->Height : ACy;
    if (AFlags & SWP_FRAMECHANGED) SendSizeLimits(W);
    ApplyBounds(W, NewX, NewY, NewW, NewH, true, false);
    // After the bounds, so the window appears at its new place. With both flags given, hiding
    // comes last and wins.
    if (AFlags & SWP_SHOWWINDOW) ShowWindow(AWindow, SW_SHOWNA);
    if (AFlags & SWP_HIDEWINDOW) ShowWindow(AWindow, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND AWindow, int X, int Y, int AWidth, int AHeight, BOOL /*ARepaint*/) {
    // SWP_NOZORDER makes the 0 for the insert-after window irrelevant.
    return SetWindowPos(AWindow, 0, X, Y, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL BringWindowToTop(HWND AWindow) {
    return SetWindowPos(AWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND AWindow, RECT* ARect) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    if (!ARect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The right and bottom edges are exclusive: a 300 x 200 window at (100, 50) gives 100, 50,
    // 400, 250. GetClientRect gives the same size from 0, 0, as the client area fills the window.
    POINT P = ScreenOrigin(W.get());
    *ARect = RECT{P.x, P.y, P.x + W->Width, P.y + W->Height};
    return TRUE;
}

BOOL GetClientRect(HWND AWindow, RECT* ARect) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    if (!ARect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *ARect = RECT{0, 0, W->Width, W->Height};
    return TRUE;
}

namespace {
// ASign is 1 from client to screen and -1 back: with the origin at (100, 50), client (5, 5)
// becomes (105, 55).
BOOL ShiftPoint(HWND AWindow, POINT* APoint, int ASign) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    if (!APoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT O = ScreenOrigin(W.get());
    APoint->x += ASign * O.x;
    APoint->y += ASign * O.y;
    return TRUE;
}
}  // namespace

BOOL ClientToScreen(HWND AWindow, POINT* APoint) { return ShiftPoint(AWindow, APoint, 1); }

BOOL ScreenToClient(HWND AWindow, POINT* APoint) { return ShiftPoint(AWindow, APoint, -1); }

int MapWindowPoints(HWND AFrom, HWND ATo, POINT* APoints, UINT ACount) {
    TTreeLock Lock = LockTree();
    // A null handle stands for the screen, whose origin stays 0, 0.
    POINT From{0, 0}, To{0, 0};
    if (AFrom) {
        PWindow W = Find(AFrom);
        if (!W) return 0;
        From = ScreenOrigin(W.get());
    }
    if (ATo) {
        PWindow W = Find(ATo);
        if (!W) return 0;
        To = ScreenOrigin(W.get());
    }
    if (!APoints && ACount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One shift serves all points: from a window at (100, 50) to one at (30, 20) it is (70, 30),
    // so (5, 5) becomes (75, 35).
    int DX = From.x - To.x, DY = From.y - To.y;
    for (UINT I = 0; I < ACount; ++I) {
        APoints[I].x += DX;
        APoints[I].y += DY;
    }
    // A result of 0 can also mean that no shift was needed, so the last error is cleared to tell
    // success from failure.
    SetLastError(ERROR_SUCCESS);
    // The shift is packed with X in the low 16 bits and Y in the high ones. Going through uint16_t
    // keeps the sign bits of a negative X out of the Y half: -5 becomes 0xFFFB.
    return int(uint16_t(DX)) | (int(uint16_t(DY)) << 16);
}

HWND WindowFromPoint(POINT APoint) {
    TTreeLock Lock = LockTree();
    const std::vector<TWindow*>& Roots = State().Roots;
    // From the topmost root down; a root that is hidden or does not contain the point yields null
    // from HitIn, and the search goes on to the one beneath.
    for (auto It = Roots.rbegin(); It != Roots.rend(); ++It) {
        TWindow* R = *It;
        if (R->MessageOnly || R->ShowState == Backend::TShowState::Minimized) continue;
        TWindow* W = HitIn(R, POINT{APoint.x - R->X, APoint.y - R->Y});
        if (W) return W->Handle;
    }
    return 0;
}

}  // namespace Windows
