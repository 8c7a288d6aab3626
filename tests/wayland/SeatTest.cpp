// The test seat (tests/wayland/seat/test_seat.c) as a plain Wayland client of
// the test's own sees it: pointer and keyboard events on the surface under the
// pointer, at the surface coordinates weston shows it at.
#include "WaylandTestSupport.h"

#include "../support/ScopedEnv.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace WaylandTest {
namespace {

// Pointer and keyboard events share one set of kinds because both go into the same list, which
// keeps the order in which they arrived across the two devices.
enum class EInput { Enter, Leave, Motion, Button, Axis, Frame, KeyboardEnter, KeyboardLeave, Key };

// The listeners fill this by position, so the order of the fields matters. Which ones mean
// something depends on Kind: a motion has coordinates but no surface, a button or key has Code,
// State and Serial, a frame has nothing but its kind.
struct TInput {
    EInput Kind;
    wl_surface* Surface = nullptr;
    double X = 0, Y = 0;  // surface coordinates; the axis value in X
    // Code is the evdev code of a button or key, or the axis number of an axis event. Serial stays
    // 0 for motion, axis and frame.
    uint32_t Code = 0, State = 0, Serial = 0;
};

// A raw libwayland client with one xdg toplevel and the seat's pointer and
// keyboard, recording their events in order.
class TSeatClient {
public:
    wl_surface* Surface = nullptr;
    // Follows the latest enter and leave, so a test can wait for the focus as a state, even when
    // Next has already passed over the event that brought it.
    wl_surface* KeyboardFocus = nullptr;
    wl_pointer* Pointer = nullptr;
    wl_keyboard* Keyboard = nullptr;
    // Only ever appended to; Taken marks how far Next and Settle have got.
    std::vector<TInput> Events;

    // Objects go before what they were made from: the toplevel before its xdg_surface, that before
    // the wl_surface, and the connection last, since every proxy needs it. The null checks let a
    // client go whose Connect or Map stopped halfway.
    ~TSeatClient() {
        if (Buffer) wl_buffer_destroy(Buffer);
        if (Toplevel) xdg_toplevel_destroy(Toplevel);
        if (XdgSurface) xdg_surface_destroy(XdgSurface);
        if (Surface) wl_surface_destroy(Surface);
        if (Pointer) wl_pointer_release(Pointer);
        if (Keyboard) wl_keyboard_release(Keyboard);
        if (Seat) wl_seat_destroy(Seat);
        if (WmBase) xdg_wm_base_destroy(WmBase);
        if (Shm) wl_shm_destroy(Shm);
        if (Compositor) wl_compositor_destroy(Compositor);
        if (Registry) wl_registry_destroy(Registry);
        if (Display) wl_display_disconnect(Display);
    }

    // Connects and binds the globals; then the seat's pointer and keyboard.
    std::string Connect() {
        // A null name makes libwayland take the compositor from the environment, which is how
        // WAYLAND_DISPLAY selects it.
        Display = wl_display_connect(nullptr);
        if (!Display) return "cannot connect to the compositor";
        Registry = wl_display_get_registry(Display);
        wl_registry_add_listener(Registry, &RegistryListener, this);
        // The globals are announced during this roundtrip, and RegistryListener binds them as they
        // come. The seat tells its capabilities only after it is bound, hence a second roundtrip
        // before Pointer and Keyboard can be checked.
        wl_display_roundtrip(Display);
        if (!Compositor || !Shm || !WmBase || !Seat)
            return "the compositor lacks a global (wl_compositor, wl_shm, xdg_wm_base, wl_seat 5)";
        wl_display_roundtrip(Display);  // the seat's capabilities
        if (!Pointer || !Keyboard) return "the seat has no pointer or no keyboard";
        return "";
    }

