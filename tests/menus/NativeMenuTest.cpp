// Native popup menus: building and reading them back, and TrackPopupMenu driven
// by injected keys and pointer, or by the headless chooser.
#include <memory>

#include "MenuFixture.h"
#include "classlib/Forms.h"
#include "platform/menu/menu_render.h"

namespace MenuTest {
namespace {

using namespace Windows;
namespace Headless = Windows::Headless;

TEST(NativeMenu, ItemsReadBackAsAppended) {
    const HMENU Sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(Sub, MF_STRING, 30, "Inner"));
    const HMENU Menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(Menu, MF_STRING, 10, "&Open\tCtrl+O"));
    ASSERT_TRUE(AppendMenuA(Menu, MF_SEPARATOR, 11, nullptr));
    ASSERT_TRUE(AppendMenuA(Menu, MF_CHECKED | MF_GRAYED | MF_MENUBARBREAK, 12, "Odd"));
    ASSERT_TRUE(AppendMenuA(Menu, MF_POPUP, UINT_PTR(Sub), "More"));
    ASSERT_TRUE(SetMenuDefaultItem(Menu, 0, TRUE));

    EXPECT_EQ(GetMenuItemCount(Menu), 4);
    EXPECT_EQ(GetMenuText(Menu, 0, MF_BYPOSITION), "&Open\tCtrl+O");
    EXPECT_EQ(GetMenuState(Menu, 10, MF_BYCOMMAND), MF_DEFAULT);
    EXPECT_EQ(GetMenuState(Menu, 1, MF_BYPOSITION), MF_SEPARATOR | MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(GetMenuState(Menu, 12, MF_BYCOMMAND), MF_CHECKED | MF_GRAYED | MF_MENUBARBREAK);
    EXPECT_EQ(GetMenuState(Menu, 3, MF_BYPOSITION), (1u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(Menu, 30, MF_BYCOMMAND), 0u) << "by command searches submenus";
    EXPECT_EQ(GetMenuState(Menu, 99, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuItemID(Menu, 0), 10u);
    EXPECT_EQ(GetMenuItemID(Menu, 3), 0xFFFFFFFFu);
    EXPECT_EQ(GetSubMenu(Menu, 3), Sub);
    char Buffer[5];
    EXPECT_EQ(GetMenuStringA(Menu, 12, Buffer, 3, MF_BYCOMMAND), 2);
    EXPECT_STREQ(Buffer, "Od");
    EXPECT_EQ(EnableMenuItem(Menu, 12, MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(Menu, 0, MF_BYPOSITION | MF_CHECKED), 0);
    EXPECT_EQ(GetMenuState(Menu, 0, MF_BYPOSITION), MF_CHECKED | MF_DEFAULT);

    ASSERT_TRUE(DestroyMenu(Menu));
    EXPECT_FALSE(IsMenu(Menu));
    EXPECT_FALSE(IsMenu(Sub)) << "a submenu goes with its menu";
    SetLastError(0);
    EXPECT_EQ(GetMenuItemCount(Menu), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(NativeMenu, ASubmenuHasOneOwnerAndNoCycle) {
    const HMENU A = CreatePopupMenu(), B = CreatePopupMenu(), C = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(A, MF_POPUP, UINT_PTR(B), "B"));
    EXPECT_FALSE(AppendMenuA(C, MF_POPUP, UINT_PTR(B), "B again"));
    EXPECT_FALSE(AppendMenuA(B, MF_POPUP, UINT_PTR(A), "cycle"));
    EXPECT_FALSE(AppendMenuA(A, MF_POPUP, UINT_PTR(A), "itself"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(DestroyMenu(B));
    EXPECT_FALSE(AppendMenuA(0, MF_STRING, 1, "x"));
    DestroyMenu(A);
    DestroyMenu(C);
}

// A shown form (it has the focus, so keys go to the menu loop through it) and
// a menu:  0 "&Open" 10 | 1 separator | 2 "&Gray" 12 grayed | 3 "&More" > { "&Inner" 30,
// "&Deep" 31 } | 4 "&Close\tAlt+F4" 14 | 5 "&Copy" 15
class Tracking : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->SetBounds(100, 100, 300, 200);
        Form->Show();
        ProcessMessages();
        Sub = CreatePopupMenu();
        AppendMenuA(Sub, MF_STRING, 30, "&Inner");
        AppendMenuA(Sub, MF_STRING, 31, "&Deep");
        Menu = CreatePopupMenu();
        AppendMenuA(Menu, MF_STRING, 10, "&Open");
        AppendMenuA(Menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(Menu, MF_GRAYED, 12, "&Gray");
        AppendMenuA(Menu, MF_POPUP, UINT_PTR(Sub), "&More");
        AppendMenuA(Menu, MF_STRING, 14, "&Close\tAlt+F4");
        AppendMenuA(Menu, MF_STRING, 15, "&Copy");
    }
    void TearDown() override {
        DestroyMenu(Menu);
        Form.reset();
        MenuFixture::TearDown();
    }
    UINT Track(int X = 200, int Y = 150, UINT AFlags = 0) {
        return UINT(TrackPopupMenu(Menu, TPM_RETURNCMD | AFlags, X, Y, 0, Form->Handle(), nullptr));
    }
    // Where an item lies in its menu.
    RECT ItemRect(HMENU AMenu, int AItem) {
        std::vector<MenuRender::TMenuEntry> Entries;
        for (int I = 0; I < GetMenuItemCount(AMenu); ++I) {
            MenuRender::TMenuEntry E;
            E.Text = GetMenuText(AMenu, UINT(I), MF_BYPOSITION);
            const UINT State = GetMenuState(AMenu, UINT(I), MF_BYPOSITION);
            E.Separator = State & MF_SEPARATOR;
            E.Popup = State & MF_POPUP;
            Entries.push_back(E);
        }
        return MenuRender::Layout(Entries).Items[size_t(AItem)];
    }
    // Where an item of the menu shown at (X, Y) lies on the screen (its centre).
    POINT ItemCentre(HMENU AMenu, int AItem, int X, int Y) {
        const RECT R = ItemRect(AMenu, AItem);
        return POINT{X + (R.left + R.right) / 2, Y + (R.top + R.bottom) / 2};
    }

    std::unique_ptr<Forms::TForm> Form;
    HMENU Menu = 0, Sub = 0;
};

struct KeyCase {
    const char* Name;
    std::vector<std::pair<UINT, uint32_t>> Keys;  // virtual key, character
    UINT Chosen;
};

class TrackingKeys : public Tracking, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TrackingKeys, ChooseOrDismiss) {
    for (const auto& [Key, Char] : GetParam().Keys) Headless::Key(Key, Char);
    EXPECT_EQ(Track(), GetParam().Chosen);
    EXPECT_EQ(Headless::Stacking().size(), 1u) << "every menu window is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrackingKeys,
    ::testing::Values(KeyCase{"DownEnter", {{VK_DOWN, 0}, {VK_RETURN, 0}}, 10},
                      // Down from Open skips the separator but stops at the grayed item.
                      KeyCase{"GrayedEnterDoesNothing", {{VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}, {VK_ESCAPE, 0}}, 0},
                      KeyCase{"UpWrapsToTheLast", {{VK_UP, 0}, {VK_RETURN, 0}}, 15},
                      KeyCase{"Escape", {{VK_ESCAPE, 0}}, 0},
                      KeyCase{"AltDismisses", {{VK_MENU, 0}}, 0},
                      KeyCase{"SubmenuByRight", {{VK_UP, 0}, {VK_UP, 0}, {VK_UP, 0}, {VK_RIGHT, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, 31},
                      KeyCase{"LeftLeavesTheSubmenu",
                              {{'M', 'm'}, {VK_LEFT, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, 14},
                      KeyCase{"EscapeClosesOneLevel", {{'M', 'm'}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}}, 0},
                      KeyCase{"MnemonicChooses", {{'O', 'o'}}, 10},
                      KeyCase{"MnemonicIntoASubmenu", {{'M', 'm'}, {'D', 'd'}}, 31},
                      // Two items share 'c': the letter moves between them, Enter chooses.
                      KeyCase{"SharedMnemonicCycles", {{'C', 'c'}, {'C', 'c'}, {VK_RETURN, 0}}, 15},
                      KeyCase{"GrayedMnemonicDoesNothing", {{'G', 'g'}, {VK_ESCAPE, 0}}, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& AInfo) { return std::string(AInfo.param.Name); });

// "&More" stays in place once its submenu is destroyed but opens nothing:
// neither the mnemonic, Right, Enter nor hovering shows a menu, and a command
// of the gone submenu cannot be chosen.
TEST_F(Tracking, AnItemWhoseSubmenuIsGoneOpensNothing) {
    ASSERT_TRUE(DestroyMenu(Sub));
    for (UINT Key : {UINT('M'), UINT(VK_RIGHT), UINT(VK_RETURN)}) Headless::Key(Key, Key == 'M' ? 'm' : 0);
    Headless::Key(VK_DOWN, 0);
    Headless::Key(VK_RETURN, 0);
    EXPECT_EQ(Track(), 14u) << "the keys stayed in the one menu";

    // Hovering the item, then clicking where its submenu would be, is a click
    // outside every menu.
    const POINT More = ItemCentre(Menu, 3, 200, 150);
    const RECT MoreRect = ItemRect(Menu, 3);
    Headless::MoveMouse(More.x, More.y);
    Headless::MoveMouse(200 + MoreRect.right + 20, 150 + MoreRect.top + 5);
    Headless::Click();
    EXPECT_EQ(Track(), 0u);

    Headless::SetMenuChooser([](const Headless::TMenuRequest&) { return UINT(30); });
    EXPECT_EQ(Track(), 0u) << "30 was an item of the destroyed submenu";
    Headless::SetMenuChooser(nullptr);
    EXPECT_EQ(Headless::Stacking().size(), 1u) << "every menu window is gone";
}

TEST_F(Tracking, TheMouseChoosesAndAClickOutsideDismisses) {
    const POINT Open = ItemCentre(Menu, 0, 200, 150);
    Headless::MoveMouse(Open.x, Open.y);
    Headless::Click();
    EXPECT_EQ(Track(), 10u);

    // Input made while the menu is up, which has the pointer to itself then:
    // a click on the grayed item does nothing, one over no window of ours dismisses.
    const POINT Gray = ItemCentre(Menu, 2, 200, 150);
    Headless::SetMenuChooser([&](const Headless::TMenuRequest&) {
        Headless::MoveMouse(Gray.x, Gray.y);
        Headless::Click();
        Headless::MoveMouse(20, 20);
        Headless::Click();
        return Headless::MenuInteractive;
    });
    EXPECT_EQ(Track(), 0u);
}

// A press outside the menu ends it and goes on to the window under the
// pointer, as if the menu had not been there: with a press just before the
// menu opened, at the same place, it makes a double click.
TEST_F(Tracking, APressOutsideGoesOnToTheWindowUnderThePointer) {
    std::vector<UINT> Seen;
    TCreateParams P;
    P.WndParent = Form->Handle();
    P.Width = 100;
    P.Height = 40;
    P.Style = WS_VISIBLE;
    HWND Button = 0;
    Button = CreateWindowExA(P, [&](Messages::TMessage& M) {
        if (M.Msg >= WM_LBUTTONDOWN && M.Msg <= WM_LBUTTONDBLCLK) Seen.push_back(M.Msg);
        M.Result = DefWindowProcA(Button, M.Msg, M.WParam, M.LParam);
    });
    ASSERT_NE(Button, HWND(0));
    ProcessMessages();
    POINT Centre{50, 20};
    ClientToScreen(Button, &Centre);
    Headless::MoveMouse(Centre.x, Centre.y);

    struct TCase {
        const char* Name;
        uint64_t Gap;  // ms between the press before the menu and the one that ends it
        std::vector<UINT> Expected;
    };
    for (const TCase& C : {TCase{"quick: a double click", 100, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
                           TCase{"slow: another press", 2000, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}}}) {
        SCOPED_TRACE(C.Name);
        Seen.clear();
        Headless::Click();
        ProcessMessages();
        Headless::SetMenuChooser([&](const Headless::TMenuRequest&) {
            Headless::AdvanceClock(C.Gap);
            Headless::Click();
            return Headless::MenuInteractive;
        });
        EXPECT_EQ(Track(200, 150), 0u);
        ProcessMessages();
        EXPECT_EQ(Seen, C.Expected);
        Headless::AdvanceClock(5000);
    }
    DestroyWindow(Button);
}

TEST_F(Tracking, HoverOpensASubmenuBesideItsItem) {
    // The submenu opens against the right edge of its item, level with it.
    const POINT More = ItemCentre(Menu, 3, 200, 150);
    const RECT MoreRect = ItemRect(Menu, 3);
    const POINT Deep = ItemCentre(Sub, 1, 200 + MoreRect.right - 2, 150 + MoreRect.top - 3);
    Headless::MoveMouse(More.x, More.y);
    Headless::MoveMouse(Deep.x, Deep.y);
    Headless::Click();
    EXPECT_EQ(Track(), 31u);
}

TEST_F(Tracking, TheChooserSeesTheDrawnMenuAndItsChoiceIsChecked) {
    HWND Popup = 0;
    int Left = -1, Top = -1;
    COLORREF Corner = 0;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest& R) {
        Popup = R.Popup;
        Left = R.X;
        Top = R.Y;
        Corner = Headless::ReadPixel(R.Popup, 5, 5);
        return 14u;
    });
    EXPECT_EQ(Track(200, 150), 14u);
    EXPECT_EQ(Left, 200);
    EXPECT_EQ(Top, 150);
    EXPECT_EQ(Corner, RGB(0xF0, 0xF0, 0xF0)) << "drawn and presented before the chooser runs";
    EXPECT_FALSE(IsWindow(Popup));

    // A grayed item, an item of no menu, or a submenu's header are no choice.
    for (UINT Bad : {12u, 99u, 0u}) {
        Headless::SetMenuChooser([&](const Headless::TMenuRequest&) { return Bad; });
        EXPECT_EQ(Track(), 0u) << Bad;
    }
    Headless::SetMenuChooser([](const Headless::TMenuRequest&) { return 31u; });
    EXPECT_EQ(Track(), 31u) << "items of submenus are choices too";
}

TEST_F(Tracking, AlignmentAndTheWorkAreaPlaceTheMenu) {
    struct Case {
        UINT Flags;
        int X, Y;
    };
    int Width = 0, Height = 0, Left = 0, Top = 0;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest& R) {
        RECT Bounds;
        GetWindowRect(R.Popup, &Bounds);
        Width = Bounds.right - Bounds.left;
        Height = Bounds.bottom - Bounds.top;
        Left = R.X;
        Top = R.Y;
        return 0u;
    });
    Track(500, 300);
    ASSERT_GT(Width, 0);
    Track(500, 300, TPM_RIGHTALIGN | TPM_BOTTOMALIGN);
    EXPECT_EQ(Left, 500 - Width);
    EXPECT_EQ(Top, 300 - Height);
    Track(500, 300, TPM_CENTERALIGN);
    EXPECT_EQ(Left, 500 - Width / 2);
    // Near the bottom-right corner of the 1024 x 768 work area: above the point, pushed left.
    Track(1020, 760);
    EXPECT_EQ(Left, 1024 - Width);
    EXPECT_EQ(Top, 760 - Height);
}

TEST_F(Tracking, WithoutReturnCmdTheOwnerGetsWmCommand) {
    std::vector<WPARAM> Commands;
    const HWND Owner = Classes::AllocateHWnd([&](Messages::TMessage& M) {
        if (M.Msg == Messages::WM_COMMAND) Commands.push_back(M.WParam);
    });
    Headless::SetMenuChooser([](const Headless::TMenuRequest&) { return 15u; });
    EXPECT_EQ(TrackPopupMenu(Menu, 0, 10, 10, 0, Owner, nullptr), TRUE);
    ProcessMessages();
    EXPECT_EQ(Commands, std::vector<WPARAM>{15});
    Classes::DeallocateHWnd(Owner);
}

TEST_F(Tracking, QuitEndsTheMenuAndIsKeptForTheOuterLoop) {
    PostQuitMessage(3);
    EXPECT_EQ(Track(), 0u);
    // Messages posted meanwhile (the owner's first frame shown) come before it.
    MSG M{};
    while (PeekMessageA(&M, 0, 0, 0, PM_REMOVE) && M.message != WM_QUIT) {
    }
    EXPECT_EQ(M.message, WM_QUIT);
    EXPECT_EQ(M.wParam, 3u);
}

// The menu lasts while the focus moves between the program's own windows,
// and ends as dismissed when another program (or the desktop) gets the focus,
// which every top-level window of ours hears as WM_ACTIVATEAPP, hidden or not.
TEST_F(Tracking, TheProgramLosingTheFocusDismisses) {
    Forms::TForm Other(nullptr);
    Other.SetBounds(500, 100, 200, 100);
    Other.Show();
    std::vector<WPARAM> Seen;
    TCreateParams P;
    P.Style = WS_POPUP;
    HWND Watcher = 0;
    Watcher = CreateWindowExA(P, [&](Messages::TMessage& M) {
        if (M.Msg == WM_ACTIVATEAPP) Seen.push_back(M.WParam);
        M.Result = DefWindowProcA(Watcher, M.Msg, M.WParam, M.LParam);
    });
    ASSERT_NE(Watcher, HWND(0));

    struct TCase {
        const char* Name;
        HWND FocusTo;  // 0: another program
        UINT Chosen;   // Down and Enter, typed after the focus moved, choose 10
        std::vector<WPARAM> Seen;
    };
    for (const TCase& C : {TCase{"to another form of ours", Other.Handle(), 10, {}},
                           TCase{"to another program", 0, 0, {FALSE}}}) {
        SCOPED_TRACE(C.Name);
        Headless::FocusFromOutside(Form->Handle());
        ProcessMessages();
        Seen.clear();
        HWND Popup = 0;
        Headless::SetMenuChooser([&](const Headless::TMenuRequest& R) {
            Popup = R.Popup;
            Headless::FocusFromOutside(C.FocusTo);
            Headless::Key(VK_DOWN);
            Headless::Key(VK_RETURN);
            return Headless::MenuInteractive;
        });
        EXPECT_EQ(Track(), C.Chosen);
        EXPECT_FALSE(IsWindow(Popup)) << "the menu closed";
        ProcessMessages();
        EXPECT_EQ(Seen, C.Seen);
    }
    Headless::FocusFromOutside(Form->Handle());
    ProcessMessages();
    EXPECT_EQ(Seen, (std::vector<WPARAM>{FALSE, TRUE})) << "the program active again";
    DestroyWindow(Watcher);
}

TEST_F(Tracking, BadMenusAndNestedTracking) {
    SetLastError(0);
    EXPECT_EQ(TrackPopupMenu(0, TPM_RETURNCMD, 0, 0, 0, 0, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    const HMENU Empty = CreatePopupMenu();
    EXPECT_EQ(TrackPopupMenu(Empty, TPM_RETURNCMD, 0, 0, 0, 0, nullptr), FALSE);
    DestroyMenu(Empty);
    BOOL Inner = TRUE;
    DWORD InnerError = 0;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest&) {
        Inner = TrackPopupMenu(Menu, TPM_RETURNCMD, 0, 0, 0, 0, nullptr);
        InnerError = GetLastError();
        return 10u;
    });
    EXPECT_EQ(Track(), 10u);
    EXPECT_EQ(Inner, FALSE);
    EXPECT_EQ(InnerError, ERROR_POPUP_ALREADY_ACTIVE);
}

}  // namespace
}  // namespace MenuTest
