// A program written with nothing special for failures, run on an X server
// while the test does to it what users and other programs do: destroy its
// window from outside, take the display away.
#include "X11TestSupport.h"

#include <unistd.h>

#include "../support/ChildProcess.h"
#include "../support/X11Probe.h"

namespace X11Test {
namespace {

::Window WaitForWindow(X11Probe::TProbe& AProbe, const std::string& ATitle, TChildProcess& AProgram) {
    // Gives up after 20 seconds, or sooner if the program exits; both give 0, so callers print the
    // program's error output to tell why.
    const uint64_t Deadline = X11::NowMs() + 20000;
    while (X11::NowMs() < Deadline && AProgram.Running()) {
        if (::Window W = AProbe.FindByTitle(ATitle)) return W;
        usleep(20000);
    }
    return 0;
}

// The process id keeps test processes running at once on one display from finding each other's
// windows by title.
std::string UniqueTitle(const char* AWhat) { return std::string(AWhat) + "-" + std::to_string(getpid()); }

// What xdotool windowclose does: XDestroyWindow from another client.
TEST(PlainProgramOnX11, AWindowDestroyedFromOutsideEndsTheProgramQuietly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
    X11Probe::TProbe Probe;
    ASSERT_NE(Probe.Dpy(), nullptr);
    const std::string Title = UniqueTitle("TovrenDestroyed");
    TChildProcess Program({TOVREN_PLAIN_PROGRAM, Title}, {"TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    const ::Window W = WaitForWindow(Probe, Title, Program);
    ASSERT_NE(W, 0u) << Program.Errors();
    XDestroyWindow(Probe.Dpy(), W);
    // Xlib only queues the destroy request; without this round trip it could sit in the buffer
    // while the test waits below.
    XSync(Probe.Dpy(), False);
    const std::optional<int> Ended = Program.WaitFor(20000);
    ASSERT_TRUE(Ended.has_value()) << "the program sat on with no window";
    EXPECT_TRUE(TChildProcess::Succeeded(*Ended)) << Program.Errors();
    EXPECT_EQ(Program.Errors(), "");
}

TEST(PlainProgramOnX11, ALostDisplayEndsTheProgramWithAFailureAndTheMessage) {
#ifndef TOVREN_HAVE_XIOERROREXIT
    GTEST_SKIP() << "this Xlib ends the program itself when the display is lost";
#endif
    // A server of the test's own, since it gets killed: the shared display must survive for other
    // tests.
    TPrivateXvfb Server;
    ASSERT_TRUE(Server.Started()) << "could not start Xvfb";
    const std::string Title = UniqueTitle("TovrenLost");
    TChildProcess Program({TOVREN_PLAIN_PROGRAM, Title}, {"DISPLAY=" + Server.DisplayName(), "TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    {
        // The probe's scope closes its connection before the server dies; Xlib's default I/O error
        // handler would otherwise exit the test process at the probe's next Xlib call.
        X11Probe::TProbe Probe(Server.DisplayName().c_str());
        ASSERT_NE(Probe.Dpy(), nullptr);
        // Seeing the window proves the program had connected, so the kill hits a live connection
        // rather than a failed start.
        ASSERT_NE(WaitForWindow(Probe, Title, Program), 0u) << Program.Errors();
    }
    Server.Kill();
    const std::optional<int> Ended = Program.WaitFor(20000);
    ASSERT_TRUE(Ended.has_value()) << "the program sat on without its display";
    EXPECT_TRUE(TChildProcess::Failed(*Ended));
    const std::string Errors = Program.Errors();
    // Only this part of the message must appear; other error output is accepted, unlike in the
    // test above.
    EXPECT_NE(Errors.find("display connection was lost"), std::string::npos) << Errors;
}

}  // namespace
}  // namespace X11Test
