// LustrelDemo itself, run as a separate process on the X server (Xvfb with
// openbox), driven by xdotool as a user would: what its buttons do to the
// program and its window, and how the window manager sees the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../support/ChildProcess.h"
#include "../support/X11Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& ACondition, int ATimeoutMs = 20000) {
    const auto Deadline = Clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ACondition()) {
        if (Clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int Xdotool(const std::string& AArgs) { return std::system(("xdotool " + AArgs + " >/dev/null").c_str()); }

class DemoOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Demo = std::make_unique<TChildProcess>(std::vector<std::string>{TOVREN_DEMO_PROGRAM},
                                               std::vector<std::string>{"TOVREN_BACKEND"});
        ASSERT_TRUE(Demo->Started());
        // The form's window, titled with its caption "0", shown where the form file puts it.
        ASSERT_TRUE(WaitUntil([&] {
            Window = Probe.FindByTitle("0");
            return (Window != 0 && Probe.WmState(Window) == NormalState) || !Demo->Running();
        }));
        ASSERT_NE(Window, 0u) << Demo->Errors();
        Client = Probe.ClientRect(Window);
    }

    // A point of the form's client area on the screen, as xdotool arguments.
    std::string At(int X, int Y) const {
        return std::to_string(Client.left + X) + " " + std::to_string(Client.top + Y);
    }
    std::optional<int> Ended() { return Demo->WaitFor(20000); }

    X11Probe::TProbe Probe;
    std::unique_ptr<TChildProcess> Demo;
    ::Window Window = 0;
    Windows::RECT Client{};
};

TEST_F(DemoOnX11, TheWindowHasNoFrameItsPlaceAndItsIcon) {
    // Only a window manager that draws frames says how wide they are.
    if (Probe.WindowManager().Supports("_NET_FRAME_EXTENTS")) {
        EXPECT_EQ(Probe.Cardinals(Window, "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}));
    }
    // The application's icon MAINICON, 32 x 32: the first two items of _NET_WM_ICON.
    const std::vector<long> Icon = Probe.Cardinals(Window, "_NET_WM_ICON");
    ASSERT_GE(Icon.size(), 2u);
    EXPECT_EQ(Icon[0], 32);
    EXPECT_EQ(Icon[1], 32);
    EXPECT_EQ(Client.right - Client.left, 427);
    EXPECT_EQ(Client.bottom - Client.top, 276);
    EXPECT_EQ(Xdotool("mousemove " + At(408, 17) + " click 1"), 0);
    ASSERT_TRUE(Ended().has_value());
}

TEST_F(DemoOnX11, AClickOnTheCloseButtonEndsTheProgramWithStatus0) {
    EXPECT_EQ(Xdotool("mousemove " + At(408, 17) + " click 1"), 0);
    const std::optional<int> Exit = Ended();
    ASSERT_TRUE(Exit.has_value()) << "the demo sat on after a click on its close button";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Demo->Errors();
    EXPECT_EQ(Demo->Errors(), "");
}

// The first click opens the control menu, which takes the pointer; the second
// closes it and comes on to the button as the double click that closes the form.
TEST_F(DemoOnX11, ADoubleClickOnTheSystemMenuButtonEndsTheProgram) {
    EXPECT_EQ(Xdotool("mousemove " + At(20, 17) + " click --repeat 2 --delay 100 1"), 0);
    const std::optional<int> Exit = Ended();
    ASSERT_TRUE(Exit.has_value()) << "the demo sat on after a double click on its system-menu button";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Demo->Errors();
}

TEST_F(DemoOnX11, TheMinimizeButtonIconifiesTheWindow) {
    EXPECT_EQ(Xdotool("mousemove " + At(352, 17) + " click 1"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Probe.WmState(Window) == IconicState; }));
}

TEST_F(DemoOnX11, TheMaximizeButtonFillsTheWorkArea) {
    const std::vector<long> WorkArea = Probe.WorkArea();
    ASSERT_EQ(WorkArea.size(), 4u) << "the window manager publishes no work area";
    EXPECT_EQ(Xdotool("mousemove " + At(380, 17) + " click 1"), 0);
    EXPECT_TRUE(WaitUntil([&] {
        const Windows::RECT R = Probe.ClientRect(Window);
        return R.left == WorkArea[0] && R.top == WorkArea[1] && R.right - R.left == WorkArea[2] &&
               R.bottom - R.top == WorkArea[3];
    }));
}

}  // namespace

namespace {

// The measurements' mode: the program ends by itself, with status 0, once the
// display has shown the form's first frame.
TEST(DemoFirstFrameOnX11, EndsWithStatus0OnceTheFormIsOnTheScreen) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
    TChildProcess Demo({TOVREN_DEMO_PROGRAM, "--exit-after-first-frame"}, {"TOVREN_BACKEND"});
    ASSERT_TRUE(Demo.Started());
    const std::optional<int> Exit = Demo.WaitFor(20000);
    ASSERT_TRUE(Exit.has_value()) << "the demo did not end after its first frame";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Demo.Errors();
    EXPECT_EQ(Demo.Errors(), "");
}

}  // namespace
