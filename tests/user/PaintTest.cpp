// Window DCs, update areas and WM_PAINT, and what the display gets to show.
#include <atomic>
#include <thread>

#include "tests/user/UserHelpers.h"

namespace UserTest {
namespace {

// Windows are built on the headless display, drawn into through window DCs or marked with
// InvalidateRect, and ProcessMessages then delivers pending WM_PAINT messages and presents what
// was drawn. Results are read back in two ways: pixels through Headless::ReadPixel or Snapshot, in
// the top-level window's client coordinates, and messages through Log. Several tests clear Log
// once their windows exist, so that messages from setup are not counted. A Log.Hook handler plays
// the window's own painting code, and returning true keeps the message from the default procedure.
class Painting : public UserTestBase {};

// Each has one full channel and two empty ones, so a swap of red and blue on the way to the
// display would fail the comparisons.
const COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255);

TEST_F(Painting, ChildDCIsClippedToItselfAndEveryParent) {
    HWND Top = MakeTop(0, 0, 100, 100);
    // Parent is never filled, yet its pixels are expected to be blue below: child windows share
    // the top-level window's buffer and show what is already there.
    Fill(Top, Blue);
    HWND Parent = Make(Top, 10, 10, 50, 50);
    // In Top's coordinates Parent covers 10 to 59, while Child starts at 10 + 30 = 40 and would
    // run to 79. Only 40 to 59 may turn red, and the cases below probe both sides of those edges.
    HWND Child = Make(Parent, 30, 30, 40, 40);  // reaches past its parent's right and bottom edges
    ProcessMessages();
    Fill(Child, Red);  // the whole client rectangle, and beyond it:
    // Relative to Child, so it spans 20 to 139 in Top. Without clipping at Child's left and top
    // edges, (39, 45) and (45, 39) would turn red.
    RECT Wide{-20, -20, 100, 100};
    Fill(Child, Red, &Wide);
    ProcessMessages();
    struct TCase {
        int X, Y;
        COLORREF Expected;
    };
    const TCase Cases[] = {
        {40, 40, Red},   {59, 59, Red},    // the child's part inside its parent
        {60, 60, Blue},  {79, 79, Blue},   // the child's part outside its parent
        {39, 45, Blue},  {45, 39, Blue},   // left of and above the child, inside the parent
        {5, 5, Blue},    {99, 99, Blue},   // elsewhere in the top-level window
    };
    for (const TCase& C : Cases) EXPECT_EQ(Headless::ReadPixel(Top, C.X, C.Y), C.Expected) << C.X << "," << C.Y;
}

TEST_F(Painting, HiddenWindowsDrawNothingAndOpenDCsFollowTheirWindow) {
    HWND Top = MakeTop(0, 0, 100, 100);
    Fill(Top, Blue);
    HWND Child = Make(Top, 0, 0, 10, 10);
    // Taken at the child's first position and held across the move and the hide, so its origin and
    // visibility have to be those of the moment of drawing.
    HDC DC = GetDC(Child);
    ASSERT_NE(DC, 0u);
    HBRUSH Brush = CreateSolidBrush(Red);
    RECT R{0, 0, 10, 10};

    SetWindowPos(Child, 0, 50, 60, 10, 10, SWP_NOZORDER);
    // The same client rectangle now lands at (50, 60) to (59, 69) in Top. A DC that kept its old
    // origin would have turned (5, 5) red instead.
    FillRect(DC, &R, Brush);
    ShowWindow(Child, SW_HIDE);
    // Covers (50, 60), where red is expected afterwards, so a DC that still drew while hidden
    // would be caught. It also shows that hiding leaves the pixels alone.
    RECT Half{0, 0, 5, 5};
    HBRUSH GreenBrush = CreateSolidBrush(Green);
    FillRect(DC, &Half, GreenBrush);  // hidden: nothing
    ProcessMessages();
    EXPECT_EQ(Headless::ReadPixel(Top, 50, 60), Red);
    EXPECT_EQ(Headless::ReadPixel(Top, 59, 69), Red);
    EXPECT_EQ(Headless::ReadPixel(Top, 5, 5), Blue);
    EXPECT_EQ(Headless::ReadPixel(Top, 60, 70), Blue);

    ReleaseDC(Child, DC);
    EXPECT_EQ(ReleaseDC(Child, DC), 0);  // only once
    DeleteObject(Brush);
    DeleteObject(GreenBrush);
}

TEST_F(Painting, ResizingTheTopLevelKeepsOpenDCsWorking) {
    HWND Top = MakeTop(0, 0, 40, 40);
    HDC DC = GetDC(Top);
    ASSERT_NE(DC, 0u);
    SetWindowPos(Top, 0, 0, 0, 120, 80, SWP_NOZORDER | SWP_NOMOVE);
    HBRUSH Brush = CreateSolidBrush(Green);
    // Lies wholly outside the old 40x40 area, so the fill shows up only if the DC opened before
    // the resize reaches the enlarged buffer.
    RECT R{100, 70, 120, 80};
    FillRect(DC, &R, Brush);
    ProcessMessages();
    EXPECT_EQ(Headless::Snapshot(Top).Width, 120);
    EXPECT_EQ(Headless::ReadPixel(Top, 110, 75), Green);
    DeleteObject(Brush);
    ReleaseDC(Top, DC);
}

TEST_F(Painting, MessageOnlyWindowsHaveNoDC) {
    HWND M = Make(HWND_MESSAGE, 0, 0, 10, 10);
    ASSERT_NE(M, 0u);
    // Resets the error so that the code checked below can only come from GetDC.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetDC(M), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DC_NOT_FOUND);
}

TEST_F(Painting, InvalidateGivesOneWMPaintParentsFirst) {
    HWND Top = MakeTop(0, 0, 100, 100);
    HWND A = Make(Top, 0, 0, 50, 50);
    // B sits at 10 to 19 inside A, within the 20x20 area invalidated below, so it has to paint as
    // well, after its parent. Beside lies clear of that area.
    HWND B = Make(A, 10, 10, 10, 10);
    HWND Beside = Make(Top, 60, 60, 10, 10);
    ProcessMessages();
    Log.Clear();
    RECT R{0, 0, 20, 20};
    InvalidateRect(A, &R, TRUE);
    InvalidateRect(A, &R, TRUE);  // twice: still one paint each
    ProcessMessages();
    std::vector<std::pair<HWND, UINT>> Expected = {{A, WM_PAINT}, {B, WM_PAINT}};
    EXPECT_EQ(Log.Of({WM_PAINT}), Expected);
    EXPECT_EQ(Log.Count(Beside, WM_PAINT), 0u);
    Log.Clear();
    // No hook is set, so the default procedure handled both paints. Silence here means that it
    // also emptied the update areas.
    ProcessMessages();
    EXPECT_TRUE(Log.Of({WM_PAINT}).empty());

    // A hidden window keeps its update area and paints when shown.
    ShowWindow(B, SW_HIDE);
    // Settles whatever the hide itself caused, so that the counts below concern only B's own
    // invalidation.
    ProcessMessages();
    Log.Clear();
    InvalidateRect(B, nullptr, FALSE);
    ProcessMessages();
    EXPECT_EQ(Log.Count(B, WM_PAINT), 0u);
    ShowWindow(B, SW_SHOW);
    ProcessMessages();
    EXPECT_EQ(Log.Count(B, WM_PAINT), 1u);
}

TEST_F(Painting, BeginPaintClipsToTheUpdateAreaAndErasesFirst) {
    HWND Top = MakeTop(0, 0, 50, 50);
    Fill(Top, Blue);
    std::vector<RECT> Painted;
    std::vector<BOOL> Erase;
    Log.Hook = [&](HWND H, TMessage& M) {
        if (H != Top || M.Msg != WM_PAINT) return false;
        PAINTSTRUCT PS;
        // BeginPaint sends WM_ERASEBKGND while this handler is still running, so the hook is
        // entered again and passes that message to the default procedure at the check above.
        HDC DC = BeginPaint(H, &PS);
        Painted.push_back(PS.rcPaint);
        Erase.push_back(PS.fErase);
        // Deliberately the whole client area: blue at (25, 25) and (15, 35) then proves that the
        // DC was clipped to the update area, 10 to 19 across and 10 to 29 down.
        RECT All{0, 0, 50, 50};
        HBRUSH Brush = CreateSolidBrush(Red);
        FillRect(DC, &All, Brush);
        DeleteObject(Brush);
        EndPaint(H, &PS);
        return true;
    };
    Log.Clear();
    RECT R{10, 10, 20, 30};
    InvalidateRect(Top, &R, TRUE);
    ProcessMessages();
    ASSERT_EQ(Painted.size(), 1u);
    EXPECT_EQ(Painted[0].left, 10);
    EXPECT_EQ(Painted[0].bottom, 30);
    EXPECT_EQ(Erase[0], TRUE);  // WM_ERASEBKGND left to DefWindowProcA erases nothing
    EXPECT_EQ(Log.Count(Top, WM_ERASEBKGND), 1u);
    EXPECT_EQ(Headless::ReadPixel(Top, 15, 25), Red);
    EXPECT_EQ(Headless::ReadPixel(Top, 25, 25), Blue);
    EXPECT_EQ(Headless::ReadPixel(Top, 15, 35), Blue);
}

TEST_F(Painting, AHandlerThatNeverValidatesCannotSpin) {
    HWND Top = MakeTop(0, 0, 50, 50);
    Log.Hook = [&](HWND, TMessage& M) { return M.Msg == WM_PAINT; };  // no BeginPaint, no DefWindowProcA
    Log.Clear();
    InvalidateRect(Top, nullptr, FALSE);
    ProcessMessages();
    // The second call would deliver another WM_PAINT if the ignored area were still pending. It is
    // dropped once the message has been handled.
    ProcessMessages();
    EXPECT_EQ(Log.Count(Top, WM_PAINT), 1u);

    // One that invalidates itself from its paint gets one paint per ProcessMessages call.
    Log.Hook = [&](HWND H, TMessage& M) {
        // Leaves a new update area behind during the paint. It waits for the next ProcessMessages
        // call, so the counts go 1, then 2, and each call returns.
        if (M.Msg == WM_PAINT) InvalidateRect(H, nullptr, FALSE);
        return M.Msg == WM_PAINT;
    };
    Log.Clear();
    InvalidateRect(Top, nullptr, FALSE);
    ProcessMessages();
    EXPECT_EQ(Log.Count(Top, WM_PAINT), 1u);
    ProcessMessages();
    EXPECT_EQ(Log.Count(Top, WM_PAINT), 2u);
    // The last paint left an update area pending. With the hook gone, a later WM_PAINT reaches the
    // default procedure, which can validate it.
    Log.Hook = nullptr;
}

TEST_F(Painting, UpdateWindowPaintsAtOnce) {
    HWND Top = MakeTop(0, 0, 50, 50);
    Log.Clear();
    UpdateWindow(Top);
    EXPECT_EQ(Log.Count(Top, WM_PAINT), 0u);  // nothing to paint
    InvalidateRect(Top, nullptr, FALSE);
    RECT U;
    // TRUE means that an area is pending. The FALSE argument keeps the query from erasing the
    // background.
    EXPECT_TRUE(GetUpdateRect(Top, &U, FALSE));
    // No loop runs between here and the count: UpdateWindow calls the window procedure directly
    // instead of waiting for the queue.
    UpdateWindow(Top);
    EXPECT_EQ(Log.Count(Top, WM_PAINT), 1u);
    EXPECT_FALSE(GetUpdateRect(Top, &U, FALSE));
}

TEST_F(Painting, DisplayShowsExactlyTheBackBufferAfterAFlush) {
    // Width and height are odd and differ, so a wrong row stride or swapped dimensions would
    // displace pixels.
    HWND Top = MakeTop(0, 0, 37, 23);
    HDC DC = GetDC(Top);
    // Red tells the column and green the row: the largest values, 36 * 7 = 252 and 22 * 11 = 242,
    // fit in a byte, so no two pixels share a colour. Pixel (5, 3) gets RGB(35, 33, 6).
    for (int Y = 0; Y < 23; ++Y)
        for (int X = 0; X < 37; ++X) SetPixel(DC, X, Y, RGB(BYTE(X * 7), BYTE(Y * 11), BYTE(X ^ Y)));
    size_t Before = Headless::WindowInfo(Top).PresentCount;
    ProcessMessages();
    EXPECT_GT(Headless::WindowInfo(Top).PresentCount, Before);
    Headless::TSnapshot S = Headless::Snapshot(Top);
    ASSERT_EQ(S.Width, 37);
    ASSERT_EQ(S.Height, 23);
    // Compares with what the DC reads back rather than with the formula, so it checks the copy
    // from buffer to display.
    for (int Y = 0; Y < 23; ++Y)
        for (int X = 0; X < 37; ++X) ASSERT_EQ(S.Color(X, Y), GetPixel(DC, X, Y)) << X << "," << Y;
    ReleaseDC(Top, DC);
    // Columns run from 0 to 36, so 37 is the first one outside.
    EXPECT_EQ(Headless::ReadPixel(Top, 37, 0), CLR_INVALID);
}

TEST_F(Painting, ExposeShowsTheBufferAgain) {
    HWND Top = MakeTop(0, 0, 20, 20);
    Fill(Top, Green);
    ProcessMessages();
    size_t Before = Headless::WindowInfo(Top).PresentCount;
    ProcessMessages();
    EXPECT_EQ(Headless::WindowInfo(Top).PresentCount, Before);  // nothing new to show
    // Nothing is drawn and nothing is invalidated, so the one extra present can only come from the
    // display's request.
    Headless::RequestExpose(Top, RECT{0, 0, 5, 5});
    ProcessMessages();
    EXPECT_EQ(Headless::WindowInfo(Top).PresentCount, Before + 1);
}

// The display showing a window's first frame is a message, so that a loop waiting
// for messages wakes for it; later frames are not.
TEST_F(Painting, TheFirstFrameShownIsPostedToTheWindowOnce) {
    // WS_VISIBLE is missing, so the window starts hidden and its fill must not count as a shown
    // frame.
    HWND Hidden = Make(0, 0, 0, 30, 20, WS_OVERLAPPEDWINDOW);
    Fill(Hidden, Green);
    ProcessMessages();
    EXPECT_EQ(GetWindowFramesShown(Hidden), 0u);
    EXPECT_EQ(Log.Count(Hidden, WM_FRAMESHOWN), 0u);

    ShowWindow(Hidden, SW_SHOW);
    // Drawn before the loop runs, so that showing and filling go out as one frame, as the count of
    // 1 requires.
    Fill(Hidden, Blue);
    ProcessMessages();
    EXPECT_EQ(GetWindowFramesShown(Hidden), 1u);
    EXPECT_EQ(Log.Count(Hidden, WM_FRAMESHOWN), 1u);

    Fill(Hidden, Red);
    ProcessMessages();
    EXPECT_EQ(GetWindowFramesShown(Hidden), 2u);
    EXPECT_EQ(Log.Count(Hidden, WM_FRAMESHOWN), 1u);
}

// A worker draws through a window DC while the main loop presents.
TEST_F(Painting, WorkerThreadDrawsWhileTheLoopPresents) {
    HWND Top = MakeTop(0, 0, 64, 64);
    HWND Child = Make(Top, 8, 8, 48, 48);
    ProcessMessages();
    constexpr int Frames = 200;
    std::atomic<int> Done{0};
    std::thread Worker([&] {
        HDC DC = GetDC(Child);
        for (int I = 0; I < Frames; ++I) {
            HBRUSH Brush = CreateSolidBrush(RGB(BYTE(I), BYTE(255 - I), 7));
            RECT R{0, 0, 48, 48};
            FillRect(DC, &R, Brush);
            DeleteObject(Brush);
            // Asks the main loop for paints of Top while the worker goes on drawing, so both
            // threads are busy with the same buffer.
            InvalidateRect(Top, &R, FALSE);
        }
        ReleaseDC(Child, DC);
        // Set before the wake, so that the woken loop finds the condition true when it checks
        // again.
        Done = 1;
        WakeMainThread();
    });
    // Pumping has to come before the join, or the loop would present nothing while the worker
    // draws.
    EXPECT_TRUE(Headless::PumpUntil([&] { return Done.load() == 1; }));
    Worker.join();
    Log.Hook = [](HWND, TMessage& M) { return M.Msg == WM_PAINT; };  // keep the worker's last frame
    ProcessMessages();
    // (20, 20) lies within Child, which covers 8 to 55. The last frame has I = 199, so the colour
    // is RGB(199, 56, 7).
    EXPECT_EQ(Headless::ReadPixel(Top, 20, 20), RGB(BYTE(Frames - 1), BYTE(255 - (Frames - 1)), 7));
}

}  // namespace
}  // namespace UserTest
