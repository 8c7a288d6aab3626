// The control menu of a borderless form (the demo's: a system-menu button at
// the top left, an input menu with a separator and "About Lustrel set") as
// the user sees it, normal and maximized, against committed pictures.
#include "CaptionFixture.h"
#include "PngImage.h"

namespace CaptionTest {
namespace {

class ControlMenuPicture : public CaptionFixture, public ::testing::WithParamInterface<Forms::TWindowState> {};

TEST_P(ControlMenuPicture, LooksAsItDid) {
    Form->SetWindowState(GetParam());
    Windows::ProcessMessages();
    TTestButton* Button = AddButton(MorphBitButton::bkSysMenu);
    Button->SetControlMenu(Menu);
    TestPng::TImage Picture;
    Headless::SetMenuChooser([&](const Windows::Headless::TMenuRequest& ARequest) {
        const Headless::TSnapshot S = Headless::Snapshot(ARequest.Popup);
        Picture.Width = S.Width;
        Picture.Height = S.Height;
        Picture.Pixels = S.Pixels;
        return 0u;
    });
    Headless::MoveMouseTo(Button->Handle(), 5, 5);
    Headless::Click();
    Windows::ProcessMessages();
    ASSERT_GT(Picture.Width, 0) << "the menu was shown";
    const std::string Name = GetParam() == Forms::wsMaximized ? "control_menu_maximized.png" : "control_menu_normal.png";
    const std::string Mismatch = TestPng::CompareWithReference(Picture, std::string(TOVREN_TEST_DATA_DIR) + "/" + Name, 8);
    EXPECT_TRUE(Mismatch.empty()) << Mismatch;
}

INSTANTIATE_TEST_SUITE_P(States, ControlMenuPicture, ::testing::Values(Forms::wsNormal, Forms::wsMaximized),
                         [](const ::testing::TestParamInfo<Forms::TWindowState>& AInfo) {
                             return std::string(AInfo.param == Forms::wsMaximized ? "Maximized" : "Normal");
                         });

}  // namespace
}  // namespace CaptionTest
