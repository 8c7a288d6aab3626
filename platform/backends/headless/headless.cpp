// The headless display. Window records and input state belong to the main
// thread (every backend method but Wake runs there); only the event queue is
// shared with Wake, under its own mutex.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "platform/windows.h"
#include "platform/backends/headless/headless.h"
#include "platform/user_internal.h"

namespace Windows::Headless {
namespace {

using Backend::TEvent;
using Backend::TEventKind;
using Backend::TShowState;

// The display's record of one top-level window. THeadlessWindow keeps only a handle and looks its
// record up on each call, so once the record is gone, calls such as Show, SetBounds and Present do
// nothing. Requests and injected input change records and queue events, which the loop takes out
// with PollEvent; presented pixels go the other way, into Pixels, where ReadPixel and Snapshot
// find them.
struct TDisplayWindow {
    HWND Handle = 0;
    bool Visible = false, Borderless = false, Popup = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    // Width and height sit in right and bottom, so this is not a rectangle in the usual sense:
    // 100, 50, 300, 200 means 300 wide, not 200.
    RECT Restore{0, 0, 0, 0};  // left, top, width, height before maximizing
    TShowState State = TShowState::Normal;
    std::string Title;
    // Size of the last presented buffer. It can differ from Width and Height between a Configure
    // and the next Present.
    int PixelWidth = 0, PixelHeight = 0;
    std::vector<uint32_t> Pixels;  // what was presented, 0x00RRGGBB
    // Counts every present, also those made while the window is hidden or minimized, which
    // FramesShown leaves out.
    size_t PresentCount = 0;
    unsigned FramesShown = 0;  // presents while shown and not minimized
    int IconWidth = 0, IconHeight = 0;
    std::vector<uint32_t> Icon;
};

class THeadlessBackend;

// A window and its presenter, which keeps what is presented in the window's record.
class THeadlessWindow : public Backend::IWindow, public Backend::IPresenter {
public:
    THeadlessWindow(THeadlessBackend& ABackend, HWND AHandle) : FBackend(ABackend), FHandle(AHandle) {}
    // Drops the record through FBackend, a plain reference, so the backend must still exist when
    // the window goes.
    ~THeadlessWindow() override;
    Backend::IPresenter& Presenter() override { return *this; }
    void Show() override;
    void Hide() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetTitle(const std::string& ATitle) override;
    void SetBorderless(bool AValue) override;
    void SetShowState(TShowState AState) override;
    void SetIcon(int AWidth, int AHeight, const std::vector<uint32_t>& AArgb) override;
    void Raise() override;
    void Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) override;
    unsigned FramesShown() const override;

private:
    THeadlessBackend& FBackend;
    HWND FHandle;
};

// The display, which is also its own event source and screen.
class THeadlessBackend : public Backend::IBackend, public Backend::IEventSource, public Backend::IScreen {
public:
    std::string Name() const override { return "headless"; }
    Backend::IEventSource& Events() override { return *this; }
    Backend::IScreen& Screen() override { return *this; }

    // Makes the record with Visible false and queues no event: neither a Configure nor a focus
    // change follows until Show or another request. The handle goes on top of the stack even while
    // hidden, since TopmostAt and FocusTopmost skip hidden windows themselves.
    std::unique_ptr<Backend::IWindow> CreateTopLevel(const Backend::TTopLevelParams& P) override {
        auto W = std::make_unique<TDisplayWindow>();
        W->Handle = P.Window;
        W->Left = P.Left;
        W->Top = P.Top;
        W->Width = P.Width;
        W->Height = P.Height;
        W->Borderless = P.Borderless;
        W->Popup = P.Popup;
        W->Title = P.Title;
        FStack.push_back(P.Window);
        FWindows[P.Window] = std::move(W);
        return std::make_unique<THeadlessWindow>(*this, P.Window);
    }

    // Never blocks: false means the queue is empty at this moment. Events come out in the order
    // they were queued.
    bool PollEvent(TEvent& AEvent) override {
        std::lock_guard Lock(FMutex);
        if (FEvents.empty()) return false;
        AEvent = std::move(FEvents.front());
        FEvents.pop_front();
        return true;
    }

