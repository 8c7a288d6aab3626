// A borderless form with buttons on a real X server (run under tools/with-xvfb.sh,
// which starts Xvfb with openbox): what the window shows equals the form's back
// buffer, the window manager gives it no frame, and the real pointer driven by
// xdotool reaches the buttons as enter and leave messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

namespace {

using MorphBitButton::TMorphBitButton;

// Records the pointer's comings and goings on top of the button's own handling.
class TWatchedButton : public TMorphBitButton {
public:
    using TMorphBitButton::TMorphBitButton;
    // The morph worker calls Paint through this object: its run ends first.
    ~TWatchedButton() override { StopMorph(); }
    int Enters = 0, Leaves = 0;

protected:
    void WndProc(Messages::TMessage& AMessage) override {
        if (AMessage.Msg == Messages::CM_MOUSEENTER) ++Enters;
        if (AMessage.Msg == Messages::CM_MOUSELEAVE) ++Leaves;
        TMorphBitButton::WndProc(AMessage);
    }
};

using X11Probe::Pump;
using X11Probe::TProbe;

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

class FormOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Title = "TovrenFormOnX11-" + std::to_string(getpid());
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetCaption(Title);
        Form->SetBounds(120, 90, 200, 120);
        Form->SetColor(Graphics::clGray);
        Close = new TWatchedButton(Form.get());
        Close->SetParent(Form.get());
        Close->SetBounds(160, 8, 25, 18);
        Large = new TWatchedButton(Form.get());
        Large->SetParent(Form.get());
        Large->SetBounds(20, 30, 77, 81);
        Large->SetStretch(true);
        Form->Show();
        ASSERT_TRUE(Pump([&] { return (XWindow = Probe.FindByTitle(Title)) != 0; })) << "the form never appeared";
        // Mapped and drawn: the button's first pixel is what the back buffer holds.
        ASSERT_TRUE(Pump([&] { return Probe.Pixel(XWindow, 1, 1) == BackBuffer(1, 1); }));
    }
    void TearDown() override {
        Form.reset();
        Windows::ShutdownWindowLayer();
    }

    // The back buffer's pixel at a client point, read through a window DC.
    uint32_t BackBuffer(int X, int Y) {
        const Windows::HDC DC = Windows::GetDC(Form->Handle());
        const Windows::COLORREF C = Windows::GetPixel(DC, X, Y);
        Windows::ReleaseDC(Form->Handle(), DC);
        return (uint32_t(Windows::GetRValue(C)) << 16) | (uint32_t(Windows::GetGValue(C)) << 8) | Windows::GetBValue(C);
    }

    TProbe Probe;
    std::string Title;
    std::unique_ptr<Forms::TForm> Form;
    TWatchedButton* Close = nullptr;
    TWatchedButton* Large = nullptr;
    ::Window XWindow = 0;
};

TEST_F(FormOnX11, TheWindowShowsTheBackBuffer) {
    for (int Y = 0; Y < 120; Y += 7)
        for (int X = 0; X < 200; X += 9) ASSERT_EQ(Probe.Pixel(XWindow, X, Y), BackBuffer(X, Y)) << X << "," << Y;
    // And the buttons are really there: the stretched gem's centre is not the form's grey.
    EXPECT_NE(BackBuffer(20 + 38, 30 + 40), 0x808080u);
}

TEST_F(FormOnX11, ABorderlessFormHasNoFrame) {
    X11_NEEDS_WM(Probe.Dpy(), "_NET_FRAME_EXTENTS", "a window manager that draws frames (_NET_FRAME_EXTENTS)");
    std::vector<long> Extents;
    ASSERT_TRUE(Pump([&] { return (Extents = Probe.Cardinals(XWindow, "_NET_FRAME_EXTENTS")).size() == 4; }));
    EXPECT_EQ(Extents, (std::vector<long>{0, 0, 0, 0}));
}

TEST_F(FormOnX11, TheRealPointerEntersAndLeavesTheButtons) {
    Windows::POINT Centre{12, 9};
    ASSERT_TRUE(Windows::ClientToScreen(Close->Handle(), &Centre));
    ASSERT_EQ(Shell("xdotool mousemove " + std::to_string(Centre.x) + " " + std::to_string(Centre.y)), 0);
    ASSERT_TRUE(Pump([&] { return Close->Enters == 1; }));
    EXPECT_EQ(Close->Leaves, 0);

    Windows::POINT Other{38, 40};
    ASSERT_TRUE(Windows::ClientToScreen(Large->Handle(), &Other));
    ASSERT_EQ(Shell("xdotool mousemove " + std::to_string(Other.x) + " " + std::to_string(Other.y)), 0);
    ASSERT_TRUE(Pump([&] { return Close->Leaves == 1 && Large->Enters == 1; }));

    // Off the form altogether.
    ASSERT_EQ(Shell("xdotool mousemove 5 5"), 0);
    ASSERT_TRUE(Pump([&] { return Large->Leaves == 1; }));
    EXPECT_EQ(Close->Enters, 1);
}

}  // namespace
