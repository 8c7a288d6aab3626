// The connection itself: opening, waking, losing the display, and displays
// whose pixels are not stored the way ours are.
#include "X11TestSupport.h"

#include "../support/ScopedEnv.h"

#include <atomic>
#include <thread>

namespace X11Test {
namespace {

TEST(X11Connection, ADisplayThatCannotBeOpenedSaysWhich) {
    try {
        CreateX11Backend(TX11Options{":4711"});
        FAIL() << "opened a display that does not exist";
    } catch (const SysUtils::Exception& E) {
        EXPECT_EQ(E.Message(), "Cannot open X display ':4711'");
    }
}

// A program linked with the run-time library has the backend without a step of
// its own, and picks it for the display DISPLAY names.
TEST(X11Connection, IsTheDefaultWithoutRegistering) {
    TPrivateXvfb Server;
    ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
    std::unique_ptr<IBackend> Backend;
    {
        TScopedEnv Display("DISPLAY", Server.DisplayName().c_str());
        TScopedEnv Wayland("WAYLAND_DISPLAY", nullptr);  // a Wayland compositor would come first
        TScopedEnv Named("TOVREN_BACKEND", nullptr);
        EXPECT_NO_THROW(Backend = CreateBackend());
    }
    ASSERT_NE(Backend, nullptr);
    EXPECT_EQ(Backend->Name(), "x11");
}

using WakeTest = TX11Fixture;

TEST_F(WakeTest, AnotherThreadEndsTheWait) {
    std::atomic<bool> Woken{false};
    std::thread Waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Woken = true;
        Backend().Wake();
    });
    const uint64_t Start = X11::NowMs();
    while (!Woken && X11::NowMs() - Start < 20000) Backend().WaitEvents(20000);
    const uint64_t Elapsed = X11::NowMs() - Start;
    Waker.join();
    EXPECT_TRUE(Woken);
    EXPECT_LT(Elapsed, 10000u) << "WaitEvents slept through Wake";
}

TEST_F(WakeTest, AnEarlyWakeIsKeptOnceAndTimeoutsHold) {
    Backend().Wake();
    uint64_t Start = X11::NowMs();
    Backend().WaitEvents(20000);
    EXPECT_LT(X11::NowMs() - Start, 5000u) << "a Wake before the wait was lost";

    // Spent: the next wait runs to its timeout (nothing else happens on the display).
    TEvent Event;
    while (Backend().PollEvent(Event)) {
    }
    Start = X11::NowMs();
    Backend().WaitEvents(150);
    const uint64_t Elapsed = X11::NowMs() - Start;
    EXPECT_GE(Elapsed, 140u);
    EXPECT_LT(Elapsed, 5000u);
}

TEST(X11Connection, ALostDisplayBecomesAnEventNotAnExit) {
#ifndef TOVREN_HAVE_XIOERROREXIT
    GTEST_SKIP() << "this Xlib ends the program when the display is lost";
#endif
    TPrivateXvfb Server;
    ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
    auto Backend = CreateX11Backend(TX11Options{Server.DisplayName()});
    TTopLevelParams Params;
    Params.Window = 201;
    Params.Width = 64;
    Params.Height = 48;
    Params.Popup = true;
    auto Window = Backend->CreateTopLevel(Params);
    Window->Show();

    Server.Kill();
    testing::internal::CaptureStderr();
    auto Lost = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::DisplayLost; }, 10000);
    const std::string Said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Lost);
    EXPECT_NE(Lost->Message.find(Server.DisplayName()), std::string::npos) << Lost->Message;
    EXPECT_NE(Said.find("lost the connection to X display '" + Server.DisplayName() + "'"), std::string::npos)
        << Said;

    // Everything after that is harmless, and nothing waits forever.
    TBuffer Pixels(64, 48);
    Window->Presenter().Present(Pixels.View(), {RECT{0, 0, 64, 48}});
    Window->SetBounds(1, 2, 30, 40);
    Window->Hide();
    EXPECT_FALSE(Backend->Screen().GrabInput(201));
    EXPECT_THROW(Backend->CreateTopLevel(Params), SysUtils::Exception);
    const uint64_t Start = X11::NowMs();
    Backend->Events().WaitEvents(100);
    EXPECT_LT(X11::NowMs() - Start, 5000u);
    TEvent Event;
    EXPECT_FALSE(Backend->Events().PollEvent(Event)) << "DisplayLost is reported once";
    Window.reset();
    Backend.reset();
}

// A 16-bit server stores 5-6-5 pixels: the backend's general conversion.
TEST(X11Connection, ConvertsToAVisualOfAnotherLayout) {
    TPrivateXvfb Server(16);
    ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
    auto Backend = CreateX11Backend(TX11Options{Server.DisplayName()});
    TTopLevelParams Params;
    Params.Window = 211;
    Params.Left = 10;
    Params.Top = 20;
    Params.Width = 96;
    Params.Height = 64;
    Params.Popup = true;  // no window manager on this server
    auto Window = Backend->CreateTopLevel(Params);
    Window->Show();
    ASSERT_TRUE(WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == X11::KindExpose; }));

    TBuffer Pixels(96, 64);
    Pixels.FillPattern(0x5A5A5A);
    Window->Presenter().Present(Pixels.View(), {RECT{0, 0, 96, 64}});
    auto& X11Backend = dynamic_cast<X11::TX11Backend&>(*Backend);
    XSync(X11Backend.Dpy(), False);

    Display* Probe = XOpenDisplay(Server.DisplayName().c_str());
    ASSERT_NE(Probe, nullptr);
    const auto Shown = Capture(Probe, dynamic_cast<X11::TX11Window&>(*Window).XWindow(), 96, 64);
    XCloseDisplay(Probe);
    ASSERT_EQ(Shown.size(), Pixels.Pixels.size());
    for (size_t I = 0; I < Shown.size(); ++I) {
        // 5, 6 and 5 bits kept of each channel, read back with the rest zero.
        const uint32_t Expected = Pixels.Pixels[I] & 0xF8FCF8;
        ASSERT_EQ(Shown[I], Expected) << "pixel " << I;
    }
}

}  // namespace
}  // namespace X11Test
