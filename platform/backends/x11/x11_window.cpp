// A top-level X window: creation, what we ask of the window manager, and the
// window-manager state reported back to the window layer.
#include "platform/backends/x11/x11_internal.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Windows::Backend::X11 {

namespace {

// _NET_WM_MOVERESIZE directions for the window manager's keyboard modes.
constexpr long MoveResizeSizeKeyboard = 9;
constexpr long MoveResizeMoveKeyboard = 10;
// _NET_WM_STATE actions.
constexpr long NetWmStateRemove = 0;
constexpr long NetWmStateAdd = 1;
// _MOTIF_WM_HINTS: the decorations field is valid.
constexpr unsigned long MwmHintsDecorations = 1UL << 1;
// _MOTIF_WM_HINTS decorations: all of them.
constexpr unsigned long MwmDecorAll = 1UL << 0;

// X sizes are 16-bit and never 0.
constexpr int MaxWindowSize = 32767;
int ClampSize(int AValue) { return std::clamp(AValue, 1, MaxWindowSize); }
int ClampLimit(LONG AValue) { return std::clamp(int(AValue), 0, MaxWindowSize); }

// ---- keyboard move and size ----
//
// _NET_WM_MOVERESIZE is a request, not a promise: a window manager may ignore
// it (or not support the keyboard modes), and the caller then runs its own
// loop. Whether it took it shows in who holds the keyboard (the keyboard
// modes) or the pointer (a drag) afterwards.
constexpr long MoveResizeCancel = 11;
// How long a window manager gets to take the keyboard or the pointer.
constexpr uint64_t WindowManagerGrabMs = 300;

void SendMoveResize(Display* ADisplay, ::Window ARoot, ::Window AWindow, Atom AMoveResize, POINT APointer,
                    long ADirection, long AButton = 0) {
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = AWindow;
    Event.xclient.message_type = AMoveResize;
    Event.xclient.format = 32;
    Event.xclient.data.l[0] = APointer.x;
    Event.xclient.data.l[1] = APointer.y;
    Event.xclient.data.l[2] = ADirection;
    Event.xclient.data.l[3] = AButton;
    Event.xclient.data.l[4] = 1;  // from a normal application
    XSendEvent(ADisplay, ARoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
}

// Whether another client holds the keyboard (or the pointer) now: a grab of
// ours fails then. A grab of ours that succeeds is let go at once.
//
// A grab that succeeds sets the device's last-grab time to its timestamp, and
// the server refuses any later grab with an earlier timestamp (GrabInvalidTime).
// A window manager grabs with the time of the event it is handling, which may
// be older than now: a probe at CurrentTime could make its grab fail for good.
// The probe uses ATime instead, the latest press we saw: no later than the
// window manager's. (A probe whose time the server finds too old fails with
// GrabInvalidTime, which says nobody holds the device: that check comes after
// the one for another client's grab.)
bool KeyboardHeldElsewhere(Display* ADisplay, ::Window AWindow, Time ATime) {
    const int Result = XGrabKeyboard(ADisplay, AWindow, False, GrabModeAsync, GrabModeAsync, ATime);
    if (Result == GrabSuccess) {
        XUngrabKeyboard(ADisplay, CurrentTime);
        XFlush(ADisplay);
    }
    return Result == AlreadyGrabbed;
}

bool PointerHeldElsewhere(Display* ADisplay, ::Window AWindow, Time ATime) {
    const int Result = XGrabPointer(ADisplay, AWindow, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                    GrabModeAsync, None, None, ATime);
    if (Result == GrabSuccess) {
        XUngrabPointer(ADisplay, CurrentTime);
        XFlush(ADisplay);
    }
    return Result == AlreadyGrabbed;
}

struct TGrabWatch {
    ::Window Window;
    int Skip;       // events queued before the request: old news
    int Index = 0;  // of the event looked at
    // The latest keyboard grab seen from the focus window has not ended; since
    // the event at HeldFrom.
    bool Held = false;
    int HeldFrom = -1;
};

// Looks at the queued events without taking any: the backend still translates them.
Bool FollowKeyboardGrabs(Display*, XEvent* AEvent, XPointer AWatch) {
    auto* Watch = reinterpret_cast<TGrabWatch*>(AWatch);
    if (Watch->Skip > 0) {
        --Watch->Skip;
        return False;
    }
    const int Index = Watch->Index++;
    if ((AEvent->type == FocusOut || AEvent->type == FocusIn) && AEvent->xfocus.window == Watch->Window) {
        if (AEvent->type == FocusOut && AEvent->xfocus.mode == NotifyGrab) {
            Watch->Held = true;
            Watch->HeldFrom = Index;
        }
        if (AEvent->type == FocusIn && AEvent->xfocus.mode == NotifyUngrab) Watch->Held = false;
    }
    return False;
}

void WaitForServer(Display* ADisplay, int AMilliseconds) {
    pollfd Fd{ConnectionNumber(ADisplay), POLLIN, 0};
    poll(&Fd, 1, AMilliseconds);
}

// Probes for another client's grab until one holds the input or the time is
// up. A grab of ours at the very moment the window manager grabs would make
// its grab fail, so it gets a head start.
bool ProbeForWindowManagerGrab(Display* ADisplay, ::Window AWindow, Time ATime,
                               bool (*AHeldElsewhere)(Display*, ::Window, Time)) {
    const uint64_t Deadline = NowMs() + WindowManagerGrabMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    for (;;) {
        if (AHeldElsewhere(ADisplay, AWindow, ATime)) return true;
        if (NowMs() >= Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// True once another client (the window manager) holds the keyboard. AQueued:
// how many events were queued before the request went out; ATime: the probes'
// timestamp (KeyboardHeldElsewhere).
bool WaitForWindowManagerGrab(Display* ADisplay, ::Window AWindow, bool AFocused, int AQueued, Time ATime) {
    // Without the focus there is nothing to watch.
    if (!AFocused) return ProbeForWindowManagerGrab(ADisplay, AWindow, ATime, KeyboardHeldElsewhere);
    // The server tells the focus window when someone's keyboard grab takes the
    // focus away from it (FocusOut, mode NotifyGrab), and when it ends (FocusIn,
    // NotifyUngrab). Watching for that costs the window manager nothing. Any
    // client's grab shows so, though, even one that comes and goes at once (a
    // program peeking whether the keyboard is free grabs it for a round trip):
    // a grab still held after HeldMs is the window manager's mode, once a grab
    // of ours, which cannot get in the window manager's way any more, fails.
    constexpr uint64_t HeldMs = 30;
    const uint64_t Deadline = NowMs() + WindowManagerGrabMs;
    int Tracked = -1;
    uint64_t HeldSince = 0;
    for (;;) {
        XEventsQueued(ADisplay, QueuedAfterReading);
        TGrabWatch Watch{AWindow, AQueued};
        XEvent Unused;
        XCheckIfEvent(ADisplay, &Unused, FollowKeyboardGrabs, reinterpret_cast<XPointer>(&Watch));
        const uint64_t Now = NowMs();
        if (!Watch.Held) {
            Tracked = -1;
        } else if (Watch.HeldFrom != Tracked) {
            Tracked = Watch.HeldFrom;
            HeldSince = Now;
        } else if (Now - HeldSince >= HeldMs) {
            if (KeyboardHeldElsewhere(ADisplay, AWindow, ATime)) return true;
            // Gone without a word: the probe's own grab shows as a pair of
            // events that leaves nothing held.
            XSync(ADisplay, False);
        }
        if (Now >= Deadline) return false;
        WaitForServer(ADisplay, int(std::min<uint64_t>(Deadline - Now, 10)));
    }
}

}  // namespace

TX11Window::TX11Window(TX11Backend& AOwner, const TTopLevelParams& AParams)
    : FOwner(&AOwner),
      FHandle(AParams.Window),
      FPopup(AParams.Popup),
      FBorderless(AParams.Borderless),
      FLeft(AParams.Left),
      FTop(AParams.Top),
      FWidth(ClampSize(AParams.Width)),
      FHeight(ClampSize(AParams.Height)) {
    Display* D = AOwner.Dpy();
    XSetWindowAttributes Attributes{};
    unsigned long Mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask | CWColormap;
    // We repaint exposed areas ourselves; letting the server clear them first only flickers.
    Attributes.background_pixmap = None;
    Attributes.border_pixel = 0;
    Attributes.bit_gravity = NorthWestGravity;
    // A layered window made while a compositing manager runs gets a visual
    // with alpha, which the compositor blends as it comes: presents put the
    // opacity and the colour key into the pixels. Without a compositor that
    // alpha would go unseen and the premultiplied colours would show dark, so
    // such a window keeps the backend's visual and the opacity property (as
    // does one made layered later: its visual cannot change). Popups stay as
    // they are.
    TVisualChoice Choice{AOwner.Vis(), AOwner.Depth(), AOwner.Cmap(), AOwner.Format()};
    if (AParams.Layered && !FPopup && AOwner.CompositorRunning())
        if (const TVisualChoice* Argb = AOwner.ArgbVisual()) Choice = *Argb;
    FVisual = Choice.Vis;
    FDepth = Choice.Depth;
    FFormat = Choice.Format;
    // A visual other than the root's needs its own colormap and a border
    // pixel (set to 0 above) rather than the parent's.
    Attributes.colormap = Choice.Cmap;
    Attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | FocusChangeMask | KeyPressMask |
                            KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask;
    if (FPopup) {
        Mask |= CWOverrideRedirect | CWSaveUnder;
        Attributes.override_redirect = True;
        Attributes.save_under = True;
    }
    TErrorTrap Trap(D);
    FWindow = XCreateWindow(D, AOwner.Root(), FLeft, FTop, unsigned(FWidth), unsigned(FHeight), 0, FDepth,
                            InputOutput, FVisual, Mask, &Attributes);
    if (const int Error = Trap.Finish(); Error != 0 || FWindow == 0) {
        if (FWindow && Error == 0) XDestroyWindow(D, FWindow);
        throw SysUtils::Exception("The X server refused to create a window (error " + std::to_string(Error) + ")");
    }
    FParent = AOwner.Root();
    FPresenter.Open();

    const TAtoms& A = AOwner.Atoms();
    // Pings are answered by the event loop (x11_events.cpp): a window manager
    // that gets no answer knows the program has stopped taking events.
    Atom Protocols[] = {A.WmDeleteWindow, A.NetWmPing};
    XSetWMProtocols(D, FWindow, Protocols, 2);
    WriteClientIdentity();
    std::string ResName = program_invocation_short_name;
    std::string ResClass = "Tovren";
    XClassHint Class{ResName.data(), ResClass.data()};
    XSetClassHint(D, FWindow, &Class);
    const Atom Type = FPopup ? A.NetWmWindowTypePopupMenu : A.NetWmWindowTypeNormal;
    XChangeProperty(D, FWindow, A.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Type), 1);
    WriteInitialState(TShowState::Normal);
    WriteSizeHints(FLeft, FTop, FWidth, FHeight);
    WriteMotifHints();
    SetTitle(AParams.Title);
    AOwner.Register(this);
}

TX11Window::~TX11Window() {
    if (!FOwner) return;
    TX11Backend* Owner = FOwner;
    Orphan();
    Owner->Unregister(this);
}

void TX11Window::Orphan() {
    if (!FOwner) return;
    FPresenter.Close();
    if (!FOwner->Lost() && !FGone) {
        XDestroyWindow(FOwner->Dpy(), FWindow);
        XFlush(FOwner->Dpy());
    }
    FOwner = nullptr;
}

void TX11Window::Show() {
    if (!Alive()) return;
    FShown = true;
    FStatesRead = false;
    // Shown after the user did something: most likely because of it, so the
    // window manager may give it the focus. Without any input yet there is no
    // time to give, and no property at all lets the window manager decide
    // (0 would ask it not to focus the window).
    if (const Time UserTime = FOwner->UserTime(); UserTime != 0) WriteUserTime(UserTime);
    if (FPopup) {
        XMapRaised(FOwner->Dpy(), FWindow);
    } else if (!FOwner->WindowManagerRunning()) {
        // Nobody reads the initial state or places the focus: we do. A window
        // manager forgets the state of a withdrawn window; so do we.
        ApplyOwnShowState(FInitialState);
        FInitialState = TShowState::Normal;
    } else {
        XMapWindow(FOwner->Dpy(), FWindow);
    }
    XFlush(FOwner->Dpy());
}

void TX11Window::Hide() {
    if (!Alive()) return;
    FShown = false;
    FStatesRead = false;
    if (FPopup) {
        XUnmapWindow(FOwner->Dpy(), FWindow);
    } else {
        // Withdrawn, not iconified: the synthetic unmap tells the window
        // manager to let the window go.
        XWithdrawWindow(FOwner->Dpy(), FWindow, FOwner->ScreenNumber());
        // A withdrawn window has no WM_STATE; without a window manager the
        // one we wrote goes with us.
        if (FOwnWmState) XDeleteProperty(FOwner->Dpy(), FWindow, FOwner->Atoms().WmState);
        FOwnWmState = false;
    }
    XFlush(FOwner->Dpy());
}

void TX11Window::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!Alive()) return;
    AWidth = ClampSize(AWidth);
    AHeight = ClampSize(AHeight);
    // A window manager honours a position that the hints say the user asked for.
    if (!FPopup) WriteSizeHints(ALeft, ATop, AWidth, AHeight);
    XMoveResizeWindow(FOwner->Dpy(), FWindow, ALeft, ATop, unsigned(AWidth), unsigned(AHeight));
    XFlush(FOwner->Dpy());
}

void TX11Window::SetSizeLimits(SIZE AMin, SIZE AMax) {
    if (!Alive() || FPopup) return;
    FMinSize = SIZE{ClampLimit(AMin.cx), ClampLimit(AMin.cy)};
    FMaxSize = SIZE{ClampLimit(AMax.cx), ClampLimit(AMax.cy)};
    WriteSizeHints(FLeft, FTop, FWidth, FHeight);
    XFlush(FOwner->Dpy());
}

void TX11Window::SetTitle(const std::string& ATitle) {
    if (!Alive()) return;
    Display* D = FOwner->Dpy();
    XStoreName(D, FWindow, ATitle.c_str());
    XChangeProperty(D, FWindow, FOwner->Atoms().NetWmName, FOwner->Atoms().Utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(ATitle.data()), int(ATitle.size()));
    XFlush(D);
}

void TX11Window::SetIcon(const TPixelView& AIcon) {
    if (!Alive() || FPopup) return;
    Display* D = FOwner->Dpy();
    if (AIcon.Empty() || AIcon.Format.BitCount != 32) {
        XDeleteProperty(D, FWindow, FOwner->Atoms().NetWmIcon);
    } else {
        // Width, height, then the pixels; format 32 means longs to Xlib, whatever their size.
        std::vector<unsigned long> Data;
        Data.reserve(2 + size_t(AIcon.Width) * size_t(AIcon.Height));
        Data.push_back(static_cast<unsigned long>(AIcon.Width));
        Data.push_back(static_cast<unsigned long>(AIcon.Height));
        for (int Y = 0; Y < AIcon.Height; ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(AIcon.Row(Y));
            Data.insert(Data.end(), Row, Row + AIcon.Width);
        }
        XChangeProperty(D, FWindow, FOwner->Atoms().NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Data.data()), int(Data.size()));
    }
    XFlush(D);
}

