// The headless display: top-level windows that exist only in memory, with the
// pixels last presented kept for each, and a window manager that reports every
// change back as the events a real one would send (bounds, state, focus). Tests
// drive it with injected input and read back exactly what would be on screen.
//
// Everything here is for the main thread. Injected input is queued as display
// events: it reaches windows when the loop next runs (Windows::ProcessMessages(),
// PumpUntil, GetMessageA, ...).
//
// Pointer model: one pointer over a screen where windows are stacked in the
// order they were shown or raised (the last on top); hidden and minimized
// windows are not hit. While a button is down the window pressed keeps
// receiving the pointer, wherever it goes (as an X server's implicit grab), and
// a grab (the screen's GrabInput) sends everything to the grabbing window.
// Moving from one window to another, or off every window, sends PointerLeave to
// the one left.
//
// Focus model: showing a managed window (not WS_POPUP) or pressing a button on
// it gives it the focus; hiding the focused one passes the focus to the
// topmost visible managed window. The program is active (Activation events)
// while one of its windows has the focus; when none has, another program has it.
//
// Clock: injected events carry the headless clock's time, which moves only
// with AdvanceClock. Two clicks at the same place with no AdvanceClock between
// them are a double click.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform/backend.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Headless {

// A new headless backend ("headless" in the backend registry).
std::unique_ptr<Backend::IBackend> CreateBackend();
// Installs a new headless backend in the window layer (Windows::SetBackend):
// every existing window is destroyed and the state reset first.
void Install();
// True while the window layer's backend is a headless one; the calls below do
// nothing (or return empty values) otherwise.
bool Active();

// ---- input ----

constexpr int LeftButton = 1, MiddleButton = 2, RightButton = 3;

// Moves the pointer to a screen position.
void MoveMouse(int AScreenX, int AScreenY);
// Moves the pointer to a point in a window's client coordinates (any window:
// its position on screen is worked out through its parents).
void MoveMouseTo(HWND AWindow, int X, int Y);
// Takes the pointer off every window (PointerLeave to the one it was over).
void LeavePointer();
void Press(int AButton = LeftButton);
void Release(int AButton = LeftButton);
// Press and release where the pointer is.
void Click(int AButton = LeftButton);
// A key press with its character (a Unicode code point, 0 for none) and its release.
// VK_SHIFT, VK_CONTROL and VK_MENU held down add their modifier to later events.
void KeyDown(unsigned AVirtualKey, uint32_t AChar = 0);
void KeyUp(unsigned AVirtualKey);
// KeyDown and KeyUp.
void Key(unsigned AVirtualKey, uint32_t AChar = 0);
// The user asks the window manager to close a top-level window (its close button).
void RequestClose(HWND ATopLevel);
// The user (through the window manager) minimizes, maximizes or restores a window.
void RequestShowState(HWND ATopLevel, Backend::TShowState AState);
// The user (through the window manager) moves or resizes a window.
void RequestBounds(HWND ATopLevel, int ALeft, int ATop, int AWidth, int AHeight);
// The window manager asks for a rectangle to be shown again (Expose).
void RequestExpose(HWND ATopLevel, const RECT& ARect);
// The user gives the focus to a shown managed window through the window
// manager (Alt+Tab, a click on its frame), or with 0 to another program or the
// desktop, which deactivates this one.
void FocusFromOutside(HWND ATopLevel);
// Another program destroys a top-level window on the display: it is gone at
// once (nothing presented to it is kept), and the window layer hears of it.
void DestroyFromOutside(HWND ATopLevel);
// The display goes away: the next loop call raises.
void LoseDisplay(const std::string& AMessage);
// The clock injected events are stamped with (milliseconds).
uint64_t Clock();
void AdvanceClock(uint64_t AMilliseconds);

// ---- what the display shows ----

struct TWindowInfo {
    bool Exists = false;  // a display window stands for this handle
    bool Visible = false;  // mapped (shown), whatever the state
    bool Focused = false;
    bool Borderless = false;
    bool Popup = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // outer bounds on screen
    Backend::TShowState State = Backend::TShowState::Normal;
    std::string Title;
    size_t PresentCount = 0;  // how many times pixels were presented
    // The icon last given to the window (0xAARRGGBB, rows from the top); 0 x 0 for none.
    int IconWidth = 0, IconHeight = 0;
    std::vector<uint32_t> Icon;
    Backend::TCursorShape Cursor = Backend::TCursorShape::Arrow;  // the pointer's shape over it
    uint8_t Opacity = 255;  // the whole window's, 255 opaque
    bool Shaped = false;  // only the Shape rectangles (window coordinates) exist; the pointer passes elsewhere
    std::vector<RECT> Shape;
    // The size limits last sent (SetSizeLimits; 0 on a side: none). The display
    // records them and enforces nothing: the window layer keeps to them.
    SIZE MinSize{0, 0}, MaxSize{0, 0};
};
TWindowInfo WindowInfo(HWND ATopLevel);
// Top-level windows the display knows, bottom to top.
std::vector<HWND> Stacking();
// The pixel last presented at (X, Y) of a top-level window, as a COLORREF
// (0x00BBGGRR, compare with RGB(r, g, b)); CLR_INVALID outside the window or for
// a window the display does not know. Pixels never presented read as 0 (black).
COLORREF ReadPixel(HWND ATopLevel, int X, int Y);

// Everything a top-level window last presented.
struct TSnapshot {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0x00RRGGBB as in the back buffer, top-down rows
    uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
    COLORREF Color(int X, int Y) const {
        uint32_t P = At(X, Y);
        return RGB(BYTE(P >> 16), BYTE(P >> 8), BYTE(P));
    }
};
TSnapshot Snapshot(HWND ATopLevel);

// Runs the loop (ProcessMessages, then waits for more) until APredicate holds
// or ATimeoutMs runs out; true when it holds. For tests that wait on another
// thread. A WM_QUIT it meets is dropped.
bool PumpUntil(const std::function<bool()>& APredicate, int ATimeoutMs = 10000);

// ---- popup menus ----

// A popup menu just shown by TrackPopupMenu (its window drawn and presented).
struct TMenuRequest {
    HMENU Menu = 0;
    HWND Popup = 0;  // the menu's own top-level window
    int X = 0, Y = 0;  // its top-left corner on the screen
};

// What a chooser returns to leave the menu to injected input (pointer, keys).
constexpr UINT MenuInteractive = 0xFFFFFFFFu;
// Called with every menu TrackPopupMenu shows, once it is drawn and presented
// (Snapshot(ARequest.Popup) shows it). Returns the command to choose (one that
// is not an enabled item of the menu dismisses it, as 0 does), or
// MenuInteractive. Without a chooser, menus take injected input. Install()
// (as any SetBackend or ShutdownWindowLayer) forgets the chooser.
using TMenuChooser = std::function<UINT(const TMenuRequest& ARequest)>;
void SetMenuChooser(TMenuChooser AChooser);

}  // namespace Windows::Headless

TOVREN_PUBLIC_END
