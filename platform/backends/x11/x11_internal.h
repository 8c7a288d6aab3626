// What the pieces of the X11 backend share. Only this backend's sources and its
// tests include this header.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Our own headers come before Xlib's: Xlib defines macros (None, Expose,
// ButtonPress, ...) that would rewrite names in them.
#include "platform/exceptions.h"
#include "platform/windows.h"
#include "platform/backend.h"
#include "platform/backends/x11/x11_backend.h"

namespace Windows::Backend::X11 {
// Event kinds whose names Xlib takes as macros.
inline constexpr TEventKind KindExpose = TEventKind::Expose;
inline constexpr TEventKind KindButtonPress = TEventKind::ButtonPress;
inline constexpr TEventKind KindButtonRelease = TEventKind::ButtonRelease;
}  // namespace Windows::Backend::X11

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

namespace Windows::Backend::X11 {

using Backend::NowMs;

// A format-32 property (longs, as Xlib returns them); empty when absent or of another type.
std::vector<unsigned long> ReadProperty32(Display* ADisplay, ::Window AWindow, Atom AProperty, Atom AType);

// Protocol errors raised between construction and Finish() (or destruction) are
// recorded instead of reported; Finish() waits for the server and returns the
// first error code, 0 when there was none. Traps nest.
class TErrorTrap {
public:
    explicit TErrorTrap(Display* ADisplay);
    ~TErrorTrap();
    int Finish();
    TErrorTrap(const TErrorTrap&) = delete;
    TErrorTrap& operator=(const TErrorTrap&) = delete;

private:
    Display* FDisplay;
    int FSavedError;
    bool FFinished = false;
};

struct TAtoms {
    Atom WmProtocols, WmDeleteWindow, WmState, WmChangeState, Utf8String, NetWmName, NetWmState,
        NetWmStateMaximizedVert, NetWmStateMaximizedHorz, NetWmStateHidden, NetWmWindowType,
        NetWmWindowTypePopupMenu, NetWmWindowTypeNormal, MotifWmHints, NetSupported, NetSupportingWmCheck,
        NetWmMoveResize, NetWorkArea, NetCurrentDesktop, NetClientList, NetWmIcon, NetWmPid, NetWmPing,
        NetWmUserTime, NetWmWindowOpacity;
};

// How a 0x00RRGGBB pixel is written into the images of a visual. AlphaMask:
// the bits of a 32-bit ARGB visual that the red, green and blue leave over
// (0 for others).
struct TPixelFormat {
    unsigned long RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
};

// A visual that windows are made with, and the colormap they need for it.
struct TVisualChoice {
    Visual* Vis = nullptr;
    int Depth = 0;
    Colormap Cmap = 0;
    TPixelFormat Format;
};

// Virtual key and character of a key event (Char only for presses).
struct TKeyInfo {
    unsigned VirtualKey = 0;
    uint32_t Char = 0;
};
TKeyInfo TranslateKey(XKeyEvent& AEvent);
unsigned ModifiersFromState(unsigned AState);

class TX11Window;

// The connection to the X server, which is at once the backend's event source
// (x11_backend.cpp waits and wakes, x11_events.cpp translates) and its screen.
class TX11Backend final : public IBackend, public IEventSource, public IScreen {
public:
    explicit TX11Backend(const TX11Options& AOptions);
    ~TX11Backend() override;

    std::string Name() const override { return "x11"; }
    std::unique_ptr<IWindow> CreateTopLevel(const TTopLevelParams& AParams) override;
    IEventSource& Events() override { return *this; }
    IScreen& Screen() override { return *this; }

    // The event source.
    bool PollEvent(TEvent& AEvent) override;
    void WaitEvents(int ATimeoutMs) override;
    void Wake() override;
    void Sync() override {
        if (!FLost) XSync(FDisplay, False);
    }

    // The screen.
    std::optional<POINT> CursorPos() override;
    std::optional<RECT> WorkArea() override;
    bool GrabInput(HWND AWindow) override;
    void UngrabInput() override;

