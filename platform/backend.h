// Display backends: what the window layer needs from a display, one abstract
// class per concern, each method with a harmless default. The window layer
// (hit testing, capture, enter/leave, double clicks, focus) lives above this and
// is the same for every backend; a backend only shows top-level windows, reports
// what happens to them as events, and presents pixels that are already drawn.
//
// Threads: every method is called on the main thread, except Wake(), which any
// thread may call to make a waiting WaitEvents() return.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixel_view.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

enum class TShowState { Normal, Minimized, Maximized };

// What the window layer asks of a new top-level window.
struct TTopLevelParams {
    HWND Window = 0;  // the window-layer handle this backend window stands for
    int Left = 0, Top = 0, Width = 0, Height = 0;  // outer bounds in screen coordinates
    bool Borderless = false;  // no caption bar and no frame from the window manager
    bool Popup = false;  // an override-redirect popup (menus): no window-manager decoration or placement
    std::string Title;
};

// One top-level window on the display.
class ITopLevelWindow {
public:
    virtual ~ITopLevelWindow() = default;
    virtual void Show() {}
    virtual void Hide() {}
    virtual void SetBounds(int /*ALeft*/, int /*ATop*/, int /*AWidth*/, int /*AHeight*/) {}
    virtual void SetTitle(const std::string& /*ATitle*/) {}
    virtual void SetBorderless(bool /*AValue*/) {}
    virtual void SetShowState(TShowState /*AState*/) {}
    // The window's icon for the window manager: AWidth x AHeight pixels,
    // 0xAARRGGBB, rows from the top. A width of 0 removes it.
    virtual void SetIcon(int /*AWidth*/, int /*AHeight*/, const std::vector<uint32_t>& /*AArgb*/) {}
    virtual void Raise() {}
    // Makes the given dirty rectangles (window coordinates) of the window's back
    // buffer visible: a view of 32-bit 0x00RRGGBB pixels, top-down rows
    // (Bgrx32View). Called on the main thread, with the buffer locked.
    virtual void Present(const TPixelView& /*ABuffer*/, const std::vector<RECT>& /*ADirty*/) {}
    // How many presents the display has put on the screen: those made after
    // the display last showed the window (mapped it and exposed its contents).
    virtual unsigned FramesShown() const { return 0; }
    // Asks the window manager to run its keyboard move (AMove) or size mode.
    // Returns false when that cannot be done here (the caller then runs its own loop).
    virtual bool BeginKeyboardMoveSize(bool /*AMove*/) { return false; }
};

enum class TEventKind {
    None,
    // Window manager or display changed a top-level window.
    Configure,   // Left, Top, Width, Height: new outer bounds
    Expose,      // Left, Top, Width, Height: a rectangle to show again (window coordinates)
    CloseRequest,  // the user asked the window manager to close the window
    Destroyed,   // someone else destroyed the window: the backend shows nothing more in it
    ShowState,   // State: minimized, maximized or normal, as the window manager now has it
    Focus,       // Pressed: true when the window got the keyboard focus, false when it lost it
    // Input, in window coordinates (X, Y) and screen coordinates (ScreenX, ScreenY).
    MouseMove,
    ButtonPress,    // Button 1 left, 2 middle, 3 right
    ButtonRelease,
    PointerLeave,   // the pointer left the window, or a grab of someone else's started
    Key,            // Pressed, VirtualKey (VK_ values), Char (UTF-32, 0 when none)
    // The display is gone: the program cannot go on showing windows.
    DisplayLost,
};

// Modifier bits of TEvent::Modifiers.
constexpr unsigned ModShift = 1, ModControl = 2, ModAlt = 4;

struct TEvent {
    TEventKind Kind = TEventKind::None;
    HWND Window = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int X = 0, Y = 0, ScreenX = 0, ScreenY = 0;
    int Button = 0;
    bool Pressed = false;
    unsigned Modifiers = 0;
    unsigned VirtualKey = 0;
    uint32_t Char = 0;
    TShowState State = TShowState::Normal;
    uint64_t TimeMs = 0;  // monotonic milliseconds
    std::string Message;  // DisplayLost: what happened
};

// A display: creates top-level windows and delivers their events.
class IBackend {
public:
    virtual ~IBackend() = default;
    virtual std::string Name() const = 0;
    // Never null. Raises SysUtils::Exception when the display refuses the window.
    virtual std::unique_ptr<ITopLevelWindow> CreateTopLevel(const TTopLevelParams& AParams) = 0;
    // Takes the next pending event without waiting; false when there is none.
    virtual bool PollEvent(TEvent& /*AEvent*/) { return false; }
    // Waits until an event is pending, Wake() is called or the timeout (ms; <0:
    // forever) runs out.
    virtual void WaitEvents(int /*ATimeoutMs*/) {}
    // Any thread: makes WaitEvents return soon. A Wake that comes before
    // WaitEvents is kept: the next WaitEvents returns at once (an eventfd or a
    // self-pipe behaves so), or a wake-up between the loop's last look at its
    // queue and its wait would be lost.
    virtual void Wake() {}
    virtual POINT CursorPos() { return POINT{0, 0}; }
    // The screen area that maximized windows fill.
    virtual RECT WorkArea() { return RECT{0, 0, 1024, 768}; }
    // Pointer and keyboard grabs for popup menus and keyboard loops.
    virtual bool GrabInput(HWND /*AWindow*/) { return true; }
    virtual void UngrabInput() {}
    // Waits until the display has carried out every request sent to it so far.
    virtual void Sync() {}
};

using TBackendFactory = std::function<std::unique_ptr<IBackend>()>;

// Backends known by name: "headless" and, when the run-time library was built
// with it, "x11" are there from the start; others register here.
void RegisterBackend(const std::string& AName, TBackendFactory AFactory);
// The backend named by TOVREN_BACKEND, else X11 on the display DISPLAY names.
// Headless only when named. Raises SysUtils::EDisplayError, with the reason and
// what to set (DISPLAY, TOVREN_BACKEND), when none can be opened.
std::unique_ptr<IBackend> CreateBackend();
std::unique_ptr<IBackend> CreateBackend(const std::string& AName);

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
