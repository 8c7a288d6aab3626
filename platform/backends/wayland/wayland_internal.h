// What the pieces of the Wayland backend share. Only this backend's sources and
// its tests include this header.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/backend.h"
#include "platform/backends/wayland/wayland_backend.h"
#include "platform/exceptions.h"
#include "xdg-shell-client-protocol.h"

namespace Windows::Backend::Wayland {

using Backend::NowMs;
using Backend::WindowEvent;

class TWaylandBackend;
class TWaylandWindow;

// The seat's pointer and keyboard (wayland_input.cpp): their protocol events
// become the backend's input events for the window they are over or focused
// on, with keys through xkbcommon and repeated here (compositors only say how
// fast). Coordinates: surface-local ones are the window's own; screen ones are
// the window's position as the window layer has it plus those (a Wayland
// client learns no global positions). Keeps the serial of the latest button
// press, which popups' grabs and the compositor's moves and resizes need.
class TWaylandInput {
public:
    explicit TWaylandInput(TWaylandBackend& AOwner) : FOwner(AOwner) {}
    ~TWaylandInput() { SetSeat(nullptr, 0); }

    // The seat and what it has now (null: gone; its devices are let go).
    void SetSeat(wl_seat* ASeat, uint32_t ACapabilities);
    // A window that goes or hides: input stops naming it.
    void Forget(TWaylandWindow* AWindow);
    // Shows the window's cursor when the pointer is over it.
    void CursorChanged(TWaylandWindow* AWindow);

    // The latest press of a button that is still down, in that window; 0: none.
    uint32_t HeldPressSerial(TWaylandWindow* AWindow, int AButton) const;
    // The serial a popup opened now may grab with: the latest press, when the
    // latest input came from the pointer; 0 when it came from the keyboard
    // (a compositor dismisses a popup grabbed with a key's serial at once).
    uint32_t PopupGrabSerial() const { return FPointerWasLast ? FPressSerial : 0; }
    // The compositor takes the rest of that press (a move or resize): the
    // window layer hears the button go up now, as it will not later.
    void HandOverPress(int AButton);
    // Until the next press in AWindow: it starts the compositor's move (AMove)
    // or resize from the bottom-right corner, and goes nowhere else. The
    // pointer shows the move (or size) cursor over the window meanwhile;
    // Escape takes it back.
    void ArmPress(TWaylandWindow* AWindow, bool AMove);
    void Disarm();

    TWaylandWindow* KeyboardFocus() const { return FKeyWindow; }
    // Run once what was read has been handled: a keyboard leave that no enter
    // to another of our surfaces followed means another client (or nobody)
    // has the keyboard, and the program is deactivated. Focus moving between
    // our own surfaces (a popup that grabs, and back) comes as a leave and an
    // enter together, so it does not deactivate.
    void SettleActivation();
    TWaylandWindow* PointerFocus() const { return FPointerWindow; }
    TWaylandWindow* PressWindow() const { return FPressWindow; }
    // Where the pointer is, while it is over one of our windows.
    std::optional<POINT> PointerScreenPos() const;

    // Key repeat: milliseconds until the next repeat is due (-1: none held),
    // and the repeats due by now.
    int RepeatDueInMs() const;
    void Repeat();

