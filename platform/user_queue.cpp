// The main thread's queue and loop: posted messages, requests from other
// threads, timers, display events and presenting, in one place so that every
// loop (the application's, a modal one, ProcessMessages) serves all of them.
#include <algorithm>

#include "platform/exceptions.h"
#include "platform/user_internal.h"

namespace Windows::User {
namespace {

using Clock = std::chrono::steady_clock;
// The floor SetTimer applies: an interval of 0 or 1 becomes 10, which keeps a timer from being due
// again at every turn of the loop.
constexpr UINT MinTimerInterval = 10;

// A Window of 0 accepts every window, and Min and Max both 0 accept every message. Otherwise both
// bounds are inclusive.
struct TFilter {
    HWND Window = 0;
    UINT Min = 0, Max = 0;
    bool Matches(const MSG& M) const {
        // WM_QUIT ends whatever loop looks for messages.
        if (M.message == WM_QUIT) return true;
        if (Window && M.hwnd != Window) return false;
        if ((Min || Max) && (M.message < Min || M.message > Max)) return false;
        return true;
    }
};

// Runs one queued request at a time, so a request that starts a nested loop
// lets the ones behind it run there.
void RunRequests() {
    TState& S = State();
    for (;;) {
        std::function<void()> Proc;
        {
            std::lock_guard Lock(S.QueueMutex);
            if (S.Requests.empty()) return;
            Proc = std::move(S.Requests.front());
            S.Requests.pop_front();
        }
        // The request has left the queue and the mutex is free by now, so it may itself queue
        // requests or run a loop.
        Proc();
    }
}

bool IsInputKind(Backend::TEventKind AKind) {
    using Backend::TEventKind;
    switch (AKind) {
        case TEventKind::MouseMove:
        case TEventKind::ButtonPress:
        case TEventKind::ButtonRelease:
        case TEventKind::PointerLeave:
        case TEventKind::Key:
        case TEventKind::Focus:
        case TEventKind::Activation: return true;
        default: return false;
    }
}

void RaiseDisplayLost() {
    throw SysUtils::EDisplayError("The display connection was lost: " + State().DisplayLostMessage);
}

// Input is queued behind what is already there; window-manager events are handled now.
void PollBackend() {
    TState& S = State();
    std::shared_ptr<Backend::IBackend> B;
    {
        std::lock_guard Lock(S.BackendMutex);
        // The copy keeps the backend alive while its events are handled, even if a handler
        // replaces the shared one.
        B = S.Backend;
    }
    if (!B) return;
    Backend::IEventSource& Events = B->Events();
    Backend::TEvent E;
    while (Events.PollEvent(E)) {
        if (E.Kind == Backend::TEventKind::DisplayLost) {
            // The flag outlasts the exception: Take raises it again at every call until
            // ShutdownWindowLayer clears it.
            S.DisplayLost = true;
            S.DisplayLostMessage = E.Message.empty() ? std::string("no reason given") : E.Message;
            RaiseDisplayLost();
        }
        if (IsInputKind(E.Kind)) {
            EnqueueInput(std::move(E), false);
        } else {
            HandleDisplayEvent(E);
        }
        // The event may have been moved into the queue, so the next poll starts from a fresh one.
        E = Backend::TEvent{};
    }
}

bool TakePosted(MSG& AMsg, const TFilter& AFilter, bool ARemove) {
    TState& S = State();
    for (;;) {
        uint64_t Serial = 0;
        Backend::TEvent Event;
        {
            std::lock_guard Lock(S.QueueMutex);
            auto It = S.Posted.begin();
            for (; It != S.Posted.end(); ++It) {
                if (It->Busy) continue;
                // What message a raw input event becomes is unknown until it is translated, so the
                // filter cannot judge it yet. It is translated in place and the search starts
                // over. With input A before posted message B, A's message comes out first; if A
                // yields none, its entry goes and B is returned.
                if (It->Input) break;
                if (AFilter.Matches(It->Msg)) {
                    AMsg = It->Msg;
                    if (ARemove) {
                        // LastInput follows the message really taken from the queue; merely
                        // looking at it changes nothing.
                        if (It->Translated) S.LastInput = It->Event;
                        S.Posted.erase(It);
                    }
                    return true;
                }
            }
            if (It == S.Posted.end()) return false;
            // Busy makes a nested loop, started by a handler during translation, skip this entry
            // instead of translating it a second time.
            It->Busy = true;
            Serial = It->Serial;
            Event = It->Event;
        }
        // Translating sends messages (enter/leave, focus), so the queue is not locked meanwhile.
        MSG Translated{};
        bool Has;
        try {
            Has = TranslateInput(Event, Translated);
        } catch (...) {
            // A handler of a message the translation sent let an exception out:
            // the event is spent either way, and a busy entry left behind would
            // keep the loop from ever waiting again.
            std::lock_guard Lock(S.QueueMutex);
            auto It = std::find_if(S.Posted.begin(), S.Posted.end(),
                                   [&](const TQueued& Q) { return Q.Serial == Serial; });
            if (It != S.Posted.end()) S.Posted.erase(It);
            throw;
        }
        std::lock_guard Lock(S.QueueMutex);
        // The queue may have changed while it was unlocked, so the iterator is no longer good and
        // the entry is found again by its serial. If it has gone, for instance through ResetQueue,
        // the search simply starts over.
        auto It = std::find_if(S.Posted.begin(), S.Posted.end(), [&](const TQueued& Q) { return Q.Serial == Serial; });
        if (It == S.Posted.end()) continue;
        if (Has) {
            // The entry now counts as an ordinary message at its old place. If the filter rejects
            // it, it waits there and is not translated again.
            It->Input = false;
            It->Translated = true;
            It->Busy = false;
            It->Msg = Translated;
        } else {
            S.Posted.erase(It);
        }
    }
}

bool TakeTimer(MSG& AMsg, const TFilter& AFilter, bool ARemove) {
    TState& S = State();
    Clock::time_point Now = Clock::now();
    std::lock_guard Lock(S.QueueMutex);
    for (TTimer& T : S.Timers) {
        // Outside ProcessMessages CurrentPass is 0 and only the due time counts; within a pass, a
        // timer that already fired in it is passed over.
        if (T.Due > Now || (S.CurrentPass && T.FiredInPass == S.CurrentPass)) continue;
        MSG M{T.Window, WM_TIMER, T.Id, 0, 0, POINT{0, 0}, 0};
        if (!AFilter.Matches(M)) continue;
        if (ARemove) {
            // Counted from now and not from the missed due time, so late ticks are not made up: a
            // 100 ms timer due at 1000 but taken at 1250 fires once and is next due at 1350.
            T.Due = Now + std::chrono::milliseconds(T.Interval);
            T.FiredInPass = S.CurrentPass;
        }
        AMsg = M;
        return true;
    }
    return false;
}

// Milliseconds until the next timer is due (-1: no timer).
int NextTimerDelay() {
    TState& S = State();
    std::lock_guard Lock(S.QueueMutex);
    if (S.Timers.empty()) return -1;
    Clock::time_point Now = Clock::now(), First = Clock::time_point::max();
    for (const TTimer& T : S.Timers) First = std::min(First, T.Due);
    if (First <= Now) return 0;
    // One is added because the cast cuts fractions: with 4.6 ms left a wait of 4 would end too
    // early, so 5 is returned. The cap keeps the value within int.
    auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(First - Now).count() + 1;
    return int(std::min<int64_t>(Ms, 1 << 30));
}

// The loop functions serve the main thread only; elsewhere they would run handlers on the wrong thread.
bool LoopThread() {
    if (OnMainThread()) return true;
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
}

// APaced: the caller waits for messages (GetMessageA), so drawing is shown at
// most once a frame (see FlushDelay); a caller that only looks shows it now.
bool Take(MSG& AMsg, const TFilter& AFilter, bool ARemove, bool APaced = false) {
    TState& S = State();
    ClaimMainThread();
    if (S.DisplayLost) RaiseDisplayLost();
    RunRequests();
    PollBackend();
    // What has been painted goes to the display once nothing is left to paint:
    // a form and its controls paint one message each, and showing each of
    // their pictures on its own would only be overtaken by the next.
    if (NextPaint(AFilter.Window) == 0 && (!APaced || FlushDelay() == 0)) FlushBuffers();
    if (TakePosted(AMsg, AFilter, ARemove)) return true;
    // WM_PAINT is made up on the spot and is not stored, so ARemove does not matter to it: it
    // comes back until the window's update area is gone.
    if (HWND P = NextPaint(AFilter.Window)) {
        MSG M{P, WM_PAINT, 0, 0, 0, POINT{0, 0}, 0};
        if (AFilter.Matches(M)) {
            AMsg = M;
            return true;
        }
    }
    return TakeTimer(AMsg, AFilter, ARemove);
}

// True when the loop has something to do without waiting.
bool HasWork() {
    TState& S = State();
    {
        std::lock_guard Lock(S.QueueMutex);
        if (!S.Posted.empty() || !S.Requests.empty() || S.WakePending) {
            // A wake is used up by reporting it once. The work behind it is found by the caller's
            // next look at the queues.
            S.WakePending = false;
            return true;
        }
    }
    return FlushDelay() == 0 || S.DisplayLost || NextTimerDelay() == 0 || NextPaint(0) != 0;
}

// Waits at most ATimeoutMs (<0: for ever) for the loop to have something to do.
bool WaitForWork(int ATimeoutMs) {
    TState& S = State();
    ClaimMainThread();
    if (HasWork()) return true;
    // The nearest of the caller's limit, the next timer and drawing due to be shown (-1: none).
    int Timeout = ATimeoutMs;
    // With no limit (-1), a timer due in 40 ms and drawing due in 7, Timeout goes from -1 to 40 to
    // 7. With nothing due it stays -1 and the wait has no end.
    for (int Due : {NextTimerDelay(), FlushDelay()})
        if (Due >= 0) Timeout = Timeout < 0 ? Due : std::min(Timeout, Due);
    std::shared_ptr<Backend::IBackend> B;
    {
        std::lock_guard Lock(S.BackendMutex);
        B = S.Backend;
    }
    if (B) {
        // With a backend the thread sleeps in the backend's own wait, which the condition variable
        // cannot end. That is why WakeMainThread signals both.
        B->Events().WaitEvents(Timeout);
    } else {
        std::unique_lock Lock(S.QueueMutex);
        auto Ready = [&] { return !S.Posted.empty() || !S.Requests.empty() || S.WakePending; };
        if (Timeout < 0)
            S.QueueCV.wait(Lock, Ready);
        else
            S.QueueCV.wait_for(Lock, std::chrono::milliseconds(Timeout), Ready);
    }
    {
        std::lock_guard Lock(S.QueueMutex);
        S.WakePending = false;
    }
    return true;
}

void Enqueue(const MSG& AMsg, bool AFront) {
    TState& S = State();
    {
        std::lock_guard Lock(S.QueueMutex);
        TQueued Q;
        // Serials are handed out under the queue lock, which keeps them unique; TakePosted relies
        // on that to find an entry again.
        Q.Serial = S.NextSerial++;
        Q.Msg = AMsg;
        if (AFront)
            S.Posted.push_front(std::move(Q));
        else
            S.Posted.push_back(std::move(Q));
    }
    WakeMainThread();
}

}  // namespace

// Unlike Enqueue this does not wake the main thread; PollBackend, which calls it, is already
// running in the loop.
void EnqueueInput(Backend::TEvent AEvent, bool AFront) {
    TState& S = State();
    std::lock_guard Lock(S.QueueMutex);
    TQueued Q;
    Q.Serial = S.NextSerial++;
    Q.Input = true;
    Q.Event = std::move(AEvent);
    if (AFront)
        S.Posted.push_front(std::move(Q));
    else
        S.Posted.push_back(std::move(Q));
}

// As long as no thread has claimed the role, any thread counts as the main one. IsMainThread, in
// contrast, returns false in that state.
bool OnMainThread() {
    std::thread::id Main = State().MainThread.load();
    return Main == std::thread::id() || Main == std::this_thread::get_id();
}

void ClaimMainThread() {
    std::thread::id None;
    // Succeeds only while the role is free, so the first claim stays. InitMainThread overwrites it
    // regardless.
    State().MainThread.compare_exchange_strong(None, std::this_thread::get_id());
}

void KillTimersOf(HWND AWindow) {
    TState& S = State();
    std::lock_guard Lock(S.QueueMutex);
    std::erase_if(S.Timers, [&](const TTimer& T) { return T.Window == AWindow; });
}

// Requests are left alone on purpose of their waiters: a thread blocked in RunOnMainThread is
// released only by its request being run.
void ResetQueue() {
    TState& S = State();
    std::lock_guard Lock(S.QueueMutex);
    S.Posted.clear();
    S.Timers.clear();
    S.WakePending = false;
}

Backend::IBackend& EnsureBackend() {
    TState& S = State();
    std::lock_guard Lock(S.BackendMutex);
    if (!S.Backend) {
        // Created under the lock so that two threads cannot open two displays. If creation throws,
        // S.Backend stays empty and a later call tries again.
        std::unique_ptr<Backend::IBackend> B = Backend::CreateBackend();
        S.Backend = std::move(B);
    }
    return *S.Backend;
}

RECT WorkArea() { return EnsureBackend().Screen().WorkArea().value_or(RECT{0, 0, 1024, 768}); }

}  // namespace Windows::User

