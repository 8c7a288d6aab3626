// Inside the window layer: the window records, the main-thread queue and the
// state shared by the user*.cpp files. Only platform code includes this.
//
// Locking. Tree() (recursive) guards every window record, the root list and the
// focus/capture/pointer state; it is never held while a handler runs, so code
// that sends a message must look its window up again afterwards (or hold the
// shared_ptr and check Alive). QueueMutex guards the posted queue, requests and
// timers; BackendMutex only the backend pointer (for Wake from other threads).
// Order: Tree, then the gdi's StateMutex (through SetDC...), then a back
// buffer's DirtyMutex; QueueMutex and BackendMutex are taken alone.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/windows.h"
#include "platform/backend.h"
#include "platform/gdi_internal.h"
#include "platform/handles.h"

namespace Windows::User {

// A top-level window's pixels: 32-bit 0x00RRGGBB, top-down rows. Window DCs
// draw into it under Mutex; what they touch is collected in Dirty until the
// main loop presents it.
struct TBackBuffer {
    Gdi::TPixelMemory Pixels;
    std::mutex Mutex;
    Gdi::TDrawTarget Target;
    std::mutex DirtyMutex;
    std::vector<RECT> Dirty;

    void AddDirty(const RECT& ARect);
    std::vector<RECT> TakeDirty();
};
std::shared_ptr<TBackBuffer> NewBackBuffer(int AWidth, int AHeight);
// The buffer's drawing target, keeping the whole buffer alive.
std::shared_ptr<Gdi::TDrawTarget> TargetOf(const std::shared_ptr<TBackBuffer>& ABuffer);

struct TOpenDC {
    HDC DC = 0;
    bool Paint = false;  // made by BeginPaint: clipped to PaintRect as well
    RECT PaintRect{0, 0, 0, 0};  // client coordinates
};

struct TWindow {
    HWND Handle = 0;
    TWindow* Parent = nullptr;
    std::vector<TWindow*> Children;  // bottom to top
    bool MessageOnly = false;  // a root under HWND_MESSAGE
    DWORD Style = 0, ExStyle = 0;
    LONG_PTR UserData = 0, Id = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Visible = false;
    bool Enabled = true;
    std::string Text;
    std::shared_ptr<TWndMethod> Handler;

    RECT Update{0, 0, 0, 0};  // bounding box of the area to repaint, client coordinates
    bool Erase = false;
    uint64_t InvalidateSerial = 0;
    uint64_t PaintedInPass = 0;

    bool Destroying = false;
    bool Alive = true;
    std::vector<TOpenDC> DCs;

    // Top-level windows only.
    std::unique_ptr<Backend::IWindow> Native;
    std::shared_ptr<TBackBuffer> Buffer;
    Backend::TShowState ShowState = Backend::TShowState::Normal;
    RECT RestoreBounds{0, 0, 0, 0};  // left, top, width, height before maximizing
    HWND LastFocus = 0;
    // WM_SETICON's icons (not owned by the window).
    HICON BigIcon = 0, SmallIcon = 0;
    // SetLayeredWindowAttributes' LWA_ALPHA: the whole window's opacity; its
    // LWA_COLORKEY: pixels of that colour are not part of the window (the
    // shape sent to the display, recomputed as the window presents). Main thread.
    BYTE Alpha = 255;
    bool HasColorKey = false;
    COLORREF ColorKey = 0;
    bool ShapeSent = false;
    std::vector<RECT> SentShape;
    // The size limits the display was last told (SetSizeLimits; 0 on a side
    // for no limit, which is what a display starts with), and the size the
    // display last gave beyond them, which was asked back into them once.
    SIZE SentMin{0, 0}, SentMax{0, 0};
    SIZE Refused{-1, -1};
};
using PWindow = std::shared_ptr<TWindow>;

// A colour key (COLORREF, 0x00BBGGRR) as the back buffer holds it (0x00RRGGBB).
inline uint32_t KeyPixel(COLORREF AKey) {
    return uint32_t(GetRValue(AKey)) << 16 | uint32_t(GetGValue(AKey)) << 8 | GetBValue(AKey);
}

// Shows that shape over the top-level window under the pointer, as SetCursor
// does with its handle (user_input.cpp).
void SetCursorShape(Backend::TCursorShape AShape);

// WM_SETICON and WM_GETICON as DefWindowProcA carries them out (user_icon.cpp).
LRESULT IconMessage(const PWindow& AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam);

struct TTimer {
    HWND Window = 0;
    UINT_PTR Id = 0;
    UINT Interval = 0;
    std::chrono::steady_clock::time_point Due;
    uint64_t FiredInPass = 0;
};

// A posted message, or a display input event still to be turned into one
// (which happens when the loop reaches it, so hit testing sees the tree as it
// is then).
struct TQueued {
    uint64_t Serial = 0;
    bool Input = false;
    bool Busy = false;  // input being translated right now
    bool Translated = false;  // Msg was translated from Event
    MSG Msg{};
    Backend::TEvent Event;
};

struct TLastPress {
    int Button = 0;
    HWND Window = 0;
    uint64_t Time = 0;
    int ScreenX = 0, ScreenY = 0;
    bool Valid = false;
};

// Told of each popup menu TrackPopupMenu shows, once it is drawn and presented:
// the menu, its own top-level window and that window's top-left corner on the
// screen. Returns the command to choose (one that is not an enabled item of the
// menu dismisses it, as 0 does), or nothing to leave the choice to the user.
// Tests of a display without a user install one (Headless::SetMenuChooser).
using TPopupMenuObserver = std::function<std::optional<UINT>(HMENU AMenu, HWND APopup, POINT ATopLeft)>;

struct TState {
    std::recursive_mutex Tree;
    Handles::THandleTable<TWindow> Windows{Handles::THandleType::Window};
    std::vector<TWindow*> Roots;  // top-level and message-only roots, bottom to top

