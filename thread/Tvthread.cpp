#include "Tvthread.h"

namespace Tvthread {

namespace {
const Classes::TEnumInfo ThreadPriorityInfo{
    "TThreadPriority", {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"}};
const Classes::TEnumInfo ThreadStateInfo{"ThreadStateType", {"thdInactive", "thdSuspended", "thdActive"}};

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
    if (OnExecute) OnExecute(this);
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
//   thdActive               end of run (Terminate)     thdInactive    not running, OnTerminate
//   thdInactive             Suspend/Resume/Stop/Sync   thdInactive    ThreadError
//   thdActive/thdSuspended  Start                      unchanged      ThreadError
//
// No lock: the running flag and the state change only on the main thread, and
// the worker is alive whenever the running flag is true, since it frees itself
// only after the end-of-run handler has returned.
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
    for (; FSuspendCount > 0; --FSuspendCount) Worker->Resume();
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

void TNewThread::Terminate(TObject*) {
    if (!FRunning || FDestroying) return;
    FRunning = false;
    FThreadState = thdInactive;
    if (FOnTerminate) FOnTerminate(this);
}

void TNewThread::Start() {
    if (FRunning) throw ThreadError("Start called when thread already started");
    FLastErrorClass.clear();
    FLastErrorMessage.clear();
    auto* Worker = new TPrivateThread;
    Worker->OnExecute = TNotifyEvent(this, &TNewThread::PrivateExecute);
    Worker->SetOnTerminate(TNotifyEvent(this, &TNewThread::Terminate));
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
    FWorker->Suspend();
}

void TNewThread::Resume() {
    if (!FRunning) throw ThreadError("Resume called when thread not started");
    for (int32_t I = 0; I < FSuspendCount; ++I) FWorker->Resume();
    FThreadState = thdActive;
    FSuspendCount = 0;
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
