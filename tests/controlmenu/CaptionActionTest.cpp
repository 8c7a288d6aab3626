// Caption buttons: what a release over a button of each kind does, the help
// search, double clicks, and the forwarding window's procedure.
#include "CaptionFixture.h"

namespace CaptionTest {
namespace {

using namespace Windows;
using MorphBitButton::TButtonKind;

// The journal of a button: its events and the form's, in order.
class CaptionActions : public CaptionFixture {
protected:
    // Replaces the fixture's OnClose handler, so in tests that use this button a close appears in
    // Journal and Closes stays 0.
    TTestButton* Watched(TButtonKind AKind) {
        TTestButton* B = AddButton(AKind, 100, 40);
        B->SetOnClick([this](System::TObject*) { Journal.push_back("Click"); });
        B->SetOnDblClick([this](System::TObject*) { Journal.push_back("DblClick"); });
        B->SetOnMouseUp([this](System::TObject*, Controls::TMouseButton AButton, Controls::TShiftState, int X, int Y) {
            // Writes the button's ordinal and the position within the button, so a left release at
            // the default point gives "Up 0 5,6".
            Journal.push_back("Up " + std::to_string(int(AButton)) + " " + std::to_string(X) + "," + std::to_string(Y));
        });
        Form->SetOnClose([this](System::TObject*, Forms::TCloseAction& AAction) {
            Journal.push_back("Close");
            // Hiding keeps the form alive after a close, so a test can show it again and TearDown
            // can delete it.
            AAction = Forms::caHide;
        });
        return B;
    }
    void ReleaseOver(TTestButton* AButton, int AMouseButton, int X = 5, int Y = 6) {
        Headless::AdvanceClock(1000);  // never a double click with the one before
        Headless::MoveMouseTo(AButton->Handle(), X, Y);
        Headless::Click(AMouseButton);
        // The simulated input waits in the queue until here; the handlers, and any exception they
        // raise, run inside this call.
        ProcessMessages();
    }
    std::vector<std::string> Journal;
};

// One row of the table: a button kind, the mouse button released over it, and the journal expected
// afterwards.
struct KindCase {
    const char* Name;
    TButtonKind Kind;
    int MouseButton;
    std::vector<std::string> Journal;
};

class CaptionKinds : public CaptionActions, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CaptionKinds, TheActionThenOnMouseUp) {
    const KindCase& C = GetParam();
    TTestButton* B = Watched(C.Kind);
    // Any menu that opens would add "Menu" to the journal. The bkSysMenu row expects none, because
    // no control menu is assigned to the button here. Returning 0 chooses nothing.
    Headless::SetMenuChooser([this](const Headless::TMenuRequest&) {
        Journal.push_back("Menu");
        return 0u;
    });
    ReleaseOver(B, C.MouseButton);
    EXPECT_EQ(Journal, C.Journal);
}

const int L = Headless::LeftButton, R = Headless::RightButton, M = Headless::MiddleButton;
// Mouse buttons as OnMouseUp reports them: mbLeft 0, mbRight 1, mbMiddle 2.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptionKinds,
    ::testing::Values(KindCase{"CustomLeft", MorphBitButton::bkCustom, L, {"Click", "Up 0 5,6"}},
                      KindCase{"CustomRight", MorphBitButton::bkCustom, R, {"Click", "Up 1 5,6"}},
                      KindCase{"CloseLeft", MorphBitButton::bkClose, L, {"Close", "Up 0 5,6"}},
                      KindCase{"CloseRight", MorphBitButton::bkClose, R, {"Close", "Up 1 5,6"}},
                      KindCase{"CloseMiddle", MorphBitButton::bkClose, M, {"Close", "Up 2 5,6"}},
                      KindCase{"SysMenuLeft", MorphBitButton::bkSysMenu, L, {"Up 0 5,6"}},
                      KindCase{"MaxRight", MorphBitButton::bkMaxButton, R, {"Up 1 5,6"}},
                      KindCase{"MinLeft", MorphBitButton::bkMinButton, L, {"Up 0 5,6"}},
                      KindCase{"HelpAsksTheForm", MorphBitButton::bkHelp, L, {"Up 0 5,6"}}),
    [](const ::testing::TestParamInfo<KindCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(CaptionActions, TheSystemMenuOpensUnderTheButton) {
    TTestButton* B = Watched(MorphBitButton::bkSysMenu);
    B->SetControlMenu(Menu);
    // Starting values that no correct position matches, so the checks below fail if the menu does
    // not open.
    int X = -1, Y = -1;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest& ARequest) {
        X = ARequest.X;
        Y = ARequest.Y;
        Journal.push_back("Menu");
        // The returned command stands for the user's choice, so the About item of the input menu
        // is clicked through its copy.
        return UINT(About->Command());
    });
    ReleaseOver(B, Headless::LeftButton);
    // The form has no border, so its client area begins at its own corner, 250,144. The button
    // lies at 100,40 and is 18 high, which puts the menu at 350,202.
    EXPECT_EQ(X, 250 + 100);
    EXPECT_EQ(Y, 144 + 40 + 18) << "the bottom-left corner of the button";
    EXPECT_EQ(Journal, (std::vector<std::string>{"Menu", "Up 0 5,6"}));
    EXPECT_EQ(AboutClicks, 1);
    // The control menu gone: no menu, OnMouseUp alone.
    delete Menu;
    Menu = nullptr;
    EXPECT_EQ(B->ControlMenu(), nullptr);
    Journal.clear();
    ReleaseOver(B, Headless::LeftButton);
    EXPECT_EQ(Journal, (std::vector<std::string>{"Up 0 5,6"}));
}

