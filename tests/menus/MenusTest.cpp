// The class library's menus: shortcuts, the item tree and its command
// identifiers, native menus built from items, and popup menus whose chosen
// command reaches the item that carries it.
#include <memory>
#include <set>

#include "MenuFixture.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"

namespace MenuTest {
namespace {

using namespace Menus;
using Windows::HMENU;
namespace Headless = Windows::Headless;

struct ShortCutCase {
    uint16_t Key;
    TShiftState Shift;
    const char* Text;
};

TEST(ShortCuts, TextOfEachKeyAndModifier) {
    const ShortCutCase Cases[] = {
        {Messages::VK_F4, {ssAlt}, "Alt+F4"},
        {'S', {ssCtrl, ssShift}, "Shift+Ctrl+S"},
        {Messages::VK_DELETE, {ssCtrl}, "Ctrl+Del"},
        {'7', {}, "7"},
        {Messages::VK_F12, {ssShift, ssAlt}, "Shift+Alt+F12"},
        {Messages::VK_RETURN, {}, "Enter"},
        {Messages::VK_ESCAPE, {}, "Esc"},
        {Messages::VK_NEXT, {}, "PgDn"},
        {Messages::VK_SHIFT, {ssCtrl}, ""},  // a modifier alone is no shortcut
    };
    for (const ShortCutCase& C : Cases) EXPECT_EQ(ShortCutToText(ShortCut(C.Key, C.Shift)), C.Text) << C.Text;
    EXPECT_EQ(ShortCut(Messages::VK_F4, {ssAlt}), 0x8073);
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_EQ(ShortCut(0x1234, {}), 0) << "keys are one byte";
}

TEST(MenuItems, CommandsAreUniqueNonZeroAndReused) {
    std::set<uint16_t> Seen;
    std::vector<std::unique_ptr<TMenuItem>> Items;
    for (int I = 0; I < 300; ++I) {
        Items.push_back(std::make_unique<TMenuItem>(nullptr));
        EXPECT_NE(Items.back()->Command(), 0);
        EXPECT_TRUE(Seen.insert(Items.back()->Command()).second);
    }
    Items.clear();
    // Freed identifiers come back eventually; a fresh item never takes a live one.
    TMenuItem Kept(nullptr);
    for (int I = 0; I < 70000; ++I) {
        TMenuItem Other(nullptr);
        ASSERT_NE(Other.Command(), Kept.Command());
    }
}

TEST(MenuItems, TheTreeOwnsItsItems) {
    auto Root = std::make_unique<TMenuItem>(nullptr);
    TMenuItem* A = NewItem("A", 0, false, true, {}, 0, "A");
    TMenuItem* B = NewItem("B", 0, false, true, {}, 0, "B");
    TMenuItem* C = NewLine();
    Root->Add(A);
    Root->Insert(0, B);
    A->Add(C);
    EXPECT_EQ(Root->Count(), 2);
    EXPECT_EQ(Root->Items(0), B);
    EXPECT_EQ(C->Parent(), A);
    EXPECT_EQ(C->Caption(), "-");
    EXPECT_EQ(Root->FindByCommand(C->Command()), C);
    EXPECT_THROW(Root->Add(C), EMenuError) << "already in a menu";
    EXPECT_THROW(C->Add(Root.get()), EMenuError) << "into itself";
    EXPECT_THROW(Root->Items(2), EMenuError);
    delete B;  // leaves its parent
    EXPECT_EQ(Root->Count(), 1);
    Root->Remove(A);
    EXPECT_EQ(A->Parent(), nullptr);
    delete A;  // takes C along
    Root.reset();
}

// Items as a native menu shows them: visible ones only, separators, the
// shortcut after a tab, submenus, states, breaks and the default item.
TEST(MenuItems, TheNativeMenuFollowsTheItems) {
    TPopupMenu Menu(nullptr);
    TMenuItem* Items = Menu.Items();
    Items->Add(NewItem("&Save", ShortCut('S', {ssCtrl}), true, false, {}, 0, ""));
    Items->Add(NewLine());
    TMenuItem* Hidden = NewItem("Hidden", 0, false, true, {}, 0, "");
    Hidden->SetVisible(false);
    Items->Add(Hidden);
    TMenuItem* Parent = NewItem("Sub", 0, false, true, {}, 0, "");
    Parent->Add(NewItem("Leaf", 0, false, true, {}, 0, ""));
    Items->Add(Parent);
    TMenuItem* Broken = NewItem("Col", 0, false, true, {}, 0, "");
    Broken->SetBreak(mbBarBreak);
    Broken->SetDefault(true);
    Items->Add(Broken);

    const HMENU H = Menu.Handle();
    ASSERT_EQ(Windows::GetMenuItemCount(H), 4);
    EXPECT_EQ(Windows::GetMenuText(H, 0, Windows::MF_BYPOSITION), "&Save\tCtrl+S");
    EXPECT_EQ(Windows::GetMenuState(H, 0, Windows::MF_BYPOSITION), Windows::MF_CHECKED | Windows::MF_GRAYED);
    EXPECT_EQ(Windows::GetMenuItemID(H, 0), Items->Items(0)->Command());
    EXPECT_EQ(Windows::GetMenuState(H, 1, Windows::MF_BYPOSITION),
              Windows::MF_SEPARATOR | Windows::MF_GRAYED | Windows::MF_DISABLED);
    EXPECT_EQ(Windows::GetMenuText(H, 2, Windows::MF_BYPOSITION), "Sub");
    EXPECT_EQ(Windows::GetMenuItemCount(Windows::GetSubMenu(H, 2)), 1);
    EXPECT_EQ(Windows::GetMenuState(H, 3, Windows::MF_BYPOSITION), Windows::MF_MENUBARBREAK | Windows::MF_DEFAULT);
    EXPECT_EQ(Menu.Handle(), H) << "kept while nothing changes";

    Hidden->SetVisible(true);
    const HMENU Rebuilt = Menu.Handle();
    EXPECT_FALSE(Windows::IsMenu(H));
    EXPECT_EQ(Windows::GetMenuItemCount(Rebuilt), 5);
}

class PopupMenus : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->Show();
        Windows::ProcessMessages();
    }
    void TearDown() override {
        Form.reset();
        MenuFixture::TearDown();
    }
    void Choose(uint16_t ACommand) {
        Headless::SetMenuChooser([ACommand](const Headless::TMenuRequest&) { return Windows::UINT(ACommand); });
    }
    std::unique_ptr<Forms::TForm> Form;
};

