// Mouse and keyboard: hit testing, capture, enter/leave tracking, double
// clicks and keyboard focus, driven through the headless display.
#include "platform/backend.h"
#include "tests/user/UserHelpers.h"

namespace UserTest {
namespace {

// A top-level window at (100, 100) with two side-by-side children, the first
// holding a nested child:
//
//   Top 200x100 at screen (100, 100)
//   +-- Left   (10, 10) 80x80      screen (110..190, 110..190)
//   |   +-- Inner (20, 20) 20x20   screen (130..150, 130..150)
//   +-- Right (110, 10) 80x80      screen (210..290, 110..190)
class Input : public UserTestBase {
protected:
    void SetUp() override {
        UserTestBase::SetUp();
        Top = MakeTop(100, 100, 200, 100);
        Left = Make(Top, 10, 10, 80, 80);
        Inner = Make(Left, 20, 20, 20, 20);
        Right = Make(Top, 110, 10, 80, 80);
        ProcessMessages();
        Log.Clear();
    }

    // Enter/leave messages since the last call, as (window, message) pairs.
    std::vector<std::pair<HWND, UINT>> Tracking() {
        ProcessMessages();
        auto Result = Log.Of({CM_MOUSEENTER, CM_MOUSELEAVE});
        Log.Clear();
        return Result;
    }

    HWND Top = 0, Left = 0, Inner = 0, Right = 0;
};

TEST_F(Input, MouseMessagesGoToTheDeepestWindowInClientCoordinates) {
    Headless::MoveMouse(135, 137);
    ProcessMessages();
    auto Moves = Log.For(Inner, WM_MOUSEMOVE);
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(Moves[0].LParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(Moves[0].LParam), 7);
    POINT P;
    GetCursorPos(&P);
    EXPECT_EQ(P.x, 135);
    EXPECT_EQ(P.y, 137);

    Headless::Press(Headless::RightButton);
    ProcessMessages();
    auto Down = Log.For(Inner, WM_RBUTTONDOWN);
    ASSERT_EQ(Down.size(), 1u);
    EXPECT_EQ(Down[0].WParam, MK_RBUTTON);
    EXPECT_TRUE(GetKeyState(VK_RBUTTON) < 0);
    Headless::Release(Headless::RightButton);
    ProcessMessages();
    EXPECT_EQ(Log.For(Inner, WM_RBUTTONUP).at(0).WParam, 0u);
    EXPECT_FALSE(GetKeyState(VK_RBUTTON) < 0);
}

TEST_F(Input, DisabledWindowsGetNoMouseInput) {
    EnableWindow(Left, FALSE);
    Headless::MoveMouse(135, 135);  // over Inner, whose parent is disabled
    Headless::Click();
    Headless::MoveMouse(115, 115);  // over Left itself
    Headless::Click();
    ProcessMessages();
    for (HWND H : {Top, Left, Inner})
        for (UINT M : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) EXPECT_EQ(Log.Count(H, M), 0u) << H << " " << M;
    EnableWindow(Left, TRUE);
    Headless::MoveMouse(116, 116);
    ProcessMessages();
    EXPECT_EQ(Log.Count(Left, WM_MOUSEMOVE), 1u);
}

TEST_F(Input, ReleaseReachesThePressedWindowWherePointerIs) {
    struct TCase {
        const char* Name;
        int ReleaseX, ReleaseY;
    };
    const TCase Cases[] = {
        {"inside", 120, 120},
        {"on a sibling", 250, 150},
        {"outside the top-level window", 10, 10},
    };
    for (const TCase& C : Cases) {
        Headless::AdvanceClock(10000);
        Headless::MoveMouse(120, 120);
        Headless::Press();
        ProcessMessages();
        EXPECT_EQ(GetCapture(), Left) << C.Name;
        Log.Clear();
        Headless::MoveMouse(C.ReleaseX, C.ReleaseY);
        Headless::Release();
        ProcessMessages();
        auto Up = Log.For(Left, WM_LBUTTONUP);
        ASSERT_EQ(Up.size(), 1u) << C.Name;
        EXPECT_EQ(GET_X_LPARAM(Up[0].LParam), C.ReleaseX - 110) << C.Name;
        EXPECT_EQ(GET_Y_LPARAM(Up[0].LParam), C.ReleaseY - 110) << C.Name;
        EXPECT_EQ(Log.For(Left, WM_MOUSEMOVE).size(), 1u) << C.Name;  // moves while pressed go there too
        EXPECT_EQ(Log.Count(Right, WM_LBUTTONUP), 0u) << C.Name;
        EXPECT_EQ(GetCapture(), 0u) << C.Name;
    }
}

TEST_F(Input, ExplicitCaptureOutlivesTheButton) {
    Log.Hook = [&](HWND H, TMessage& M) {
        if (M.Msg == WM_LBUTTONDOWN) SetCapture(H);
        return false;
    };
    Headless::MoveMouse(250, 150);
    Headless::Press();
    Headless::Release();
    Headless::MoveMouse(120, 120);  // over Left, but Right holds the capture
    ProcessMessages();
    EXPECT_EQ(GetCapture(), Right);
    EXPECT_EQ(Log.Count(Left, WM_MOUSEMOVE), 0u);
    EXPECT_EQ(Log.For(Right, WM_MOUSEMOVE).size(), 2u);
    ReleaseCapture();
    EXPECT_EQ(Log.Count(Right, WM_CAPTURECHANGED), 1u);
    Headless::MoveMouse(121, 121);
    ProcessMessages();
    EXPECT_EQ(Log.Count(Left, WM_MOUSEMOVE), 1u);
}

TEST_F(Input, EnterAndLeaveFollowThePointer) {
    using TSeen = std::vector<std::pair<HWND, UINT>>;
    Headless::MoveMouse(115, 115);
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSEENTER}}));
    Headless::MoveMouse(116, 116);
    EXPECT_EQ(Tracking(), TSeen());
    Headless::MoveMouse(135, 135);  // into the nested child
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSELEAVE}, {Inner, CM_MOUSEENTER}}));
    Headless::MoveMouse(250, 150);  // to the sibling
    EXPECT_EQ(Tracking(), TSeen({{Inner, CM_MOUSELEAVE}, {Right, CM_MOUSEENTER}}));
    Headless::MoveMouse(205, 150);  // the top-level window itself, between them
    EXPECT_EQ(Tracking(), TSeen({{Right, CM_MOUSELEAVE}, {Top, CM_MOUSEENTER}}));
    Headless::MoveMouse(50, 50);  // off the window: the display says the pointer left
    EXPECT_EQ(Tracking(), TSeen({{Top, CM_MOUSELEAVE}}));
    Headless::MoveMouse(250, 150);
    EXPECT_EQ(Tracking(), TSeen({{Right, CM_MOUSEENTER}}));
    Headless::LeavePointer();
    EXPECT_EQ(Tracking(), TSeen({{Right, CM_MOUSELEAVE}}));
}