namespace Windows {

using namespace User;

void InitMainThread() { State().MainThread.store(std::this_thread::get_id()); }

bool IsMainThread() { return State().MainThread.load() == std::this_thread::get_id(); }

void PostToMainThread(std::function<void()> AProc) {
    if (!AProc) return;
    TState& S = State();
    {
        std::lock_guard Lock(S.QueueMutex);
        // Requests have a queue of their own, so a loop that filters messages still runs them.
        S.Requests.push_back(std::move(AProc));
    }
    WakeMainThread();
}

// Blocks until the main loop has run AProc and passes its exception on to the caller. On the main
// thread it calls directly, since waiting there for its own loop would never end.
void RunOnMainThread(const std::function<void()>& AProc) {
    if (OnMainThread()) {
        AProc();
        return;
    }
    struct TWait {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        std::exception_ptr Error;
    };
    auto Wait = std::make_shared<TWait>();
    // AProc can be captured by reference because this call does not return before it has run. Wait
    // is shared instead, so that mutex and condition outlive the waiting thread while the request
    // is still notifying.
    PostToMainThread([Wait, &AProc] {
        try {
            AProc();
        } catch (...) {
            Wait->Error = std::current_exception();
        }
        std::lock_guard Lock(Wait->Mutex);
        Wait->Finished = true;
        Wait->Done.notify_all();
    });
    std::unique_lock Lock(Wait->Mutex);
    Wait->Done.wait(Lock, [&] { return Wait->Finished; });
    if (Wait->Error) std::rethrow_exception(Wait->Error);
}

void WakeMainThread() {
    TState& S = State();
    {
        std::lock_guard Lock(S.QueueMutex);
        // The flag is set before the notification, so a wake that arrives just before the thread
        // starts waiting on the condition is not lost.
        S.WakePending = true;
    }
    S.QueueCV.notify_all();
    std::shared_ptr<Backend::IBackend> B;
    {
        std::lock_guard Lock(S.BackendMutex);
        B = S.Backend;
    }
    if (B) B->Events().Wake();
}

LRESULT SendMessageA(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    if (!OnMainThread()) return Marshal([&] { return SendMessageA(AWindow, AMsg, AWParam, ALParam); });
    if (!Find(AWindow)) return 0;
    return Deliver(AWindow, AMsg, AWParam, ALParam);
}

BOOL PostMessageA(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    if (AWindow && !IsWindow(AWindow)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    POINT Cursor;
    GetCursorPos(&Cursor);
    Enqueue(MSG{AWindow, AMsg, AWParam, ALParam, 0, Cursor, 0}, false);
    return TRUE;
}

// Queued at the back, so messages posted earlier come out first, unless the loop's filter rejects
// them.
void PostQuitMessage(int AExitCode) { Enqueue(MSG{0, WM_QUIT, WPARAM(AExitCode), 0, 0, POINT{0, 0}, 0}, false); }

BOOL GetMessageA(MSG* AMsg, HWND AWindow, UINT AFilterMin, UINT AFilterMax) {
    if (!AMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // The result has three values: -1 for an error also counts as true, so a loop that tests
        // only for nonzero would carry on.
        return -1;
    }
    if (!LoopThread()) return -1;
    TFilter Filter{AWindow, AFilterMin, AFilterMax};
    for (;;) {
        if (Take(*AMsg, Filter, true, true)) return AMsg->message == WM_QUIT ? FALSE : TRUE;
        // Waking proves nothing about a matching message, so the loop goes back to Take in every
        // case.
        WaitForWork(-1);
    }
}

BOOL PeekMessageA(MSG* AMsg, HWND AWindow, UINT AFilterMin, UINT AFilterMax, UINT ARemoveMsg) {
    if (!AMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!LoopThread()) return FALSE;
    TFilter Filter{AWindow, AFilterMin, AFilterMax};
    return Take(*AMsg, Filter, (ARemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* AMsg) {
    if (!AMsg || !AMsg->lPrivate) return FALSE;
    if (AMsg->message != WM_KEYDOWN && AMsg->message != WM_SYSKEYDOWN) return FALSE;
    UINT Char = AMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The character goes to the front of the queue, so it arrives before anything already waiting,
    // such as the next key press. A key without a character has lPrivate 0 and was turned away
    // above.
    Enqueue(MSG{AMsg->hwnd, Char, WPARAM(AMsg->lPrivate), AMsg->lParam, AMsg->time, AMsg->pt, 0}, true);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* AMsg) {
    if (!AMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!AMsg->hwnd) return 0;
    if (AMsg->message == WM_PAINT) {
        // WM_PAINT goes through PaintWindow, which also marks the pass and clears the update area
        // if the handler left it untouched; delivered plainly, it could come back for ever.
        PaintWindow(AMsg->hwnd);
        return 0;
    }
    if (!Find(AMsg->hwnd)) return 0;
    return Deliver(AMsg->hwnd, AMsg->message, AMsg->wParam, AMsg->lParam);
}

BOOL WaitMessage() { return LoopThread() && WaitForWork(-1) ? TRUE : FALSE; }

BOOL WaitMessageTimeout(DWORD AMilliseconds) {
    if (!LoopThread()) return FALSE;
    // The cap matters because a negative int means waiting without end: 0xFFFFFFFF becomes
    // 1073741824 ms, about 12 days.
    WaitForWork(int(std::min<DWORD>(AMilliseconds, 1u << 30)));
    return HasWork() ? TRUE : FALSE;
}

BOOL ProcessMessages(int* AExitCode) {
    if (!LoopThread()) return TRUE;
    TState& S = State();
    ClaimMainThread();
    // One pass: a timer or a window's paint comes at most once, so a handler
    // that re-arms itself cannot keep this call from returning.
    uint64_t OuterPass = S.CurrentPass;
    S.CurrentPass = ++S.PassCounter;
    // The destructor puts the outer pass back on every way out, including WM_QUIT and an exception
    // from a handler, so nested calls leave their caller's pass in force.
    struct TRestore {
        uint64_t Pass;
        ~TRestore() { State().CurrentPass = Pass; }
    } Restore{OuterPass};
    MSG M;
    while (PeekMessageA(&M, 0, 0, 0, PM_REMOVE)) {
        if (M.message == WM_QUIT) {
            // The quit message has been removed from the queue here, so the FALSE result is the
            // caller's one notice that an outer loop should end too.
            if (AExitCode) *AExitCode = int(M.wParam);
            return FALSE;
        }
        TranslateMessage(&M);
        DispatchMessageA(&M);
    }
    return TRUE;
}

UINT_PTR SetTimer(HWND AWindow, UINT_PTR AIDEvent, UINT AElapse) {
    if (!IsWindow(AWindow)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    TState& S = State();
    UINT Interval = std::max(AElapse, MinTimerInterval);
    {
        std::lock_guard Lock(S.QueueMutex);
        auto It = std::find_if(S.Timers.begin(), S.Timers.end(),
                               [&](const TTimer& T) { return T.Window == AWindow && T.Id == AIDEvent; });
        // Window and id together name a timer. Setting an existing one changes its interval and
        // starts the time afresh instead of adding a second.
        if (It == S.Timers.end()) It = S.Timers.insert(S.Timers.end(), TTimer{AWindow, AIDEvent, 0, {}, 0});
        It->Interval = Interval;
        It->Due = Clock::now() + std::chrono::milliseconds(Interval);
    }
    WakeMainThread();
    return AIDEvent;
}

BOOL KillTimer(HWND AWindow, UINT_PTR AIDEvent) {
    TState& S = State();
    std::lock_guard Lock(S.QueueMutex);
    size_t Removed = std::erase_if(S.Timers, [&](const TTimer& T) { return T.Window == AWindow && T.Id == AIDEvent; });
    if (!Removed) SetLastError(ERROR_INVALID_PARAMETER);
    return Removed ? TRUE : FALSE;
}

void SetBackend(std::unique_ptr<Backend::IBackend> ABackend) {
    ClaimMainThread();
    // Runs before the lock below is taken, because it locks BackendMutex itself. Windows of the
    // old backend are gone before the new one is installed.
    ShutdownWindowLayer();
    std::lock_guard Lock(State().BackendMutex);
    State().Backend = std::move(ABackend);
}

void OpenDisplay() {
    ClaimMainThread();
    EnsureBackend();
}

bool IsDisplayLost() { return State().DisplayLost; }

// Returns a plain pointer that keeps nothing alive, so it must not be held across SetBackend or
// ShutdownWindowLayer.
Backend::IBackend* CurrentBackend() {
    std::lock_guard Lock(State().BackendMutex);
    return State().Backend.get();
}

void ShutdownWindowLayer() {
    if (!OnMainThread()) {
        RunOnMainThread([] { ShutdownWindowLayer(); });
        return;
    }
    TState& S = State();
    // Threads waiting in RunOnMainThread are let go before anything disappears.
    RunRequests();
    DestroyAllWindows();
    // Runs what was queued while the windows were being destroyed.
    RunRequests();
    ResetQueue();
    ResetInput();
    std::shared_ptr<Backend::IBackend> Old;
    {
        std::lock_guard Lock(S.BackendMutex);
        // Moved out under the lock but released after it, so closing the display does not happen
        // with BackendMutex held. Windows are destroyed earlier, while the backend is still in
        // place.
        Old = std::move(S.Backend);
    }
    Old.reset();
    S.DisplayLost = false;
    S.DisplayLostMessage.clear();
    S.PopupMenuObserver = nullptr;
    S.FlushPending = false;
}

}  // namespace Windows
