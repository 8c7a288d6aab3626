// What the pieces of the headless backend share. Only this backend's sources
// include this header.
//
// Window records and the input model belong to the main thread (every backend
// method but Wake runs there); only the event queue is shared with Wake, under
// its own mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/headless/headless.h"

namespace Windows::Headless::Detail {

using Backend::TEvent;
using Backend::TEventKind;
using Backend::TCursorShape;
using Backend::TShowState;

// A top-level window as the display has it.
struct TDisplayWindow {
    HWND Handle = 0;
    bool Visible = false, Borderless = false, Popup = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    RECT Restore{0, 0, 0, 0};  // left, top, width, height before maximizing
    TShowState State = TShowState::Normal;
    std::string Title;
    int PixelWidth = 0, PixelHeight = 0;
    std::vector<uint32_t> Pixels;  // what was presented, 0x00RRGGBB
    size_t PresentCount = 0;
    unsigned FramesShown = 0;  // presents while shown and not minimized
    int IconWidth = 0, IconHeight = 0;
    std::vector<uint32_t> Icon;
    TCursorShape Cursor = TCursorShape::Arrow;
    uint8_t Opacity = 255;
    bool Shaped = false;
    std::vector<RECT> Shape;  // window coordinates, when Shaped
    SIZE MinSize{0, 0}, MaxSize{0, 0};
};

// The display's events, queued by the window manager and the input model and
// taken by the main loop (headless_backend.cpp).
class THeadlessEvents final : public Backend::IEventSource {
public:
    bool PollEvent(TEvent& AEvent) override;
    void WaitEvents(int ATimeoutMs) override;
    void Wake() override;
    void Queue(TEvent AEvent);

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    std::deque<TEvent> FEvents;
    bool FWoken = false;
};

// The display: its windows stacked bottom to top, one pointer and one keyboard
// focus over them, and the clock that stamps injected input. It is its own
// screen: the pointer's position and the grabs are part of the input model.
class THeadlessBackend final : public Backend::IBackend, public Backend::IScreen {
public:
    // ---- the backend and its events (headless_backend.cpp) ----
    std::string Name() const override { return "headless"; }
    std::unique_ptr<Backend::IWindow> CreateTopLevel(const Backend::TTopLevelParams& AParams) override;
    Backend::IEventSource& Events() override { return FEvents; }
    Backend::IScreen& Screen() override { return *this; }
    void Queue(TEvent AEvent) { FEvents.Queue(std::move(AEvent)); }
    // An event for a window, stamped with the clock and the modifiers held.
    TEvent Event(TEventKind AKind, HWND AWindow) const;
    // The same, with the pointer's position on the screen and in the window.
    TEvent PointerEvent(TEventKind AKind, HWND AWindow) const;

    // ---- the window manager (headless_window.cpp) ----
    TDisplayWindow* Window(HWND AHandle) const;
    // Bottom to top.
    const std::vector<HWND>& Stack() const { return FStack; }
    // The window is gone: its record, and every part the pointer and the focus had in it.
    void Forget(HWND AHandle);
    void Raise(HWND AHandle);
    void Shown(TDisplayWindow& W);
    void Hidden(TDisplayWindow& W);
    void Configure(TDisplayWindow& W, int ALeft, int ATop, int AWidth, int AHeight);
    // What a window manager does when asked to (or when the user) minimize, maximize or restore.
    void ChangeState(TDisplayWindow& W, TShowState AState);

    // ---- the screen and the input model (headless_input.cpp) ----
    std::optional<POINT> CursorPos() override { return FPointer; }
    std::optional<RECT> WorkArea() override { return RECT{0, 0, 1024, 768}; }
    bool GrabInput(HWND AWindow) override;
    void UngrabInput() override;
    HWND Focus() const { return FFocus; }
    void SetFocusTo(HWND AHandle);
    // Gives the focus to the topmost visible managed window other than the focused one.
    void FocusTopmost();
    void MoveMouse(int X, int Y);
    void Leave();
    void Button(int AButton, bool APressed);
    void KeyEvent(unsigned AKey, uint32_t AChar, bool APressed);
    uint64_t Clock() const { return FClock; }
    void AdvanceClock(uint64_t AMilliseconds) { FClock += AMilliseconds; }

private:
    HWND TopmostAt(int X, int Y) const;
    HWND PointerTarget() const;
    void Retarget(HWND ATarget);

    THeadlessEvents FEvents;
    std::map<HWND, std::unique_ptr<TDisplayWindow>> FWindows;
    std::vector<HWND> FStack;  // bottom to top
    POINT FPointer{-100000, -100000};
    HWND FPointerWindow = 0, FPressWindow = 0, FGrab = 0, FFocus = 0;
    bool FActive = false;  // one of the program's windows has the focus
    unsigned FButtons = 0, FModifiers = 0;
    uint64_t FClock = 1000000;
};

// Keeps what is presented in the window's record, for Snapshot and ReadPixel.
class THeadlessPresenter final : public Backend::IPresenter {
public:
    THeadlessPresenter(THeadlessBackend& ABackend, HWND AHandle) : FBackend(ABackend), FHandle(AHandle) {}
    void Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) override;
    unsigned FramesShown() const override;

private:
    THeadlessBackend& FBackend;
    HWND FHandle;
};

// A window the window layer holds; the record it stands for may be gone before
// it (DestroyFromOutside), and then it does nothing.
class THeadlessWindow final : public Backend::IWindow {
public:
    THeadlessWindow(THeadlessBackend& ABackend, HWND AHandle)
        : FBackend(ABackend), FHandle(AHandle), FPresenter(ABackend, AHandle) {}
    ~THeadlessWindow() override;
    Backend::IPresenter& Presenter() override { return FPresenter; }
    void Show() override;
    void Hide() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetTitle(const std::string& ATitle) override;
    void SetBorderless(bool AValue) override;
    void SetSizeLimits(SIZE AMin, SIZE AMax) override;
    void SetShowState(TShowState AState) override;
    void SetIcon(const TPixelView& AIcon) override;
    void Raise() override;
    void SetCursor(TCursorShape AShape) override;
    void SetOpacity(uint8_t AAlpha) override;
    void SetShape(const std::vector<RECT>* ARects) override;

private:
    THeadlessBackend& FBackend;
    HWND FHandle;
    THeadlessPresenter FPresenter;
};

// The window layer's backend when it is a headless one, else null.
THeadlessBackend* Current();
// The record of a top-level window on the current headless display, else null.
TDisplayWindow* DisplayWindow(HWND AWindow);

}  // namespace Windows::Headless::Detail
