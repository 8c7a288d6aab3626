// examples/shaped_window run as a separate process on the compositor with the
// Wayland backend: its colour key cut out (the output's black shows through
// the corners and the hole), its opacity of 220 in the pixels the compositor
// blends (white text comes out as 220), a drag on its body moving it, its
// close button ending it.
#include "../wayland/WaylandTestSupport.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "../support/ChildProcess.h"

namespace WaylandTest {
namespace {

TEST(ShapedWindowOnWayland, TheKeyIsCutOutTheBodyIsTranslucentADragMovesItAndTheCloseButtonEndsIt) {
    TOVREN_NEED_COMPOSITOR();
    TOVREN_NEED_SEAT();
    TChildProcess Program({TOVREN_SHAPED_WINDOW_PROGRAM}, {"TOVREN_BACKEND=wayland", "DISPLAY"});
    ASSERT_TRUE(Program.Started());
    std::optional<RECT> View;
    ASSERT_TRUE(Eventually([&] {
        View = ViewBounds("Shaped window");
        return (View && View->right - View->left == 360 && View->bottom - View->top == 240) || !Program.Running();
    })) << Program.Errors();
    ASSERT_TRUE(Program.Running()) << Program.Errors();

    // The output over the window: what it shows at a point of the window.
    TestPng::TImage Shot;
    auto At = [&](int X, int Y) { return Shot.Pixels[size_t(View->top + Y) * size_t(Shot.Width) + size_t(View->left + X)]; };
    // The brightest channel anywhere in the window's title text's line.
    auto Brightest = [&] {
        uint32_t Max = 0;
        for (int Y = 10; Y < 26; ++Y)
            for (int X = 72; X < 170; ++X)
                for (int Shift : {0, 8, 16}) Max = std::max(Max, (At(X, Y) >> Shift) & 0xFF);
        return Max;
    };
    EXPECT_TRUE(Eventually([&] { return Screenshot(Shot) && Brightest() == 220; }, 10000))
        << "the white title text is at most " << Brightest() << ", not 220 (opacity 220 of 255)";
    // Cut out: the corner and the middle of the hole show the output's black.
    EXPECT_EQ(At(1, 1), 0u);
    EXPECT_EQ(At(360 - 64, 240 - 62), 0u);
    // The body is there.
    EXPECT_NE(At(180, 120), 0u);

    // Its body is its caption: a drag there is the compositor's move, once the
    // program has seen the pointer go further than a click would (the
    // pointer wiggles at the end until the window follows, as a hand would).
    const RECT Before = *View;
    const int X = View->left + 100, Y = View->top + 180;
    PointerTo(X, Y);
    Button(1, true);
    for (int Step = 1; Step <= 10; ++Step) PointerTo(X + 6 * Step, Y + 4 * Step);
    int Wiggle = 0;
    const bool Followed = Eventually([&] {
        PointerTo(X + 60 + (++Wiggle & 1), Y + 40);
        View = ViewBounds("Shaped window");
        return View && View->left != Before.left;
    });
    PointerTo(X + 60, Y + 40);
    Button(1, false);
    EXPECT_TRUE(Followed) << "the window did not follow the drag";
    EXPECT_TRUE(Eventually([&] {
        View = ViewBounds("Shaped window");
        return View && View->left == Before.left + 60 && View->top == Before.top + 40;
    })) << "the window is at " << (View ? View->left : -1) << "," << (View ? View->top : -1) << ", was at "
        << Before.left << "," << Before.top;

    // The close button, at (301, 8) in the client area, 25 x 18.
    Click(View->left + 313, View->top + 17);
    const std::optional<int> Exit = Program.WaitFor(20000);
    ParkPointer();
    ASSERT_TRUE(Exit.has_value()) << "the program sat on after a click on its close button";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Program.Errors();
}

}  // namespace
}  // namespace WaylandTest