void TX11Window::SetBorderless(bool AValue) {
    if (!Alive()) return;
    FBorderless = AValue;
    WriteMotifHints();
    XFlush(FOwner->Dpy());
}

void TX11Window::SetShowState(TShowState AState) {
    if (!Alive() || FPopup) return;
    Display* D = FOwner->Dpy();
    if (!FShown) {
        // Not mapped: the window manager reads the state when it takes the window.
        WriteInitialState(AState);
        return;
    }
    if (!FOwner->WindowManagerRunning()) {
        ApplyOwnShowState(AState);
        XFlush(D);
        return;
    }
    switch (AState) {
        case TShowState::Minimized:
            XIconifyWindow(D, FWindow, FOwner->ScreenNumber());
            break;
        case TShowState::Maximized:
            XMapWindow(D, FWindow);
            SendNetWmState(NetWmStateAdd);
            break;
        case TShowState::Normal:
            SendNetWmState(NetWmStateRemove);
            // Mapping an iconified window is how a client asks for it back.
            XMapWindow(D, FWindow);
            break;
    }
    XFlush(D);
}

// With no window manager nobody minimizes, maximizes or focuses the window
// for us, and nobody keeps its state properties. The window does it itself,
// keeping the properties as a window manager would, so that the state is
// reported from them as usual (RefreshShowState) and other clients read it:
//   minimized   WM_STATE iconic, unmapped (there is no icon to show: the
//               program brings it back)
//   maximized   _NET_WM_STATE maximized, the work area (the screen), as
//               WorkArea() gives it; mapped, WM_STATE normal
//   normal      mapped, WM_STATE normal, the bounds from before a maximize
// A window mapped here takes the keyboard focus, as a window manager gives it
// to a new or restored window.
void TX11Window::ApplyOwnShowState(TShowState AState) {
    Display* D = FOwner->Dpy();
    if (AState == TShowState::Minimized) {
        WriteOwnStates(IconicState, FOwnMaximized);
        XUnmapWindow(D, FWindow);
        return;
    }
    if (AState == TShowState::Maximized) {
        if (!FOwnMaximized) FOwnNormalBounds = RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
        FOwnMaximized = true;
        const RECT Work = FOwner->WorkArea().value_or(RECT{0, 0, FWidth, FHeight});
        XMoveResizeWindow(D, FWindow, Work.left, Work.top, unsigned(ClampSize(Work.right - Work.left)),
                          unsigned(ClampSize(Work.bottom - Work.top)));
    } else if (FOwnMaximized) {
        FOwnMaximized = false;
        const RECT& R = FOwnNormalBounds;
        XMoveResizeWindow(D, FWindow, R.left, R.top, unsigned(ClampSize(R.right - R.left)),
                          unsigned(ClampSize(R.bottom - R.top)));
    }
    WriteOwnStates(NormalState, FOwnMaximized);
    XMapRaised(D, FWindow);
    TakeFocus();
}

