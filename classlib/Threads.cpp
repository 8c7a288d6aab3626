#include "Threads.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <typeinfo>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/windows.h"

namespace Classes {

namespace {

// SIGUSR1 is left to applications; debuggers and profilers leave SIGUSR2 alone too.
constexpr int SuspendSignal = SIGUSR2;

thread_local TThread* RunningThread = nullptr;

void WaitSemaphore(sem_t* ASem) {
    while (sem_wait(ASem) != 0 && errno == EINTR) {
    }
}

// Nice values: a process without the right to raise priorities still gets the
// lower ones, and the stored value is what Priority reports either way.
int NiceOf(TThreadPriority APriority) {
    static const int Nice[] = {19, 10, 5, 0, -5, -10, -15};
    return Nice[APriority <= tpTimeCritical ? APriority : tpNormal];
}

std::once_flag HandlerInstalled;

}  // namespace

// Runs on the thread being suspended. Only async-signal-safe calls: the thread
// may have been stopped in the middle of anything, malloc included.
void ThreadSuspendHandler(int) {
    int SavedErrno = errno;
    TThread* T = RunningThread;
    if (T) {
        sem_post(&T->FStopped);
        WaitSemaphore(&T->FResumed);
    }
    errno = SavedErrno;
}

namespace {
void InstallHandler() {
    std::call_once(HandlerInstalled, [] {
        struct sigaction Action {};
        Action.sa_handler = ThreadSuspendHandler;
        sigemptyset(&Action.sa_mask);
        // Interrupted system calls of the suspended body go on after Resume.
        Action.sa_flags = SA_RESTART;
        sigaction(SuspendSignal, &Action, nullptr);
    });
}
}  // namespace

TThread::TThread(bool ACreateSuspended) {
    sem_init(&FStopped, 0, 0);
    sem_init(&FResumed, 0, 0);
    InstallHandler();
    if (!ACreateSuspended) Start();
}

TThread::~TThread() {
    if (FCreated && RunningThread != this) {
        // Resumed before anything else: a suspended body may hold FLock.
        Terminate();
        ResumeFully();
    }
    bool Running;
    {
        std::lock_guard Lock(FLock);
        Running = FCreated && !FJoined;
        FFreeOnTerminate = false;
    }
    if (Running && RunningThread != this) {
        WaitFor();
        pthread_join(FHandle, nullptr);
        FJoined = true;
    }
    sem_destroy(&FStopped);
    sem_destroy(&FResumed);
}

void TThread::Start() {
    std::lock_guard Lock(FLock);
    if (FCreated) throw EThread("Cannot call Start on a running or suspended thread");
    // The thread starts with the suspend signal blocked and lets it in once its
    // handler can find it; one sent earlier waits until then.
    sigset_t Block, Old;
    sigemptyset(&Block);
    sigaddset(&Block, SuspendSignal);
    pthread_sigmask(SIG_BLOCK, &Block, &Old);
    int Error = pthread_create(&FHandle, nullptr, &TThread::ThreadProc, this);
    pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    if (Error != 0) throw EThread(SysUtils::Format("Thread creation error: %d", Error));
    FCreated = true;
}

void* TThread::ThreadProc(void* AThread) {
    static_cast<TThread*>(AThread)->Run();
    return nullptr;
}

void TThread::Run() {
    RunningThread = this;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer (GCC 12's) sets up a thread's signal bookkeeping at its
    // first blocking call and loses a signal that lands while it does so; a
    // Suspend right after Start would then wait for ever. One such call while
    // the suspend signal is still held back gets that over with.
    usleep(0);
#endif
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SuspendSignal);
    pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
    FTid = static_cast<pid_t>(syscall(SYS_gettid));
    ApplyPriority();
    try {
        Execute();
    } catch (const SysUtils::Exception& E) {
        std::lock_guard Lock(FLock);
        FFatal = true;
        FFatalClass = E.ClassName();
        FFatalMessage = E.Message();
    } catch (const std::exception& E) {
        std::lock_guard Lock(FLock);
        FFatal = true;
        FFatalClass = typeid(E).name();
        FFatalMessage = E.what();
    } catch (...) {
        std::lock_guard Lock(FLock);
        FFatal = true;
        FFatalClass = "Exception";
        FFatalMessage = "Unknown exception";
    }
    try {
        DoTerminate();
    } catch (...) {
        // An OnTerminate handler that raises must not take the thread down;
        // the run is over either way.
    }
    // From here no Suspend may signal: a signal blocked at exit would leave
    // Suspend waiting for a handshake that never comes. While a Suspend is
    // signalling, its signal is on the way; a call that blocks lets it in.
    for (int Open = 0; !FSignalState.compare_exchange_weak(Open, 2); Open = 0) usleep(50);
    pthread_sigmask(SIG_BLOCK, &Set, nullptr);
    RunningThread = nullptr;
    bool FreeIt;
    {
        std::lock_guard Lock(FLock);
        FTid = 0;
        FFinished = true;
        FreeIt = FFreeOnTerminate;
        if (FreeIt) FJoined = true;
        FFinishedCV.notify_all();
    }
    Windows::WakeMainThread();
    if (FreeIt) {
        pthread_detach(pthread_self());
        delete this;
    }
}

void TThread::DoTerminate() {
    System::TNotifyEvent Handler = OnTerminate();
    if (Handler) Synchronize([this, &Handler] { Handler(this); });
}

void TThread::Suspend() {
    std::unique_lock Lock(FSuspendLock);
    ++FSuspendCount;
    if (FSuspendCount > 1 || !FCreated) return;
    int Open = 0;
    if (!FSignalState.compare_exchange_strong(Open, 1)) return;  // the thread is leaving
    // A thread suspending itself runs the handler inside pthread_kill and comes
    // back only once resumed; Resume must be able to take the lock meanwhile.
    if (RunningThread == this) Lock.unlock();
    if (pthread_kill(RunningThread == this ? pthread_self() : FHandle, SuspendSignal) == 0) WaitSemaphore(&FStopped);
    FSignalState.store(0);
}

void TThread::Resume() {
    if (!FCreated) {
        Start();
        return;
    }
    std::lock_guard Lock(FSuspendLock);
    if (FSuspendCount == 0) return;
    if (--FSuspendCount == 0 && !SignalsClosed()) sem_post(&FResumed);
}

void TThread::ResumeFully() {
    std::lock_guard Lock(FSuspendLock);
    if (FSuspendCount == 0) return;
    FSuspendCount = 0;
    if (!SignalsClosed()) sem_post(&FResumed);
}

bool TThread::Suspended() const {
    std::lock_guard Lock(FSuspendLock);
    return FSuspendCount > 0;
}

void TThread::Terminate() { FTerminated = true; }

bool TThread::Terminated() const { return FTerminated; }

bool TThread::Finished() const {
    std::lock_guard Lock(FLock);
    return FFinished;
}

int TThread::WaitFor() {
    if (RunningThread == this) throw EThread("Thread cannot wait for itself");
    std::unique_lock Lock(FLock);
    if (FFreeOnTerminate) throw EThread("Cannot wait for a thread that frees itself");
    if (!FCreated) throw EThread("Cannot wait for a thread that was not started");
    if (!Windows::IsMainThread()) {
        FFinishedCV.wait(Lock, [this] { return FFinished; });
        return FReturnValue;
    }
    while (!FFinished) {
        Lock.unlock();
        // Runs what workers have asked of the main thread (and nothing else:
        // the filter matches no message, so no input or paint is dispatched
        // from inside a wait, and a WM_QUIT stays queued for its loop).
        Windows::MSG Msg{};
        Windows::PeekMessageA(&Msg, 0, 0xFFFFFFF0u, 0xFFFFFFF0u, Windows::PM_NOREMOVE);
        Lock.lock();
        FFinishedCV.wait_for(Lock, std::chrono::milliseconds(2), [this] { return FFinished; });
    }
    return FReturnValue;
}

bool TThread::FreeOnTerminate() const {
    std::lock_guard Lock(FLock);
    return FFreeOnTerminate;
}

void TThread::SetFreeOnTerminate(bool AValue) {
    std::lock_guard Lock(FLock);
    FFreeOnTerminate = AValue;
}

TThreadPriority TThread::Priority() const { return FPriority; }

void TThread::SetPriority(TThreadPriority AValue) {
    FPriority = AValue;
    ApplyPriority();
}

void TThread::ApplyPriority() {
    pid_t Tid = FTid;
    if (Tid != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), NiceOf(FPriority));
}

System::TNotifyEvent TThread::OnTerminate() const {
    std::lock_guard Lock(FLock);
    return FOnTerminate;
}

void TThread::SetOnTerminate(System::TNotifyEvent AValue) {
    std::lock_guard Lock(FLock);
    FOnTerminate = std::move(AValue);
}

std::string TThread::FatalExceptionClass() const {
    std::lock_guard Lock(FLock);
    return FFatalClass;
}

std::string TThread::FatalExceptionMessage() const {
    std::lock_guard Lock(FLock);
    return FFatalMessage;
}

bool TThread::HasFatalException() const {
    std::lock_guard Lock(FLock);
    return FFatal;
}

void TThread::Synchronize(const TThreadMethod& AMethod) { Synchronize(this, AMethod); }

void TThread::Synchronize(TThread*, const TThreadMethod& AMethod) {
    if (!AMethod) return;
    Windows::RunOnMainThread([&AMethod] { AMethod(); });
}

TThread* TThread::CurrentThread() { return RunningThread; }

}  // namespace Classes
