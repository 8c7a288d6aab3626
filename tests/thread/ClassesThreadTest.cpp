// The class library's TThread.
#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "classlib/Threads.h"

using namespace ThreadTests;
using Classes::TThread;

namespace {

// Runs a callable as the thread's body, so each test can write its worker inline. The
// using-declaration makes Synchronize callable on the object from outside, which the bodies do
// through the Self pointer they receive.
class TLambdaThread : public TThread {
public:
    // The base is always created suspended, whatever ACreateSuspended says: Start runs in the
    // constructor's body, after FBody is set, so Execute cannot find an empty callable.
    explicit TLambdaThread(std::function<void(TLambdaThread*)> ABody, bool ACreateSuspended = true)
        : TThread(true), FBody(std::move(ABody)) {
        if (!ACreateSuspended) Start();
    }
    using TThread::Synchronize;

protected:
    void Execute() override { FBody(this); }

private:
    std::function<void(TLambdaThread*)> FBody;
};

// A body that calls nothing in its loop: only a signal can stop it.
struct TSpinner {
    std::atomic<bool> Stop{false};
    std::atomic<uint64_t> Counter{0};
    void operator()() {
        while (!Stop.load(std::memory_order_relaxed)) Counter.fetch_add(1, std::memory_order_relaxed);
    }
};

using ClassesThread = TThreadTest;

// Value and RanOn are plain variables: Synchronize orders the accesses, as the worker goes on only
// after the main thread has written them. The main thread reads RanOn only after it has seen
// AfterSync.
TEST_F(ClassesThread, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits) {
    std::thread::id MainId = std::this_thread::get_id(), RanOn;
    std::atomic<bool> AfterSync{false};
    int Value = 0;
    TLambdaThread T([&](TLambdaThread* Self) {
        Self->Synchronize([&] {
            RanOn = std::this_thread::get_id();
            Value = 42;
        });
        EXPECT_EQ(Value, 42);  // visible: the worker waited for it
        AfterSync = true;
    });
    T.Start();
    ASSERT_TRUE(Eventually([&] { return AfterSync.load(); }));
    EXPECT_EQ(RanOn, MainId);
    T.WaitFor();
}

TEST_F(ClassesThread, SynchronizeOnTheMainThreadRunsAtOnce) {
    TLambdaThread T([](TLambdaThread*) {});
    bool Ran = false;
    // T is never started. On the main thread the call needs neither a worker nor a message loop,
    // so Ran is already set on return.
    T.Synchronize([&] { Ran = true; });
    EXPECT_TRUE(Ran);
}

// The worker blocks in Synchronize three times while the main thread is inside WaitFor. If WaitFor
// did not serve those calls, the two threads would wait for each other forever. Calls needs no
// atomic, since the increments happen on the main thread.
TEST_F(ClassesThread, WaitForOnTheMainThreadServesSynchronize) {
    int Calls = 0;
    TLambdaThread T([&](TLambdaThread* Self) {
        for (int I = 0; I < 3; ++I) Self->Synchronize([&] { ++Calls; });
        Self->SetReturnValue(7);
    }, false);
    EXPECT_EQ(T.WaitFor(), 7);
    EXPECT_EQ(Calls, 3);
    EXPECT_TRUE(T.Finished());
}

TEST_F(ClassesThread, OnTerminateRunsOnTheMainThreadAndFreeOnTerminateFreesIt) {
    // Static because a local class cannot use its function's automatic variables; the test
    // therefore resets it to 0 before use, in case it runs more than once in a process.
    static std::atomic<int> Destroyed{0};
    struct TCounted : TLambdaThread {
        using TLambdaThread::TLambdaThread;
        ~TCounted() override { ++Destroyed; }
    };
    Destroyed = 0;
    std::thread::id MainId = std::this_thread::get_id(), RanOn;
    System::TObject* Sender = nullptr;
    auto* T = new TCounted([](TLambdaThread*) {});
    T->SetFreeOnTerminate(true);
    T->SetOnTerminate([&](System::TObject* S) {
        RanOn = std::this_thread::get_id();
        Sender = S;
    });
    T->Start();
    // The thread deletes itself, so the test watches the destructor's counter instead of calling
    // WaitFor on an object that may already be gone. The check on Sender afterwards compares
    // addresses only.
    ASSERT_TRUE(Eventually([&] { return Destroyed.load() == 1; }));
    EXPECT_EQ(RanOn, MainId);
    EXPECT_EQ(Sender, T);
}

TEST_F(ClassesThread, AnExceptionInTheBodyIsKeptAndTheRunEndsNormally) {
    bool Terminated = false;
    TLambdaThread T([](TLambdaThread*) { throw SysUtils::EConvertError("bad number"); });
    T.SetOnTerminate([&](System::TObject*) { Terminated = true; });
    T.Start();
    // The exception does not come out of WaitFor. It is kept as a class name and a message, and
    // OnTerminate has run by the time WaitFor returns.
    T.WaitFor();
    EXPECT_TRUE(Terminated);
    EXPECT_TRUE(T.HasFatalException());
    EXPECT_EQ(T.FatalExceptionClass(), "EConvertError");
    EXPECT_EQ(T.FatalExceptionMessage(), "bad number");
}

TEST_F(ClassesThread, TerminateOnlyAsksTheBodyToStop) {
    std::atomic<bool> Looping{false};
    TLambdaThread T([&](TLambdaThread* Self) {
        while (!Self->Terminated()) Looping = true;
    }, false);
    ASSERT_TRUE(Eventually([&] { return Looping.load(); }));
    // The body leaves its loop only when it sees Terminated, so until Terminate is called the
    // thread cannot have finished.
    EXPECT_FALSE(T.Finished());
    T.Terminate();
    T.WaitFor();
    EXPECT_TRUE(T.Terminated());
}

TEST_F(ClassesThread, SuspendStopsALoopThatCallsNothingAndCountsNest) {
    TSpinner Spin;
    TLambdaThread T([&](TLambdaThread*) { Spin(); }, false);
    ASSERT_TRUE(Eventually([&] { return Spin.Counter.load() > 0; }));
    // Suspend has to return with the worker already stopped: the counter is read right after it
    // and must be unchanged 50 ms later. Two calls bring the count to 2, the first Resume leaves 1
    // and the second 0.
    T.Suspend();
    T.Suspend();
    EXPECT_TRUE(T.Suspended());
    uint64_t Stopped = Spin.Counter.load();
    // Absence of progress can only be shown over some time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Spin.Counter.load(), Stopped);
    T.Resume();  // one of two: still stopped
    EXPECT_TRUE(T.Suspended());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Spin.Counter.load(), Stopped);
    T.Resume();
    EXPECT_FALSE(T.Suspended());
    ASSERT_TRUE(Eventually([&] { return Spin.Counter.load() > Stopped; }));
    // TSpinner looks at its own flag and not at Terminated, so without this WaitFor would not
    // return.
    Spin.Stop = true;
    T.WaitFor();
}