void TX11Window::WriteOwnStates(long AWmState, bool AMaximized) {
    Display* D = FOwner->Dpy();
    const TAtoms& A = FOwner->Atoms();
    const unsigned long WmState[2] = {static_cast<unsigned long>(AWmState), None};  // state, icon window
    XChangeProperty(D, FWindow, A.WmState, A.WmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(WmState), 2);
    FOwnWmState = true;
    if (AMaximized) {
        const Atom States[2] = {A.NetWmStateMaximizedVert, A.NetWmStateMaximizedHorz};
        XChangeProperty(D, FWindow, A.NetWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(States), 2);
    } else {
        XDeleteProperty(D, FWindow, A.NetWmState);
    }
}

// Right after a map request of ours: with no window manager in between, the
// server has mapped the window by the time it reads this one. A window that
// is not viewable after all (its map failed) raises BadMatch: trapped.
void TX11Window::TakeFocus() {
    Display* D = FOwner->Dpy();
    TErrorTrap Trap(D);
    XSetInputFocus(D, FWindow, RevertToPointerRoot, CurrentTime);
    Trap.Finish();
}

void TX11Window::Raise() {
    if (!Alive()) return;
    XRaiseWindow(FOwner->Dpy(), FWindow);
    XFlush(FOwner->Dpy());
}

