// For tests on a real X server: a connection of the test's own to see what the
// server and the window manager did, and a pump that runs our loop until a
// condition holds. Include it after every header of ours: Xlib's macros
// (None, Expose, ...) clash with names there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Probe {

// Runs our loop until ACondition holds; false when ATimeoutMs ran out first.
inline bool Pump(const std::function<bool()>& ACondition, int ATimeoutMs = 10000) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        Windows::ProcessMessages();
        Windows::WaitMessageTimeout(20);
    }
    return true;
}

// A ping as a window manager sends it: to the client window alone, the
// timestamp telling one ping from another. Synced: the client has it on return.
inline void SendPing(Display* ADisplay, ::Window AWindow, long ATimestamp) {
    XEvent Ping{};
    Ping.xclient.type = ClientMessage;
    Ping.xclient.window = AWindow;
    Ping.xclient.message_type = XInternAtom(ADisplay, "WM_PROTOCOLS", False);
    Ping.xclient.format = 32;
    Ping.xclient.data.l[0] = long(XInternAtom(ADisplay, "_NET_WM_PING", False));
    Ping.xclient.data.l[1] = ATimestamp;
    Ping.xclient.data.l[2] = long(AWindow);
    XSendEvent(ADisplay, AWindow, False, NoEventMask, &Ping);
    XSync(ADisplay, False);
}

// Takes the answer to the ping with this timestamp from the connection's
// queue, if it has come. Answers go to the root window: the connection sees
// them once it selects SubstructureNotifyMask there.
inline std::optional<XClientMessageEvent> TakePingAnswer(Display* ADisplay, long ATimestamp) {
    struct TMatch {
        Atom Protocols, Ping;
        long Timestamp;
    } Match{XInternAtom(ADisplay, "WM_PROTOCOLS", False), XInternAtom(ADisplay, "_NET_WM_PING", False), ATimestamp};
    auto IsAnswer = [](Display*, XEvent* AEvent, XPointer AMatch) -> Bool {
        const auto& M = *reinterpret_cast<const TMatch*>(AMatch);
        const XClientMessageEvent& C = AEvent->xclient;
        return AEvent->type == ClientMessage && C.message_type == M.Protocols && C.format == 32 &&
               Atom(C.data.l[0]) == M.Ping && C.data.l[1] == M.Timestamp;
    };
    XEventsQueued(ADisplay, QueuedAfterReading);
    XEvent Event;
    if (!XCheckIfEvent(ADisplay, &Event, IsAnswer, reinterpret_cast<XPointer>(&Match))) return std::nullopt;
    return Event.xclient;
}

// The window manager running on a display, as it announces itself: a window
// named by _NET_SUPPORTING_WM_CHECK on the root window that names itself in
// turn (a dead one's property outlives it; its window does not), its
// _NET_WM_NAME, and the hints and requests it lists in _NET_SUPPORTED.
struct TWindowManager {
    bool Running = false;
    std::string Name;  // "Openbox", "Fluxbox", ...; empty when none runs
    std::vector<std::string> Supported;

    bool Supports(const std::string& AAtom) const {
        for (const std::string& S : Supported)
            if (S == AAtom) return true;
        return false;
    }
    // What a skipped test says it needed, and what ran instead.
    std::string Lacks(const std::string& AFeature) const {
        return "needs " + AFeature + "; " + (Running ? "the window manager here (" + Name + ") lacks it" :
                                                       "no window manager runs here");
    }
};

inline TWindowManager QueryWindowManager(Display* ADisplay) {
    TWindowManager Result;
    const ::Window Root = DefaultRootWindow(ADisplay);
    auto Read = [ADisplay](::Window AWindow, const char* AName, Atom AType, int AFormat) {
        std::vector<unsigned char> Bytes;
        std::vector<long> Longs;
        Atom Type = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(ADisplay, AWindow, XInternAtom(ADisplay, AName, False), 0, 4096, False, AType, &Type,
                               &Format, &Count, &After, &Data) == Success &&
            Data != nullptr && Format == AFormat) {
            for (unsigned long I = 0; I < Count; ++I) {
                if (AFormat == 32) Longs.push_back(reinterpret_cast<long*>(Data)[I]);
                else Bytes.push_back(Data[I]);
            }
        }
        if (Data) XFree(Data);
        return std::make_pair(Longs, std::string(Bytes.begin(), Bytes.end()));
    };
    const auto Check = Read(Root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 32).first;
    if (Check.empty()) return Result;
    // The window may be gone: a BadWindow then is no fault of the test's.
    XSync(ADisplay, False);
    auto* Previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto Self = Read(::Window(Check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 32).first;
    const std::string Name =
        Read(::Window(Check[0]), "_NET_WM_NAME", XInternAtom(ADisplay, "UTF8_STRING", False), 8).second;
    XSync(ADisplay, False);
    XSetErrorHandler(Previous);
    if (Self.empty() || Self[0] != Check[0]) return Result;
    Result.Running = true;
    Result.Name = Name;
    for (const long A : Read(Root, "_NET_SUPPORTED", XA_ATOM, 32).first) {
        if (char* AtomName = XGetAtomName(ADisplay, Atom(A))) {
            Result.Supported.emplace_back(AtomName);
            XFree(AtomName);
        }
    }
    return Result;
}

