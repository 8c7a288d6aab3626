// The button built with its caption actions on Click: only a left click (press
// and release over the button) acts, and OnMouseUp follows the click.
#include "../controlmenu/CaptionFixture.h"

namespace CaptionTest {
namespace {

struct ClickCase {
    const char* Name;
    MorphBitButton::TButtonKind Kind;
    int MouseButton;
    std::vector<std::string> Journal;
};

class ClickActions : public CaptionFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickActions, OnlyALeftClickActs) {
    const ClickCase& C = GetParam();
    std::vector<std::string> Journal;
    TTestButton* B = AddButton(C.Kind, 100, 40);
    B->SetControlMenu(Menu);
    B->SetOnClick([&](System::TObject*) { Journal.push_back("Click"); });
    B->SetOnMouseUp([&](System::TObject*, Controls::TMouseButton AButton, Controls::TShiftState, int, int) {
        Journal.push_back("Up " + std::to_string(int(AButton)));
    });
    Form->SetOnClose([&](System::TObject*, Forms::TCloseAction& AAction) {
        Journal.push_back("Close");
        AAction = Forms::caHide;
    });
    Headless::SetMenuChooser([&](const Windows::Headless::TMenuRequest&) {
        Journal.push_back("Menu");
        return 0u;
    });
    Headless::MoveMouseTo(B->Handle(), 5, 6);
    Headless::Click(C.MouseButton);
    Windows::ProcessMessages();
    EXPECT_EQ(Journal, C.Journal);
}

const int L = Headless::LeftButton, R = Headless::RightButton;
INSTANTIATE_TEST_SUITE_P(
    Table, ClickActions,
    ::testing::Values(ClickCase{"CustomLeft", MorphBitButton::bkCustom, L, {"Click", "Up 0"}},
                      ClickCase{"CustomRight", MorphBitButton::bkCustom, R, {"Up 1"}},
                      ClickCase{"CloseLeft", MorphBitButton::bkClose, L, {"Close", "Up 0"}},
                      ClickCase{"CloseRight", MorphBitButton::bkClose, R, {"Up 1"}},
                      ClickCase{"SysMenuLeft", MorphBitButton::bkSysMenu, L, {"Menu", "Up 0"}},
                      ClickCase{"SysMenuRight", MorphBitButton::bkSysMenu, R, {"Up 1"}}),
    [](const ::testing::TestParamInfo<ClickCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(CaptionFixture, AClickReleasedOffTheButtonDoesNothing) {
    TTestButton* B = AddButton(MorphBitButton::bkClose, 100, 40);
    Headless::MoveMouseTo(B->Handle(), 5, 5);
    Headless::Press();
    Headless::MoveMouseTo(Form->Handle(), 300, 200);
    Headless::Release();
    Windows::ProcessMessages();
    EXPECT_EQ(Closes, 0);
}

// The second click of a double click on the system-menu button finds the
// control menu open (the first click opened it): it closes the menu and the
// form. A slower second click only closes the menu.
TEST_F(CaptionFixture, ADoubleClickOnTheSystemMenuButtonClosesTheFormThroughItsMenu) {
    EXPECT_EQ(ClickTheSystemMenuButtonTwice(100), 1);
    EXPECT_EQ(Closes, 1);
}

TEST_F(CaptionFixture, ASlowSecondClickOnTheSystemMenuButtonOnlyClosesItsMenu) {
    EXPECT_EQ(ClickTheSystemMenuButtonTwice(2000), 1);
    EXPECT_EQ(Closes, 0);
}

}  // namespace
}  // namespace CaptionTest
