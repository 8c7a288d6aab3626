// The connection: opening it (and the registry's choice of backend), waking a
// wait from another thread, and losing the compositor.
#include "WaylandTestSupport.h"

#include "../support/ScopedEnv.h"

#include <atomic>
#include <thread>

namespace WaylandTest {
namespace {

// Follows a Wayland connection from a failed opening, through the choice of backend by environment
// and the waking of a wait, to the death of the compositor. Most tests use the compositor that is
// already there, while the last starts a private weston because it kills it. The wake tests get a
// new backend each, so a wake left over from one cannot end a wait in another. Time limits are
// loose, and only tell a prompt return from a wait that ran its full length.
TEST(WaylandConnection, ASocketThatDoesNotAnswerSaysWhich) {
    try {
        CreateWaylandBackend(TWaylandOptions{"tovren-no-such-socket"});
        FAIL() << "connected to a compositor that does not exist";
    } catch (const SysUtils::Exception& E) {
        EXPECT_EQ(E.Message(), "Cannot connect to Wayland compositor 'tovren-no-such-socket'");
    }
}

// The registry's choice without TOVREN_BACKEND: Wayland when WAYLAND_DISPLAY
// names a compositor that answers, else X11 where DISPLAY opens; when nothing
// answers, one error that gives every reason and says what to set.
TEST(WaylandConnection, IsTheDefaultWhereWaylandDisplayIsSet) {
    TOVREN_NEED_COMPOSITOR();
    TScopedEnv Named("TOVREN_BACKEND", nullptr);
    {
        // With DISPLAY set as well, the name checked below shows that Wayland is taken ahead of
        // X11. The block ends before the failure cases, which closes the backend and restores the
        // variable.
        TScopedEnv X("DISPLAY", ":4711");
        std::unique_ptr<IBackend> Backend;
        ASSERT_NO_THROW(Backend = CreateBackend());
        EXPECT_EQ(Backend->Name(), "wayland");
    }
    struct TCase {
        const char* WaylandDisplay;
        std::vector<std::string> Said;
    };
    // With WAYLAND_DISPLAY unset there is no socket name to quote, so the second case expects only
    // the X11 reason and the advice.
    const TCase Cases[] = {
        {"tovren-no-such-socket",
         {"'tovren-no-such-socket'", "DISPLAY is not set", "WAYLAND_DISPLAY=", "DISPLAY=", "TOVREN_BACKEND=headless"}},
        {nullptr, {"DISPLAY is not set", "WAYLAND_DISPLAY=", "TOVREN_BACKEND=headless"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.WaylandDisplay ? C.WaylandDisplay : "(unset)");
        TScopedEnv Wayland("WAYLAND_DISPLAY", C.WaylandDisplay);
        TScopedEnv X("DISPLAY", nullptr);
        try {
            CreateBackend();
            FAIL() << "opened a display";
        } catch (const SysUtils::EDisplayError& E) {
            // Only the pieces are looked for, so the wording around them can change without
            // breaking the test.
            for (const std::string& Piece : C.Said)
                EXPECT_NE(E.Message().find(Piece), std::string::npos) << E.Message();
        }
    }
}

class WaylandWake : public ::testing::Test {
protected:
    void SetUp() override {
        TOVREN_NEED_COMPOSITOR();
        Backend = CreateWaylandBackend();
    }
    std::unique_ptr<IBackend> Backend;
};

TEST_F(WaylandWake, AnotherThreadEndsTheWait) {
    std::atomic<bool> Woken{false};
    std::thread Waker([&] {
        // Gives the main thread time to be inside WaitEvents, so that the wake has a running wait
        // to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Set before Wake, so the loop sees it when the wait returns. The other way round, the
        // loop could go back to waiting with the wake already spent.
        Woken = true;
        Backend->Events().Wake();
    });
    const uint64_t Start = Wayland::NowMs();
    while (!Woken && Wayland::NowMs() - Start < 20000) Backend->Events().WaitEvents(20000);
    // Read before the join, so it measures the wait and not the end of the thread. A wake that
    // works ends it after about 200 ms, and a lost one only after 20000.
    const uint64_t Elapsed = Wayland::NowMs() - Start;
    Waker.join();
    EXPECT_LT(Elapsed, 10000u) << "WaitEvents slept through Wake";
}

TEST_F(WaylandWake, AnEarlyWakeIsKeptOnceAndTimeoutsHold) {
    Backend->Events().Wake();
    uint64_t Start = Wayland::NowMs();
    Backend->Events().WaitEvents(20000);
    EXPECT_LT(Wayland::NowMs() - Start, 5000u) << "a Wake before the wait was lost";

    // Spent: the next wait runs to its timeout (the compositor's pings and
    // the like do not end it).
    TEvent Event;
    // Empties the queue first, so that an event already received does not cut the timed wait
    // short.
    while (Backend->Events().PollEvent(Event)) {
    }
    Start = Wayland::NowMs();
    Backend->Events().WaitEvents(150);
    const uint64_t Elapsed = Wayland::NowMs() - Start;
    // Slightly under the 150 asked for, which leaves room for rounding in the millisecond clock.
    EXPECT_GE(Elapsed, 140u);
    EXPECT_LT(Elapsed, 5000u);
}

TEST(WaylandConnection, ALostCompositorBecomesAnEventNotAHang) {
    // Only a missing installation skips the test. Any other reason does not matter here, as the
    // test starts its own compositor.
    if (const std::string Why = MissingCompositor(); Why.find("not installed") != std::string::npos)
        GTEST_SKIP() << Why;
    TPrivateWeston Weston;
    ASSERT_TRUE(Weston.Started()) << "could not start weston";
    auto Backend = CreateWaylandBackend(TWaylandOptions{Weston.Display()});
    TTopLevelParams Params;
    Params.Window = 301;
    Params.Width = 64;
    Params.Height = 48;
    Params.Title = "TovrenLost";
    auto Window = Backend->CreateTopLevel(Params);
    Window->Show();
    // Waits until the window has been asked to paint, so the connection is lost under a working
    // window and not during setup.
    ASSERT_TRUE(WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::Expose; }));

