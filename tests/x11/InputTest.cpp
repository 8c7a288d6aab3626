// Pointer, keyboard, grabs and the window manager's keyboard move and size,
// driven with xdotool on the test display.
#include "X11TestSupport.h"

#include <X11/keysym.h>

namespace X11Test {
namespace {

using InputTest = TX11Fixture;

bool IsKind(const TEvent& AEvent, TEventKind AKind, HWND AWindow) {
    return AEvent.Kind == AKind && AEvent.Window == AWindow;
}

TEST_F(InputTest, PointerMovesButtonsAndLeaving) {
    auto Window = Create(101, 100, 100, 200, 150, true);
    ShowAndWait(*Window, 101);

    ASSERT_EQ(Shell("xdotool mousemove 150 130"), 0);
    auto Move = WaitForEvent(Backend(), [](const TEvent& E) {
        return IsKind(E, TEventKind::MouseMove, 101) && E.X == 50 && E.Y == 30;
    });
    ASSERT_TRUE(Move);
    EXPECT_EQ(Move->ScreenX, 150);
    EXPECT_EQ(Move->ScreenY, 130);

    // The wheel (4, 5) is not a button to the window layer: the next press seen is the middle one.
    ASSERT_EQ(Shell("xdotool click 4 click 5 click 2"), 0);
    auto Press = WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, X11::KindButtonPress, 101); });
    ASSERT_TRUE(Press);
    EXPECT_EQ(Press->Button, 2);
    EXPECT_EQ(Press->X, 50);
    auto Release = WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, X11::KindButtonRelease, 101); });
    ASSERT_TRUE(Release);
    EXPECT_EQ(Release->Button, 2);

    ASSERT_EQ(Shell("xdotool keydown shift click 3 keyup shift"), 0);
    Press = WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, X11::KindButtonPress, 101); });
    ASSERT_TRUE(Press);
    EXPECT_EQ(Press->Button, 3);
    EXPECT_EQ(Press->Modifiers, ModShift);

    ASSERT_EQ(Shell("xdotool mousemove 700 700"), 0);
    EXPECT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::PointerLeave, 101); }));
    const std::optional<POINT> Pointer = Backend().CursorPos();
    ASSERT_TRUE(Pointer);
    EXPECT_EQ(Pointer->x, 700);
    EXPECT_EQ(Pointer->y, 700);
}

struct TKeyCase {
    const char* Keys;  // xdotool key names
    unsigned VirtualKey;
    uint32_t Char;
    unsigned Modifiers;
};

class KeyTest : public TX11Fixture, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(KeyTest, TranslatesToVirtualKeyAndCharacter) {
    const TKeyCase& Case = GetParam();
    auto Window = Create(111, 300, 300, 200, 100);
    ShowAndWait(*Window, 111);
    XSetInputFocus(FProbe, XId(*Window), RevertToParent, CurrentTime);
    XFlush(FProbe);
    ASSERT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::Focus, 111) && E.Pressed; }));

    ASSERT_EQ(Shell(std::string("xdotool key ") + Case.Keys), 0);
    // Modifier keys come as keys of their own; the case is about the key they modify.
    auto ModifierOnly = [](const TEvent& E) { return E.VirtualKey >= 0x10 && E.VirtualKey <= 0x12; };
    auto Press = WaitForEvent(Backend(), [&](const TEvent& E) {
        return IsKind(E, TEventKind::Key, 111) && E.Pressed && !ModifierOnly(E);
    });
    ASSERT_TRUE(Press);
    EXPECT_EQ(Press->VirtualKey, Case.VirtualKey);
    EXPECT_EQ(Press->Char, Case.Char);
    EXPECT_EQ(Press->Modifiers, Case.Modifiers);
    auto Release = WaitForEvent(Backend(), [&](const TEvent& E) {
        return IsKind(E, TEventKind::Key, 111) && !E.Pressed && !ModifierOnly(E);
    });
    ASSERT_TRUE(Release);
    EXPECT_EQ(Release->VirtualKey, Case.VirtualKey);
    EXPECT_EQ(Release->Char, 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
                         ::testing::Values(TKeyCase{"a", 'A', 'a', 0}, TKeyCase{"shift+a", 'A', 'A', ModShift},
                                           TKeyCase{"shift+1", '1', '!', ModShift}, TKeyCase{"7", '7', '7', 0},
                                           TKeyCase{"ctrl+c", 'C', 3, ModControl},
                                           TKeyCase{"alt+x", 'X', 'x', ModAlt}, TKeyCase{"Return", 0x0D, 13, 0},
                                           TKeyCase{"Escape", 0x1B, 27, 0}, TKeyCase{"BackSpace", 0x08, 8, 0},
                                           TKeyCase{"Tab", 0x09, 9, 0}, TKeyCase{"space", 0x20, ' ', 0},
                                           TKeyCase{"Delete", 0x2E, 0, 0}, TKeyCase{"Left", 0x25, 0, 0},
                                           TKeyCase{"Down", 0x28, 0, 0}, TKeyCase{"F1", 0x70, 0, 0},
                                           TKeyCase{"F12", 0x7B, 0, 0}, TKeyCase{"Home", 0x24, 0, 0},
                                           TKeyCase{"Next", 0x22, 0, 0}, TKeyCase{"minus", 0xBD, '-', 0}),
                         [](const auto& AInfo) {
                             std::string Name;
                             for (const char* P = AInfo.param.Keys; *P; ++P)
                                 Name += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
                             return Name;
                         });

