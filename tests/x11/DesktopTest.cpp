// What a window manager reads from our windows and asks of them: who owns a
// window (_NET_WM_PID, WM_CLIENT_MACHINE), whether the program still takes
// events (_NET_WM_PING), and when the user last did something in it
// (_NET_WM_USER_TIME).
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

    // _NET_WM_USER_TIME as a 32-bit server time; nullopt when the window has none.
    std::optional<unsigned long> UserTime(::Window AWindow) {
        const auto Values = Property(AWindow, "_NET_WM_USER_TIME", XA_CARDINAL);
        if (Values.size() != 1) return std::nullopt;
        return Values[0] & 0xFFFFFFFFul;
    }

    // The server's time now: the timestamp of a property change of our own.
    unsigned long ServerTime() {
        if (!FClock) {
            XSetWindowAttributes Attributes{};
            Attributes.event_mask = PropertyChangeMask;
            FClock = XCreateWindow(FProbe, DefaultRootWindow(FProbe), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                   CWEventMask, &Attributes);
        }
        const Atom Tick = Intern("TOVREN_TEST_CLOCK");
        XChangeProperty(FProbe, FClock, Tick, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent Event;
        XWindowEvent(FProbe, FClock, PropertyChangeMask, &Event);
        return Event.xproperty.time & 0xFFFFFFFFul;
    }

    void TearDown() override {
        if (FClock) XDestroyWindow(FProbe, FClock);
        TX11Fixture::TearDown();
    }

    ::Window FClock = 0;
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

// Presses stamp the window with their server time; a window shown afterwards
// carries the latest, and one shown before any input carries none (0 would
// ask the window manager not to focus it).
struct TInputCase {
    const char* Name;
    const char* Command;  // xdotool, on a window at 100,100 with the focus
};

void PrintTo(const TInputCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class UserTimeTest : public DesktopTest, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(UserTimeTest, PressesStampTheWindowAndLaterWindows) {
    auto First = Create(221, 100, 100, 240, 160);
    ShowAndWait(*First, 221);
    const ::Window FirstId = XId(*First);
    SyncBackend();
    EXPECT_FALSE(UserTime(FirstId)) << "a window shown before any input has a user time";
    XSetInputFocus(FProbe, FirstId, RevertToParent, CurrentTime);
    XFlush(FProbe);
    ASSERT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::Focus, 221) && E.Pressed; }));

    const unsigned long Before = ServerTime();
    ASSERT_EQ(Shell(GetParam().Command), 0);
    ASSERT_TRUE(WaitUntil(Backend(), [&] { return UserTime(FirstId).has_value(); })) << "no user time after a press";
    const unsigned long After = ServerTime();
    const unsigned long Stamp = *UserTime(FirstId);
    EXPECT_GE(Stamp, Before);
    EXPECT_LE(Stamp, After);

    auto Second = Create(222, 500, 100, 200, 120);
    ShowAndWait(*Second, 222);
    SyncBackend();
    EXPECT_EQ(UserTime(XId(*Second)), Stamp);
}

INSTANTIATE_TEST_SUITE_P(Presses, UserTimeTest,
                         ::testing::Values(TInputCase{"Key", "xdotool key a"},
                                           TInputCase{"Button", "xdotool mousemove 200 180 click 1"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace X11Test