TEST_F(CaptionActions, MaximizeMinimizeAndTheirForms) {
    TTestButton* Max = Watched(MorphBitButton::bkMaxButton);
    ReleaseOver(Max, Headless::LeftButton);
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);
    ReleaseOver(Max, Headless::LeftButton);
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized) << "never restores";
    // Back to normal first, so that the later checks of WindowState tell minimizing apart from the
    // maximized state left by the other button.
    Form->SetWindowState(Forms::wsNormal);
    ProcessMessages();

    // Placed at 200, clear of the first button, which spans 100 to 125.
    TTestButton* Min = AddButton(MorphBitButton::bkMinButton, 200, 40);
    ReleaseOver(Min, Headless::LeftButton);
    EXPECT_TRUE(IsIconic(Form->Handle())) << "the whole application";
    // An iconic window whose WindowState is still wsNormal shows that the application was
    // minimized and not the form by itself.
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
    Forms::Application->Restore();
    ProcessMessages();
    // The same button now acts on the form's own state, because the form style decides which of
    // the two is minimized.
    Form->SetFormStyle(Forms::fsMDIChild);
    ReleaseOver(Min, Headless::LeftButton);
    EXPECT_EQ(Form->WindowState(), Forms::wsMinimized) << "an MDI child alone";
}

TEST_F(CaptionActions, APressMovedOffTheButtonStillActsAndDisabledButtonsToo) {
    TTestButton* B = Watched(MorphBitButton::bkClose);
    B->SetEnabled(false);
    Headless::MoveMouseTo(B->Handle(), 5, 5);
    Headless::Press();
    // The button spans 100 to 125 by 40 to 58 on the form, so 300,200 is well outside it when the
    // mouse button comes up.
    Headless::MoveMouseTo(Form->Handle(), 300, 200);
    Headless::Release();
    ProcessMessages();
    // Asserted first because the next line reads an element. The second entry is counted, but its
    // text is not compared.
    ASSERT_EQ(Journal.size(), 2u);
    EXPECT_EQ(Journal[0], "Close");
}

// Help: the nearest non-zero help context from the button up; none: OnClick.
TEST_F(CaptionActions, HelpSearchesUpThroughTheParents) {
    auto* Panel = new Controls::TCustomControl(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(50, 50, 200, 100);
    // The panel is the parent while the form stays the owner, so the search path is button, panel,
    // form.
    TTestButton* B = AddButton(MorphBitButton::bkHelp, 10, 10, Panel);
    B->SetOnClick([this](System::TObject*) { Journal.push_back("Click"); });
    ReleaseOver(B, Headless::LeftButton);
    // Button and panel still have context 0, so the search passes both and reaches the 50 set by
    // the fixture.
    EXPECT_EQ(HelpAsked, std::vector<int>{50}) << "the form's";
    B->SetHelpContext(7);
    // The panel's 9 is there to be passed over: the search stops at the button's 7, and 9 does not
    // appear in HelpAsked.
    Panel->SetHelpContext(9);
    ReleaseOver(B, Headless::LeftButton);
    EXPECT_EQ(HelpAsked, (std::vector<int>{50, 7})) << "the button's own first";
    B->SetHelpContext(0);
    Panel->SetHelpContext(0);
    Form->SetHelpContext(0);
    ReleaseOver(B, Headless::LeftButton);
    // With every context 0 the help hook is not called again, and the button falls back to its
    // OnClick.
    EXPECT_EQ(HelpAsked.size(), 2u);
    EXPECT_EQ(Journal, std::vector<std::string>{"Click"});
}

TEST_F(CaptionActions, ADoubleClickClosesOnlyForTheSystemMenu) {
    // Returning 0 dismisses the menu without a choice, so a close in this test cannot come from a
    // menu item.
    Headless::SetMenuChooser([](const Headless::TMenuRequest&) { return 0u; });
    for (TButtonKind Kind : {MorphBitButton::bkCustom, MorphBitButton::bkMaxButton, MorphBitButton::bkSysMenu}) {
        Journal.clear();
        TTestButton* B = Watched(Kind);
        if (Kind == MorphBitButton::bkSysMenu) B->SetControlMenu(Menu);
        Headless::MoveMouseTo(B->Handle(), 5, 6);
        Headless::Click();
        // The clock is not advanced between the two clicks, so they count as a double click.
        Headless::Click();
        ProcessMessages();
        const bool Closed = std::count(Journal.begin(), Journal.end(), "Close") == 1;
        EXPECT_EQ(Closed, Kind == MorphBitButton::bkSysMenu) << int(Kind);
        EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "DblClick"), 1) << int(Kind);
        if (Kind == MorphBitButton::bkSysMenu) {
            const auto Dbl = std::find(Journal.begin(), Journal.end(), "DblClick");
            EXPECT_EQ(*(Dbl + 1), "Close") << "after OnDblClick";
        }
        // Undoes the hiding after a close, so the next kind starts with a visible form. The button
        // is deleted as well, because the next one goes in the same place.
        Form->Show();
        delete B;
        ProcessMessages();
    }
}