TEST_F(InputTest, KeysFollowAKeyboardMappingChange) {
    auto Window = Create(112, 300, 300, 200, 100);
    ShowAndWait(*Window, 112);
    XSetInputFocus(FProbe, XId(*Window), RevertToParent, CurrentTime);
    XFlush(FProbe);
    ASSERT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::Focus, 112) && E.Pressed; }));
    auto PressOf = [&] {
        return WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::Key, 112) && E.Pressed; });
    };
    // A first key makes Xlib fetch the mapping as it is now.
    ASSERT_EQ(Shell("xdotool key a"), 0);
    ASSERT_TRUE(PressOf());

    // Put a key the layout lacks on a spare key code, as a layout switch would.
    int MinCode = 0, MaxCode = 0, PerCode = 0;
    XDisplayKeycodes(FProbe, &MinCode, &MaxCode);
    KeySym* Map = XGetKeyboardMapping(FProbe, KeyCode(MinCode), MaxCode - MinCode + 1, &PerCode);
    int Spare = 0;
    for (int Code = MaxCode; Code >= MinCode && !Spare; --Code) {
        bool Empty = true;
        for (int I = 0; I < PerCode; ++I) Empty &= Map[(Code - MinCode) * PerCode + I] == NoSymbol;
        if (Empty) Spare = Code;
    }
    XFree(Map);
    ASSERT_NE(Spare, 0) << "no spare key code";
    KeySym Eacute[1] = {XK_eacute};
    XChangeKeyboardMapping(FProbe, Spare, 1, Eacute, 1);
    XSync(FProbe, False);
    const int Typed = Shell("xdotool key eacute");
    auto Press = PressOf();
    // Leave the display's keyboard as it was for the tests after this one.
    KeySym Nothing[1] = {NoSymbol};
    XChangeKeyboardMapping(FProbe, Spare, 1, Nothing, 1);
    XSync(FProbe, False);
    ASSERT_EQ(Typed, 0);
    ASSERT_TRUE(Press) << "key code " << Spare << " was not read with the new mapping";
    EXPECT_EQ(Press->Char, 0xE9u);
}