    // For the windows.
    Display* Dpy() const { return FDisplay; }
    int ScreenNumber() const { return FScreen; }
    ::Window Root() const { return FRoot; }
    Visual* Vis() const { return FVisual; }
    int Depth() const { return FDepth; }
    Colormap Cmap() const { return FColormap; }
    bool OwnColormap() const { return FOwnColormap; }
    const TAtoms& Atoms() const { return FAtoms; }
    const TPixelFormat& Format() const { return FFormat; }
    bool Lost() const { return FLost; }
    // This machine's name, as WM_CLIENT_MACHINE gives it; empty when unknown.
    const std::string& HostName() const { return FHostName; }
    // The server time of the latest key or button press on any of our
    // windows; 0 before the first.
    Time UserTime() const { return FUserTime; }
    // Whether presents may use MIT-SHM (asks the server the first time).
    bool ShmUsable();
    int ShmMinPixels() const { return FShmMinPixels; }
    void DisableShm() { FShmUsable = false; }
    int ShmCompletionType() const { return FShmCompletion; }
    // Whether a running EWMH window manager lists the atom in _NET_SUPPORTED.
    bool WmSupports(Atom AAtom);
    // Whether a window manager runs: one that announces itself the EWMH way
    // (_NET_SUPPORTING_WM_CHECK) or the ICCCM way (it owns WM_S<screen>).
    // Asked each time: a window manager may come or go.
    bool WindowManagerRunning();
    // The font cursor of that shape, made on first use; None when the connection is lost.
    ::Cursor CursorFor(TCursorShape AShape);
    // The X Shape extension is there (asked once).
    bool ShapeAvailable();
    // A compositing manager runs on our screen (someone owns _NET_WM_CM_Sn):
    // asked anew each time, a compositor comes and goes.
    bool CompositorRunning();
    // The screen's 32-bit true-colour visual with alpha and a colormap for it,
    // made on first use; null when the screen has none.
    const TVisualChoice* ArgbVisual();
    void Register(TX11Window* AWindow);
    void Unregister(TX11Window* AWindow);
    void Push(const TEvent& AEvent) { FQueue.push_back(AEvent); }

    // Called by Xlib's I/O error handling: the connection is gone.
    void ConnectionLost();
    // Called by Xlib's error handling: an error about a window of ours that no
    // longer exists means someone else destroyed it. True when it was ours.
    bool WindowGone(XID AResource);

private:
    TX11Window* Find(::Window AWindow) const;
    void Translate(XEvent& AEvent);
    // The keyboard focus is on one of our windows now.
    bool FocusIsOurs();
    void NoteUserInput(TX11Window& AWindow, const XEvent& AEvent);
    void AnswerPing(const XClientMessageEvent& APing);
    void TranslatePointer(XEvent& AEvent, TX11Window& AWindow);
    bool HasQueued();
    void LetWindowManagerCatchUp();
    bool EwmhWindowManagerRunning();
    std::string DescribeDisplay() const;

    Display* FDisplay = nullptr;
    std::string FDisplayName;
    int FScreen = 0;
    ::Window FRoot = 0;
    Visual* FVisual = nullptr;
    int FDepth = 0;
    Colormap FColormap = 0;
    bool FOwnColormap = false;
    TAtoms FAtoms{};
    TPixelFormat FFormat;
    std::string FHostName;
    Time FUserTime = 0;
    bool FShmWanted = false;
    bool FShmQueried = false;
    bool FShmUsable = false;
    int FShmMinPixels = 0;
    int FShmCompletion = -1;  // event type of MIT-SHM completions
    int FXkbEvent = -1;       // event type of XKB's events
    int FWakeFd = -1;
    bool FLost = false;
    bool FLostReported = false;
    bool FGrabbed = false;
    bool FActive = false;  // one of our windows has the focus (Activation last reported)
    ::Cursor FCursors[CursorShapeCount] = {};
    int FShapeAvailable = -1;  // -1: not asked yet
    Atom FCompositorSelection = 0;  // _NET_WM_CM_Sn of our screen
    int FArgbLooked = 0;  // 0: not looked for yet; 1: found (FArgb); -1: none
    TVisualChoice FArgb;
    std::unordered_map<::Window, TX11Window*> FWindows;
    std::vector<::Window> FManagedGone;  // destroyed windows a window manager may still hold
    std::deque<TEvent> FQueue;
};

// Puts a window's back buffer into its X window (x11_present.cpp).
class TX11Presenter final : public IPresenter {
public:
    explicit TX11Presenter(TX11Window& AWindow) : FWindow(AWindow) {}

    void Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) override;
    unsigned FramesShown() const override { return FFramesShown; }

    // The X window exists: makes the GC that presents draw with.
    void Open();
    // The X window goes (or the connection has): frees the image and the GC.
    void Close();
    // Contents drawn before the server's first Expose after a map are lost.
    void OnExpose() { FExposed = true; }
    void OnUnmap() { FExposed = false; }
    void OnShmCompletion() { FShmPending = false; }

private:
    TX11Backend& Owner() const;
    bool EnsureImage(int AWidth, int AHeight);
    bool CreateShmImage(int AWidth, int AHeight);
    void DestroyImage();
    void WaitShmIdle();
    void Convert(const TPixelView& ABuffer, const RECT& ARect);
    // XPutImage of the rectangles straight from the buffer; false when the
    // visual stores pixels otherwise than the buffer does.
    bool PutDirect(const TPixelView& ABuffer, const std::vector<RECT>& ARects);

    TX11Window& FWindow;
    GC FGC = nullptr;
    XImage* FImage = nullptr;
    XShmSegmentInfo FShmInfo{};
    bool FShmImage = false;
    bool FShmPending = false;
    bool FDirectUnusable = false;  // the visual's layout is not the buffer's
    bool FExposed = false;  // the server has exposed the window since it was last mapped
    unsigned FFramesShown = 0;  // presents made while exposed
};

