// With no window manager nobody takes _NET_WM_MOVERESIZE: a press on a
// frameless form's caption band or corner moves or sizes it with the window
// layer's own pointer loop, on a real X server (a private Xvfb, no window
// manager), driven by xdotool.
#include "classlib/Forms.h"
#include "platform/backends/headless/headless.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "X11TestSupport.h"

namespace {

using X11Test::Shell;
using X11Test::TPrivateXvfb;

struct TLoopCase {
    const char* Name;
    int X, Y, DX, DY;  // a press on the form's client point (X, Y), let go (DX, DY) from it
    Windows::RECT Expected;
};

class FramelessWithoutAWindowManager : public ::testing::TestWithParam<TLoopCase> {};

TEST_P(FramelessWithoutAWindowManager, OurLoopFollowsThePointer) {
    const TLoopCase& C = GetParam();
    TPrivateXvfb Server;
    ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
    Windows::Backend::TX11Options Options;
    Options.Display = Server.DisplayName();
    Windows::SetBackend(Windows::Backend::CreateX11Backend(Options));
    {
        Forms::TForm Form(nullptr);
        Form.SetBorderStyle(Forms::bsNone);
        Form.SetBounds(100, 100, 200, 150);
        Form.SetResizeBorder(5);
        Form.SetCaptionHeight(20);
        Form.Show();
        ASSERT_TRUE(Windows::Headless::PumpUntil([&] { return Windows::GetWindowFramesShown(Form.Handle()) > 0; }))
            << "the form was never shown";
        const std::string Xdotool = "DISPLAY=" + Server.DisplayName() + " xdotool ";
        const int PressX = 100 + C.X, PressY = 100 + C.Y;
        // Queued before the press is taken, so the loops find the moves and
        // the release waiting for them in order.
        Windows::PostToMainThread([=] {
            Shell(Xdotool + "mousemove " + std::to_string(PressX + C.DX / 2) + " " + std::to_string(PressY + C.DY / 2) +
                  " mousemove " + std::to_string(PressX + C.DX) + " " + std::to_string(PressY + C.DY) + " mouseup 1");
        });
        ASSERT_EQ(Shell(Xdotool + "mousemove " + std::to_string(PressX) + " " + std::to_string(PressY) + " mousedown 1"),
                  0);
        EXPECT_TRUE(Windows::Headless::PumpUntil([&] {
            const Windows::RECT R = Form.BoundsRect();
            return R.left == C.Expected.left && R.top == C.Expected.top && R.right == C.Expected.right &&
                   R.bottom == C.Expected.bottom && Windows::GetCapture() == 0;
        })) << C.Name << ": the window is at " << Form.Left() << ", " << Form.Top() << ", " << Form.Width() << " x "
            << Form.Height();
    }
    Windows::ShutdownWindowLayer();
}

INSTANTIATE_TEST_SUITE_P(Table, FramelessWithoutAWindowManager,
                         ::testing::Values(TLoopCase{"Caption", 100, 10, 40, 30, {140, 130, 340, 280}},
                                           TLoopCase{"BottomRightCorner", 197, 147, 40, 30, {100, 100, 340, 280}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
