// TNewThread: life cycle, errors, end of run, destruction with a run active.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

#include "TestSupport.h"

using namespace ThreadTests;
using namespace Tvthread;

namespace {

using NewThread = TThreadTest;

// Polls the stop request, counting as it goes.
void CountUntilStopped(TBodyThread* T, std::atomic<uint64_t>& ACounter) {
    while (!T->GetStopRequested()) ACounter.fetch_add(1, std::memory_order_relaxed);
}

// Waits while serving the main thread's loop, which the end of a run needs. ASSERT_TRUE returns
// from this helper alone: after a timeout the calling test records the failure and carries on.
void WaitInactive(TNewThread& T) { ASSERT_TRUE(Eventually([&] { return T.ThreadState() == thdInactive; })); }

// Starts a run whose body returns at once, then waits (serving nothing on the
// main thread) until its worker sleeps: in its end-of-run call, which nobody
// has served yet.
void StartAndLeaveTheEndOfRunPending(TBodyThread& T) {
    // Shared and captured by value, because T keeps the body after this function has returned.
    auto Worker = std::make_shared<std::atomic<pid_t>>(0);
    T.Body = [Worker](TBodyThread*) { *Worker = gettid(); };
    T.Start();
    // A non-zero id shows that the body has run. With the main thread serving nothing, the worker
    // then goes to sleep in its end-of-run call, and the state stays thdActive until that call is
    // served.
    ASSERT_TRUE(EventuallyWithoutPumping([&] { return *Worker != 0 && ThreadSleeps(*Worker); }));
    ASSERT_EQ(T.ThreadState(), thdActive);
}

// One call that is invalid without a run, with the exact message it must raise. Op is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct TMisuse {
    const char* Name;
    void (*Op)(TNewThread&);
    const char* Message;
};

const TMisuse Misuses[] = {
    {"Suspend", [](TNewThread& T) { T.Suspend(); }, "Suspend called when thread not started"},
    {"Resume", [](TNewThread& T) { T.Resume(); }, "Resume called when thread not started"},
    {"RequestStop", [](TNewThread& T) { T.RequestStop(); }, "Stop called when thread not started"},
    {"Synchronize", [](TNewThread& T) { T.Synchronize([] {}); }, "Synchronize called when thread not started"},
};

// Each misuse runs twice, on a thread never started and on one whose run has ended, so four
// entries give eight tests. Both kinds of idle thread must behave alike.
class NewThreadMisuse : public THeadless<::testing::TestWithParam<std::tuple<TMisuse, bool>>> {};

TEST_P(NewThreadMisuse, RaisesItsMessageAndChangesNothing) {
    auto [Case, AfterARun] = GetParam();
    TNewThread T(nullptr);
    // A priority other than the default tpNormal, so that a failed call which reset it would show
    // in the check at the end.
    T.SetPriority(Classes::tpLower);
    if (AfterARun) {
        T.Start();
        WaitInactive(T);
    }
    // Caught by hand rather than with EXPECT_THROW, since the message and the class name are
    // checked too. FAIL records the failure and returns from the test.
    try {
        Case.Op(T);
        FAIL() << "no ThreadError";
    } catch (const ThreadError& E) {
        EXPECT_EQ(E.Message(), Case.Message);
        EXPECT_EQ(E.ClassName(), "ThreadError");
    }
    EXPECT_EQ(T.ThreadState(), thdInactive);
    EXPECT_EQ(T.SuspendCount(), 0);
    EXPECT_EQ(T.Priority(), Classes::tpLower);
    EXPECT_FALSE(T.GetStopRequested());
}

INSTANTIATE_TEST_SUITE_P(Table, NewThreadMisuse, ::testing::Combine(::testing::ValuesIn(Misuses), ::testing::Bool()),
                         [](const auto& Info) {
                             // Builds names such as Suspend_NeverStarted and
                             // RequestStop_AfterARun. They must be unique within the suite and
                             // hold only letters, digits and underscores.
                             return std::string(std::get<0>(Info.param).Name) +
                                    (std::get<1>(Info.param) ? "_AfterARun" : "_NeverStarted");
                         });

