// A form's life in events (OnCreate, OnShow, OnActivate, OnDeactivate, OnHide,
// OnDestroy) and their order, the application's OnIdle, and what the end of a
// program does to the application's forms.
#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "../support/ChildProcess.h"
#include "FormsFixture.h"

namespace FormsTest {

// Writes its events into Log as "A.Show" (the forms are named A, B, ... in the
// order they are made) and its destructor as "A.~". The handlers use nothing
// of the derived class, so that they may run from TCustomForm's destructor.
class TLoggedForm : public TTrackedForm {
    TOVREN_CLASS(TLoggedForm, TTrackedForm)
public:
    explicit TLoggedForm(Classes::TComponent* AOwner) : TTrackedForm(AOwner), FLetter(1, Next++) {
        const std::string Letter = FLetter;
        auto Note = [Letter](const char* AEvent) {
            return System::TNotifyEvent([Letter, AEvent](System::TObject*) { Log.push_back(Letter + "." + AEvent); });
        };
        SetOnCreate(Note("Create"));
        SetOnActivate(Note("Activate"));
        SetOnDeactivate(Note("Deactivate"));
        SetOnDestroy(Note("Destroy"));
        // OnShow comes before the window shows, OnHide before it hides. Through
        // the base class: from TCustomForm's destructor, that is all there is.
        Forms::TCustomForm* Self = this;
        SetOnShow([Self, Letter](System::TObject*) {
            if (WindowShown(Self)) ++Misordered;
            Log.push_back(Letter + ".Show");
        });
        SetOnHide([Self, Letter](System::TObject*) {
            if (Self->HandleAllocated() && Windows::IsWindow(Self->Handle()) && !WindowShown(Self)) ++Misordered;
            Log.push_back(Letter + ".Hide");
        });
    }
    ~TLoggedForm() override { Log.push_back(FLetter + ".~"); }

    // What the log has gathered since the last call.
    static std::vector<std::string> Take() { return std::exchange(Log, {}); }
    static bool Logged(const std::string& AEntry) { return std::find(Log.begin(), Log.end(), AEntry) != Log.end(); }

    static inline std::vector<std::string> Log;
    static inline char Next = 'A';
    static inline int Misordered = 0;

private:
    static bool WindowShown(Forms::TCustomForm* AForm) {
        return AForm->HandleAllocated() && Windows::IsWindowVisible(AForm->Handle());
    }
    std::string FLetter;
};

TOVREN_IMPLEMENT_CLASS_NOPROPS(TLoggedForm)

namespace {

const bool Registered = (Classes::RegisterClass(TLoggedForm::StaticClass()), true);

using Log = std::vector<std::string>;

class EventsTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        TLoggedForm::Log.clear();
        TLoggedForm::Next = 'A';
        TLoggedForm::Misordered = 0;
    }
    void TearDown() override {
        EXPECT_EQ(TLoggedForm::Misordered, 0) << "OnShow after the window showed, or OnHide after it hid";
        FormsFixture::TearDown();
    }

    TLoggedForm* NewLogged() {
        auto* Form = new TLoggedForm(FOwner.get());
        Form->SetBounds(100, 100, 200, 150);
        return Form;
    }
    // Pumps the loop until the entry has been logged.
    static bool PumpFor(const std::string& AEntry) { return Pump([&] { return TLoggedForm::Logged(AEntry); }); }
    // Application->Run() until the entry has been logged (or ten seconds pass):
    // OnIdle ends it.
    static void RunUntilLogged(const std::string& AEntry) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Forms::Application->SetOnIdle([&](System::TObject*, bool& Done) {
            if (TLoggedForm::Logged(AEntry) || std::chrono::steady_clock::now() > Deadline)
                Forms::Application->Terminate();
            else
                Done = false;
        });
        Forms::Application->Run();
        Forms::Application->SetOnIdle(nullptr);
    }
};

