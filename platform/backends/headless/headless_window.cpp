// The headless window manager: window records, the changes it makes to them
// reported back as the events a real one would send (bounds, state, focus),
// what is presented, and what the test API reads back.
#include "platform/backends/headless/headless_internal.h"

#include <algorithm>
#include <cstring>

#include "platform/windows.h"

namespace Windows::Headless {
namespace Detail {

// The map holds records by unique_ptr, so the pointer stays valid while other windows come and go,
// until Forget erases this one. Null means the handle has no record, which callers must test for.
TDisplayWindow* THeadlessBackend::Window(HWND AHandle) const {
    auto It = FWindows.find(AHandle);
    return It == FWindows.end() ? nullptr : It->second.get();
}

// Runs from the window object's destructor and from DestroyFromOutside, so it can run twice for
// one handle; the second run finds nothing left to remove.
void THeadlessBackend::Forget(HWND AHandle) {
    FWindows.erase(AHandle);
    FStack.erase(std::remove(FStack.begin(), FStack.end(), AHandle), FStack.end());
    if (FPointerWindow == AHandle) FPointerWindow = 0;
    if (FPressWindow == AHandle) FPressWindow = 0;
    if (FGrab == AHandle) FGrab = 0;
    if (FFocus == AHandle) {
        // Cleared before FocusTopmost, so SetFocusTo queues no focus loss for a window that no
        // longer exists. If no other window qualifies, the program still gets its deactivation
        // event.
        FFocus = 0;
        FocusTopmost();
    }
}

void THeadlessBackend::Raise(HWND AHandle) {
    // Removing the handle first keeps it in the stack once; the end of the vector is the top.
    FStack.erase(std::remove(FStack.begin(), FStack.end(), AHandle), FStack.end());
    FStack.push_back(AHandle);
}

void THeadlessBackend::Shown(TDisplayWindow& W) {
    W.Visible = true;
    Raise(W.Handle);
    // Popups come to the top without taking the focus, so the window that opened a menu keeps it.
    // Showing a window that already has the focus queues no focus events.
    if (!W.Popup) SetFocusTo(W.Handle);
}

void THeadlessBackend::Hidden(TDisplayWindow& W) {
    // Cleared first, so FocusTopmost below cannot choose this window again.
    W.Visible = false;
    if (FPointerWindow == W.Handle) {
        // Queued while FPointerWindow and the record still stand, so the leave event carries
        // coordinates relative to this window.
        Queue(PointerEvent(TEventKind::PointerLeave, W.Handle));
        FPointerWindow = 0;
    }
    if (FFocus == W.Handle) FocusTopmost();
}

void THeadlessBackend::Configure(TDisplayWindow& W, int ALeft, int ATop, int AWidth, int AHeight) {
    W.Left = ALeft;
    W.Top = ATop;
    // Negative sizes become 0, and the event reports the stored values, not the ones asked for.
    W.Width = std::max(AWidth, 0);
    W.Height = std::max(AHeight, 0);
    TEvent E = Event(TEventKind::Configure, W.Handle);
    E.Left = W.Left;
    E.Top = W.Top;
    E.Width = W.Width;
    E.Height = W.Height;
    Queue(std::move(E));
}

// Asking for the state the window already has queues nothing. Otherwise the ShowState event goes
// out before any Configure, so the program knows the new state when the new bounds arrive.
void THeadlessBackend::ChangeState(TDisplayWindow& W, TShowState AState) {
    if (W.State == AState) return;
    TShowState Old = W.State;
    // The right and bottom of Restore hold width and height, not edges. A window at 100,50 sized
    // 300 by 200 saves {100, 50, 300, 200}, is configured to 0,0 and 1024 by 768, and gets the
    // saved four back on return to Normal.
    if (AState == TShowState::Maximized && Old == TShowState::Normal)
        W.Restore = RECT{W.Left, W.Top, W.Width, W.Height};
    W.State = AState;
    TEvent E = Event(TEventKind::ShowState, W.Handle);
    E.State = AState;
    Queue(std::move(E));
    if (AState == TShowState::Maximized) {
        RECT A = *WorkArea();
        Configure(W, A.left, A.top, A.right - A.left, A.bottom - A.top);
    } else if (AState == TShowState::Normal && Old == TShowState::Maximized) {
        Configure(W, W.Restore.left, W.Restore.top, W.Restore.right, W.Restore.bottom);
    }
    // FocusTopmost skips minimized windows, so the focus moves to another window or to none.
    if (AState == TShowState::Minimized && FFocus == W.Handle) FocusTopmost();
}

THeadlessWindow::~THeadlessWindow() { FBackend.Forget(FHandle); }

void THeadlessWindow::Show() {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) FBackend.Shown(*W);
}

void THeadlessWindow::Hide() {
    if (TDisplayWindow* W = FBackend.Window(FHandle); W && W->Visible) FBackend.Hidden(*W);
}

void THeadlessWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) FBackend.Configure(*W, ALeft, ATop, AWidth, AHeight);
}

