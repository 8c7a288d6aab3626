// Help: the hook the application hands requests to, F1 on a form's controls,
// and the default help window.
#include <algorithm>

#include "FormsFixture.h"
#include "PngImage.h"

namespace FormsTest {
namespace {

struct TRequest {
    std::string File;
    int Context;
    bool operator==(const TRequest&) const = default;
};

class HelpTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        Forms::Application->SetHelpHook([this](const std::string& AFile, int AContext) {
            Requests.push_back(TRequest{AFile, AContext});
            return Handled;
        });
    }
    std::vector<TRequest> Requests;
    bool Handled = true;
};

TEST_F(HelpTest, TheHookGetsTheHelpFileAndTheContext) {
    Forms::Application->SetHelpFile("/opt/app/manual.hlp");
    EXPECT_TRUE(Forms::Application->HelpContext(12));
    Handled = false;
    EXPECT_FALSE(Forms::Application->HelpContext(13));
    EXPECT_EQ(Requests, (std::vector<TRequest>{{"/opt/app/manual.hlp", 12}, {"/opt/app/manual.hlp", 13}}));
}

// Form -> panel -> control with focus; F1 asks for the nearest help context
// from the focused control up to the form.
struct TF1Case {
    int Form, Panel, Control;
    bool FocusOnForm;
    int Expected;  // 0: no request
};

class F1Help : public HelpTest, public ::testing::WithParamInterface<TF1Case> {};

TEST_P(F1Help, AsksForTheNearestContextUpwards) {
    const TF1Case& C = GetParam();
    TTrackedForm* Form = NewForm();
    auto* Panel = new Controls::TWinControl(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(10, 10, 150, 100);
    auto* Control = new Controls::TWinControl(Form);
    Control->SetParent(Panel);
    Control->SetBounds(10, 10, 50, 20);
    Form->SetHelpContext(C.Form);
    Panel->SetHelpContext(C.Panel);
    Control->SetHelpContext(C.Control);
    Form->Show();
    Windows::ProcessMessages();
    Windows::SetFocus(C.FocusOnForm ? Form->Handle() : Control->Handle());
    Headless::Key(Messages::VK_F2);  // other keys ask for nothing
    Headless::Key(Messages::VK_F1);
    Windows::ProcessMessages();
    if (C.Expected == 0)
        EXPECT_TRUE(Requests.empty());
    else
        EXPECT_EQ(Requests, (std::vector<TRequest>{{"", C.Expected}}));
}

INSTANTIATE_TEST_SUITE_P(Contexts, F1Help,
                         ::testing::Values(TF1Case{0, 50, 0, false, 50},   // the parent's
                                           TF1Case{7, 50, 9, false, 9},    // the control's own
                                           TF1Case{7, 0, 0, false, 7},     // the form's
                                           TF1Case{0, 0, 0, false, 0},     // nobody's: nothing
                                           TF1Case{7, 50, 9, true, 7}));   // focus on the form itself

TEST_F(FormsFixture, TheDefaultHelpWindowShowsFileAndTopic) {
    TTrackedForm* Form = NewForm();
    Form->Show();
    Windows::ProcessMessages();
    const std::vector<Windows::HWND> Before = Headless::Stacking();

    Forms::Application->SetHelpFile("manual.hlp; rm -rf /");
    EXPECT_TRUE(Forms::Application->HelpContext(42));
    Windows::ProcessMessages();
    Forms::THelpWindow* Help = Forms::Application->HelpWindow();
    ASSERT_NE(Help, nullptr);
    const Windows::HWND Window = Help->Handle();
    EXPECT_EQ(std::find(Before.begin(), Before.end(), Window), Before.end());
    EXPECT_EQ(Controls::FindControl(Window), Help);
    EXPECT_EQ(Windows::GetParent(Window), 0u);
    EXPECT_TRUE(Headless::WindowInfo(Window).Visible);
    EXPECT_GT(Headless::WindowInfo(Window).PresentCount, 0u);
    EXPECT_EQ(Help->Lines(), (std::vector<std::string>{"Help file: manual.hlp; rm -rf /", "Topic: 42"}));
    // Wide enough for its text.
    const Windows::HDC Measuring = Windows::CreateCompatibleDC(0);
    Windows::SIZE Text{};
    ASSERT_TRUE(Windows::GetTextExtentPoint32A(Measuring, Help->Lines()[0].data(), int(Help->Lines()[0].size()), &Text));
    Windows::DeleteDC(Measuring);
    EXPECT_GT(Text.cx, 100);
    EXPECT_GE(Help->ClientWidth(), Text.cx);

    // Closing hides it; the next request shows the same window with the new topic.
    Help->Close();
    EXPECT_FALSE(Headless::WindowInfo(Window).Visible);
    Forms::Application->SetHelpFile("");
    EXPECT_TRUE(Forms::Application->HelpContext(7));
    EXPECT_EQ(Forms::Application->HelpWindow(), Help);
    EXPECT_TRUE(Headless::WindowInfo(Window).Visible);
    EXPECT_EQ(Help->Lines(), (std::vector<std::string>{"No help file is set.", "Topic: 7"}));
}

// The window as the user sees it: its lines in the default face on white paper.
TEST_F(FormsFixture, TheDefaultHelpWindowLooksAsItDid) {
    Forms::Application->SetHelpFile("manual.hlp");
    ASSERT_TRUE(Forms::Application->HelpContext(42));
    Windows::ProcessMessages();
    const Headless::TSnapshot S = Headless::Snapshot(Forms::Application->HelpWindow()->Handle());
    const TestPng::TImage Picture{S.Width, S.Height, S.Pixels};
    // Other FreeType releases may round a little coverage differently.
    EXPECT_EQ(TestPng::CompareWithReference(Picture, TOVREN_TEST_DATA_DIR "/help_window.png", 8), "");
}

}  // namespace
}  // namespace FormsTest
