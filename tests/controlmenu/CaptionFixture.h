// A headless borderless form with a control menu whose input menu is a popup
// menu of the form (a separator and "About Lustrel set", as the demo has it),
// and helpers to put caption buttons on it and read what the menus offered.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "controlmenu/ControlMenu.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/windows.h"
#include "platform/backends/headless/headless.h"
#include "HeadlessTest.h"

namespace CaptionTest {

using ControlMenu::TControlMenu;
using Menus::TMenuItem;
using Menus::TPopupMenu;
using MorphBitButton::TMorphBitButton;
namespace Headless = Windows::Headless;

// A button that ends its morph run before it goes (its Paint is called by the
// worker) and lets tests reach its forwarding window's procedure.
class TTestButton : public TMorphBitButton {
public:
    using TMorphBitButton::TMorphBitButton;
    ~TTestButton() override { StopMorph(); }
    using TMorphBitButton::WNDProc;
};

// One item of a native menu as tests compare it.
struct TShownItem {
    Windows::UINT State;
    std::string Text;
    int SubItems;  // -1 without a submenu
    bool operator==(const TShownItem&) const = default;
};

inline std::vector<TShownItem> Shown(Windows::HMENU AMenu) {
    std::vector<TShownItem> Items;
    for (int I = 0; I < Windows::GetMenuItemCount(AMenu); ++I) {
        const Windows::HMENU Sub = Windows::GetSubMenu(AMenu, I);
        Items.push_back({Windows::GetMenuState(AMenu, Windows::UINT(I), Windows::MF_BYPOSITION),
                         Windows::GetMenuText(AMenu, Windows::UINT(I), Windows::MF_BYPOSITION),
                         Sub ? Windows::GetMenuItemCount(Sub) : -1});
    }
    return Items;
}

inline std::ostream& operator<<(std::ostream& AOut, const TShownItem& AItem) {
    return AOut << "{" << AItem.State << ", '" << AItem.Text << "', " << AItem.SubItems << "}";
}

class CaptionFixture : public THeadlessTest {
protected:
    void SetUp() override {
        THeadlessTest::SetUp();
        Forms::Application->Initialize();
        Forms::Application->SetHelpHook([this](const std::string&, int AContext) {
            HelpAsked.push_back(AContext);
            return true;
        });
        Form = new Forms::TForm(nullptr);
        Form->SetName("Form1");
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetBounds(250, 144, 427, 276);
        Form->SetHelpContext(50);
        Form->SetOnClose([this](System::TObject*, Forms::TCloseAction& AAction) {
            ++Closes;
            AAction = Forms::caHide;
        });
        Popup = new TPopupMenu(Form);
        Popup->SetName("PopupMenu1");
        Popup->Items()->Add(Menus::NewLine());
        About = Menus::NewItem("About Lustrel set", 0, false, true, [this](System::TObject*) { ++AboutClicks; }, 0,
                               "AboutLustrelset1");
        Popup->Items()->Add(About);
        Menu = new TControlMenu(Form);
        Menu->SetName("ControlMenu1");
        Menu->SetInputMenu(Popup);
        Form->Show();
        Windows::ProcessMessages();
    }
    void TearDown() override {
        Headless::SetMenuChooser(nullptr);
        Forms::Application->SetHelpHook(nullptr);
        delete Form;
        THeadlessTest::TearDown();
    }

    TTestButton* AddButton(MorphBitButton::TButtonKind AKind, int ALeft = 8, int ATop = 8,
                           Controls::TWinControl* AParent = nullptr) {
        auto* B = new TTestButton(Form);
        B->SetParent(AParent ? AParent : Form);
        B->SetBounds(ALeft, ATop, 25, 18);
        B->SetKind(AKind);
        Windows::ProcessMessages();
        return B;
    }

    // A system-menu button on the form, clicked: while its control menu is
    // open, the user clicks the button again AGapMs after the first click.
    // Returns how many times the menu opened.
    int ClickTheSystemMenuButtonTwice(uint64_t AGapMs) {
        TTestButton* B = AddButton(MorphBitButton::bkSysMenu);
        B->SetControlMenu(Menu);
        int Opened = 0;
        Headless::SetMenuChooser([&](const Windows::Headless::TMenuRequest&) {
            if (++Opened > 1) return 0u;
            Headless::AdvanceClock(AGapMs);
            Headless::Click();
            return Headless::MenuInteractive;
        });
        Headless::MoveMouseTo(B->Handle(), 5, 6);
        Headless::Click();
        Windows::ProcessMessages();
        return Opened;
    }

    Forms::TForm* Form = nullptr;
    TPopupMenu* Popup = nullptr;
    TMenuItem* About = nullptr;
    TControlMenu* Menu = nullptr;
    int Closes = 0;
    int AboutClicks = 0;
    std::vector<int> HelpAsked;
};

}  // namespace CaptionTest
