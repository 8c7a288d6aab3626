// The examples skinned_window and form_file on the compositor with the Wayland
// backend: the output shows the same picture of each window as the X server
// does (the one picture both tests compare with).
#include "../wayland/WaylandTestSupport.h"

#include <string>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/ExamplePictures.h"

namespace WaylandTest {
namespace {

using ExamplePictures::TExample;

class ExampleOnWayland : public ::testing::TestWithParam<TExample> {};

TEST_P(ExampleOnWayland, ShowsItsPictureAsOnX11) {
    TOVREN_NEED_COMPOSITOR();
    const TExample& E = GetParam();
    TChildProcess Program(ExamplePictures::CommandLine(E), {"TOVREN_BACKEND=wayland", "DISPLAY"});
    ASSERT_TRUE(Program.Started());
    std::optional<RECT> View;
    ASSERT_TRUE(Eventually([&] {
        View = ViewBounds(E.Title);
        return (View && View->right - View->left == E.Width && View->bottom - View->top == E.Height) ||
               !Program.Running();
    })) << Program.Errors();
    ASSERT_TRUE(Program.Running()) << Program.Errors();
    // The window's part of the output, the cursor's place taken from the picture.
    const std::string Reference = std::string(TOVREN_EXAMPLE_PICTURES) + "/" + E.Name + ".png";
    TestPng::TImage Want;
    ASSERT_TRUE(TestPng::ReadPng(Reference, Want)) << "cannot read " << Reference;
    ASSERT_EQ(Want.Width, E.Width);
    std::string Mismatch;
    EXPECT_TRUE(Eventually([&] {
        TestPng::TImage Shot;
        if (!Screenshot(Shot)) return false;
        TestPng::TImage Window;
        Window.Width = E.Width;
        Window.Height = E.Height;
        for (int Y = 0; Y < E.Height; ++Y)
            for (int X = 0; X < E.Width; ++X) {
                const int SX = View->left + X, SY = View->top + Y;
                Window.Pixels.push_back(UnderCursor(SX, SY) ? Want.Pixels[size_t(Y) * size_t(E.Width) + size_t(X)]
                                                            : Shot.Pixels[size_t(SY) * size_t(Shot.Width) + size_t(SX)]);
            }
        Mismatch = TestPng::CompareWithReference(Window, Reference);
        return Mismatch.empty();
    }, 10000)) << Mismatch;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleOnWayland, ExamplePictures::Examples(), ExamplePictures::TestName);

}  // namespace
}  // namespace WaylandTest
