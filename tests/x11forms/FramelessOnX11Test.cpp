// A form without a frame on a real X server (tools/with-xvfb.sh: Xvfb with
// openbox, which takes _NET_WM_MOVERESIZE, fluxbox, or no window manager, when
// our own loops do the moving and sizing), driven by xdotool:
// dragging the caption band moves the window, dragging a corner sizes it, a
// double click on the band maximizes and restores it, Alt+Space opens the
// window menu at its corner. What the server shows is read back through a
// connection of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "classlib/Forms.h"
#include "platform/backends/x11/x11_backend.h"
#include "MenuSource.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

#include <X11/extensions/shape.h>

namespace {

using X11Probe::Pump;
using X11Probe::TProbe;

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

// Counts the presses that reach the form outside its client area.
class TFramelessForm : public Forms::TForm {
public:
    using TForm::TForm;
    void WndProc(Messages::TMessage& AMessage) override {
        if (AMessage.Msg == Messages::WM_NCLBUTTONDOWN) ++NonClientPresses;
        TForm::WndProc(AMessage);
    }
    int NonClientPresses = 0;
};

// A 300 x 200 form at (200, 150): 6-pixel borders, a 24-pixel caption band.
class FramelessOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        XWarpPointer(Probe.Dpy(), 0, Probe.Root(), 0, 0, 0, 0, 1270, 1010);
        XSync(Probe.Dpy(), False);
        Title = "TovrenFrameless-" + std::to_string(getpid()) + "-" + std::to_string(++Serial);
        Form = new TFramelessForm(Forms::Application);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetCaption(Title);
        Form->SetBounds(200, 150, 300, 200);
        Form->SetResizeBorder(6);
        Form->SetCaptionHeight(24);
        Form->Show();
        ASSERT_TRUE(Pump([&] { return (XWindow = Probe.FindByTitle(Title)) != 0; })) << "the form never appeared";
        ASSERT_TRUE(Pump([&] { return Windows::GetActiveWindow() == Form->Handle(); }))
            << "the window manager never gave the form the focus";
        Original = Probe.ClientRect(XWindow);
    }

    void TearDown() override {
        Shell("xdotool mouseup 1 >/dev/null 2>&1");
        Forms::Application->DestroyComponents();
        Windows::ShutdownWindowLayer();
    }

    // Presses at a point of the form, goes (DX, DY) from it with the button
    // down and lets go there: true when the window's rectangle became
    // AExpected. The pointer is driven from a thread of its own: whoever
    // follows it (the window manager, or our own loop, which is modal and
    // returns only once the button is up), the main thread serves the loops.
    // The drag is quick: a window manager may have taken it and be done with
    // it before the backend has looked whether it took it at all.
    bool Drag(int X, int Y, int DX, int DY, const Windows::RECT& AExpected) {
        return X11Probe::DragOnScreen(XWindow, Original.left + X, Original.top + Y, DX, DY, AExpected, [&] {
                   const Windows::RECT R = Form->BoundsRect();
                   return Shows(AExpected, 0) && R.left == AExpected.left && R.top == AExpected.top &&
                          R.right == AExpected.right && R.bottom == AExpected.bottom;
               }) &&
               Form->NonClientPresses == 1;
    }

    bool Shows(const Windows::RECT& ARect, int ASlack) { return X11Probe::ShowsAt(Probe, XWindow, ARect, ASlack); }

    static std::string Point(int X, int Y) { return std::to_string(X) + " " + std::to_string(Y); }

    static inline int Serial = 0;
    TProbe Probe;
    std::string Title;
    TFramelessForm* Form = nullptr;
    ::Window XWindow = 0;
    Windows::RECT Original{};
};

TEST_F(FramelessOnX11, DraggingTheCaptionBandMovesTheWindow) {
    const Windows::RECT& O = Original;
    EXPECT_TRUE(Drag(150, 10, 60, 40, Windows::RECT{O.left + 60, O.top + 40, O.right + 60, O.bottom + 40}))
        << "the window did not follow the pointer";
}

TEST_F(FramelessOnX11, DraggingTheBottomRightCornerSizesTheWindow) {
    const Windows::RECT& O = Original;
    EXPECT_TRUE(Drag(297, 197, 40, 30, Windows::RECT{O.left, O.top, O.right + 40, O.bottom + 30}))
        << "the window did not grow with the pointer";
    EXPECT_EQ(Form->Width(), 340);
    EXPECT_EQ(Form->Height(), 230);
}