    void WaitEvents(int ATimeoutMs) override {
        std::unique_lock Lock(FMutex);
        // FWoken makes a Wake count that comes just before the wait starts; a bare notify would be
        // lost then. Testing both conditions also covers spurious wake-ups.
        auto Ready = [&] { return !FEvents.empty() || FWoken; };
        // A negative timeout waits without limit, and 0 only looks at the queue.
        if (ATimeoutMs < 0)
            FCondition.wait(Lock, Ready);
        else
            FCondition.wait_for(Lock, std::chrono::milliseconds(ATimeoutMs), Ready);
        // One wait uses up all Wake calls made so far. It is cleared under the lock, so a Wake
        // from another thread falls either wholly before or wholly after this.
        FWoken = false;
    }

    void Wake() override {
        {
            std::lock_guard Lock(FMutex);
            FWoken = true;
        }
        // Notified after the lock is released, so the waiting thread does not wake up only to
        // block on the mutex.
        FCondition.notify_all();
    }

    std::optional<POINT> CursorPos() override { return FPointer; }
    // A fixed screen with nothing reserved at its edges. ChangeState gives a maximized window
    // exactly these bounds.
    std::optional<RECT> WorkArea() override { return RECT{0, 0, 1024, 768}; }
    // A grab takes the pointer from whatever window it was over, as an X server's does.
    bool GrabInput(HWND AWindow) override {
        // Set whether or not a record exists for the handle; PointerTarget and KeyEvent check for
        // one before they send anything to the grab.
        FGrab = AWindow;
        Retarget(AWindow);
        return true;
    }
    void UngrabInput() override {
        // Cleared before PointerTarget is asked, which would otherwise go on answering with the
        // grabbing window.
        FGrab = 0;
        HWND Now = PointerTarget();
        if (Now != FPointerWindow) {
            Retarget(Now);
            // The window that gets the pointer back is told where it is at once, rather than at
            // the next real movement. If the target did not change, nothing is queued.
            if (Now) Queue(PointerEvent(TEventKind::MouseMove, Now));
        }
    }

    // ---- called by the windows ----

    TDisplayWindow* Window(HWND AHandle) {
        auto It = FWindows.find(AHandle);
        return It == FWindows.end() ? nullptr : It->second.get();
    }

    // Removes every reference to the handle along with the record. Calling it again for the same
    // handle does no harm, which matters because DestroyFromOutside forgets a window whose
    // THeadlessWindow later calls this from its destructor.
    void Forget(HWND AHandle) {
        FWindows.erase(AHandle);
        FStack.erase(std::remove(FStack.begin(), FStack.end(), AHandle), FStack.end());
        if (FPointerWindow == AHandle) FPointerWindow = 0;
        if (FPressWindow == AHandle) FPressWindow = 0;
        if (FGrab == AHandle) FGrab = 0;
        if (FFocus == AHandle) {
            // Zeroed first so that SetFocusTo sends no focus loss to a window that no longer
            // exists; only the next window hears that it gained the focus.
            FFocus = 0;
            FocusTopmost();
        }
    }

    // Taking the handle out before adding it keeps it in the stack once. No event is queued and
    // the focus stays where it is.
    void Raise(HWND AHandle) {
        FStack.erase(std::remove(FStack.begin(), FStack.end(), AHandle), FStack.end());
        FStack.push_back(AHandle);
    }

    void Shown(TDisplayWindow& W) {
        W.Visible = true;
        Raise(W.Handle);
        // A popup comes to the top but leaves the focus with its owner's window or whichever
        // window had it.
        if (!W.Popup) SetFocusTo(W.Handle);
    }

    void Hidden(TDisplayWindow& W) {
        // Cleared before FocusTopmost runs, so the window being hidden cannot be picked again.
        W.Visible = false;
        if (FPointerWindow == W.Handle) {
            // Only the leave is sent here. A window that is uncovered under the pointer hears
            // nothing until the pointer's target is next worked out, for example by MoveMouse.
            Queue(PointerEvent(TEventKind::PointerLeave, W.Handle));
            FPointerWindow = 0;
        }
        // FFocus still names this window here, so it does get its focus loss event, unlike in
        // Forget.
        if (FFocus == W.Handle) FocusTopmost();
    }

