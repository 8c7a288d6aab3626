// TResourceFlag and TSharingThread: turns at a shared resource.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace ThreadTests;
using namespace Tvthread;

namespace {

using Clock = std::chrono::steady_clock;
using SharingThread = TThreadTest;

// A sharing thread that runs whatever callable the test puts in Body; with an empty Body a run
// ends at once.
class TBodySharingThread : public TSharingThread {
public:
    using TSharingThread::TSharingThread;
    // Body is a member of this class, so the run has to end here, before the members are destroyed
    // and while Execute still resolves to this override.
    ~TBodySharingThread() override { AutoDestroy(); }
    std::function<void(TBodySharingThread*)> Body;
    void Execute() override {
        if (Body) Body(this);
    }
};

// Pumps the main thread's queue while it waits, up to Deadline. ASSERT_TRUE in a helper leaves
// only the helper: after a timeout the test is marked failed but goes on.
void WaitInactive(TNewThread& T) { ASSERT_TRUE(Eventually([&] { return T.ThreadState() == thdInactive; })); }

TEST_F(SharingThread, ThreadsOnOneFlagNeverOverlapInsideTheResource) {
    TResourceFlag Flag(nullptr);
    std::mutex Lock;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> Sections;
    std::atomic<int> Inside{0}, MaxInside{0};
    auto Work = [&](TBodySharingThread* Self) {
        for (int I = 0; I < 20; ++I) {
            Self->WaitForResource();
            int Now = ++Inside;
            if (Now > MaxInside) MaxInside = Now;
            auto Entered = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(300));  // the work done on the resource
            // Both times are taken while the resource is held, so each recorded interval lies
            // within the real turn and lock hand-over time is not counted.
            auto Left = Clock::now();
            --Inside;
            Self->DoneWithResource();
            // Taken only after the resource is given up, so that this mutex guards the vector
            // without itself keeping the threads apart inside the resource.
            std::lock_guard L(Lock);
            Sections.emplace_back(Entered, Left);
        }
    };
    // Declared after everything Work refers to: locals are destroyed in reverse order, so the
    // threads go first.
    TBodySharingThread A(nullptr), B(nullptr);
    for (auto* T : {&A, &B}) {
        T->SetResourceFlag(&Flag);
        T->Body = Work;
        T->Start();
    }
    WaitInactive(A);
    WaitInactive(B);
    EXPECT_EQ(MaxInside.load(), 1);
    // Two threads with 20 turns each.
    ASSERT_EQ(Sections.size(), 40u);
    // Sorted by entry time, comparing neighbours is enough: if each turn ends no later than the
    // next begins, no two overlap. Equal times pass, since the clock may not tick between two
    // turns.
    std::sort(Sections.begin(), Sections.end());
    for (size_t I = 1; I < Sections.size(); ++I) EXPECT_LE(Sections[I - 1].second, Sections[I].first);
}

// Holds a resource until told to let go; the other thread must get through meanwhile.
struct THolder {
    std::atomic<bool> Holding{false}, Release{false};
    void operator()(TBodySharingThread* Self) {
        Self->WaitForResource();
        // Set only once the resource is held, so a test that sees it knows the turn has begun. The
        // run then lasts until Release is set, which must come before waiting for its end.
        Holding = true;
        while (!Release) std::this_thread::yield();
        Self->DoneWithResource();
    }
};

TEST_F(SharingThread, ThreadsOnDifferentFlagsDoNotWaitForEachOther) {
    TResourceFlag Flag1(nullptr), Flag2(nullptr);
    THolder Hold;
    std::atomic<bool> Through{false};
    TBodySharingThread A(nullptr), B(nullptr);
    A.SetResourceFlag(&Flag1);
    // Wrapped in a lambda because the atomics make THolder uncopyable, and std::function needs a
    // copyable target.
    A.Body = [&](TBodySharingThread* Self) { Hold(Self); };
    B.SetResourceFlag(&Flag2);
    B.Body = [&](TBodySharingThread* Self) {
        Self->WaitForResource();
        Through = true;
        Self->DoneWithResource();
    };
    A.Start();
    ASSERT_TRUE(Eventually([&] { return Hold.Holding.load(); }));
    B.Start();
    // EXPECT rather than ASSERT: on failure the test still reaches the Release below, without
    // which A would never finish.
    EXPECT_TRUE(Eventually([&] { return Through.load(); }));
    Hold.Release = true;
    WaitInactive(A);
    WaitInactive(B);
}