TEST_F(NewThread, SecondStartRaisesAndLeavesTheRunAlone) {
    std::atomic<uint64_t> Counter{0};
    // A plain int is enough, as OnTerminate runs on the main thread. The final value 1 shows that
    // the refused Start added no second end of run.
    int Ended = 0;
    TBodyThread T(nullptr);
    T.Body = [&](TBodyThread* Self) { CountUntilStopped(Self, Counter); };
    T.SetOnTerminate([&](System::TObject*) { ++Ended; });
    T.Start();
    try {
        T.Start();
        FAIL() << "no ThreadError";
    } catch (const ThreadError& E) {
        EXPECT_EQ(E.Message(), "Start called when thread already started");
    }
    EXPECT_EQ(T.ThreadState(), thdActive);
    // A counter that grows past this snapshot shows that the first body is still running after the
    // exception.
    uint64_t Seen = Counter.load();
    ASSERT_TRUE(Eventually([&] { return Counter.load() > Seen; }));
    T.RequestStop();
    WaitInactive(T);
    EXPECT_EQ(Ended, 1);
}

// Differs from TThread, where every Suspend needs its own Resume: here the count goes 1, 2 and a
// single Resume takes it straight to 0.
TEST_F(NewThread, SuspendStopsTheBodyNestsAndOneResumeUndoesAll) {
    std::atomic<uint64_t> Counter{0};
    TBodyThread T(nullptr);
    T.Body = [&](TBodyThread* Self) { CountUntilStopped(Self, Counter); };
    T.Start();
    ASSERT_TRUE(Eventually([&] { return Counter.load() > 0; }));
    T.Suspend();
    EXPECT_EQ(T.ThreadState(), thdSuspended);
    EXPECT_EQ(T.SuspendCount(), 1);
    T.Suspend();
    EXPECT_EQ(T.SuspendCount(), 2);
    uint64_t Stopped = Counter.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // showing that nothing happens takes time
    EXPECT_EQ(Counter.load(), Stopped);
    // A stop request reaches a suspended body only after Resume.
    T.RequestStop();
    EXPECT_EQ(T.ThreadState(), thdSuspended);
    T.Resume();
    EXPECT_EQ(T.ThreadState(), thdActive);
    EXPECT_EQ(T.SuspendCount(), 0);
    // No stop is requested after Resume, so the run can end only if the request made during the
    // suspension was kept.
    WaitInactive(T);
}

TEST_F(NewThread, ResumeWithoutSuspendOnlySetsTheState) {
    std::atomic<uint64_t> Counter{0};
    TBodyThread T(nullptr);
    T.Body = [&](TBodyThread* Self) { CountUntilStopped(Self, Counter); };
    T.Start();
    T.Resume();
    EXPECT_EQ(T.ThreadState(), thdActive);
    // The count stays at 0 rather than going to -1, so an extra Resume does not cancel a later
    // Suspend.
    EXPECT_EQ(T.SuspendCount(), 0);
    uint64_t Seen = Counter.load();
    ASSERT_TRUE(Eventually([&] { return Counter.load() > Seen; }));
    T.RequestStop();
    WaitInactive(T);
}

TEST_F(NewThread, StopRequestIsSeenOnlyDuringTheRun) {
    std::atomic<bool> SawStop{false};
    TBodyThread T(nullptr);
    EXPECT_FALSE(T.GetStopRequested());
    T.Body = [&](TBodyThread* Self) {
        while (!Self->GetStopRequested()) std::this_thread::yield();
        SawStop = true;
    };
    T.Start();
    // May come before the worker has entered the body. The request must survive that, because the
    // body leaves its loop only on seeing it. Once the run is over it reads false again.
    T.RequestStop();
    WaitInactive(T);
    EXPECT_TRUE(SawStop);
    EXPECT_FALSE(T.GetStopRequested());
}

TEST_F(NewThread, PlainThreadEndsAtOnceWithOnTerminateOnTheMainThread) {
    TNewThread T(nullptr);
    std::thread::id MainId = std::this_thread::get_id(), RanOn;
    System::TObject* Sender = nullptr;
    // Starts as thdActive, so the last check fails if the handler does not run. The handler must
    // see thdInactive: the state changes before OnTerminate fires, which is what lets a handler
    // call Start again.
    ThreadStateType StateInHandler = thdActive;
    T.SetOnTerminate([&](System::TObject* S) {
        RanOn = std::this_thread::get_id();
        Sender = S;
        StateInHandler = T.ThreadState();
    });
    T.Start();
    // Holds even if the worker has already finished its work, because the end of the run is served
    // on the main thread and nothing has been served since Start.
    EXPECT_EQ(T.ThreadState(), thdActive);
    WaitInactive(T);
    EXPECT_EQ(RanOn, MainId);
    EXPECT_EQ(Sender, &T);
    EXPECT_EQ(StateInHandler, thdInactive);
}

TEST_F(NewThread, TerminateWithoutARunDoesNothing) {
    TNewThread T(nullptr);
    int Fired = 0;
    T.SetOnTerminate([&](System::TObject*) { ++Fired; });
    // A direct call on an idle thread must be ignored: the handler does not fire and the state
    // stays as it was.
    T.Terminate(nullptr);
    EXPECT_EQ(Fired, 0);
    EXPECT_EQ(T.ThreadState(), thdInactive);
}