    // The protocol's event handlers (the listener tables are in the .cpp).
    static void OnPointerEnter(void* AData, wl_pointer*, uint32_t ASerial, wl_surface* ASurface, wl_fixed_t AX,
                               wl_fixed_t AY);
    static void OnPointerLeave(void* AData, wl_pointer*, uint32_t ASerial, wl_surface* ASurface);
    static void OnPointerMotion(void* AData, wl_pointer*, uint32_t ATime, wl_fixed_t AX, wl_fixed_t AY);
    static void OnPointerButton(void* AData, wl_pointer*, uint32_t ASerial, uint32_t ATime, uint32_t AButton,
                                uint32_t AState);
    static void OnKeymap(void* AData, wl_keyboard*, uint32_t AFormat, int32_t AFd, uint32_t ASize);
    static void OnKeyboardEnter(void* AData, wl_keyboard*, uint32_t ASerial, wl_surface* ASurface, wl_array* AKeys);
    static void OnKeyboardLeave(void* AData, wl_keyboard*, uint32_t ASerial, wl_surface* ASurface);
    static void OnKey(void* AData, wl_keyboard*, uint32_t ASerial, uint32_t ATime, uint32_t AKey, uint32_t AState);
    static void OnModifiers(void* AData, wl_keyboard*, uint32_t ASerial, uint32_t ADepressed, uint32_t ALatched,
                            uint32_t ALocked, uint32_t AGroup);
    static void OnRepeatInfo(void* AData, wl_keyboard*, int32_t ARate, int32_t ADelay);

private:
    TEvent PointerEvent(TEventKind AKind) const;
    // The pointer's window and screen coordinates, into an event.
    void AddPointer(TEvent& AEvent) const;
    void PushKey(uint32_t AKey, bool APressed);
    unsigned Modifiers() const;
    void ApplyCursor();
    void ReleaseDevices();
    void StopRepeat() { FRepeatKey = 0; }

    TWaylandBackend& FOwner;
    wl_seat* FSeat = nullptr;
    wl_pointer* FPointer = nullptr;
    wl_keyboard* FKeyboard = nullptr;
    // The pointer: the window it is over, where, and the serial of its entry
    // (which setting the cursor needs).
    TWaylandWindow* FPointerWindow = nullptr;
    uint32_t FEnterSerial = 0;
    int FPointerX = 0, FPointerY = 0;
    unsigned FButtons = 0;  // bit (B - 1) for button B down
    uint32_t FPressSerial = 0;
    TWaylandWindow* FPressWindow = nullptr;
    bool FPointerWasLast = false;
    // A press that starts a move or resize instead of reaching the window.
    TWaylandWindow* FArmedWindow = nullptr;
    bool FArmedMove = true;
    // The cursor: its theme, the surface that shows it, what it shows.
    wl_cursor_theme* FCursorTheme = nullptr;
    wl_surface* FCursorSurface = nullptr;
    int FCursorShown = -1;
    // The keyboard.
    xkb_context* FXkb = nullptr;
    xkb_keymap* FKeymap = nullptr;
    xkb_state* FKeyState = nullptr;
    TWaylandWindow* FKeyWindow = nullptr;
    bool FActive = false;  // one of our surfaces has the keyboard (Activation last reported)
    bool FLeft = false;  // a keyboard leave not yet settled
    int FRepeatRate = 25, FRepeatDelay = 600;  // keys a second, ms before the first
    uint32_t FRepeatKey = 0;  // the evdev code of the key repeating (+8: xkb's), 0 none
    uint64_t FRepeatNext = 0;
};

// The connection to the compositor, which is at once the backend's event
// source and its screen.
//
// Waiting follows libwayland's protocol for a loop of its own: prepare to read
// (running what is already queued until that succeeds), flush the requests,
// poll the display's descriptor together with the wake-up eventfd, then read
// or cancel, and run the handlers of what was read. The handlers turn protocol
// events into the backend's events (FQueue), which PollEvent hands out.
class TWaylandBackend final : public IBackend, public IEventSource, public IScreen {
public:
    explicit TWaylandBackend(const TWaylandOptions& AOptions);
    ~TWaylandBackend() override;

    std::string Name() const override { return "wayland"; }
    std::optional<POINT> CursorPos() override { return FInput.PointerScreenPos(); }
    std::unique_ptr<IWindow> CreateTopLevel(const TTopLevelParams& AParams) override;
    IEventSource& Events() override { return *this; }
    IScreen& Screen() override { return *this; }

