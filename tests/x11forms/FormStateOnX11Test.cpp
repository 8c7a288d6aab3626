// Window state, keyboard move and size, and closing, with a real window
// manager: run under tools/with-xvfb.sh (Xvfb with openbox), driven by xdotool.
// What the server and the window manager did is read back through a
// connection of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

namespace {

using X11Probe::Pump;
using X11Probe::TProbe;

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

// Runs xdotool from the main thread's queue: after SendMessage has started the
// keyboard mode (the window manager's, which returns at once, or our own loop,
// which serves the queue while it runs).
void TypeOnceStarted(const std::string& AKeys) {
    Windows::PostToMainThread([AKeys] { Shell("xdotool key --delay 40 " + AKeys); });
}

class FormStateOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        ASSERT_NE(Probe.Dpy(), nullptr);
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        // Keep the pointer off the form: crossing events are not what these tests are about.
        XWarpPointer(Probe.Dpy(), 0, Probe.Root(), 0, 0, 0, 0, 1270, 1010);
        XSync(Probe.Dpy(), False);
        Title = "TovrenFormState-" + std::to_string(getpid()) + "-" + std::to_string(++Serial);
        Forms::Application->CreateForm(Form);
        Form->SetCaption(Title);
        Form->SetBounds(200, 150, 300, 200);
    }

    void TearDown() override {
        Forms::Application->DestroyComponents();
        Windows::ShutdownWindowLayer();
    }

    // Shows the form and waits until the window manager has it (drawn its
    // frame, where it draws frames) and gives it the focus; with no window
    // manager, until the form has taken the focus itself.
    void ShowManaged() {
        Form->Show();
        ASSERT_TRUE(Pump([&] { return (XWindow = Probe.FindByTitle(Title)) != 0; })) << "the form never appeared";
        const bool Frames = Probe.WindowManager().Supports("_NET_FRAME_EXTENTS");
        ASSERT_TRUE(Pump([&] {
            return (!Frames || Probe.Longs(XWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4) &&
                   Windows::GetActiveWindow() == Form->Handle();
        })) << "the window manager never took the form";
        Original = Probe.ClientRect(XWindow);
    }

    // Application->Run, ended by a timer after 20 s should nothing else end it
    // (the test then fails instead of hanging). True when the timer ended it.
    bool RunTimesOut() {
        bool TimedOut = false;
        Windows::TCreateParams Params;
        Params.WndParent = Windows::HWND_MESSAGE;
        const Windows::HWND Watchdog = Windows::CreateWindowExA(Params, [&](Messages::TMessage& M) {
            if (M.Msg != Messages::WM_TIMER) return;
            TimedOut = true;
            Forms::Application->Terminate();
        });
        Windows::SetTimer(Watchdog, 1, 20000);
        Forms::Application->Run();
        Windows::DestroyWindow(Watchdog);
        return TimedOut;
    }

    Windows::LRESULT Command(Windows::WPARAM ACommand) {
        return Windows::SendMessageA(Form->Handle(), Messages::WM_SYSCOMMAND, ACommand, 0);
    }

    static inline int Serial = 0;
    TProbe Probe;
    std::string Title;
    Forms::TForm* Form = nullptr;
    ::Window XWindow = 0;
    Windows::RECT Original{};
};

TEST_F(FormStateOnX11, MinimizedIsIconicAndRestoreMapsItAgain) {
    ShowManaged();
    Form->SetWindowState(Forms::wsMinimized);
    EXPECT_TRUE(Pump([&] { return Probe.WmState(XWindow) == IconicState; })) << "WM_STATE never became iconic";
    EXPECT_TRUE(Pump([&] { return Windows::IsIconic(Form->Handle()) != 0; }));
    EXPECT_EQ(Form->WindowState(), Forms::wsMinimized);

    Form->SetWindowState(Forms::wsNormal);
    EXPECT_TRUE(Pump([&] {
        XWindowAttributes A{};
        XGetWindowAttributes(Probe.Dpy(), XWindow, &A);
        return Probe.WmState(XWindow) == NormalState && A.map_state == IsViewable;
    }));
    // The window manager's reports come late (the iconic one may even arrive
    // after the restore was asked for); the form ends up with what it last said.
    EXPECT_TRUE(Pump([&] { return Form->WindowState() == Forms::wsNormal && !Windows::IsIconic(Form->Handle()); }));
}