// The timestamp of our probes for a window manager's grab: the latest press
// (or 1, the oldest time there is, before any): never later than the time a
// window manager grabs with after we asked it.
Time TX11Window::ProbeTime() const {
    const Time Latest = FOwner->UserTime();
    return Latest != CurrentTime ? Latest : 1;
}

bool TX11Window::BeginKeyboardMoveSize(bool AMove) {
    if (!Alive() || FPopup || !FShown) return false;
    const Atom MoveResize = FOwner->Atoms().NetWmMoveResize;
    if (!FOwner->WmSupports(MoveResize)) return false;
    // The window manager has to grab the keyboard and pointer itself; a grab of
    // ours would make its grab fail.
    FOwner->UngrabInput();
    Display* D = FOwner->Dpy();
    ::Window Focus = 0;
    int Revert = 0;
    XGetInputFocus(D, &Focus, &Revert);
    const POINT Pointer = FOwner->CursorPos().value_or(POINT{0, 0});
    const int Queued = XEventsQueued(D, QueuedAfterReading);
    SendMoveResize(D, FOwner->Root(), FWindow, MoveResize, Pointer,
                   AMove ? MoveResizeMoveKeyboard : MoveResizeSizeKeyboard);
    XSync(D, False);
    if (WaitForWindowManagerGrab(D, FWindow, Focus == FWindow, Queued, ProbeTime())) return true;
    // Not taken in time: a window manager that gets to it later must not take
    // the keys the caller's own loop is about to read.
    SendMoveResize(D, FOwner->Root(), FWindow, MoveResize, Pointer, MoveResizeCancel);
    XFlush(D);
    return false;
}