TEST_F(Input, EnterAndLeaveWhenTheTrackedWindowChanges) {
    using TSeen = std::vector<std::pair<HWND, UINT>>;
    Headless::MoveMouse(135, 135);
    EXPECT_EQ(Tracking(), TSeen({{Inner, CM_MOUSEENTER}}));

    ShowWindow(Inner, SW_HIDE);  // hidden: leave at once, the window beneath is entered
    EXPECT_EQ(Tracking(), TSeen({{Inner, CM_MOUSELEAVE}, {Left, CM_MOUSEENTER}}));
    ShowWindow(Inner, SW_SHOW);
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSELEAVE}, {Inner, CM_MOUSEENTER}}));

    EnableWindow(Inner, FALSE);  // disabled: it gets no mouse input, so it is left; nothing is entered
    EXPECT_EQ(Tracking(), TSeen({{Inner, CM_MOUSELEAVE}}));
    EnableWindow(Inner, TRUE);
    EXPECT_EQ(Tracking(), TSeen({{Inner, CM_MOUSEENTER}}));

    DestroyWindow(Inner);  // destroyed: no message to it; the window beneath is entered
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSEENTER}}));

    // While a button is down only the pressed window can be tracked.
    Headless::Press();
    EXPECT_EQ(Tracking(), TSeen());
    Headless::MoveMouse(250, 150);
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSELEAVE}}));
    Headless::MoveMouse(120, 120);
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSEENTER}}));
    Headless::MoveMouse(250, 150);
    Headless::Release();  // released over Right: tracked again from the next pointer event on
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSELEAVE}}));
    Headless::MoveMouse(251, 150);
    EXPECT_EQ(Tracking(), TSeen({{Right, CM_MOUSEENTER}}));
}

TEST_F(Input, AGrabByAPopupTakesThePointerAway) {
    using TSeen = std::vector<std::pair<HWND, UINT>>;
    Headless::MoveMouse(115, 115);
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSEENTER}}));
    HWND Popup = Make(0, 400, 100, 50, 50, WS_POPUP | WS_VISIBLE);
    ProcessMessages();
    EXPECT_EQ(GetActiveWindow(), Top);  // popups never take the focus
    // The display sends it the pointer; the capture makes the window layer deliver it there.
    CurrentBackend()->Screen().GrabInput(Popup);
    SetCapture(Popup);
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSELEAVE}}));
    Headless::MoveMouse(120, 120);  // over Left, but the popup has the grab
    ProcessMessages();
    auto Moves = Log.For(Popup, WM_MOUSEMOVE);
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(Moves[0].LParam), -280);
    EXPECT_EQ(Log.Count(Left, WM_MOUSEMOVE), 0u);
    Log.Clear();
    ReleaseCapture();
    CurrentBackend()->Screen().UngrabInput();
    EXPECT_EQ(Tracking(), TSeen({{Left, CM_MOUSEENTER}}));
}

