// Translucent and shaped forms on a composited screen (tools/with-xvfb.sh:
// Xvfb with openbox; the test starts xcompmgr itself where it needs one).
// Each form lies over a plain blue X window of the test's own, and the screen
// is read back from the root window, where the compositor draws: a form with
// AlphaBlend shows blended over it at the asked alpha, and where a form with
// TransparentColor shows its key, the window below shows and gets the clicks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "classlib/Forms.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"
#include "Compositor.h"

#include <X11/extensions/shape.h>

namespace {

using X11Probe::Pump;

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

constexpr uint32_t Blue = 0x0000FF;

// What the compositor shows of a colour at AAlpha over Blue.
uint32_t OverBlue(uint32_t AColor, int AAlpha) {
    auto Channel = [&](int AShift) {
        const int Bottom = int((Blue >> AShift) & 0xFF), Top = int((AColor >> AShift) & 0xFF);
        return uint32_t((Top * AAlpha + Bottom * (255 - AAlpha) + 127) / 255) << AShift;
    };
    return Channel(16) | Channel(8) | Channel(0);
}

// Every channel within ASlack (the compositor rounds its own way).
bool Near(uint32_t A, uint32_t B, int ASlack = 3) {
    for (int Shift : {16, 8, 0})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > ASlack) return false;
    return true;
}

std::string Hex(uint32_t AValue) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "0x%06X", AValue);
    return Text;
}

// Counts the left presses that reach it; white all over.
class TClickPart : public Controls::TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Paint() override {
        Canvas()->Brush()->SetColor(Graphics::clWhite);
        Canvas()->FillRect(Windows::RECT{0, 0, Width(), Height()});
    }
    void WndProc(Messages::TMessage& AMessage) override {
        if (AMessage.Msg == Messages::WM_LBUTTONDOWN) ++Presses;
        TCustomControl::WndProc(AMessage);
    }
    int Presses = 0;
};

class CompositedOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        if (TCompositor::Program().empty()) GTEST_SKIP() << "xcompmgr is not installed (tools/deps.sh installs it)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Compositor = std::make_unique<TCompositor>(Probe.Dpy());
        ASSERT_FALSE(Compositor->Running()) << "a compositing manager already runs on this display";
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        XWarpPointer(Probe.Dpy(), 0, Probe.Root(), 0, 0, 0, 0, 1270, 1010);
        MakeLowerWindow();
    }

    void TearDown() override {
        Shell("xdotool mouseup 1 >/dev/null 2>&1");
        Forms::Application->DestroyComponents();
        Windows::ShutdownWindowLayer();
        if (Lower) {
            XDestroyWindow(Probe.Dpy(), Lower);
            XSync(Probe.Dpy(), False);
        }
        if (Compositor) {
            EXPECT_TRUE(Compositor->Stop()) << "xcompmgr did not go";
        }
    }

    // Blue, undecorated, at 100,100 (400 x 300), taking presses; the forms go over it.
    void MakeLowerWindow() {
        Display* D = Probe.Dpy();
        XSetWindowAttributes A{};
        A.background_pixel = Blue;
        A.event_mask = ButtonPressMask;
        Lower = XCreateWindow(D, Probe.Root(), 100, 100, 400, 300, 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixel | CWEventMask, &A);
        XSizeHints Hints{};
        Hints.flags = USPosition | USSize;
        Hints.x = 100;
        Hints.y = 100;
        Hints.width = 400;
        Hints.height = 300;
        XSetWMNormalHints(D, Lower, &Hints);
        const long Motif[5] = {2, 0, 0, 0, 0};  // decorations field: none
        const Atom MotifHints = XInternAtom(D, "_MOTIF_WM_HINTS", False);
        XChangeProperty(D, Lower, MotifHints, MotifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Motif), 5);
        XStoreName(D, Lower, "TovrenLower");
        XMapWindow(D, Lower);
        XSync(D, False);
        // The window manager puts it where asked (USPosition), maybe not at once.
        LowerRect = Windows::RECT{100, 100, 500, 400};
        ASSERT_TRUE(Pump([&] {
            const Windows::RECT R = Probe.ClientRect(Lower);
            return R.left == LowerRect.left && R.top == LowerRect.top && R.right == LowerRect.right &&
                   R.bottom == LowerRect.bottom && Probe.Pixel(Probe.Root(), 300, 250) == Blue;
        })) << "the window below never showed where asked";
    }

    // A frameless 200 x 150 form of that colour over the middle of the window below.
    Forms::TForm* MakeForm(Graphics::TColor AColor) {
        Title = "TovrenComposited-" + std::to_string(getpid()) + "-" + std::to_string(++Serial);
        auto* Form = new Forms::TForm(Forms::Application);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetCaption(Title);
        Form->SetBounds(LowerRect.left + 100, LowerRect.top + 75, 200, 150);
        Form->SetColor(AColor);
        return Form;
    }

    // Shows it and finds its X window; the form must lie over the window below.
    void ShowForm(Forms::TForm* AForm) {
        AForm->Show();
        ASSERT_TRUE(Pump([&] { return (XWindow = Probe.FindByTitle(Title)) != 0; })) << "the form never appeared";
        ASSERT_TRUE(Pump([&] {
            FormRect = Probe.ClientRect(XWindow);
            return FormRect.left > LowerRect.left && FormRect.right < LowerRect.right &&
                   FormRect.top > LowerRect.top && FormRect.bottom < LowerRect.bottom;
        })) << "the form is not over the window below";
    }

    int Depth() {
        XWindowAttributes A{};
        XGetWindowAttributes(Probe.Dpy(), XWindow, &A);
        return A.depth;
    }

    // What the screen shows at a point of the form.
    uint32_t Screen(int AX, int AY) { return Probe.Pixel(Probe.Root(), FormRect.left + AX, FormRect.top + AY); }

    // Waits until the screen shows about AExpected at a point of the form.
    // xcompmgr now and then leaves the part cut out of a new shaped frame with
    // alpha black (one run in ten or so) until something below it changes:
    // each look exposes the window below, which has it paint the area again
    // from what the windows are now.
    ::testing::AssertionResult Shows(int AX, int AY, uint32_t AExpected, int ASlack = 3) {
        uint32_t Seen = 0;
        if (Pump([&] {
                XClearArea(Probe.Dpy(), Lower, 0, 0, 0, 0, True);
                return Near(Seen = Screen(AX, AY), AExpected, ASlack);
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen shows " << Hex(Seen) << " at " << AX << "," << AY
                                             << ", not about " << Hex(AExpected);
    }

    static inline int Serial = 0;
    X11Probe::TProbe Probe;
    std::unique_ptr<TCompositor> Compositor;
    ::Window Lower = 0;
    Windows::RECT LowerRect{};
    std::string Title;
    ::Window XWindow = 0;
    Windows::RECT FormRect{};
};

// ---- AlphaBlend ----

struct TBlendCase {
    const char* Name;
    bool Compositor;
    bool BeforeShow;  // AlphaBlend set before the window exists
    bool Argb;        // expected: a 32-bit window, no opacity property
};

void PrintTo(const TBlendCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class CompositedBlend : public CompositedOnX11, public ::testing::WithParamInterface<TBlendCase> {};

TEST_P(CompositedBlend, TheFormShowsOverWhatIsBelowAtItsAlpha) {
    const TBlendCase& Case = GetParam();
    // A window of the screen's depth blends by _NET_WM_WINDOW_OPACITY, which a
    // compositing manager reads from the top-level window: the window
    // manager's frame, where one reparents. Fluxbox does not copy the property
    // to its frame (openbox does; with none the window is the top level).
    if (Case.Compositor && !Case.Argb)
        if (const auto Wm = X11Probe::QueryWindowManager(Probe.Dpy()); Wm.Name == "Fluxbox")
            GTEST_SKIP() << Wm.Lacks("a window manager that gives its frame the window's _NET_WM_WINDOW_OPACITY");
    if (Case.Compositor) {
        ASSERT_TRUE(Compositor->Start()) << "xcompmgr did not start: " << Compositor->Errors();
    }
    Forms::TForm* Form = MakeForm(Graphics::clRed);
    if (Case.BeforeShow) {
        Form->SetAlphaBlendValue(128);
        Form->SetAlphaBlend(true);
    }
    ShowForm(Form);
    if (!Case.BeforeShow) {
        Form->SetAlphaBlendValue(128);
        Form->SetAlphaBlend(true);
    }
    EXPECT_EQ(Depth(), Case.Argb ? 32 : DefaultDepth(Probe.Dpy(), DefaultScreen(Probe.Dpy())));
    for (int Alpha : {128, 200}) {
        SCOPED_TRACE("alpha " + std::to_string(Alpha));
        Form->SetAlphaBlendValue(Alpha);
        // Without a compositor nothing blends: the server shows the window as it is.
        const uint32_t Expected = Case.Compositor ? OverBlue(0xFF0000, Alpha) : 0xFF0000;
        EXPECT_TRUE(Shows(100, 75, Expected));
        EXPECT_TRUE(Shows(5, 5, Expected)) << "the whole form blends, to its corners";
        const auto Opacity = [&] { return Probe.Cardinals(XWindow, "_NET_WM_WINDOW_OPACITY"); };
        if (Case.Argb) {
            EXPECT_TRUE(Opacity().empty()) << "an ARGB window with the property would be blended twice";
        } else {
            EXPECT_TRUE(Pump([&] {
                return Opacity().size() == 1 && (Opacity()[0] & 0xFFFFFFFF) == 0x01010101UL * unsigned(Alpha);
            })) << "no opacity property";
        }
        EXPECT_EQ(Probe.Pixel(Probe.Root(), FormRect.left - 5, FormRect.top + 75), Blue)
            << "the window below, beside the form";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CompositedBlend,
                         ::testing::Values(TBlendCase{"LayeredAtCreation", true, true, true},
                                           TBlendCase{"LayeredOnceShown", true, false, false},
                                           TBlendCase{"NoCompositor", false, true, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// ---- TransparentColor: where the key is, the window below takes the clicks ----

class CompositedClickThrough : public CompositedOnX11, public ::testing::WithParamInterface<bool> {};

TEST_P(CompositedClickThrough, AKeyPixelPassesTheClickToTheWindowBelow) {
    const bool Composited = GetParam();
    if (Composited) {
        ASSERT_TRUE(Compositor->Start()) << "xcompmgr did not start: " << Compositor->Errors();
    }
    Forms::TForm* Form = MakeForm(Graphics::clFuchsia);
    auto* Part = new TClickPart(Form);
    Part->SetParent(Form);
    Part->SetBounds(20, 20, 80, 50);
    Form->SetTransparentColorValue(Graphics::clFuchsia);
    Form->SetTransparentColor(true);
    Form->SetAlphaBlendValue(200);
    Form->SetAlphaBlend(true);
    ShowForm(Form);
    const auto InputShapeIsThePart = [&] {
        int Count = 0, Ordering = 0;
        XRectangle* R = XShapeGetRectangles(Probe.Dpy(), XWindow, ShapeInput, &Count, &Ordering);
        const bool Is = Count == 1 && R[0].x == 20 && R[0].y == 20 && R[0].width == 80 && R[0].height == 50;
        if (R) XFree(R);
        return Is;
    };
    ASSERT_TRUE(Pump(InputShapeIsThePart)) << "the form never took the shape of its white part";

    // The key shows the window below untouched; the part, blended or not.
    EXPECT_TRUE(Shows(150, 100, Blue, 0));
    EXPECT_TRUE(Shows(60, 45, Composited ? OverBlue(0xFFFFFF, 200) : 0xFFFFFF));

    const auto Click = [&](int AX, int AY) {
        return Shell("xdotool mousemove " + std::to_string(FormRect.left + AX) + " " +
                     std::to_string(FormRect.top + AY) + " click 1");
    };
    // The opaque part is the form's.
    ASSERT_EQ(Click(60, 45), 0);
    EXPECT_TRUE(Pump([&] { return Part->Presses == 1; })) << "the press on the part did not reach the form";
    // Where the key is, the press goes through to the window below.
    ASSERT_EQ(Click(150, 100), 0);
    XButtonEvent Press{};
    const bool LowerPressed = Pump([&] {
        XEvent E;
        XSync(Probe.Dpy(), False);
        if (!XCheckTypedWindowEvent(Probe.Dpy(), Lower, ButtonPress, &E)) return false;
        Press = E.xbutton;
        return true;
    });
    ASSERT_TRUE(LowerPressed) << "the window below got no press through the key";
    EXPECT_EQ(Press.x, FormRect.left + 150 - LowerRect.left);
    EXPECT_EQ(Press.y, FormRect.top + 100 - LowerRect.top);
    Windows::ProcessMessages();
    EXPECT_EQ(Part->Presses, 1) << "the form took the press meant for the window below too";
}

INSTANTIATE_TEST_SUITE_P(Table, CompositedClickThrough, ::testing::Values(true, false),
                         [](const auto& AInfo) { return std::string(AInfo.param ? "Composited" : "NoCompositor"); });

}  // namespace
