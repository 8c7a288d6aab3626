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

}  // namespace
}  // namespace MenuTest
