// The examples skinned_window and form_file run as separate processes on the
// X server: what each window shows, pixel for pixel, is the committed picture
// that the Wayland test of the same example compares with too (one picture for
// both displays).
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/Eventually.h"
#include "../support/ExamplePictures.h"
#include "../support/PngImage.h"
#include "../support/X11Probe.h"

namespace {

// The window's pixels as the server has them (a depth-24 true-colour visual).
TestPng::TImage WindowPicture(Display* ADisplay, ::Window AWindow, int AWidth, int AHeight) {
    TestPng::TImage Picture;
    XImage* Image = XGetImage(ADisplay, AWindow, 0, 0, unsigned(AWidth), unsigned(AHeight), AllPlanes, ZPixmap);
    if (!Image) return Picture;
    Picture.Width = AWidth;
    Picture.Height = AHeight;
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X) Picture.Pixels.push_back(uint32_t(XGetPixel(Image, X, Y)) & 0xFFFFFF);
    XDestroyImage(Image);
    return Picture;
}

using ExamplePictures::TExample;

class ExampleOnX11 : public ::testing::TestWithParam<TExample> {};

TEST_P(ExampleOnX11, ShowsItsPicture) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
    const TExample& E = GetParam();
    X11Probe::TProbe Probe;
    ASSERT_NE(Probe.Dpy(), nullptr);
    // The pointer away from the window: its buttons show their normal faces.
    XWarpPointer(Probe.Dpy(), 0, Probe.Root(), 0, 0, 0, 0, 1270, 1010);
    XSync(Probe.Dpy(), False);
    TChildProcess Program(ExamplePictures::CommandLine(E), {"TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    ::Window Window = 0;
    ASSERT_TRUE(Eventually([&] {
        Window = Probe.FindByTitle(E.Title);
        return (Window != 0 && Probe.WmState(Window) == NormalState) || !Program.Running();
    })) << Program.Errors();
    ASSERT_NE(Window, 0u) << Program.Errors();
    const std::string Reference = std::string(TOVREN_EXAMPLE_PICTURES) + "/" + E.Name + ".png";
    // The first frames settle: the picture compared (or written, with
    // TOVREN_UPDATE_REFERENCES=1) is the finished one, drawn and the same twice.
    TestPng::TImage Last;
    ASSERT_TRUE(Eventually([&] {
        TestPng::TImage Now = WindowPicture(Probe.Dpy(), Window, E.Width, E.Height);
        const bool Drawn = std::any_of(Now.Pixels.begin(), Now.Pixels.end(),
                                       [&](uint32_t P) { return P != Now.Pixels.front(); });
        const bool Same = Drawn && Now.Pixels == Last.Pixels;
        Last = std::move(Now);
        return Same;
    }));
    std::string Mismatch;
    EXPECT_TRUE(Eventually([&] {
        Mismatch = TestPng::CompareWithReference(WindowPicture(Probe.Dpy(), Window, E.Width, E.Height), Reference);
        return Mismatch.empty();
    }, 10000)) << Mismatch;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleOnX11, ExamplePictures::Examples(), ExamplePictures::TestName);

}  // namespace
