// Top-level windows on the compositor, through the backend alone: mapping,
// configure, the pixels presented, hiding and showing again, maximize.
#include "WaylandTestSupport.h"

#include <unistd.h>

namespace WaylandTest {
namespace {

uint32_t PatternPixel(int X, int Y) {
    return uint32_t((X * 7) & 0xFF) << 16 | uint32_t((Y * 5) & 0xFF) << 8 | uint32_t((X ^ Y) & 0xFF);
}

class WaylandWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TOVREN_NEED_COMPOSITOR();
        Backend = CreateWaylandBackend();
        Title = "TovrenWindow-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        TTopLevelParams Params;
        Params.Window = 401;
        Params.Left = 300;
        Params.Top = 200;
        Params.Width = 96;
        Params.Height = 64;
        Params.Borderless = true;
        Params.Title = Title;
        Window = Backend->CreateTopLevel(Params);
    }

    // Shows the window, waits for its first configure and presents the pattern.
    void ShowAndPresent(int AWidth, int AHeight) {
        Window->Show();
        ASSERT_TRUE(WaitForEvent(Backend->Events(), [](const TEvent& E) {
            return E.Kind == TEventKind::Expose && E.Window == 401;
        })) << "no configure came";
        Present(AWidth, AHeight);
    }
    // AShown: wait until the compositor has the frame.
    void Present(int AWidth, int AHeight, bool AShown = true) {
        Pixels.assign(size_t(AWidth) * AHeight, 0);
        for (int Y = 0; Y < AHeight; ++Y)
            for (int X = 0; X < AWidth; ++X) Pixels[size_t(Y) * AWidth + X] = PatternPixel(X, Y);
        const unsigned Before = Window->Presenter().FramesShown();
        Window->Presenter().Present(
            Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), AWidth, AHeight, size_t(AWidth) * 4),
            {RECT{0, 0, AWidth, AHeight}});
        if (AShown) {
            ASSERT_TRUE(WaitUntil(Backend->Events(), [&] { return Window->Presenter().FramesShown() > Before; }));
        }
    }
    // Waits until the compositor shows the window at that size, and returns where.
    std::optional<RECT> WaitForView(int AWidth, int AHeight) {
        std::optional<RECT> View;
        WaitUntil(Backend->Events(), [&] {
            View = ViewBounds(Title);
            return View && View->right - View->left == AWidth && View->bottom - View->top == AHeight;
        });
        return View;
    }
    // The output's pixels where the window is shown equal the pattern.
    void ExpectPatternAt(const RECT& AView, int AWidth, int AHeight) {
        TestPng::TImage Shot;
        ASSERT_TRUE(Screenshot(Shot)) << "weston-screenshooter gave nothing (weston needs --debug --use-pixman)";
        int Wrong = 0;
        for (int Y = 0; Y < AHeight; ++Y)
            for (int X = 0; X < AWidth; ++X) {
                const int SX = AView.left + X, SY = AView.top + Y;
                if (SX < 0 || SY < 0 || SX >= Shot.Width || SY >= Shot.Height || UnderCursor(SX, SY)) continue;
                const uint32_t Got = Shot.Pixels[size_t(SY) * Shot.Width + SX];
                if (Got != PatternPixel(X, Y) && Wrong++ < 5)
                    ADD_FAILURE() << "at " << X << "," << Y << ": " << std::hex << Got << " instead of "
                                  << PatternPixel(X, Y);
            }
        EXPECT_EQ(Wrong, 0);
    }

    std::unique_ptr<IBackend> Backend;
    std::unique_ptr<IWindow> Window;
    std::string Title;
    std::vector<uint32_t> Pixels;
};

TEST_F(WaylandWindow, MapsOnceConfiguredAndShowsExactlyWhatWasPresented) {
    ShowAndPresent(96, 64);
    auto View = WaitForView(96, 64);
    ASSERT_TRUE(View) << "the compositor does not show the window";
    ExpectPatternAt(*View, 96, 64);

    // Hidden, it is gone from the screen; shown again, it comes back.
    Window->Hide();
    Backend->Events().Sync();
    EXPECT_TRUE(WaitUntil(Backend->Events(), [&] { return !ViewBounds(Title); }));
    ShowAndPresent(96, 64);
    EXPECT_TRUE(WaitForView(96, 64));
}