    // Both the program's SetBounds and the user's RequestBounds end here, and both are answered
    // with an event even if nothing changed. Pixels are left alone until the next Present.
    void Configure(TDisplayWindow& W, int ALeft, int ATop, int AWidth, int AHeight) {
        W.Left = ALeft;
        W.Top = ATop;
        // A negative size becomes 0, and the event reports the size kept, not the one asked for:
        // -5 by 40 is reported as 0 by 40.
        W.Width = std::max(AWidth, 0);
        W.Height = std::max(AHeight, 0);
        TEvent E = Event(TEventKind::Configure, W.Handle);
        E.Left = W.Left;
        E.Top = W.Top;
        E.Width = W.Width;
        E.Height = W.Height;
        Queue(std::move(E));
    }

    // What a window manager does when asked to (or when the user) minimize, maximize or restore.
    void ChangeState(TDisplayWindow& W, TShowState AState) {
        if (W.State == AState) return;
        TShowState Old = W.State;
        // The bounds must be saved before Configure overwrites them. A window at 100, 50 sized 300
        // by 200 is stored as {100, 50, 300, 200}, then configured to 0, 0, 1024, 768; going
        // straight back to Normal configures it to the stored values.
        if (AState == TShowState::Maximized && Old == TShowState::Normal)
            W.Restore = RECT{W.Left, W.Top, W.Width, W.Height};
        W.State = AState;
        // The state is queued ahead of the bounds, so whoever reads the events knows of the
        // maximizing or restoring before the Configure arrives.
        TEvent E = Event(TEventKind::ShowState, W.Handle);
        E.State = AState;
        Queue(std::move(E));
        if (AState == TShowState::Maximized) {
            RECT A = *WorkArea();
            Configure(W, A.left, A.top, A.right - A.left, A.bottom - A.top);
        } else if (AState == TShowState::Normal && Old == TShowState::Maximized) {
            Configure(W, W.Restore.left, W.Restore.top, W.Restore.right, W.Restore.bottom);
        }
        // State is already Minimized here, so FocusTopmost passes over this window.
        if (AState == TShowState::Minimized && FFocus == W.Handle) FocusTopmost();
    }

    // The loss is queued before the gain, and a window that already has the focus gets no event.
    // With 0 only the loss is sent, which leaves no window of the program focused.
    void SetFocusTo(HWND AHandle) {
        if (FFocus == AHandle) return;
        if (FFocus) {
            TEvent E = Event(TEventKind::Focus, FFocus);
            E.Pressed = false;
            Queue(std::move(E));
        }
        FFocus = AHandle;
        if (AHandle) {
            TEvent E = Event(TEventKind::Focus, AHandle);
            E.Pressed = true;
            Queue(std::move(E));
        }
    }

    // Walks the stack from the top for a visible, managed window that is not minimized. The
    // present holder is excluded, and if no other qualifies the focus goes to 0.
    void FocusTopmost() {
        HWND Next = 0;
        for (auto It = FStack.rbegin(); It != FStack.rend(); ++It) {
            TDisplayWindow* W = Window(*It);
            if (W && W->Visible && !W->Popup && W->State != TShowState::Minimized && *It != FFocus) {
                Next = *It;
                break;
            }
        }
        SetFocusTo(Next);
    }

    // ---- input ----

    HWND TopmostAt(int X, int Y) {
        for (auto It = FStack.rbegin(); It != FStack.rend(); ++It) {
            TDisplayWindow* W = Window(*It);
            // Right and bottom edges are outside: a window at Left 100 with Width 50 is hit from X
            // 100 to 149. Windows that touch never both claim a pixel, and one of zero size is
            // never hit.
            if (W && W->Visible && W->State != TShowState::Minimized && X >= W->Left && Y >= W->Top &&
                X < W->Left + W->Width && Y < W->Top + W->Height)
                return *It;
        }
        return 0;
    }

    // Where pointer events go: the grab, else the window a button went down on, else the one under the pointer.
    HWND PointerTarget() {
        if (FGrab && Window(FGrab)) return FGrab;
        // A button pressed where there was no window leaves FPressWindow at 0, so the pointer is
        // then looked up by position as usual.
        if (FButtons && FPressWindow) return FPressWindow;
        return TopmostAt(FPointer.x, FPointer.y);
    }

    // The pointer is over a different window: the old one hears it left.
    void Retarget(HWND ATarget) {
        if (ATarget == FPointerWindow) return;
        if (FPointerWindow && Window(FPointerWindow)) Queue(PointerEvent(TEventKind::PointerLeave, FPointerWindow));
        FPointerWindow = ATarget;
    }