TEST_F(FramelessOnX11, DoubleClickOnTheCaptionBandMaximizesAndRestores) {
    const std::string Band = Point(Original.left + 150, Original.top + 10);
    ASSERT_EQ(Shell("xdotool mousemove " + Band + " click --repeat 2 --delay 60 1"), 0);
    EXPECT_TRUE(Pump([&] { return Form->WindowState() == Forms::wsMaximized; })) << "not maximized";
    EXPECT_TRUE(Pump([&] { return Probe.ClientRect(XWindow).right - Probe.ClientRect(XWindow).left > 300; }));
    // The band is at the top of the maximized window now.
    const Windows::RECT M = Probe.ClientRect(XWindow);
    ASSERT_EQ(Shell("xdotool mousemove " + Point(M.left + 150, M.top + 10) + " click --repeat 2 --delay 60 1"), 0);
    EXPECT_TRUE(Pump([&] { return Form->WindowState() == Forms::wsNormal && Shows(Original, 0); }))
        << "not restored to where it was";
}

TEST_F(FramelessOnX11, AltSpaceOpensTheWindowMenuAtTheCorner) {
    Form->SetControlMenu(new TMenuSource(Form));
    int X = -1, Y = -1;
    // Looked for every 20 ms from a timer, which the menu's loop serves, then closed with Escape.
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Windows::TCreateParams Params;
    Params.WndParent = Windows::HWND_MESSAGE;
    Windows::HWND Watch = 0;
    Watch = Windows::CreateWindowExA(Params, [&](Messages::TMessage& M) {
        if (M.Msg != Messages::WM_TIMER) return;
        if (!Probe.PopupMenu(X, Y) && std::chrono::steady_clock::now() < GiveUp) return;
        Windows::KillTimer(Watch, 1);
        Shell("xdotool key Escape");
    });
    Windows::SetTimer(Watch, 1, 20);
    ASSERT_EQ(Shell("xdotool key alt+space"), 0);
    EXPECT_TRUE(Pump([&] { return X >= 0 && Probe.KeyboardFree(); })) << "no menu opened, or it did not close";
    EXPECT_EQ(X, Original.left);
    EXPECT_EQ(Y, Original.top);
    Windows::DestroyWindow(Watch);
}

// White all over: a part of a form with a colour key.
class TWhitePart : public Controls::TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Paint() override {
        Canvas()->Brush()->SetColor(Graphics::clWhite);
        Canvas()->FillRect(Windows::RECT{0, 0, Width(), Height()});
    }
};

TEST_F(FramelessOnX11, ATransparentColourShapesTheWindow) {
    // The rectangles of the window's shape (bounding or input), as the server has them.
    auto Shape = [&](int AKind) {
        int Count = 0, Ordering = 0;
        XRectangle* Rects = XShapeGetRectangles(Probe.Dpy(), XWindow, AKind, &Count, &Ordering);
        std::vector<Windows::RECT> Result;
        for (int I = 0; I < Count; ++I)
            Result.push_back(Windows::RECT{Rects[I].x, Rects[I].y, Rects[I].x + Rects[I].width, Rects[I].y + Rects[I].height});
        if (Rects) XFree(Rects);
        return Result;
    };
    auto Is = [](const std::vector<Windows::RECT>& AShape, const Windows::RECT& R) {
        return AShape.size() == 1 && AShape[0].left == R.left && AShape[0].top == R.top && AShape[0].right == R.right &&
               AShape[0].bottom == R.bottom;
    };
    Form->SetColor(Graphics::clFuchsia);
    auto* Part = new TWhitePart(Form);
    Part->SetParent(Form);
    Part->SetBounds(50, 40, 60, 30);
    Form->SetTransparentColorValue(Graphics::clFuchsia);
    Form->SetTransparentColor(true);
    const Windows::RECT Expected{50, 40, 110, 70};
    EXPECT_TRUE(Pump([&] { return Is(Shape(ShapeBounding), Expected) && Is(Shape(ShapeInput), Expected); }))
        << "the window's shape is not its white part";
    Form->SetTransparentColor(false);
    EXPECT_TRUE(Pump([&] { return Is(Shape(ShapeBounding), Windows::RECT{0, 0, 300, 200}); }))
        << "the window did not get its whole rectangle back";
}

TEST_F(FramelessOnX11, AlphaBlendSetsTheOpacityACompositorReads) {
    auto Opacity = [&] { return Probe.Cardinals(XWindow, "_NET_WM_WINDOW_OPACITY"); };
    EXPECT_TRUE(Opacity().empty());
    Form->SetAlphaBlendValue(128);
    Form->SetAlphaBlend(true);
    EXPECT_TRUE(Pump([&] { return Opacity().size() == 1 && (Opacity()[0] & 0xFFFFFFFF) == 0x80808080; }));
    Form->SetAlphaBlend(false);
    EXPECT_TRUE(Pump([&] { return Opacity().empty(); })) << "opaque again: the property goes";
}

}  // namespace