TEST_F(ClassesThread, DestroyingASuspendedThreadResumesAndWaitsForIt) {
    // Declared outside the inner scope because the body sets it while T is being destroyed. The
    // body ends only once Terminated is set and it runs again, so the destructor must do both and
    // then wait.
    std::atomic<bool> Left{false};
    {
        TSpinner Spin;
        TLambdaThread T([&](TLambdaThread* Self) {
            while (!Self->Terminated()) Spin.Counter.fetch_add(1, std::memory_order_relaxed);
            Left = true;
        }, false);
        ASSERT_TRUE(Eventually([&] { return Spin.Counter.load() > 0; }));
        T.Suspend();
    }
    EXPECT_TRUE(Left);
}

TEST_F(ClassesThread, SuspendAfterTheBodyHasEndedDoesNotHang) {
    TLambdaThread T([](TLambdaThread*) {}, false);
    T.WaitFor();
    // No body is left to stop here. The test has no expectation: it passes when both calls return.
    T.Suspend();
    T.Resume();
}

TEST_F(ClassesThread, ThreadCreatedSuspendedWaitsForStartAndResumeStartsIt) {
    std::atomic<bool> Ran{false};
    TLambdaThread T([&](TLambdaThread*) { Ran = true; });
    EXPECT_FALSE(Ran);
    // On a thread created suspended the first Resume acts as Start, which is why the later Start
    // throws EThread.
    T.Resume();
    T.WaitFor();
    EXPECT_TRUE(Ran);
    EXPECT_THROW(T.Start(), Classes::EThread);
}

TEST_F(ClassesThread, PriorityIsKeptWhetherOrNotTheSystemAppliesIt) {
    // Holds the body in its loop, so the second SetPriority meets a running thread; the first one
    // is made before Start.
    std::atomic<bool> Go{false};
    TLambdaThread T([&](TLambdaThread*) {
        while (!Go.load()) std::this_thread::yield();
    });
    EXPECT_EQ(T.Priority(), Classes::tpNormal);
    T.SetPriority(Classes::tpLower);
    T.Start();
    EXPECT_EQ(T.Priority(), Classes::tpLower);
    T.SetPriority(Classes::tpTimeCritical);  // usually not permitted: kept anyway
    EXPECT_EQ(T.Priority(), Classes::tpTimeCritical);
    Go = true;
    T.WaitFor();
}

}  // namespace