    void MoveMouse(int X, int Y) {
        // Stored first, because PointerTarget and the coordinates in the events below read it. The
        // leave sent to the old window therefore carries the new position.
        FPointer = POINT{X, Y};
        HWND Target = PointerTarget();
        Retarget(Target);
        if (Target) Queue(PointerEvent(TEventKind::MouseMove, Target));
    }

    void Leave() {
        FPointer = POINT{-100000, -100000};
        // A held button or a grab keeps its window as the target even with the pointer gone, so no
        // leave is sent yet.
        if (!FGrab && !FButtons) Retarget(0);
    }

    void Button(int AButton, bool APressed) {
        unsigned Bit = 1u << (AButton - 1);
        // Drops unknown buttons and repeats: a second press of a held button, or a release of one
        // that is up, queues nothing. Button 3 uses bit value 4.
        if (AButton < 1 || AButton > 3 || bool(FButtons & Bit) == APressed) return;
        // Worked out before FButtons changes. On the last release this still gives the window that
        // was pressed, even if the pointer is now over another one.
        HWND Target = PointerTarget();
        if (APressed) {
            // Only the first button down picks the window. A second button pressed during a drag
            // keeps the first one's target.
            if (!FButtons) FPressWindow = Target;
            FButtons |= Bit;
            TDisplayWindow* W = Window(Target);
            // The window is raised and focused before the press is queued, so it learns of its
            // focus before the click. Popups and presses during a grab change neither.
            if (W && !W->Popup && !FGrab) {
                Raise(Target);
                SetFocusTo(Target);
            }
        } else {
            FButtons &= ~Bit;
        }
        if (Target) {
            TEvent E = PointerEvent(APressed ? TEventKind::ButtonPress : TEventKind::ButtonRelease, Target);
            E.Button = AButton;
            Queue(std::move(E));
        }
        if (!APressed && !FButtons) {
            // The implicit grab ends: the window now under the pointer hears of it.
            FPressWindow = 0;
            HWND Now = PointerTarget();
            if (Now != FPointerWindow) {
                Retarget(Now);
                if (Now) Queue(PointerEvent(TEventKind::MouseMove, Now));
            }
        }
    }

    void KeyEvent(unsigned AKey, uint32_t AChar, bool APressed) {
        unsigned Bit = 0;
        switch (AKey) {
            case VK_SHIFT:
            case VK_LSHIFT:
            case VK_RSHIFT: Bit = Backend::ModShift; break;
            case VK_CONTROL:
            case VK_LCONTROL:
            case VK_RCONTROL: Bit = Backend::ModControl; break;
            case VK_MENU:
            case VK_LMENU:
            case VK_RMENU: Bit = Backend::ModAlt; break;
            default: break;
        }
        // A grab takes keys away from the focused window. With no grab and no focus the key is
        // dropped, but the modifiers below are still kept up to date.
        HWND Target = FGrab && Window(FGrab) ? FGrab : FFocus;
        if (Target) {
            TEvent E = Event(TEventKind::Key, Target);
            E.Pressed = APressed;
            E.VirtualKey = AKey;
            // A character belongs to the press alone; the release carries 0.
            E.Char = APressed ? AChar : 0;
            Queue(std::move(E));
        }
        // Changed after the event is made, so a Shift press does not yet carry ModShift, while its
        // release still does. Other keys leave Bit at 0 and change nothing.
        if (APressed)
            FModifiers |= Bit;
        else
            FModifiers &= ~Bit;
    }

    TEvent Event(TEventKind AKind, HWND AWindow) {
        TEvent E;
        E.Kind = AKind;
        E.Window = AWindow;
        // Time and modifiers are fixed when the event is made, not when it is read: a later
        // AdvanceClock does not alter events already queued.
        E.TimeMs = FClock;
        E.Modifiers = FModifiers;
        return E;
    }

    TEvent PointerEvent(TEventKind AKind, HWND AWindow) {
        TEvent E = Event(AKind, AWindow);
        TDisplayWindow* W = Window(AWindow);
        E.ScreenX = FPointer.x;
        E.ScreenY = FPointer.y;
        // With the window at 100, 50 and the pointer at 130, 70 this gives 30, 20. These count
        // from the outer corner, not the client area. Without a record the screen position is used
        // as it is.
        E.X = FPointer.x - (W ? W->Left : 0);
        E.Y = FPointer.y - (W ? W->Top : 0);
        return E;
    }

