// The control menu opens and shows its items whatever fonts the machine has:
// with no fonts for fontconfig at all, and with one face that is not the
// default face. Each configuration runs in a child (fontconfig reads its
// configuration once a process; TestFonts.h).
#include "CaptionFixture.h"
#include "platform/menu/menu_render.h"

namespace CaptionTest {
namespace {

namespace MenuRender = Windows::MenuRender;

// The menu's fonts from fontconfig, not from the pinned files.
class UnpinnedFonts : public CaptionFixture {
protected:
    void SetUp() override {
        TOVREN_SKIP_UNLESS_FONTCONFIG_CHILD();
        CaptionFixture::SetUp();
        Windows::Text::SetFontFiles("", "");
    }
    void TearDown() override {
        if (TestFonts::InChild()) CaptionFixture::TearDown();
    }
};

// The entries of a native menu as the renderer takes them.
std::vector<MenuRender::TMenuEntry> EntriesOf(Windows::HMENU AMenu) {
    std::vector<MenuRender::TMenuEntry> Entries;
    for (int I = 0; I < Windows::GetMenuItemCount(AMenu); ++I) {
        const Windows::UINT State = Windows::GetMenuState(AMenu, Windows::UINT(I), Windows::MF_BYPOSITION);
        MenuRender::TMenuEntry E;
        E.Text = Windows::GetMenuText(AMenu, Windows::UINT(I), Windows::MF_BYPOSITION);
        E.Separator = (State & Windows::MF_SEPARATOR) != 0;
        E.Grayed = (State & Windows::MF_GRAYED) != 0;
        E.Default = (State & Windows::MF_DEFAULT) != 0;
        Entries.push_back(E);
    }
    return Entries;
}

TEST_F(UnpinnedFonts, ControlMenuShowsItsItems) {
    TTestButton* Button = AddButton(MorphBitButton::bkSysMenu);
    Button->SetControlMenu(Menu);
    Headless::TSnapshot Shown;
    std::vector<MenuRender::TMenuEntry> Entries;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest& ARequest) {
        Shown = Headless::Snapshot(ARequest.Popup);
        Entries = EntriesOf(ARequest.Menu);
        return 0u;
    });
    Headless::MoveMouseTo(Button->Handle(), 5, 5);
    Headless::Click();
    Windows::ProcessMessages();
    ASSERT_GT(Shown.Width, 0) << "the menu was shown";
    ASSERT_EQ(Entries.size(), 7u + 2u);  // the standard commands, then the input menu's
    // Laid out with the fonts the menu was drawn with, the items' places are known.
    const MenuRender::TMenuLayout Layout = MenuRender::Layout(Entries);
    ASSERT_EQ(Shown.Width, Layout.Width);
    ASSERT_EQ(Shown.Height, Layout.Height);
    for (size_t I = 0; I < Entries.size(); ++I) {
        if (Entries[I].Separator) continue;
        SCOPED_TRACE(Entries[I].Text);
        const Windows::RECT& R = Layout.Items[I];
        int Text = 0, Left = R.right;
        for (int Y = R.top; Y < R.bottom; ++Y)
            for (int X = R.left; X < R.right; ++X)
                if (const uint32_t C = Shown.At(X, Y);
                    C != MenuRender::MenuBackground && C != MenuRender::MenuHighlight) {
                    ++Text;
                    Left = std::min(Left, X);
                }
        EXPECT_GT(Text, 10) << "the caption is drawn";
        EXPECT_GT(Left, R.left + 8) << "after the gutter";
    }
}

struct TConfigCase {
    const char* Name;
    std::string Face;  // the one font file fontconfig has; none when empty
    friend void PrintTo(const TConfigCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class ControlMenuFonts : public ::testing::TestWithParam<TConfigCase> {};

TEST_P(ControlMenuFonts, MenuShowsAndNothingIsThrown) {
    const TestFonts::TFontconfigDir Config(GetParam().Face);
    std::string Errors;
    EXPECT_TRUE(TestFonts::RunUnderFontconfig(Config.File(), "UnpinnedFonts.*", Errors));
    EXPECT_EQ(Errors.find("Exception"), std::string::npos) << Errors;
    EXPECT_EQ(Errors.find("Cannot"), std::string::npos) << Errors;
}

INSTANTIATE_TEST_SUITE_P(Configs, ControlMenuFonts,
                         ::testing::Values(TConfigCase{"NoFonts", ""}, TConfigCase{"OnlySerif", TestFonts::Serif}),
                         [](const ::testing::TestParamInfo<TConfigCase>& AInfo) { return AInfo.param.Name; });

}  // namespace
}  // namespace CaptionTest
