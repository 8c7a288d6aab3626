// The X11 backend's connection: opening the display, errors, waiting and waking
// (the event source), and the screen: the queries and grabs that are not about
// one window.
#include "platform/backends/x11/x11_internal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/XKBlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <utility>

namespace Windows::Backend::X11 {

namespace {

// Xlib's error handlers are per process; these are only touched on the thread
// that runs the backends.
int GTrapDepth = 0;
int GTrapError = 0;
std::vector<TX11Backend*> GBackends;

int OnXError(Display* ADisplay, XErrorEvent* AError) {
    // Requests already on their way when someone else destroyed one of our
    // windows fail; that is not our error, and the window is left alone from now.
    bool Gone = false;
    if (AError->error_code == BadWindow || AError->error_code == BadDrawable) {
        for (TX11Backend* Backend : GBackends)
            if (Backend->Dpy() == ADisplay && Backend->WindowGone(AError->resourceid)) Gone = true;
    }
    if (GTrapDepth > 0) {
        if (GTrapError == 0) GTrapError = AError->error_code;
        return 0;
    }
    if (Gone) return 0;
    // An error nobody expected is a bug of ours, but not one worth ending the
    // program for: say what it was and go on.
    char Text[256] = {};
    XGetErrorText(ADisplay, AError->error_code, Text, sizeof Text);
    std::fprintf(stderr, "tovren x11: X error: %s (request %d.%d, resource 0x%lx)\n", Text, AError->request_code,
                 AError->minor_code, AError->resourceid);
    return 0;
}

int OnXIOError(Display* ADisplay) {
    bool Ours = false;
    for (TX11Backend* Backend : GBackends) {
        if (Backend->Dpy() == ADisplay) {
            Backend->ConnectionLost();
            Ours = true;
        }
    }
    if (!Ours) {
        std::fprintf(stderr, "tovren x11: lost the connection to X display '%s'\n", DisplayString(ADisplay));
        std::fflush(stderr);
    }
#ifndef TOVREN_HAVE_XIOERROREXIT
    // This Xlib ends the program once we return; say so rather than leave it
    // to a bare exit code.
    std::fprintf(stderr, "tovren x11: cannot go on without the display, exiting\n");
    std::exit(1);
#endif
    // For a display that is not ours, Xlib's own exit handler ends the program
    // after this returns.
    return 0;
}

#ifdef TOVREN_HAVE_XIOERROREXIT
// Returning from here lets the program go on: the backend has marked itself
// lost and hands the window layer a DisplayLost event instead of Xlib's exit().
void OnXIOErrorExit(Display*, void*) {}
#endif

void InstallErrorHandlers() {
    static const bool Installed = [] {
        XSetErrorHandler(OnXError);
        XSetIOErrorHandler(OnXIOError);
        return true;
    }();
    (void)Installed;
}

}  // namespace

TErrorTrap::TErrorTrap(Display* ADisplay) : FDisplay(ADisplay), FSavedError(GTrapError) {
    // Errors of earlier requests belong to whoever made them, not to this trap.
    XSync(FDisplay, False);
    ++GTrapDepth;
    GTrapError = 0;
}

TErrorTrap::~TErrorTrap() {
    if (!FFinished) Finish();
}

int TErrorTrap::Finish() {
    if (FFinished) return 0;
    XSync(FDisplay, False);
    FFinished = true;
    const int Error = GTrapError;
    --GTrapDepth;
    GTrapError = FSavedError;
    return Error;
}

std::vector<unsigned long> ReadProperty32(Display* ADisplay, ::Window AWindow, Atom AProperty, Atom AType) {
    std::vector<unsigned long> Result;
    Atom ActualType = 0;
    int ActualFormat = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(ADisplay, AWindow, AProperty, 0, 1024, False, AType, &ActualType, &ActualFormat, &Count,
                           &After, &Data) == Success &&
        Data && ActualFormat == 32) {
        // Xlib hands format-32 data back as longs, whatever the size of a long.
        const auto* Values = reinterpret_cast<const unsigned long*>(Data);
        Result.assign(Values, Values + Count);
    }
    if (Data) XFree(Data);
    return Result;
}

