// What a display reports to the window layer: one record for every kind of
// event, each kind naming the fields it uses. Events come from the backend's
// event source (event_source.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

// A top-level window's state as the window manager has it.
enum class TShowState { Normal, Minimized, Maximized };

enum class TEventKind {
    None,
    // Window manager or display changed a top-level window.
    Configure,   // Left, Top, Width, Height: new outer bounds
    Expose,      // Left, Top, Width, Height: a rectangle to show again (window coordinates)
    CloseRequest,  // the user asked the window manager to close the window
    Destroyed,   // someone else destroyed the window: the backend shows nothing more in it
    ShowState,   // State: minimized, maximized or normal, as the window manager now has it
    Focus,       // Pressed: true when the window got the keyboard focus, false when it lost it
    // Pressed: true when the program got the display's focus back (one of its
    // windows has it), false when it went to another program or the desktop.
    // Focus moving between the program's own windows is no Activation.
    Activation,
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
    HWND Window = 0;  // the window-layer handle of the top-level window (TTopLevelParams::Window)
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

// The clock of TEvent::TimeMs: monotonic milliseconds.
inline uint64_t NowMs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// An event of that kind about AWindow, stamped now; the fields of its kind
// are the caller's to fill.
inline TEvent WindowEvent(TEventKind AKind, HWND AWindow) {
    TEvent Event;
    Event.Kind = AKind;
    Event.Window = AWindow;
    Event.TimeMs = NowMs();
    return Event;
}

// An Activation event: the program got (true) or lost the display's focus.
inline TEvent ActivationEvent(bool AActive) {
    TEvent Event = WindowEvent(TEventKind::Activation, 0);
    Event.Pressed = AActive;
    return Event;
}

// A Configure event: AWindow's new outer bounds, stamped now.
inline TEvent ConfigureEvent(HWND AWindow, int ALeft, int ATop, int AWidth, int AHeight) {
    TEvent Event;
    Event.Kind = TEventKind::Configure;
    Event.Window = AWindow;
    Event.Left = ALeft;
    Event.Top = ATop;
    Event.Width = AWidth;
    Event.Height = AHeight;
    Event.TimeMs = NowMs();
    return Event;
}

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