// A popup (a menu) with no window of ours on the screen to be placed against
// shows as a toplevel of its own rather than fail.
TEST_F(WaylandWindow, APopupShowsAsAToplevel) {
    TTopLevelParams Params;
    Params.Window = 402;
    Params.Width = 40;
    Params.Height = 30;
    Params.Popup = true;
    Params.Title = Title + "-popup";
    auto Popup = Backend->CreateTopLevel(Params);
    Popup->Show();
    ASSERT_TRUE(WaitForEvent(Backend->Events(),
                             [](const TEvent& E) { return E.Kind == TEventKind::Expose && E.Window == 402; }));
    std::vector<uint32_t> Grey(40 * 30, 0x808080);
    Popup->Presenter().Present(Bgrx32View(reinterpret_cast<uint8_t*>(Grey.data()), 40, 30, 40 * 4),
                               {RECT{0, 0, 40, 30}});
    std::optional<RECT> View;
    EXPECT_TRUE(WaitUntil(Backend->Events(),
                          [&] { return (View = ViewBounds(Params.Title)) && View->right - View->left == 40; }));
}

// The window layer sizes a normal window; its position is the layer's too,
// and comes back unchanged (Wayland has no global coordinates).
TEST_F(WaylandWindow, TheSizeIsOursAndThePositionStaysAsSet) {
    ShowAndPresent(96, 64);
    Window->SetBounds(10, 20, 120, 50);
    auto Moved = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::Configure; });
    ASSERT_TRUE(Moved);
    EXPECT_EQ((std::vector<int>{Moved->Left, Moved->Top, Moved->Width, Moved->Height}),
              (std::vector<int>{10, 20, 120, 50}));
    Present(120, 50);
    auto View = WaitForView(120, 50);
    ASSERT_TRUE(View);
    ExpectPatternAt(*View, 120, 50);
}

// Maximized, the window fills the output at its origin, at the size the
// compositor gives (xdg-shell allows no other: a frame of another size is held
// back); restored, it gets back the bounds it had.
TEST_F(WaylandWindow, MaximizeFillsTheOutputAndRestoreGivesTheBoundsBack) {
    // The output's size stands for the work area (menus keep inside it).
    const std::optional<RECT> Work = Backend->Screen().WorkArea();
    ASSERT_TRUE(Work);
    EXPECT_EQ((std::vector<LONG>{Work->left, Work->top, Work->right, Work->bottom}),
              (std::vector<LONG>{0, 0, 1024, 768}));
    ShowAndPresent(96, 64);
    Window->SetShowState(TShowState::Maximized);
    auto State = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::ShowState; });
    ASSERT_TRUE(State);
    EXPECT_EQ(State->State, TShowState::Maximized);
    auto Bounds = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::Configure; });
    ASSERT_TRUE(Bounds);
    EXPECT_EQ((std::vector<int>{Bounds->Left, Bounds->Top, Bounds->Width, Bounds->Height}),
              (std::vector<int>{0, 0, 1024, 768}));
    // A late frame of the old size is not committed.
    const unsigned Shown = Window->Presenter().FramesShown();
    Present(96, 64, false);
    Backend->Events().Sync();
    EXPECT_EQ(Window->Presenter().FramesShown(), Shown);
    Present(1024, 768);
    auto View = WaitForView(1024, 768);
    ASSERT_TRUE(View);
    EXPECT_EQ(View->left, 0);
    EXPECT_EQ(View->top, 0);
    ExpectPatternAt(*View, 1024, 768);

    Window->SetShowState(TShowState::Normal);
    State = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::ShowState; });
    ASSERT_TRUE(State);
    EXPECT_EQ(State->State, TShowState::Normal);
    Bounds = WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::Configure; });
    ASSERT_TRUE(Bounds);
    EXPECT_EQ((std::vector<int>{Bounds->Left, Bounds->Top, Bounds->Width, Bounds->Height}),
              (std::vector<int>{300, 200, 96, 64}));
    Present(96, 64);
    EXPECT_TRUE(WaitForView(96, 64));
}

}  // namespace
}  // namespace WaylandTest
