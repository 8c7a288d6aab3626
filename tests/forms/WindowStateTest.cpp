// A form's WindowState: written while hidden or shown, and following what the
// display does to the window.
#include "FormsFixture.h"

namespace FormsTest {
namespace {

using Forms::TWindowState;
using Forms::wsMaximized;
using Forms::wsMinimized;
using Forms::wsNormal;

// wsNormal has no case of its own, so it and any value outside the other two map to Normal.
TShowState DisplayState(TWindowState AState) {
    switch (AState) {
        case wsMinimized: return TShowState::Minimized;
        case wsMaximized: return TShowState::Maximized;
        default: return TShowState::Normal;
    }
}

// The window layer, the display and the form all agree on AState.
void ExpectState(Forms::TCustomForm* AForm, TWindowState AState) {
    // One handle serves the four window checks below, so they describe the same window.
    const Windows::HWND Window = AForm->Handle();
    EXPECT_EQ(AForm->WindowState(), AState);
    // The platform calls return an integer where any nonzero value means true, so it is turned
    // into a bool before the comparison.
    EXPECT_EQ(Windows::IsIconic(Window) != 0, AState == wsMinimized);
    EXPECT_EQ(Windows::IsZoomed(Window) != 0, AState == wsMaximized);
    EXPECT_EQ(Headless::WindowInfo(Window).State, DisplayState(AState));
    EXPECT_TRUE(Headless::WindowInfo(Window).Visible);
}

// The first parameter is the state to write; the second tells whether the form is already shown
// when it is written.
class WindowStateWrite : public FormsFixture, public ::testing::WithParamInterface<std::tuple<TWindowState, bool>> {};

TEST_P(WindowStateWrite, TheWindowTakesTheState) {
    const auto [State, WhileShown] = GetParam();
    TTrackedForm* Form = NewForm();
    if (WhileShown) {
        Form->Show();
        // Showing is handled completely before the write, so the state reaches a window that is
        // already on the display.
        Windows::ProcessMessages();
        Form->SetWindowState(State);
    } else {
        Form->SetWindowState(State);
        // Creates the window without showing it, so the checks below look at a real window rather
        // than at a missing one.
        Form->HandleNeeded();
        // Kept, not applied: the window stays hidden and normal.
        EXPECT_FALSE(Headless::WindowInfo(Form->Handle()).Visible);
        EXPECT_FALSE(Windows::IsIconic(Form->Handle()) || Windows::IsZoomed(Form->Handle()));
        Form->Show();
    }
    // Both branches meet here with the form shown. Pending messages are handled first because
    // ExpectState compares the display's record with the form's.
    Windows::ProcessMessages();
    ExpectState(Form, State);
}

// Three states with false and true give six cases. wsNormal is included so that writing the
// default is also covered.
INSTANTIATE_TEST_SUITE_P(States, WindowStateWrite,
                         ::testing::Combine(::testing::Values(wsNormal, wsMinimized, wsMaximized), ::testing::Bool()));

TEST_F(FormsFixture, WindowStateFollowsTheDisplay) {
    TTrackedForm* Form = NewForm();
    Form->Show();
    Windows::ProcessMessages();
    // Starting from a normal window, the six steps pass through each change between two different
    // states once: normal to minimized and back, normal to maximized, maximized to minimized,
    // minimized to maximized, and maximized to normal.
    const struct {
        TShowState Display;
        TWindowState Expected;
    } Steps[] = {{TShowState::Minimized, wsMinimized}, {TShowState::Normal, wsNormal},
                 {TShowState::Maximized, wsMaximized}, {TShowState::Minimized, wsMinimized},
                 {TShowState::Maximized, wsMaximized}, {TShowState::Normal, wsNormal}};
    for (const auto& Step : Steps) {
        // The request comes from the display side. SetWindowState is not called in this test, so
        // the property can change only by following the window.
        Headless::RequestShowState(Form->Handle(), Step.Display);
        Windows::ProcessMessages();
        EXPECT_EQ(Form->WindowState(), Step.Expected) << int(Step.Display);
    }
}

TEST_F(FormsFixture, MaximizingTwiceStaysMaximizedAndRestoringGoesBack) {
    // Bounds unlike the maximized ones, so that a restore to the wrong rectangle shows up below.
    TTrackedForm* Form = NewForm(50, 60, 300, 200);
    Form->Show();
    Form->SetWindowState(wsMaximized);
    // A repeated maximize must not take the maximized rectangle for the normal one; the bounds
    // checks after the restore would then see 1024 by 768 instead of 300 by 200.
    Form->SetWindowState(wsMaximized);
    Windows::ProcessMessages();
    ExpectState(Form, wsMaximized);
    EXPECT_EQ(Form->Width(), 1024);
    EXPECT_EQ(Form->Height(), 768);

    Form->SetWindowState(wsNormal);
    Windows::ProcessMessages();
    ExpectState(Form, wsNormal);
    EXPECT_EQ(Form->BoundsRect().left, 50);
    EXPECT_EQ(Form->BoundsRect().top, 60);
    EXPECT_EQ(Form->Width(), 300);
    EXPECT_EQ(Form->Height(), 200);

    // The same when the display maximizes and restores.
    Headless::RequestShowState(Form->Handle(), TShowState::Maximized);
    Windows::ProcessMessages();
    EXPECT_EQ(Form->Width(), 1024);
    Headless::RequestShowState(Form->Handle(), TShowState::Normal);
    Windows::ProcessMessages();
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_EQ(Form->Width(), 300);
    EXPECT_EQ(Form->BoundsRect().left, 50);
}

TEST_F(FormsFixture, AHiddenFormKeepsItsStateUntilShownAgain) {
    TTrackedForm* Form = NewForm();
    Form->Show();
    // Written while shown, so the window itself is maximized before it is hidden.
    Form->SetWindowState(wsMaximized);
    Form->Hide();
    // From here the form's property and its window differ: the property says normal while the
    // window is still zoomed. The next Show brings them together.
    Form->SetWindowState(wsNormal);
    Windows::ProcessMessages();
    EXPECT_TRUE(Windows::IsZoomed(Form->Handle()));  // not touched while hidden
    Form->Show();
    Windows::ProcessMessages();
    ExpectState(Form, wsNormal);
}

TEST_F(FormsFixture, WindowStateAndFormStyleGoIntoFormFiles) {
    TTrackedForm* Form = NewForm();
    Form->SetName("Form1");
    Form->SetWindowState(wsMaximized);
    Form->SetFormStyle(Forms::fsStayOnTop);
    const std::string Text = Classes::WriteComponentText(Form);
    EXPECT_NE(Text.find("WindowState = wsMaximized"), std::string::npos) << Text;
    EXPECT_NE(Text.find("FormStyle = fsStayOnTop"), std::string::npos) << Text;

    // Defaults are left out, and a form read with them gets them back.
    TTrackedForm* Plain = NewForm();
    Plain->SetName("Form2");
    const std::string PlainText = Classes::WriteComponentText(Plain);
    EXPECT_EQ(PlainText.find("WindowState"), std::string::npos);
    EXPECT_EQ(PlainText.find("FormStyle"), std::string::npos);
    // Both values differ from the defaults and from those of the first form, so neither can be
    // left over from earlier.
    Plain->ReadFormText("object Form2: TForm\n  WindowState = wsMinimized\n  FormStyle = fsMDIChild\nend\n");
    EXPECT_EQ(Plain->WindowState(), wsMinimized);
    EXPECT_EQ(Plain->FormStyle(), Forms::fsMDIChild);
}

TEST_F(FormsFixture, AStayOnTopFormIsMarkedTopmost) {
    TTrackedForm* Form = NewForm();
    Form->SetFormStyle(Forms::fsStayOnTop);
    // The handle is asked for again after each style change, so the check holds even if the change
    // gives the form another window.
    EXPECT_NE(Windows::GetWindowLongPtrA(Form->Handle(), Windows::GWL_EXSTYLE) & Windows::WS_EX_TOPMOST, 0);
    Form->SetFormStyle(Forms::fsNormal);
    EXPECT_EQ(Windows::GetWindowLongPtrA(Form->Handle(), Windows::GWL_EXSTYLE) & Windows::WS_EX_TOPMOST, 0);
}

}  // namespace
}  // namespace FormsTest
