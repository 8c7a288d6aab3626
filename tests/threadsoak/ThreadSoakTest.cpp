// Random cycles of everything a thread component can be asked to do, over
// several components at once: at the end no thread is left behind, every run
// has ended exactly once (or gone with its component), and memory stayed bounded.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HeadlessTest.h"
#include "../thread/TestSupport.h"

using namespace ThreadTests;
using namespace Tvthread;

namespace {

// About 15 s in a Debug build and 20 s under ThreadSanitizer (2 cores).
constexpr uint64_t DefaultCycles = 80000;

// The peak grows by well under a megabyte in a Debug build; the sanitizers
// add what they keep for themselves (shadow memory, per-thread state, freed
// blocks held in quarantine).
#if defined(__SANITIZE_ADDRESS__)
constexpr long PeakGrowthBoundKiB = 512 * 1024;
#elif defined(__SANITIZE_THREAD__)
constexpr long PeakGrowthBoundKiB = 256 * 1024;
#else
constexpr long PeakGrowthBoundKiB = 32 * 1024;
#endif

uint64_t FromEnvironment(const char* AName, uint64_t ADefault) {
    const char* Value = std::getenv(AName);
    return Value != nullptr && *Value != '\0' ? std::stoull(Value) : ADefault;
}

// VmHWM: the most this process has ever had resident.
long PeakResidentKiB() {
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("VmHWM:", 0) == 0) return std::stol(Line.substr(6));
    return -1;
}

// Counted on the main thread only (in the end-of-run handler and in the
// methods the bodies synchronize).
struct TTally {
    int Starts = 0;
    int Ends = 0;       // end-of-run calls that ended a run
    int Strays = 0;     // end-of-run calls that found no run
    int Abandoned = 0;  // runs that went with their component
    int Synced = 0;
};

enum TBodyKind { bkPolling, bkSpinning, bkSynchronizing, bkReturning, bkKindCount };

class TSoakThread : public TNewThread {
public:
    TSoakThread(TBodyKind AKind, TTally& ATally) : TNewThread(nullptr), FKind(AKind), FTally(ATally) {}
    ~TSoakThread() override {
        if (Running()) ++FTally.Abandoned;
        AutoDestroy();
    }

    void Execute() override {
        switch (FKind) {
            case bkPolling:
                while (!GetStopRequested()) std::this_thread::sleep_for(std::chrono::microseconds(100));
                break;
            case bkSpinning:
                while (!GetStopRequested()) std::this_thread::yield();
                break;
            case bkSynchronizing:
                while (!GetStopRequested()) Synchronize([this] { ++FTally.Synced; });
                break;
            default: break;
        }
    }

    void Terminate(System::TObject* Sender) override {
        ++(Running() ? FTally.Ends : FTally.Strays);
        TNewThread::Terminate(Sender);
    }

private:
    const TBodyKind FKind;
    TTally& FTally;
};

using ThreadSoak = THeadlessTest;

TEST_F(ThreadSoak, RandomCyclesLeaveNoThreadBehind) {
    const uint64_t Seed = FromEnvironment("TOVREN_THREADSOAK_SEED", std::random_device{}());
    const uint64_t Cycles = FromEnvironment("TOVREN_THREADSOAK_CYCLES", DefaultCycles);
    std::cout << "seed " << Seed << " (TOVREN_THREADSOAK_SEED), " << Cycles << " cycles (TOVREN_THREADSOAK_CYCLES)"
              << std::endl;
    RecordProperty("seed", std::to_string(Seed));
    const int Baseline = BaselineThreadCount();
    const long PeakBefore = PeakResidentKiB();
    ASSERT_GT(PeakBefore, 0);
    const auto Began = std::chrono::steady_clock::now();

    constexpr int ComponentCount = 6;
    std::mt19937_64 Random(Seed);
    std::uniform_int_distribution<int> PickComponent(0, ComponentCount - 1), PickOp(0, 99),
        PickKind(0, bkKindCount - 1);
    TTally Tally;
    auto Make = [&] { return std::make_unique<TSoakThread>(static_cast<TBodyKind>(PickKind(Random)), Tally); };
    std::vector<std::unique_ptr<TSoakThread>> Threads;
    for (int I = 0; I < ComponentCount; ++I) Threads.push_back(Make());

    for (uint64_t Cycle = 0; Cycle < Cycles; ++Cycle) {
        std::unique_ptr<TSoakThread>& T = Threads[PickComponent(Random)];
        const int Op = PickOp(Random);
        const bool Running = T->Running();
        // Every call but Start raises exactly when no run is active.
        bool ShouldRaise = !Running, Raised = false;
        try {
            if (Op < 22) {
                ShouldRaise = Running;
                T->Start();
                ++Tally.Starts;
            } else if (Op < 38) {
                T->Suspend();
            } else if (Op < 52) {
                T->Resume();
            } else if (Op < 64) {
                T->RequestStop();
            } else if (Op < 84) {
                ShouldRaise = false;
                Windows::ProcessMessages();
            } else if (Op < 92) {
                // Lets the workers get somewhere meanwhile.
                ShouldRaise = false;
                Windows::Headless::PumpUntil([] { return false; }, 1);
            } else {
                ShouldRaise = false;
                T = Make();
            }
        } catch (const ThreadError&) {
            Raised = true;
        }
        if (Raised != ShouldRaise) {
            ADD_FAILURE() << "cycle " << Cycle << ", operation " << Op << (Raised ? " raised" : " did not raise")
                          << " with the run " << (Running ? "active" : "inactive");
            break;
        }
    }

    Threads.clear();
    Windows::ProcessMessages();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= Baseline; }))
        << ThreadCount() << " threads, " << Baseline << " before the cycles";
    EXPECT_EQ(Tally.Starts, Tally.Ends + Tally.Abandoned);
    EXPECT_EQ(Tally.Strays, 0);
    const long Growth = PeakResidentKiB() - PeakBefore;
    EXPECT_LT(Growth, PeakGrowthBoundKiB);
    std::cout << Tally.Starts << " runs: " << Tally.Ends << " ended, " << Tally.Abandoned << " destroyed with them; "
              << Tally.Synced << " synchronized calls; peak resident grew by " << Growth << " KiB in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Began).count()
              << " ms" << std::endl;
}

}  // namespace