void THeadlessWindow::SetTitle(const std::string& ATitle) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) W->Title = ATitle;
}

void THeadlessWindow::SetBorderless(bool AValue) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) W->Borderless = AValue;
}

void THeadlessWindow::SetShowState(TShowState AState) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) FBackend.ChangeState(*W, AState);
}

void THeadlessWindow::SetIcon(const TPixelView& AIcon) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) {
        // Only a non-empty 32-bit image is kept; anything else clears the stored icon and sets its
        // size to 0.
        const bool Has = !AIcon.Empty() && AIcon.Format.BitCount == 32;
        W->IconWidth = Has ? AIcon.Width : 0;
        W->IconHeight = Has ? AIcon.Height : 0;
        W->Icon.clear();
        for (int Y = 0; Has && Y < AIcon.Height; ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(AIcon.Row(Y));
            // Copies the rows one after another, so pixel X,Y of the stored icon is at Y *
            // IconWidth + X.
            W->Icon.insert(W->Icon.end(), Row, Row + AIcon.Width);
        }
    }
}

void THeadlessWindow::Raise() { FBackend.Raise(FHandle); }

void THeadlessWindow::SetShape(const std::vector<RECT>* ARects) {
    TDisplayWindow* W = FBackend.Window(FHandle);
    if (!W) return;
    // Null removes the shape and the whole rectangle takes the pointer again. An empty list is
    // different: the window is shaped with no area, and TopmostAt looks through it to the windows
    // below.
    W->Shaped = ARects != nullptr;
    W->Shape = ARects ? *ARects : std::vector<RECT>();
}

void THeadlessWindow::SetSizeLimits(SIZE AMin, SIZE AMax) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) {
        W->MinSize = AMin;
        W->MaxSize = AMax;
    }
}

void THeadlessWindow::SetOpacity(uint8_t AAlpha) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) W->Opacity = AAlpha;
}

void THeadlessWindow::SetCursor(TCursorShape AShape) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) W->Cursor = AShape;
}

// Copies only the dirty rectangles; the rest of the record keeps what earlier presents left there.
// Does nothing once the record is gone.
void THeadlessPresenter::Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) {
    TDisplayWindow* W = FBackend.Window(FHandle);
    if (!W) return;
    if (W->PixelWidth != ABuffer.Width || W->PixelHeight != ABuffer.Height) {
        W->PixelWidth = ABuffer.Width;
        W->PixelHeight = ABuffer.Height;
        // A new buffer size discards the old picture, so pixels outside the dirty rectangles read
        // 0 until a later present covers them.
        W->Pixels.assign(size_t(ABuffer.Width) * size_t(ABuffer.Height), 0);
    }
    for (const RECT& D : ADirty) {
        // Clips to the buffer to keep the copy inside both images. In a 100-pixel-wide buffer, a
        // rectangle from -5 to 10 gives L 0 and R 10, or 40 bytes a row at 4 bytes a pixel. The
        // source steps by its stride, the record by its width.
        int L = std::max<int>(D.left, 0), T = std::max<int>(D.top, 0);
        int R = std::min<int>(D.right, ABuffer.Width), B = std::min<int>(D.bottom, ABuffer.Height);
        for (int Y = T; Y < B; ++Y)
            if (L < R)
                std::memcpy(&W->Pixels[size_t(Y) * size_t(W->PixelWidth) + size_t(L)],
                            ABuffer.Bits + size_t(Y) * ABuffer.Stride + size_t(L) * 4, size_t(R - L) * 4);
    }
    ++W->PresentCount;
    // PresentCount counts every present that reaches the record; this one leaves out those made
    // while hidden or minimized.
    if (W->Visible && W->State != TShowState::Minimized) ++W->FramesShown;
}

unsigned THeadlessPresenter::FramesShown() const {
    const TDisplayWindow* W = FBackend.Window(FHandle);
    return W ? W->FramesShown : 0;
}

TDisplayWindow* DisplayWindow(HWND AWindow) {
    THeadlessBackend* B = Current();
    return B ? B->Window(AWindow) : nullptr;
}

}  // namespace Detail

using namespace Detail;