    // The one way into the queue. It takes FMutex itself, so it must not be called with that mutex
    // held.
    void Queue(TEvent AEvent) {
        {
            std::lock_guard Lock(FMutex);
            FEvents.push_back(std::move(AEvent));
        }
        FCondition.notify_all();
    }

    uint64_t FClock = 1000000;
    // Each record has its own allocation, so a pointer from Window stays good while others are
    // added or removed, until Forget erases that record.
    std::map<HWND, std::unique_ptr<TDisplayWindow>> FWindows;
    std::vector<HWND> FStack;  // bottom to top

private:
    // Guards FEvents and FWoken only. The fields below and the public ones above have no lock and
    // rely on the main thread rule.
    std::mutex FMutex;
    std::condition_variable FCondition;
    std::deque<TEvent> FEvents;
    bool FWoken = false;

    // Far off the screen, so no window in an ordinary place is hit until the pointer is first
    // moved.
    POINT FPointer{-100000, -100000};
    // FPointerWindow is the window that will be owed a PointerLeave; it can differ from the one
    // lying under the pointer during a grab or a drag. 0 means none in all four.
    HWND FPointerWindow = 0, FPressWindow = 0, FGrab = 0, FFocus = 0;
    unsigned FButtons = 0, FModifiers = 0;

public:
    HWND Focus() const { return FFocus; }
};

THeadlessWindow::~THeadlessWindow() { FBackend.Forget(FHandle); }

void THeadlessWindow::Show() {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) FBackend.Shown(*W);
}

void THeadlessWindow::Hide() {
    // A window that is already hidden is skipped, so hiding twice sends no second leave or focus
    // change.
    if (TDisplayWindow* W = FBackend.Window(FHandle); W && W->Visible) FBackend.Hidden(*W);
}

void THeadlessWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) FBackend.Configure(*W, ALeft, ATop, AWidth, AHeight);
}

void THeadlessWindow::SetTitle(const std::string& ATitle) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) W->Title = ATitle;
}

void THeadlessWindow::SetBorderless(bool AValue) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) W->Borderless = AValue;
}

void THeadlessWindow::SetShowState(TShowState AState) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) FBackend.ChangeState(*W, AState);
}

void THeadlessWindow::SetIcon(int AWidth, int AHeight, const std::vector<uint32_t>& AArgb) {
    if (TDisplayWindow* W = FBackend.Window(FHandle)) {
        W->IconWidth = AWidth;
        W->IconHeight = AHeight;
        W->Icon = AArgb;
    }
}

void THeadlessWindow::Raise() { FBackend.Raise(FHandle); }

void THeadlessWindow::Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) {
    TDisplayWindow* W = FBackend.Window(FHandle);
    if (!W) return;
    // A new buffer size throws the old picture away. Only the dirty rectangles are filled in
    // afterwards, so anything a caller leaves out of ADirty on that present reads as black.
    if (W->PixelWidth != ABuffer.Width || W->PixelHeight != ABuffer.Height) {
        W->PixelWidth = ABuffer.Width;
        W->PixelHeight = ABuffer.Height;
        W->Pixels.assign(size_t(ABuffer.Width) * size_t(ABuffer.Height), 0);
    }
    for (const RECT& D : ADirty) {
        // Clips to the buffer. For a 40 by 30 buffer the rectangle {-5, 10, 50, 20} becomes
        // columns 0 to 39 of rows 10 to 19, 160 bytes a row.
        int L = std::max<int>(D.left, 0), T = std::max<int>(D.top, 0);
        int R = std::min<int>(D.right, ABuffer.Width), B = std::min<int>(D.bottom, ABuffer.Height);
        // An empty or inverted width must skip the copy: R - L would be negative and turn into a
        // huge size_t. An inverted height simply runs no rows.
        for (int Y = T; Y < B; ++Y)
            if (L < R)
                std::memcpy(&W->Pixels[size_t(Y) * size_t(W->PixelWidth) + size_t(L)],
                            ABuffer.Bits + size_t(Y) * ABuffer.Stride + size_t(L) * 4, size_t(R - L) * 4);
    }
    ++W->PresentCount;
    if (W->Visible && W->State != TShowState::Minimized) ++W->FramesShown;
}