TX11Backend::TX11Backend(const TX11Options& AOptions) {
    InstallErrorHandlers();
    FDisplayName = AOptions.Display;
    if (FDisplayName.empty()) {
        const char* Env = std::getenv("DISPLAY");
        FDisplayName = Env ? Env : "";
    }
    if (FDisplayName.empty())
        throw SysUtils::Exception("Cannot open X display: DISPLAY is not set");
    FDisplay = XOpenDisplay(FDisplayName.c_str());
    if (!FDisplay) throw SysUtils::Exception("Cannot open X display '" + FDisplayName + "'");
    GBackends.push_back(this);
#ifdef TOVREN_HAVE_XIOERROREXIT
    XSetIOErrorExitHandler(FDisplay, OnXIOErrorExit, this);
#endif

    FScreen = DefaultScreen(FDisplay);
    FRoot = RootWindow(FDisplay, FScreen);
    FVisual = DefaultVisual(FDisplay, FScreen);
    FDepth = DefaultDepth(FDisplay, FScreen);
    FColormap = DefaultColormap(FDisplay, FScreen);
    if (FVisual->c_class != TrueColor) {
        XVisualInfo Info{};
        if (!XMatchVisualInfo(FDisplay, FScreen, 24, TrueColor, &Info) &&
            !XMatchVisualInfo(FDisplay, FScreen, 32, TrueColor, &Info)) {
            GBackends.erase(std::find(GBackends.begin(), GBackends.end(), this));
            XCloseDisplay(FDisplay);
            throw SysUtils::Exception("X display '" + FDisplayName + "' has no true-colour visual");
        }
        FVisual = Info.visual;
        FDepth = Info.depth;
        FColormap = XCreateColormap(FDisplay, FRoot, FVisual, AllocNone);
        FOwnColormap = true;
    }
    FFormat.RedMask = FVisual->red_mask;
    FFormat.GreenMask = FVisual->green_mask;
    FFormat.BlueMask = FVisual->blue_mask;
    // The selection a compositing manager of this screen owns (EWMH).
    const std::string Selection = "_NET_WM_CM_S" + std::to_string(FScreen);
    FCompositorSelection = XInternAtom(FDisplay, Selection.c_str(), False);

    static constexpr std::pair<const char*, Atom TAtoms::*> AtomNames[] = {
        {"WM_PROTOCOLS", &TAtoms::WmProtocols},
        {"WM_DELETE_WINDOW", &TAtoms::WmDeleteWindow},
        {"WM_STATE", &TAtoms::WmState},
        {"WM_CHANGE_STATE", &TAtoms::WmChangeState},
        {"UTF8_STRING", &TAtoms::Utf8String},
        {"_NET_WM_NAME", &TAtoms::NetWmName},
        {"_NET_WM_STATE", &TAtoms::NetWmState},
        {"_NET_WM_STATE_MAXIMIZED_VERT", &TAtoms::NetWmStateMaximizedVert},
        {"_NET_WM_STATE_MAXIMIZED_HORZ", &TAtoms::NetWmStateMaximizedHorz},
        {"_NET_WM_STATE_HIDDEN", &TAtoms::NetWmStateHidden},
        {"_NET_WM_WINDOW_TYPE", &TAtoms::NetWmWindowType},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &TAtoms::NetWmWindowTypePopupMenu},
        {"_NET_WM_WINDOW_TYPE_NORMAL", &TAtoms::NetWmWindowTypeNormal},
        {"_MOTIF_WM_HINTS", &TAtoms::MotifWmHints},
        {"_NET_SUPPORTED", &TAtoms::NetSupported},
        {"_NET_SUPPORTING_WM_CHECK", &TAtoms::NetSupportingWmCheck},
        {"_NET_WM_MOVERESIZE", &TAtoms::NetWmMoveResize},
        {"_NET_WORKAREA", &TAtoms::NetWorkArea},
        {"_NET_CURRENT_DESKTOP", &TAtoms::NetCurrentDesktop},
        {"_NET_CLIENT_LIST", &TAtoms::NetClientList},
        {"_NET_WM_ICON", &TAtoms::NetWmIcon},
        {"_NET_WM_PID", &TAtoms::NetWmPid},
        {"_NET_WM_PING", &TAtoms::NetWmPing},
        {"_NET_WM_USER_TIME", &TAtoms::NetWmUserTime},
        {"_NET_WM_WINDOW_OPACITY", &TAtoms::NetWmWindowOpacity},
    };
    constexpr int AtomCount = int(std::size(AtomNames));
    char* Names[AtomCount];
    Atom Values[AtomCount];
    for (int I = 0; I < AtomCount; ++I) Names[I] = const_cast<char*>(AtomNames[I].first);
    // One round trip for all of them.
    XInternAtoms(FDisplay, Names, AtomCount, False, Values);
    for (int I = 0; I < AtomCount; ++I) FAtoms.*AtomNames[I].second = Values[I];

    // Read once: every window names the machine it runs on.
    char Host[HOST_NAME_MAX + 1] = {};
    if (gethostname(Host, sizeof Host - 1) == 0) FHostName = Host;

    // MIT-SHM is asked for when a window first needs it (ShmUsable).
    const char* NoShm = std::getenv("TOVREN_X11_NOSHM");
    FShmWanted = AOptions.UseShm && !(NoShm && *NoShm && std::string(NoShm) != "0");
    FShmMinPixels = std::max(AOptions.ShmMinPixels, 0);

    // Held keys then repeat as presses alone, as the window layer expects,
    // instead of release-press pairs.
    XkbSetDetectableAutoRepeat(FDisplay, True, nullptr);
    // Xlib reads keys through XKB, and a client that does gets no core
    // MappingNotify: ask for XKB's own notices of a changed keyboard mapping.
    int XkbOpcode = 0, XkbError = 0, XkbMajor = XkbMajorVersion, XkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(FDisplay, &XkbOpcode, &FXkbEvent, &XkbError, &XkbMajor, &XkbMinor)) {
        const unsigned long Mask = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(FDisplay, XkbUseCoreKbd, Mask, Mask);
    } else {
        FXkbEvent = -1;
    }

    FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FWakeFd < 0) {
        GBackends.erase(std::find(GBackends.begin(), GBackends.end(), this));
        XCloseDisplay(FDisplay);
        throw SysUtils::Exception("Cannot create the X11 backend's wake-up descriptor");
    }
}