    Weston.Kill();
    testing::internal::CaptureStderr();
    auto Lost = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::DisplayLost; });
    // Taken before the assertion, which would leave the test on failure with stderr still
    // captured.
    const std::string Said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Lost) << "the lost compositor went unnoticed";
    EXPECT_NE(Lost->Message.find("Lost the connection to Wayland compositor '" + Weston.Display() + "'"),
              std::string::npos)
        << Lost->Message;
    EXPECT_NE(Said.find("lost the connection to Wayland compositor"), std::string::npos) << Said;

    // Everything after that is harmless, and nothing waits forever.
    std::vector<uint32_t> Pixels(64 * 48, 0x123456);
    Window->Presenter().Present(Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), 64, 48, 64 * 4),
                                {RECT{0, 0, 64, 48}});
    Window->SetBounds(1, 2, 30, 40);
    Window->SetShowState(TShowState::Maximized);
    Window->Hide();
    Backend->Events().Sync();
    // Calls on the existing window pass quietly, but a new window cannot be made any more, and the
    // caller is told by an exception.
    EXPECT_THROW(Backend->CreateTopLevel(Params), SysUtils::Exception);
    const uint64_t Start = Wayland::NowMs();
    Backend->Events().WaitEvents(100);
    EXPECT_LT(Wayland::NowMs() - Start, 5000u);
    TEvent Event;
    EXPECT_FALSE(Backend->Events().PollEvent(Event)) << "DisplayLost is reported once";
    // The window goes before the backend that made it, and both are closed over the dead
    // connection.
    Window.reset();
    Backend.reset();
}

}  // namespace
}  // namespace WaylandTest
