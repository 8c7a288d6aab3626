// Windows, messages and the main loop, painting, input, timers, menus, the
// display and icons.
//
// Threads. The main thread is the one that first creates a window, runs a
// message loop, installs a backend or calls InitMainThread(). The window tree
// belongs to it: functions that change the tree (creating, destroying, showing,
// moving, text, focus, capture) called on another thread are carried out on the
// main thread while the caller waits, as SendMessageA does; that thread must
// then be serving its message loop, or the caller waits for ever. Functions
// that only read (IsWindow, GetParent, GetWindowRect, IsWindowVisible,
// GetWindowTextA, ...), InvalidateRect, GetDC/ReleaseDC (and drawing through
// the DC), SetTimer/KillTimer, PostMessageA, PostToMainThread and
// WakeMainThread may be called on any thread without waiting for the main
// thread. The loop functions (GetMessageA, ProcessMessages, ...) are the main
// thread's alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Messages {
struct TMessage;
}
namespace Windows::Backend {
class IBackend;
}

namespace Windows {

// A window's handler: called with every message sent or dispatched to it.
// It sets Result and passes what it does not handle on to DefWindowProcA.
using TWndMethod = std::function<void(Messages::TMessage&)>;

// Window styles (GWL_STYLE).
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// With a top-level window: not decorated, placed or focused by the window manager
// (popup menus, hints). Without WS_CAPTION and WS_THICKFRAME a top-level window
// is borderless (no caption bar and no frame) but otherwise managed.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;  // needs a parent window
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Extended styles (GWL_EXSTYLE); stored and reported, no behaviour of their own yet.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// A top-level window whose opacity SetLayeredWindowAttributes sets. Given at
// creation, it lets the display make a window whose pixels carry that opacity
// (X11: a 32-bit ARGB visual while a compositing manager runs).
constexpr DWORD WS_EX_LAYERED = 0x00080000;

// Parent of message-only windows: they receive sent and posted messages and
// timers but are never shown, hit by the pointer or painted.
constexpr HWND HWND_MESSAGE = 0xFFFFFFFDu;
// SetWindowPos z-order positions (besides a sibling to go directly below).
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;    // treated as HWND_TOP
constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;  // treated as HWND_TOP

// What CreateWindowExA needs. Bounds are relative to the parent's client area,
// in screen coordinates for top-level windows. A window's client area is all of
// it: the frame and caption of a top-level window belong to the window manager,
// outside these bounds.
struct TCreateParams {
    HWND WndParent = 0;  // 0: top-level; HWND_MESSAGE: message-only; else the parent of a child
    int X = 0, Y = 0, Width = 0, Height = 0;
    DWORD Style = 0;  // WS_... (WS_CHILD is implied by a parent window)
    DWORD ExStyle = 0;
    std::string Caption;
};

// WM_NCCREATE's and WM_CREATE's LParam. These are the first messages a window
// gets, before CreateWindowExA has returned: a handler learns its handle here.
struct TCreateWindowInfo {
    HWND Window = 0;
    const TCreateParams* Params = nullptr;
};

// Creates a window. Its handler gets WM_NCCREATE and WM_CREATE (LParam: a
// TCreateWindowInfo*), WM_SIZE (SIZE_RESTORED, the client size) and WM_MOVE,
// then, with WS_VISIBLE, WM_SHOWWINDOW. A top-level window gets a window on the
// display (the backend is started on first need) and a back buffer of its size.
// Fails with 0 for a bad parent (ERROR_INVALID_HANDLE), WS_CHILD without one
// (ERROR_TLW_WITH_WSCHILD), an empty handler (ERROR_INVALID_PARAMETER) or
// WM_CREATE answered with -1. An exception from the display, or from the handler,
// leaves no window behind and is passed on.
HWND CreateWindowExA(const TCreateParams& AParams, TWndMethod AHandler);
// Destroys the window and everything below it: each child before its parent,
// each getting WM_DESTROY then WM_NCDESTROY (the handle is still valid in both).
// Focus, capture and the window under the pointer are given up on the way;
// outside the subtree only the area it leaves is repainted and the window now
// under the pointer gets CM_MOUSEENTER. Calling it again for a window already
// being destroyed does nothing; destroying an ancestor of a window being
// destroyed waits until that destruction is over.
BOOL DestroyWindow(HWND AWindow);
BOOL IsWindow(HWND AWindow);
// The parent of a child window; 0 for top-level and message-only windows and on failure.
HWND GetParent(HWND AWindow);
// Moves a window under another parent (0: it becomes top-level; HWND_MESSAGE:
// message-only). Returns the old parent (0 for a top-level window), 0 on failure
// (ERROR_INVALID_PARAMETER when the new parent is the window or below it).
// The window keeps its bounds, now read in the new parent's coordinates.
HWND SetParent(HWND AWindow, HWND ANewParent);
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;  // same as GA_ROOT: there are no owned windows
HWND GetAncestor(HWND AWindow, UINT AFlags);
// TRUE when AChild is below AParent (at any depth).
BOOL IsChild(HWND AParent, HWND AChild);
// Siblings in z-order: GW_CHILD gives the topmost child, GW_HWNDNEXT the next one below.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND AWindow, UINT ACommand);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// Shows or hides (WM_SHOWWINDOW when that changes). For top-level windows the
// minimized/maximized/normal commands also change the window state at once
// (WM_SIZE with SIZE_MINIMIZED, SIZE_MAXIMIZED or SIZE_RESTORED; maximizing
// fills the display's work area and restoring goes back to the bounds before)
// and ask the display to follow; children only show. SW_SHOWNORMAL restores too.
// Returns TRUE when the window was visible before.
BOOL ShowWindow(HWND AWindow, int ACmdShow);
// The window and all its parents are shown (message-only windows never are).
BOOL IsWindowVisible(HWND AWindow);
BOOL IsIconic(HWND AWindow);  // minimized
BOOL IsZoomed(HWND AWindow);  // maximized
// Sends WM_ENABLE when the state changes. A disabled window gets no mouse input.
// Returns TRUE when the window was disabled before.
BOOL EnableWindow(HWND AWindow, BOOL AEnable);
// The window's own flag (a child of a disabled parent still reports enabled, as on the system).
BOOL IsWindowEnabled(HWND AWindow);

// WM_GETMINMAXINFO's answer. Only the track sizes count here: the smallest
// and the largest outer size the user (through our move/size loop or the
// window manager) or the display may give a top-level window. They come filled
// in with (0, 0) and (32767, 32767), no limit. SetWindowPos does not keep to
// them (ours: Win32 keeps the sizes it is given for some windows within them):
// a window that cannot be sized by the user, whose limits are its size, still
// takes the sizes its program gives it. The maximized size and place are the
// display's.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
// Moves, sizes and restacks; SWP_FRAMECHANGED asks the window for its size
// limits again (WM_GETMINMAXINFO) and tells the display. Sends WM_MOVE (new position) and WM_SIZE
// (SIZE_RESTORED, or the current state of a top-level window; the new client
// size) for what changed; repaints the area left behind and the window itself.
// Negative sizes count as 0. Here, as in CreateWindowExA, places are kept
// between -32768 and 32767 and sizes to 32767, the 16 bits WM_MOVE and WM_SIZE
// carry them in (ours: Win32 keeps larger values where it can; our window
// layer then adds places and sizes up without overflow).
BOOL SetWindowPos(HWND AWindow, HWND AInsertAfter, int X, int Y, int ACx, int ACy, UINT AFlags);
BOOL MoveWindow(HWND AWindow, int X, int Y, int AWidth, int AHeight, BOOL ARepaint);
BOOL BringWindowToTop(HWND AWindow);
// Screen coordinates.
BOOL GetWindowRect(HWND AWindow, RECT* ARect);
// Always (0, 0, width, height).
BOOL GetClientRect(HWND AWindow, RECT* ARect);
BOOL ClientToScreen(HWND AWindow, POINT* APoint);
BOOL ScreenToClient(HWND AWindow, POINT* APoint);
// Maps APoints from one window's client coordinates to another's (0: the screen).
int MapWindowPoints(HWND AFrom, HWND ATo, POINT* APoints, UINT ACount);

// Sends WM_SETTEXT; DefWindowProcA stores the text (and shows a top-level
// window's text as its title).
BOOL SetWindowTextA(HWND AWindow, const char* AText);
// Copies up to AMaxCount - 1 chars and a terminating zero; returns the chars copied.
int GetWindowTextA(HWND AWindow, char* ABuffer, int AMaxCount);
int GetWindowTextLengthA(HWND AWindow);
// The whole text (ours: no length limit, any thread).
std::string GetWindowTextString(HWND AWindow);

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;
// GWL_STYLE reports WS_VISIBLE, WS_DISABLED, WS_MINIMIZE and WS_MAXIMIZE as they
// are now; setting it changes the other bits only (use ShowWindow and
// EnableWindow for those) and updates the decoration of a top-level window.
// Returns the previous value (0 with ERROR_INVALID_HANDLE/PARAMETER on failure).
LONG_PTR GetWindowLongPtrA(HWND AWindow, int AIndex);
LONG_PTR SetWindowLongPtrA(HWND AWindow, int AIndex, LONG_PTR AValue);

// ---- messages ----

// Calls the window's handler at once and returns its Result. From a thread other
// than the main one, the call is carried out on the main thread (inside its
// message loop) while the caller waits; exceptions from the handler come back to
// the caller. 0 with ERROR_INVALID_HANDLE for a bad window.
LRESULT SendMessageA(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
// Any thread: queues the message for the main thread's loop and wakes it.
// AWindow 0 queues a message for the loop itself (GetMessageA returns it).
BOOL PostMessageA(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
// Queues WM_QUIT: the loop that takes it ends (GetMessageA returns FALSE).
void PostQuitMessage(int AExitCode);
// What a window does with a message its handler leaves to the system:
//   WM_CLOSE             DestroyWindow
//   WM_SYSCOMMAND        SC_CLOSE sends WM_CLOSE to the top-level window;
//                        SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE show it so;
//                        SC_MOVE and SC_SIZE move or size it from the keyboard:
//                        the display's own mode where it has one, else a modal
//                        loop of ours (arrows, Enter keeps, Escape puts back);
//                        SC_MOVE | HTCAPTION and SC_SIZE | WMSZ_... with the
//                        left button down, with the pointer (the window
//                        manager's move, else a loop of ours); anything else
//                        does nothing
//   WM_NCHITTEST         HTCLIENT
//   WM_SETCURSOR         the shape of the edge or corner, else the arrow (TRUE)
//   WM_NCLBUTTONDOWN     on HTCAPTION or an edge: SC_MOVE | HTCAPTION or
//                        SC_SIZE | WMSZ_... to the top-level window
//   WM_NCLBUTTONDBLCLK   on HTCAPTION: SC_MAXIMIZE, or SC_RESTORE when maximized
//   WM_SYSKEYDOWN        Alt+F4: SC_CLOSE; Alt+Space: SC_KEYMENU with a space
//   WM_PAINT             validates the window
//   WM_ERASEBKGND        nothing (Result 0: not erased)
//   WM_SETTEXT           stores the text (Result TRUE)
//   WM_GETTEXT(LENGTH)   copies the text out
//   WM_NCCREATE          Result TRUE
// Everything else: Result 0.
LRESULT DefWindowProcA(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // milliseconds, from the event that caused the message
    POINT pt;    // pointer position in screen coordinates when it was queued
    DWORD lPrivate;  // key presses: the character TranslateMessage makes of them
};

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// Main thread. Each call first runs the requests queued by PostToMainThread (and
// messages sent from other threads), takes the display's events (window-manager
// events are handled at once; input becomes queued messages), and shows what was
// drawn since the last call. It then returns, in this order: a posted or input
// message, WM_PAINT for the first window (parents before children) that needs
// painting, WM_TIMER for a timer that is due. AWindow (0: any) and the message
// range (0, 0: any) filter what is returned. GetMessageA waits for one and returns
// FALSE for WM_QUIT; PeekMessageA returns FALSE at once when there is none.
// Raises SysUtils::Exception when the display is lost (and again on every later
// call, so no loop waits for ever on a dead display). On another thread these,
// WaitMessage and ProcessMessages do nothing and fail with ERROR_INVALID_THREAD_ID
// (GetMessageA returns -1).
BOOL GetMessageA(MSG* AMsg, HWND AWindow, UINT AFilterMin, UINT AFilterMax);
BOOL PeekMessageA(MSG* AMsg, HWND AWindow, UINT AFilterMin, UINT AFilterMax, UINT ARemoveMsg);
// Key presses become WM_CHAR (WM_SYSCHAR with Alt) for their character, queued to
// come next. Returns TRUE when it queued one.
BOOL TranslateMessage(const MSG* AMsg);
// Hands the message to its window's handler (a WM_PAINT the handler leaves
// unvalidated is validated anyway, so a window cannot repaint in a busy loop).
LRESULT DispatchMessageA(const MSG* AMsg);
// Waits until something is pending for the loop (a posted message, request,
// display event, paint or due timer). Returns at once when something already is.
BOOL WaitMessage();
// Ours: as WaitMessage, giving up after AMilliseconds; TRUE when something is pending.
BOOL WaitMessageTimeout(DWORD AMilliseconds);
// Ours: handles everything pending (translating and dispatching each message,
// each timer at most once and each window's paint at most once per call) and
// returns without waiting. Returns FALSE when it took a WM_QUIT (its exit code in
// *AExitCode), which ends the call.
BOOL ProcessMessages(int* AExitCode = nullptr);

// Ours. Makes the calling thread the main thread. Needed only when the first
// thread to use windows is not the one meant to run the loop.
void InitMainThread();
bool IsMainThread();
// Ours, any thread: runs AProc on the main thread from its message loop (any
// loop: GetMessageA, PeekMessageA, ProcessMessages, modal loops built on them),
// in the order queued, and wakes the loop. Does not wait. This is what
// synchronizing with the main thread (TThread::Synchronize) builds on. An
// exception AProc lets out comes out of the loop call that ran it.
void PostToMainThread(std::function<void()> AProc);
// Ours, any thread: runs AProc on the main thread and waits until it has run;
// on the main thread it runs at once. An exception from AProc is raised again
// in the caller. The main thread must be serving its loop, or this waits for ever.
void RunOnMainThread(const std::function<void()>& AProc);
// Ours, any thread: makes a waiting loop wake up and go round once (to show what
// a worker thread has drawn, or to look at a flag).
void WakeMainThread();

// ---- painting ----

// Adds ARect (client coordinates; null: all of it) to the window's update
// area, and that of its children beneath it; the loop then sends WM_PAINT to each
// in turn, parents first. AErase asks BeginPaint to send WM_ERASEBKGND.
// Hidden windows keep their update area until shown. AWindow 0: every window.
BOOL InvalidateRect(HWND AWindow, const RECT* ARect, BOOL AErase);
BOOL ValidateRect(HWND AWindow, const RECT* ARect);
// The bounding box of the update area (client coordinates); FALSE when empty.
BOOL GetUpdateRect(HWND AWindow, RECT* ARect, BOOL AErase);
// Sends WM_PAINT now when the window needs painting and is visible.
BOOL UpdateWindow(HWND AWindow);
// Main thread: shows what has been painted and waits until the display has
// carried it out (on X11, a round trip to the server). FALSE elsewhere.
BOOL GdiFlush();
// Ours, main thread: how many frames of the top-level window the display has
// put on the screen, counting only frames shown after the display showed the
// window (on X11: presents after the server first exposed the mapped window);
// 0 for other windows. With the loop idle (nothing left to paint) and this
// above 0, the window's whole current picture has gone to the display. The
// first frame shown posts WM_FRAMESHOWN to the window.
UINT GetWindowFramesShown(HWND AWindow);

// How many GDI objects (bitmaps, brushes, pens, palettes, fonts, device
// contexts; GR_GDIOBJECTS) or USER objects (windows, menus, icons and cursors;
// GR_USEROBJECTS) the process holds, stock objects included. AProcess is
// GetCurrentProcess(); another process, or another flag, gives 0 with
// ERROR_INVALID_PARAMETER.
constexpr DWORD GR_GDIOBJECTS = 0;
constexpr DWORD GR_USEROBJECTS = 1;
DWORD GetGuiResources(HANDLE AProcess, DWORD AFlags);
// Any thread: a device context that draws into the top-level window's back
// buffer, with (0, 0) at the window's client origin, clipped to the window and
// all its parents, and to nothing when it or a parent is hidden. It follows the
// window when it moves, resizes or hides until ReleaseDC. Fails with 0 and
// ERROR_DC_NOT_FOUND for a window without a top-level window above it
// (message-only windows).
HDC GetDC(HWND AWindow);
int ReleaseDC(HWND AWindow, HDC ADC);

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // TRUE when the background still needs erasing (WM_ERASEBKGND returned 0)
    RECT rcPaint;  // client coordinates
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
// Main thread. A DC as GetDC's, clipped further to the update area, which it
// validates; sends WM_ERASEBKGND first when InvalidateRect asked for erasing.
HDC BeginPaint(HWND AWindow, PAINTSTRUCT* APaint);
BOOL EndPaint(HWND AWindow, const PAINTSTRUCT* APaint);

// ---- input ----

// Mouse messages go to the capture window wherever the pointer is. Pressing a
// button captures the pointer for the window pressed until every button is up
// again, even without SetCapture. WM_CAPTURECHANGED tells the window that loses
// an explicit capture. A popup that grabs the display's input (the backend
// screen's GrabInput) takes the capture as well, to get the pointer outside itself.
HWND SetCapture(HWND AWindow);
BOOL ReleaseCapture();
HWND GetCapture();
// Sends WM_KILLFOCUS to the old focus window and WM_SETFOCUS to the new one.
// Returns the old one; 0 on failure (bad, message-only or disabled window).
HWND SetFocus(HWND AWindow);
HWND GetFocus();
// The top-level window the display last gave the focus to (0: none of ours).
HWND GetActiveWindow();
// The deepest visible window at the screen point (message-only windows never are).
HWND WindowFromPoint(POINT APoint);
BOOL GetCursorPos(POINT* APoint);

// ---- cursors ----
//
// The display's standard pointer shapes. LoadCursorA(0, IDC_...) gives one
// (shared: there is nothing to destroy); any other instance or name gives 0
// (ERROR_RESOURCE_NAME_NOT_FOUND). SetCursor shows the shape over our
// top-level window under the pointer and keeps it until the next SetCursor
// (WM_SETCURSOR's default handling sets it before each mouse message); it
// returns the cursor set before (0 at first). A cursor that is no shape of
// these is refused: nothing changes and 0 comes back (ERROR_INVALID_HANDLE).
// Ours: over the edges and corners of a window, WM_SETCURSOR's default
// handling shows the display's shape for that edge or corner (X11's
// left_side, top_left_corner, ...); GetCursor then returns a handle of its
// own for it, which SetCursor takes back.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(uintptr_t(32512));
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(uintptr_t(32642));
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(uintptr_t(32643));
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(uintptr_t(32644));
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(uintptr_t(32645));
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(uintptr_t(32646));
HCURSOR LoadCursorA(HINSTANCE AInstance, const char* AName);
HCURSOR SetCursor(HCURSOR ACursor);
HCURSOR GetCursor();
// SHORT with the high bit set while the key is down (VK_SHIFT, VK_CONTROL,
// VK_MENU, the mouse buttons, and any key last reported pressed).
SHORT GetKeyState(int AVirtualKey);
// A second press of the same button on the same window within this many
// milliseconds (inclusive) and this many pixels along each axis (inclusive) gives
// WM_xBUTTONDBLCLK instead of WM_xBUTTONDOWN. Time 0 means the default, 500.
// Distance default 4.
BOOL SetDoubleClickTime(UINT AMilliseconds);
UINT GetDoubleClickTime();
void SetDoubleClickDistance(int APixels);
int GetDoubleClickDistance();

// ---- timers ----

// Any thread. WM_TIMER (WParam: AIDEvent) to the window from the main loop every
// AElapse ms (at least 10); setting an existing timer again restarts it.
// Returns AIDEvent, 0 for a bad window. Destroying the window kills its timers.
UINT_PTR SetTimer(HWND AWindow, UINT_PTR AIDEvent, UINT AElapse);
BOOL KillTimer(HWND AWindow, UINT_PTR AIDEvent);

// ---- menus ----

// Native popup menus: lists of items (text, command identifier or submenu,
// state flags) that TrackPopupMenu shows and lets the user choose from. Any
// thread may build and read them; TrackPopupMenu is the main thread's alone.
// Calls with a bad or stale HMENU fail with ERROR_INVALID_HANDLE.

// AppendMenuA / GetMenuState flags (the system's values).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;  // GetMenuState: the menu's default item

HMENU CreatePopupMenu();
// Appends an item: MF_SEPARATOR (no text), MF_POPUP (AIDNewItem is the submenu's
// HMENU, which from then on belongs to this menu) or a text item with command
// AIDNewItem (the low 16 bits count). The text is copied; a text item with
// ANewItem null is a separator (an empty text "" stays a text item).
// Separators read back as MF_SEPARATOR | MF_GRAYED | MF_DISABLED. A submenu may be
// appended to one menu only, and never to itself or a menu inside it
// (ERROR_INVALID_PARAMETER). MF_POPUP with a handle that is no menu appends a
// plain text item with that identifier. A tree is at most 25 menus deep: an
// append that would make it deeper fails and leaves the last error alone.
BOOL AppendMenuA(HMENU AMenu, UINT AFlags, UINT_PTR AIDNewItem, const char* ANewItem);
// Destroys the menu and every submenu appended to it. A submenu destroyed on
// its own leaves its item in the parent: same position, text and GetSubMenu
// handle (IsMenu FALSE on it); the item then holds no items and opens nothing.
BOOL DestroyMenu(HMENU AMenu);
BOOL IsMenu(HMENU AMenu);
int GetMenuItemCount(HMENU AMenu);  // -1 on failure
// The command identifier at a position; 0xFFFFFFFF for a submenu, a separator or a bad position.
UINT GetMenuItemID(HMENU AMenu, int APos);
HMENU GetSubMenu(HMENU AMenu, int APos);  // 0 when that item opens none
// MF_BYPOSITION or MF_BYCOMMAND (searching submenus too). By command a popup
// item answers to its submenu's handle, but only when no other item in the tree
// has that identifier. The item's flags (MF_GRAYED, MF_CHECKED, MF_POPUP,
// MF_SEPARATOR, MF_MENUBREAK, MF_MENUBARBREAK, MF_DEFAULT); for a popup item
// the submenu's item count in bits 8..15 and the flags in the low byte only.
// 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU AMenu, UINT AItem, UINT AFlags);
// Copies the item's text (at most AMax - 1 characters and a 0); returns its length.
// With ABuffer null or AMax 0 returns the length only. 0 when there is no such item.
int GetMenuStringA(HMENU AMenu, UINT AItem, char* ABuffer, int AMax, UINT AFlags);
// Ours: the whole text of an item, "" when there is none.
std::string GetMenuText(HMENU AMenu, UINT AItem, UINT AFlags);
// AByPos TRUE: AItem is a position; else a command. AItem 0xFFFFFFFF: no default.
BOOL SetMenuDefaultItem(HMENU AMenu, UINT AItem, UINT AByPos);
// MF_GRAYED/MF_ENABLED and MF_CHECKED/MF_UNCHECKED, with MF_BYPOSITION or
// MF_BYCOMMAND. Both return the previous state (those flags or 0), -1 when
// there is no such item.
BOOL EnableMenuItem(HMENU AMenu, UINT AItem, UINT AEnable);
BOOL CheckMenuItem(HMENU AMenu, UINT AItem, UINT ACheck);

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Main thread. Shows the menu at the screen point (the corner the alignment
// flags name; a menu that would leave the work area is moved back into it) and
// runs a modal loop until an item is chosen or the menu is dismissed (Escape,
// a click outside every open menu, the owner window destroyed, WM_QUIT, which
// is queued again). The loop serves posted messages, paints, timers and requests
// from other threads meanwhile. Mouse: hover highlights and opens submenus, a
// release over an enabled item chooses it. Keys: Up/Down, Right/Left into and
// out of submenus, Enter, Escape, and the items' '&' mnemonics.
// With TPM_RETURNCMD the chosen command is returned (0: none); otherwise
// WM_COMMAND (WParam: the command) is posted to AOwner and the result is TRUE
// when something was chosen. 0 with ERROR_INVALID_HANDLE for a bad menu; an
// empty menu returns 0 at once.
BOOL TrackPopupMenu(HMENU AMenu, UINT AFlags, int X, int Y, int AReserved, HWND AOwner, const RECT* ARect);

// ---- the display ----

// Ours. Main thread. Installs the display backend (destroying every window and
// forgetting the state of the one before, as ShutdownWindowLayer). Without a
// call, the first top-level window starts Backend::CreateBackend().
void SetBackend(std::unique_ptr<Backend::IBackend> ABackend);
// Ours, main thread: the backend in use (platform/backend.h), null when none
// has started.
Backend::IBackend* CurrentBackend();
// Ours. Main thread. Starts the display backend now, as the first top-level
// window would (Backend::CreateBackend, unless one is installed). Raises
// SysUtils::EDisplayError when no display can be opened.
void OpenDisplay();
// Ours, main thread: the display connection has been lost (every loop call
// raises SysUtils::EDisplayError from then on), until ShutdownWindowLayer.
bool IsDisplayLost();
// Ours. Main thread. Destroys every window (with their messages), drops queued
// messages, requests (running those a thread waits for), timers and the display
// backend, and puts focus, capture, pointer tracking, double-click settings and
// key state back to their start. Tests call it between cases.
void ShutdownWindowLayer();
// ---- layered windows ----
//
// A top-level window with WS_EX_LAYERED: LWA_ALPHA sets the whole window's
// opacity, AAlpha 0 (invisible) to 255 (opaque), which the display applies as
// it composites (X11: the alpha of the pixels of a window made layered while
// a compositing manager ran, _NET_WM_WINDOW_OPACITY otherwise, which a
// compositing manager honours; without one the window stays opaque);
// LWA_COLORKEY makes the pixels of colour AKey no part of the window:
// nothing shows there and the pointer goes to what lies below (X11: the X
// Shape extension, bounding and input shapes, and alpha 0 in a window whose
// pixels carry alpha), following what the window presents. Each call replaces
// both: a flag left out turns its effect off. FALSE with ERROR_INVALID_HANDLE
// for a bad window, ERROR_INVALID_PARAMETER for a child window, one without
// WS_EX_LAYERED, no flags or other flags. GetLayeredWindowAttributes reads
// back what was set (flags: LWA_ALPHA while the alpha is below 255,
// LWA_COLORKEY while there is a key).
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
BOOL SetLayeredWindowAttributes(HWND AWindow, COLORREF AKey, BYTE AAlpha, DWORD AFlags);
BOOL GetLayeredWindowAttributes(HWND AWindow, COLORREF* AKey, BYTE* AAlpha, DWORD* AFlags);

// ---- icons ----

// Icons are images with transparency, kept as 32-bit ARGB pixels behind checked
// HICON handles; any thread may make, read and destroy them.
//
// Reads the RT_GROUP_ICON resource (an icon file) of that name and makes an icon
// of the image closest to 32 x 32, of those the most colours. Each call makes a
// new icon, which DestroyIcon frees. Images may be bitmaps of 1, 4, 8, 24 or 32
// bits per pixel, with their 1-bit mask (transparent where it is set); a 32-bit
// image whose alpha bytes are not all 0 takes its transparency from them. 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is no such resource, ERROR_INVALID_DATA
// when the file is damaged or its image is of a kind we do not read (PNG).
HICON LoadIconA(HINSTANCE AInstance, const char* AName);
// Ours: the same for an icon file in memory.
HICON CreateIconFromIcoFile(const void* AData, size_t ASize);
BOOL DestroyIcon(HICON AIcon);
// Ours: the icon's size and pixels (0xAARRGGBB, rows from the top; fully
// transparent pixels are 0). Any pointer may be null. FALSE (ERROR_INVALID_HANDLE)
// for a bad icon.
BOOL GetIconPixels(HICON AIcon, int* AWidth, int* AHeight, std::vector<uint32_t>* AArgb);

}  // namespace Windows

TOVREN_PUBLIC_END

// Window messages and their constants belong with the window functions above.
#include "platform/messages.h"