bool TX11Window::BeginPointerMoveSize(TMoveSizeHandle AHandle, int AButton, POINT AScreen) {
    if (!Alive() || FPopup || !FShown) return false;
    const Atom MoveResize = FOwner->Atoms().NetWmMoveResize;
    if (!FOwner->WmSupports(MoveResize)) return false;
    // The press gave us the pointer (the server's grab while a button is
    // down): the window manager cannot take it until we let go.
    FOwner->UngrabInput();
    Display* D = FOwner->Dpy();
    // The directions are numbered as TMoveSizeHandle.
    SendMoveResize(D, FOwner->Root(), FWindow, MoveResize, AScreen, long(AHandle), AButton);
    XSync(D, False);
    // A window manager that lists the request may still ignore it (or this
    // direction): then nobody grabs the pointer, and the caller's own loop
    // follows it. One that takes the request grabs the pointer to follow it.
    if (ProbeForWindowManagerGrab(D, FWindow, ProbeTime(), PointerHeldElsewhere)) return true;
    // The button is up already: a short drag that the window manager took and
    // finished before the first probe (the release went to its grab, so our
    // own loop would wait for one that never comes), or one let go meanwhile.
    // Either way there is nothing left to follow.
    ::Window RootReturn = 0, Child = 0;
    int RootX = 0, RootY = 0, WinX = 0, WinY = 0;
    unsigned Buttons = 0;
    XQueryPointer(D, FOwner->Root(), &RootReturn, &Child, &RootX, &RootY, &WinX, &WinY, &Buttons);
    if (AButton >= 1 && AButton <= 5 && !(Buttons & (Button1Mask << (AButton - 1)))) return true;
    // A window manager that gets to it later must not move the window too.
    SendMoveResize(D, FOwner->Root(), FWindow, MoveResize, AScreen, MoveResizeCancel);
    XFlush(D);
    return false;
}