void RequestClose(HWND ATopLevel) {
    THeadlessBackend* B = Current();
    // Only asks: the record stays until the program destroys its window.
    if (B && B->Window(ATopLevel)) B->Queue(B->Event(TEventKind::CloseRequest, ATopLevel));
}

void RequestShowState(HWND ATopLevel, TShowState AState) {
    THeadlessBackend* B = Current();
    if (TDisplayWindow* W = B ? B->Window(ATopLevel) : nullptr) B->ChangeState(*W, AState);
}

void RequestBounds(HWND ATopLevel, int ALeft, int ATop, int AWidth, int AHeight) {
    THeadlessBackend* B = Current();
    if (TDisplayWindow* W = B ? B->Window(ATopLevel) : nullptr) B->Configure(*W, ALeft, ATop, AWidth, AHeight);
}

void RequestExpose(HWND ATopLevel, const RECT& ARect) {
    THeadlessBackend* B = Current();
    if (!B || !B->Window(ATopLevel)) return;
    TEvent E = B->Event(TEventKind::Expose, ATopLevel);
    E.Left = ARect.left;
    E.Top = ARect.top;
    // The event carries a size, not edges: {10, 20, 50, 60} becomes 40 by 40 at 10,20.
    E.Width = ARect.right - ARect.left;
    E.Height = ARect.bottom - ARect.top;
    B->Queue(std::move(E));
}

void FocusFromOutside(HWND ATopLevel) {
    THeadlessBackend* B = Current();
    if (!B) return;
    TDisplayWindow* W = ATopLevel ? B->Window(ATopLevel) : nullptr;
    // Handle 0 passes and takes the focus from the whole program. Unknown, hidden and popup
    // windows are ignored.
    if (ATopLevel && (!W || !W->Visible || W->Popup)) return;
    B->SetFocusTo(ATopLevel);
}

void DestroyFromOutside(HWND ATopLevel) {
    THeadlessBackend* B = Current();
    if (!B || !B->Window(ATopLevel)) return;
    // The record goes first, so focus events for the next window precede Destroyed in the queue.
    // The window object outlives its record, and its lookups then return null.
    B->Forget(ATopLevel);
    B->Queue(B->Event(TEventKind::Destroyed, ATopLevel));
}

TWindowInfo WindowInfo(HWND ATopLevel) {
    TWindowInfo I;
    TDisplayWindow* W = DisplayWindow(ATopLevel);
    if (!W) return I;
    I.Exists = true;
    I.Visible = W->Visible;
    // Current() cannot be null here, since DisplayWindow found the record through it.
    I.Focused = Current()->Focus() == ATopLevel;
    I.Borderless = W->Borderless;
    I.Popup = W->Popup;
    I.Left = W->Left;
    I.Top = W->Top;
    I.Width = W->Width;
    I.Height = W->Height;
    I.State = W->State;
    I.Title = W->Title;
    I.PresentCount = W->PresentCount;
    I.IconWidth = W->IconWidth;
    I.IconHeight = W->IconHeight;
    I.Icon = W->Icon;
    I.Cursor = W->Cursor;
    I.Opacity = W->Opacity;
    I.Shaped = W->Shaped;
    I.Shape = W->Shape;
    I.MinSize = W->MinSize;
    I.MaxSize = W->MaxSize;
    return I;
}

std::vector<HWND> Stacking() {
    THeadlessBackend* B = Current();
    // Returns a copy, bottom to top, with hidden windows included.
    return B ? B->Stack() : std::vector<HWND>();
}

COLORREF ReadPixel(HWND ATopLevel, int X, int Y) {
    TDisplayWindow* W = DisplayWindow(ATopLevel);
    // Outside the window the result is CLR_INVALID; inside it, but beyond what was presented, it
    // is 0, which is black.
    if (!W || X < 0 || Y < 0 || X >= W->Width || Y >= W->Height) return CLR_INVALID;
    if (X >= W->PixelWidth || Y >= W->PixelHeight) return 0;
    uint32_t P = W->Pixels[size_t(Y) * size_t(W->PixelWidth) + size_t(X)];
    // The record keeps red in the high byte and COLORREF in the low one, so 0x00112233 comes back
    // as 0x00332211.
    return RGB(BYTE(P >> 16), BYTE(P >> 8), BYTE(P));
}

TSnapshot Snapshot(HWND ATopLevel) {
    TSnapshot S;
    TDisplayWindow* W = DisplayWindow(ATopLevel);
    if (!W) return S;
    S.Width = W->PixelWidth;
    S.Height = W->PixelHeight;
    S.Pixels = W->Pixels;
    return S;
}

}  // namespace Windows::Headless