TEST_F(PopupMenus, TheChosenItemIsClickedAndAHeaderNever) {
    auto* Menu = new TPopupMenu(Form.get());
    std::vector<std::string> Clicked;
    auto Record = [&](System::TObject* S) { Clicked.push_back(static_cast<TMenuItem*>(S)->Caption()); };
    TMenuItem* Header = NewItem("Header", 0, false, true, Record, 0, "");
    TMenuItem* Leaf = NewItem("Leaf", 0, false, true, Record, 0, "");
    Header->Add(Leaf);
    TMenuItem* Top = NewItem("Top", 0, false, true, Record, 0, "");
    Menu->Items()->Add(Header);
    Menu->Items()->Add(Top);
    int Popups = 0;
    Menu->SetOnPopup([&](System::TObject*) { ++Popups; });

    Choose(Top->Command());
    Menu->Popup(10, 10);
    Choose(Leaf->Command());
    Menu->Popup(10, 10);
    Choose(Header->Command());
    Menu->Popup(10, 10);
    EXPECT_EQ(Clicked, (std::vector<std::string>{"Top", "Leaf"}));
    EXPECT_EQ(Popups, 3);
}

// A command chosen in one menu reaches the item of another that carries it:
// the popup list hands it to whichever menu has it.
TEST_F(PopupMenus, ACopiedItemReachesItsOwnMenu) {
    auto* Source = new TPopupMenu(Form.get());
    int Clicks = 0;
    TMenuItem* Item = NewItem("Elsewhere", 0, false, true, [&](System::TObject*) { ++Clicks; }, 0, "");
    Source->Items()->Add(Item);
    auto* Shown = new TPopupMenu(Form.get());
    Shown->Items()->Add(NewItem("Own", 0, false, true, {}, 0, ""));
    Windows::AppendMenuA(Shown->Handle(), 0, Item->Command(), "Copy");
    Choose(Item->Command());
    Shown->Popup(10, 10);
    EXPECT_EQ(Clicks, 1);
    delete Source;
    Shown->Popup(10, 10);  // the item is gone: nothing happens
    EXPECT_EQ(Clicks, 1);
}