// The X Shape extension cuts both what shows (the bounding shape) and what
// takes the pointer (the input shape). A server without it shows the whole window.
void TX11Window::SetShape(const std::vector<RECT>* ARects) {
    if (!Alive() || !FOwner->ShapeAvailable()) return;
    Display* D = FOwner->Dpy();
    if (!ARects) {
        for (int Kind : {ShapeBounding, ShapeInput}) XShapeCombineMask(D, FWindow, Kind, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> Rects;
        Rects.reserve(ARects->size());
        for (const RECT& R : *ARects)
            Rects.push_back(XRectangle{short(R.left), short(R.top), static_cast<unsigned short>(R.right - R.left),
                                       static_cast<unsigned short>(R.bottom - R.top)});
        for (int Kind : {ShapeBounding, ShapeInput})
            XShapeCombineRectangles(D, FWindow, Kind, 0, 0, Rects.data(), int(Rects.size()), ShapeSet, YXBanded);
    }
    XFlush(D);
}

// For a compositing manager: 0xFFFFFFFF is opaque, and no property means that
// too. An ARGB window carries its opacity in its pixels alone and never gets
// the property: xcompmgr (like the compositors made after it) multiplies the
// window's own alpha by the property's, so with both an opacity of 128 would
// show as 64. The pixels are what every compositor honours; the property is
// left to windows without alpha. The window layer presents the whole window
// after this, which brings the new alpha in.
void TX11Window::SetOpacity(uint8_t AAlpha) {
    FAlpha = AAlpha;
    if (!Alive() || Argb()) return;
    Display* D = FOwner->Dpy();
    const Atom Opacity = FOwner->Atoms().NetWmWindowOpacity;
    if (AAlpha == 255) {
        XDeleteProperty(D, FWindow, Opacity);
    } else {
        const unsigned long Value = 0x01010101UL * AAlpha;  // format 32: a long to Xlib
        XChangeProperty(D, FWindow, Opacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Value), 1);
    }
    XFlush(D);
}

