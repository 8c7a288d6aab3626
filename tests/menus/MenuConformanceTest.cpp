// Native menus answering as the system's own do: a destroyed submenu's item,
// separators, popup item states, lookups and nesting depth.
#include <vector>

#include "MenuFixture.h"

namespace MenuTest {
namespace {

using namespace Windows;

// A menu:  0 "&Open" 1010 | 1 "&More" > { "&Inner" 1030, "&Deep" 1031 } | 2 "&Close" 1014
// (commands above any slot of a menu handle, which some tests use as a command)
class Conformance : public ::testing::Test {
protected:
    void SetUp() override {
        Sub = CreatePopupMenu();
        AppendMenuA(Sub, MF_STRING, 1030, "&Inner");
        AppendMenuA(Sub, MF_STRING, 1031, "&Deep");
        Menu = CreatePopupMenu();
        AppendMenuA(Menu, MF_STRING, 1010, "&Open");
        AppendMenuA(Menu, MF_POPUP, UINT_PTR(Sub), "&More");
        AppendMenuA(Menu, MF_STRING, 1014, "&Close");
    }
    void TearDown() override { DestroyMenu(Menu); }
    HMENU Menu = 0, Sub = 0;
};

TEST_F(Conformance, ADestroyedSubmenuLeavesItsItemInPlace) {
    ASSERT_TRUE(DestroyMenu(Sub));
    EXPECT_FALSE(IsMenu(Sub));
    EXPECT_EQ(GetMenuItemCount(Menu), 3);
    EXPECT_EQ(GetMenuText(Menu, 1, MF_BYPOSITION), "&More");
    EXPECT_EQ(GetMenuItemID(Menu, 2), 1014u) << "later items keep their positions";
    EXPECT_EQ(GetSubMenu(Menu, 1), Sub) << "the item still names the handle, which is no menu now";
    EXPECT_EQ(GetMenuState(Menu, 1, MF_BYPOSITION), MF_POPUP) << "a popup item of no items";
    EXPECT_EQ(GetMenuState(Menu, 1030, MF_BYCOMMAND), 0xFFFFFFFFu) << "the gone items are not found by command";

    // A submenu appended after it is found and still goes with the menu.
    const HMENU Other = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(Other, MF_STRING, 1030, "Elsewhere"));
    ASSERT_TRUE(AppendMenuA(Menu, MF_POPUP, UINT_PTR(Other), "Other"));
    EXPECT_EQ(GetMenuText(Menu, 1030, MF_BYCOMMAND), "Elsewhere");
    ASSERT_TRUE(DestroyMenu(Menu));
    Menu = 0;
    EXPECT_FALSE(IsMenu(Other));
}

// Separators read back grayed and disabled, whether flagged so or made by a
// text item given no text; an empty text is a text item all the same.
TEST(MenuSeparators, ComeFromTheFlagOrFromNoText) {
    const HMENU M = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(M, MF_SEPARATOR, 8, "separator"));
    ASSERT_TRUE(AppendMenuA(M, MF_STRING, 6, nullptr));
    ASSERT_TRUE(AppendMenuA(M, MF_STRING, 7, ""));
    ASSERT_TRUE(AppendMenuA(M, MF_SEPARATOR | MF_MENUBREAK, 9, nullptr));
    constexpr UINT Sep = MF_SEPARATOR | MF_GRAYED | MF_DISABLED;
    const UINT Expected[] = {Sep, Sep, MF_STRING, Sep | MF_MENUBREAK};
    ASSERT_EQ(GetMenuItemCount(M), 4);
    for (UINT I = 0; I < 4; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(GetMenuState(M, I, MF_BYPOSITION), Expected[I]);
        EXPECT_EQ(GetMenuText(M, I, MF_BYPOSITION), "");
    }
    EXPECT_EQ(GetMenuItemID(M, 2), 7u);
    DestroyMenu(M);
}

