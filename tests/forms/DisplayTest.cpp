// Programs and their display: the headless one only when asked for, a clear
// error at the start when there is none, and a lost display that reaches the
// program instead of passing for the main form closing.
#include "../support/ChildProcess.h"
#include "../support/ScopedEnv.h"
#include "FormsFixture.h"
#include "platform/backend.h"

namespace FormsTest {
namespace {

// The window layer with no backend, as a program finds it at its start.
void ForgetBackend() { Windows::ShutdownWindowLayer(); }

TEST_F(FormsFixture, NoDisplayIsAnErrorThatSaysWhatToSet) {
    struct TCase {
        const char* Display;
        const char* Why;  // part of the message
    };
    const TCase Cases[] = {
        {nullptr, "DISPLAY is not set"},
        {"", "DISPLAY is not set"},
        {":4711", "':4711'"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Display ? C.Display : "(unset)");
        ForgetBackend();
        TScopedEnv Display("DISPLAY", C.Display);
        TScopedEnv Wayland("WAYLAND_DISPLAY", nullptr);
        TScopedEnv Named("TOVREN_BACKEND", nullptr);
        try {
            Forms::Application->Initialize();
            FAIL() << "started without a display, on " << Windows::CurrentBackend()->Name();
        } catch (const SysUtils::EDisplayError& E) {
            const std::string Message = E.Message();
            EXPECT_NE(Message.find(C.Why), std::string::npos) << Message;
            EXPECT_NE(Message.find("DISPLAY="), std::string::npos) << Message;
            EXPECT_NE(Message.find("TOVREN_BACKEND=headless"), std::string::npos) << Message;
        }
        EXPECT_EQ(Windows::CurrentBackend(), nullptr);
    }
}

TEST_F(FormsFixture, TheHeadlessDisplayIsUsedWhenNamed) {
    ForgetBackend();
    TScopedEnv Display("DISPLAY", nullptr);
    {
        TScopedEnv Named("TOVREN_BACKEND", "headless");
        Forms::Application->Initialize();
        ASSERT_NE(Windows::CurrentBackend(), nullptr);
        EXPECT_EQ(Windows::CurrentBackend()->Name(), "headless");
    }
    ForgetBackend();
    TScopedEnv Named("TOVREN_BACKEND", "wayland-someday");
    try {
        Windows::OpenDisplay();
        FAIL() << "started a backend that does not exist";
    } catch (const SysUtils::EDisplayError& E) {
        EXPECT_NE(E.Message().find("Unknown display backend 'wayland-someday'"), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find("headless"), std::string::npos) << E.Message();
    }
}

TEST_F(FormsFixture, ALostDisplayComesOutOfRun) {
    TTrackedForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    Main->Show();
    Headless::LoseDisplay("pulled the plug");
    ::testing::internal::CaptureStderr();
    try {
        Forms::Application->Run();
        ADD_FAILURE() << "Run returned as if the main form had closed";
    } catch (const SysUtils::EDisplayError& E) {
        EXPECT_NE(E.Message().find("pulled the plug"), std::string::npos) << E.Message();
    }
    // Said once, by whoever handles it; the loop itself did not report it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Forms::Application->Terminated());
}

// A handler that runs its own loop (a popup menu, ProcessMessages) when the
// display goes: the loss still ends the application's loop.
TEST_F(FormsFixture, ALostDisplayInsideAHandlerComesOutOfRun) {
    TTrackedForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    Main->Show();
    Forms::Application->ProcessMessages();
    Windows::PostToMainThread([] {
        Headless::LoseDisplay("gone while busy");
        Forms::Application->ProcessMessages();
    });
    EXPECT_THROW(Forms::Application->Run(), SysUtils::EDisplayError);
}

// Another program destroys a form's window (xdotool windowclose on X11).
TEST_F(FormsFixture, AFormWhoseWindowIsDestroyedFromOutsideGoesAsIfClosedForGood) {
    TTrackedForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    TTrackedForm* Other = NewForm();
    bool OtherGone = false, MainGone = false;
    Other->Gone = &OtherGone;
    Main->Gone = &MainGone;
    int Asked = 0;
    struct TAsk {
        int* Count;
        void Query(System::TObject*, bool& ACanClose) {
            ++*Count;
            ACanClose = false;
        }
    } Ask{&Asked};
    Other->SetOnCloseQuery(Forms::TCloseQueryEvent(&Ask, &TAsk::Query));
    Main->Show();
    Other->Show();
    Forms::Application->ProcessMessages();
    const Windows::HWND OtherWindow = Other->Handle(), MainWindow = Main->Handle();

    // Not the main form: freed from the loop, whatever OnCloseQuery would say.
    Headless::DestroyFromOutside(OtherWindow);
    EXPECT_TRUE(Pump([&] { return OtherGone; }));
    EXPECT_FALSE(Windows::IsWindow(OtherWindow));
    EXPECT_EQ(Asked, 0);
    EXPECT_FALSE(Forms::Application->Terminated());

    // The main form ends the application; no window comes back for it.
    Headless::DestroyFromOutside(MainWindow);
    Forms::Application->Run();
    EXPECT_TRUE(Forms::Application->Terminated());
    EXPECT_FALSE(Windows::IsWindow(MainWindow));
    EXPECT_FALSE(MainGone);
    EXPECT_EQ(Headless::Stacking().size(), 0u);
}

// What a program that does nothing special sees: a failure status and the message.
TEST(PlainProgram, WithoutADisplayFailsAtItsStartSayingWhatToSet) {
    TChildProcess Program({TOVREN_PLAIN_PROGRAM}, {"DISPLAY", "WAYLAND_DISPLAY", "TOVREN_BACKEND"});
    ASSERT_TRUE(Program.Started());
    const std::optional<int> Status = Program.WaitFor(30000);
    ASSERT_TRUE(Status.has_value()) << "still running, invisibly";
    EXPECT_TRUE(TChildProcess::Failed(*Status));
    const std::string Errors = Program.Errors();
    EXPECT_NE(Errors.find("DISPLAY is not set"), std::string::npos) << Errors;
    EXPECT_NE(Errors.find("TOVREN_BACKEND=headless"), std::string::npos) << Errors;
}

}  // namespace
}  // namespace FormsTest