TEST_F(NewThread, StartFromOnTerminateBeginsANewRunWithANewWorker) {
    TBodyThread T(nullptr);
    std::vector<Classes::TThread*> Workers;
    int Runs = 0;
    T.SetOnTerminate([&](System::TObject*) {
        // Runs 1 and 2 each start another from inside their own end-of-run handler. The third
        // brings Runs to 3 and starts nothing, so exactly three bodies run.
        if (++Runs < 3) T.Start();
    });
    // The worker is the body's thread: record which one ran each body.
    std::mutex Lock;
    // The bodies run on worker threads while the vector belongs to the test, so both sides take
    // the lock.
    T.Body = [&](TBodyThread*) {
        std::lock_guard L(Lock);
        Workers.push_back(Classes::TThread::CurrentThread());
    };
    T.Start();
    ASSERT_TRUE(Eventually([&] { return Runs == 3; }));
    EXPECT_EQ(T.ThreadState(), thdInactive);
    std::lock_guard L(Lock);
    ASSERT_EQ(Workers.size(), 3u);
    EXPECT_NE(Workers[0], nullptr);
    // Runs 1 and 2 overlap (the first worker still waits to free itself when the
    // second starts), so the two objects cannot be one.
    EXPECT_NE(Workers[0], Workers[1]);
}

TEST_F(NewThread, AnExceptionInTheBodyIsRecordedAndEmptiedByTheNextStart) {
    TBodyThread T(nullptr);
    T.Body = [](TBodyThread*) { throw ThreadError("something broke"); };
    int Ended = 0;
    std::string ClassInHandler, MessageInHandler;
    T.SetOnTerminate([&](System::TObject*) {
        ++Ended;
        ClassInHandler = T.LastErrorClass();
        MessageInHandler = T.LastErrorMessage();
    });
    T.Start();
    ASSERT_TRUE(Eventually([&] { return Ended == 1; }));
    // LastErrorClass gives the name in capitals, whereas the exception's own ClassName is
    // "ThreadError". The handler can already read both values, and they stay after the run ends.
    EXPECT_EQ(ClassInHandler, "THREADERROR");
    EXPECT_EQ(MessageInHandler, "something broke");
    EXPECT_EQ(T.LastErrorClass(), "THREADERROR");

    std::atomic<bool> Release{false};
    T.Body = [&](TBodyThread*) {
        while (!Release) std::this_thread::yield();
    };
    T.Start();
    // Release still holds the second body, so it is Start itself that emptied the two values, not
    // the end of a run without errors.
    EXPECT_EQ(T.LastErrorClass(), "");
    EXPECT_EQ(T.LastErrorMessage(), "");
    Release = true;
    ASSERT_TRUE(Eventually([&] { return Ended == 2; }));
    EXPECT_EQ(T.LastErrorClass(), "");
}

TEST_F(NewThread, PriorityIsStoredWhileIdleAndFollowsTheWorkerDuringARun) {
    TBodyThread T(nullptr);
    EXPECT_EQ(T.Priority(), Classes::tpNormal);
    T.SetPriority(Classes::tpLowest);
    EXPECT_EQ(T.Priority(), Classes::tpLowest);
    std::atomic<Classes::TThreadPriority> WorkerPriority{Classes::tpNormal};
    std::atomic<bool> Release{false};
    T.Body = [&](TBodyThread*) {
        while (!Release) std::this_thread::yield();
        // Read only after Release, which the test sets after SetPriority(tpIdle), so the worker
        // must report tpIdle and not the tpLowest it started with.
        WorkerPriority = Classes::TThread::CurrentThread()->Priority();
    };
    T.Start();
    EXPECT_EQ(T.Priority(), Classes::tpLowest);  // handed to the worker
    T.SetPriority(Classes::tpIdle);
    EXPECT_EQ(T.Priority(), Classes::tpIdle);
    Release = true;
    WaitInactive(T);
    EXPECT_EQ(WorkerPriority.load(), Classes::tpIdle);
    EXPECT_EQ(T.Priority(), Classes::tpIdle);  // the stored value changed too
}

// What the worker is doing when its component is destroyed: polling for the stop request, stopped
// by two nested Suspends, or calling Synchronize again and again.
enum TBlockedIn { biPolling, biSuspended, biSynchronize };

class NewThreadDestroy : public THeadless<::testing::TestWithParam<TBlockedIn>> {};

