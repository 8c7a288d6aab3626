// examples/skinned_window on the compositor with the Wayland backend: the
// output shows the same picture of its window as the X server does (the one
// picture both tests compare with).
#include "../wayland/WaylandTestSupport.h"

#include "../support/ChildProcess.h"

namespace WaylandTest {
namespace {

TEST(SkinnedWindowOnWayland, ShowsTheExamplesPictureAsOnX11) {
    TOVREN_NEED_COMPOSITOR();
    TChildProcess Program({TOVREN_SKINNED_WINDOW_PROGRAM}, {"TOVREN_BACKEND=wayland", "DISPLAY"});
    ASSERT_TRUE(Program.Started());
    std::optional<RECT> View;
    ASSERT_TRUE(Eventually([&] {
        View = ViewBounds("Skinned window");
        return (View && View->right - View->left == 320 && View->bottom - View->top == 200) || !Program.Running();
    })) << Program.Errors();
    ASSERT_TRUE(Program.Running()) << Program.Errors();
    // The window's part of the output, the cursor's place taken from the picture.
    const std::string Reference = std::string(TOVREN_EXAMPLE_PICTURES) + "/skinned-window.png";
    TestPng::TImage Want;
    ASSERT_TRUE(TestPng::ReadPng(Reference, Want)) << "cannot read " << Reference;
    std::string Mismatch;
    EXPECT_TRUE(Eventually([&] {
        TestPng::TImage Shot;
        if (!Screenshot(Shot)) return false;
        TestPng::TImage Window;
        Window.Width = 320;
        Window.Height = 200;
        for (int Y = 0; Y < 200; ++Y)
            for (int X = 0; X < 320; ++X) {
                const int SX = View->left + X, SY = View->top + Y;
                Window.Pixels.push_back(UnderCursor(SX, SY) ? Want.Pixels[size_t(Y) * 320 + size_t(X)]
                                                            : Shot.Pixels[size_t(SY) * size_t(Shot.Width) + size_t(SX)]);
            }
        Mismatch = TestPng::CompareWithReference(Window, Reference);
        return Mismatch.empty();
    }, 10000)) << Mismatch;
}

}  // namespace
}  // namespace WaylandTest