TEST_F(SharingThread, UnboundOrDesignStateThreadsNeverWaitAndBoundOnesDo) {
    auto Designer = std::make_unique<Classes::TComponent>(nullptr);
    Designer->SetDesigning(true);
    auto* DesignFlag = new TResourceFlag(Designer.get());
    EXPECT_FALSE(DesignFlag->Initialized());
    EXPECT_EQ(DesignFlag->CriticalSection(), nullptr);

    TResourceFlag Flag(nullptr);
    ASSERT_TRUE(Flag.Initialized());
    // The main thread holds the resource throughout.
    Windows::EnterCriticalSection(Flag.CriticalSection());
    std::atomic<int> Through{0};
    auto Pass = [&](TBodySharingThread* Self) {
        Self->WaitForResource();
        // Each wait needs its own DoneWithResource, hence the two calls below.
        Self->WaitForResource();  // re-entrant for its holder
        ++Through;
        Self->DoneWithResource();
        Self->DoneWithResource();
    };
    TBodySharingThread Unbound(nullptr), OnDesign(nullptr), Bound(nullptr);
    OnDesign.SetResourceFlag(DesignFlag);
    Bound.SetResourceFlag(&Flag);
    for (auto* T : {&Unbound, &OnDesign, &Bound}) T->Body = Pass;
    Unbound.Start();
    OnDesign.Start();
    WaitInactive(Unbound);
    WaitInactive(OnDesign);
    // One pass each from Unbound and OnDesign, although the main thread holds Flag.
    EXPECT_EQ(Through.load(), 2);
    Bound.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time it would need to get through
    EXPECT_EQ(Through.load(), 2);
    EXPECT_EQ(Bound.ThreadState(), thdActive);
    // Must come before the wait for Bound, and on this thread, which entered the section.
    Windows::LeaveCriticalSection(Flag.CriticalSection());
    WaitInactive(Bound);
    EXPECT_EQ(Through.load(), 3);
}

TEST_F(SharingThread, DestroyingAFlagEmptiesEveryBoundThreadAndTheirNextRunsAreUnguarded) {
    auto* Flag = new TResourceFlag(nullptr);
    TBodySharingThread A(nullptr), B(nullptr);
    A.SetResourceFlag(Flag);
    B.SetResourceFlag(Flag);
    // Both threads are still bound but neither is running.
    delete Flag;
    EXPECT_EQ(A.ResourceFlag(), nullptr);
    EXPECT_EQ(B.ResourceFlag(), nullptr);
    std::atomic<bool> Through{false};
    A.Body = [&](TBodySharingThread* Self) {
        Self->WaitForResource();
        Through = true;
        Self->DoneWithResource();
    };
    A.Start();
    WaitInactive(A);
    EXPECT_TRUE(Through);
}

TEST_F(SharingThread, ANewFlagOrASecondStartDuringARunLeavesItsGuardAlone) {
    TResourceFlag Flag1(nullptr), Flag2(nullptr);
    THolder Hold;
    TBodySharingThread A(nullptr);
    A.SetResourceFlag(&Flag1);
    A.Body = [&](TBodySharingThread* Self) { Hold(Self); };
    A.Start();
    ASSERT_TRUE(Eventually([&] { return Hold.Holding.load(); }));
    A.SetResourceFlag(&Flag2);
    EXPECT_THROW(A.Start(), ThreadError);
    // The run still holds Flag1, not Flag2.
    EXPECT_FALSE(Windows::TryEnterCriticalSection(Flag1.CriticalSection()));
    // Success here means the main thread now owns Flag2's section, so it leaves it again at once.
    ASSERT_TRUE(Windows::TryEnterCriticalSection(Flag2.CriticalSection()));
    Windows::LeaveCriticalSection(Flag2.CriticalSection());
    Hold.Release = true;
    WaitInactive(A);
    EXPECT_EQ(A.ResourceFlag(), &Flag2);
}

TEST_F(SharingThread, RegisterPutsOnlyTheFlagOnThePageThread) {
    Register();
    std::vector<Classes::TClass> Page = Classes::ComponentsOnPage("Thread");
    ASSERT_EQ(Page.size(), 1u);
    EXPECT_EQ(Page[0], TResourceFlag::StaticClass());
    EXPECT_EQ(Classes::GetClass("TResourceFlag"), TResourceFlag::StaticClass());
    // The thread class cannot be looked up by name either, so it is not merely absent from the
    // page.
    EXPECT_EQ(Classes::GetClass("TSharingThread"), nullptr);
}

}  // namespace