void TX11Window::SetCursor(TCursorShape AShape) {
    if (!Alive() || FCursor == int(AShape)) return;
    const ::Cursor Cursor = FOwner->CursorFor(AShape);
    if (Cursor == None) return;
    XDefineCursor(FOwner->Dpy(), FWindow, Cursor);
    XFlush(FOwner->Dpy());
    FCursor = int(AShape);
}

void TX11Window::WriteSizeHints(int ALeft, int ATop, int AWidth, int AHeight) {
    XSizeHints* Hints = XAllocSizeHints();
    if (!Hints) return;
    Hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
    Hints->x = ALeft;
    Hints->y = ATop;
    Hints->width = AWidth;
    Hints->height = AHeight;
    // The position is that of our window, not of the frame around it, so a
    // position read back from a Configure event can be handed back unchanged.
    Hints->win_gravity = StaticGravity;
    // A side without a limit of its own gets 1 (the least) or the largest a
    // window may be, as the hints have one flag for both sides.
    if (FMinSize.cx > 0 || FMinSize.cy > 0) {
        Hints->flags |= PMinSize;
        Hints->min_width = std::max(1, int(FMinSize.cx));
        Hints->min_height = std::max(1, int(FMinSize.cy));
    }
    if (FMaxSize.cx > 0 || FMaxSize.cy > 0) {
        Hints->flags |= PMaxSize;
        Hints->max_width = FMaxSize.cx > 0 ? int(FMaxSize.cx) : MaxWindowSize;
        Hints->max_height = FMaxSize.cy > 0 ? int(FMaxSize.cy) : MaxWindowSize;
    }
    XSetWMNormalHints(FOwner->Dpy(), FWindow, Hints);
    XFree(Hints);
}

void TX11Window::WriteMotifHints() {
    if (FPopup) return;
    const TAtoms& A = FOwner->Atoms();
    // flags, functions, decorations, input mode, status: decorations only, and
    // none of them or all; the window keeps every function (move, close, ...).
    // The frame comes back with hints that ask for it, not with none at all:
    // some window managers (fluxbox) keep what the last hints said when they go.
    const long Hints[5] = {long(MwmHintsDecorations), 0, FBorderless ? 0 : long(MwmDecorAll), 0, 0};
    XChangeProperty(FOwner->Dpy(), FWindow, A.MotifWmHints, A.MotifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Hints), 5);
}

// Which program on which machine owns the window, so that a window manager
// can offer to end one that no longer answers pings. The process id means
// something only together with the machine, so it goes only with a host name.
void TX11Window::WriteClientIdentity() {
    const std::string& Host = FOwner->HostName();
    if (Host.empty()) return;
    Display* D = FOwner->Dpy();
    XChangeProperty(D, FWindow, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Host.data()), int(Host.size()));
    const unsigned long Pid = static_cast<unsigned long>(getpid());  // format 32: a long to Xlib
    XChangeProperty(D, FWindow, FOwner->Atoms().NetWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Pid), 1);
}

// For the window manager's focus-stealing prevention. Popups are not managed:
// nobody reads it there. No flush: it goes out with the next request that
// does, at the latest when the loop next waits.
void TX11Window::WriteUserTime(Time ATime) {
    if (FPopup || !Alive()) return;
    const unsigned long Value = ATime;
    XChangeProperty(FOwner->Dpy(), FWindow, FOwner->Atoms().NetWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Value), 1);
}