// The second click of a double click on the system-menu button finds the
// control menu open (the first click opened it): it closes the menu and the
// form. A slower second click only closes the menu.
TEST_F(CaptionFixture, ADoubleClickOnTheSystemMenuButtonClosesTheFormThroughItsMenu) {
    // The result is the number of times the menu opened: the second click must not open it again.
    // Closes counts here because the fixture's own OnClose handler is still in place.
    EXPECT_EQ(ClickTheSystemMenuButtonTwice(100), 1);
    EXPECT_EQ(Closes, 1);
}

TEST_F(CaptionFixture, ASlowSecondClickOnTheSystemMenuButtonOnlyClosesItsMenu) {
    // Two seconds is past the double-click interval; ReleaseOver already relies on one second
    // being enough.
    EXPECT_EQ(ClickTheSystemMenuButtonTwice(2000), 1);
    EXPECT_EQ(Closes, 0);
}

// The forwarding window's procedure hands everything to the owner window's
// default procedure, as a system command when the low word of WParam is one.
TEST_F(CaptionActions, WndProcForwardsSystemCommands) {
    TTestButton* B = AddButton(MorphBitButton::bkCustom);
    // The fields are the message, WParam, LParam and the result. The command travels in WParam.
    Messages::TMessage Close{Messages::WM_COMMAND, 0xF060, 0, 0};
    B->WNDProc(Close);
    EXPECT_EQ(Closes, 1) << "WM_COMMAND 0xF060 closes the owner";
    Form->Show();
    ProcessMessages();

    // The low word is 0xF020, and the 0x1234 above it must be ignored.
    Messages::TMessage Minimize{Messages::WM_COMMAND, 0x1234F020, 0, 0};
    B->WNDProc(Minimize);
    ProcessMessages();
    EXPECT_TRUE(IsIconic(Form->Handle())) << "a high word does not matter";
    // Restored so that the next check can tell whether the following message minimizes the form
    // again.
    ShowWindow(Form->Handle(), SW_RESTORE);
    ProcessMessages();

    // A command that must neither minimize nor close, so both earlier effects are checked for
    // absence.
    Messages::TMessage Other{Messages::WM_COMMAND, 0xF012, 0, 0};
    B->WNDProc(Other);
    ProcessMessages();
    EXPECT_FALSE(IsIconic(Form->Handle()));
    EXPECT_EQ(Closes, 1);

    Form->SetCaption("Twelve chars");
    // The result starts at 0, so the 12 can come only from the handling of the message.
    Messages::TMessage Length{Messages::WM_GETTEXTLENGTH, 0, 0, 0};
    B->WNDProc(Length);
    EXPECT_EQ(Length.Result, 12) << "the default procedure's answer";
}

TEST_F(CaptionActions, AButtonNotOwnedByAFormSaysSo) {
    Classes::TComponent Holder(nullptr);
    // The owner is a plain component while the parent below is the form: being placed on a form
    // does not make up for not being owned by one.
    auto* Stray = new TTestButton(&Holder);
    Stray->SetName("Stray");
    Stray->SetParent(Form);
    Stray->SetKind(MorphBitButton::bkClose);
    ProcessMessages();
    Headless::MoveMouseTo(Stray->Handle(), 3, 3);
    Headless::Click();
    try {
        // The click is handled here and not in Headless::Click, so the exception comes out of this
        // call.
        ProcessMessages();
        ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "TMorphBitButton 'Stray' of kind bkClose must be owned by a form, not by TComponent");
    }
    // Deleted while both its owner and its parent still exist.
    delete Stray;
}

}  // namespace
}  // namespace CaptionTest
