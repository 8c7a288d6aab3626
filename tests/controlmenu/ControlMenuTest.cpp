// The control menu: the standard commands as the window state allows them,
// native copies of the input menu's items, and what choosing each one does.
#include "CaptionFixture.h"

namespace CaptionTest {
namespace {

using namespace Windows;
constexpr UINT Gray = MF_GRAYED;
constexpr UINT Separator = MF_SEPARATOR | MF_GRAYED | MF_DISABLED;  // as separators read back

// The flags say which items are enabled. Minimize and Close have no flag, because the expected
// list has them enabled in every state.
struct StateCase {
    Forms::TWindowState State;
    bool Restore, Move, Size, Maximize;
};

class ControlMenuStates : public CaptionFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ControlMenuStates, TheStandardItemsFollowTheWindowState) {
    const StateCase& C = GetParam();
    Form->SetWindowState(C.State);
    Windows::ProcessMessages();
    // Without an input menu the output menu holds just the seven standard items, at indexes 0 to
    // 6.
    Menu->SetInputMenu(nullptr);
    // Asked for after the state change, since the items are enabled by the window state at the
    // time the menu is built.
    TPopupMenu* Out = Menu->GetOutputMenu();
    ASSERT_EQ(Out->Items()->Count(), 7);
    EXPECT_EQ(Out->Items()->Items(0)->Name(), "RestoreItem");
    EXPECT_EQ(Out->Items()->Items(6)->Name(), "CloseItem");
    // The Alt flag 0x8000 plus the key code of F4, 0x73, which the native text shows as "Alt+F4".
    EXPECT_EQ(Out->Items()->Items(6)->ShortCut(), 0x8073);
    auto G = [](bool AEnabled) { return AEnabled ? 0u : Gray; };
    const std::vector<TShownItem> Want = {
        {G(C.Restore), "&Restore", -1},        {G(C.Move), "&Move", -1},         {G(C.Size), "&Size", -1},
        {0, "Mi&nimize", -1},                   {G(C.Maximize), "Ma&ximize", -1}, {Separator, "", -1},
        {MF_DEFAULT, "&Close\tAlt+F4", -1}};
    EXPECT_EQ(Shown(Out->Handle()), Want);
}

// The flags run Restore, Move, Size, Maximize. A normal window has nothing to restore, a maximized
// one can be restored but not moved or sized, and the minimized row expects all four to be
// disabled.
INSTANTIATE_TEST_SUITE_P(Table, ControlMenuStates,
                         ::testing::Values(StateCase{Forms::wsNormal, false, true, true, true},
                                           StateCase{Forms::wsMaximized, true, false, false, false},
                                           StateCase{Forms::wsMinimized, false, false, false, false}));

// Every rule of the copy in one input menu.
TEST_F(CaptionFixture, TheInputMenuIsCopiedItemByItem) {
    using Menus::NewItem;
    TMenuItem* Items = Popup->Items();
    // Removes the separator and About item from the fixture, so the copies counted below come from
    // this test alone.
    Items->Clear();
    // Hands the item back so that a property can be set in the same statement.
    auto Add = [&](TMenuItem* AItem) {
        Items->Add(AItem);
        return AItem;
    };
    Add(NewItem("&Plain", 0, false, true, {}, 0, ""));
    Add(NewItem("Keys", Menus::ShortCut('S', {Menus::ssCtrl}), false, true, {}, 0, ""));
    // After the shortcut come checked and then enabled, so this item is checked and disabled and
    // reads back as MF_CHECKED | MF_GRAYED.
    Add(NewItem("Off", 0, true, false, {}, 0, ""));
    Add(NewItem("Radio", 0, true, true, {}, 0, ""))->SetRadioItem(true);
    // An invisible plain item is left out of the copy, unlike the invisible separator and the
    // invisible parent that follow.
    Add(NewItem("Hidden", 0, false, true, {}, 0, ""))->SetVisible(false);
    TMenuItem* HiddenLine = Add(Menus::NewLine());
    HiddenLine->SetVisible(false);
    TMenuItem* HiddenParent = Add(NewItem("Folder", 0, true, false, {}, 0, ""));
    HiddenParent->SetVisible(false);
    HiddenParent->Add(NewItem("Inside", 0, false, true, {}, 0, ""));
    HiddenParent->Add(Menus::NewLine());
    Add(NewItem("Column", 0, false, true, {}, 0, ""))->SetBreak(Menus::mbBreak);
    Add(NewItem("Bar", 0, false, true, {}, 0, ""))->SetBreak(Menus::mbBarBreak);
    TMenuItem* DashParent = Add(Menus::NewLine());
    // The caption "-" wins over having children: the copy is a plain separator without a submenu,
    // and this child is not copied.
    DashParent->Add(NewItem("Lost", 0, false, true, {}, 0, ""));
    TMenuItem* Default = Add(NewItem("Bold", 0, false, true, {}, 0, ""));
    Default->SetDefault(true);  // no effect on a copy

    const std::vector<TShownItem> All = Shown(Menu->GetOutputMenu()->Handle());
    // Seven standard items come first. Eleven items were added above, and all but "Hidden" are
    // copied, which makes ten.
    ASSERT_EQ(All.size(), 7u + 10u);
    const std::vector<TShownItem> Copied(All.begin() + 7, All.end());
    // The text of a copy is the caption, a tab and the shortcut's name, so an item without a
    // shortcut ends in a bare tab. For an item with a submenu, GetMenuState puts the number of
    // subitems in the high byte, hence 2 << 8 for "Folder".
    const std::vector<TShownItem> Want = {
        {0, "&Plain\t", -1},
        {0, "Keys\tCtrl+S", -1},
        {MF_CHECKED | MF_GRAYED, "Off\t", -1},
        {MF_CHECKED, "Radio\t", -1},
        {Separator, "", -1},  // invisible separator
        {(2u << 8) | MF_POPUP, "Folder\t", 2},  // invisible, disabled and checked, with children
        {MF_MENUBREAK, "Column\t", -1},
        {MF_MENUBARBREAK, "Bar\t", -1},
        {Separator, "", -1},  // "-" with children
        {0, "Bold\t", -1},
    };
    EXPECT_EQ(Copied, Want);
    // The copies carry the input items' commands.
    EXPECT_EQ(GetMenuItemID(Menu->OutputMenu()->Handle(), 7), Items->Items(0)->Command());
    // OutputMenu returns the menu already built, where GetOutputMenu would build another. A search
    // by command also looks into submenus, so this finds the copy of "Inside"; 0 means present,
    // enabled and unchecked, while a missing item would give all bits set.
    EXPECT_EQ(GetMenuState(Menu->OutputMenu()->Handle(), HiddenParent->Items(0)->Command(), MF_BYCOMMAND), 0u);
}

TEST_F(CaptionFixture, ChoosingACopyClicksTheInputItemAndAHeaderNever) {
    // The header shares the AboutClicks counter, so a click on it would show up as a 2 in the last
    // check.
    TMenuItem* Header = Menus::NewItem("Header", 0, false, true, [this](System::TObject*) { ++AboutClicks; }, 0, "");
    int LeafClicks = 0;
    TMenuItem* Leaf = Menus::NewItem("Leaf", 0, false, true, [&](System::TObject*) { ++LeafClicks; }, 0, "");
    // Having a child is what turns the item into a submenu's header.
    Header->Add(Leaf);
    Popup->Items()->Add(Header);
    auto Choose = [&](uint16_t ACommand) {
        // The chooser stands in for the user: the command it returns is the item picked from the
        // menu that Popup opens.
        Headless::SetMenuChooser([ACommand](const Headless::TMenuRequest&) { return UINT(ACommand); });
        Menu->GetOutputMenu()->Popup(10, 10);
    };
    Choose(About->Command());
    EXPECT_EQ(AboutClicks, 1);
    Choose(Leaf->Command());
    EXPECT_EQ(LeafClicks, 1);
    Choose(Header->Command());
    EXPECT_EQ(AboutClicks, 1) << "a submenu's header is no choice";
    EXPECT_EQ(Closes, 0);
}

TEST_F(CaptionFixture, EachOutputMenuIsNewAndTheOldOneGone) {
    TPopupMenu* First = Menu->GetOutputMenu();
    // The handle is kept as a value because First no longer points to a live menu after the next
    // call.
    const HMENU FirstHandle = First->Handle();
    TPopupMenu* Second = Menu->GetOutputMenu();
    EXPECT_FALSE(IsMenu(FirstHandle));
    EXPECT_EQ(Menu->ComponentCount(), 1) << "only the newest menu is left";
    EXPECT_EQ(Menu->Components(0), Second);
    EXPECT_TRUE(Menu->Execute());
}

TEST_F(CaptionFixture, DestroyingTheInputMenuEmptiesTheReference) {
    delete Popup;
    Popup = nullptr;
    EXPECT_EQ(Menu->InputMenu(), nullptr);
    EXPECT_EQ(GetMenuItemCount(Menu->GetOutputMenu()->Handle()), 7);
}

// An input menu of another owner (a second form, a data module) tells the
// control menu of its end too.
TEST_F(CaptionFixture, AnInputMenuOwnedElsewhereEmptiesTheReferenceWhenDestroyed) {
    // The owner is neither the form nor the control menu, so the notice of the menu's end cannot
    // come through a shared owner.
    auto Elsewhere = std::make_unique<Classes::TComponent>(nullptr);
    auto* Foreign = new TPopupMenu(Elsewhere.get());
    Foreign->Items()->Add(Menus::NewItem("&Foreign", 0, false, true, {}, 0, "ForeignItem"));
    Menu->SetInputMenu(Foreign);
    // Seven standard items and the one copy. After the owner and its menu are gone, the count
    // falls back to 7.
    EXPECT_EQ(GetMenuItemCount(Menu->GetOutputMenu()->Handle()), 8);
    Elsewhere.reset();
    EXPECT_EQ(Menu->InputMenu(), nullptr);
    EXPECT_EQ(GetMenuItemCount(Menu->GetOutputMenu()->Handle()), 7);
}

TEST(Registration, BothComponentsGoOnTheLustrelPage) {
    ControlMenu::Register();
    MorphBitButton::Register();
    const std::vector<Classes::TClass> Page = Classes::ComponentsOnPage("Lustrel");
    // The page lists the classes in the order of registration, so the two Register calls above
    // must keep theirs.
    EXPECT_EQ(Page, (std::vector<Classes::TClass>{TControlMenu::StaticClass(), TMorphBitButton::StaticClass()}));
    EXPECT_EQ(Classes::FindClass("TMorphBitButton"), TMorphBitButton::StaticClass());
    EXPECT_EQ(Classes::FindClass("TControlMenu"), TControlMenu::StaticClass());
}

// Each unit is initialised when the program starts; finalised, form files no
// longer find its class, and initialised again they do.
TEST(Registration, AUnitsClassIsFoundWhileItIsInitialised) {
    struct UnitCase {
        const char* ClassName;
        void (*Initialization)();
        void (*Finalization)();
    };
    // Each row pairs a class name with the two functions of its unit, so the same steps run for
    // all three.
    for (const UnitCase& U : {UnitCase{"TResourceFlag", Tvthread::Initialization, Tvthread::Finalization},
                              UnitCase{"TControlMenu", ControlMenu::Initialization, ControlMenu::Finalization},
                              UnitCase{"TMorphBitButton", MorphBitButton::Initialization,
                                       MorphBitButton::Finalization}}) {
        SCOPED_TRACE(U.ClassName);
        // Start-up must already have registered the class. An assertion, because the steps below
        // mean nothing otherwise.
        ASSERT_NE(Classes::GetClass(U.ClassName), nullptr);
        U.Finalization();
        EXPECT_EQ(Classes::GetClass(U.ClassName), nullptr);
        // The text is a minimal form file, for example "object X: TControlMenu" and "end". Reading
        // it needs the class by name, so it fails while the unit is finalised.
        EXPECT_THROW(Classes::ReadComponentText(std::string("object X: ") + U.ClassName + "\nend\n", nullptr),
                     Classes::EReadError);
        // Also puts the class back for the tests that run later in the same process.
        U.Initialization();
        EXPECT_NE(Classes::GetClass(U.ClassName), nullptr);
    }
}

TEST_F(CaptionFixture, AControlMenuNotOwnedByAFormSaysSo) {
    // A plain component as owner. It destroys the control menu at the end of the test, so there is
    // no delete here.
    Classes::TComponent Holder(nullptr);
    auto* Stray = new TControlMenu(&Holder);
    Stray->SetName("Stray");
    try {
        Stray->GetOutputMenu();
        ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "TControlMenu 'Stray' must be owned by a form, not by TComponent");
    }
    // A command handler called directly makes the same demand on the owner as building the menu
    // does.
    EXPECT_THROW(Stray->CloseClick(nullptr), SysUtils::EInvalidOperation);
}

