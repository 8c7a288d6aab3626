// The application object: its forms, the message loop and minimizing every
// form at once.
#include <stdexcept>

#include "FormsFixture.h"

namespace FormsTest {
namespace {

// Throws from its handler of WM_APP, as a buggy event handler would.
class TThrowingForm : public TTrackedForm {
public:
    using TTrackedForm::TTrackedForm;
    int Handled = 0;

protected:
    // WParam picks the kind of exception: 0 throws one of the library's own, another value a
    // standard one. Handled is raised before the throw, so it counts failed calls too. Other
    // messages, WM_CLOSE among them, go on to the base class.
    void WndProc(Messages::TMessage& AMessage) override {
        if (AMessage.Msg == Messages::WM_APP) {
            ++Handled;
            if (AMessage.WParam == 0) throw SysUtils::EConvertError("'x' is not a number");
            throw std::runtime_error("plain failure");
        }
        TTrackedForm::WndProc(AMessage);
    }
};

TEST_F(FormsFixture, TheFirstFormCreatedIsTheMainForm) {
    TTrackedForm* First = nullptr;
    TTrackedForm* Second = nullptr;
    Classes::TComponent* NotAForm = nullptr;
    // Made first on purpose: a component that is not a form belongs to the application but must
    // not take the place of the main form.
    Forms::Application->CreateForm(NotAForm);
    Forms::Application->CreateForm(First);
    Forms::Application->CreateForm(Second);
    EXPECT_EQ(Forms::Application->MainForm(), First);
    EXPECT_EQ(First->Owner(), Forms::Application);
    EXPECT_EQ(Second->Owner(), Forms::Application);
    EXPECT_EQ(NotAForm->Owner(), Forms::Application);
    // A main form that goes leaves no dangling pointer; the next form made takes its place.
    delete First;
    // Second is still alive at this point but is not promoted. The place stays empty until another
    // form is created.
    EXPECT_EQ(Forms::Application->MainForm(), nullptr);
    TTrackedForm* Third = nullptr;
    Forms::Application->CreateForm(Third);
    EXPECT_EQ(Forms::Application->MainForm(), Third);
}

TEST_F(FormsFixture, RunShowsTheMainFormAndEndsWhenItCloses) {
    TTrackedForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    bool ShownWhileRunning = false;
    // The handler runs inside Run, so what it records shows whether Run had made the form visible
    // before handling the close. The test itself never calls Show.
    Main->SetOnClose([&](System::TObject*, Forms::TCloseAction&) {
        ShownWhileRunning = Headless::WindowInfo(Main->Handle()).Visible;
    });
    // The message waits in the queue until Run starts its loop. It must be posted beforehand,
    // because Run does not return until something ends it.
    Windows::PostMessageA(Main->Handle(), Messages::WM_CLOSE, 0, 0);
    Forms::Application->Run();
    EXPECT_TRUE(ShownWhileRunning);
    EXPECT_TRUE(Forms::Application->Terminated());
    // The quit message was Run's own: the next loop is not ended by it.
    EXPECT_TRUE(Windows::ProcessMessages());
}

TEST_F(FormsFixture, RunReportsAHandlersExceptionAndGoesOn) {
    TThrowingForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    const Windows::HWND Window = Main->Handle();
    // The queue keeps this order: both failing messages are handled before the close that ends the
    // loop. Had the first exception ended Run, Handled would be 1.
    Windows::PostMessageA(Window, Messages::WM_APP, 0, 0);
    Windows::PostMessageA(Window, Messages::WM_APP, 1, 0);
    Windows::PostMessageA(Window, Messages::WM_CLOSE, 0, 0);
    ::testing::internal::CaptureStderr();
    Forms::Application->Run();
    const std::string Errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Main->Handled, 2);
    // The library's exception is reported under its class name, the standard one simply as
    // "Exception".
    EXPECT_NE(Errors.find("EConvertError: 'x' is not a number\n"), std::string::npos) << Errors;
    EXPECT_NE(Errors.find("Exception: plain failure\n"), std::string::npos) << Errors;
    EXPECT_TRUE(Forms::Application->Terminated());
}

TEST_F(FormsFixture, ProcessMessagesSeesTheQuit) {
    // With no quit in the queue the call must leave Terminated as it was, so the later change can
    // be put down to PostQuitMessage.
    Forms::Application->ProcessMessages();
    EXPECT_FALSE(Forms::Application->Terminated());
    Windows::PostQuitMessage(0);
    Forms::Application->ProcessMessages();
    EXPECT_TRUE(Forms::Application->Terminated());
}

TEST_F(FormsFixture, MinimizeIconifiesEveryVisibleFormAndRestoreBringsThemBack) {
    TTrackedForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    TTrackedForm* Maximized = NewForm();   // not the application's: covered all the same
    TTrackedForm* Iconic = NewForm();      // minimized by the user before
    TTrackedForm* Hidden = NewForm();
    // A window is made without showing it, so that Minimize meets a hidden window it has to leave
    // alone and the checks have a handle to ask.
    Hidden->HandleNeeded();
    Main->Show();
    Maximized->Show();
    Maximized->SetWindowState(Forms::wsMaximized);
    Iconic->Show();
    Iconic->SetWindowState(Forms::wsMinimized);
    Windows::ProcessMessages();

    Forms::Application->Minimize();
    Windows::ProcessMessages();
    for (TTrackedForm* F : {Main, Maximized, Iconic}) {
        EXPECT_TRUE(Windows::IsIconic(F->Handle()));
        EXPECT_EQ(Headless::WindowInfo(F->Handle()).State, TShowState::Minimized);
    }
    // WindowState keeps the form's own state while the window is an icon. For Maximized the two
    // differ: the display says minimized, the form wsMaximized, and that is what Restore goes back
    // to.
    EXPECT_EQ(Main->WindowState(), Forms::wsNormal);
    EXPECT_EQ(Maximized->WindowState(), Forms::wsMaximized);
    EXPECT_FALSE(Headless::WindowInfo(Hidden->Handle()).Visible);
    EXPECT_FALSE(Windows::IsIconic(Hidden->Handle()));

    Forms::Application->Restore();
    Windows::ProcessMessages();
    EXPECT_EQ(Headless::WindowInfo(Main->Handle()).State, TShowState::Normal);
    EXPECT_EQ(Headless::WindowInfo(Maximized->Handle()).State, TShowState::Maximized);
    // A width of 1024 shows that the form really fills the screen again, not just that its state
    // says so.
    EXPECT_EQ(Maximized->Width(), 1024);
    // This form was an icon before Minimize was called, so Restore must not open it.
    EXPECT_EQ(Headless::WindowInfo(Iconic->Handle()).State, TShowState::Minimized);
    EXPECT_EQ(Iconic->WindowState(), Forms::wsMinimized);
    EXPECT_FALSE(Headless::WindowInfo(Hidden->Handle()).Visible);
}

TEST_F(FormsFixture, AFormTheUserRestoresIsNoLongerTheApplications) {
    TTrackedForm* Form = NewForm();
    Form->Show();
    Forms::Application->Minimize();
    Windows::ProcessMessages();
    // The display changes the state here, as when a user opens the icon. From then on the form
    // must not count as minimized by the application.
    Headless::RequestShowState(Form->Handle(), TShowState::Maximized);
    Windows::ProcessMessages();
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);
    // Minimized singly, the form does take over wsMinimized, unlike under the application's
    // Minimize, where its WindowState stays as it was.
    Headless::RequestShowState(Form->Handle(), TShowState::Minimized);
    Windows::ProcessMessages();
    EXPECT_EQ(Form->WindowState(), Forms::wsMinimized);
    // Restore leaves it where the user put it.
    Forms::Application->Restore();
    Windows::ProcessMessages();
    EXPECT_TRUE(Windows::IsIconic(Form->Handle()));
}

}  // namespace
}  // namespace FormsTest