// One application's forms through the usual steps, the whole log checked at each.
TEST_F(EventsTest, TheEventsComeInOrder) {
    TLoggedForm* A = nullptr;
    Forms::Application->CreateForm(A);
    A->SetBounds(100, 100, 200, 150);
    EXPECT_EQ(TLoggedForm::Take(), Log{"A.Create"});

    // Run shows the main form; the display activates it.
    RunUntilLogged("A.Activate");
    EXPECT_EQ(TLoggedForm::Take(), (Log{"A.Show", "A.Activate"}));
    EXPECT_TRUE(A->Active());

    // A second form, made with new: its OnCreate comes as it first shows.
    TLoggedForm* B = NewLogged();
    EXPECT_EQ(TLoggedForm::Take(), Log{});
    B->Show();
    ASSERT_TRUE(PumpFor("B.Activate"));
    EXPECT_EQ(TLoggedForm::Take(), (Log{"B.Create", "B.Show", "A.Deactivate", "B.Activate"}));
    EXPECT_FALSE(A->Active());

    // Closing it (caHide); the display's own word on B that follows changes nothing.
    B->SetOnCloseQuery([](System::TObject*, bool&) { TLoggedForm::Log.push_back("B.CloseQuery"); });
    B->SetOnClose([](System::TObject*, Forms::TCloseAction&) { TLoggedForm::Log.push_back("B.Close"); });
    B->Close();
    EXPECT_EQ(TLoggedForm::Take(), (Log{"B.CloseQuery", "B.Close", "B.Deactivate", "B.Hide"}));
    ASSERT_TRUE(PumpFor("A.Activate"));
    Forms::Application->ProcessMessages();
    EXPECT_EQ(TLoggedForm::Take(), Log{"A.Activate"});

    // Shown and hidden again, each way: OnShow and OnHide every time, OnCreate never again.
    B->SetOnCreate([](System::TObject*) { TLoggedForm::Log.push_back("B.Create again"); });
    B->SetVisible(true);
    ASSERT_TRUE(PumpFor("B.Activate"));
    B->Hide();
    ASSERT_TRUE(PumpFor("A.Activate"));
    B->Show();
    ASSERT_TRUE(PumpFor("B.Activate"));
    B->SetVisible(false);
    ASSERT_TRUE(PumpFor("A.Activate"));
    Forms::Application->ProcessMessages();
    EXPECT_EQ(TLoggedForm::Take(), (Log{"B.Show", "A.Deactivate", "B.Activate", "B.Deactivate", "B.Hide",
                                        "A.Activate", "B.Show", "A.Deactivate", "B.Activate", "B.Deactivate",
                                        "B.Hide", "A.Activate"}));

    // The application's forms go with it (as at the program's end).
    Forms::Application->DestroyComponents();
    EXPECT_EQ(TLoggedForm::Take(), (Log{"A.Deactivate", "A.Hide", "A.Destroy", "A.~"}));
    // A hidden form gets no OnHide when it goes.
    delete B;
    EXPECT_EQ(TLoggedForm::Take(), (Log{"B.~", "B.Destroy"}));
}

// Each way a shown, active form is destroyed.
struct TGoCase {
    const char* Name;
    std::function<void(TLoggedForm*, std::unique_ptr<Classes::TComponent>&)> Destroy;
    Log Expected;
};

class FormGoes : public EventsTest, public ::testing::WithParamInterface<TGoCase> {};

TEST_P(FormGoes, WithItsEventsInOrder) {
    TLoggedForm* A = NewLogged();
    bool Gone = false;
    A->Gone = &Gone;
    A->Show();
    ASSERT_TRUE(PumpFor("A.Activate"));
    TLoggedForm::Take();
    GetParam().Destroy(A, FOwner);
    ASSERT_TRUE(Pump([&] { return Gone; }));
    Forms::Application->ProcessMessages();
    EXPECT_EQ(TLoggedForm::Take(), GetParam().Expected);
}

