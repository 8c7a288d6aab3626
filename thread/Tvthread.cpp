#include "Tvthread.h"

#include <unistd.h>

namespace Tvthread {

// Every program that links this library keeps this file (the library asks the
// linker for the symbol), so form files find TResourceFlag by name.
extern "C" const char tovren_unit_tvthread = 0;

const Classes::TEnumInfo ThreadStateInfo{"ThreadStateType", {"thdInactive", "thdSuspended", "thdActive"}};

namespace {
const Classes::TEnumInfo ThreadPriorityInfo{
    "TThreadPriority", {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"}};

// Only a..z: the recorded class name must not depend on the locale.
std::string AsciiUpper(std::string S) {
    for (char& C : S) {
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    }
    return S;
}
}  // namespace

// ---------------------------------------------------------------------------
// TPrivateThread
// ---------------------------------------------------------------------------

TPrivateThread::TPrivateThread() : TThread(true) {}

void TPrivateThread::Execute() {
    try {
        if (OnExecute) OnExecute(this);
    } catch (...) {
        LeaveBody();
        throw;
    }
    LeaveBody();
}

void TPrivateThread::Synchronize(const TThreadMethod& AMethod) {
    if (CurrentThread() != this) {
        TThread::Synchronize(AMethod);
        return;
    }
    LeaveBody();
    try {
        TThread::Synchronize(AMethod);
    } catch (...) {
        ReturnToBody();
        throw;
    }
    ReturnToBody();
}

void TPrivateThread::LeaveBody() {
    // While a Suspend is signalling, its signal is on the way; a call that
    // blocks lets it in (a thread spinning without one may never take it).
    for (int Body = plBody; !FPlace.compare_exchange_weak(Body, plOutside); Body = plBody) usleep(50);
}

void TPrivateThread::ReturnToBody() {
    std::unique_lock Lock(FHoldLock);
    FHoldChanged.wait(Lock, [this] { return FHeld == 0; });
    FPlace.store(plBody);
}

void TPrivateThread::SuspendBody() {
    for (;;) {
        int Body = plBody;
        if (FPlace.compare_exchange_strong(Body, plSignalling)) {
            // The worker cannot leave its body meanwhile: this stops it in there.
            Suspend();
            FPlace.store(plBody);
            return;
        }
        // The worker goes back into its body only under FHoldLock: outside now
        // means it will see this hold on its way back.
        std::lock_guard Lock(FHoldLock);
        if (FPlace.load() == plOutside) {
            ++FHeld;
            return;
        }
    }
}

void TPrivateThread::ResumeBody(int32_t ACount) {
    // A worker is either stopped in its body or held outside it, never both:
    // the Resumes beyond TThread's own count find nothing to undo.
    for (int32_t I = 0; I < ACount; ++I) Resume();
    {
        std::lock_guard Lock(FHoldLock);
        FHeld = 0;
    }
    FHoldChanged.notify_all();
}

// ---------------------------------------------------------------------------
// TNewThread
//
// Life cycle (every transition on the main thread; the worker only runs the body):
//
//   From                    Event                      To             Effect
//   thdInactive             Start                      thdActive      new worker, running, body starts
//   thdActive               Suspend                    thdSuspended   count + 1, worker suspended
//   thdSuspended            Suspend                    thdSuspended   count + 1, suspended once more
//   thdActive/thdSuspended  Resume                     thdActive      worker resumed count times, count 0
//   thdActive/thdSuspended  RequestStop                unchanged      worker's Terminated set
//   thdActive/thdSuspended  end of run (Terminate)     thdInactive    worker resumed, count 0, not running,
//                                                                     OnTerminate
//   thdActive/thdSuspended  destruction                (gone)         stop asked, worker resumed and waited
//                                                                     for; no Terminate, no OnTerminate
//   thdInactive             Suspend/Resume/Stop/Sync   thdInactive    ThreadError
//   thdActive/thdSuspended  Start                      unchanged      ThreadError
//
// Where a Suspend finds the worker decides what it stops (TPrivateThread):
//
//   Worker                                  Suspend                      Let go by
//   in the body's own code                  stopped where it is          Resume, destruction
//   inside Synchronize                      held on its return to body   Resume, destruction
//   past the body, end-of-run call pending  counted, nothing stopped     the end-of-run call (count 0)
//   end-of-run call served                  ThreadError                  -
//
// So no order leaves a worker behind:
// - Suspend, then the body's return: the body returns only once Resume or
//   destruction has let it go.
// - The body's return, Suspend, then the end-of-run call: the call ends the
//   run (Resume raises from then on); nothing was stopped.
// - The body's return, the end-of-run call, then Suspend: ThreadError.
// - Suspend anywhere, then destruction: the worker is let go, and its
//   end-of-run call is served and dropped while it is waited for.
//
// The component takes no lock: the running flag and the state change only on
// the main thread, and the worker is alive whenever the running flag is true,
// since it frees itself only after the end-of-run handler has returned.
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS(TNewThread, [](Classes::TPropertyTable<TNewThread>& P) {
    P.Enum("Priority", &TNewThread::GetPriority, &TNewThread::SetPriority, ThreadPriorityInfo).Default(Classes::tpNormal);
    // Read-only: shown, never stored or read back.
    P.Enum("ThreadState", &TNewThread::ThreadState, [](TNewThread*, ThreadStateType) {}, ThreadStateInfo)
        .Stored([](const TNewThread*) { return false; });
})

TNewThread::TNewThread(Classes::TComponent* AOwner) : TComponent(AOwner) { AutoInitialize(); }

TNewThread::~TNewThread() { AutoDestroy(); }

void TNewThread::AutoInitialize() {
    FSuspendCount = 0;
    FLastErrorClass.clear();
    FLastErrorMessage.clear();
    FPriority = Classes::tpNormal;
    FRunning = false;
    FThreadState = thdInactive;
}

void TNewThread::AutoDestroy() {
    if (!FRunning) return;
    // The worker is kept from freeing itself so it can be waited for; a run that
    // already sits in its end-of-run call finds FDestroying and leaves us alone.
    FDestroying = true;
    TPrivateThread* Worker = FWorker;
    // Resumed first: a worker stopped inside one of its own locks would hold
    // up everything else. Its end-of-run handler stays bound, so it cannot
    // decide to free itself before the WaitFor below has served that call.
    Worker->Terminate();
    ReleaseWorker();
    Worker->SetFreeOnTerminate(false);
    Worker->WaitFor();
    delete Worker;
    FWorker = nullptr;
    FRunning = false;
    FThreadState = thdInactive;
}

void TNewThread::Execute() {}

void TNewThread::PrivateExecute(TObject*) {
    try {
        Execute();
    } catch (const SysUtils::Exception& E) {
        FLastErrorClass = AsciiUpper(E.ClassName());
        FLastErrorMessage = E.Message();
    }
}

// Bound in place of the virtual Terminate: during destruction (AutoDestroy
// first thing in a derived destructor) a virtual call would still reach the
// derived override.
void TNewThread::WorkerTerminated(TObject* Sender) {
    if (FDestroying || Sender != FWorker) return;
    Terminate(Sender);
}

void TNewThread::Terminate(TObject*) {
    if (!FRunning) return;
    ReleaseWorker();
    FRunning = false;
    FThreadState = thdInactive;
    if (FOnTerminate) FOnTerminate(this);
}

void TNewThread::ReleaseWorker() {
    FWorker->ResumeBody(FSuspendCount);
    FSuspendCount = 0;
}

void TNewThread::Start() {
    if (FRunning) throw ThreadError("Start called when thread already started");
    FLastErrorClass.clear();
    FLastErrorMessage.clear();
    auto* Worker = new TPrivateThread;
    Worker->OnExecute = TNotifyEvent(this, &TNewThread::PrivateExecute);
    Worker->SetOnTerminate(TNotifyEvent(this, &TNewThread::WorkerTerminated));
    Worker->SetFreeOnTerminate(true);
    Worker->SetPriority(FPriority);
    FWorker = Worker;
    FRunning = true;
    FThreadState = thdActive;
    FSuspendCount = 0;
    try {
        Worker->Start();
    } catch (...) {
        FWorker = nullptr;
        FRunning = false;
        FThreadState = thdInactive;
        delete Worker;
        throw;
    }
}

void TNewThread::Suspend() {
    if (!FRunning) throw ThreadError("Suspend called when thread not started");
    ++FSuspendCount;
    FThreadState = thdSuspended;
    FWorker->SuspendBody();
}

void TNewThread::Resume() {
    if (!FRunning) throw ThreadError("Resume called when thread not started");
    ReleaseWorker();
    FThreadState = thdActive;
}

void TNewThread::RequestStop() {
    if (!FRunning) throw ThreadError("Stop called when thread not started");
    FWorker->Terminate();
}

bool TNewThread::GetStopRequested() const { return FRunning && FWorker->Terminated(); }

TThreadPriority TNewThread::GetPriority() const { return FRunning ? FWorker->Priority() : FPriority; }

void TNewThread::SetPriority(TThreadPriority AValue) {
    FPriority = AValue;
    if (FRunning) FWorker->SetPriority(AValue);
}

void TNewThread::Synchronize(const TThreadMethod& AMethod) {
    if (!FRunning) throw ThreadError("Synchronize called when thread not started");
    FWorker->Synchronize(AMethod);
}

// ---------------------------------------------------------------------------
// TResourceFlag
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS_NOPROPS(TResourceFlag)

void Initialization() { Classes::RegisterClass(TResourceFlag::StaticClass()); }
void Finalization() { Classes::UnRegisterClass(TResourceFlag::StaticClass()); }

namespace {
#ifndef TOVREN_PACKAGE
// Linked into a program: initialised when it starts. (A package's loader
// initialises its units itself.)
const bool Initialized = (Initialization(), true);
#endif
}  // namespace

TResourceFlag::TResourceFlag(Classes::TComponent* AOwner) : TComponent(AOwner) {
    if (ComponentState().Contains(Classes::csDesigning)) {
        FInitialized = false;
    } else {
        Windows::InitializeCriticalSection(&FCriticalSection);
        FInitialized = true;
    }
}

TResourceFlag::~TResourceFlag() {
    if (FInitialized) Windows::DeleteCriticalSection(&FCriticalSection);
}

// ---------------------------------------------------------------------------
// TSharingThread
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS(TSharingThread, [](Classes::TPropertyTable<TSharingThread>& P) {
    P.Reference<TResourceFlag>("ResourceFlag", &TSharingThread::ResourceFlag, &TSharingThread::SetResourceFlag);
})

TSharingThread::TSharingThread(Classes::TComponent* AOwner) : TNewThread(AOwner) { AutoInitialize(); }

void TSharingThread::AutoInitialize() {
    FResourceFlag = nullptr;
    FGuarded = false;
}

void TSharingThread::SetResourceFlag(TResourceFlag* AValue) {
    FResourceFlag = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TSharingThread::Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) {
    TNewThread::Notification(AComponent, AOperation);
    if (AOperation == Classes::opRemove && AComponent == FResourceFlag) {
        FResourceFlag = nullptr;
        FGuarded = false;
    }
}

void TSharingThread::Start() {
    if (ThreadState() != thdInactive) throw ThreadError("Start called when thread already started");
    if (FResourceFlag && FResourceFlag->Initialized()) {
        FRunGuard = FResourceFlag->CriticalSection();
        FGuarded = true;
    } else {
        FGuarded = false;
    }
    TNewThread::Start();
}

void TSharingThread::WaitForResource() {
    if (FGuarded) Windows::EnterCriticalSection(FRunGuard);
}

void TSharingThread::DoneWithResource() {
    if (FGuarded) Windows::LeaveCriticalSection(FRunGuard);
}

void Register() { Classes::RegisterComponents("Thread", {TResourceFlag::StaticClass()}); }

}  // namespace Tvthread