TEST_F(InputTest, GrabsTakePointerAndKeyboardFromEveryoneElse) {
    auto Popup = Create(121, 100, 100, 150, 100, false, true);
    ShowAndWait(*Popup, 121);
    EXPECT_FALSE(Backend().GrabInput(999)) << "grabbed for a window that does not exist";
    ASSERT_TRUE(Backend().GrabInput(121));
    const ::Window Root = DefaultRootWindow(FProbe);
    EXPECT_EQ(XGrabPointer(FProbe, Root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(XGrabKeyboard(FProbe, Root, False, GrabModeAsync, GrabModeAsync, CurrentTime), AlreadyGrabbed);

    // A click outside every window of ours comes to the grabbing popup, in its
    // coordinates: that is how a menu learns it should close.
    ASSERT_EQ(Shell("xdotool mousemove 900 800 click 1"), 0);
    auto Press = WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, X11::KindButtonPress, 121); });
    ASSERT_TRUE(Press);
    EXPECT_EQ(Press->X, 800);
    EXPECT_EQ(Press->Y, 700);
    EXPECT_EQ(Press->ScreenX, 900);

    Backend().UngrabInput();
    SyncBackend();
    EXPECT_EQ(XGrabPointer(FProbe, Root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(FProbe, CurrentTime);
    XSync(FProbe, False);
}

TEST_F(InputTest, GrabOfAHiddenWindowGivesUp) {
    auto Popup = Create(122, 100, 100, 150, 100, false, true);
    const uint64_t Start = X11::NowMs();
    EXPECT_FALSE(Backend().GrabInput(122));
    EXPECT_LT(X11::NowMs() - Start, 5000u);
}

class KeyboardMoveSizeTest : public TX11Fixture, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyboardMoveSizeTest, TheWindowManagerRunsItsKeyboardMode) {
    const char* Feature = "a window manager with keyboard move and size modes (_NET_WM_MOVERESIZE)";
    X11_NEEDS_WM(FProbe, "_NET_WM_MOVERESIZE", Feature);
    // Fluxbox lists _NET_WM_MOVERESIZE but answers the keyboard directions
    // with a move that follows the pointer and ignores the keys (the backend
    // sees that it took no keyboard, cancels, and the caller runs its own loop).
    if (const auto Wm = WindowManager(); Wm.Name == "Fluxbox") GTEST_SKIP() << Wm.Lacks(Feature);
    const bool Move = GetParam();
    auto Window = Create(131, 200, 200, 300, 200);
    ShowAndWait(*Window, 131);
    // A grab of ours would keep the window manager from taking the keyboard.
    ASSERT_TRUE(Backend().GrabInput(131));
    ASSERT_TRUE(Window->BeginKeyboardMoveSize(Move));
    // Keys typed before the window manager has the keyboard come to us and do
    // no harm; once it has it, they move or size the window on the server at
    // once, and Return ends the mode. (Probing for its grab with a grab of our
    // own could make its grab fail.)
    const ::Window Id = XId(*Window);
    auto Geometry = [&] {
        XWindowAttributes Attributes{};
        XGetWindowAttributes(FProbe, Id, &Attributes);
        const POINT P = RootPosition(Id);
        return RECT{P.x, P.y, P.x + Attributes.width, P.y + Attributes.height};
    };
    // Every Configure counts: the last one must tell where the window ended up.
    std::optional<TEvent> LastConfigure;
    auto PumpUntil = [&](const std::function<bool()>& ACondition, int ATimeoutMs) {
        const uint64_t Deadline = X11::NowMs() + uint64_t(ATimeoutMs);
        for (;;) {
            TEvent E;
            while (Backend().PollEvent(E))
                if (IsKind(E, TEventKind::Configure, 131)) LastConfigure = E;
            if (ACondition()) return true;
            if (X11::NowMs() >= Deadline) return false;
            Backend().WaitEvents(20);
        }
    };
    bool Started = false;
    for (const uint64_t Deadline = X11::NowMs() + 10000; !Started && X11::NowMs() < Deadline;) {
        // In openbox's size mode the first arrow picks the edge and the next one moves it.
        ASSERT_EQ(Shell("xdotool key Right Right"), 0);
        Started = PumpUntil([&] {
            const RECT G = Geometry();
            return Move ? G.left > 200 && G.right - G.left == 300 : G.left == 200 && G.right - G.left > 300;
        }, 200);
    }
    ASSERT_TRUE(Started) << "the window did not " << (Move ? "move" : "grow");
    ASSERT_EQ(Shell("xdotool key Return"), 0);
    const RECT Final = Geometry();
    EXPECT_TRUE(PumpUntil([&] {
        return LastConfigure && LastConfigure->Left == Final.left && LastConfigure->Top == Final.top &&
               LastConfigure->Width == Final.right - Final.left && LastConfigure->Height == Final.bottom - Final.top;
    }, 5000)) << "no Configure for the bounds the window manager left it with";
    const ::Window Root = DefaultRootWindow(FProbe);
    // The window manager's mode is over: the keyboard is free again.
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        const int Result = XGrabKeyboard(FProbe, Root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (Result == GrabSuccess) XUngrabKeyboard(FProbe, CurrentTime);
        XSync(FProbe, False);
        return Result == GrabSuccess;
    }));
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyboardMoveSizeTest, ::testing::Values(true, false),
                         [](const auto& AInfo) { return AInfo.param ? "Move" : "Size"; });

TEST_F(InputTest, WorkAreaIsTheWindowManagersOfTheCurrentDesktop) {
    X11_NEEDS_WM(FProbe, "_NET_WORKAREA", "a window manager that publishes a work area (_NET_WORKAREA)");
    const auto Area = Property(DefaultRootWindow(FProbe), "_NET_WORKAREA", XA_CARDINAL);
    ASSERT_GE(Area.size(), 4u) << "the window manager lists _NET_WORKAREA but publishes none";
    const RECT Work = Backend().WorkArea().value();
    EXPECT_EQ(Work.left, LONG(Area[0]));
    EXPECT_EQ(Work.top, LONG(Area[1]));
    EXPECT_EQ(Work.right, LONG(Area[0] + Area[2]));
    EXPECT_EQ(Work.bottom, LONG(Area[1] + Area[3]));
}

}  // namespace
}  // namespace X11Test