// From BeforeDestruction, while the whole form is alive; from the destructor
// (after the derived class's) when deleted directly.
const Log Alive{"A.Deactivate", "A.Hide", "A.Destroy", "A.~"};
INSTANTIATE_TEST_SUITE_P(
    Ways, FormGoes,
    ::testing::Values(
        TGoCase{"Release", [](TLoggedForm* F, auto&) { F->Release(); }, Alive},
        TGoCase{"CloseWithCaFree",
                [](TLoggedForm* F, auto&) {
                    F->SetOnClose([](System::TObject*, Forms::TCloseAction& A) { A = Forms::caFree; });
                    F->Close();
                },
                Alive},
        TGoCase{"OwnerEmptied", [](TLoggedForm*, auto& Owner) { Owner->DestroyComponents(); }, Alive},
        TGoCase{"OwnerDestroyed", [](TLoggedForm*, auto& Owner) { Owner.reset(); }, Alive},
        TGoCase{"WindowDestroyedFromOutside", [](TLoggedForm* F, auto&) { Headless::DestroyFromOutside(F->Handle()); },
                Alive},
        TGoCase{"BeforeDestructionThenDelete",
                [](TLoggedForm* F, auto&) {
                    F->BeforeDestruction();
                    delete F;
                },
                Alive},
        TGoCase{"Delete", [](TLoggedForm* F, auto&) { delete F; }, Log{"A.~", "A.Deactivate", "A.Hide", "A.Destroy"}}),
    [](const ::testing::TestParamInfo<TGoCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EventsTest, AFormReadFromAFormFile) {
    const std::string Shown =
        "object Logged1: TLoggedForm\n  Left = 100\n  Top = 100\n  ClientWidth = 200\n  ClientHeight = 150\n"
        "  Visible = True\nend\n";
    Forms::TCustomForm* A = Forms::TCustomForm::CreateFromText(Shown, FOwner.get());
    EXPECT_EQ(TLoggedForm::Take(), (Log{"A.Create", "A.Show"}));
    EXPECT_TRUE(Headless::WindowInfo(A->Handle()).Visible);
    ASSERT_TRUE(PumpFor("A.Activate"));
    EXPECT_EQ(TLoggedForm::Take(), Log{"A.Activate"});

    Forms::TCustomForm::CreateFromText("object Logged2: TLoggedForm\nend\n", FOwner.get());
    Forms::Application->ProcessMessages();
    EXPECT_EQ(TLoggedForm::Take(), Log{"B.Create"});
}

// A handler changes the owner's list while it is being emptied: every form
// still gets its events once and goes, those added by a handler too.
TEST_F(EventsTest, DestroyComponentsFollowsHandlersThatChangeTheList) {
    TLoggedForm* A = NewLogged();
    TLoggedForm* B = NewLogged();
    B->SetOnDestroy([&](System::TObject*) {
        TLoggedForm::Log.push_back("B.Destroy");
        delete A;
        NewLogged();
    });
    FOwner->DestroyComponents();
    EXPECT_EQ(TLoggedForm::Take(), (Log{"B.Destroy", "A.~", "A.Destroy", "C.Destroy", "C.~", "B.~"}));
    EXPECT_EQ(FOwner->ComponentCount(), 0);
    EXPECT_EQ(TTrackedForm::Live, 0);
}

// A form whose OnCreate throws.
class TFailingForm : public TTrackedForm {
public:
    explicit TFailingForm(Classes::TComponent* AOwner) : TTrackedForm(AOwner) {
        SetOnCreate([](System::TObject*) { throw SysUtils::EConvertError("cannot create"); });
    }
};

// What a handler lets out reaches whoever made the change, which is carried out
// all the same; where nobody can take it (an owner's destructor), it is reported.
TEST_F(EventsTest, AnExceptionFromAFormEventIsNotLost) {
    TLoggedForm* A = nullptr;
    Forms::Application->CreateForm(A);
    A->SetOnShow([](System::TObject*) { throw SysUtils::EConvertError("show failed"); });
    A->SetOnActivate([](System::TObject*) {
        TLoggedForm::Log.push_back("A.Activate");
        throw std::runtime_error("activate failed");
    });
    ::testing::internal::CaptureStderr();
    RunUntilLogged("A.Activate");
    std::string Errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(Errors.find("EConvertError: show failed\n"), std::string::npos) << Errors;
    EXPECT_NE(Errors.find("Exception: activate failed\n"), std::string::npos) << Errors;
    EXPECT_TRUE(Headless::WindowInfo(A->Handle()).Visible);
    EXPECT_TRUE(A->Active());
    // The display event whose translation raised it is spent: the loop waits again.
    Windows::ProcessMessages();
    EXPECT_FALSE(Windows::WaitMessageTimeout(50));

    // Hide: the window hides, and the exception comes out of the call.
    A->SetOnHide([](System::TObject*) { throw SysUtils::EConvertError("hide failed"); });
    EXPECT_THROW(A->Hide(), SysUtils::EConvertError);
    EXPECT_FALSE(Headless::WindowInfo(A->Handle()).Visible);
    EXPECT_FALSE(A->Active());

    // OnDestroy: every form goes, then the first exception comes out.
    bool AGone = false, BGone = false;
    A->Gone = &AGone;
    TLoggedForm* B = NewLogged();
    B->Gone = &BGone;
    for (TLoggedForm* F : {A, B}) F->SetOnDestroy([](System::TObject*) { throw SysUtils::EConvertError("destroy failed"); });
    EXPECT_THROW(Forms::Application->DestroyComponents(), SysUtils::EConvertError);
    EXPECT_TRUE(AGone);
    EXPECT_FALSE(BGone);
    ::testing::internal::CaptureStderr();
    FOwner.reset();
    Errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(BGone);
    EXPECT_EQ(Errors, "EConvertError: destroy failed\n");

    // OnCreate: the form is destroyed again.
    TFailingForm* Failing = nullptr;
    EXPECT_THROW(Forms::Application->CreateForm(Failing), SysUtils::EConvertError);
    EXPECT_EQ(Failing, nullptr);
    EXPECT_EQ(Forms::Application->ComponentCount(), 0);
}

// ---- OnIdle -------------------------------------------------------------------

// Counts the WM_APP and WM_TIMER messages that reach it (a timer fires once).
class TCountingForm : public TTrackedForm {
public:
    using TTrackedForm::TTrackedForm;
    int Apps = 0, Timers = 0;

protected:
    void WndProc(Messages::TMessage& AMessage) override {
        if (AMessage.Msg == Messages::WM_APP) {
            ++Apps;
            return;
        }
        if (AMessage.Msg == Messages::WM_TIMER) {
            ++Timers;
            Windows::KillTimer(Handle(), AMessage.WParam);
            return;
        }
        TTrackedForm::WndProc(AMessage);
    }
};

class IdleTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        Forms::Application->CreateForm(Main);
    }
    // Timers the form had handled at each call of OnIdle.
    std::vector<int> TimersAtCalls;
    TCountingForm* Main = nullptr;
};

