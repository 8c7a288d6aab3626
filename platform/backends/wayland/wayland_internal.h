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

#include "platform/backend.h"
#include "platform/backends/wayland/wayland_backend.h"
#include "platform/exceptions.h"
#include "xdg-shell-client-protocol.h"

namespace Windows::Backend::Wayland {

using Backend::NowMs;

class TWaylandWindow;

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
    std::unique_ptr<IWindow> CreateTopLevel(const TTopLevelParams& AParams) override;
    IEventSource& Events() override { return *this; }
    IScreen& Screen() override { return *this; }

    // The event source.
    bool PollEvent(TEvent& AEvent) override;
    void WaitEvents(int ATimeoutMs) override;
    void Wake() override;
    void Sync() override;

    // The screen: a Wayland client learns neither the pointer's position nor a
    // work area (the defaults of IScreen say so), and has no grabs to take
    // (popups get the input while they are up; see the README).
    bool GrabInput(HWND) override { return !FLost; }

    // For the windows.
    wl_display* Dpy() const { return FDisplay; }
    wl_compositor* Compositor() const { return FCompositor; }
    wl_shm* Shm() const { return FShm; }
    xdg_wm_base* WmBase() const { return FWmBase; }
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
    // Input comes later: the seat is bound and its capabilities noted, nothing more.
    wl_seat* FSeat = nullptr;
    uint32_t FSeatName = 0;
    uint32_t FSeatCapabilities = 0;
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

    HWND Handle() const { return FHandle; }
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

private:
    void CreateRole();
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