// What each standard item does to the form, chosen through the menu.
TEST_F(CaptionFixture, TheStandardItemsActOnTheForm) {
    // Picks a standard item by its index in the output menu, 0 for Restore to 6 for Close.
    auto Choose = [&](int AIndex) {
        TPopupMenu* Out = Menu->GetOutputMenu();
        // Read from the menu that is about to open, since each call of GetOutputMenu builds new
        // items.
        const uint16_t Command = Out->Items()->Items(AIndex)->Command();
        // The command is captured by value because the chooser stays installed after this lambda
        // returns.
        Headless::SetMenuChooser([Command](const Headless::TMenuRequest&) { return UINT(Command); });
        Out->Popup(10, 10);
        Windows::ProcessMessages();
    };
    Choose(4);  // Maximize
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);
    EXPECT_TRUE(IsZoomed(Form->Handle()));
    Choose(0);  // Restore
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
    EXPECT_EQ(Form->Left(), 250);
    Choose(3);  // Minimize: the application, not the form's own state
    EXPECT_TRUE(IsIconic(Form->Handle()));
    // The window is iconic but the form's own state is unchanged, as with the minimize caption
    // button.
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
    Forms::Application->Restore();
    Windows::ProcessMessages();
    Form->SetFormStyle(Forms::fsMDIChild);
    Choose(3);  // an MDI child minimizes itself
    EXPECT_EQ(Form->WindowState(), Forms::wsMinimized);
    // State and style go back to normal so that Close is tried on an ordinary form.
    Form->SetWindowState(Forms::wsNormal);
    Form->SetFormStyle(Forms::fsNormal);
    Windows::ProcessMessages();
    Choose(6);  // Close
    EXPECT_EQ(Closes, 1);
    // The fixture's OnClose asks for caHide, so the form is hidden but still exists and can be
    // queried.
    EXPECT_FALSE(Form->Visible());
}