    HWND Focus = 0, Capture = 0, ImplicitCapture = 0, Hover = 0, Active = 0;
    // Where the pointer is: over which top-level window (0: none of ours) at
    // which point of it, and on the screen.
    HWND PointerTop = 0;
    HCURSOR CursorShape = 0;  // the last SetCursor's (tree lock)
    POINT PointerPos{0, 0};
    POINT Cursor{0, 0};
    unsigned Buttons = 0;  // bit 0 left, 1 middle, 2 right
    TLastPress LastPress;
    TLastPress PressBefore;  // LastPress as it was before the last press was translated
    Backend::TEvent LastInput;  // the display event of the last input message taken
    UINT DoubleClickTime = 500;
    int DoubleClickDistance = 4;
    bool KeyDown[256] = {};

    std::mutex QueueMutex;
    std::condition_variable QueueCV;
    std::deque<TQueued> Posted;
    std::deque<std::function<void()>> Requests;
    std::vector<TTimer> Timers;
    bool WakePending = false;
    uint64_t NextSerial = 1;

    std::mutex BackendMutex;
    std::shared_ptr<Backend::IBackend> Backend;
    bool DisplayLost = false;  // main thread
    std::string DisplayLostMessage;
    TPopupMenuObserver PopupMenuObserver;  // main thread; ShutdownWindowLayer removes it