// The destructor has to request the stop, undo any suspension and let a blocked Synchronize
// finish, then wait. A missing step would leave one of the modes hanging in the reset below.
TEST_P(NewThreadDestroy, WaitsForTheBodyAndFiresNoOnTerminate) {
    std::atomic<bool> Inside{false}, Left{false};
    int Fired = 0;
    auto T = std::make_unique<TBodyThread>(nullptr);
    T->SetOnTerminate([&](System::TObject*) { ++Fired; });
    TBlockedIn Mode = GetParam();
    // Mode is copied while the flags are captured by reference. Those flags are declared before T,
    // so they are still there while its destructor waits for the body.
    T->Body = [&, Mode](TBodyThread* Self) {
        while (!Self->GetStopRequested()) {
            Inside = true;
            // Synchronize from the body while the main thread is in the destructor.
            if (Mode == biSynchronize) Self->Synchronize([] {});
        }
        Left = true;
    };
    T->Start();
    ASSERT_TRUE(Eventually([&] { return Inside.load(); }));
    if (Mode == biSuspended) {
        T->Suspend();
        T->Suspend();
    }
    T.reset();
    // Checked with no waiting in between, so it holds only if the destructor returned after the
    // body had left its loop.
    EXPECT_TRUE(Left);
    // Whatever the worker still had queued for the main thread must not reach us.
    Windows::ProcessMessages();
    EXPECT_EQ(Fired, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, NewThreadDestroy, ::testing::Values(biPolling, biSuspended, biSynchronize));

TEST_F(NewThread, DestroyWhileTheEndOfRunIsQueuedFiresNoOnTerminate) {
    int Fired = 0;
    auto T = std::make_unique<TNewThread>(nullptr);
    T->SetOnTerminate([&](System::TObject*) { ++Fired; });
    T->Start();
    // The body is empty: the worker is soon waiting for its end-of-run call,
    // which nobody has served yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The sleep only makes a pending end of run likely. Should the worker be slower, the
    // destructor meets an active run instead, and the expected count is 0 in both cases.
    T.reset();
    Windows::ProcessMessages();
    EXPECT_EQ(Fired, 0);
}

// Counts the calls of its own end-of-run handler, and ends a run first thing
// in its destructor, as a derived class whose body uses its members must.
class TOverridingThread : public TBodyThread {
public:
    // The counter belongs to the test and is held by reference, because it is read after the
    // thread object has been destroyed.
    explicit TOverridingThread(int& ACalls) : TBodyThread(nullptr), FCalls(ACalls) {}
    // While this destructor's body runs, a virtual call still reaches the override below, so an
    // unwanted Terminate during destruction would be counted. Once it is over, such calls go to
    // the base class and the test would miss them.
    ~TOverridingThread() override { AutoDestroy(); }
    void Terminate(System::TObject* Sender) override {
        ++FCalls;
        // The base does the actual work of ending the run. Without this call OnTerminate would not
        // fire, and the normal case expects both counters to be 1.
        TBodyThread::Terminate(Sender);
    }

private:
    int& FCalls;
};

// The values index the name table in OverrideCaseName, so the two must keep the same order.
enum TOverrideCase { ocEndsNormally, ocDestroyedMidRun, ocDestroyedWithTheEndPending };

class NewThreadOverride : public THeadless<::testing::TestWithParam<TOverrideCase>> {};

TEST_P(NewThreadOverride, RunsForAnEndedRunOnlyNeverForADestroyedOne) {
    int Calls = 0, Fired = 0;
    // Outlives the thread: its body writes it until the thread is destroyed.
    std::atomic<bool> Inside{false};
    auto T = std::make_unique<TOverridingThread>(Calls);
    T->SetOnTerminate([&](System::TObject*) { ++Fired; });
    switch (GetParam()) {
        case ocEndsNormally:
            T->Start();
            WaitInactive(*T);
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Fired, 1);
            // Leaves before the shared ending, which expects both counters to be 0. T is destroyed
            // on return with no run active.
            return;
        case ocDestroyedMidRun: {
            T->Body = [&](TBodyThread* Self) {
                while (!Self->GetStopRequested()) Inside = true;
            };
            T->Start();
            ASSERT_TRUE(Eventually([&] { return Inside.load(); }));
            break;
        }
        // Here the body is already done and only its end-of-run call is queued. Destroying the
        // thread must drop that call, and the ProcessMessages afterwards would deliver it if it
        // were still there.
        case ocDestroyedWithTheEndPending: StartAndLeaveTheEndOfRunPending(*T); break;
    }
    T.reset();
    Windows::ProcessMessages();
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Fired, 0);
}

