// Messages by number: Perform and WindowProc, CM_ENABLEDCHANGED and what a
// control that keeps it to itself gets, and windows for non-visual components.
#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

using Messages::CM_ENABLEDCHANGED;

using MessageTest = ControlsFixture;

// Sends messages to controls and compares three records of the outcome: the control's message log,
// its mouse journal, and the state the window itself reports. One path runs from SetEnabled
// through CM_ENABLEDCHANGED to the window, another from Perform or SendMessageA through WindowProc
// to WndProc. Logs and journals are cleared just before the step under test, so that the counts
// and lines belong to that step.
TEST_F(MessageTest, SetEnabledSendsOneNoticeAndTheDefaultHandlingDisablesTheWindow) {
    auto* C = Add<TProbeControl>(10, 10, 40, 30);
    C->Log.Messages.clear();
    C->SetEnabled(false);
    EXPECT_EQ(C->Log.Count(CM_ENABLEDCHANGED), 1u);
    EXPECT_FALSE(C->Enabled());
    EXPECT_FALSE(Windows::IsWindowEnabled(C->Handle()));
    C->SetEnabled(false);
    EXPECT_EQ(C->Log.Count(CM_ENABLEDCHANGED), 1u) << "no change, no notice";

    // Disabled, it hears nothing from the mouse.
    C->Journal.Clear();
    Windows::Headless::MoveMouseTo(C->Handle(), 5, 5);
    Windows::Headless::Click();
    Windows::ProcessMessages();
    EXPECT_TRUE(C->Journal.Lines.empty());

    C->SetEnabled(true);
    // The log was not cleared in between, so 2 is one notice for disabling plus one for enabling;
    // the repeated SetEnabled(false) added none.
    EXPECT_EQ(C->Log.Count(CM_ENABLEDCHANGED), 2u);
    EXPECT_TRUE(Windows::IsWindowEnabled(C->Handle()));

    // Disabled before it has a window: the window is made disabled.
    auto* Early = new TProbeControl(Form.get());
    Early->SetEnabled(false);
    Early->SetParent(Form.get());
    EXPECT_FALSE(Windows::IsWindowEnabled(Early->Handle()));
}

TEST_F(MessageTest, AControlThatKeepsTheNoticeToItselfKeepsItsWindowAndTheMouse) {
    auto* C = Add<TKeepEnabledControl>(10, 10, 40, 30);
    C->Log.Messages.clear();
    C->SetEnabled(false);
    EXPECT_EQ(C->Log.Count(CM_ENABLEDCHANGED), 1u);
    EXPECT_FALSE(C->Enabled());
    // SetEnabled changes the control's own flag, while the window follows only through the default
    // handling of the notice. Here the two end up apart: Enabled() is false and the window still
    // takes input.
    EXPECT_TRUE(Windows::IsWindowEnabled(C->Handle()));

    C->Journal.Clear();
    Windows::Headless::MoveMouseTo(C->Handle(), 5, 6);
    Windows::Headless::Click();
    Windows::ProcessMessages();
    EXPECT_EQ(C->Journal.Lines, (std::vector<std::string>{"Down L 5,6 [Left]", "Click", "Up L 5,6"}));

    // The same when it was disabled before its window was made.
    auto* Early = new TKeepEnabledControl(Form.get());
    Early->SetEnabled(false);
    Early->SetParent(Form.get());
    EXPECT_TRUE(Windows::IsWindowEnabled(Early->Handle()));
}

TEST_F(MessageTest, PerformGoesThroughWindowProcAndAHookCanPassMessagesOn) {
    auto* C = Add<TProbeControl>(10, 10, 40, 30);
    std::vector<Windows::UINT> Hooked;
    // The old procedure has to be fetched before the hook goes in; fetched afterwards, Old would
    // be the hook and call itself without end.
    Controls::TWndMethod Old = C->WindowProc();
    C->SetWindowProc([&](TMessage& AMessage) {
        Hooked.push_back(AMessage.Msg);
        if (AMessage.Msg == Messages::WM_USER + 1) {
            // Returning without calling Old ends the message here, and Perform hands back this
            // Result.
            AMessage.Result = 42;
            return;
        }
        Old(AMessage);
    });
    EXPECT_EQ(C->Perform(Messages::WM_USER + 1, 0, 0), 42);
    C->Log.Messages.clear();
    C->Perform(Messages::WM_USER + 2, 0, 0);
    EXPECT_EQ(C->Log.Count(Messages::WM_USER + 2), 1u) << "passed on to WndProc";

    // The window's messages take the same way.
    Windows::SendMessageA(C->Handle(), Messages::WM_USER + 3, 0, 0);
    EXPECT_EQ(std::count(Hooked.begin(), Hooked.end(), Messages::WM_USER + 3), 1);
    // The hook holds Hooked and Old by reference and the control outlives this test body, so the
    // hook must come off before they go out of scope.
    C->SetWindowProc(nullptr);
    Hooked.clear();
    C->Perform(Messages::WM_USER + 1, 0, 0);
    EXPECT_TRUE(Hooked.empty());
}

TEST_F(MessageTest, TheCaptionIsTheWindowText) {
    Form->SetCaption("Hello");
    EXPECT_EQ(Windows::GetWindowTextString(Form->Handle()), "Hello");
    EXPECT_EQ(Windows::Headless::WindowInfo(Form->Handle()).Title, "Hello");
    Windows::SetWindowTextA(Form->Handle(), "From the window");
    EXPECT_EQ(Form->Caption(), "From the window");
    EXPECT_EQ(Form->Text(), "From the window");
}

TEST_F(MessageTest, AllocateHWndSendsEveryMessageToItsMethod) {
    std::vector<Windows::UINT> Seen;
    const Windows::HWND Window = Classes::AllocateHWnd([&](TMessage& AMessage) {
        Seen.push_back(AMessage.Msg);
        if (AMessage.Msg == Messages::WM_USER) AMessage.Result = 7;
    });
    ASSERT_NE(Window, 0u);
    EXPECT_TRUE(Seen.empty()) << "nothing of the window's creation";
    EXPECT_EQ(Windows::SendMessageA(Window, Messages::WM_USER, 0, 0), 7);
    Windows::PostMessageA(Window, Messages::WM_USER + 5, 0, 0);
    // A posted message waits in the queue, unlike the sent one, so the loop has to run. The count
    // is 2 because WM_USER came first, and the assertion keeps Seen[1] from reading past the end.
    ASSERT_TRUE(Windows::Headless::PumpUntil([&] { return Seen.size() == 2; }));
    EXPECT_EQ(Seen[1], Messages::WM_USER + 5);

    Classes::DeallocateHWnd(Window);
    EXPECT_FALSE(Windows::IsWindow(Window));
    EXPECT_EQ(Seen.size(), 2u) << "not told of its own destruction";
    Classes::DeallocateHWnd(Window);  // a second time does nothing
}

}  // namespace
}  // namespace ControlsTest