unsigned THeadlessWindow::FramesShown() const {
    const TDisplayWindow* W = FBackend.Window(FHandle);
    return W ? W->FramesShown : 0;
}

// Null both with no backend and with one of another kind. The free functions below rest on this to
// do nothing when the headless display is not in use.
THeadlessBackend* Current() { return dynamic_cast<THeadlessBackend*>(Windows::CurrentBackend()); }

TDisplayWindow* DisplayWindow(HWND AWindow) {
    THeadlessBackend* B = Current();
    return B ? B->Window(AWindow) : nullptr;
}

}  // namespace

std::unique_ptr<Backend::IBackend> CreateBackend() { return std::make_unique<THeadlessBackend>(); }

void Install() { Windows::SetBackend(CreateBackend()); }

bool Active() { return Current() != nullptr; }

// The chooser answers through the window layer's popup menu observer, which
// SetBackend and ShutdownWindowLayer remove with the backend.
void SetMenuChooser(TMenuChooser AChooser) {
    // Without a headless backend the observer is left as it is, so another backend's menus are not
    // affected.
    if (!Active()) return;
    // Stays empty when AChooser is empty, so passing an empty chooser removes the one set before.
    User::TPopupMenuObserver Observer;
    if (AChooser)
        Observer = [Chooser = std::move(AChooser)](HMENU AMenu, HWND APopup, POINT ATopLeft) -> std::optional<UINT> {
            const UINT Choice = Chooser(TMenuRequest{AMenu, APopup, ATopLeft.x, ATopLeft.y});
            // No value tells the observer's caller that nothing was chosen, and the menu stays
            // open to input. 0 is a real answer and is passed on.
            if (Choice == MenuInteractive) return std::nullopt;
            return Choice;
        };
    User::State().PopupMenuObserver = std::move(Observer);
}

void MoveMouse(int AScreenX, int AScreenY) {
    if (THeadlessBackend* B = Current()) B->MoveMouse(AScreenX, AScreenY);
}

void MoveMouseTo(HWND AWindow, int X, int Y) {
    POINT P{X, Y};
    // Converts P in place. If the conversion fails the pointer does not move.
    if (ClientToScreen(AWindow, &P)) MoveMouse(P.x, P.y);
}

void LeavePointer() {
    if (THeadlessBackend* B = Current()) B->Leave();
}

void Press(int AButton) {
    if (THeadlessBackend* B = Current()) B->Button(AButton, true);
}

void Release(int AButton) {
    if (THeadlessBackend* B = Current()) B->Button(AButton, false);
}

void Click(int AButton) {
    Press(AButton);
    Release(AButton);
}

void KeyDown(unsigned AVirtualKey, uint32_t AChar) {
    if (THeadlessBackend* B = Current()) B->KeyEvent(AVirtualKey, AChar, true);
}

void KeyUp(unsigned AVirtualKey) {
    if (THeadlessBackend* B = Current()) B->KeyEvent(AVirtualKey, 0, false);
}

void Key(unsigned AVirtualKey, uint32_t AChar) {
    KeyDown(AVirtualKey, AChar);
    KeyUp(AVirtualKey);
}

void RequestClose(HWND ATopLevel) {
    THeadlessBackend* B = Current();
    // Only the request is queued. The record stays until the program itself destroys the window.
    if (B && B->Window(ATopLevel)) B->Queue(B->Event(TEventKind::CloseRequest, ATopLevel));
}

void RequestShowState(HWND ATopLevel, TShowState AState) {
    THeadlessBackend* B = Current();
    // Takes the same path as the program's own SetShowState, so asking for the state the window
    // already has queues nothing.
    if (TDisplayWindow* W = B ? B->Window(ATopLevel) : nullptr) B->ChangeState(*W, AState);
}

void RequestBounds(HWND ATopLevel, int ALeft, int ATop, int AWidth, int AHeight) {
    THeadlessBackend* B = Current();
    if (TDisplayWindow* W = B ? B->Window(ATopLevel) : nullptr) B->Configure(*W, ALeft, ATop, AWidth, AHeight);
}