    // Maps a toplevel of that title and size, filled with one colour.
    std::string Map(const std::string& ATitle, int AWidth, int AHeight) {
        Surface = wl_compositor_create_surface(Compositor);
        XdgSurface = xdg_wm_base_get_xdg_surface(WmBase, Surface);
        xdg_surface_add_listener(XdgSurface, &XdgSurfaceListener, this);
        Toplevel = xdg_surface_get_toplevel(XdgSurface);
        xdg_toplevel_add_listener(Toplevel, &ToplevelListener, this);
        xdg_toplevel_set_title(Toplevel, ATitle.c_str());
        // A commit without a buffer asks for the first configure. xdg-shell forbids attaching a
        // buffer before that configure has been acknowledged, so the drawing below waits for
        // Configured.
        wl_surface_commit(Surface);
        if (!Until([this] { return Configured; })) return "no configure came";

        // Four bytes a pixel: for 200 x 150 the stride is 800 and the size 120000 bytes.
        const int Stride = AWidth * 4, Size = Stride * AHeight;
        const int Fd = memfd_create("tovren-seat-test", MFD_CLOEXEC);
        if (Fd < 0 || ftruncate(Fd, Size) < 0) return "no shared memory";
        void* Pixels = mmap(nullptr, size_t(Size), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
        if (Pixels == MAP_FAILED) {
            close(Fd);
            return "no shared memory";
        }
        std::fill_n(static_cast<uint32_t*>(Pixels), AWidth * AHeight, 0xff3366ccu);
        // The pixels stay in the memory file, which the compositor maps for itself; this mapping
        // was needed only to fill it.
        munmap(Pixels, size_t(Size));
        wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, Size);
        Buffer = wl_shm_pool_create_buffer(Pool, 0, AWidth, AHeight, Stride, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive, and libwayland sends a duplicate of the
        // descriptor, so both the pool and Fd can go before the buffer is used.
        wl_shm_pool_destroy(Pool);
        close(Fd);
        wl_surface_attach(Surface, Buffer, 0, 0);
        wl_surface_damage(Surface, 0, 0, AWidth, AHeight);
        wl_surface_commit(Surface);
        // The roundtrip also pushes out the requests above, and it fails if the compositor ended
        // the connection over one of them.
        return wl_display_roundtrip(Display) < 0 ? "the connection failed" : "";
    }

    // Dispatches events until the condition holds or the time is up.
    bool Until(const std::function<bool()>& ACondition, int ATimeoutMs = 10000) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
        for (;;) {
            // Events already queued are handled first, so the condition sees the newest state. It
            // is tested before the deadline, so it gets at least one try even with a timeout of 0.
            if (wl_display_dispatch_pending(Display) < 0) return false;
            if (ACondition()) return true;
            const auto Left =
                std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
            if (Left.count() <= 0) return false;
            // wl_display_prepare_read refuses while events are still queued, so they are
            // dispatched until it succeeds. From then on the read has to be either carried out or
            // cancelled, which the two branches below do.
            while (wl_display_prepare_read(Display) != 0)
                if (wl_display_dispatch_pending(Display) < 0) return false;
            // Requests made by listeners or the caller must leave before the wait, or the
            // compositor would never answer them.
            wl_display_flush(Display);
            pollfd Poll{wl_display_get_fd(Display), POLLIN, 0};
            // Waits at most 100 ms at a time, because some conditions, such as ViewBounds, change
            // without any event on this connection. With 250 ms left and no events, the waits are
            // about 100, 100 and 50 ms.
            if (poll(&Poll, 1, int(std::min<long>(Left.count(), 100))) > 0) {
                if (wl_display_read_events(Display) < 0) return false;
            } else {
                wl_display_cancel_read(Display);
            }
        }
    }

    // The next event of that kind after those taken so far; nothing when none comes in time.
    std::optional<TInput> Next(EInput AKind) {
        // The search consumes what it passes: events of other kinds ahead of the match are taken
        // too, and so is the match. Two calls for Button thus give the press and then the release,
        // but asking for a later event first loses the earlier ones.
        std::optional<TInput> Found;
        Until([&] {
            for (; Taken < Events.size() && !Found; ++Taken)
                if (Events[Taken].Kind == AKind) Found = Events[Taken];
            return Found.has_value();
        });
        return Found;
    }

