// What a window manager reads from our windows and asks of them: who owns a
// window (_NET_WM_PID, WM_CLIENT_MACHINE) and whether the program still takes
// events (_NET_WM_PING).
#include "X11TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "../support/X11Probe.h"

namespace X11Test {
namespace {

bool IsKind(const TEvent& AEvent, TEventKind AKind, HWND AWindow) {
    return AEvent.Kind == AKind && AEvent.Window == AWindow;
}

std::string HostName() {
    char Host[HOST_NAME_MAX + 1] = {};
    gethostname(Host, sizeof Host - 1);
    return Host;
}

class DesktopTest : public TX11Fixture {
protected:
    Atom Intern(const char* AName) { return XInternAtom(FProbe, AName, False); }
};

// Every top-level window, popups too, says which program on which machine it
// belongs to, and that it answers pings as well as close requests.
TEST_F(DesktopTest, EveryWindowNamesItsProgramAndProtocols) {
    auto Framed = Create(201, 100, 100, 200, 120);
    auto Popup = Create(202, 400, 100, 150, 100, false, true);
    SyncBackend();
    for (IWindow* Window : {Framed.get(), Popup.get()}) {
        const ::Window Id = XId(*Window);
        SCOPED_TRACE(Window == Framed.get() ? "framed" : "popup");
        const auto Pid = Property(Id, "_NET_WM_PID", XA_CARDINAL);
        ASSERT_EQ(Pid.size(), 1u);
        EXPECT_EQ(Pid[0], static_cast<unsigned long>(getpid()));

        XTextProperty Machine{};
        ASSERT_TRUE(XGetWMClientMachine(FProbe, Id, &Machine));
        EXPECT_EQ(Machine.encoding, XA_STRING);
        EXPECT_EQ(Machine.format, 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Machine.value), Machine.nitems), HostName());
        XFree(Machine.value);

        Atom* Protocols = nullptr;
        int Count = 0;
        ASSERT_TRUE(XGetWMProtocols(FProbe, Id, &Protocols, &Count));
        const std::vector<Atom> Listed(Protocols, Protocols + Count);
        XFree(Protocols);
        EXPECT_NE(std::find(Listed.begin(), Listed.end(), Intern("WM_DELETE_WINDOW")), Listed.end());
        EXPECT_NE(std::find(Listed.begin(), Listed.end(), Intern("_NET_WM_PING")), Listed.end());
    }
}

// The answer comes from the loop that takes events, and only from it: a ping
// that has reached the program but not its loop stays unanswered. Answers go
// to whoever selects substructure events on the root (the window manager
// redirects; the test only listens).
TEST_F(DesktopTest, PingsAreAnsweredOnTheRootByTheEventLoop) {
    auto Window = Create(211, 150, 150, 200, 120);
    ShowAndWait(*Window, 211);
    const ::Window Id = XId(*Window), Root = DefaultRootWindow(FProbe);
    XSelectInput(FProbe, Root, SubstructureNotifyMask);
    XSync(FProbe, False);

    for (const long Timestamp : {0x5A5A01L, 0x5A5A02L}) {
        SCOPED_TRACE(Timestamp);
        X11Probe::SendPing(FProbe, Id, Timestamp);
        // The ping is in the backend's queue; anything it sent in reply would
        // now be in the probe's.
        SyncBackend();
        XSync(FProbe, False);
        ASSERT_FALSE(X11Probe::TakePingAnswer(FProbe, Timestamp)) << "answered without the event loop";

        std::optional<XClientMessageEvent> Answer;
        bool Closed = false;
        for (const uint64_t Deadline = X11::NowMs() + 5000; !Answer && X11::NowMs() < Deadline;) {
            TEvent Event;
            while (Backend().PollEvent(Event)) Closed |= IsKind(Event, TEventKind::CloseRequest, 211);
            Answer = X11Probe::TakePingAnswer(FProbe, Timestamp);
            if (!Answer) Backend().WaitEvents(20);
        }
        ASSERT_TRUE(Answer) << "the ping was never answered";
        EXPECT_TRUE(Answer->send_event);
        EXPECT_EQ(Answer->window, Root);
        EXPECT_EQ(::Window(Answer->data.l[2]), Id);
        EXPECT_FALSE(Closed) << "a ping became a close request";
    }
}

}  // namespace
}  // namespace X11Test
