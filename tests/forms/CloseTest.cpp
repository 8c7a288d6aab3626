// Closing a form: OnCloseQuery, OnClose and its actions, Release, and the
// ways a close request arrives (WM_CLOSE from the display, SC_CLOSE).
#include "FormsFixture.h"

namespace FormsTest {
namespace {

using Forms::TCloseAction;

// Each test starts with a shown form whose two handlers read Allow and Chosen at the moment they
// run, so a test can set its answers after SetUp. They leave behind Queries, the number of times
// OnCloseQuery ran, and Offered, the action the form proposed at each OnClose.
class CloseTest : public FormsFixture {
protected:
    void SetUp() override {
        // Has to come first: it creates FOwner, which NewForm passes on as the owner.
        FormsFixture::SetUp();
        Form = NewForm();
        Form->Gone = &Gone;
        Form->SetOnCloseQuery([this](System::TObject*, bool& CanClose) {
            ++Queries;
            CanClose = Allow;
        });
        Form->SetOnClose([this](System::TObject*, TCloseAction& Action) {
            // Noted before the overwrite below, so Offered holds the form's own proposal and not
            // the test's answer.
            Offered.push_back(Action);
            Action = Chosen;
        });
        Form->Show();
        Windows::ProcessMessages();
    }

    // Dangles once Gone is true; from then on a test may look only at Gone or at a window handle
    // saved earlier.
    TTrackedForm* Form = nullptr;
    bool Gone = false;
    bool Allow = true;
    int Queries = 0;
    TCloseAction Chosen = Forms::caHide;
    std::vector<TCloseAction> Offered;
};

TEST_F(CloseTest, ARefusingCloseQueryKeepsTheFormAsItIs) {
    Allow = false;
    Form->Close();
    Windows::ProcessMessages();
    EXPECT_EQ(Queries, 1);
    EXPECT_TRUE(Offered.empty());
    EXPECT_TRUE(Form->Visible());
    EXPECT_TRUE(Headless::WindowInfo(Form->Handle()).Visible);
}

// What is expected once the messages have run. With Destroyed set, the other two flags are not
// checked.
struct TActionCase {
    TCloseAction Action;
    bool Visible, Minimized, Destroyed;
};

class CloseActions : public CloseTest, public ::testing::WithParamInterface<TActionCase> {};

TEST_P(CloseActions, OnCloseChoosesWhatHappens) {
    const TActionCase& C = GetParam();
    Chosen = C.Action;
    // Taken while the form is alive, since IsWindow is asked after caFree may have destroyed it.
    const Windows::HWND Window = Form->Handle();
    Form->Close();
    ASSERT_EQ(Offered, std::vector<TCloseAction>{Forms::caHide});
    // Destroying is left to the message loop, never done inside Close.
    EXPECT_FALSE(Gone);
    Windows::ProcessMessages();
    EXPECT_EQ(Gone, C.Destroyed);
    EXPECT_EQ(Windows::IsWindow(Window) != 0, !C.Destroyed);
    if (C.Destroyed) return;
    EXPECT_EQ(Form->Visible(), C.Visible);
    EXPECT_EQ(Headless::WindowInfo(Window).Visible, C.Visible);
    EXPECT_EQ(Windows::IsIconic(Window) != 0, C.Minimized);
    EXPECT_EQ(Form->WindowState() == Forms::wsMinimized, C.Minimized);
}

// A minimized form still counts as visible, so caMinimize expects both flags; caNone leaves the
// form as SetUp showed it.
INSTANTIATE_TEST_SUITE_P(Actions, CloseActions,
                         ::testing::Values(TActionCase{Forms::caNone, true, false, false},
                                           TActionCase{Forms::caHide, false, false, false},
                                           TActionCase{Forms::caMinimize, true, true, false},
                                           TActionCase{Forms::caFree, false, false, true}));

TEST_F(CloseTest, AnMDIChildIsFreedUnlessOnCloseSaysOtherwise) {
    Form->SetFormStyle(Forms::fsMDIChild);
    // The handler writes Chosen over the offer, so with the default caHide this form would only
    // hide and the Pump below would run out its ten seconds.
    Chosen = Forms::caFree;
    Form->Close();
    EXPECT_EQ(Offered, std::vector<TCloseAction>{Forms::caFree});
    EXPECT_TRUE(Pump([&] { return Gone; }));
}

// A form with a button whose click closes (and so frees) the form it is on.
TEST_F(CloseTest, AClickHandlerMayFreeItsOwnForm) {
    Chosen = Forms::caFree;
    auto* Button = new Controls::TWinControl(Form);
    Button->SetParent(Form);
    Button->SetBounds(10, 10, 60, 20);
    // Captures the fixture, not the button, which the form owns and takes along when it goes.
    Button->SetOnClick([this](System::TObject*) { Form->Close(); });
    Windows::ProcessMessages();
    Headless::MoveMouseTo(Button->Handle(), 5, 5);
    Headless::Click();
    EXPECT_TRUE(Pump([&] { return Gone; }));
    EXPECT_EQ(Offered.size(), 1u);
}

TEST_F(CloseTest, CloseRequestsReachClose) {
    // The window manager's close button.
    Headless::RequestClose(Form->Handle());
    Windows::ProcessMessages();
    EXPECT_EQ(Queries, 1);
    EXPECT_FALSE(Form->Visible());

    // The system command, from the form or from a control on it.
    Form->Show();
    auto* Child = new Controls::TWinControl(Form);
    Child->SetParent(Form);
    // Refusing keeps the form on screen for the next request, and the count going from 1 to 2
    // shows that the child's message reached it.
    Allow = false;
    Windows::SendMessageA(Child->Handle(), Messages::WM_SYSCOMMAND, Messages::SC_CLOSE, 0);
    EXPECT_EQ(Queries, 2);
    EXPECT_TRUE(Form->Visible());
    Allow = true;
    Windows::SendMessageA(Form->Handle(), Messages::WM_SYSCOMMAND, Messages::SC_CLOSE, 0);
    EXPECT_EQ(Queries, 3);
    EXPECT_FALSE(Form->Visible());
    EXPECT_TRUE(Windows::IsWindow(Form->Handle()));
}

TEST_F(CloseTest, ClosingTheMainFormTerminatesTheApplicationUnlessRefused) {
    TTrackedForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    ASSERT_EQ(Forms::Application->MainForm(), Main);
    // Each Close takes one entry from the front, so there must be as many entries as calls: caNone
    // refuses the first, caHide lets the second end the application.
    std::vector<TCloseAction> MainChoices = {Forms::caNone, Forms::caHide};
    Main->SetOnClose([&](System::TObject*, TCloseAction& Action) {
        Action = MainChoices.front();
        MainChoices.erase(MainChoices.begin());
    });
    Main->Show();
    Main->Close();
    EXPECT_FALSE(Forms::Application->Terminated());
    Main->Close();
    EXPECT_TRUE(Forms::Application->Terminated());
    // The application ends; the form stays as it was until then.
    EXPECT_TRUE(Main->Visible());
    // Closing another form changes nothing for the application.
    Forms::Application->Initialize();
    // Initialize has cleared Terminated, so the check below sees only what this Close does.
    Form->Close();
    EXPECT_FALSE(Forms::Application->Terminated());
}

}  // namespace
}  // namespace FormsTest
