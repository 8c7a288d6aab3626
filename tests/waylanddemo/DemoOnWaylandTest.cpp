// LustrelDemo itself, run as a separate process on the compositor with the
// Wayland backend and driven through the test seat as a user would: what it
// shows (the pictures the X11 tour saved, to the pixel), what its caption
// buttons do, its control menu as a popup, and Move from that menu.
#include "../wayland/WaylandTestSupport.h"

#include <linux/input-event-codes.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../support/ChildProcess.h"

namespace WaylandTest {
namespace {

// The demo's form: 427 x 276, its caption buttons' centres.
constexpr int FormWidth = 427, FormHeight = 276;
constexpr POINT SysMenu{20, 17}, Minimize{352, 17}, Maximize{380, 17}, Close{408, 17};
// Where the X11 tour's pictures have the form.
constexpr RECT FormInTour{20, 20, 20 + FormWidth, 20 + FormHeight};

class DemoOnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        TOVREN_NEED_COMPOSITOR();
        TOVREN_NEED_SEAT();
        Demo = std::make_unique<TChildProcess>(std::vector<std::string>{TOVREN_DEMO_PROGRAM},
                                               std::vector<std::string>{"TOVREN_BACKEND=wayland", "DISPLAY"});
        ASSERT_TRUE(Demo->Started());
        // The form's window, titled with its caption "0", shown at its size.
        ASSERT_TRUE(Eventually([&] {
            View = ViewBounds("0");
            return (View && View->right - View->left == FormWidth) || !Demo->Running();
        })) << Demo->Errors();
        ASSERT_TRUE(Demo->Running()) << Demo->Errors();
        // Clicked once it shows its whole first picture, as a user would.
        ASSERT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", FormInTour) == 0; }, 10000))
            << DiffersFromTourPicture("1-start.png", FormInTour) << " pixels differ from the X11 picture; "
            << SaveScreenshot("1-start.png");
    }
    void TearDown() override {
        // Out of the way of the next test's windows.
        if (MissingSeat().empty()) ParkPointer();
    }

    void ClickAt(POINT AClient) { Click(View->left + AClient.x, View->top + AClient.y); }
    std::optional<int> Ended() { return Demo->WaitFor(20000); }

    // The output's pixels against a picture of the X11 tour, whose form sat at
    // (20, 20): ARect (picture coordinates) of each. Returns how many differ.
    int DiffersFromTourPicture(const std::string& AName, RECT ARect) {
        TestPng::TImage Tour, Shot;
        const std::string Path = std::string(TOVREN_DEMO_PICTURES) + "/" + AName;
        if (!TestPng::ReadPng(Path, Tour)) {
            ADD_FAILURE() << "cannot read " << Path;
            return -1;
        }
        if (!Screenshot(Shot)) {
            ADD_FAILURE() << "weston-screenshooter gave nothing";
            return -1;
        }
        int Wrong = 0;
        for (int Y = ARect.top; Y < ARect.bottom; ++Y)
            for (int X = ARect.left; X < ARect.right; ++X) {
                const int SX = View->left - 20 + X, SY = View->top - 20 + Y;
                if (SX < 0 || SY < 0 || SX >= Shot.Width || SY >= Shot.Height || UnderCursor(SX, SY)) continue;
                const uint32_t Want = Tour.Pixels[size_t(Y) * size_t(Tour.Width) + size_t(X)] & 0xFFFFFF;
                const uint32_t Got = Shot.Pixels[size_t(SY) * size_t(Shot.Width) + size_t(SX)] & 0xFFFFFF;
                if (Want != Got) ++Wrong;
            }
        return Wrong;
    }

    // The output as it is now, for a look at what differed: test-output/ in
    // the working directory (or TOVREN_TEST_OUTPUT_DIR).
    std::string SaveScreenshot(const std::string& AName) {
        TestPng::TImage Shot;
        if (!Screenshot(Shot)) return "(no screenshot)";
        const char* Dir = std::getenv("TOVREN_TEST_OUTPUT_DIR");
        const std::string Path = std::string(Dir && *Dir ? Dir : "test-output") + "/wayland-" + AName;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        return TestPng::WritePng(Path, Shot) ? "the output is in " + std::filesystem::absolute(Path).string() : "";
    }

    std::unique_ptr<TChildProcess> Demo;
    std::optional<RECT> View;
};

// The form shows as on X11 (the fixture waits for that picture).
TEST_F(DemoOnWayland, ShowsTheFormAsOnX11AndItsCloseButtonEndsItWithStatus0) {
    ClickAt(Close);
    const std::optional<int> Exit = Ended();
    ASSERT_TRUE(Exit.has_value()) << "the demo sat on after a click on its close button";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Demo->Errors();
}

// The close button fades to its highlighted face while the pointer is on it,
// and back once the pointer leaves the window.
TEST_F(DemoOnWayland, TheCaptionButtonMorphsWhileThePointerIsOnIt) {
    // The button's upper left quarter: the cursor is drawn below and right of
    // the pointer, which rests on its lower right part.
    const RECT Button{20 + Close.x - 9, 20 + Close.y - 9, 20 + Close.x, 20 + Close.y};
    PointerTo(View->left + Close.x + 8, View->top + Close.y + 8);
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", Button) > 10; }, 10000));
    PointerTo(View->left + FormWidth + 40, View->top + FormHeight + 40);
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", Button) == 0; }, 10000));
}

