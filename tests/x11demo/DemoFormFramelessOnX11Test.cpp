// The demo's form, read from its form resource as the demo reads it, with the
// frameless properties turned on (the demo itself keeps them off), under a
// real window manager (tools/with-xvfb.sh: Xvfb with openbox) and driven by
// xdotool: a drag where nothing of the form lies moves the window, a drag on
// its bottom-right corner sizes it, and a drag on the bevel that frames the
// form's contents does neither (a control keeps its clicks).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Unit1.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

namespace {

using X11Probe::Pump;

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

struct TDragCase {
    const char* Name;
    int X, Y, DX, DY;  // the press (client coordinates) and the way the pointer goes
    int Left, Top, Right, Bottom;  // what the window's rectangle grows by on each side
    bool NonClient;  // the press is the window's (a move or size), not a control's
};
void PrintTo(const TDragCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

// Form1 (427 x 276, Bevel1 from (4, 4) to (425, 273)) with a 2-pixel resize
// border and its client area a caption: the bevel only decorates, so a press
// on it is the form's; the free buttons keep theirs.
class DemoFormFrameless : public ::testing::TestWithParam<TDragCase> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        XWarpPointer(Probe.Dpy(), 0, Probe.Root(), 0, 0, 0, 0, 1270, 1010);
        XSync(Probe.Dpy(), False);
        Forms::Application->CreateForm(Form1);
        Form1->SetResizeBorder(2);
        Form1->SetClientCaption(true);
        const Windows::TWndMethod Handler = Form1->WindowProc();
        Form1->SetWindowProc([this, Handler](Messages::TMessage& AMessage) {
            if (AMessage.Msg == Messages::WM_NCLBUTTONDOWN) ++NonClientPresses;
            if (AMessage.Msg == Messages::WM_LBUTTONDOWN) ++ClientPresses;
            Handler(AMessage);
        });
        Form1->Show();
        // The form's window: the one titled "0" that this process made.
        ASSERT_TRUE(Pump([&] {
            XWindow = Probe.FindByTitle("0");
            return XWindow != 0 && Probe.Cardinals(XWindow, "_NET_WM_PID") == std::vector<long>{getpid()};
        })) << "the form never appeared";
        ASSERT_TRUE(Pump([&] { return Windows::GetActiveWindow() == Form1->Handle(); }))
            << "the window manager never gave the form the focus";
        Original = Probe.ClientRect(XWindow);
        ASSERT_EQ(Original.right - Original.left, 427);
    }

    void TearDown() override {
        Shell("xdotool mouseup 1 >/dev/null 2>&1");
        Forms::Application->DestroyComponents();
        Form1 = nullptr;
        Windows::ShutdownWindowLayer();
    }

    // Presses at a client point, goes (DX, DY) from it with the button down
    // and lets go there: true once the window's rectangle, as the server and
    // the form have it, is AExpected, and the press reached the form.
    bool Drag(int X, int Y, int DX, int DY, const Windows::RECT& AExpected) {
        return X11Probe::DragOnScreen(XWindow, Original.left + X, Original.top + Y, DX, DY, AExpected, [&] {
            const Windows::RECT R = Form1->BoundsRect();
            return NonClientPresses + ClientPresses == 1 && X11Probe::ShowsAt(Probe, XWindow, AExpected, 0) &&
                   R.left == AExpected.left && R.top == AExpected.top && R.right == AExpected.right &&
                   R.bottom == AExpected.bottom;
        });
    }

    X11Probe::TProbe Probe;
    ::Window XWindow = 0;
    Windows::RECT Original{};
    int NonClientPresses = 0, ClientPresses = 0;
};

TEST_P(DemoFormFrameless, ADragMovesOrSizesTheWindowOrLeavesIt) {
    const TDragCase& C = GetParam();
    const Windows::RECT& O = Original;
    const Windows::RECT Expected{O.left + C.Left, O.top + C.Top, O.right + C.Right, O.bottom + C.Bottom};
    EXPECT_TRUE(Drag(C.X, C.Y, C.DX, C.DY, Expected))
        << "the window is at " << Probe.ClientRect(XWindow).left << ", " << Probe.ClientRect(XWindow).top << " ("
        << Form1->Width() << " x " << Form1->Height() << ")";
    EXPECT_EQ(NonClientPresses, C.NonClient ? 1 : 0);
    EXPECT_EQ(Form1->ClientWidth(), 427 + C.Right - C.Left);
    EXPECT_EQ(Form1->ClientHeight(), 276 + C.Bottom - C.Top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoFormFrameless,
    ::testing::Values(TDragCase{"AboveTheBevel", 213, 3, 60, 40, 60, 40, 60, 40, true},
                      TDragCase{"BottomRightCorner", 426, 275, 40, 30, 0, 0, 40, 30, true},
                      TDragCase{"OnTheBevel", 100, 240, 60, 40, 60, 40, 60, 40, true}),
    [](const ::testing::TestParamInfo<TDragCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