std::string OverrideCaseName(const ::testing::TestParamInfo<TOverrideCase>& AInfo) {
    // Indexed by the enum value: 0 gives EndsNormally, 2 gives DestroyedWithTheEndPending. A new
    // case needs its name added here at the same position.
    static const char* const Names[] = {"EndsNormally", "DestroyedMidRun", "DestroyedWithTheEndPending"};
    return Names[AInfo.param];
}

INSTANTIATE_TEST_SUITE_P(Table, NewThreadOverride,
                         ::testing::Values(ocEndsNormally, ocDestroyedMidRun, ocDestroyedWithTheEndPending),
                         OverrideCaseName);

// A Suspend between the body's return and its end-of-run call, and then the
// end of the run served by the loop, or the component destroyed first.
class NewThreadSuspendAfterTheBody : public THeadless<::testing::TestWithParam<bool>> {};

TEST_P(NewThreadSuspendAfterTheBody, EndsTheRunAndLeavesNoThreadBehind) {
    const bool Served = GetParam();
    // Taken before the thread starts, so a worker left behind shows as one thread more at the end.
    const int Baseline = BaselineThreadCount();
    int Fired = 0;
    auto T = std::make_unique<TBodyThread>(nullptr);
    T->SetOnTerminate([&](System::TObject*) { ++Fired; });
    StartAndLeaveTheEndOfRunPending(*T);
    // The body has returned, but the state is still thdActive, so Suspend is accepted and raises
    // the count to 1 while the worker sleeps in its end-of-run call.
    T->Suspend();
    EXPECT_EQ(T->ThreadState(), thdSuspended);
    EXPECT_EQ(T->SuspendCount(), 1);
    if (Served) {
        // The end of the run must get through although the thread counts as suspended. It also
        // clears the count, so the Resume that follows is refused as on any idle thread.
        WaitInactive(*T);
        EXPECT_EQ(Fired, 1);
        EXPECT_EQ(T->SuspendCount(), 0);
        try {
            T->Resume();
            // ADD_FAILURE does not return, unlike FAIL, so the destruction and the thread count
            // below are still checked.
            ADD_FAILURE() << "no ThreadError";
        } catch (const ThreadError& E) {
            EXPECT_EQ(E.Message(), "Resume called when thread not started");
        }
    }
    T.reset();
    // Polled, since a worker may take a moment to exit. The comparison is not an equality because
    // other threads counted in the baseline may have ended meanwhile.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= Baseline; }))
        << ThreadCount() << " threads, " << Baseline << " before the run";
    // The handler fired once if the loop served the end of the run; destroying the component first
    // must leave it at 0.
    EXPECT_EQ(Fired, Served ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, NewThreadSuspendAfterTheBody, ::testing::Bool(), [](const auto& Info) {
    return std::string(Info.param ? "EndServed" : "DestroyedFirst");
});

TEST_F(NewThread, SuspendDuringSynchronizeHoldsTheBodyOnItsReturnUntilResume) {
    std::atomic<int> Steps{0};
    TBodyThread T(nullptr);
    T.Body = [&](TBodyThread* Self) {
        // Runs on the main thread while the worker waits for it.
        Self->Synchronize([Self] { Self->Suspend(); });
        ++Steps;
        while (!Self->GetStopRequested()) std::this_thread::yield();
    };
    T.Start();
    ASSERT_TRUE(Eventually([&] { return T.SuspendCount() == 1; }));
    EXPECT_EQ(T.ThreadState(), thdSuspended);
    // Showing that nothing happens takes time.
    Windows::Headless::PumpUntil([] { return false; }, 50);
    // The loop was pumped for those 50 ms, so the worker is not merely waiting for an unserved
    // Synchronize: the suspension holds it before it can take its next step.
    EXPECT_EQ(Steps.load(), 0);
    T.Resume();
    ASSERT_TRUE(Eventually([&] { return Steps.load() == 1; }));
    T.RequestStop();
    WaitInactive(T);
}

TEST_F(NewThread, PublishedPropertiesFollowTheirDefaults) {
    TNewThread T(nullptr);
    T.SetName("Thread1");
    std::string Text = Classes::WriteComponentText(&T);
    // Priority is still the default tpNormal, so it is left out of the text, and ThreadState is
    // not written either. Only a changed priority such as tpHigher appears, under its enum name.
    EXPECT_EQ(Text.find("Priority"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("ThreadState"), std::string::npos) << Text;
    T.SetPriority(Classes::tpHigher);
    Text = Classes::WriteComponentText(&T);
    EXPECT_NE(Text.find("Priority = tpHigher"), std::string::npos) << Text;
}

}  // namespace