TX11Backend::~TX11Backend() {
    for (auto& Entry : FWindows) {
        if (!Entry.second->Popup()) FManagedGone.push_back(Entry.first);
        Entry.second->Orphan();
    }
    FWindows.clear();
    if (!FLost) LetWindowManagerCatchUp();
    if (FOwnColormap && !FLost) XFreeColormap(FDisplay, FColormap);
    if (FArgb.Cmap && !FLost) XFreeColormap(FDisplay, FArgb.Cmap);
    XCloseDisplay(FDisplay);
    close(FWakeFd);
    GBackends.erase(std::find(GBackends.begin(), GBackends.end(), this));
}

// The server hands a new connection the window ids of one that closed. A
// program that starts right after us (the next test, say) could create windows
// under the ids of ours while the window manager still manages ours, and the
// window manager would take the new windows for the old ones. So before
// closing, wait a little for it to let go of every window we destroyed.
void TX11Backend::LetWindowManagerCatchUp() {
    if (FManagedGone.empty()) return;
    XSync(FDisplay, False);
    const uint64_t Deadline = NowMs() + 1000;
    for (;;) {
        const auto Clients = ReadProperty32(FDisplay, FRoot, FAtoms.NetClientList, XA_WINDOW);
        const bool Held = std::any_of(FManagedGone.begin(), FManagedGone.end(), [&Clients](::Window AWindow) {
            return std::find(Clients.begin(), Clients.end(), AWindow) != Clients.end();
        });
        if (!Held || FLost || NowMs() >= Deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string TX11Backend::DescribeDisplay() const { return "'" + FDisplayName + "'"; }

void TX11Backend::ConnectionLost() {
    if (!FLost) {
        std::fprintf(stderr, "tovren x11: lost the connection to X display %s\n", DescribeDisplay().c_str());
        std::fflush(stderr);
    }
    FLost = true;
}

bool TX11Backend::WindowGone(XID AResource) {
    TX11Window* Window = Find(::Window(AResource));
    if (!Window) return false;
    Window->MarkGone();
    return true;
}

std::unique_ptr<IWindow> TX11Backend::CreateTopLevel(const TTopLevelParams& AParams) {
    if (FLost) throw SysUtils::Exception("X display " + DescribeDisplay() + " is gone");
    return std::make_unique<TX11Window>(*this, AParams);
}

void TX11Backend::Register(TX11Window* AWindow) { FWindows[AWindow->XWindow()] = AWindow; }

void TX11Backend::Unregister(TX11Window* AWindow) {
    FWindows.erase(AWindow->XWindow());
    if (!AWindow->Popup()) {
        // Windows destroyed long ago are long forgotten by the window manager.
        if (FManagedGone.size() >= 256) FManagedGone.erase(FManagedGone.begin(), FManagedGone.begin() + 128);
        FManagedGone.push_back(AWindow->XWindow());
    }
    // Events still queued for it would name a window the layer above has let go.
    const HWND Handle = AWindow->Handle();
    std::erase_if(FQueue, [Handle](const TEvent& AEvent) { return AEvent.Window == Handle; });
}

bool TX11Backend::ShmUsable() {
    if (!FShmQueried) {
        FShmQueried = true;
        int Major = 0, Minor = 0;
        Bool Pixmaps = False;
        if (FShmWanted && !FLost && XShmQueryVersion(FDisplay, &Major, &Minor, &Pixmaps)) {
            FShmUsable = true;
            FShmCompletion = XShmGetEventBase(FDisplay) + ShmCompletion;
        }
    }
    return FShmUsable;
}

TX11Window* TX11Backend::Find(::Window AWindow) const {
    auto It = FWindows.find(AWindow);
    return It == FWindows.end() ? nullptr : It->second;
}

bool TX11Backend::PollEvent(TEvent& AEvent) {
    while (FQueue.empty() && !FLost && XPending(FDisplay) > 0) {
        XEvent Event;
        XNextEvent(FDisplay, &Event);
        // The keyboard mapping changed (a layout switch; xdotool does it to
        // type keys the layout lacks): later keys must be read with the new one.
        if (Event.type == FXkbEvent) {
            auto& Xkb = reinterpret_cast<XkbEvent&>(Event);
            if (Xkb.any.xkb_type == XkbMapNotify || Xkb.any.xkb_type == XkbNewKeyboardNotify)
                XkbRefreshKeyboardMapping(&Xkb.map);
            continue;
        }
        if (Event.type == MappingNotify) {
            XRefreshKeyboardMapping(&Event.xmapping);
            continue;
        }
        if (Event.type == FShmCompletion) {
            if (TX11Window* Window = Find(Event.xany.window)) Window->Presenter().OnShmCompletion();
            continue;
        }
        Translate(Event);
    }
    if (FQueue.empty() && FLost && !FLostReported) {
        FLostReported = true;
        TEvent Lost;
        Lost.Kind = TEventKind::DisplayLost;
        Lost.TimeMs = NowMs();
        Lost.Message = "Lost the connection to X display " + DescribeDisplay();
        FQueue.push_back(std::move(Lost));
    }
    if (FQueue.empty()) return false;
    AEvent = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
}

bool TX11Backend::HasQueued() {
    return !FQueue.empty() || (FLost && !FLostReported) || XEventsQueued(FDisplay, QueuedAlready) > 0;
}

void TX11Backend::WaitEvents(int ATimeoutMs) {
    if (HasQueued()) return;
    if (FLost) {
        // Nothing will ever arrive; do not spin a caller that waits forever.
        if (ATimeoutMs != 0) {
            pollfd Wake{FWakeFd, POLLIN, 0};
            poll(&Wake, 1, ATimeoutMs);
        }
        return;
    }
    // Requests still in Xlib's buffer may be what the server answers with the
    // events we are about to wait for; flushing can also read events in.
    XFlush(FDisplay);
    if (HasQueued()) return;

    const uint64_t Deadline = ATimeoutMs < 0 ? 0 : NowMs() + uint64_t(ATimeoutMs);
    for (;;) {
        int Wait = -1;
        if (ATimeoutMs >= 0) {
            const uint64_t Now = NowMs();
            Wait = Now >= Deadline ? 0 : int(Deadline - Now);
        }
        pollfd Fds[2] = {{ConnectionNumber(FDisplay), POLLIN, 0}, {FWakeFd, POLLIN, 0}};
        const int Ready = poll(Fds, 2, Wait);
        if (Ready < 0 && errno == EINTR) {
            // A signal (thread suspension uses them) is no reason to return early.
            if (ATimeoutMs >= 0 && NowMs() >= Deadline) return;
            continue;
        }
        if (Ready > 0 && (Fds[1].revents & POLLIN)) {
            uint64_t Count = 0;
            [[maybe_unused]] ssize_t Read = read(FWakeFd, &Count, sizeof Count);
        }
        return;
    }
}

void TX11Backend::Wake() {
    const uint64_t One = 1;
    // A full counter (EAGAIN) still wakes the waiter, so the result does not matter.
    [[maybe_unused]] ssize_t Written = write(FWakeFd, &One, sizeof One);
}

std::optional<POINT> TX11Backend::CursorPos() {
    if (FLost) return std::nullopt;
    ::Window RootReturn = 0, Child = 0;
    int RootX = 0, RootY = 0, WinX = 0, WinY = 0;
    unsigned Mask = 0;
    XQueryPointer(FDisplay, FRoot, &RootReturn, &Child, &RootX, &RootY, &WinX, &WinY, &Mask);
    return POINT{RootX, RootY};
}

std::optional<RECT> TX11Backend::WorkArea() {
    const int Width = DisplayWidth(FDisplay, FScreen), Height = DisplayHeight(FDisplay, FScreen);
    if (FLost) return RECT{0, 0, Width, Height};
    const auto Areas = ReadProperty32(FDisplay, FRoot, FAtoms.NetWorkArea, XA_CARDINAL);
    const auto Desktop = ReadProperty32(FDisplay, FRoot, FAtoms.NetCurrentDesktop, XA_CARDINAL);
    size_t Index = Desktop.empty() ? 0 : Desktop[0];
    if ((Index + 1) * 4 > Areas.size()) Index = 0;
    if (Areas.size() < 4 || Areas[Index * 4 + 2] == 0 || Areas[Index * 4 + 3] == 0)
        return RECT{0, 0, Width, Height};
    const LONG Left = LONG(Areas[Index * 4]), Top = LONG(Areas[Index * 4 + 1]);
    return RECT{Left, Top, Left + LONG(Areas[Index * 4 + 2]), Top + LONG(Areas[Index * 4 + 3])};
}

bool TX11Backend::GrabInput(HWND AWindow) {
    if (FLost) return false;
    TX11Window* Target = nullptr;
    for (auto& Entry : FWindows)
        if (Entry.second->Handle() == AWindow) Target = Entry.second;
    if (!Target) return false;
    // Owner events: our other windows still get their own pointer events; only
    // what happens outside all of them comes to the grabbing window.
    const unsigned Mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    // A window just shown is not viewable until the server (or the window
    // manager) has mapped it, and another client's grab may be ending: retry a while.
    const uint64_t Deadline = NowMs() + 1000;
    for (;;) {
        if (XGrabPointer(FDisplay, Target->XWindow(), True, Mask, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime) == GrabSuccess) {
            if (XGrabKeyboard(FDisplay, Target->XWindow(), True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                GrabSuccess) {
                FGrabbed = true;
                return true;
            }
            XUngrabPointer(FDisplay, CurrentTime);
        }
        if (FLost || NowMs() >= Deadline) {
            XFlush(FDisplay);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TX11Backend::UngrabInput() {
    if (FLost) return;
    XUngrabPointer(FDisplay, CurrentTime);
    XUngrabKeyboard(FDisplay, CurrentTime);
    XFlush(FDisplay);
    FGrabbed = false;
}

bool TX11Backend::ShapeAvailable() {
    if (FShapeAvailable < 0) {
        int Event = 0, Error = 0;
        FShapeAvailable = !FLost && XShapeQueryExtension(FDisplay, &Event, &Error) ? 1 : 0;
    }
    return FShapeAvailable == 1;
}

bool TX11Backend::CompositorRunning() {
    return !FLost && XGetSelectionOwner(FDisplay, FCompositorSelection) != None;
}

const TVisualChoice* TX11Backend::ArgbVisual() {
    if (FArgbLooked == 0 && !FLost) {
        FArgbLooked = -1;
        XVisualInfo Info{};
        // Depth 32 with 24 bits of colour: the 8 left over are alpha (the
        // Render extension's ARGB32 format).
        if (XMatchVisualInfo(FDisplay, FScreen, 32, TrueColor, &Info) && Info.visual != nullptr) {
            const unsigned long Colour = Info.red_mask | Info.green_mask | Info.blue_mask;
            if (std::popcount(Colour) == 24) {
                FArgb.Vis = Info.visual;
                FArgb.Depth = 32;
                FArgb.Format = TPixelFormat{Info.red_mask, Info.green_mask, Info.blue_mask, ~Colour & 0xFFFFFFFFUL};
                // A window of a visual other than its parent's needs a colormap of that visual.
                FArgb.Cmap = XCreateColormap(FDisplay, FRoot, Info.visual, AllocNone);
                FArgbLooked = 1;
            }
        }
    }
    return FArgbLooked == 1 ? &FArgb : nullptr;
}

::Cursor TX11Backend::CursorFor(TCursorShape AShape) {
    // The cursor font's shapes; X has no two-way diagonal arrows, so those take a corner.
    static constexpr unsigned Glyphs[CursorShapeCount] = {
        XC_left_ptr,   XC_bottom_right_corner, XC_bottom_left_corner, XC_sb_h_double_arrow, XC_sb_v_double_arrow,
        XC_fleur,      XC_left_side,           XC_right_side,         XC_top_side,          XC_bottom_side,
        XC_top_left_corner, XC_top_right_corner, XC_bottom_left_corner, XC_bottom_right_corner};
    const auto Index = size_t(AShape);
    if (FLost || Index >= std::size(Glyphs)) return None;
    if (FCursors[Index] == None) FCursors[Index] = XCreateFontCursor(FDisplay, Glyphs[Index]);
    return FCursors[Index];
}

bool TX11Backend::EwmhWindowManagerRunning() {
    if (FLost) return false;
    // _NET_SUPPORTED outlives a window manager that died; its check window does not.
    const auto Check = ReadProperty32(FDisplay, FRoot, FAtoms.NetSupportingWmCheck, XA_WINDOW);
    if (Check.empty()) return false;
    TErrorTrap Trap(FDisplay);
    const auto Self = ReadProperty32(FDisplay, ::Window(Check[0]), FAtoms.NetSupportingWmCheck, XA_WINDOW);
    return Trap.Finish() == 0 && !Self.empty() && Self[0] == Check[0];
}

bool TX11Backend::WmSupports(Atom AAtom) {
    if (!EwmhWindowManagerRunning()) return false;
    const auto Supported = ReadProperty32(FDisplay, FRoot, FAtoms.NetSupported, XA_ATOM);
    return std::find(Supported.begin(), Supported.end(), AAtom) != Supported.end();
}

bool TX11Backend::WindowManagerRunning() {
    if (FLost) return false;
    if (EwmhWindowManagerRunning()) return true;
    // An atom nobody made has no owner.
    const std::string Selection = "WM_S" + std::to_string(FScreen);
    const Atom Manager = XInternAtom(FDisplay, Selection.c_str(), True);
    return Manager != None && XGetSelectionOwner(FDisplay, Manager) != None;
}

}  // namespace Windows::Backend::X11

namespace Windows::Backend {

std::unique_ptr<IBackend> CreateX11Backend(const TX11Options& AOptions) {
    return std::make_unique<X11::TX11Backend>(AOptions);
}

}  // namespace Windows::Backend