    // Everything the compositor sent until now counts as taken.
    void Settle() {
        // The compositor answers requests in order, so once the roundtrip is done, all it sent
        // before the answer is in Events.
        wl_display_roundtrip(Display);
        Taken = Events.size();
    }

private:
    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* WmBase = nullptr;
    wl_seat* Seat = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wl_buffer* Buffer = nullptr;
    bool Configured = false;
    // Index of the first event not yet taken; it never exceeds Events.size().
    size_t Taken = 0;

    void Add(TInput AInput) { Events.push_back(AInput); }
    // The listeners are registered with the client's own address as their data, so a connected
    // client must not be copied or moved.
    static TSeatClient* Self(void* AData) { return static_cast<TSeatClient*>(AData); }

    // Each listener ahead of those that name it.
    static constexpr wl_pointer_listener PointerListener = {
        [](void* D, wl_pointer*, uint32_t Serial, wl_surface* S, wl_fixed_t X, wl_fixed_t Y) {
            Self(D)->Add({EInput::Enter, S, wl_fixed_to_double(X), wl_fixed_to_double(Y), 0, 0, Serial});
        },
        [](void* D, wl_pointer*, uint32_t Serial, wl_surface* S) {
            Self(D)->Add({EInput::Leave, S, 0, 0, 0, 0, Serial});
        },
        [](void* D, wl_pointer*, uint32_t, wl_fixed_t X, wl_fixed_t Y) {
            Self(D)->Add({EInput::Motion, nullptr, wl_fixed_to_double(X), wl_fixed_to_double(Y)});
        },
        [](void* D, wl_pointer*, uint32_t Serial, uint32_t, uint32_t Button, uint32_t State) {
            Self(D)->Add({EInput::Button, nullptr, 0, 0, Button, State, Serial});
        },
        [](void* D, wl_pointer*, uint32_t, uint32_t Axis, wl_fixed_t Value) {
            // An axis event has no position, so its value goes in X and the axis in Code.
            Self(D)->Add({EInput::Axis, nullptr, wl_fixed_to_double(Value), 0, Axis});
        },
        [](void* D, wl_pointer*) { Self(D)->Add({EInput::Frame}); },
        [](void*, wl_pointer*, uint32_t) {},
        [](void*, wl_pointer*, uint32_t, uint32_t) {},
        [](void*, wl_pointer*, uint32_t, int32_t) {},
        [](void*, wl_pointer*, uint32_t, int32_t) {}};
    // The keymap's descriptor belongs to the receiver and is closed though the keymap is not read;
    // otherwise each one would leak. The empty functions are needed as well: libwayland aborts on
    // an event whose listener entry is null.
    static constexpr wl_keyboard_listener KeyboardListener = {
        [](void*, wl_keyboard*, uint32_t, int32_t Fd, uint32_t) { close(Fd); },
        [](void* D, wl_keyboard*, uint32_t Serial, wl_surface* S, wl_array*) {
            Self(D)->KeyboardFocus = S;
            Self(D)->Add({EInput::KeyboardEnter, S, 0, 0, 0, 0, Serial});
        },
        [](void* D, wl_keyboard*, uint32_t Serial, wl_surface* S) {
            if (Self(D)->KeyboardFocus == S) Self(D)->KeyboardFocus = nullptr;
            Self(D)->Add({EInput::KeyboardLeave, S, 0, 0, 0, 0, Serial});
        },
        [](void* D, wl_keyboard*, uint32_t Serial, uint32_t, uint32_t Key, uint32_t State) {
            Self(D)->Add({EInput::Key, nullptr, 0, 0, Key, State, Serial});
        },
        [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
        [](void*, wl_keyboard*, int32_t, int32_t) {}};
    static constexpr wl_seat_listener SeatListener = {
        [](void* D, wl_seat* S, uint32_t Caps) {
            auto* C = Self(D);
            // Capabilities can be announced more than once; the null checks keep a second
            // announcement from creating a second pointer or keyboard and recording events twice.
            if ((Caps & WL_SEAT_CAPABILITY_POINTER) && !C->Pointer) {
                C->Pointer = wl_seat_get_pointer(S);
                wl_pointer_add_listener(C->Pointer, &PointerListener, C);
            }
            if ((Caps & WL_SEAT_CAPABILITY_KEYBOARD) && !C->Keyboard) {
                C->Keyboard = wl_seat_get_keyboard(S);
                wl_keyboard_add_listener(C->Keyboard, &KeyboardListener, C);
            }
        },
        [](void*, wl_seat*, const char*) {}};
    // Answers the compositor's pings, which it uses to tell whether a client still responds. That
    // happens only while events are being dispatched.
    static constexpr xdg_wm_base_listener WmBaseListener = {
        [](void*, xdg_wm_base* B, uint32_t Serial) { xdg_wm_base_pong(B, Serial); }};
    static constexpr xdg_surface_listener XdgSurfaceListener = {[](void* D, xdg_surface* S, uint32_t Serial) {
        xdg_surface_ack_configure(S, Serial);
        Self(D)->Configured = true;
    }};
    // The sizes the compositor proposes are ignored, so the window keeps the size given to Map.
    static constexpr xdg_toplevel_listener ToplevelListener = {
        [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}, [](void*, xdg_toplevel*) {},
        [](void*, xdg_toplevel*, int32_t, int32_t) {}, [](void*, xdg_toplevel*, wl_array*) {}};
    // Runs once for each global announced. A seat older than version 5 is passed over, because
    // binding above the announced version is a protocol error; Connect then reports it as lacking.
    static constexpr wl_registry_listener RegistryListener = {
        [](void* D, wl_registry* R, uint32_t Name, const char* Interface, uint32_t Version) {
            auto* C = Self(D);
            if (!std::strcmp(Interface, wl_compositor_interface.name))
                C->Compositor = static_cast<wl_compositor*>(wl_registry_bind(R, Name, &wl_compositor_interface, 4));
            else if (!std::strcmp(Interface, wl_shm_interface.name))
                C->Shm = static_cast<wl_shm*>(wl_registry_bind(R, Name, &wl_shm_interface, 1));
            else if (!std::strcmp(Interface, xdg_wm_base_interface.name)) {
                C->WmBase = static_cast<xdg_wm_base*>(wl_registry_bind(R, Name, &xdg_wm_base_interface, 1));
                xdg_wm_base_add_listener(C->WmBase, &WmBaseListener, C);
            } else if (!std::strcmp(Interface, wl_seat_interface.name) && !C->Seat && Version >= 5) {
                // Version 5: pointer frames and axis sources.
                C->Seat = static_cast<wl_seat*>(wl_registry_bind(R, Name, &wl_seat_interface, 5));
                wl_seat_add_listener(C->Seat, &SeatListener, C);
            }
        },
        [](void*, wl_registry*, uint32_t) {}};
};

TEST(WaylandSeat, PointerAndKeyboardReachTheSurfaceUnderThePointer) {
    TOVREN_NEED_SEAT();
    // Whatever happens, the cursor goes back out of the way of other tests' screenshots.
    struct TPark {
        // Park is declared before the clients, so it is destroyed after them, also when an
        // assertion returns early. The exception is caught because one leaving a destructor would
        // end the whole test program.
        ~TPark() {
            try {
                ParkPointer();
            } catch (const std::runtime_error&) {
            }
        }
    } Park;
    TSeatClient Client;
    ASSERT_EQ(Client.Connect(), "");
    // ViewBounds finds a window by its title, so the process id keeps this one apart from those of
    // other runs.
    const std::string Title = "TovrenSeat-" + std::to_string(getpid());
    ASSERT_EQ(Client.Map(Title, 200, 150), "");
    std::optional<RECT> View;
    // The window enters weston's scene graph some time after the commit, so the lookup is repeated
    // until it is there.
    ASSERT_TRUE(Client.Until([&] { return (View = ViewBounds(Title)).has_value(); }))
        << "weston shows no window '" << Title << "'";
    ASSERT_EQ(View->right - View->left, 200);
    ASSERT_EQ(View->bottom - View->top, 150);

    // From outside the window (the pointer may be over it already where the
    // shell put it) to a point inside: enter there, in surface coordinates.
    const int OutsideX = View->left >= 40 ? View->left - 20 : View->right + 20, OutsideY = View->top + 10;
    // OutsideX lies 20 to the left of the window if there is room, else 20 to the right: a left
    // edge of 300 gives 280, while one of 10 with a width of 200 gives 230.
    PointerTo(OutsideX, OutsideY);
    // Drops any enter or leave caused by mapping the window, so that the enter found next is the
    // one from the move below.
    Client.Settle();
    PointerTo(View->left + 50, View->top + 40);
    const auto Enter = Client.Next(EInput::Enter);
    ASSERT_TRUE(Enter) << "no wl_pointer.enter";
    EXPECT_EQ(Enter->Surface, Client.Surface);
    EXPECT_EQ(Enter->X, 50);
    EXPECT_EQ(Enter->Y, 40);
    EXPECT_TRUE(Client.Next(EInput::Frame)) << "no wl_pointer.frame after the enter";
    Client.Settle();  // at times weston follows the enter with a motion to the same point
    PointerTo(View->left + 120, View->top + 90);
    const auto Motion = Client.Next(EInput::Motion);
    ASSERT_TRUE(Motion) << "no wl_pointer.motion";
    EXPECT_EQ(Motion->X, 120);
    EXPECT_EQ(Motion->Y, 90);
    EXPECT_TRUE(Client.Next(EInput::Frame)) << "no wl_pointer.frame after the motion";

    // Another window takes the keyboard focus as the shell maps it (so the
    // click below has to bring it back), and a point of ours it leaves free.
    TSeatClient Other;
    ASSERT_EQ(Other.Connect(), "");
    ASSERT_EQ(Other.Map(Title + "-other", 60, 40), "");
    std::optional<RECT> OtherView;
    ASSERT_TRUE(Other.Until([&] { return (OtherView = ViewBounds(Title + "-other")).has_value(); }));
    // The leave is sent to the first client's connection, so that is the one to dispatch here.
    ASSERT_TRUE(Client.Until([&] { return Client.KeyboardFocus == nullptr; }))
        << "the keyboard focus stayed on the window when the shell mapped another";
    int ClickX = 0, ClickY = 0;
    // Takes the first point not under the other window. The points lie at least 60 rows apart and
    // that window is 40 high, so it can cover only one of them, and the second try succeeds at the
    // latest.
    for (const auto& [X, Y] : {std::pair{60, 70}, {10, 10}, {190, 140}}) {
        ClickX = View->left + X;
        ClickY = View->top + Y;
        if (ClickX < OtherView->left || ClickX >= OtherView->right || ClickY < OtherView->top ||
            ClickY >= OtherView->bottom)
            break;
    }

    // A click: the left button down and up with serials, and the keyboard
    // focus on the window clicked.
    Click(ClickX, ClickY);
    // Declarators are initialised from left to right, so Down takes the first button event and Up
    // the second.
    const auto Down = Client.Next(EInput::Button), Up = Client.Next(EInput::Button);
    ASSERT_TRUE(Down && Up) << "no wl_pointer.button press and release";
    EXPECT_EQ(Down->Code, uint32_t(BTN_LEFT));
    EXPECT_EQ(Down->State, uint32_t(WL_POINTER_BUTTON_STATE_PRESSED));
    EXPECT_NE(Down->Serial, 0u);
    EXPECT_EQ(Up->Code, uint32_t(BTN_LEFT));
    EXPECT_EQ(Up->State, uint32_t(WL_POINTER_BUTTON_STATE_RELEASED));
    EXPECT_NE(Up->Serial, Down->Serial);
    // The focus may have come back before the button events were read, and Next would have skipped
    // that enter. Waiting for the state works either way, and the key below needs the focus to be
    // here.
    ASSERT_TRUE(Client.Until([&] { return Client.KeyboardFocus == Client.Surface; }))
        << "the keyboard focus is not on the window clicked";

    Tap(KEY_A);
    const auto Press = Client.Next(EInput::Key), Release = Client.Next(EInput::Key);
    ASSERT_TRUE(Press && Release) << "no wl_keyboard.key press and release";
    // wl_keyboard sends the plain evdev code, without the offset of 8 that xkb keycodes have.
    EXPECT_EQ(Press->Code, uint32_t(KEY_A));
    EXPECT_EQ(Press->State, uint32_t(WL_KEYBOARD_KEY_STATE_PRESSED));
    EXPECT_EQ(Release->Code, uint32_t(KEY_A));
    EXPECT_EQ(Release->State, uint32_t(WL_KEYBOARD_KEY_STATE_RELEASED));

    Wheel(2);
    const auto Axis = Client.Next(EInput::Axis);
    ASSERT_TRUE(Axis) << "no wl_pointer.axis";
    EXPECT_EQ(Axis->Code, uint32_t(WL_POINTER_AXIS_VERTICAL_SCROLL));
    // Two wheel steps arrive as one axis value of 20, 10 for each step.
    EXPECT_EQ(Axis->X, 20);

    PointerTo(OutsideX, OutsideY);
    const auto Leave = Client.Next(EInput::Leave);
    ASSERT_TRUE(Leave) << "no wl_pointer.leave";
    EXPECT_EQ(Leave->Surface, Client.Surface);
}

// A private weston has a seat of its own, found through its absolute socket
// path; the seat refuses a release of a button that is up (weston counts them);
// once weston is gone, the calls fail at once instead of waiting.
TEST(WaylandSeat, APrivateWestonHasItsOwnSeatThatFailsClearlyOnceGone) {
    // Only a missing weston skips the test. An unset WAYLAND_DISPLAY does not matter, since the
    // test starts a compositor of its own.
    if (const std::string Why = MissingCompositor(); Why.find("not installed") != std::string::npos)
        GTEST_SKIP() << Why;
#ifndef TOVREN_TEST_SEAT_MODULE
    GTEST_SKIP() << "the test seat module is not built (it needs libweston-10-dev)";
#endif
    TPrivateWeston Weston;
    ASSERT_TRUE(Weston.Started()) << "could not start weston";
    // SeatSocket reads this variable anew for each command. For a path starting with a slash it
    // just appends "-seat" and leaves XDG_RUNTIME_DIR aside.
    TScopedEnv Display("WAYLAND_DISPLAY", Weston.Display().c_str());
    ASSERT_EQ(MissingSeat(), "");
    EXPECT_NO_THROW(Click(10, 10));
    EXPECT_NO_THROW(Tap(KEY_A));
    try {
        // The click above has already released button 1, so the seat answers with an error, which
        // SeatDo throws with the seat's own words in it.
        Button(1, false);
        ADD_FAILURE() << "a release of a button that is up went through";
    } catch (const std::runtime_error& E) {
        EXPECT_NE(std::string(E.what()).find("button is not down"), std::string::npos) << E.what();
    }

    // Kill also waits for the process to end, so its sockets are closed by the time the next
    // command, which opens a new connection, tries to reach the seat.
    Weston.Kill();
    EXPECT_NE(MissingSeat().find("no test seat"), std::string::npos) << MissingSeat();
    EXPECT_THROW(PointerTo(10, 10), std::runtime_error);
}

}  // namespace
}  // namespace WaylandTest