TEST_F(FormStateOnX11, MaximizedFillsTheWorkAreaAndRestoreGoesBack) {
    ShowManaged();
    const X11Probe::TWindowManager Wm = Probe.WindowManager();
    if (Wm.Running && !Wm.Supports("_NET_FRAME_EXTENTS"))
        GTEST_SKIP() << Wm.Lacks("a window manager that says how wide its frames are (_NET_FRAME_EXTENTS)");
    const std::vector<long> Work = Probe.WorkArea();
    ASSERT_EQ(Work.size(), 4u) << "the window manager publishes no work area";
    Form->SetWindowState(Forms::wsMaximized);
    // The frame (client plus the window manager's extents; none without one) covers the work area.
    auto Fills = [&] {
        const std::vector<long> E =
            Wm.Running ? Probe.Longs(XWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL) : std::vector<long>(4, 0);
        if (E.size() != 4) return false;
        const Windows::RECT C = Probe.ClientRect(XWindow);
        return C.left - E[0] == Work[0] && C.top - E[2] == Work[1] && C.right + E[1] == Work[0] + Work[2] &&
               C.bottom + E[3] == Work[1] + Work[3];
    };
    EXPECT_TRUE(Pump(Fills)) << "the maximized window does not fill the work area";
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);
    EXPECT_TRUE(Pump([&] { return Form->Width() == Probe.ClientRect(XWindow).right - Probe.ClientRect(XWindow).left; }));

    Form->SetWindowState(Forms::wsNormal);
    EXPECT_TRUE(Pump([&] {
        const Windows::RECT C = Probe.ClientRect(XWindow);
        return C.right - C.left == 300 && C.bottom - C.top == 200 && C.left == Original.left && C.top == Original.top;
    })) << "restoring did not bring back the old bounds";
    EXPECT_TRUE(Pump([&] { return Form->Width() == 300 && Form->Left() == Original.left; }));
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
}

TEST_F(FormStateOnX11, KeyboardMoveMovesRightAndEnds) {
    ShowManaged();
    TypeOnceStarted("Right Right Right Return");
    Command(Messages::SC_MOVE);
    EXPECT_TRUE(Pump([&] { return Probe.KeyboardFree() && Form->Left() > Original.left; }))
        << "the form did not move right (left " << Form->Left() << ", was " << Original.left << ")";
    EXPECT_TRUE(Pump([&] { return Probe.ClientRect(XWindow).left == Form->Left(); }));
    EXPECT_EQ(Form->Width(), 300);
    EXPECT_EQ(Form->Top(), Original.top);
}

TEST_F(FormStateOnX11, KeyboardMoveEscapePutsItBack) {
    ShowManaged();
    TypeOnceStarted("Right Right Right Escape");
    Command(Messages::SC_MOVE);
    EXPECT_TRUE(Pump([&] {
        return Probe.KeyboardFree() && Form->Left() == Original.left && Probe.ClientRect(XWindow).left == Original.left;
    })) << "the form did not go back (left " << Form->Left() << ", was " << Original.left << ")";
    EXPECT_EQ(Form->Top(), Original.top);
}