    std::atomic<bool> FlushPending{false};
    std::chrono::steady_clock::time_point LastFlush{};  // main thread: when FlushBuffers last presented
    std::atomic<std::thread::id> MainThread{};
    uint64_t PassCounter = 0;  // main thread
    uint64_t CurrentPass = 0;
};

TState& State();

using TTreeLock = std::unique_lock<std::recursive_mutex>;
inline TTreeLock LockTree() { return TTreeLock(State().Tree); }

// ---- threads ----

// True on the main thread, or while none has been chosen.
bool OnMainThread();
// Makes the calling thread the main thread if none is yet.
void ClaimMainThread();

// Runs AProc on the main thread and returns what it returns, with the main
// thread's GetLastError carried back to the caller.
template <class F>
auto Marshal(F&& AProc) -> decltype(AProc()) {
    using R = decltype(AProc());
    R Result{};
    DWORD Error = ERROR_SUCCESS;
    RunOnMainThread([&] {
        Result = AProc();
        Error = GetLastError();
    });
    SetLastError(Error);
    return Result;
}

// ---- windows (user_window.cpp) ----

// The window behind a live handle (ERROR_INVALID_HANDLE and null otherwise).
PWindow Find(HWND AWindow);
TWindow* Root(TWindow* AWindow);
// In a tree that reaches the display (not under HWND_MESSAGE).
bool OnDisplay(TWindow* AWindow);
bool IsTopLevel(const TWindow* AWindow);
// The window and all its parents are visible.
bool ShownInTree(TWindow* AWindow);
// The window and all its parents are enabled.
bool EnabledInTree(TWindow* AWindow);
bool InSubtree(TWindow* ARoot, HWND AWindow);
// The client origin in its root's client coordinates, and on the screen.
POINT OffsetInRoot(TWindow* AWindow);
POINT ScreenOrigin(TWindow* AWindow);
// Calls the handler (main thread, no lock held). 0 with ERROR_INVALID_HANDLE for a dead window.
LRESULT Deliver(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
// Moves and sizes, sending WM_MOVE/WM_SIZE; ANotifyBackend passes new bounds of
// a top-level window on to the display; AForceSize sends WM_SIZE even when the
// size stays (a state change).
void ApplyBounds(const PWindow& AWindow, int X, int Y, int AWidth, int AHeight, bool ANotifyBackend,
                 bool AForceSize);
// Minimizes, maximizes or restores a top-level window (AFromDisplay: the
// display did it already, do not ask it).
void ApplyShowState(const PWindow& AWindow, Backend::TShowState AState, bool AFromDisplay);
WPARAM SizeType(const TWindow* AWindow);
void DestroyAllWindows();

// A top-level window's size limits as WM_GETMINMAXINFO answers (main thread):
// Min and Max are what a size is kept within, Max at least Min.
struct TSizeLimits {
    SIZE Min{0, 0}, Max{0, 0};
    int Width(int AValue) const { return std::clamp(AValue, int(Min.cx), int(Max.cx)); }
    int Height(int AValue) const { return std::clamp(AValue, int(Min.cy), int(Max.cy)); }
};
TSizeLimits SizeLimits(HWND AWindow);
// Asks the window for its limits and tells the display when they differ from
// what it was told last (0 on a side for no limit).
void SendSizeLimits(const PWindow& AWindow);

// A window's place and size are kept to the 16 bits that WM_MOVE and WM_SIZE
// carry them in: a window reports the place it has, and the sums the window
// layer makes of places and sizes (clips, invalidation, screen positions)
// stay far inside int.
constexpr int MinWindowCoordinate = -32768, MaxWindowCoordinate = 32767;
inline int WindowCoordinate(int AValue) { return std::clamp(AValue, MinWindowCoordinate, MaxWindowCoordinate); }
inline int WindowExtent(int AValue) { return std::clamp(AValue, 0, MaxWindowCoordinate); }

// Live menus and icons (GetGuiResources).
size_t MenuObjectCount();
size_t IconObjectCount();
// The deepest shown window at a point of a top-level window (user_geometry.cpp).
HWND HitTest(HWND ATopLevel, POINT APoint);

// ---- painting (user_paint.cpp) ----

// Adds ARect (client coordinates, clipped to the window) to the update area of
// the window and the children beneath it. Tree lock held.
void InvalidateTree(TWindow* AWindow, const RECT& ARect, bool AErase);
void InvalidateAll(TWindow* AWindow);
// Invalidates the part of the parent (or nothing for roots) a child covers.
void InvalidateUnder(TWindow* AWindow);
// Points every open DC of the subtree at where its window is now. Tree lock held.
void UpdateDCs(TWindow* AWindow);
// Deletes the window's open DCs. Tree lock held.
void DropDCs(TWindow* AWindow);
// Reallocates a top-level window's buffer to its size, keeping what it can.
void ResizeBuffer(TWindow* AWindow);
// The next window needing WM_PAINT (filter: 0 = any); 0 when none.
HWND NextPaint(HWND AFilter);
// Shows what was drawn since the last call (main thread).
void FlushBuffers();
// A loop waiting for messages shows what other threads draw at most once a
// frame: milliseconds until the pending drawing is due to be shown (0: now;
// -1: nothing is pending). A loop that looks without waiting shows it at once.
int FlushDelay();
// Sends WM_PAINT and validates what the handler left (DispatchMessageA, UpdateWindow).
void PaintWindow(HWND AWindow);

// ---- input (user_input.cpp) ----

// Turns a display input event into the message it gives (false: none), with
// focus, capture, pointer tracking and double clicks handled on the way.
bool TranslateInput(const Backend::TEvent& AEvent, MSG& AMsg);
// Main thread. The press (a display event) that ended a popup menu goes on to
// the window under the pointer, as Win32's menus leave such a press in the
// queue: it is queued first, to be translated again now that the menu's capture
// is gone, and it makes a double click with the press before it where it would
// have without the menu.
void ReplayPress(const Backend::TEvent& AEvent);
// Queues a display input event to be translated when the loop reaches it: at
// the back, or (AFront) before everything queued.
void EnqueueInput(Backend::TEvent AEvent, bool AFront);
// Sends CM_MOUSELEAVE/CM_MOUSEENTER when the window under the pointer changed.
void RefreshHover();
// Forgets focus, capture and pointer tracking inside a subtree about to go.
void ForgetSubtree(TWindow* AWindow);
void ResetInput();

// ---- queue and loop (user_queue.cpp) ----

void KillTimersOf(HWND AWindow);
void ResetQueue();
// The backend, started on first need (main thread).
Backend::IBackend& EnsureBackend();
// The screen area that maximized windows fill and popup menus stay inside: the
// display's, or 0, 0, 1024, 768 when it does not say (main thread).
RECT WorkArea();
// Handles a window-manager event from the display (main thread).
void HandleDisplayEvent(const Backend::TEvent& AEvent);

// ---- native menus (user_menu.cpp) ----

struct TMenuItemInfo {
    UINT Flags = 0;  // MF_ values as given to AppendMenuA (MF_POPUP, MF_SEPARATOR, ...)
    UINT Id = 0;     // command identifier (16 bits); 0 for submenus and separators
    HMENU Sub = 0;   // the submenu of an MF_POPUP item
    bool SubGone = false;  // that submenu was destroyed on its own; the item opens nothing
    std::string Text;
    bool Default = false;
};
// A copy of a menu's items, in order (Sub is 0 where the submenu is gone);
// false for a bad handle.
bool MenuItems(HMENU AMenu, std::vector<TMenuItemInfo>& AItems);

}  // namespace Windows::User