// What a test needs of the window manager (tools/with-xvfb.sh runs openbox,
// fluxbox or none at all, TOVREN_WM): skips the test, naming the feature, when
// the running one does not list AAtom in _NET_SUPPORTED (AAtom null: when no
// window manager runs). AFeature says what the test needs, e.g. "a window
// manager that draws frames (_NET_FRAME_EXTENTS)". For gtest tests, in the test's
// body or SetUp: the skip returns from the function it is written in.
#define X11_NEEDS_WM(ADisplay, AAtom, AFeature)                                          \
    do {                                                                                        \
        const X11Probe::TWindowManager Wm_ = X11Probe::QueryWindowManager(ADisplay);            \
        const char* Atom_ = (AAtom);                                                            \
        if (!Wm_.Running || (Atom_ != nullptr && !Wm_.Supports(Atom_))) GTEST_SKIP() << Wm_.Lacks(AFeature); \
    } while (false)

class TProbe {
public:
    // ADisplay: a display name; null for $DISPLAY.
    explicit TProbe(const char* ADisplay = nullptr) : FDisplay(XOpenDisplay(ADisplay)) {}
    ~TProbe() {
        if (FDisplay) XCloseDisplay(FDisplay);
    }
    TProbe(const TProbe&) = delete;
    TProbe& operator=(const TProbe&) = delete;

    Display* Dpy() const { return FDisplay; }
    ::Window Root() const { return DefaultRootWindow(FDisplay); }
    TWindowManager WindowManager() const { return QueryWindowManager(FDisplay); }

    // The client window whose WM_NAME is ATitle, searching the whole tree; 0 when none.
    ::Window FindByTitle(const std::string& ATitle) { return Find(Root(), ATitle); }

