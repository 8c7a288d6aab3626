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

// Xlib's macros (None, Expose, ...) clash with names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

bool Pump(const std::function<bool()>& ACondition, int ATimeoutMs = 10000) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        Windows::ProcessMessages();
        Windows::WaitMessageTimeout(20);
    }
    return true;
}

// Our own connection, to look at what the server and the window manager have.
class TProbe {
public:
    TProbe() : FDisplay(XOpenDisplay(nullptr)) {}
    ~TProbe() {
        if (FDisplay) XCloseDisplay(FDisplay);
    }
    Display* Dpy() const { return FDisplay; }

    // The client window whose WM_NAME is ATitle, searching the whole tree.
    ::Window FindByTitle(const std::string& ATitle) { return Find(DefaultRootWindow(FDisplay), ATitle); }

    std::vector<long> Cardinals(::Window AWindow, const char* AName) {
        std::vector<long> Result;
        Atom Type;
        int Format;
        unsigned long Count, After;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(FDisplay, AWindow, XInternAtom(FDisplay, AName, False), 0, 64, False, XA_CARDINAL,
                               &Type, &Format, &Count, &After, &Data) == Success &&
            Data != nullptr && Format == 32) {
            for (unsigned long I = 0; I < Count; ++I) Result.push_back(reinterpret_cast<long*>(Data)[I]);
        }
        if (Data) XFree(Data);
        return Result;
    }

    // The pixel the server shows at a point of the window, as 0x00RRGGBB.
    uint32_t Pixel(::Window AWindow, int X, int Y) {
        XImage* Image = XGetImage(FDisplay, AWindow, X, Y, 1, 1, AllPlanes, ZPixmap);
        if (Image == nullptr) return 0xFFFFFFFF;
        const unsigned long P = XGetPixel(Image, 0, 0);
        auto Channel = [&](unsigned long AMask) {
            int Shift = 0;
            while (AMask && !(AMask & 1)) {
                AMask >>= 1;
                ++Shift;
            }
            return static_cast<uint32_t>(((P >> Shift) & AMask) * 255 / (AMask ? AMask : 1));
        };
        const uint32_t R = Channel(Image->red_mask), G = Channel(Image->green_mask), B = Channel(Image->blue_mask);
        XDestroyImage(Image);
        return (R << 16) | (G << 8) | B;
    }

private:
    ::Window Find(::Window AWindow, const std::string& ATitle) {
        char* Name = nullptr;
        if (XFetchName(FDisplay, AWindow, &Name) && Name != nullptr) {
            const bool Match = ATitle == Name;
            XFree(Name);
            if (Match) return AWindow;
        }
        ::Window Root, Parent, *Children = nullptr;
        unsigned Count = 0;
        ::Window Found = 0;
        if (XQueryTree(FDisplay, AWindow, &Root, &Parent, &Children, &Count)) {
            for (unsigned I = 0; I < Count && Found == 0; ++I) Found = Find(Children[I], ATitle);
            if (Children) XFree(Children);
        }
        return Found;
    }
    Display* FDisplay;
};

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

class FormOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        Windows::Backend::RegisterX11Backend();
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
