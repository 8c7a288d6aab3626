// The headless backend object: its event queue (the one part Wake reaches from
// other threads), the windows it makes, finding it in the window layer, and the
// loop helper of the test API.
#include "platform/backends/headless/headless_internal.h"

#include <algorithm>
#include <chrono>

#include "platform/windows.h"

namespace Windows::Headless {
namespace Detail {

// Never blocks. An empty queue returns false and leaves AEvent untouched; otherwise the oldest
// event is moved out, so events come back in the order Queue took them.
bool THeadlessEvents::PollEvent(TEvent& AEvent) {
    std::lock_guard Lock(FMutex);
    if (FEvents.empty()) return false;
    AEvent = std::move(FEvents.front());
    FEvents.pop_front();
    return true;
}

// Waits without taking an event; PollEvent does that. The predicate is tested before the first
// sleep, so an event or Wake that came earlier ends the wait at once. A negative timeout waits for
// as long as it takes.
void THeadlessEvents::WaitEvents(int ATimeoutMs) {
    std::unique_lock Lock(FMutex);
    auto Ready = [&] { return !FEvents.empty() || FWoken; };
    if (ATimeoutMs < 0)
        FCondition.wait(Lock, Ready);
    else
        FCondition.wait_for(Lock, std::chrono::milliseconds(ATimeoutMs), Ready);
    // Several Wake calls before this point count as one.
    FWoken = false;
}

void THeadlessEvents::Wake() {
    {
        // The flag changes under the mutex, so a waiter cannot test it, miss the change and then
        // sleep through the notification.
        std::lock_guard Lock(FMutex);
        FWoken = true;
    }
    FCondition.notify_all();
}

void THeadlessEvents::Queue(TEvent AEvent) {
    {
        std::lock_guard Lock(FMutex);
        FEvents.push_back(std::move(AEvent));
    }
    FCondition.notify_all();
}

std::unique_ptr<Backend::IWindow> THeadlessBackend::CreateTopLevel(const Backend::TTopLevelParams& P) {
    auto W = std::make_unique<TDisplayWindow>();
    W->Handle = P.Window;
    W->Left = P.Left;
    W->Top = P.Top;
    W->Width = P.Width;
    W->Height = P.Height;
    W->Borderless = P.Borderless;
    W->Popup = P.Popup;
    W->Title = P.Title;
    // A new window enters the stack on top but not yet visible, so TopmostAt and FocusTopmost pass
    // over it until Shown.
    FStack.push_back(P.Window);
    // The map owns the record; the object returned keeps only the handle and looks the record up
    // on each call.
    FWindows[P.Window] = std::move(W);
    return std::make_unique<THeadlessWindow>(*this, P.Window);
}

TEvent THeadlessBackend::Event(TEventKind AKind, HWND AWindow) const {
    TEvent E;
    E.Kind = AKind;
    E.Window = AWindow;
    E.TimeMs = FClock;
    // KeyEvent queues before it updates FModifiers, so a Shift press does not carry Shift itself.
    E.Modifiers = FModifiers;
    return E;
}

TEvent THeadlessBackend::PointerEvent(TEventKind AKind, HWND AWindow) const {
    TEvent E = Event(AKind, AWindow);
    const TDisplayWindow* W = Window(AWindow);
    E.ScreenX = FPointer.x;
    E.ScreenY = FPointer.y;
    // With the pointer at 130,70 and the window at 100,50, X and Y become 30,20. Without a record
    // they stay screen coordinates.
    E.X = FPointer.x - (W ? W->Left : 0);
    E.Y = FPointer.y - (W ? W->Top : 0);
    return E;
}

THeadlessBackend* Current() { return dynamic_cast<THeadlessBackend*>(Windows::CurrentBackend()); }

}  // namespace Detail

using namespace Detail;

std::unique_ptr<Backend::IBackend> CreateBackend() { return std::make_unique<THeadlessBackend>(); }

void Install() { Windows::SetBackend(CreateBackend()); }

bool Active() { return Current() != nullptr; }

void LoseDisplay(const std::string& AMessage) {
    THeadlessBackend* B = Current();
    if (!B) return;
    TEvent E = B->Event(TEventKind::DisplayLost, 0);
    E.Message = AMessage;
    B->Queue(std::move(E));
}

// Messages are processed before each test, so even a zero timeout gets one full pass.
bool PumpUntil(const std::function<bool()>& APredicate, int ATimeoutMs) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    for (;;) {
        ProcessMessages();
        if (APredicate()) return true;
        auto Now = std::chrono::steady_clock::now();
        if (Now >= Deadline) return false;
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now).count();
        // Waits in slices of at most 50 ms, so a predicate that turns true without any message is
        // still noticed. With a 120 ms timeout and nothing arriving, the waits are about 50, 50
        // and 20.
        WaitMessageTimeout(DWORD(std::min<int64_t>(Left, 50)));
    }
}

}  // namespace Windows::Headless
