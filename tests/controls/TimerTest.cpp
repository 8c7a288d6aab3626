// TTimer: OnTimer on the main loop every Interval while Enabled, what stops it
// (also from inside its own handler), an exception out of it, its form-file
// properties.
#include "ControlsFixture.h"
#include "classlib/ExtCtrls.h"

namespace ControlsTest {
namespace {

using ExtCtrls::TTimer;
using TimerTest = ControlsFixture;
namespace Headless = Windows::Headless;

TEST_F(TimerTest, CallsOnTimerOnTheMainLoopAgainAndAgain) {
    TTimer Timer(nullptr);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000u);
    Timer.SetInterval(15);
    int Calls = 0;
    System::TObject* Sender = nullptr;
    Timer.SetOnTimer([&](System::TObject* ASender) {
        ++Calls;
        Sender = ASender;
        EXPECT_TRUE(Windows::IsMainThread());
    });
    EXPECT_TRUE(Headless::PumpUntil([&] { return Calls >= 3; }));
    EXPECT_EQ(Sender, &Timer);
}

// Each way of stopping a timer, measured against a second one that keeps going.
struct StopCase {
    const char* Name;
    std::function<void(TTimer*&)> Stop;  // may destroy the timer (and null the pointer)
};

class TimerStops : public ControlsFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TimerStops, NoMoreCallsAfterwards) {
    auto* Timer = new TTimer(Form.get());
    Timer->SetInterval(10);
    int Calls = 0;
    bool FromHandler = std::string(GetParam().Name).find("handler") != std::string::npos;
    Timer->SetOnTimer([&](System::TObject*) {
        if (++Calls == 2 && FromHandler) GetParam().Stop(Timer);
    });
    ASSERT_TRUE(Headless::PumpUntil([&] { return Calls >= 2; }));
    if (!FromHandler) GetParam().Stop(Timer);
    const int Stopped = Calls;
    TTimer Clock(nullptr);
    Clock.SetInterval(10);
    int Ticks = 0;
    Clock.SetOnTimer([&](System::TObject*) { ++Ticks; });
    ASSERT_TRUE(Headless::PumpUntil([&] { return Ticks >= 10; }));
    EXPECT_EQ(Calls, Stopped);
    delete Timer;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimerStops,
    ::testing::Values(StopCase{"disabled", [](TTimer*& T) { T->SetEnabled(false); }},
                      StopCase{"interval0", [](TTimer*& T) { T->SetInterval(0); }},
                      StopCase{"nohandler", [](TTimer*& T) { T->SetOnTimer({}); }},
                      StopCase{"disabled_in_handler", [](TTimer*& T) { T->SetEnabled(false); }},
                      StopCase{"destroyed_in_handler",
                               [](TTimer*& T) {
                                   delete T;
                                   T = nullptr;
                               }}),
    [](const ::testing::TestParamInfo<StopCase>& AInfo) { return std::string(AInfo.param.Name); });

// An exception out of OnTimer is reported by the loop, and the timer goes on.
TEST_F(TimerTest, AnExceptionFromOnTimerIsReportedAndTheTimerGoesOn) {
    Forms::Application->Initialize();
    Forms::TForm* Main = nullptr;
    Forms::Application->CreateForm(Main);
    struct TCleanup {
        ~TCleanup() { Forms::Application->DestroyComponents(); }
    } Cleanup;
    auto* Timer = new TTimer(Main);
    Timer->SetInterval(10);
    int Calls = 0;
    Timer->SetOnTimer([&](System::TObject*) {
        if (++Calls == 1) throw SysUtils::EConvertError("tick failed");
        Forms::Application->Terminate();
    });
    // Should it stop, this one ends the loop all the same.
    TTimer Deadline(nullptr);
    Deadline.SetInterval(10000);
    Deadline.SetOnTimer([](System::TObject*) { Forms::Application->Terminate(); });
    ::testing::internal::CaptureStderr();
    Forms::Application->Run();
    const std::string Errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Errors, "EConvertError: tick failed\n");
    EXPECT_EQ(Calls, 2);
}

TEST_F(TimerTest, InAFormFile) {
    std::unique_ptr<Forms::TCustomForm> Read(Forms::TCustomForm::CreateFromText(
        "object Timed1: TProbeForm\n"
        "  object Timer1: TTimer\n"
        "    Enabled = False\n"
        "    Interval = 250\n"
        "  end\n"
        "  object Timer2: TTimer\n"
        "  end\n"
        "end\n",
        nullptr));
    auto* T1 = dynamic_cast<TTimer*>(Read->FindComponent("Timer1"));
    auto* T2 = dynamic_cast<TTimer*>(Read->FindComponent("Timer2"));
    ASSERT_NE(T1, nullptr);
    ASSERT_NE(T2, nullptr);
    EXPECT_FALSE(T1->Enabled());
    EXPECT_EQ(T1->Interval(), 250u);
    EXPECT_TRUE(T2->Enabled());
    EXPECT_EQ(T2->Interval(), 1000u);
    // Written back: only what differs from the defaults.
    const std::string Text = Classes::WriteComponentText(Read.get());
    EXPECT_NE(Text.find("    Enabled = False\n    Interval = 250\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("  object Timer2: TTimer\n  end\n"), std::string::npos) << Text;
}

}  // namespace
}  // namespace ControlsTest
