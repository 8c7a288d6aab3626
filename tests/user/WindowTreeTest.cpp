// Window handles, creation and destruction, bounds and their messages.
#include <climits>

#include "tests/user/UserHelpers.h"

namespace UserTest {
namespace {

// Drives the window layer through create, move, restack, reparent and destroy calls on a headless
// display, and checks both the state that results and the messages that were sent on the way.
// Windows come from Make, whose handlers all append to the fixture's single Log, so the order can
// be compared across windows. Tests clear that log after their setup where only the step under
// test should count. Where a test has to act or answer from inside a handler, it sets Log.Hook.
// Headless::WindowInfo shows what reached the display side.
class WindowTree : public UserTestBase {};

// Runs every call in the table with three kinds of bad handle: zero, a destroyed window, and a
// live device context. Each call must give its own failure value and also set the last error.
TEST_F(WindowTree, ZeroStaleAndForeignHandlesFailWithInvalidHandle) {
    HWND Stale = Make(0, 0, 0, 10, 10);
    ASSERT_TRUE(DestroyWindow(Stale));
    HDC Foreign = CreateCompatibleDC(0);  // a live handle of another kind
    RECT R;
    POINT P{0, 0};
    using TCall = std::function<bool(HWND)>;
    // Zero is meaningful for some calls (all windows, the thread's queue, no focus): those are skipped for it.
    const std::vector<std::pair<const char*, TCall>> Calls = {
        {"DestroyWindow", [](HWND H) { return DestroyWindow(H) == FALSE; }},
        {"ShowWindow", [](HWND H) { return ShowWindow(H, SW_SHOW) == FALSE; }},
        {"SetWindowPos", [](HWND H) { return SetWindowPos(H, 0, 1, 1, 5, 5, SWP_NOZORDER) == FALSE; }},
        {"GetWindowRect", [&](HWND H) { return GetWindowRect(H, &R) == FALSE; }},
        {"GetClientRect", [&](HWND H) { return GetClientRect(H, &R) == FALSE; }},
        {"ClientToScreen", [&](HWND H) { return ClientToScreen(H, &P) == FALSE; }},
        {"SendMessageA", [](HWND H) { return SendMessageA(H, WM_USER, 0, 0) == 0; }},
        {"PostMessageA", [](HWND H) { return PostMessageA(H, WM_USER, 0, 0) == FALSE; }},
        {"GetDC", [](HWND H) { return GetDC(H) == 0; }},
        {"InvalidateRect", [](HWND H) { return InvalidateRect(H, nullptr, TRUE) == FALSE; }},
        {"EnableWindow", [](HWND H) { return EnableWindow(H, FALSE) == FALSE; }},
        {"SetWindowTextA", [](HWND H) { return SetWindowTextA(H, "x") == FALSE; }},
        {"SetFocus", [](HWND H) { return SetFocus(H) == 0; }},
        {"SetCapture", [](HWND H) { return SetCapture(H) == 0; }},
        {"SetTimer", [](HWND H) { return SetTimer(H, 1, 10) == 0; }},
        {"SetParent", [](HWND H) { return SetParent(H, 0) == 0; }},
        {"GetWindowLongPtrA", [](HWND H) { return GetWindowLongPtrA(H, GWL_STYLE) == 0; }},
    };
    for (HWND H : {HWND(0), Stale, HWND(Foreign)}) {
        for (const auto& [Name, Call] : Calls) {
            std::string N = Name;
            if (H == 0 && (N == "PostMessageA" || N == "InvalidateRect" || N == "SetFocus")) continue;
            // The call before this one left ERROR_INVALID_HANDLE behind. Without the reset, a call
            // that fails but sets no error would still pass.
            SetLastError(ERROR_SUCCESS);
            EXPECT_TRUE(Call(H)) << Name << " with " << std::hex << H;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << Name << " with " << std::hex << H;
        }
        EXPECT_FALSE(IsWindow(H));
    }
    // Deleted only after the loop, so that it is tested as a live handle of the wrong kind and not
    // as a second stale one.
    DeleteDC(Foreign);
}

// The same P is used throughout, and each step removes the previous cause of failure before it
// adds the next, so each error code belongs to one cause.
TEST_F(WindowTree, CreationFailsCleanly) {
    HWND Top = Make(0, 0, 0, 10, 10);
    HWND Gone = Make(Top, 0, 0, 5, 5);
    DestroyWindow(Gone);
    TCreateParams P;
    P.WndParent = Gone;
    EXPECT_EQ(CreateWindowExA(P, Log.Handler()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    P.WndParent = 0;
    // A child style without a parent is refused, and with a different code from the dead parent
    // above.
    P.Style = WS_CHILD;
    EXPECT_EQ(CreateWindowExA(P, Log.Handler()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    P.Style = 0;
    EXPECT_EQ(CreateWindowExA(P, TWndMethod()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // WM_CREATE answered with -1: the window is destroyed again and no handle is returned.
    Log.Hook = [](HWND, TMessage& M) {
        // Everything but WM_CREATE goes on to the default handling, so only the answer to
        // WM_CREATE can refuse the window.
        if (M.Msg != WM_CREATE) return false;
        M.Result = -1;
        return true;
    };
    // Needed so that the front entry below belongs to the refused window and not to Top or Gone.
    Log.Clear();
    P.WndParent = Top;
    P.Style = WS_CHILD;
    EXPECT_EQ(CreateWindowExA(P, Log.Handler()), 0u);
    ASSERT_FALSE(Log.Entries.empty());
    // The call returned 0, so the log is the only place to learn which handle the window had while
    // it existed.
    HWND Refused = Log.Entries.front().Window;
    EXPECT_FALSE(IsWindow(Refused));
    EXPECT_EQ(Log.Entries.back().Msg, WM_NCDESTROY);
    // Gone was destroyed earlier and the refused window must have been unlinked, which leaves Top
    // without children.
    EXPECT_EQ(GetWindow(Top, GW_CHILD), 0u);
}

TEST_F(WindowTree, CreationSendsCreateSizeMoveThenShow) {
    HWND Top = Make(0, 5, 6, 200, 100);
    Log.Clear();
    HWND Child = Make(Top, 10, 20, 30, 40);
    // Of keeps only the listed kinds, so other messages may come in between without breaking the
    // comparison.
    auto Seen = Log.Of({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW});
    std::vector<std::pair<HWND, UINT>> Expected = {
        {Child, WM_NCCREATE}, {Child, WM_CREATE}, {Child, WM_SIZE}, {Child, WM_MOVE}, {Child, WM_SHOWWINDOW}};
    EXPECT_EQ(Seen, Expected);
    auto Size = Log.For(Child, WM_SIZE).at(0);
    EXPECT_EQ(Size.WParam, SIZE_RESTORED);
    EXPECT_EQ(Size.LParam, MAKELPARAM(30, 40));
    // WM_MOVE carries the place in the parent's client area: (10, 20), although Top itself sits at
    // (5, 6) on the screen.
    EXPECT_EQ(Log.For(Child, WM_MOVE).at(0).LParam, MAKELPARAM(10, 20));
    EXPECT_EQ(GetParent(Child), Top);
    EXPECT_EQ(GetParent(Top), 0u);
    EXPECT_EQ(GetAncestor(Child, GA_ROOT), Top);
    // The handle a handler learns from WM_NCCREATE is the one CreateWindowExA returns.
    EXPECT_EQ(Log.Entries.front().Window, Child);
}

// A window gets both of its messages before the next one gets any, and it goes only after all its
// descendants. Here A11 goes before A1, then A2, then A. A1 precedes its later sibling A2.
TEST_F(WindowTree, DestroyReachesOnlyTheSubtreeChildrenFirst) {
    HWND Top = Make(0, 0, 0, 200, 200);
    HWND A = Make(Top, 0, 0, 100, 100);
    HWND A1 = Make(A, 0, 0, 50, 50);
    HWND A2 = Make(A, 50, 0, 50, 50);
    HWND A11 = Make(A1, 0, 0, 10, 10);
    HWND B = Make(Top, 100, 0, 100, 100);
    Log.Clear();
    ASSERT_TRUE(DestroyWindow(A));
    std::vector<std::pair<HWND, UINT>> Expected = {
        {A11, WM_DESTROY}, {A11, WM_NCDESTROY}, {A1, WM_DESTROY}, {A1, WM_NCDESTROY},
        {A2, WM_DESTROY},  {A2, WM_NCDESTROY},  {A, WM_DESTROY},  {A, WM_NCDESTROY}};
    EXPECT_EQ(Log.Of({WM_DESTROY, WM_NCDESTROY}), Expected);
    for (HWND H : {A, A1, A2, A11}) EXPECT_FALSE(IsWindow(H));
    EXPECT_TRUE(IsWindow(Top));
    EXPECT_TRUE(IsWindow(B));
    // B is now both the first and the last child, so A was taken out of the sibling chain and B
    // was left in it.
    EXPECT_EQ(GetWindow(Top, GW_CHILD), B);
    EXPECT_EQ(GetWindow(B, GW_HWNDNEXT), 0u);
}

// The hook destroys windows from inside their own destruction. The calls must succeed, and each
// window must still get its messages only once.
TEST_F(WindowTree, HandlesStayValidDuringDestroyAndReentryIsHarmless) {
    HWND Top = Make(0, 0, 0, 100, 100);
    HWND Child = Make(Top, 0, 0, 10, 10);
    std::vector<BOOL> AliveInDestroy;
    Log.Hook = [&](HWND H, TMessage& M) {
        if (M.Msg == WM_DESTROY || M.Msg == WM_NCDESTROY) {
            // The handle must still count as a window even in WM_NCDESTROY, because handlers use
            // it up to that last message.
            AliveInDestroy.push_back(IsWindow(H));
            EXPECT_TRUE(DestroyWindow(H));  // again, from inside: nothing more happens
            EXPECT_TRUE(DestroyWindow(Top));
        }
        return false;
    };
    ASSERT_TRUE(DestroyWindow(Child));
    // The child's handler asked for its parent to go as well: that happens once
    // the child's own destruction is over, never twice for the child.
    EXPECT_EQ(AliveInDestroy, std::vector<BOOL>({TRUE, TRUE, TRUE, TRUE}));
    EXPECT_FALSE(IsWindow(Child));
    EXPECT_EQ(Log.Count(Child, WM_DESTROY), 1u);
    EXPECT_EQ(Log.Count(Child, WM_NCDESTROY), 1u);
    EXPECT_FALSE(IsWindow(Top));
    EXPECT_EQ(Log.Count(Top, WM_NCDESTROY), 1u);
}

// The cases build on each other: each starts from the bounds the one before left, and the first
// from (10, 10) at 50x50. Reordering them changes the expected counts.
TEST_F(WindowTree, SetWindowPosSendsMoveAndSizeForWhatChanged) {
    HWND Top = Make(0, 0, 0, 300, 300);
    HWND Child = Make(Top, 10, 10, 50, 50);
    struct TCase {
        int X, Y, W, H;
        UINT Flags;
        size_t Moves, Sizes;
        RECT Expected;  // in the parent's client coordinates
    };
    // A flag makes its pair of arguments ignored: the third case passes 0, 0 with SWP_NOMOVE and
    // stays at (20, 30). The fifth repeats the current bounds and sends nothing. In the last,
    // width -5 becomes 0, so the right edge equals the left, 1.
    const TCase Cases[] = {
        {20, 30, 50, 50, SWP_NOZORDER, 1, 0, {20, 30, 70, 80}},
        {20, 30, 60, 70, SWP_NOZORDER, 0, 1, {20, 30, 80, 100}},
        {0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE, 0, 1, {20, 30, 30, 40}},
        {5, 5, 99, 99, SWP_NOZORDER | SWP_NOSIZE, 1, 0, {5, 5, 15, 15}},
        {5, 5, 10, 10, SWP_NOZORDER, 0, 0, {5, 5, 15, 15}},
        {1, 2, -5, 3, SWP_NOZORDER, 1, 1, {1, 2, 1, 5}},
    };
    for (const TCase& C : Cases) {
        Log.Clear();
        ASSERT_TRUE(SetWindowPos(Child, 0, C.X, C.Y, C.W, C.H, C.Flags));
        EXPECT_EQ(Log.Count(Child, WM_MOVE), C.Moves) << C.X << "," << C.Y << " " << C.W << "x" << C.H;
        EXPECT_EQ(Log.Count(Child, WM_SIZE), C.Sizes) << C.X << "," << C.Y << " " << C.W << "x" << C.H;
        POINT P{0, 0};
        // Mapping the child's own origin into Top gives its place in the parent's client
        // coordinates, which is what Expected is written in.
        MapWindowPoints(Child, Top, &P, 1);
        RECT R;
        GetClientRect(Child, &R);
        EXPECT_EQ(P.x, C.Expected.left);
        EXPECT_EQ(P.y, C.Expected.top);
        EXPECT_EQ(R.right, C.Expected.right - C.Expected.left);
        EXPECT_EQ(R.bottom, C.Expected.bottom - C.Expected.top);
        if (C.Sizes) {
            auto S = Log.For(Child, WM_SIZE).back();
            EXPECT_EQ(S.WParam, SIZE_RESTORED);
            // The message must carry the size in effect, not the one asked for: 0 and 3 after the
            // request for -5 by 3.
            EXPECT_EQ(S.LParam, MAKELPARAM(R.right, R.bottom));
        }
    }
}

TEST_F(WindowTree, CoordinatesMapThroughParentsToTheScreen) {
    HWND Top = Make(0, 100, 50, 300, 300);
    HWND Child = Make(Top, 10, 20, 100, 100);
    HWND Grand = Make(Child, -5, 7, 10, 10);
    RECT R;
    ASSERT_TRUE(GetWindowRect(Grand, &R));
    // The offsets add up along the parents: 100 + 10 - 5 = 105 across and 50 + 20 + 7 = 77 down.
    EXPECT_EQ(R.left, 105);
    EXPECT_EQ(R.top, 77);
    EXPECT_EQ(R.right, 115);
    EXPECT_EQ(R.bottom, 87);
    POINT P{1, 2};
    ASSERT_TRUE(ClientToScreen(Grand, &P));
    EXPECT_EQ(P.x, 106);
    EXPECT_EQ(P.y, 79);
    // P is still the screen point (106, 79). Child's origin is at (110, 70), which gives -4 and 9,
    // so a point outside the window maps to a negative value and is not an error.
    ASSERT_TRUE(ScreenToClient(Child, &P));
    EXPECT_EQ(P.x, -4);
    EXPECT_EQ(P.y, 9);
    EXPECT_EQ(WindowFromPoint(POINT{112, 80}), Grand);
    // The part of Grand outside its parent is not there to hit.
    EXPECT_EQ(WindowFromPoint(POINT{106, 79}), Top);
    EXPECT_EQ(WindowFromPoint(POINT{150, 100}), Child);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), 0u);
    // Hiding Child takes Grand out of hit testing as well, though nothing hid Grand itself, so the
    // point falls through to Top.
    ShowWindow(Child, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{112, 80}), Top);
}

TEST_F(WindowTree, ZOrderAndReparenting) {
    HWND Top = Make(0, 0, 0, 100, 100);
    HWND A = Make(Top, 0, 0, 10, 10);
    HWND B = Make(Top, 0, 0, 10, 10);
    HWND C = Make(Top, 0, 0, 10, 10);
    // Walks the siblings from GW_CHILD along GW_HWNDNEXT, which lists them from front to back.
    auto Order = [&] {
        std::vector<HWND> O;
        for (HWND H = GetWindow(Top, GW_CHILD); H; H = GetWindow(H, GW_HWNDNEXT)) O.push_back(H);
        return O;
    };
    EXPECT_EQ(Order(), std::vector<HWND>({C, B, A}));  // topmost first
    SetWindowPos(A, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Order(), std::vector<HWND>({A, C, B}));
    SetWindowPos(A, B, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // directly below B
    EXPECT_EQ(Order(), std::vector<HWND>({C, B, A}));
    // All three cover the same square, so the hit shows that the pointer follows the same order as
    // the list.
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), C);
    SetWindowPos(C, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Order(), std::vector<HWND>({B, A, C}));

    // SetParent returns the parent the window had before.
    EXPECT_EQ(SetParent(A, B), Top);
    EXPECT_EQ(GetParent(A), B);
    EXPECT_TRUE(IsChild(Top, A));
    // B is A's parent by now, so this would close a loop. The 0 alone does not prove failure,
    // since moving a top-level window also returns 0, so the error code is checked too.
    EXPECT_EQ(SetParent(B, A), 0u);  // under its own child
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetParent(A, 0), B);  // becomes top-level with a display window
    EXPECT_TRUE(Headless::WindowInfo(A).Exists);
    EXPECT_NE(GetDC(A), 0u);
    // This 0 is a success: A was top-level and had no parent. As a child again, it gives up its
    // display window.
    EXPECT_EQ(SetParent(A, Top), 0u);
    EXPECT_FALSE(Headless::WindowInfo(A).Exists);
}

TEST_F(WindowTree, TextAndStyles) {
    HWND Top = Make(0, 0, 0, 100, 100, WS_VISIBLE | WS_OVERLAPPEDWINDOW, "First");
    EXPECT_EQ(GetWindowTextString(Top), "First");
    EXPECT_EQ(Headless::WindowInfo(Top).Title, "First");
    EXPECT_FALSE(Headless::WindowInfo(Top).Borderless);
    ASSERT_TRUE(SetWindowTextA(Top, "Second title"));
    EXPECT_EQ(Headless::WindowInfo(Top).Title, "Second title");
    // Room for six characters and the terminator. The text is cut to fit, and the returned 6
    // leaves the terminator out, while the length calls below still report the full 12.
    char Buffer[7];
    EXPECT_EQ(GetWindowTextA(Top, Buffer, sizeof Buffer), 6);
    EXPECT_STREQ(Buffer, "Second");
    EXPECT_EQ(GetWindowTextLengthA(Top), 12);
    EXPECT_EQ(SendMessageA(Top, WM_GETTEXTLENGTH, 0, 0), 12);

    LONG_PTR Style = GetWindowLongPtrA(Top, GWL_STYLE);
    EXPECT_TRUE(Style & WS_VISIBLE);
    EXPECT_TRUE(Style & WS_CAPTION);
    // The new style has neither a caption nor WS_VISIBLE. The missing caption reaches the display,
    // but the window stays visible.
    SetWindowLongPtrA(Top, GWL_STYLE, WS_POPUP);
    EXPECT_TRUE(Headless::WindowInfo(Top).Borderless);
    EXPECT_TRUE(GetWindowLongPtrA(Top, GWL_STYLE) & WS_VISIBLE);  // state bits are not styles to set
    SetWindowLongPtrA(Top, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrA(Top, GWLP_USERDATA), 1234);

    HWND Menu = Make(0, 0, 0, 10, 10, WS_POPUP);
    EXPECT_TRUE(Headless::WindowInfo(Menu).Popup);
}


// Places and sizes at the ends of int: kept to the 16 bits window messages carry
// (WM_MOVE and WM_SIZE pack them so), so that what the window layer adds up from
// them (clips, invalidation, screen positions) stays in range, and the window
// reports the place it was given.
TEST_F(WindowTree, ExtremePlacesAndSizesAreKeptToWhatMessagesCarry) {
    struct TCase {
        int X, Y, Width, Height;
        RECT Expected;  // on the screen, the parent being at (0, 0)
    };
    // Place and size are limited separately, and their sum is not: INT_MAX becomes 32767, and with
    // a width of 100 the right edge is 32867, beyond 16 bits.
    const TCase Cases[] = {
        {INT_MIN, INT_MIN, 10, 10, {-32768, -32768, -32758, -32758}},
        {INT_MAX, 5, 100, 100, {32767, 5, 32867, 105}},
        {100, 100, INT_MAX, INT_MAX, {100, 100, 100 + 32767, 100 + 32767}},
        {-40000, 40000, 50, 60, {-32768, 32767, -32718, 32827}},
        {-20, -30, 40, 50, {-20, -30, 20, 20}},
    };
    HWND Top = MakeTop(0, 0, 300, 300, WS_VISIBLE | WS_POPUP);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.X << "," << C.Y << " " << C.Width << "x" << C.Height);
        // Creating a window at the bounds and moving an existing one there must limit them alike.
        for (bool Moved : {false, true}) {
            HWND Child = Moved ? Make(Top, 1, 1, 1, 1) : Make(Top, C.X, C.Y, C.Width, C.Height);
            ASSERT_NE(Child, 0u);
            if (Moved) {
                ASSERT_TRUE(MoveWindow(Child, C.X, C.Y, C.Width, C.Height, TRUE));
            }
            // Makes the layer compute invalid areas and paint with the extreme bounds before they
            // are read back.
            InvalidateRect(Child, nullptr, TRUE);
            ProcessMessages();
            RECT R;
            ASSERT_TRUE(GetWindowRect(Child, &R));
            EXPECT_EQ(R.left, C.Expected.left);
            EXPECT_EQ(R.top, C.Expected.top);
            EXPECT_EQ(R.right, C.Expected.right);
            EXPECT_EQ(R.bottom, C.Expected.bottom);
            const std::vector<TEntry> Moves = Log.For(Child, WM_MOVE);
            ASSERT_FALSE(Moves.empty());
            // GET_X_LPARAM keeps the sign of the 16-bit half, so -32768 comes back negative. The
            // last WM_MOVE is taken because a moved child also logged one for its first place.
            EXPECT_EQ(GET_X_LPARAM(Moves.back().LParam), C.Expected.left);
            EXPECT_EQ(GET_Y_LPARAM(Moves.back().LParam), C.Expected.top);
            DestroyWindow(Child);
        }
    }
}

}  // namespace
}  // namespace UserTest