TEST_F(FormStateOnX11, KeyboardMoveOfAWindowWithoutTheFocus) {
    ShowManaged();
    auto* Other = new Forms::TForm(Forms::Application);
    Other->SetCaption(Title + "-other");
    Other->SetBounds(700, 500, 200, 150);
    Other->Show();
    ASSERT_TRUE(Pump([&] { return Windows::GetActiveWindow() == Other->Handle(); }));
    TypeOnceStarted("Right Right Right Return");
    Command(Messages::SC_MOVE);
    EXPECT_TRUE(Pump([&] { return Probe.KeyboardFree() && Form->Left() > Original.left; }))
        << "the form did not move right (left " << Form->Left() << ", was " << Original.left << ")";
    EXPECT_EQ(Other->Left(), 700);
}

TEST_F(FormStateOnX11, KeyboardSizeGrows) {
    ShowManaged();
    // In openbox's mode the first arrow picks the edge and the next ones move it.
    TypeOnceStarted("Right Right Right Return");
    Command(Messages::SC_SIZE);
    EXPECT_TRUE(Pump([&] { return Probe.KeyboardFree() && Form->Width() > 300; }))
        << "the form did not grow (width " << Form->Width() << ")";
    EXPECT_TRUE(Pump([&] {
        const Windows::RECT C = Probe.ClientRect(XWindow);
        return C.right - C.left == Form->Width();
    }));
    EXPECT_EQ(Form->Left(), Original.left);
}

TEST_F(FormStateOnX11, ClosingTheMainFormThroughTheWindowManagerEndsRun) {
    X11_NEEDS_WM(Probe.Dpy(), "_NET_CLOSE_WINDOW", "a window manager that closes windows on request (_NET_CLOSE_WINDOW)");
    ShowManaged();
    ASSERT_EQ(Forms::Application->MainForm(), Form);
    int Closes = 0;
    Form->SetOnClose([&](System::TObject*, Forms::TCloseAction&) { ++Closes; });
    const ::Window Target = XWindow;
    TProbe* P = &Probe;
    Windows::PostToMainThread([P, Target] { P->AskToClose(Target); });
    EXPECT_FALSE(RunTimesOut());
    EXPECT_TRUE(Forms::Application->Terminated());
    EXPECT_EQ(Closes, 1);
}

// The window manager's ping is answered by the main loop: not while the loop
// is not running, soon once it runs, and the form hears nothing of it.
TEST_F(FormStateOnX11, PingsAreAnsweredByTheMainLoopAndNotSeenByTheForm) {
    ShowManaged();
    int Closes = 0;
    Form->SetOnClose([&](System::TObject*, Forms::TCloseAction&) { ++Closes; });
    XSelectInput(Probe.Dpy(), Probe.Root(), SubstructureNotifyMask);
    constexpr long Timestamp = 0x7E57;
    X11Probe::SendPing(Probe.Dpy(), XWindow, Timestamp);
    XSync(Probe.Dpy(), False);
    EXPECT_FALSE(X11Probe::TakePingAnswer(Probe.Dpy(), Timestamp)) << "answered while the loop did not run";
    std::optional<XClientMessageEvent> Answer;
    EXPECT_TRUE(Pump([&] { return (Answer = X11Probe::TakePingAnswer(Probe.Dpy(), Timestamp)).has_value(); }));
    ASSERT_TRUE(Answer);
    EXPECT_EQ(Answer->window, Probe.Root());
    EXPECT_EQ(Closes, 0);
    EXPECT_TRUE(Form->Visible());
}

// The form is painted before the window manager maps it, so the server showing
// it adds no message of its own: the idle handler that waits for the first
// frame on the screen runs again because that frame is a message.
TEST_F(FormStateOnX11, IdleSeesTheFirstFrameOnTheScreen) {
    unsigned Frames = 0;
    Forms::Application->SetOnIdle([&](System::TObject*, bool&) {
        Frames = Windows::GetWindowFramesShown(Form->Handle());
        if (Frames > 0) Forms::Application->Terminate();
    });
    EXPECT_FALSE(RunTimesOut());
    Forms::Application->SetOnIdle(nullptr);
    EXPECT_GT(Frames, 0u);
}

}  // namespace