TEST_F(PopupMenus, AlignmentPlacesTheMenuAroundThePoint) {
    auto* Menu = new TPopupMenu(Form.get());
    Menu->Items()->Add(NewItem("Item", 0, false, true, {}, 0, ""));
    int Left = 0, Width = 0;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest& R) {
        Windows::RECT B;
        Windows::GetWindowRect(R.Popup, &B);
        Left = R.X;
        Width = B.right - B.left;
        return 0u;
    });
    Menu->Popup(400, 300);
    EXPECT_EQ(Left, 400);
    Menu->SetAlignment(paRight);
    Menu->Popup(400, 300);
    EXPECT_EQ(Left, 400 - Width);
    Menu->SetAlignment(paCenter);
    Menu->Popup(400, 300);
    EXPECT_EQ(Left, 400 - Width / 2);
}

TEST_F(PopupMenus, FormFilesKeepTheItems) {
    auto* Menu = new TPopupMenu(Form.get());
    Menu->SetName("PopupMenu1");
    auto* N1 = new TMenuItem(Form.get());
    N1->SetName("N1");
    N1->SetCaption("-");
    auto* About = new TMenuItem(Form.get());
    About->SetName("About1");
    About->SetCaption("About");
    About->SetShortCut(ShortCut(Messages::VK_F1, {}));
    Menu->Items()->Add(N1);
    Menu->Items()->Add(About);
    Form->SetName("Form1");
    // The menu's place on a designer's surface is kept; an item has none to keep.
    Menu->SetDesignLeft(72);
    Menu->SetDesignTop(216);
    N1->SetDesignLeft(5);
    const std::string Text = Classes::WriteComponentText(Form.get());
    EXPECT_NE(Text.find("  object PopupMenu1: TPopupMenu\n"
                        "    Left = 72\n"
                        "    Top = 216\n"
                        "    object N1: TMenuItem\n"
                        "      Caption = '-'\n"
                        "    end\n"
                        "    object About1: TMenuItem\n"
                        "      Caption = 'About'\n"
                        "      ShortCut = 112\n"
                        "    end\n"
                        "  end\n"),
              std::string::npos)
        << Text;

    Forms::TForm Copy(nullptr);
    Classes::ReadComponentText(Text, &Copy);
    auto* Read = dynamic_cast<TPopupMenu*>(Copy.FindComponent("PopupMenu1"));
    ASSERT_NE(Read, nullptr);
    ASSERT_EQ(Read->Items()->Count(), 2);
    EXPECT_EQ(Read->Items()->Items(1)->Caption(), "About");
    EXPECT_EQ(Read->Items()->Items(1)->Owner(), &Copy);
    EXPECT_EQ(Read->DesignLeft(), 72);
    EXPECT_EQ(Read->DesignTop(), 216);
    EXPECT_EQ(Classes::WriteComponentText(&Copy), Text);
}

}  // namespace
}  // namespace MenuTest
