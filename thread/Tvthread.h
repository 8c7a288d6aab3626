// Thread components: TNewThread gives a body of work run on a thread of its own
// a component's life cycle; TResourceFlag and TSharingThread let several such
// threads take turns at one shared resource.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "classlib/Classes.h"
#include "classlib/SysUtils.h"
#include "classlib/Threads.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Tvthread {

using Classes::TThreadMethod;
using Classes::TThreadPriority;
using System::TNotifyEvent;
using System::TObject;

enum ThreadStateType : uint8_t { thdInactive, thdSuspended, thdActive };
// The enumeration's information (its name and its values' names).
extern const Classes::TEnumInfo ThreadStateInfo;

TOVREN_EXCEPTION(ThreadError, SysUtils::Exception);

// The worker of one run: created by TNewThread::Start, frees itself at the end.
//
// Suspension stops only the body's own code. Outside it (inside Synchronize,
// past the body's return) the worker takes the main thread's queue locks, and
// stopped there it would hold up the very loop that is to let it go; so a
// Suspend that finds it outside is held until its return into the body, and
// one after the body's return has nothing left to stop.
class TPrivateThread : public Classes::TThread {
public:
    TPrivateThread();
    std::string ClassName() const override { return "TPrivateThread"; }
    TNotifyEvent OnExecute;  // the body; set before the worker starts
    // From the body the worker is outside it for the call; elsewhere as TThread's.
    void Synchronize(const TThreadMethod& AMethod);

    // Main thread. Nest as TThread's Suspend does; ResumeBody undoes ACount of them.
    void SuspendBody();
    void ResumeBody(int32_t ACount);

protected:
    void Execute() override;

private:
    enum TPlace : int { plBody, plSignalling, plOutside };
    void LeaveBody();
    void ReturnToBody();

    // plBody -> plSignalling: main thread only, for the length of one Suspend;
    // plBody -> plOutside: the worker, never while signalling;
    // plOutside -> plBody: the worker, only with FHoldLock held.
    std::atomic<int> FPlace{plBody};
    std::mutex FHoldLock;
    std::condition_variable FHoldChanged;
    int32_t FHeld = 0;  // suspensions waiting for the worker's return into its body
};

class TNewThread : public Classes::TComponent {
    TOVREN_CLASS(TNewThread, Classes::TComponent)
public:
    explicit TNewThread(Classes::TComponent* AOwner);
    // With a run active: the run is asked to stop, resumed, and waited for while
    // the main thread keeps serving its Synchronize calls; neither Terminate nor
    // OnTerminate runs for it.
    ~TNewThread() override;

    virtual void Execute();
    // End-of-run handler, on the main thread: lets go of a worker still
    // suspended, ends the run and fires OnTerminate. Not called for a run
    // that ends with the component's destruction.
    virtual void Terminate(TObject* Sender);
    virtual void Start();

    void Suspend();
    void Resume();
    void RequestStop();
    // Worker thread: whether the run has been asked to stop.
    bool GetStopRequested() const;
    void Synchronize(const TThreadMethod& AMethod);

    TThreadPriority GetPriority() const;
    TThreadPriority Priority() const { return GetPriority(); }
    void SetPriority(TThreadPriority AValue);
    ThreadStateType ThreadState() const { return FThreadState; }
    // Main thread: whether a run is active (set by Start, cleared at its end).
    bool Running() const { return FRunning; }
    const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(TNotifyEvent AValue) { FOnTerminate = std::move(AValue); }
    int SuspendCount() const { return FSuspendCount; }

    // What escaped the body in the last run; read once the run has ended.
    const std::string& LastErrorClass() const { return FLastErrorClass; }
    const std::string& LastErrorMessage() const { return FLastErrorMessage; }

protected:
    void PrivateExecute(TObject* Sender);
    // Ends an active run as the destructor does. A derived class whose body
    // uses its own members calls it first in its destructor, since the body
    // must not outlive them; a second call finds no run and does nothing.
    void AutoDestroy();

private:
    void AutoInitialize();
    // The worker's OnTerminate: passes the end of the current run on to
    // Terminate unless the component is being destroyed.
    void WorkerTerminated(TObject* Sender);
    // Undoes every Suspend of the run at once.
    void ReleaseWorker();

    std::string FLastErrorClass;
    std::string FLastErrorMessage;
    TThreadPriority FPriority;
    bool FRunning;
    ThreadStateType FThreadState;
    TNotifyEvent FOnTerminate;
    int32_t FSuspendCount;
    TPrivateThread* FWorker = nullptr;
    bool FDestroying = false;
};

class TResourceFlag : public Classes::TComponent {
    TOVREN_CLASS(TResourceFlag, Classes::TComponent)
public:
    explicit TResourceFlag(Classes::TComponent* AOwner);
    ~TResourceFlag() override;
    // Null for a flag made in design state.
    Windows::CRITICAL_SECTION* CriticalSection() { return FInitialized ? &FCriticalSection : nullptr; }
    bool Initialized() const { return FInitialized; }

private:
    Windows::CRITICAL_SECTION FCriticalSection;
    bool FInitialized = false;
};

class TSharingThread : public TNewThread {
    TOVREN_CLASS(TSharingThread, TNewThread)
public:
    explicit TSharingThread(Classes::TComponent* AOwner);
    ~TSharingThread() override = default;

    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;
    void Start() override;
    virtual void SetResourceFlag(TResourceFlag* AValue);
    TResourceFlag* ResourceFlag() const { return FResourceFlag; }

    // Worker thread: bracket every use of the shared resource.
    void WaitForResource();
    void DoneWithResource();

private:
    void AutoInitialize();

    TResourceFlag* FResourceFlag;
    Windows::CRITICAL_SECTION* FRunGuard = nullptr;
    bool FGuarded;
};

// Puts TResourceFlag on the palette page "Thread".
void Register();

// The unit's start and end: while it is initialised, form files find TResourceFlag by
// name. A program that links the unit initialises it when it starts (a static
// initialiser); a package initialises it when it is loaded.
void Initialization();
void Finalization();

}  // namespace Tvthread

TOVREN_PUBLIC_END
