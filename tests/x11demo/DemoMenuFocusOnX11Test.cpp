// The demo's form with a popup menu open while the input focus moves
// (XSetInputFocus from the test's own connection): to a plain window of the
// test's, another client, the program is deactivated and the menu closes with
// nothing chosen; to a second form of ours it stays open. Under a window
// manager or none (tools/with-xvfb.sh, TOVREN_WM=openbox / fluxbox / none).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Unit1.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

namespace {

using X11Probe::Pump;

constexpr Windows::UINT_PTR TakeFocusTimer = 1, GiveUpTimer = 2, WatchTimer = 3;

struct TFocusCase {
    const char* Name;
    bool ToAnotherClient;  // else to our second form
};
void PrintTo(const TFocusCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class DemoMenuFocus : public ::testing::TestWithParam<TFocusCase> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        Forms::Application->CreateForm(Form1);
        const Windows::TWndMethod Handler = Form1->WindowProc();
        Form1->SetWindowProc([this, Handler](Messages::TMessage& AMessage) {
            if (AMessage.Msg == Messages::WM_TIMER) OnTimer(Windows::UINT_PTR(AMessage.WParam));
            Handler(AMessage);
        });
        Form1->Show();
        ASSERT_TRUE(Pump([&] {
            XWindow = Probe.FindByTitle("0");
            return XWindow != 0 && Probe.Cardinals(XWindow, "_NET_WM_PID") == std::vector<long>{getpid()};
        })) << "the form never appeared";

        // The other client's window, shown before the menu opens, and the
        // focus back on the form (a window manager may have moved it).
        Other = XCreateSimpleWindow(Probe.Dpy(), Probe.Root(), 600, 500, 120, 80, 0, 0, 0xFFFFFF);
        XStoreName(Probe.Dpy(), Other, "menu focus: another client");
        XMapWindow(Probe.Dpy(), Other);
        XSync(Probe.Dpy(), False);
        ASSERT_TRUE(Pump([&] {
            XWindowAttributes A{};
            return XGetWindowAttributes(Probe.Dpy(), Other, &A) && A.map_state == IsViewable;
        })) << "the other client's window never showed";
        Second = std::make_unique<Forms::TForm>(nullptr);
        Second->SetBounds(40, 500, 200, 100);
        Second->SetCaption("menu focus: second form");
        Second->Show();
        ASSERT_TRUE(Pump([&] { return (SecondXWindow = Probe.FindByTitle("menu focus: second form")) != 0; }))
            << "the second form never appeared";
        ASSERT_TRUE(Pump([&] {
            if (FocusNow() != XWindow) {
                XSetInputFocus(Probe.Dpy(), XWindow, RevertToPointerRoot, CurrentTime);
                XSync(Probe.Dpy(), False);
            }
            return FocusNow() == XWindow && Windows::GetActiveWindow() == Form1->Handle();
        })) << "the form never had the focus";

        Menu = Windows::CreatePopupMenu();
        Windows::AppendMenuA(Menu, Windows::MF_STRING, 10, "&About");
        Windows::AppendMenuA(Menu, Windows::MF_STRING, 11, "&Close");
    }

    void TearDown() override {
        if (Menu) Windows::DestroyMenu(Menu);
        if (Other) XDestroyWindow(Probe.Dpy(), Other);
        Second.reset();
        XSync(Probe.Dpy(), False);
        Forms::Application->DestroyComponents();
        Form1 = nullptr;
        Windows::ShutdownWindowLayer();
    }

    ::Window FocusNow() {
        ::Window Focus = 0;
        int Revert = 0;
        XGetInputFocus(Probe.Dpy(), &Focus, &Revert);
        return Focus;
    }

    // Timers fire while the menu loop runs: they are the test's hands meanwhile.
    void OnTimer(Windows::UINT_PTR AId) {
        if (AId == WatchTimer) {
            // Our second form active, as the window layer has it: the focus
            // events are handled, and the menu is still up.
            if (Windows::GetActiveWindow() != Second->Handle()) return;
            StillOpen = true;
            Windows::PostQuitMessage(0);
        }
        Windows::KillTimer(Form1->Handle(), AId);
        if (AId == TakeFocusTimer) {
            InMenu = true;
            const ::Window To = GetParam().ToAnotherClient ? Other : SecondXWindow;
            XSetInputFocus(Probe.Dpy(), To, RevertToPointerRoot, CurrentTime);
            XSync(Probe.Dpy(), False);
            FocusTaken = FocusNow() == To;
            if (!GetParam().ToAnotherClient) Windows::SetTimer(Form1->Handle(), WatchTimer, 20);
        } else if (AId == GiveUpTimer) {
            // The menu outlived the focus: WM_QUIT ends it, so the test does not hang.
            GaveUp = true;
            Windows::PostQuitMessage(0);
        }
    }

    X11Probe::TProbe Probe;
    ::Window XWindow = 0, Other = 0, SecondXWindow = 0;
    std::unique_ptr<Forms::TForm> Second;
    Windows::HMENU Menu = 0;
    bool InMenu = false, FocusTaken = false, GaveUp = false, StillOpen = false;
};

TEST_P(DemoMenuFocus, TheMenuClosesOnlyWhenTheFocusLeavesTheProgram) {
    const Windows::HWND Handle = Form1->Handle();
    Windows::SetTimer(Handle, TakeFocusTimer, 300);
    Windows::SetTimer(Handle, GiveUpTimer, 15000);
    const Windows::RECT R = Form1->BoundsRect();
    const Windows::BOOL Chosen =
        Windows::TrackPopupMenu(Menu, Windows::TPM_RETURNCMD, R.left + 40, R.top + 40, 0, Handle, nullptr);
    for (Windows::UINT_PTR Id : {TakeFocusTimer, GiveUpTimer, WatchTimer}) Windows::KillTimer(Handle, Id);
    Windows::MSG M{};
    while (Windows::PeekMessageA(&M, 0, 0, 0, Windows::PM_REMOVE)) {
    }
    ASSERT_TRUE(InMenu) << "the menu ended before the focus moved";
    if (!FocusTaken) GTEST_SKIP() << "the window manager kept the focus from the window the test gave it to";
    EXPECT_FALSE(GaveUp) << (GetParam().ToAnotherClient ? "the menu stayed open after the focus went to another client"
                                                        : "the second form never became active");
    EXPECT_EQ(StillOpen, !GetParam().ToAnotherClient);
    EXPECT_EQ(Chosen, 0);
    if (GetParam().ToAnotherClient) {
        EXPECT_EQ(Windows::GetActiveWindow(), Windows::HWND(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DemoMenuFocus,
                         ::testing::Values(TFocusCase{"ToAnotherClient", true}, TFocusCase{"ToOurSecondForm", false}),
                         [](const ::testing::TestParamInfo<TFocusCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
