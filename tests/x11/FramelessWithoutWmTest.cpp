// On a real X server with no window manager (a private Xvfb, whatever
// tools/with-xvfb.sh runs): nobody takes _NET_WM_MOVERESIZE, so a press on a
// frameless form's caption band or corner moves or sizes it with the window
// layer's own pointer loop (driven by xdotool); nobody minimizes, maximizes or
// focuses a window, so the backend's window does it itself.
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

namespace {

using namespace Windows::Backend;
using X11Test::WaitForEvent;
using X11Test::WaitUntil;

// A top-level window of the backend's on a private Xvfb with no window
// manager, and a connection of the test's own to see what the server has.
class WindowWithoutAWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
        TX11Options Options;
        Options.Display = Server.DisplayName();
        Backend = std::make_unique<X11::TX11Backend>(Options);
        Probe = std::make_unique<X11Probe::TProbe>(Server.DisplayName().c_str());
        ASSERT_NE(Probe->Dpy(), nullptr);
        ASSERT_FALSE(Probe->WindowManager().Running);
        TTopLevelParams Params;
        Params.Window = 7;
        Params.Left = 100;
        Params.Top = 80;
        Params.Width = 200;
        Params.Height = 150;
        Params.Title = "without a window manager";
        Window = Backend->CreateTopLevel(Params);
        Id = dynamic_cast<X11::TX11Window&>(*Window).XWindow();
    }

    bool StateReported(TShowState AState) {
        return WaitForEvent(*Backend, [AState](const TEvent& E) {
                   return E.Kind == TEventKind::ShowState && E.Window == 7 && E.State == AState;
               }).has_value();
    }
    bool FocusReported() {
        return WaitForEvent(*Backend, [](const TEvent& E) {
                   return E.Kind == TEventKind::Focus && E.Window == 7 && E.Pressed;
               }).has_value();
    }
    bool Shows(const Windows::RECT& R) {
        return WaitUntil(*Backend, [&] {
            XWindowAttributes A{};
            XGetWindowAttributes(Probe->Dpy(), Id, &A);
            const Windows::RECT C = Probe->ClientRect(Id);
            return A.map_state == IsViewable && C.left == R.left && C.top == R.top && C.right == R.right &&
                   C.bottom == R.bottom;
        });
    }
    int MapState() {
        XWindowAttributes A{};
        XGetWindowAttributes(Probe->Dpy(), Id, &A);
        return A.map_state;
    }

    X11Test::TPrivateXvfb Server;  // 640 x 480
    std::unique_ptr<X11::TX11Backend> Backend;
    std::unique_ptr<X11Probe::TProbe> Probe;
    std::unique_ptr<IWindow> Window;
    ::Window Id = 0;
};

// Nobody else minimizes, maximizes or focuses the window: it does so itself,
// keeping WM_STATE and _NET_WM_STATE as a window manager would.
TEST_F(WindowWithoutAWindowManager, KeepsItsOwnStatesAndTakesTheFocus) {
    Window->Show();
    EXPECT_TRUE(FocusReported()) << "a window shown took no focus";
    ASSERT_TRUE(Shows(Windows::RECT{100, 80, 300, 230}));
    EXPECT_EQ(Probe->WmState(Id), NormalState);

    Window->SetShowState(TShowState::Maximized);
    EXPECT_TRUE(StateReported(TShowState::Maximized));
    EXPECT_TRUE(Shows(Windows::RECT{0, 0, 640, 480})) << "maximized does not fill the screen";

    Window->SetShowState(TShowState::Minimized);
    EXPECT_TRUE(StateReported(TShowState::Minimized));
    EXPECT_EQ(MapState(), IsUnmapped);
    EXPECT_EQ(Probe->WmState(Id), IconicState);

    Window->SetShowState(TShowState::Normal);
    EXPECT_TRUE(StateReported(TShowState::Normal));
    EXPECT_TRUE(Shows(Windows::RECT{100, 80, 300, 230})) << "restoring did not bring back the old bounds";
    EXPECT_EQ(Probe->WmState(Id), NormalState);
    EXPECT_TRUE(FocusReported()) << "a window restored took no focus";

    // Withdrawn: no WM_STATE at all.
    Window->Hide();
    EXPECT_TRUE(WaitUntil(*Backend, [&] { return MapState() == IsUnmapped && Probe->WmState(Id) == -1; }));
}

// Asked for while hidden, the state is taken when the window is shown.
TEST_F(WindowWithoutAWindowManager, ShowsInTheStateAskedForWhileHidden) {
    Window->SetShowState(TShowState::Minimized);
    Window->Show();
    EXPECT_TRUE(StateReported(TShowState::Minimized));
    EXPECT_EQ(MapState(), IsUnmapped);
    Window->Hide();
    Window->SetShowState(TShowState::Maximized);
    Window->Show();
    EXPECT_TRUE(StateReported(TShowState::Maximized));
    EXPECT_TRUE(Shows(Windows::RECT{0, 0, 640, 480}));
}

}  // namespace