// Move and Size start the keyboard move and size of the window (headless: our
// own loop): arrows, then Enter keeps the result, Escape puts it back.
TEST_F(CaptionFixture, MoveAndSizeRunTheKeyboardLoop) {
    auto Choose = [&](int AIndex, std::vector<unsigned> AKeys) {
        TPopupMenu* Out = Menu->GetOutputMenu();
        const uint16_t Command = Out->Items()->Items(AIndex)->Command();
        Headless::SetMenuChooser([Command, AKeys](const Headless::TMenuRequest&) {
            // The keys are sent while the menu is still open, so they are already waiting when the
            // command starts the move or size loop.
            for (unsigned K : AKeys) Headless::Key(K);
            return UINT(Command);
        });
        Out->Popup(10, 10);
        Windows::ProcessMessages();
    };
    Choose(1, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN});
    // Compared with "greater than" because the test does not fix how far one arrow key moves the
    // window. Top must stay as it was, since no vertical key was sent.
    EXPECT_GT(Form->Left(), 250);
    EXPECT_EQ(Form->Top(), 144);
    const int Moved = Form->Left();
    // Moves on both axes and then cancels: the form returns to where this move began, which is
    // Moved and not the original 250.
    Choose(1, {VK_DOWN, VK_RIGHT, VK_ESCAPE});
    EXPECT_EQ(Form->Left(), Moved);
    EXPECT_EQ(Form->Top(), 144);
    // In the Size loop the right arrow widens the form and the down arrow makes it taller, and
    // Enter keeps both.
    Choose(2, {VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_GT(Form->Width(), 427);
    EXPECT_GT(Form->Height(), 276);
}

}  // namespace
}  // namespace CaptionTest
