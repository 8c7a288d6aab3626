// The Wayland backend's connection: connecting, the globals it binds, waiting
// and waking (the event source), and a lost compositor.
#include "platform/backends/wayland/wayland_internal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Windows::Backend::Wayland {

namespace {

// The static callbacks receive the backend as the user data registered with their listener and
// cast it back. The constructor binds the globals; after that Pump reads the socket and runs the
// callbacks, and the resulting events gather in FQueue, which PollEvent empties from the front.
// WaitEvents sleeps in Pump until the queue has something, the time is up or Wake writes to
// FWakeFd. A broken connection sets FLost, which later calls check before they use the display;
// PollEvent then reports the loss once, after the queued events.
const wl_registry_listener RegistryListener = {&TWaylandBackend::OnGlobal, &TWaylandBackend::OnGlobalRemove};
const xdg_wm_base_listener WmBaseListener = {&TWaylandBackend::OnPing};
const wl_seat_listener SeatListener = {&TWaylandBackend::OnSeatCapabilities, &TWaylandBackend::OnSeatName};
// libwayland aborts when an event arrives whose handler is null, so events without a use still
// need a function. The template arguments must repeat the event's parameters exactly.
template <typename... TArgs>
void IgnoreEvent(void*, TArgs...) {}
const wl_output_listener OutputListener = [] {
    wl_output_listener L{};
    L.geometry = &IgnoreEvent<wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t>;
    L.mode = &TWaylandBackend::OnOutputMode;
    L.done = &IgnoreEvent<wl_output*>;
    L.scale = &IgnoreEvent<wl_output*, int32_t>;
    return L;
}();

// The versions we speak: those whose requests and events the backend knows.
constexpr uint32_t CompositorVersion = 4;  // wl_surface.damage_buffer
constexpr uint32_t WmBaseVersion = 3;
// The seat's pointer and keyboard inherit this version. The pointer listener stops at
// axis_discrete, so a higher cap needs handlers for the newer events first.
constexpr uint32_t SeatVersion = 5;
constexpr uint32_t OutputVersion = 2;

}  // namespace

// The destructor does not run when a constructor throws, so the failure branch at the end releases
// the bound globals itself.
TWaylandBackend::TWaylandBackend(const TWaylandOptions& AOptions) {
    FDisplayName = AOptions.Display;
    if (FDisplayName.empty()) {
        const char* Env = std::getenv("WAYLAND_DISPLAY");
        FDisplayName = Env ? Env : "";
    }
    if (FDisplayName.empty())
        throw SysUtils::Exception("Cannot connect to a Wayland compositor: WAYLAND_DISPLAY is not set");
    FDisplay = wl_display_connect(FDisplayName.c_str());
    if (!FDisplay) throw SysUtils::Exception("Cannot connect to Wayland compositor " + DescribeDisplay());

    FRegistry = wl_display_get_registry(FDisplay);
    // The listener has to be in place before the first round trip, or the announcements would be
    // dispatched to nobody and lost.
    wl_registry_add_listener(FRegistry, &RegistryListener, this);
    // The globals come with the first round trip, the seat's capabilities with the second.
    std::string Missing;
    if (wl_display_roundtrip(FDisplay) < 0 || wl_display_roundtrip(FDisplay) < 0) {
        Missing = "answers nothing";
    } else {
        // Without wl_shm and xdg_wm_base the text becomes "lacks wl_shm, xdg_wm_base". Seat and
        // output are not required: without them there is no input and no work area.
        for (auto [Global, Name] : {std::pair<const void*, const char*>{FCompositor, "wl_compositor"},
                                    {FShm, "wl_shm"},
                                    {FWmBase, "xdg_wm_base"}})
            if (!Global) Missing += std::string(Missing.empty() ? "lacks " : ", ") + Name;
    }
    if (Missing.empty()) {
        // Non-blocking, so that Wake never stalls its thread on a full counter.
        FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (FWakeFd < 0) Missing = "cannot be waited on (no eventfd)";
    }
    if (!Missing.empty()) {
        if (FOutput) wl_output_destroy(FOutput);
        if (FSeat) wl_seat_destroy(FSeat);
        if (FWmBase) xdg_wm_base_destroy(FWmBase);
        if (FShm) wl_shm_destroy(FShm);
        if (FCompositor) wl_compositor_destroy(FCompositor);
        wl_registry_destroy(FRegistry);
        wl_display_disconnect(FDisplay);
        throw SysUtils::Exception("Wayland compositor " + DescribeDisplay() + " " + Missing);
    }
}