TEST_F(Conformance, APopupItemsStateCarriesItsSubmenusItemCount) {
    EXPECT_EQ(GetMenuState(Menu, 1, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EnableMenuItem(Menu, 1, MF_BYPOSITION | MF_GRAYED);
    CheckMenuItem(Menu, 1, MF_BYPOSITION | MF_CHECKED);
    ASSERT_TRUE(SetMenuDefaultItem(Menu, 1, TRUE));
    AppendMenuA(Sub, MF_SEPARATOR, 0, nullptr);
    EXPECT_EQ(GetMenuState(Menu, 1, MF_BYPOSITION), (3u << 8) | MF_POPUP | MF_GRAYED | MF_CHECKED)
        << "the count follows the submenu; MF_DEFAULT has no room beside it";
}

TEST_F(Conformance, GetMenuStringAWithNoRoomAnswersTheLength) {
    char Buffer[4] = "xyz";
    EXPECT_EQ(GetMenuStringA(Menu, 1010, Buffer, 0, MF_BYCOMMAND), 5);
    EXPECT_STREQ(Buffer, "xyz") << "nothing is written";
    EXPECT_EQ(GetMenuStringA(Menu, 1, Buffer, 0, MF_BYPOSITION), 5);
    EXPECT_EQ(GetMenuStringA(Menu, 99, Buffer, 0, MF_BYCOMMAND), 0);
}

// By command a submenu's handle names its popup item, unless an item of that
// identifier lies anywhere in the tree.
TEST_F(Conformance, ASubmenusHandleFindsItsPopupItemLast) {
    const UINT Id = UINT(Sub);
    EXPECT_EQ(GetMenuText(Menu, Id, MF_BYCOMMAND), "&More");
    EXPECT_EQ(GetMenuState(Menu, Id, MF_BYCOMMAND), (2u << 8) | MF_POPUP);
    ASSERT_TRUE(AppendMenuA(Menu, MF_STRING, Id, "After"));
    EXPECT_EQ(GetMenuText(Menu, Id, MF_BYCOMMAND), "After");
    ASSERT_TRUE(AppendMenuA(Sub, MF_STRING, Id, "Inside"));
    EXPECT_EQ(GetMenuText(Menu, Id, MF_BYCOMMAND), "Inside") << "depth first, as any command";
}

TEST(MenuAppend, APopupWithAHandleThatIsNoMenuIsAPlainItem) {
    const HMENU M = CreatePopupMenu();
    const HMENU Gone = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(Gone));
    ASSERT_TRUE(AppendMenuA(M, MF_POPUP | MF_CHECKED, 0x1234, "Plain"));
    ASSERT_TRUE(AppendMenuA(M, MF_POPUP, UINT_PTR(Gone), "Stale"));
    EXPECT_EQ(GetMenuItemID(M, 0), 0x1234u);
    EXPECT_EQ(GetSubMenu(M, 0), HMENU(0));
    EXPECT_EQ(GetMenuState(M, 0, MF_BYPOSITION), MF_CHECKED);
    EXPECT_EQ(GetMenuItemID(M, 1), UINT(Gone) & 0xFFFF);
    EXPECT_EQ(GetMenuState(M, 0x1234, MF_BYCOMMAND), MF_CHECKED);
    DestroyMenu(M);
}

// Menus nest 25 deep: the limit counts the menus above the one appended to as
// well as the levels of the submenu, and failing leaves the last error alone.
TEST(MenuAppend, MenusNestTwentyFiveDeep) {
    std::vector<HMENU> Chain(100);
    for (HMENU& M : Chain) M = CreatePopupMenu();
    SetLastError(12345678);
    size_t Depth = 1;
    while (Depth < Chain.size() && AppendMenuA(Chain[Depth], MF_POPUP, UINT_PTR(Chain[Depth - 1]), "test")) ++Depth;
    EXPECT_EQ(Depth, 25u);
    EXPECT_EQ(GetLastError(), 12345678u);
    EXPECT_EQ(GetMenuItemCount(Chain[25]), 0) << "the failed append added nothing";

    const HMENU Top = CreatePopupMenu(), Leaf = CreatePopupMenu();
    EXPECT_FALSE(AppendMenuA(Top, MF_POPUP, UINT_PTR(Chain[24]), "above the root"));
    EXPECT_FALSE(AppendMenuA(Chain[0], MF_POPUP, UINT_PTR(Leaf), "below the deepest"));
    EXPECT_TRUE(AppendMenuA(Chain[1], MF_POPUP, UINT_PTR(Leaf), "beside the deepest"));
    for (auto M = Chain.rbegin(); M != Chain.rend(); ++M) DestroyMenu(*M);
    DestroyMenu(Top);
}

}  // namespace
}  // namespace MenuTest
