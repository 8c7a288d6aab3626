// A program written with nothing special for failures, run on an X server
// while the test does to it what users and other programs do: destroy its
// window from outside, take the display away.
#include "x11_test_support.h"

#include <unistd.h>

#include "../support/ChildProcess.h"

namespace X11Test {
namespace {

// Our window with the given title, found through a connection of the test's
// own (under a window manager it sits inside the manager's frame).
::Window FindByTitle(Display* ADisplay, ::Window AParent, const std::string& ATitle) {
    ::Window Root = 0, Parent = 0, *Children = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(ADisplay, AParent, &Root, &Parent, &Children, &Count)) return 0;
    ::Window Found = 0;
    for (unsigned I = 0; I < Count && !Found; ++I) {
        char* Name = nullptr;
        if (XFetchName(ADisplay, Children[I], &Name) && Name) {
            if (ATitle == Name) Found = Children[I];
            XFree(Name);
        }
        if (!Found) Found = FindByTitle(ADisplay, Children[I], ATitle);
    }
    if (Children) XFree(Children);
    return Found;
}

::Window WaitForWindow(Display* ADisplay, const std::string& ATitle, TChildProcess& AProgram) {
    const uint64_t Deadline = X11::NowMs() + 20000;
    while (X11::NowMs() < Deadline && AProgram.Running()) {
        if (::Window W = FindByTitle(ADisplay, DefaultRootWindow(ADisplay), ATitle)) return W;
        usleep(20000);
    }
    return 0;
}

std::string UniqueTitle(const char* AWhat) { return std::string(AWhat) + "-" + std::to_string(getpid()); }

// What xdotool windowclose does: XDestroyWindow from another client.
TEST(PlainProgramOnX11, AWindowDestroyedFromOutsideEndsTheProgramQuietly) {
    const char* Name = std::getenv("DISPLAY");
    if (!Name) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
    Display* D = XOpenDisplay(Name);
    ASSERT_NE(D, nullptr);
    const std::string Title = UniqueTitle("TovrenDestroyed");
    TChildProcess Program({TOVREN_PLAIN_PROGRAM, Title}, {"TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    const ::Window W = WaitForWindow(D, Title, Program);
    ASSERT_NE(W, 0u) << Program.Errors();
    XDestroyWindow(D, W);
    XSync(D, False);
    const std::optional<int> Ended = Program.WaitFor(20000);
    XCloseDisplay(D);
    ASSERT_TRUE(Ended.has_value()) << "the program sat on with no window";
    EXPECT_TRUE(TChildProcess::Succeeded(*Ended)) << Program.Errors();
    EXPECT_EQ(Program.Errors(), "");
}

TEST(PlainProgramOnX11, ALostDisplayEndsTheProgramWithAFailureAndTheMessage) {
#ifndef TOVREN_HAVE_XIOERROREXIT
    GTEST_SKIP() << "this Xlib ends the program itself when the display is lost";
#endif
    TPrivateXvfb Server;
    ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
    Display* D = XOpenDisplay(Server.DisplayName().c_str());
    ASSERT_NE(D, nullptr);
    const std::string Title = UniqueTitle("TovrenLost");
    TChildProcess Program({TOVREN_PLAIN_PROGRAM, Title}, {"DISPLAY=" + Server.DisplayName(), "TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    const ::Window W = WaitForWindow(D, Title, Program);
    XCloseDisplay(D);
    ASSERT_NE(W, 0u) << Program.Errors();
    Server.Kill();
    const std::optional<int> Ended = Program.WaitFor(20000);
    ASSERT_TRUE(Ended.has_value()) << "the program sat on without its display";
    EXPECT_TRUE(TChildProcess::Failed(*Ended));
    const std::string Errors = Program.Errors();
    EXPECT_NE(Errors.find("display connection was lost"), std::string::npos) << Errors;
}

}  // namespace
}  // namespace X11Test