    // The event source.
    bool PollEvent(TEvent& AEvent) override;
    void WaitEvents(int ATimeoutMs) override;
    void Wake() override;
    void Sync() override;

    // The screen: a Wayland client learns the pointer's position only over its
    // own windows, and no work area: the first output's size stands for it.
    // It has no grabs to take (popups get the input while they are up; see
    // the README).
    bool GrabInput(HWND) override { return !FLost; }
    std::optional<RECT> WorkArea() override;

    // For the windows.
    wl_display* Dpy() const { return FDisplay; }
    wl_compositor* Compositor() const { return FCompositor; }
    wl_shm* Shm() const { return FShm; }
    xdg_wm_base* WmBase() const { return FWmBase; }
    wl_seat* Seat() const { return FSeat; }
    TWaylandInput& Input() { return FInput; }
    // The window a popup opened now belongs to: the topmost popup shown, else
    // the window with the keyboard, the pointer or the latest press; null: none.
    TWaylandWindow* PopupParent() const;
    const std::vector<TWaylandWindow*>& Windows() const { return FWindows; }
    bool Lost() const { return FLost; }
    bool HasDamageBuffer() const { return FCompositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION; }
    void Push(const TEvent& AEvent) { FQueue.push_back(AEvent); }
    void Unregister(TWaylandWindow* AWindow);
    // Sends the requests made so far (a full socket is left to the next wait).
    void Flush();
    // Runs the handlers of whatever the compositor has sent by now, waiting at
    // most ATimeoutMs (<0: forever) for something to come in.
    void Dispatch(int ATimeoutMs) { Pump(ATimeoutMs, false); }
    // Looks at the connection after a request: a protocol error or a closed
    // socket shows there, and makes the connection lost.
    void CheckConnection();

    // The protocol's event handlers (the listener tables are in the .cpp).
    static void OnGlobal(void* AData, wl_registry* ARegistry, uint32_t AName, const char* AInterface,
                         uint32_t AVersion);
    static void OnGlobalRemove(void* AData, wl_registry* ARegistry, uint32_t AName);
    static void OnPing(void* AData, xdg_wm_base* AWmBase, uint32_t ASerial);
    static void OnSeatCapabilities(void* AData, wl_seat* ASeat, uint32_t ACapabilities);
    static void OnSeatName(void* AData, wl_seat* ASeat, const char* AName);
    static void OnOutputMode(void* AData, wl_output* AOutput, uint32_t AFlags, int32_t AWidth, int32_t AHeight,
                             int32_t ARefresh);

private:
    // One round of waiting: true when the wake-up descriptor fired.
    bool Pump(int ATimeoutMs, bool AWatchWake);
    void ConnectionLost();
    std::string DescribeDisplay() const { return "'" + FDisplayName + "'"; }
    std::string DescribeError() const;

    std::string FDisplayName;
    wl_display* FDisplay = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_compositor* FCompositor = nullptr;
    uint32_t FCompositorVersion = 0;
    wl_shm* FShm = nullptr;
    xdg_wm_base* FWmBase = nullptr;
    // The first output, and the size of its current mode (0: not known).
    wl_output* FOutput = nullptr;
    uint32_t FOutputName = 0;
    int FOutputWidth = 0, FOutputHeight = 0;
    // The first seat (a compositor with several is rare) and its devices.
    wl_seat* FSeat = nullptr;
    uint32_t FSeatName = 0;
    TWaylandInput FInput{*this};
    int FWakeFd = -1;
    bool FLost = false;
    bool FLostReported = false;
    std::string FLostReason;
    std::vector<TWaylandWindow*> FWindows;
    std::deque<TEvent> FQueue;
};

// One wl_shm buffer in a memfd of its own, mapped here and in the compositor.
struct TShmBuffer {
    wl_buffer* Buffer = nullptr;
    uint8_t* Data = nullptr;
    size_t Size = 0;
    int Width = 0, Height = 0;
    size_t Stride = 0;
    uint32_t Format = WL_SHM_FORMAT_XRGB8888;  // ARGB8888 for a translucent window's pixels
    // The compositor holds it (committed and not yet released): not to be written.
    bool Busy = false;
    // What changed in the window since this buffer was last written: copied
    // in, besides the new dirty rectangles, the next time it is.
    std::vector<RECT> Stale;
};

// Puts a window's back buffer on its surface (wayland_present.cpp). Two
// buffers take turns (a third only while the compositor is slow to give one
// back): the compositor reads the one last committed until the next commit.
// One commit per frame: a present that comes while the compositor has not yet
// shown the last one is written into a buffer and committed when its frame
// callback arrives. Before the window's first configure, and while the window
// waits for a maximized frame of the size the compositor gave it, presents are
// kept the same way.
class TWaylandPresenter final : public IPresenter {
public:
    explicit TWaylandPresenter(TWaylandWindow& AWindow) : FWindow(AWindow) {}
    ~TWaylandPresenter() override { Close(); }

