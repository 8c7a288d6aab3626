// Threads of the class library: a body run on a thread of its own, with a way
// back onto the main thread (Synchronize), a cooperative stop request, and
// suspension that stops the thread wherever it is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include <pthread.h>
#include <semaphore.h>
#include <sys/types.h>

#include "SysUtils.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Classes {

TOVREN_EXCEPTION(EThread, SysUtils::Exception);

enum TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TThreadMethod = System::TMethod<void()>;

class TThread : public System::TObject {
public:
    // ACreateSuspended: the thread is made but its body waits for Start (or Resume).
    explicit TThread(bool ACreateSuspended);
    // Main thread (or any thread but this one). A running thread is asked to
    // stop, resumed and waited for; a thread that was never started never runs.
    ~TThread() override;
    std::string ClassName() const override { return "TThread"; }

    // Lets a thread created suspended run. Raises EThread when it already runs.
    void Start();
    // Stops the thread wherever it is and returns once it has stopped. Calls
    // nest: each needs its own Resume.
    void Suspend();
    // Undoes one Suspend; on a thread created suspended and never started, starts it.
    void Resume();
    bool Suspended() const;
    // Sets Terminated; the body decides when to return.
    void Terminate();
    bool Terminated() const;
    // Waits until the body has returned and OnTerminate has run; on the main
    // thread it keeps running requests to the main thread meanwhile, so a body
    // blocked in Synchronize can go on. Returns ReturnValue. Raises EThread for a
    // thread that frees itself, and for a wait on itself.
    int WaitFor();
    bool Finished() const;

    bool FreeOnTerminate() const;
    void SetFreeOnTerminate(bool AValue);
    // Kept whether or not the process may change thread priorities; applied to
    // the running thread where it may.
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority AValue);
    System::TNotifyEvent OnTerminate() const;
    void SetOnTerminate(System::TNotifyEvent AValue);

    int ReturnValue() const { return FReturnValue; }
    void SetReturnValue(int AValue) { FReturnValue = AValue; }
    // Class name and message of what escaped Execute; empty when nothing did.
    std::string FatalExceptionClass() const;
    std::string FatalExceptionMessage() const;
    bool HasFatalException() const;

    // Runs AMethod on the main thread while the caller waits; on the main
    // thread it runs at once. An exception AMethod raises comes out here.
    void Synchronize(const TThreadMethod& AMethod);
    static void Synchronize(TThread* AThread, const TThreadMethod& AMethod);
    // The TThread whose body is running on the calling thread (null elsewhere).
    static TThread* CurrentThread();

protected:
    virtual void Execute() = 0;
    // End of the run, on this thread: delivers OnTerminate through Synchronize.
    virtual void DoTerminate();

private:
    static void* ThreadProc(void* AThread);
    void Run();
    void ApplyPriority();
    void ResumeFully();
    bool SignalsClosed() const { return FSignalState.load() == 2; }

    mutable std::mutex FLock;
    std::condition_variable FFinishedCV;
    pthread_t FHandle{};
    std::atomic<bool> FCreated{false};  // FHandle is a thread
    bool FFinished = false;  // body and OnTerminate are over
    bool FJoined = false;
    bool FFreeOnTerminate = false;
    // Lock-free, like FCreated: a body may be suspended while holding FLock,
    // and whoever suspended it must still be able to ask it to stop.
    std::atomic<bool> FTerminated{false};
    std::atomic<TThreadPriority> FPriority{tpNormal};  // lock-free, like FTerminated
    System::TNotifyEvent FOnTerminate;
    int FReturnValue = 0;
    std::string FFatalClass, FFatalMessage;
    bool FFatal = false;

    // Suspension: Suspend signals the thread, whose handler posts FStopped and
    // then waits on FResumed. FSignalState keeps a signal from crossing the
    // thread's exit (open, signalling, closed); the thread never waits on a lock
    // for it, as a signal may be held back while a thread blocks on one.
    mutable std::mutex FSuspendLock;
    int FSuspendCount = 0;
    std::atomic<int> FSignalState{0};
    sem_t FStopped;
    sem_t FResumed;
    std::atomic<pid_t> FTid{0};  // kernel id while the thread runs, for its priority

    friend void ThreadSuspendHandler(int);
};

}  // namespace Classes

TOVREN_PUBLIC_END
