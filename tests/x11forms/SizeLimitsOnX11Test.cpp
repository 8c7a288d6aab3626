// A form's size limits on X11: WM_NORMAL_HINTS carries them (PMinSize,
// PMaxSize) beside the hints the window had already, a BorderStyle the user
// cannot size gives its size as both, and a window manager asked for a size
// beyond them leaves the form within. Run under tools/with-xvfb.sh; read back
// through a connection of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "classlib/Forms.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

namespace {

using X11Probe::Pump;
using X11Probe::TProbe;

struct THints {
    long Flags = 0;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

class SizeLimitsOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        Title = "TovrenSizeLimits-" + std::to_string(getpid()) + "-" + std::to_string(++Serial);
        Forms::Application->CreateForm(Form);
        Form->SetCaption(Title);
        Form->SetBounds(200, 150, 300, 200);
    }

    void TearDown() override {
        Forms::Application->DestroyComponents();
        Windows::ShutdownWindowLayer();
    }

    void ShowAndFind() {
        Form->Show();
        ASSERT_TRUE(Pump([&] { return (XWindow = Probe.FindByTitle(Title)) != 0; })) << "the form never appeared";
    }

    THints Hints() {
        XSizeHints H{};
        long Supplied = 0;
        THints Result;
        if (!XGetWMNormalHints(Probe.Dpy(), XWindow, &H, &Supplied)) return Result;
        Result.Flags = H.flags;
        Result.MinWidth = H.min_width;
        Result.MinHeight = H.min_height;
        Result.MaxWidth = H.max_width;
        Result.MaxHeight = H.max_height;
        return Result;
    }

    // The hints once they say what is expected (they are written as the window
    // layer hears of a change, and read here through another connection).
    bool HintsBecome(int AMinWidth, int AMinHeight, int AMaxWidth, int AMaxHeight) {
        return Pump([&] {
            const THints H = Hints();
            return (H.Flags & PMinSize) && (H.Flags & PMaxSize) && H.MinWidth == AMinWidth &&
                   H.MinHeight == AMinHeight && H.MaxWidth == AMaxWidth && H.MaxHeight == AMaxHeight;
        });
    }

    static inline int Serial = 0;
    TProbe Probe;
    std::string Title;
    Forms::TForm* Form = nullptr;
    ::Window XWindow = 0;
};

TEST_F(SizeLimitsOnX11, ConstraintsBecomeMinAndMaxSizeBesideTheOtherHints) {
    Controls::TSizeConstraints* C = Form->Constraints();
    C->SetMinWidth(200);
    C->SetMinHeight(150);
    C->SetMaxWidth(400);
    C->SetMaxHeight(320);
    ShowAndFind();
    EXPECT_TRUE(HintsBecome(200, 150, 400, 320));
    const THints H = Hints();
    EXPECT_TRUE(H.Flags & USPosition) << "the position hint stays";
    EXPECT_TRUE(H.Flags & PWinGravity) << "the gravity hint stays";
    // A change reaches the window; a side without a maximum gets the largest.
    C->SetMaxWidth(0);
    EXPECT_TRUE(HintsBecome(200, 150, 32767, 320));
    C->SetMinWidth(0);
    C->SetMinHeight(0);
    C->SetMaxHeight(0);
    EXPECT_TRUE(Pump([&] { return !(Hints().Flags & (PMinSize | PMaxSize)); })) << "no limits: no limit hints";
}

TEST_F(SizeLimitsOnX11, AFixedBorderStyleGivesItsSizeAsMinAndMax) {
    Form->SetBorderStyle(Forms::bsDialog);
    ShowAndFind();
    EXPECT_TRUE(HintsBecome(300, 200, 300, 200));
    // The program sizes it still, the limits with it.
    Form->SetBounds(200, 150, 340, 220);
    EXPECT_TRUE(HintsBecome(340, 220, 340, 220));
    EXPECT_TRUE(Pump([&] { return Probe.ClientRect(XWindow).right - Probe.ClientRect(XWindow).left == 340; }));
    Form->SetBorderStyle(Forms::bsSizeable);
    EXPECT_TRUE(Pump([&] { return !(Hints().Flags & (PMinSize | PMaxSize)); }));
}

TEST_F(SizeLimitsOnX11, AResizeFromOutsideStaysWithinTheLimits) {
    X11_NEEDS_WM(Probe.Dpy(), nullptr, "a window manager");
    Form->Constraints()->SetMaxWidth(360);
    Form->Constraints()->SetMinHeight(180);
    ShowAndFind();
    ASSERT_TRUE(HintsBecome(1, 180, 360, 32767));
    // Another client asks for the window to be larger and smaller than the
    // limits allow; the window manager (or, should it not keep to the hints,
    // the form) keeps it within.
    XResizeWindow(Probe.Dpy(), XWindow, 600, 100);
    XSync(Probe.Dpy(), False);
    EXPECT_TRUE(Pump([&] {
        const Windows::RECT R = Probe.ClientRect(XWindow);
        return R.right - R.left == 360 && R.bottom - R.top == 180 && Form->Width() == 360 && Form->Height() == 180;
    })) << "the form is " << Form->Width() << " x " << Form->Height();
}

}  // namespace