    void Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) override;
    unsigned FramesShown() const override { return FFramesShown; }

    // The window may take a kept present now (configured, or acked).
    void CommitKept();
    // The surface shows a buffer of that size (the last one committed).
    bool Shows(int AWidth, int AHeight) const { return FShownWidth == AWidth && FShownHeight == AHeight; }
    // The window went (hidden, destroyed, connection lost): frees the buffers.
    void Close();
    // The window's opacity or colour key changed: every pixel is written anew
    // (the window layer presents the whole window next).
    void PixelsChanged();

    // The protocol's event handlers.
    static void OnRelease(void* AData, wl_buffer* ABuffer);
    static void OnFrameDone(void* AData, wl_callback* ACallback, uint32_t ATime);

private:
    TShmBuffer* Acquire(int AWidth, int AHeight);
    std::unique_ptr<TShmBuffer> CreateBuffer(int AWidth, int AHeight);
    void DestroyBuffer(TShmBuffer& ABuffer);

    TWaylandWindow& FWindow;
    std::vector<std::unique_ptr<TShmBuffer>> FBuffers;
    TShmBuffer* FKept = nullptr;  // written, not yet committed
    std::vector<RECT> FKeptDamage;
    wl_callback* FFrame = nullptr;  // the last commit's frame callback, until done
    unsigned FFramesShown = 0;
    int FShownWidth = 0, FShownHeight = 0;
};

// A top-level window: a wl_surface, given the xdg_toplevel role while shown.
class TWaylandWindow final : public IWindow {
public:
    TWaylandWindow(TWaylandBackend& AOwner, const TTopLevelParams& AParams);
    ~TWaylandWindow() override;

    TWaylandPresenter& Presenter() override { return FPresenter; }
    void Show() override;
    void Hide() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetTitle(const std::string& ATitle) override;
    void SetShowState(TShowState AState) override;
    void SetSizeLimits(SIZE AMin, SIZE AMax) override;
    void SetCursor(TCursorShape AShape) override;
    void SetOpacity(uint8_t AAlpha) override;
    void SetColorKey(std::optional<uint32_t> AKey) override;
    void SetShape(const std::vector<RECT>* ARects) override;
    bool BeginPointerMoveSize(TMoveSizeHandle AHandle, int AButton, POINT AScreen) override;
    bool BeginKeyboardMoveSize(bool AMove) override;

