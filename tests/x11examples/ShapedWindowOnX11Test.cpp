// examples/shaped_window run as a separate process on the X server (Xvfb with
// openbox), driven by xdotool as a user would: its window takes the shape of
// its picture, asks a compositor for its opacity, and a click on its close
// button ends the program with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "../support/ChildProcess.h"
#include "../support/Eventually.h"
#include "../support/X11Probe.h"

#include <X11/extensions/shape.h>

namespace {

TEST(ShapedWindowOnX11, TheWindowIsShapedTranslucentAndEndsWithItsCloseButton) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
    X11Probe::TProbe Probe;
    ASSERT_NE(Probe.Dpy(), nullptr);
    TChildProcess Program({TOVREN_SHAPED_WINDOW_PROGRAM}, {"TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    ::Window Window = 0;
    ASSERT_TRUE(Eventually([&] {
        Window = Probe.FindByTitle("Shaped window");
        return (Window != 0 && Probe.WmState(Window) == NormalState) || !Program.Running();
    }));
    ASSERT_NE(Window, 0u) << Program.Errors();

    // The bounding and input shapes: the rounded slab less its hole, so many
    // rectangles, none of them holding the top-left corner or the hole's centre.
    auto Holds = [&](int AKind, int X, int Y) {
        int Count = 0, Ordering = 0;
        XRectangle* Rects = XShapeGetRectangles(Probe.Dpy(), Window, AKind, &Count, &Ordering);
        bool Inside = false;
        for (int I = 0; I < Count; ++I)
            Inside |= X >= Rects[I].x && X < Rects[I].x + Rects[I].width && Y >= Rects[I].y &&
                      Y < Rects[I].y + Rects[I].height;
        if (Rects) XFree(Rects);
        return std::pair{Count, Inside};
    };
    for (int Kind : {ShapeBounding, ShapeInput}) {
        EXPECT_TRUE(Eventually([&] { return Holds(Kind, 0, 0).first > 1; })) << "kind " << Kind << ": not shaped";
        EXPECT_FALSE(Holds(Kind, 0, 0).second) << "kind " << Kind << ": the corner is part of the window";
        EXPECT_FALSE(Holds(Kind, 296, 178).second) << "kind " << Kind << ": the hole is part of the window";
        EXPECT_TRUE(Holds(Kind, 180, 120).second) << "kind " << Kind << ": the body is not part of the window";
    }
    // AlphaBlendValue 220 as a compositor reads it (0xDCDCDCDC).
    const std::vector<long> Opacity = Probe.Cardinals(Window, "_NET_WM_WINDOW_OPACITY");
    ASSERT_EQ(Opacity.size(), 1u);
    EXPECT_EQ(Opacity[0] & 0xFFFFFFFF, 0xDCDCDCDC);

    // The close button, at (301, 8) in the client area, 25 x 18.
    const Windows::RECT Client = Probe.ClientRect(Window);
    const std::string Close = std::to_string(Client.left + 313) + " " + std::to_string(Client.top + 17);
    EXPECT_EQ(std::system(("xdotool mousemove " + Close + " click 1").c_str()), 0);
    const std::optional<int> Exit = Program.WaitFor(20000);
    ASSERT_TRUE(Exit.has_value()) << "the program sat on after a click on its close button";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Program.Errors();
}

}  // namespace
