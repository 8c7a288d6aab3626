// The morph animation: runs driven by the mouse through the real window layer
// (headless pointer), each step painted on the morph thread's worker.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ButtonFixture.h"

namespace ButtonTest {
namespace {

using MorphBitButton::TMorphThread;
using Windows::Headless::PumpUntil;

// What the worker painted, and a gate that can hold the worker at one value
// (before it takes the paint lock, so the main thread stays free to paint).
struct TPaintLog {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<int> WorkerPaints;
    int GateAt = -1;
    bool AtGate = false;
    bool Open = false;
    int MainPaints = 0;
    int PaintsAfterStop = 0;
    bool Stopped = false;

    std::vector<int> Taken() {
        std::lock_guard<std::mutex> L(Mutex);
        return WorkerPaints;
    }
    // Main thread: until the worker waits at the gate, serving the loop
    // meanwhile.
    bool WaitAtGate() {
        return PumpUntil([&] {
            std::lock_guard<std::mutex> L(Mutex);
            return AtGate;
        });
    }
    void Release() {
        std::lock_guard<std::mutex> L(Mutex);
        Open = true;
        Changed.notify_all();
    }
};

// Every value from AFrom to ATo, both included.
std::vector<int> Range(int AFrom, int ATo) {
    std::vector<int> R;
    for (int I = AFrom;; I += AFrom <= ATo ? 1 : -1) {
        R.push_back(I);
        if (I == ATo) break;
    }
    return R;
}

std::vector<int> Join(std::vector<int> A, const std::vector<int>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

class TRecordingButton : public TMorphBitButton {
public:
    TRecordingButton(Classes::TComponent* AOwner, std::shared_ptr<TPaintLog> ALog)
        : TMorphBitButton(AOwner), Log(std::move(ALog)) {}
    // The worker calls Paint: its run must end before this class goes.
    ~TRecordingButton() override {
        StopMorph();
        std::lock_guard<std::mutex> L(Log->Mutex);
        Log->Stopped = true;
    }
    void Paint() override {
        const bool Worker = !Windows::IsMainThread();
        const int P = Percent();
        if (Worker) {
            std::unique_lock<std::mutex> L(Log->Mutex);
            if (P == Log->GateAt && !Log->Open) {
                Log->AtGate = true;
                Log->Changed.wait(L, [&] { return Log->Open; });
            }
        }
        TMorphBitButton::Paint();
        std::lock_guard<std::mutex> L(Log->Mutex);
        if (Log->Stopped) ++Log->PaintsAfterStop;
        if (Worker)
            Log->WorkerPaints.push_back(P);
        else
            ++Log->MainPaints;
    }
    std::shared_ptr<TPaintLog> Log;
};

class MorphFixture : public ButtonFixture {
protected:
    void SetUp() override {
        ButtonFixture::SetUp();
        Log = std::make_shared<TPaintLog>();
        B = new TRecordingButton(Form.get(), Log);
        B->SetParent(Form.get());
        B->SetBounds(20, 20, 25, 18);
        Windows::ProcessMessages();
    }
    void Enter() {
        Windows::Headless::MoveMouseTo(B->Handle(), 5, 5);
        Windows::ProcessMessages();
    }
    void Leave() {
        Windows::Headless::MoveMouseTo(Form->Handle(), 150, 120);
        Windows::ProcessMessages();
    }
    // Until no run is active and Percent is APercent.
    bool SettlesAt(int APercent) {
        return PumpUntil([&] { return !B->MorphThread()->Running() && B->Percent() == APercent; });
    }
    std::shared_ptr<TPaintLog> Log;
    TRecordingButton* B = nullptr;
};

TEST_F(MorphFixture, ARunFromZeroPaintsEveryValueOnceOnTheWorker) {
    Enter();
    EXPECT_TRUE(B->MouseOver());
    EXPECT_TRUE(B->MorphThread()->Running());
    ASSERT_TRUE(SettlesAt(100));
    EXPECT_EQ(Log->Taken(), Range(0, 100));
    EXPECT_TRUE(B->MorphThread()->MorphTo());
    // What the screen shows is the highlighted image.
    EXPECT_EQ(Shown(20 + 12, 20 + 9), B->HighlightedFrame()->GetPixel(12, 8));

    Leave();
    EXPECT_FALSE(B->MouseOver());
    ASSERT_TRUE(SettlesAt(0));
    EXPECT_EQ(Log->Taken(), Join(Range(0, 100), Range(100, 0)));
}

// The worker is held at a value; the mouse moves meanwhile; the run then ends
// after that step and the next run goes where the mouse now asks.
struct GateCase {
    const char* Name;
    bool StartOver;           // the first run heads for 100 (from 0) or for 0 (from 100)
    int Gate;                 // value at which the worker is held
    std::vector<bool> Moves;  // true enter, false leave, while held
    int Stop;                 // where the next run turns round, and where it ends
    int End;
};

class MorphGate : public MorphFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(MorphGate, TheRunStopsAfterTheHeldStepAndTheNextFollowsTheMouse) {
    const GateCase& C = GetParam();
    if (!C.StartOver) {
        B->SetPercent(100);
        Enter();  // a run of one step at 100
        ASSERT_TRUE(SettlesAt(100));
    }
    const size_t Before = Log->Taken().size();
    Log->GateAt = C.Gate;
    if (C.StartOver)
        Enter();
    else
        Leave();
    ASSERT_TRUE(Log->WaitAtGate());
    for (bool Over : C.Moves) {
        if (Over)
            Enter();
        else
            Leave();
        EXPECT_TRUE(B->MorphThread()->Running()) << "the handlers only ask the run to stop";
    }
    Log->Release();
    const int From = C.StartOver ? 0 : 100;
    const std::vector<int> Want = Join(Range(From, C.Stop), Range(C.Stop, C.End));
    ASSERT_TRUE(SettlesAt(Want.back()));
    const std::vector<int> All = Log->Taken();
    EXPECT_EQ(std::vector<int>(All.begin() + static_cast<long>(Before), All.end()), Want);
}

INSTANTIATE_TEST_SUITE_P(Table, MorphGate,
                         ::testing::Values(
                             // Leave at 40: down from 40 (its first step repaints 40).
                             GateCase{"LeaveAt40Reverses", true, 40, {false}, 40, 0},
                             // Enter during a run towards 0: up again from where it stopped.
                             GateCase{"EnterDuringFallRises", false, 70, {true}, 70, 100},
                             // A stop during the last step leaves the run at 100, but the mouse has
                             // gone: the button falls back instead of staying highlighted.
                             GateCase{"LeaveInTheLastStepEndsAtZero", true, 100, {false}, 100, 0},
                             // Likewise at 0 with the mouse back over the button.
                             GateCase{"EnterInTheLastStepEndsAtHundred", false, 0, {true}, 0, 100},
                             // Leave and enter within one run: it stops, and carries on up.
                             GateCase{"LeaveAndEnterEndsAtHundred", true, 50, {false, true}, 50, 100},
                             GateCase{"EnterAndLeaveEndsAtZero", false, 50, {true, false}, 50, 0}),
                         [](const ::testing::TestParamInfo<GateCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MorphFixture, EnteringAtHundredRepaintsOnce) {
    B->SetPercent(100);
    Enter();
    ASSERT_TRUE(SettlesAt(100));
    EXPECT_EQ(Log->Taken(), std::vector<int>{100});
}

TEST_F(MorphFixture, MorphEnterDuringARunRaisesAndTheRunGoesOn) {
    B->SetPercent(100);
    Enter();
    ASSERT_TRUE(SettlesAt(100));
    Log->GateAt = 60;
    Leave();  // a run towards 0
    ASSERT_TRUE(Log->WaitAtGate());
    ASSERT_FALSE(B->MorphThread()->MorphTo());
    try {
        B->MorphEnter();
        ADD_FAILURE() << "no exception";
    } catch (const Tvthread::ThreadError& E) {
        EXPECT_EQ(E.Message(), "Start called when thread already started");
    }
    EXPECT_TRUE(B->MorphThread()->MorphTo());
    EXPECT_TRUE(B->MorphThread()->Running());
    Log->Release();
    // No stop was asked: the run goes on to 0, where the mouse (gone) wants it.
    ASSERT_TRUE(SettlesAt(0));
    EXPECT_EQ(Log->Taken(), Join({100}, Range(100, 0)));
}

TEST_F(MorphFixture, AMorphThreadWithoutAButtonEndsAtOnce) {
    TMorphThread Thread(nullptr);
    EXPECT_EQ(Thread.MorphBitButton(), nullptr);
    EXPECT_FALSE(Thread.MorphTo());
    int Ends = 0;
    Thread.SetOnTerminate([&](System::TObject*) { ++Ends; });
    Thread.SetMorphTo(true);
    Thread.Start();
    ASSERT_TRUE(PumpUntil([&] { return Ends == 1; }));
    EXPECT_FALSE(Thread.Running());
    EXPECT_EQ(Thread.LastErrorClass(), "");
    EXPECT_EQ(B->Percent(), 0);
    EXPECT_TRUE(Log->Taken().empty());
}

// Destroyed at a value during a run, or with the worker inside a paint: the
// run ends, nothing is painted afterwards, no end-of-run handler runs.
class MorphDestroy : public MorphFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MorphDestroy, DestroyingMidRunEndsTheRunFirst) {
    const int At = GetParam();
    Enter();
    ASSERT_TRUE(PumpUntil([&] { return B->Percent() >= At; }));
    delete B;
    B = nullptr;
    std::lock_guard<std::mutex> L(Log->Mutex);
    EXPECT_EQ(Log->PaintsAfterStop, 0);
    // A slow machine may have finished the run before the delete: never more than one run.
    EXPECT_GE(Log->WorkerPaints.size(), size_t(At));
    EXPECT_LE(Log->WorkerPaints.size(), size_t(101));
}

INSTANTIATE_TEST_SUITE_P(Table, MorphDestroy, ::testing::Values(0, 1, 50, 99));

// A plain button (no Paint of its own) and the whole form going mid-run: the
// window and its context go while the worker may be painting.
TEST_F(ButtonFixture, DestroyingAFormWithButtonsMidRunIsClean) {
    std::vector<TMorphBitButton*> Buttons;
    for (int I = 0; I < 4; ++I) Buttons.push_back(AddButton(10 + 30 * I, 10, 25, 18));
    for (TMorphBitButton* Each : Buttons) Windows::Headless::MoveMouseTo(Each->Handle(), 3, 3);
    Windows::ProcessMessages();
    ASSERT_TRUE(PumpUntil([&] { return Buttons[3]->Percent() > 5; }));
    delete Buttons[1];
    Form.reset();
}

// The setters of what a paint reads, called while the worker paints the run's
// steps: ThreadSanitizer watches the fields, and the last picture is made
// from the last values.
TEST_F(ButtonFixture, PropertiesSetDuringARunAreWrittenUnderThePaintLock) {
    TMorphBitButton* B = AddButton(10, 10, 60, 40);
    B->SetGlyph(CodedStrip(75, 18).get());
    Windows::Headless::MoveMouseTo(B->Handle(), 3, 3);
    Windows::ProcessMessages();
    ASSERT_TRUE(PumpUntil([&] { return B->MorphThread()->Running() && B->Percent() > 0; }));
    const Graphics::TColor Colors[] = {Graphics::clRed, Graphics::clBlue, Graphics::clLime};
    int Round = 0;
    for (; B->MorphThread()->Running() || Round < 8; ++Round) {
        B->SetColor(Colors[Round % 3]);
        B->SetHAlign(MorphBitButton::THAlign(Round % 3));
        B->SetVAlign(MorphBitButton::TVAlign((Round + 1) % 3));
        B->SetStretch(Round % 2 == 1);
        Windows::ProcessMessages();
    }
    ASSERT_TRUE(PumpUntil([&] { return !B->MorphThread()->Running(); }));
    // Settled, with the mouse still over it: the highlighted image at the
    // top left, the colour away from it.
    B->SetStretch(false);
    B->SetHAlign(MorphBitButton::haLeft);
    B->SetVAlign(MorphBitButton::vaTop);
    B->SetColor(Graphics::clRed);
    EXPECT_EQ(Shown(10 + 59, 10 + 39), 0xFF0000u);
    EXPECT_EQ(B->Percent(), 100);
    EXPECT_EQ(Shown(10, 10), Coded(25, 0, 1));
}

}  // namespace
}  // namespace ButtonTest