    HWND Handle() const { return FHandle; }
    TCursorShape Cursor() const { return FCursor; }
    // Pixels with alpha: a window less than opaque, or with a colour key, is
    // presented premultiplied in ARGB8888 buffers (the key's pixels clear).
    bool Translucent() const { return FOpacity < 255 || FColorKey.has_value(); }
    uint8_t Opacity() const { return FOpacity; }
    const std::optional<uint32_t>& ColorKey() const { return FColorKey; }
    // Shown with a role: a toplevel, or a popup whose parent is on screen.
    bool Mapped() const { return FXdgSurface != nullptr; }
    bool IsPopup() const { return FXdgPopup != nullptr; }
    bool PopupGrabbed() const { return FPopupGrabbed; }
    POINT Origin() const { return POINT{FLeft, FTop}; }
    xdg_toplevel* Toplevel() const { return FToplevel; }
    TWaylandBackend* Owner() const { return FOwner; }
    wl_surface* Surface() const { return FSurface; }
    // Requests to the surface still make sense.
    bool Alive() const { return FOwner && !FOwner->Lost(); }
    // The backend is closing: the surface goes with the connection.
    void Orphan();
    // Whether a buffer of that size may be committed now; acknowledges the
    // configure it answers.
    bool ReadyToCommit(int AWidth, int AHeight);

    // The protocol's event handlers.
    static void OnSurfaceConfigure(void* AData, xdg_surface* ASurface, uint32_t ASerial);
    static void OnToplevelConfigure(void* AData, xdg_toplevel* AToplevel, int32_t AWidth, int32_t AHeight,
                                    wl_array* AStates);
    static void OnToplevelClose(void* AData, xdg_toplevel* AToplevel);
    static void OnPopupConfigure(void* AData, xdg_popup* APopup, int32_t AX, int32_t AY, int32_t AWidth,
                                 int32_t AHeight);
    static void OnPopupDone(void* AData, xdg_popup* APopup);
    static void OnPopupRepositioned(void* AData, xdg_popup* APopup, uint32_t AToken);

private:
    void CreateRole();
    // Gives the toplevel the size limits; they take effect with the next commit.
    void SendSizeLimits();
    // A popup's role under its parent, placed where the window layer put it.
    bool CreatePopupRole();
    xdg_positioner* Positioner() const;
    void DestroyRole();
    void ReportBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void ReportState(TShowState AState);
    void OnConfigure(uint32_t ASerial);

    TWaylandBackend* FOwner;
    HWND FHandle;
    std::string FTitle;
    wl_surface* FSurface = nullptr;
    xdg_surface* FXdgSurface = nullptr;
    xdg_toplevel* FToplevel = nullptr;
    // A popup (menus): its role and the window it is placed against.
    bool FWantsPopup = false;
    xdg_popup* FXdgPopup = nullptr;
    TWaylandWindow* FParent = nullptr;
    bool FPopupGrabbed = false;
    uint32_t FRepositionToken = 0;
    int FPopupX = 0, FPopupY = 0;  // the latest xdg_popup.configure, relative to the parent
    bool FPopupPlaced = false;
    TCursorShape FCursor = TCursorShape::Arrow;
    uint8_t FOpacity = 255;
    // xdg_toplevel's min and max size (0 on a side: no limit), sent again with each new role.
    SIZE FMinSize{0, 0}, FMaxSize{0, 0};
    std::optional<uint32_t> FColorKey;
    bool FShown = false;
    bool FConfigured = false;  // a configure came since the window was last shown
    // The configure being answered: acknowledged with the first commit of the
    // size it asks for (a maximized window must be exactly that size).
    uint32_t FAckSerial = 0;
    bool FAckPending = false;
    int FAckWidth = 0, FAckHeight = 0;  // 0: any size
    // The latest xdg_toplevel.configure, applied by the xdg_surface.configure after it.
    int FNextWidth = 0, FNextHeight = 0;
    bool FNextMaximized = false;
    bool FNextResizing = false;
    // What the window layer was last told.
    int FLeft, FTop, FWidth, FHeight;
    TShowState FState = TShowState::Normal;
    // The bounds a maximized window returns to.
    RECT FNormal{};
    // The state asked for while hidden, carried out by Show.
    TShowState FInitialState = TShowState::Normal;
    TWaylandPresenter FPresenter{*this};
};

}  // namespace Windows::Backend::Wayland