void TX11Window::WriteInitialState(TShowState AState) {
    Display* D = FOwner->Dpy();
    FInitialState = AState;
    XWMHints Hints{};
    Hints.flags = InputHint | StateHint;
    Hints.input = True;
    Hints.initial_state = AState == TShowState::Minimized ? IconicState : NormalState;
    XSetWMHints(D, FWindow, &Hints);
    const TAtoms& A = FOwner->Atoms();
    if (AState == TShowState::Maximized) {
        const Atom States[2] = {A.NetWmStateMaximizedVert, A.NetWmStateMaximizedHorz};
        XChangeProperty(D, FWindow, A.NetWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(States), 2);
    } else {
        XDeleteProperty(D, FWindow, A.NetWmState);
    }
}

void TX11Window::SendNetWmState(long AAction) {
    const TAtoms& A = FOwner->Atoms();
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = FWindow;
    Event.xclient.message_type = A.NetWmState;
    Event.xclient.format = 32;
    Event.xclient.data.l[0] = AAction;
    Event.xclient.data.l[1] = long(A.NetWmStateMaximizedVert);
    Event.xclient.data.l[2] = long(A.NetWmStateMaximizedHorz);
    Event.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(FOwner->Dpy(), FOwner->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
}

TShowState TX11Window::QueryShowState(Atom AChanged) {
    Display* D = FOwner->Dpy();
    const TAtoms& A = FOwner->Atoms();
    // Each read is a round trip: only what changed.
    if (!FStatesRead || AChanged == A.NetWmState) FNetWmStates = ReadProperty32(D, FWindow, A.NetWmState, XA_ATOM);
    if (!FStatesRead || AChanged == A.WmState) {
        const auto WmState = ReadProperty32(D, FWindow, A.WmState, A.WmState);
        FWmState = WmState.empty() ? -1 : long(WmState[0]);
    }
    FStatesRead = true;
    const std::vector<unsigned long>& States = FNetWmStates;
    auto Has = [&States](Atom AAtom) {
        return std::find(States.begin(), States.end(), AAtom) != States.end();
    };
    if (FWmState == IconicState || Has(A.NetWmStateHidden)) {
        // A window manager may mark the window iconic before it unmaps it; a
        // restore asked for in between (a map request) would find the window
        // still mapped and be lost. Minimized counts from when it is gone.
        XWindowAttributes Attributes{};
        if (XGetWindowAttributes(D, FWindow, &Attributes) && Attributes.map_state != IsViewable)
            return TShowState::Minimized;
    }
    if (Has(A.NetWmStateMaximizedVert) && Has(A.NetWmStateMaximizedHorz)) return TShowState::Maximized;
    return TShowState::Normal;
}

void TX11Window::RefreshShowState(Atom AChanged) {
    // A window we hid has no state worth reporting until it is shown again.
    if (!Alive() || FPopup || !FShown) return;
    const TShowState State = QueryShowState(AChanged);
    if (State == FState) return;
    FState = State;
    TEvent Event;
    Event.Kind = TEventKind::ShowState;
    Event.Window = FHandle;
    Event.State = State;
    Event.TimeMs = NowMs();
    FOwner->Push(Event);
}

void TX11Window::OnConfigure(const XConfigureEvent& AEvent) {
    int Left = AEvent.x, Top = AEvent.y;
    // A real event of a reparented window is relative to the window manager's
    // frame; a synthetic one (sent by the window manager) is in root coordinates.
    if (!AEvent.send_event && FParent != FOwner->Root()) {
        ::Window Child = 0;
        XTranslateCoordinates(FOwner->Dpy(), FWindow, FOwner->Root(), 0, 0, &Left, &Top, &Child);
    }
    ReportBounds(Left, Top, AEvent.width, AEvent.height);
}

void TX11Window::OnReparent(const XReparentEvent& AEvent) {
    FParent = AEvent.parent;
    int Left = 0, Top = 0;
    ::Window Child = 0;
    XTranslateCoordinates(FOwner->Dpy(), FWindow, FOwner->Root(), 0, 0, &Left, &Top, &Child);
    ReportBounds(Left, Top, FWidth, FHeight);
}

void TX11Window::ReportBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    FOwner->Push(ConfigureEvent(FHandle, ALeft, ATop, AWidth, AHeight));
}

}  // namespace Windows::Backend::X11