TEST_F(IdleTest, CalledOnceTheQueueIsEmptyAndAgainWhileItAsks) {
    for (int I = 0; I < 3; ++I) Windows::PostMessageA(Main->Handle(), Messages::WM_APP, 0, 0);
    std::vector<int> AppsAtCalls;
    Forms::Application->SetOnIdle([&](System::TObject* Sender, bool& Done) {
        EXPECT_EQ(Sender, Forms::Application);
        EXPECT_TRUE(Done);
        AppsAtCalls.push_back(Main->Apps);
        if (AppsAtCalls.size() == 5)
            Forms::Application->Terminate();
        else
            Done = false;
    });
    Forms::Application->Run();
    EXPECT_EQ(AppsAtCalls, (std::vector<int>{3, 3, 3, 3, 3}));
    EXPECT_TRUE(Forms::Application->Terminated());
}

// Done left true: the loop waits; the timer's message, handled, brings one more call.
TEST_F(IdleTest, DoneWaitsForTheNextMessage) {
    Forms::Application->SetOnIdle([&](System::TObject*, bool&) {
        TimersAtCalls.push_back(Main->Timers);
        if (TimersAtCalls.size() == 1)
            Windows::SetTimer(Main->Handle(), 1, 30);
        else
            Forms::Application->Terminate();
    });
    Forms::Application->Run();
    EXPECT_EQ(TimersAtCalls, (std::vector<int>{0, 1}));
}

// Reported, and taken as Done (though the handler had set it false before throwing).
TEST_F(IdleTest, AnExceptionIsReportedAndTheLoopGoesOn) {
    Forms::Application->SetOnIdle([&](System::TObject*, bool& Done) {
        TimersAtCalls.push_back(Main->Timers);
        if (TimersAtCalls.size() > 1) {
            Forms::Application->Terminate();
            return;
        }
        Windows::SetTimer(Main->Handle(), 1, 30);
        Done = false;
        throw SysUtils::EConvertError("idle failure");
    });
    ::testing::internal::CaptureStderr();
    Forms::Application->Run();
    const std::string Errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Errors, "EConvertError: idle failure\n");
    EXPECT_EQ(TimersAtCalls, (std::vector<int>{0, 1}));
}

TEST_F(IdleTest, HandleMessageIdlesOnlyWhenNothingIsWaiting) {
    int Calls = 0;
    Forms::Application->SetOnIdle([&](System::TObject*, bool&) {
        ++Calls;
        Windows::PostMessageA(Main->Handle(), Messages::WM_APP, 0, 0);
    });
    Windows::PostMessageA(Main->Handle(), Messages::WM_APP, 0, 0);
    Forms::Application->HandleMessage();
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Main->Apps, 1);
    Forms::Application->HandleMessage();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Main->Apps, 2);
}

// ---- the end of a program ---------------------------------------------------------

// The program's main form writes its events on standard output and closes as soon
// as it is active; the program then returns from main, or calls exit from the handler.
TEST(EventsProgram, TheApplicationsFormsAreDestroyedWhenTheProgramEnds) {
    for (const char* How : {"return", "exit"}) {
        SCOPED_TRACE(How);
        // The program writes into our standard output, captured meanwhile.
        ::testing::internal::CaptureStdout();
        std::optional<int> Status;
        std::string Errors;
        {
            TChildProcess Program({TOVREN_EVENTS_PROGRAM, How}, {"TOVREN_BACKEND=headless"});
            if (Program.Started()) Status = Program.WaitFor(30000);
            Errors = Program.Errors();
        }
        const std::string Output = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Status.has_value()) << "not started, or still running";
        EXPECT_TRUE(TChildProcess::Succeeded(*Status)) << Errors;
        EXPECT_EQ(Output, "OnCreate\nOnShow\nOnActivate\nOnDeactivate\nOnHide\nOnDestroy\n");
        EXPECT_EQ(Errors, "");
    }
}

}  // namespace
}  // namespace FormsTest