TWaylandBackend::~TWaylandBackend() {
    // The windows belong to the callers of CreateTopLevel and may outlive the backend, so they are
    // cut loose while the display still exists.
    for (TWaylandWindow* Window : FWindows) Window->Orphan();
    FWindows.clear();
    // Destroys the pointer, keyboard and cursor objects, which must go before the seat and the
    // display.
    FInput.SetSeat(nullptr, 0);
    if (FSeat) {
        // A release request tells the compositor, and exists only from a certain version on;
        // destroy merely frees our side, which is all that is left on a lost connection.
        if (!FLost && wl_seat_get_version(FSeat) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(FSeat);
        else
            wl_seat_destroy(FSeat);
    }
    if (FOutput) {
        if (!FLost && wl_output_get_version(FOutput) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(FOutput);
        else
            wl_output_destroy(FOutput);
    }
    // No null checks here: construction fails unless these three globals were bound.
    xdg_wm_base_destroy(FWmBase);
    wl_shm_destroy(FShm);
    wl_compositor_destroy(FCompositor);
    wl_registry_destroy(FRegistry);
    // Disconnecting does not send what is still buffered, such as the release requests above.
    if (!FLost) wl_display_flush(FDisplay);
    wl_display_disconnect(FDisplay);
    close(FWakeFd);
}

// Runs for globals announced at the start and for those that appear later. The first of each
// interface is kept; a second monitor or seat is ignored while the first is bound.
void TWaylandBackend::OnGlobal(void* AData, wl_registry* ARegistry, uint32_t AName, const char* AInterface,
                               uint32_t AVersion) {
    auto* Self = static_cast<TWaylandBackend*>(AData);
    const std::string Interface = AInterface;
    if (Interface == wl_compositor_interface.name && !Self->FCompositor) {
        // Binding above the advertised version is a protocol error: with a cap of 4, an offer of 6
        // binds 4 and an offer of 3 binds 3.
        Self->FCompositorVersion = std::min(AVersion, CompositorVersion);
        Self->FCompositor = static_cast<wl_compositor*>(
            wl_registry_bind(ARegistry, AName, &wl_compositor_interface, Self->FCompositorVersion));
    } else if (Interface == wl_shm_interface.name && !Self->FShm) {
        // XRGB8888 and ARGB8888 are there on every compositor: no need to
        // listen for the formats.
        Self->FShm = static_cast<wl_shm*>(wl_registry_bind(ARegistry, AName, &wl_shm_interface, 1));
    } else if (Interface == xdg_wm_base_interface.name && !Self->FWmBase) {
        Self->FWmBase = static_cast<xdg_wm_base*>(
            wl_registry_bind(ARegistry, AName, &xdg_wm_base_interface, std::min(AVersion, WmBaseVersion)));
        xdg_wm_base_add_listener(Self->FWmBase, &WmBaseListener, Self);
    } else if (Interface == wl_output_interface.name && !Self->FOutput) {
        // Removal is announced by this number alone, so it is kept for OnGlobalRemove.
        Self->FOutputName = AName;
        Self->FOutput = static_cast<wl_output*>(
            wl_registry_bind(ARegistry, AName, &wl_output_interface, std::min(AVersion, OutputVersion)));
        wl_output_add_listener(Self->FOutput, &OutputListener, Self);
    } else if (Interface == wl_seat_interface.name && !Self->FSeat) {
        Self->FSeatName = AName;
        Self->FSeat = static_cast<wl_seat*>(
            wl_registry_bind(ARegistry, AName, &wl_seat_interface, std::min(AVersion, SeatVersion)));
        wl_seat_add_listener(Self->FSeat, &SeatListener, Self);
    }
}

void TWaylandBackend::OnGlobalRemove(void* AData, wl_registry*, uint32_t AName) {
    auto* Self = static_cast<TWaylandBackend*>(AData);
    if (Self->FOutput && AName == Self->FOutputName) {
        wl_output_destroy(Self->FOutput);
        Self->FOutput = nullptr;
        // A zero size makes WorkArea answer that it knows none.
        Self->FOutputWidth = Self->FOutputHeight = 0;
    }
    // A seat that goes (a keyboard and mouse unplugged) takes its input with it.
    if (Self->FSeat && AName == Self->FSeatName) {
        Self->FInput.SetSeat(nullptr, 0);
        wl_seat_destroy(Self->FSeat);
        Self->FSeat = nullptr;
    }
}

// The compositor asks whether we still take events. Answered by the loop that
// takes them, so that a program stuck elsewhere does not answer.
void TWaylandBackend::OnPing(void* AData, xdg_wm_base* AWmBase, uint32_t ASerial) {
    xdg_wm_base_pong(AWmBase, ASerial);
    // Pump dispatches after its own flush, so the answer would otherwise sit in the buffer until
    // the next call.
    static_cast<TWaylandBackend*>(AData)->Flush();
}

void TWaylandBackend::OnSeatCapabilities(void* AData, wl_seat* ASeat, uint32_t ACapabilities) {
    // May come repeatedly for the same seat; SetSeat creates or destroys only the devices whose
    // capability changed.
    static_cast<TWaylandBackend*>(AData)->FInput.SetSeat(ASeat, ACapabilities);
}

void TWaylandBackend::OnSeatName(void*, wl_seat*, const char*) {}

void TWaylandBackend::OnOutputMode(void* AData, wl_output*, uint32_t AFlags, int32_t AWidth, int32_t AHeight,
                                   int32_t) {
    auto* Self = static_cast<TWaylandBackend*>(AData);
    // An output may list modes it is not using; only the current one counts.
    if (!(AFlags & WL_OUTPUT_MODE_CURRENT) || AWidth <= 0 || AHeight <= 0) return;
    Self->FOutputWidth = AWidth;
    Self->FOutputHeight = AHeight;
}

std::optional<RECT> TWaylandBackend::WorkArea() {
    if (FOutputWidth <= 0 || FOutputHeight <= 0) return std::nullopt;
    return RECT{0, 0, FOutputWidth, FOutputHeight};
}

std::unique_ptr<IWindow> TWaylandBackend::CreateTopLevel(const TTopLevelParams& AParams) {
    if (FLost) throw SysUtils::Exception("Wayland compositor " + DescribeDisplay() + " is gone");
    auto Window = std::make_unique<TWaylandWindow>(*this, AParams);
    // Only a raw pointer: Unregister has to remove it before the window dies. The list stays in
    // creation order, which PopupParent relies on.
    FWindows.push_back(Window.get());
    return Window;
}

void TWaylandBackend::Unregister(TWaylandWindow* AWindow) {
    std::erase(FWindows, AWindow);
    FInput.Forget(AWindow);
    // Events still queued for it would name a window the layer above has let go.
    const HWND Handle = AWindow->Handle();
    std::erase_if(FQueue, [Handle](const TEvent& AEvent) { return AEvent.Window == Handle; });
}

// Picks the window a new popup hangs on. The newest popup comes first, because xdg-shell wants
// nested popups to stack on the topmost one; then a mapped window the user last dealt with, then
// the oldest mapped one, and null when nothing is mapped.
TWaylandWindow* TWaylandBackend::PopupParent() const {
    for (auto It = FWindows.rbegin(); It != FWindows.rend(); ++It)
        if ((*It)->IsPopup()) return *It;
    for (TWaylandWindow* Candidate : {FInput.KeyboardFocus(), FInput.PointerFocus(), FInput.PressWindow()})
        if (Candidate && Candidate->Mapped()) return Candidate;
    for (TWaylandWindow* Window : FWindows)
        if (Window->Mapped()) return Window;
    return nullptr;
}

std::string TWaylandBackend::DescribeError() const {
    const int Error = wl_display_get_error(FDisplay);
    // With no error recorded, the loss is described as a broken pipe rather than as success.
    if (Error != EPROTO) return std::strerror(Error ? Error : EPIPE);
    // A protocol error is a bug of ours: name what the compositor refused.
    const wl_interface* Interface = nullptr;
    uint32_t Id = 0;
    const uint32_t Code = wl_display_get_protocol_error(FDisplay, &Interface, &Id);
    return std::string("protocol error ") + std::to_string(Code) + " on " + (Interface ? Interface->name : "?") + "@" +
           std::to_string(Id);
}

void TWaylandBackend::ConnectionLost() {
    if (FLost) return;
    // Set before the windows are closed, so that calls made back into the backend from there
    // already find the connection dead.
    FLost = true;
    FLostReason = DescribeError();
    std::fprintf(stderr, "tovren wayland: lost the connection to Wayland compositor %s (%s)\n",
                 DescribeDisplay().c_str(), FLostReason.c_str());
    std::fflush(stderr);
    // The windows' buffers and callbacks can go now; nothing will release them.
    for (TWaylandWindow* Window : FWindows) Window->Presenter().Close();
}

void TWaylandBackend::CheckConnection() {
    if (!FLost && wl_display_get_error(FDisplay) != 0) ConnectionLost();
}

void TWaylandBackend::Flush() {
    if (FLost) return;
    // EAGAIN: the socket is full; the rest goes out when the loop next waits.
    if (wl_display_flush(FDisplay) < 0 && errno != EAGAIN) ConnectionLost();
}

// One round of sending, waiting and dispatching; true only when Wake ended it. After prepare_read
// succeeds, each path must either read or cancel, or a later read would wait for this one forever.
bool TWaylandBackend::Pump(int ATimeoutMs, bool AWatchWake) {
    if (FLost) return false;
    // Someone else's read (another dispatch) may have queued events already:
    // those run first, or the poll below would wait for nothing.
    while (wl_display_prepare_read(FDisplay) != 0) {
        if (wl_display_dispatch_pending(FDisplay) < 0) {
            ConnectionLost();
            return false;
        }
    }
    // When the socket is full, POLLOUT ends the poll as soon as there is room, and the next round
    // sends the rest.
    bool Unsent = false;
    // Sent before sleeping, or we could wait for the answer to a request the compositor never got.
    if (wl_display_flush(FDisplay) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(FDisplay);
            ConnectionLost();
            return false;
        }
        Unsent = true;
    }
    pollfd Fds[2] = {{wl_display_get_fd(FDisplay), short(POLLIN | (Unsent ? POLLOUT : 0)), 0}, {FWakeFd, POLLIN, 0}};
    const int Ready = poll(Fds, AWatchWake ? 2 : 1, ATimeoutMs);
    if (Ready > 0 && (Fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        // A closed socket reads as an error here.
        if (wl_display_read_events(FDisplay) < 0) {
            ConnectionLost();
            return false;
        }
    } else {
        // Taken on a timeout, a wake, room to write or an interrupted poll.
        wl_display_cancel_read(FDisplay);
    }
    bool Woken = false;
    if (AWatchWake && Ready > 0 && (Fds[1].revents & POLLIN)) {
        // Reading resets the counter to zero, so several Wake calls before this point count as
        // one.
        uint64_t Count = 0;
        [[maybe_unused]] ssize_t Read = read(FWakeFd, &Count, sizeof Count);
        Woken = true;
    }
    if (wl_display_dispatch_pending(FDisplay) < 0) ConnectionLost();
    // Only after the whole batch: a keyboard leave followed by an enter on another of our windows
    // then causes no deactivation.
    FInput.SettleActivation();
    return Woken;
}

bool TWaylandBackend::PollEvent(TEvent& AEvent) {
    // Does not watch the eventfd, so a pending wake is left for WaitEvents.
    if (FQueue.empty() && !FLost) Pump(0, false);
    // Comes after the read, so that a key release just received stops the repeat first.
    if (FQueue.empty() && !FLost) FInput.Repeat();
    if (FQueue.empty() && FLost && !FLostReported) {
        FLostReported = true;
        TEvent Lost;
        Lost.Kind = TEventKind::DisplayLost;
        Lost.TimeMs = NowMs();
        Lost.Message = "Lost the connection to Wayland compositor " + DescribeDisplay() + " (" + FLostReason + ")";
        FQueue.push_back(std::move(Lost));
    }
    if (FQueue.empty()) return false;
    AEvent = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
}

void TWaylandBackend::WaitEvents(int ATimeoutMs) {
    // A negative timeout waits without limit, and the deadline is then unused.
    const uint64_t Deadline = ATimeoutMs < 0 ? 0 : NowMs() + uint64_t(ATimeoutMs);
    // Protocol events that are not ours to report (pings, buffer releases,
    // frame callbacks) do not end the wait.
    while (FQueue.empty() && !(FLost && !FLostReported)) {
        int Wait = -1;
        if (ATimeoutMs >= 0) {
            const uint64_t Now = NowMs();
            // A timeout of 0 returns here at once, without reading the socket.
            if (Now >= Deadline) return;
            Wait = int(Deadline - Now);
        }
        // A held key repeats while we wait.
        if (!FLost) {
            FInput.Repeat();
            if (!FQueue.empty()) return;
            // With 500 ms left and a repeat due in 30, the wait is 30; the next round then queues
            // the key press and returns.
            if (const int Due = FInput.RepeatDueInMs(); Due >= 0 && (Wait < 0 || Due < Wait)) Wait = Due;
        }
        if (FLost) {
            // Nothing will ever arrive; do not spin a caller that waits forever.
            pollfd Wake{FWakeFd, POLLIN, 0};
            if (poll(&Wake, 1, Wait) > 0) {
                uint64_t Count = 0;
                [[maybe_unused]] ssize_t Read = read(FWakeFd, &Count, sizeof Count);
            }
            return;
        }
        // False means the queue and the remaining time are checked again.
        if (Pump(Wait, true)) return;
    }
}

// Touches nothing but the eventfd, which is what lets other threads call it. A wake sent before
// the waiter sleeps is kept in the counter and ends its next poll.
void TWaylandBackend::Wake() {
    const uint64_t One = 1;
    // A full counter (EAGAIN) still wakes the waiter, so the result does not matter.
    [[maybe_unused]] ssize_t Written = write(FWakeFd, &One, sizeof One);
}

void TWaylandBackend::Sync() {
    // Blocks until the compositor has handled the requests sent so far. Handlers run meanwhile, so
    // events may be queued on return.
    if (!FLost && wl_display_roundtrip(FDisplay) < 0) ConnectionLost();
}

}  // namespace Windows::Backend::Wayland

namespace Windows::Backend {

std::unique_ptr<IBackend> CreateWaylandBackend(const TWaylandOptions& AOptions) {
    return std::make_unique<Wayland::TWaylandBackend>(AOptions);
}

}  // namespace Windows::Backend