TEST_F(DemoOnWayland, TheMaximizeButtonFillsTheOutputAndTheMinimizeButtonHidesTheWindow) {
    ClickAt(Maximize);
    EXPECT_TRUE(Eventually([&] {
        View = ViewBounds("0");
        return View && View->left == 0 && View->top == 0 && View->right == 1024 && View->bottom == 768;
    }));
    ClickAt(Minimize);
    EXPECT_TRUE(Eventually([&] { return !ViewBounds("0"); }));
    EXPECT_TRUE(Demo->Running());
}

// The control menu opens as a popup under the system-menu button, looking as
// on X11, and a click outside the program's windows dismisses it.
TEST_F(DemoOnWayland, TheControlMenuIsAPopupThatAClickOutsideDismisses) {
    ClickAt(SysMenu);
    // The menu and the form, with what lies around them on the output left out.
    const RECT WithMenu{20, 20, 20 + FormWidth, 396};
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("3-control-menu.png", WithMenu) == 0; }, 10000))
        << DiffersFromTourPicture("3-control-menu.png", WithMenu) << " pixels differ from the X11 picture; "
        << SaveScreenshot("3-control-menu.png");
    Click(1010, 750);
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", FormInTour) == 0; }, 10000));
    EXPECT_TRUE(Demo->Running());
    // The form takes clicks again: its close button ends it.
    ClickAt(Close);
    const std::optional<int> Exit = Ended();
    ASSERT_TRUE(Exit.has_value()) << "the demo sat on after the menu was dismissed and its close button clicked";
    EXPECT_TRUE(TChildProcess::Succeeded(*Exit)) << Demo->Errors();
}

// Alt+Space opens the same menu from the keyboard (a popup that takes no
// grab: the compositor would end one made with a key's serial at once), and
// Escape closes it.
TEST_F(DemoOnWayland, AltSpaceOpensTheControlMenuAndEscapeClosesIt) {
    const RECT Items{40, 60, 120, 80};
    Key(KEY_LEFTALT, true);
    Tap(KEY_SPACE);
    Key(KEY_LEFTALT, false);
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", Items) > 0; }, 10000))
        << "no menu; " << SaveScreenshot("alt-space.png");
    Tap(KEY_ESC);
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", FormInTour) == 0; }, 10000))
        << "the menu stayed; " << SaveScreenshot("alt-space-escape.png");
    EXPECT_TRUE(Demo->Running());
}

// Move or Size, chosen from the control menu by its mnemonic: the pointer
// shows the move (size) cursor, and the next press-drag in the window moves
// it by the drag's distance (sizes it from its bottom-right corner): the
// compositor's move and resize.
class DemoMoveSizeOnWayland : public DemoOnWayland, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoMoveSizeOnWayland, ChosenFromTheControlMenuThenADragMovesOrSizesTheWindow) {
    const bool Move = GetParam();
    ClickAt(SysMenu);
    // The menu's items over the form.
    ASSERT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", RECT{40, 60, 120, 80}) > 0; }));
    // A point of the form right of and below the menu; the cursor there, an arrow.
    const int X = View->left + 300, Y = View->top + 230;
    PointerTo(X, Y);
    auto CursorArea = [&] {
        TestPng::TImage Shot;
        std::vector<uint32_t> Area;
        if (!Screenshot(Shot)) return Area;
        for (int DY = 0; DY < 24; ++DY)
            for (int DX = -4; DX < 24; ++DX) Area.push_back(Shot.Pixels[size_t(Y + DY) * size_t(Shot.Width) + size_t(X + DX)]);
        return Area;
    };
    std::vector<uint32_t> Arrow;
    ASSERT_TRUE(Eventually([&] { return !(Arrow = CursorArea()).empty(); }));
    Tap(Move ? KEY_M : KEY_S);
    EXPECT_TRUE(Eventually([&] { return DiffersFromTourPicture("1-start.png", RECT{40, 60, 120, 80}) == 0; }))
        << "the menu stayed";
    ASSERT_TRUE(Eventually([&] { return CursorArea() != Arrow; })) << "no move or size cursor";
    const RECT Before = *View;
    Button(1, true);
    for (int Step = 1; Step <= 10; ++Step) PointerTo(X + 10 * Step, Y + 6 * Step);
    Button(1, false);
    const RECT Want = Move ? RECT{Before.left + 100, Before.top + 60, Before.right + 100, Before.bottom + 60}
                           : RECT{Before.left, Before.top, Before.right + 100, Before.bottom + 60};
    EXPECT_TRUE(Eventually([&] {
        View = ViewBounds("0");
        return View && View->left == Want.left && View->top == Want.top && View->right == Want.right &&
               View->bottom == Want.bottom;
    })) << "the window is at " << (View ? View->left : -1) << "," << (View ? View->top : -1) << " to "
        << (View ? View->right : -1) << "," << (View ? View->bottom : -1) << ", was at " << Before.left << ","
        << Before.top << " to " << Before.right << "," << Before.bottom;
    EXPECT_TRUE(Demo->Running());
}

INSTANTIATE_TEST_SUITE_P(MoveAndSize, DemoMoveSizeOnWayland, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& AInfo) { return AInfo.param ? "Move" : "Size"; });

}  // namespace
}  // namespace WaylandTest
