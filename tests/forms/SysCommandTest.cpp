// System commands of the default window procedure on a form: keyboard move
// and size (the headless display has no mode of its own, so our loop runs),
// and commands that must do nothing.
#include "FormsFixture.h"

namespace FormsTest {
namespace {

using Messages::SC_MOVE;
using Messages::SC_SIZE;

// Keys typed once the loop has started: a request from the queue, which only
// a loop that serves requests runs.
void TypeDuringTheLoop(std::vector<unsigned> AKeys) {
    // The keys are captured by value because this function returns before the request runs.
    Windows::PostToMainThread([AKeys] {
        for (unsigned K : AKeys) Headless::Key(K);
    });
}

class SysCommandTest : public FormsFixture {
protected:
    // The close query handler only counts and leaves its bool alone, so it never refuses a close.
    void SetUp() override {
        FormsFixture::SetUp();
        Form = NewForm(100, 100, 200, 150);
        Form->SetOnCloseQuery([this](System::TObject*, bool&) { ++Queries; });
        Form->Show();
        Windows::ProcessMessages();
    }
    // The call is synchronous: for SC_MOVE and SC_SIZE it returns only after the loop has ended.
    // Whatever is to end the loop must therefore be queued or on a timer before this is called, or
    // the test hangs.
    Windows::LRESULT Command(Windows::WPARAM ACommand) {
        return Windows::SendMessageA(Form->Handle(), Messages::WM_SYSCOMMAND, ACommand, 0);
    }
    TTrackedForm* Form = nullptr;
    int Queries = 0;
};

// ThenEnter(VK_LEFT, 20) gives twenty Lefts and one Enter, 21 keys in all.
std::vector<unsigned> ThenEnter(unsigned AKey, int ACount) {
    std::vector<unsigned> Keys(size_t(ACount), AKey);
    Keys.push_back(Messages::VK_RETURN);
    return Keys;
}

struct TMoveSizeCase {
    const char* Name;
    Windows::WPARAM Command;
    std::vector<unsigned> Keys;
    Windows::RECT Expected;  // left, top, right, bottom
};

class KeyboardMoveSize : public SysCommandTest, public ::testing::WithParamInterface<TMoveSizeCase> {};

TEST_P(KeyboardMoveSize, OurLoopMovesAndSizes) {
    const TMoveSizeCase& C = GetParam();
    TypeDuringTheLoop(C.Keys);
    Command(C.Command);
    // The bounds are read before any messages are processed, so the window must be in place as
    // soon as the command returns.
    const Windows::RECT R = Bounds(Form);
    EXPECT_EQ(R.left, C.Expected.left);
    EXPECT_EQ(R.top, C.Expected.top);
    EXPECT_EQ(R.right, C.Expected.right);
    EXPECT_EQ(R.bottom, C.Expected.bottom);
    // The form and the display follow.
    Windows::ProcessMessages();
    EXPECT_EQ(Form->BoundsRect().left, C.Expected.left);
    EXPECT_EQ(Form->Width(), C.Expected.right - C.Expected.left);
    EXPECT_EQ(Headless::WindowInfo(Form->Handle()).Left, C.Expected.left);
    EXPECT_EQ(Headless::WindowInfo(Form->Handle()).Height, C.Expected.bottom - C.Expected.top);
}

using namespace Messages;
// The form starts as {100, 100, 300, 250} and each arrow key counts 10 pixels: three Rights move
// left to 130 and right to 330. Under SC_SIZE the same keys move only the right and bottom edges.
// SC_MOVE | 2 checks that the low four bits of the command are ignored. In Minimum, twenty Lefts
// would take the width from 200 to 0, but it stops at 32.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMoveSize,
    ::testing::Values(
        TMoveSizeCase{"MoveRight", SC_MOVE, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN}, {130, 100, 330, 250}},
        TMoveSizeCase{"MoveLeftUp", SC_MOVE | 2, {VK_LEFT, VK_UP, VK_UP, VK_RETURN}, {90, 80, 290, 230}},
        TMoveSizeCase{"EscapePutsBack", SC_MOVE, {VK_RIGHT, VK_DOWN, VK_ESCAPE}, {100, 100, 300, 250}},
        TMoveSizeCase{"OtherKeysDoNothing", SC_MOVE, {'A', VK_F1, VK_RIGHT, VK_RETURN}, {110, 100, 310, 250}},
        TMoveSizeCase{"Grow", SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {100, 100, 330, 260}},
        TMoveSizeCase{"Shrink", SC_SIZE, {VK_LEFT, VK_UP, VK_RETURN}, {100, 100, 290, 240}},
        TMoveSizeCase{"SizeEscape", SC_SIZE, {VK_RIGHT, VK_DOWN, VK_ESCAPE}, {100, 100, 300, 250}},
        TMoveSizeCase{"Minimum", SC_SIZE, ThenEnter(VK_LEFT, 20), {100, 100, 132, 250}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(SysCommandTest, AClickEndsTheLoopLikeEnter) {
    Windows::SetCapture(Form->Handle());
    Windows::PostToMainThread([this] {
        // Our capture is gone before the loop starts.
        EXPECT_EQ(Windows::GetCapture(), 0u);
        Headless::Key(VK_RIGHT);
        Headless::MoveMouseTo(Form->Handle(), 20, 20);
        Headless::Click();
    });
    Command(SC_MOVE);
    // Only the key's step of 10 counts; moving the pointer to the click adds nothing.
    EXPECT_EQ(Bounds(Form).left, 110);
}

TEST_F(SysCommandTest, TheLoopServesTimersAndPostedMessages) {
    // A timer on a window of its own types the keys: only a loop that serves
    // timers gets them.
    int Ticks = 0;
    // Declared before the window is created because the handler captures it by reference and reads
    // the handle when a message arrives.
    Windows::HWND Timer = 0;
    Windows::TCreateParams P;
    P.WndParent = Windows::HWND_MESSAGE;
    Timer = Windows::CreateWindowExA(P, [&](Messages::TMessage& M) {
        // The first tick is only counted. The second stops the timer, so Ticks stays at 2, and
        // then types the keys that move the form and end the loop.
        if (M.Msg == WM_TIMER && ++Ticks == 2) {
            Windows::KillTimer(Timer, 1);
            Headless::Key(VK_DOWN);
            Headless::Key(VK_RETURN);
        }
        if (M.Msg == WM_APP) Windows::SetTimer(Timer, 1, 10);
    });
    ASSERT_NE(Timer, 0u);
    // Posted, not sent, so that the timer is started from inside the loop. If the loop dropped
    // posted messages, no tick would come and the command would not return.
    Windows::PostMessageA(Timer, WM_APP, 0, 0);
    Command(SC_MOVE);
    EXPECT_EQ(Ticks, 2);
    EXPECT_EQ(Bounds(Form).top, 110);
    // The handler refers to locals of this test, so its window must go before they do.
    Windows::DestroyWindow(Timer);
}

TEST_F(SysCommandTest, AnotherWindowGoingDoesNotEndTheLoop) {
    TTrackedForm* Other = NewForm(400, 400, 100, 100);
    Other->Show();
    bool OtherGone = false;
    Other->Gone = &OtherGone;
    // The keys follow the deletion, so the form reaches 110 only if the loop is still running
    // after the other window has gone.
    Windows::PostToMainThread([&] {
        delete Other;
        Headless::Key(VK_RIGHT);
        Headless::Key(VK_RETURN);
    });
    Command(SC_MOVE);
    EXPECT_TRUE(OtherGone);
    EXPECT_EQ(Bounds(Form).left, 110);
}

TEST_F(SysCommandTest, TheWindowGoingEndsTheLoop) {
    bool Gone = false;
    Form->Gone = &Gone;
    TypeDuringTheLoop({VK_RIGHT});
    // No Enter or Escape is queued: the loop has to notice by itself that its window is gone. Form
    // is dangling after the command, so only the flag is checked.
    Windows::PostToMainThread([this] { Form->Release(); });
    Command(SC_SIZE);
    EXPECT_TRUE(Gone);
}

TEST_F(SysCommandTest, AQuitEndsTheLoopAndReachesTheLoopOutside) {
    // The key is there from the start; the quit comes later, from a timer.
    Headless::Key(VK_RIGHT);
    Windows::TCreateParams P;
    P.WndParent = Windows::HWND_MESSAGE;
    const Windows::HWND Timer = Windows::CreateWindowExA(P, [](Messages::TMessage& M) {
        if (M.Msg == WM_TIMER) Windows::PostQuitMessage(3);
    });
    Windows::SetTimer(Timer, 1, 10);
    Command(SC_MOVE);
    Windows::DestroyWindow(Timer);
    // The step made before the quit stays; it is not undone as with Escape.
    EXPECT_EQ(Bounds(Form).left, 110);
    int Code = 0;
    // ProcessMessages returns false and hands over the exit code 3, so the inner loop must have
    // passed the quit on and not swallowed it.
    EXPECT_FALSE(Windows::ProcessMessages(&Code));
    EXPECT_EQ(Code, 3);
}

TEST_F(SysCommandTest, MinimizedAndMaximizedWindowsAreNotMovedOrSized) {
    for (Forms::TWindowState State : {Forms::wsMinimized, Forms::wsMaximized}) {
        Form->SetWindowState(State);
        // Taken after the state change, since that may itself alter the bounds.
        const Windows::RECT Before = Bounds(Form);
        Command(SC_MOVE);  // returns at once: no loop to end
        Command(SC_SIZE);
        EXPECT_EQ(Bounds(Form).left, Before.left);
        EXPECT_EQ(Bounds(Form).right, Before.right);
        EXPECT_EQ(Form->WindowState(), State);
    }
}

TEST_F(SysCommandTest, OtherCommandsDoNothing) {
    const Windows::RECT Before = Bounds(Form);
    for (Windows::WPARAM C : {SC_NEXTWINDOW, SC_PREVWINDOW, SC_VSCROLL, SC_HSCROLL, SC_MOUSEMENU, SC_KEYMENU,
                              SC_ARRANGE, SC_TASKLIST, SC_SCREENSAVE, SC_HOTKEY, SC_DEFAULT, SC_MONITORPOWER,
                              SC_CONTEXTHELP, Windows::WPARAM(0x1230), Windows::WPARAM(0)}) {
        EXPECT_EQ(Command(C), 0) << std::hex << C;
    }
    // Lets anything a command might have posted take effect before the checks.
    Windows::ProcessMessages();
    EXPECT_EQ(Queries, 0);
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
    EXPECT_EQ(Bounds(Form).left, Before.left);
    EXPECT_EQ(Bounds(Form).bottom, Before.bottom);
    EXPECT_TRUE(Headless::WindowInfo(Form->Handle()).Visible);
}

// The order matters: SC_RESTORE is sent to a minimized form that was maximized before, and it goes
// straight to normal. SC_CLOSE asks the close query once and then hides the form without
// destroying it, so Form can still be read.
TEST_F(SysCommandTest, StateCommandsGoThroughTheForm) {
    Command(SC_MAXIMIZE);
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);
    Command(SC_MINIMIZE);
    EXPECT_EQ(Form->WindowState(), Forms::wsMinimized);
    Command(SC_RESTORE);
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
    Command(SC_CLOSE);
    EXPECT_EQ(Queries, 1);
    EXPECT_FALSE(Form->Visible());
}

}  // namespace
}  // namespace FormsTest
