// Input through the backend alone, driven by the test seat: pointer events in
// the window's coordinates and in the layer's screen coordinates (the window's
// position as set plus those), the buttons, leaving, the keyboard's focus, keys
// as virtual keys with their characters, and the backend's own key repeat.
#include "WaylandTestSupport.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <vector>

namespace WaylandTest {
namespace {

class WaylandInput : public ::testing::Test {
protected:
    void SetUp() override {
        TOVREN_NEED_COMPOSITOR();
        TOVREN_NEED_SEAT();
        Backend = CreateWaylandBackend();
        const std::string Title = "TovrenInput-" + std::to_string(getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        TTopLevelParams Params;
        Params.Window = 501;
        Params.Left = 300;
        Params.Top = 200;
        Params.Width = 120;
        Params.Height = 80;
        Params.Borderless = true;
        Params.Title = Title;
        Window = Backend->CreateTopLevel(Params);
        Window->Show();
        ASSERT_TRUE(WaitForEvent(Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::Expose; }));
        Pixels.assign(size_t(120) * 80, 0x336699);
        Window->Presenter().Present(Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), 120, 80, 120 * 4),
                                    {RECT{0, 0, 120, 80}});
        ASSERT_TRUE(WaitUntil(Backend->Events(), [&] {
            View = ViewBounds(Title);
            return View && View->right - View->left == 120;
        }));
    }
    void TearDown() override {
        if (Backend) ParkPointer();
    }
    std::optional<TEvent> Next(TEventKind AKind) {
        return WaitForEvent(Backend->Events(), [AKind](const TEvent& E) { return E.Kind == AKind; });
    }

    std::unique_ptr<IBackend> Backend;
    std::unique_ptr<IWindow> Window;
    std::vector<uint32_t> Pixels;
    std::optional<RECT> View;
};

TEST_F(WaylandInput, PointerEventsCarryWindowAndScreenCoordinates) {
    PointerTo(View->left + 10, View->top + 20);
    auto Move = Next(TEventKind::MouseMove);
    ASSERT_TRUE(Move);
    EXPECT_EQ(Move->Window, HWND(501));
    EXPECT_EQ((std::vector<int>{Move->X, Move->Y, Move->ScreenX, Move->ScreenY}),
              (std::vector<int>{10, 20, 310, 220}));
    EXPECT_EQ(Backend->Screen().CursorPos().value_or(POINT{}).x, 310);

    struct TCase {
        int Button;
        TEventKind Kind;
    };
    for (const TCase& C : {TCase{1, TEventKind::ButtonPress}, TCase{1, TEventKind::ButtonRelease},
                           TCase{3, TEventKind::ButtonPress}, TCase{3, TEventKind::ButtonRelease}}) {
        Button(C.Button, C.Kind == TEventKind::ButtonPress);
        auto E = Next(C.Kind);
        ASSERT_TRUE(E);
        EXPECT_EQ(E->Button, C.Button);
        EXPECT_EQ((std::vector<int>{E->X, E->Y}), (std::vector<int>{10, 20}));
    }
    PointerTo(View->right + 30, View->bottom + 30);
    auto Leave = Next(TEventKind::PointerLeave);
    ASSERT_TRUE(Leave);
    EXPECT_EQ(Leave->Window, HWND(501));
    EXPECT_FALSE(Backend->Screen().CursorPos());
}

TEST_F(WaylandInput, KeysComeAsVirtualKeysWithTheirCharactersAndRepeatWhileHeld) {
    // A click gives the window the keyboard (weston may have given it already).
    Click(View->left + 5, View->top + 5);
    struct TCase {
        std::vector<uint32_t> Keys;  // held in this order, the last one tapped
        unsigned VirtualKey;
        uint32_t Char;
        unsigned Modifiers;
    };
    const TCase Cases[] = {
        {{KEY_A}, 'A', 'a', 0},
        {{KEY_LEFTSHIFT, KEY_1}, '1', '!', ModShift},  // the key, not what Shift makes of it
        {{KEY_LEFTCTRL, KEY_C}, 'C', 0x03, ModControl},
        {{KEY_ESC}, 0x1B, 0x1B, 0},
        {{KEY_DELETE}, 0x2E, 0, 0},  // no character
        {{KEY_F5}, 0x74, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.VirtualKey);
        for (uint32_t K : C.Keys) Key(K, true);
        auto E = WaitForEvent(Backend->Events(), [&](const TEvent& Ev) {
            return Ev.Kind == TEventKind::Key && Ev.Pressed && Ev.VirtualKey == C.VirtualKey;
        });
        for (auto K = C.Keys.rbegin(); K != C.Keys.rend(); ++K) Key(*K, false);
        ASSERT_TRUE(E);
        EXPECT_EQ(E->Window, HWND(501));
        EXPECT_EQ(E->Char, C.Char);
        EXPECT_EQ(E->Modifiers, C.Modifiers);
    }

    // Held, a key repeats at the compositor's rate after its delay; let go, it stops.
    Key(KEY_B, true);
    int Presses = 0;
    ASSERT_TRUE(WaitForEvent(Backend->Events(), [&](const TEvent& E) {
        if (E.Kind == TEventKind::Key && E.Pressed && E.VirtualKey == 'B') ++Presses;
        return Presses >= 4;
    })) << "only " << Presses << " presses of a held key";
    Key(KEY_B, false);
    ASSERT_TRUE(WaitForEvent(Backend->Events(), [](const TEvent& E) {
        return E.Kind == TEventKind::Key && !E.Pressed && E.VirtualKey == 'B';
    }));
    // Nothing more comes in a good many repeat periods.
    EXPECT_FALSE(WaitForEvent(
        Backend->Events(), [](const TEvent& E) { return E.Kind == TEventKind::Key && E.VirtualKey == 'B'; }, 500));
}

}  // namespace
}  // namespace WaylandTest