TEST_F(Input, DoubleClicksNeedTheSameButtonWindowTimeAndPlace) {
    SetDoubleClickTime(300);
    SetDoubleClickDistance(4);
    struct TCase {
        const char* Name;
        int Button2;
        int X2, Y2;
        uint64_t Delay;
        UINT Expected;
    };
    const TCase Cases[] = {
        {"at once", 1, 120, 120, 0, WM_LBUTTONDBLCLK},
        {"at the time limit", 1, 120, 120, 300, WM_LBUTTONDBLCLK},
        {"too late", 1, 120, 120, 301, WM_LBUTTONDOWN},
        {"at the distance limit", 1, 124, 116, 0, WM_LBUTTONDBLCLK},
        {"too far", 1, 125, 120, 0, WM_LBUTTONDOWN},
        {"right button twice", 3, 120, 120, 0, WM_RBUTTONDBLCLK},
        {"other button", 2, 120, 120, 0, WM_MBUTTONDOWN},
        {"other window", 1, 135, 135, 0, WM_LBUTTONDOWN},
    };
    for (const TCase& C : Cases) {
        Headless::AdvanceClock(10000);
        int First = C.Button2 == 3 ? 3 : 1;
        Headless::MoveMouse(120, 120);
        Headless::Click(First);
        Headless::AdvanceClock(C.Delay);
        Headless::MoveMouse(C.X2, C.Y2);
        ProcessMessages();
        Log.Clear();
        Headless::Click(C.Button2);
        ProcessMessages();
        auto Presses = Log.Of({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                               WM_MBUTTONDBLCLK});
        ASSERT_EQ(Presses.size(), 1u) << C.Name;
        EXPECT_EQ(Presses[0].second, C.Expected) << C.Name;
    }
    // A third quick press starts over.
    Headless::AdvanceClock(10000);
    Headless::MoveMouse(120, 120);
    ProcessMessages();
    Log.Clear();
    Headless::Click();
    Headless::Click();
    Headless::Click();
    ProcessMessages();
    std::vector<std::pair<HWND, UINT>> Expected = {
        {Left, WM_LBUTTONDOWN}, {Left, WM_LBUTTONDBLCLK}, {Left, WM_LBUTTONDOWN}};
    EXPECT_EQ(Log.Of({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), Expected);
}

TEST_F(Input, KeysGoToTheFocusWindow) {
    EXPECT_EQ(GetActiveWindow(), Top);
    EXPECT_EQ(GetFocus(), Top);  // the display focused the window when it was shown
    EXPECT_EQ(SetFocus(Inner), Top);
    EXPECT_EQ(Log.For(Top, WM_KILLFOCUS).at(0).WParam, WPARAM(Inner));
    EXPECT_EQ(Log.For(Inner, WM_SETFOCUS).at(0).WParam, WPARAM(Top));
    Log.Clear();
    Headless::KeyDown(VK_SHIFT);
    Headless::Key(VK_RETURN, '\r');
    Headless::KeyUp(VK_SHIFT);
    Headless::KeyDown(VK_MENU);
    Headless::Key('F', 'f');
    Headless::KeyUp(VK_MENU);
    ProcessMessages();
    std::vector<std::pair<HWND, UINT>> Expected = {
        {Inner, WM_KEYDOWN},    {Inner, WM_KEYDOWN},    {Inner, WM_CHAR},     {Inner, WM_KEYUP},
        {Inner, WM_KEYUP},      {Inner, WM_SYSKEYDOWN}, {Inner, WM_SYSKEYDOWN}, {Inner, WM_SYSCHAR},
        {Inner, WM_SYSKEYUP},   {Inner, WM_SYSKEYUP}};
    EXPECT_EQ(Log.Of({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}), Expected);
    EXPECT_EQ(Log.For(Inner, WM_KEYDOWN).at(1).WParam, VK_RETURN);
    EXPECT_TRUE(Log.For(Inner, WM_SYSKEYDOWN).at(1).LParam & (LPARAM(1) << 29));

    // Disabled and message-only windows cannot take the focus.
    EnableWindow(Right, FALSE);
    EXPECT_EQ(SetFocus(Right), 0u);
    EXPECT_EQ(GetFocus(), Inner);

    // Losing and regaining activation keeps the focus window.
    HWND Other = MakeTop(400, 400, 50, 50);
    EXPECT_EQ(GetActiveWindow(), Other);
    EXPECT_EQ(GetFocus(), Other);
    DestroyWindow(Other);
    ProcessMessages();
    EXPECT_EQ(GetActiveWindow(), Top);
    EXPECT_EQ(GetFocus(), Inner);

    // The focus window destroyed: it hears WM_KILLFOCUS first and the focus is gone.
    Log.Clear();
    DestroyWindow(Inner);
    EXPECT_EQ(Log.Of({WM_KILLFOCUS, WM_DESTROY}).front(), std::make_pair(Inner, WM_KILLFOCUS));
    EXPECT_EQ(GetFocus(), 0u);
}

}  // namespace
}  // namespace UserTest