class TX11Window final : public IWindow {
public:
    TX11Window(TX11Backend& AOwner, const TTopLevelParams& AParams);
    ~TX11Window() override;

    TX11Presenter& Presenter() override { return FPresenter; }
    void Show() override;
    void Hide() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetTitle(const std::string& ATitle) override;
    void SetBorderless(bool AValue) override;
    void SetSizeLimits(SIZE AMin, SIZE AMax) override;
    void SetShowState(TShowState AState) override;
    void SetIcon(const TPixelView& AIcon) override;
    void Raise() override;
    bool BeginKeyboardMoveSize(bool AMove) override;
    bool BeginPointerMoveSize(TMoveSizeHandle AHandle, int AButton, POINT AScreen) override;
    void SetCursor(TCursorShape AShape) override;
    void SetOpacity(uint8_t AAlpha) override;
    void SetColorKey(std::optional<uint32_t> AKey) override { FColorKey = AKey; }
    void SetShape(const std::vector<RECT>* ARects) override;

    ::Window XWindow() const { return FWindow; }
    HWND Handle() const { return FHandle; }
    bool Popup() const { return FPopup; }
    // The visual the X window was made with (the backend's, or the ARGB one).
    Visual* Vis() const { return FVisual; }
    int Depth() const { return FDepth; }
    const TPixelFormat& Format() const { return FFormat; }
    // The window's pixels carry alpha: presents put the opacity and the colour
    // key into them (premultiplied), for the compositing manager to blend.
    bool Argb() const { return FFormat.AlphaMask != 0; }
    uint8_t Alpha() const { return FAlpha; }
    const std::optional<uint32_t>& ColorKey() const { return FColorKey; }
    // Null once orphaned.
    TX11Backend* Owner() const { return FOwner; }
    // Requests to the X window still make sense.
    bool Alive() const { return FOwner && !FOwner->Lost() && !FGone; }
    // The backend is closing: the X window goes with the connection.
    void Orphan();
    // Someone else destroyed the X window: nothing more is sent to it.
    void MarkGone() { FGone = true; }

    // Called by the backend's event translation.
    void OnConfigure(const XConfigureEvent& AEvent);
    void OnReparent(const XReparentEvent& AEvent);
    void OnMapChange(bool AMapped) {
        if (!AMapped) FPresenter.OnUnmap();
        RefreshShowState(0);
    }
    // AChanged: the state property that changed (WM_STATE or _NET_WM_STATE),
    // read again; 0 when only the mapping changed. The other is as last read.
    void RefreshShowState(Atom AChanged);
    // Records the keyboard focus; true when it changed.
    bool SetFocused(bool AValue) {
        const bool Changed = FFocused != AValue;
        FFocused = AValue;
        return Changed;
    }
    // The user pressed a key or a button in the window at server time ATime.
    void OnUserInput(Time ATime) { WriteUserTime(ATime); }

private:
    void ReportBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void WriteSizeHints(int ALeft, int ATop, int AWidth, int AHeight);
    void WriteMotifHints();
    void WriteClientIdentity();
    void WriteUserTime(Time ATime);
    void WriteInitialState(TShowState AState);
    void SendNetWmState(long AAction);
    // With no window manager: what one would do, done to the window itself.
    void ApplyOwnShowState(TShowState AState);
    void WriteOwnStates(long AWmState, bool AMaximized);
    void TakeFocus();
    Time ProbeTime() const;
    TShowState QueryShowState(Atom AChanged);

    TX11Backend* FOwner;
    ::Window FWindow = 0;
    ::Window FParent = 0;
    HWND FHandle;
    bool FPopup;
    bool FBorderless;
    bool FShown = false;  // mapped by us and not hidden since
    // The state properties as last read; unread after the window is shown or
    // hidden (they are not followed meanwhile).
    bool FStatesRead = false;
    long FWmState = -1;
    std::vector<unsigned long> FNetWmStates;
    bool FGone = false;   // destroyed by someone else
    bool FFocused = false;
    // What the window layer was last told.
    int FLeft, FTop, FWidth, FHeight;
    // WM_NORMAL_HINTS' PMinSize and PMaxSize (0 on a side: no limit).
    SIZE FMinSize{0, 0}, FMaxSize{0, 0};
    TShowState FState = TShowState::Normal;
    // The state asked for while not shown, taken on the next Show.
    TShowState FInitialState = TShowState::Normal;
    // With no window manager: we wrote WM_STATE (and remove it on Hide), and
    // the bounds a maximize of our own put back.
    bool FOwnWmState = false;
    bool FOwnMaximized = false;
    RECT FOwnNormalBounds{0, 0, 0, 0};
    int FCursor = -1;  // the shape last shown (-1: the parent's)
    Visual* FVisual = nullptr;
    int FDepth = 0;
    TPixelFormat FFormat;
    uint8_t FAlpha = 255;
    std::optional<uint32_t> FColorKey;
    TX11Presenter FPresenter{*this};
};

}  // namespace Windows::Backend::X11