void RequestExpose(HWND ATopLevel, const RECT& ARect) {
    THeadlessBackend* B = Current();
    if (!B || !B->Window(ATopLevel)) return;
    // The event holds a position and a size, not two corners: {10, 20, 60, 50} is sent as 10, 20,
    // 50, 30. The rectangle is not clipped to the window.
    TEvent E = B->Event(TEventKind::Expose, ATopLevel);
    E.Left = ARect.left;
    E.Top = ARect.top;
    E.Width = ARect.right - ARect.left;
    E.Height = ARect.bottom - ARect.top;
    B->Queue(std::move(E));
}

void DestroyFromOutside(HWND ATopLevel) {
    THeadlessBackend* B = Current();
    if (!B || !B->Window(ATopLevel)) return;
    // Forgotten before the event is queued, so the window cannot be reached even before the loop
    // runs. If it had the focus, the next window's focus event comes ahead of Destroyed.
    B->Forget(ATopLevel);
    B->Queue(B->Event(TEventKind::Destroyed, ATopLevel));
}

void LoseDisplay(const std::string& AMessage) {
    THeadlessBackend* B = Current();
    if (!B) return;
    // Window is 0 because this concerns the whole display.
    TEvent E = B->Event(TEventKind::DisplayLost, 0);
    E.Message = AMessage;
    B->Queue(std::move(E));
}

uint64_t Clock() {
    THeadlessBackend* B = Current();
    return B ? B->FClock : 0;
}

void AdvanceClock(uint64_t AMilliseconds) {
    if (THeadlessBackend* B = Current()) B->FClock += AMilliseconds;
}

TWindowInfo WindowInfo(HWND ATopLevel) {
    TWindowInfo I;
    TDisplayWindow* W = DisplayWindow(ATopLevel);
    if (!W) return I;
    I.Exists = true;
    I.Visible = W->Visible;
    // Current cannot be null here, since DisplayWindow found a record through it.
    I.Focused = Current()->Focus() == ATopLevel;
    I.Borderless = W->Borderless;
    I.Popup = W->Popup;
    I.Left = W->Left;
    I.Top = W->Top;
    I.Width = W->Width;
    I.Height = W->Height;
    I.State = W->State;
    I.Title = W->Title;
    I.PresentCount = W->PresentCount;
    I.IconWidth = W->IconWidth;
    I.IconHeight = W->IconHeight;
    I.Icon = W->Icon;
    return I;
}

std::vector<HWND> Stacking() {
    THeadlessBackend* B = Current();
    return B ? B->FStack : std::vector<HWND>();
}

COLORREF ReadPixel(HWND ATopLevel, int X, int Y) {
    TDisplayWindow* W = DisplayWindow(ATopLevel);
    // Judged by the window's present bounds, not by the buffer. If a window grew from 200 to 300
    // wide and has not presented since, X 250 gives 0 and X 300 gives CLR_INVALID.
    if (!W || X < 0 || Y < 0 || X >= W->Width || Y >= W->Height) return CLR_INVALID;
    if (X >= W->PixelWidth || Y >= W->PixelHeight) return 0;
    uint32_t P = W->Pixels[size_t(Y) * size_t(W->PixelWidth) + size_t(X)];
    // Swaps red and blue: the stored 0x00112233 comes back as 0x00332211.
    return RGB(BYTE(P >> 16), BYTE(P >> 8), BYTE(P));
}

// Copies the picture at the size of the presented buffer, which may not be the window's present
// size. It is 0 by 0 before the first present, so check the size before calling At.
TSnapshot Snapshot(HWND ATopLevel) {
    TSnapshot S;
    TDisplayWindow* W = DisplayWindow(ATopLevel);
    if (!W) return S;
    S.Width = W->PixelWidth;
    S.Height = W->PixelHeight;
    S.Pixels = W->Pixels;
    return S;
}

bool PumpUntil(const std::function<bool()>& APredicate, int ATimeoutMs) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    for (;;) {
        // Messages are handled and the predicate tested before the deadline is looked at, so even
        // a timeout of 0 gives it one try.
        ProcessMessages();
        if (APredicate()) return true;
        auto Now = std::chrono::steady_clock::now();
        if (Now >= Deadline) return false;
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now).count();
        // Waits at most 50 ms at a time, because another thread can make the predicate true
        // without waking the loop. The cap bounds how late that is noticed.
        WaitMessageTimeout(DWORD(std::min<int64_t>(Left, 50)));
    }
}

}  // namespace Windows::Headless