    // A property of 32-bit items (CARDINAL, ATOM, WM_STATE, ...).
    std::vector<long> Longs(::Window AWindow, const char* AName, Atom AType) {
        std::vector<long> Result;
        Atom Type;
        int Format;
        unsigned long Count, After;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(FDisplay, AWindow, XInternAtom(FDisplay, AName, False), 0, 64, False, AType, &Type,
                               &Format, &Count, &After, &Data) == Success &&
            Data != nullptr && Format == 32) {
            for (unsigned long I = 0; I < Count; ++I) Result.push_back(reinterpret_cast<long*>(Data)[I]);
        }
        if (Data) XFree(Data);
        return Result;
    }
    std::vector<long> Cardinals(::Window AWindow, const char* AName) { return Longs(AWindow, AName, XA_CARDINAL); }

    // Where a maximized window goes, as left, top, width, height: the work
    // area of the first desktop as the window manager publishes it, or with no
    // window manager the screen (a window then maximizes itself over it).
    // Empty when a window manager runs and publishes none.
    std::vector<long> WorkArea() {
        if (!WindowManager().Running)
            return {0, 0, DisplayWidth(FDisplay, DefaultScreen(FDisplay)), DisplayHeight(FDisplay, DefaultScreen(FDisplay))};
        std::vector<long> Area = Cardinals(Root(), "_NET_WORKAREA");
        if (Area.size() > 4) Area.resize(4);
        return Area.size() == 4 ? Area : std::vector<long>{};
    }

    // NormalState, IconicState, ...; -1 when the window has no WM_STATE.
    long WmState(::Window AWindow) {
        const std::vector<long> State = Longs(AWindow, "WM_STATE", XInternAtom(FDisplay, "WM_STATE", False));
        return State.empty() ? -1 : State[0];
    }

    // The window on the root window, as the server has it.
    Windows::RECT ClientRect(::Window AWindow) {
        XWindowAttributes A{};
        XGetWindowAttributes(FDisplay, AWindow, &A);
        int X = 0, Y = 0;
        ::Window Child;
        XTranslateCoordinates(FDisplay, AWindow, Root(), 0, 0, &X, &Y, &Child);
        return Windows::RECT{X, Y, X + A.width, Y + A.height};
    }

    // True when nobody holds the keyboard (a menu or a keyboard mode is over).
    bool KeyboardFree() {
        const int Result = XGrabKeyboard(FDisplay, Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (Result == GrabSuccess) XUngrabKeyboard(FDisplay, CurrentTime);
        XSync(FDisplay, False);
        return Result == GrabSuccess;
    }

    // The pixel the server shows at a point of the window, as 0x00RRGGBB.
    uint32_t Pixel(::Window AWindow, int X, int Y) {
        XImage* Image = XGetImage(FDisplay, AWindow, X, Y, 1, 1, AllPlanes, ZPixmap);
        if (Image == nullptr) return 0xFFFFFFFF;
        const unsigned long P = XGetPixel(Image, 0, 0);
        auto Channel = [&](unsigned long AMask) {
            int Shift = 0;
            while (AMask && !(AMask & 1)) {
                AMask >>= 1;
                ++Shift;
            }
            return static_cast<uint32_t>(((P >> Shift) & AMask) * 255 / (AMask ? AMask : 1));
        };
        const uint32_t R = Channel(Image->red_mask), G = Channel(Image->green_mask), B = Channel(Image->blue_mask);
        XDestroyImage(Image);
        return (R << 16) | (G << 8) | B;
    }

    // A mapped popup menu (override-redirect, typed as a popup menu): its
    // top-left corner on the screen; false when there is none.
    bool PopupMenu(int& AX, int& AY) {
        const Atom Menu = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
        ::Window RootReturn, Parent, *Children = nullptr;
        unsigned Count = 0;
        bool Found = false;
        if (!XQueryTree(FDisplay, Root(), &RootReturn, &Parent, &Children, &Count)) return false;
        for (unsigned I = 0; I < Count && !Found; ++I) {
            XWindowAttributes A;
            if (!XGetWindowAttributes(FDisplay, Children[I], &A) || !A.override_redirect || A.map_state != IsViewable)
                continue;
            const std::vector<long> Types = Longs(Children[I], "_NET_WM_WINDOW_TYPE", XA_ATOM);
            if (!Types.empty() && Atom(Types[0]) == Menu) {
                AX = A.x;
                AY = A.y;
                Found = true;
            }
        }
        if (Children) XFree(Children);
        return Found;
    }

    // What a pager's close button does: asks the window manager to close the window.
    void AskToClose(::Window AWindow) {
        XEvent Event{};
        Event.xclient.type = ClientMessage;
        Event.xclient.window = AWindow;
        Event.xclient.message_type = XInternAtom(FDisplay, "_NET_CLOSE_WINDOW", False);
        Event.xclient.format = 32;
        Event.xclient.data.l[0] = CurrentTime;
        Event.xclient.data.l[1] = 2;  // from a pager
        XSendEvent(FDisplay, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
        XSync(FDisplay, False);
    }

private:
    ::Window Find(::Window AWindow, const std::string& ATitle) {
        char* Name = nullptr;
        if (XFetchName(FDisplay, AWindow, &Name) && Name != nullptr) {
            const bool Match = ATitle == Name;
            XFree(Name);
            if (Match) return AWindow;
        }
        ::Window RootReturn, Parent, *Children = nullptr;
        unsigned Count = 0;
        ::Window Found = 0;
        if (XQueryTree(FDisplay, AWindow, &RootReturn, &Parent, &Children, &Count)) {
            for (unsigned I = 0; I < Count && Found == 0; ++I) Found = Find(Children[I], ATitle);
            if (Children) XFree(Children);
        }
        return Found;
    }
    Display* FDisplay;
};

// The server shows AWindow's client area at ARect, give or take ASlack pixels a side.
inline bool ShowsAt(TProbe& AProbe, ::Window AWindow, const Windows::RECT& ARect, int ASlack) {
    const Windows::RECT C = AProbe.ClientRect(AWindow);
    return std::abs(C.left - ARect.left) <= ASlack && std::abs(C.top - ARect.top) <= ASlack &&
           std::abs(C.right - ARect.right) <= ASlack && std::abs(C.bottom - ARect.bottom) <= ASlack;
}

// Presses the left button at (APressX, APressY) on the screen, goes (ADX, ADY)
// from there with it down and lets go, with xdotool, while our loop runs:
// true once the drag is over and AArrived holds. The pointer is driven from a
// thread of its own, so whoever follows it (a window manager, or our own
// loop, which is modal and returns only once the button is up) the calling
// thread serves the loops. A window manager follows the pointer once it has
// taken the move: the pointer is nudged until AWindow shows at AExpected.
inline bool DragOnScreen(::Window AWindow, int APressX, int APressY, int ADX, int ADY,
                         const Windows::RECT& AExpected, const std::function<bool()>& AArrived) {
    auto Shell = [](const std::string& ACommand) { return std::system(ACommand.c_str()); };
    auto Point = [](int X, int Y) { return std::to_string(X) + " " + std::to_string(Y); };
    std::atomic<bool> Finished{false}, Succeeded{false};
    std::thread Driver([&] {
        TProbe Own;  // an Xlib connection of this thread's own
        auto Near = [&] { return ShowsAt(Own, AWindow, AExpected, 2); };
        bool Ok = Shell("xdotool mousemove " + Point(APressX, APressY) + " mousedown 1") == 0 &&
                  Shell("xdotool mousemove " + Point(APressX + ADX, APressY + ADY)) == 0;
        for (int I = 0; Ok && I < 50 && !Near(); ++I) {
            Shell("xdotool mousemove " + Point(APressX + ADX + (I % 2), APressY + ADY));
            for (int J = 0; J < 10 && !Near(); ++J) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Ok = Shell("xdotool mousemove " + Point(APressX + ADX, APressY + ADY) + " mouseup 1") == 0 && Ok;
        Succeeded = Ok;
        Finished = true;
    });
    const bool Done = Pump([&] { return Finished.load() && AArrived(); }, 20000);
    Driver.join();
    return Done && Succeeded;
}

}  // namespace X11Probe
