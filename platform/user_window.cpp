// The window tree: creating and destroying windows, parents and z-order,
// handler calls, and the tree queries every other part of the layer uses.
#include <algorithm>

#include "platform/user_internal.h"

namespace Windows::User {

// The local static is built on the first call, and the language runs that construction once even
// if several threads arrive together.
TState& State() {
    // Never destroyed: worker threads and dirty callbacks may still reach it while the program exits.
    static TState* Instance = new TState;
    return *Instance;
}

// A miss records ERROR_INVALID_HANDLE, so callers need only return their own failure value. Where
// a missing window is an ordinary answer, as in InSubtree and IsChild, the table is asked directly
// and the last error stays as it was.
PWindow Find(HWND AWindow) {
    PWindow W = State().Windows.Find(AWindow);
    if (!W) SetLastError(ERROR_INVALID_HANDLE);
    return W;
}

TWindow* Root(TWindow* AWindow) {
    while (AWindow->Parent) AWindow = AWindow->Parent;
    return AWindow;
}

// A child of a message-only window does not carry the flag itself, so the root has to be asked.
bool OnDisplay(TWindow* AWindow) { return !Root(AWindow)->MessageOnly; }

// Message-only windows have no parent either and also sit in State().Roots, so a null Parent alone
// does not make a window top-level.
bool IsTopLevel(const TWindow* AWindow) { return !AWindow->Parent && !AWindow->MessageOnly; }

// Visible is each window's own flag; one hidden ancestor is enough to hide everything below it.
bool ShownInTree(TWindow* AWindow) {
    if (!OnDisplay(AWindow)) return false;
    for (TWindow* W = AWindow; W; W = W->Parent)
        if (!W->Visible) return false;
    return true;
}

// One disabled ancestor disables the whole branch, whereas IsWindowEnabled reports only the
// window's own flag.
bool EnabledInTree(TWindow* AWindow) {
    for (TWindow* W = AWindow; W; W = W->Parent)
        if (!W->Enabled) return false;
    return true;
}

// Climbs from the handle towards the root instead of searching downwards. ARoot counts as part of
// its own subtree, and a null or dead handle gives false.
bool InSubtree(TWindow* ARoot, HWND AWindow) {
    if (!AWindow) return false;
    PWindow W = State().Windows.Find(AWindow);
    for (TWindow* P = W.get(); P; P = P->Parent)
        if (P == ARoot) return true;
    return false;
}

// The loop stops at the root without adding its position. A button at (10, 20) in a panel at (5,
// 5) in a form at (100, 100) gives (15, 25), and ScreenOrigin then adds the form's position for
// (115, 125).
POINT OffsetInRoot(TWindow* AWindow) {
    POINT P{0, 0};
    for (TWindow* W = AWindow; W->Parent; W = W->Parent) {
        P.x += W->X;
        P.y += W->Y;
    }
    return P;
}

POINT ScreenOrigin(TWindow* AWindow) {
    POINT P = OffsetInRoot(AWindow);
    TWindow* R = Root(AWindow);
    return POINT{P.x + R->X, P.y + R->Y};
}

// Calls the handler directly on the current thread. The lock covers only the lookup, so the
// handler may freely call back into the window functions. The copied shared_ptr keeps the callable
// alive even if the handler destroys its own window, which resets W->Handler.
LRESULT Deliver(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    std::shared_ptr<TWndMethod> Handler;
    {
        TTreeLock Lock = LockTree();
        PWindow W = Find(AWindow);
        if (!W || !W->Alive) return 0;
        Handler = W->Handler;
    }
    Messages::TMessage M{AMsg, AWParam, ALParam, 0};
    (*Handler)(M);
    return M.Result;
}

WPARAM SizeType(const TWindow* AWindow) {
    switch (AWindow->ShowState) {
        case Backend::TShowState::Minimized: return SIZE_MINIMIZED;
        case Backend::TShowState::Maximized: return SIZE_MAXIMIZED;
        default: return SIZE_RESTORED;
    }
}

// Changes the fields under the lock, then tells the display and the handler without it.
// ANotifyBackend is false when the display must not be given the bounds. AForceSize sends WM_SIZE
// even if the extent stays the same, because that message also carries the show state.
void ApplyBounds(const PWindow& W, int X, int Y, int AWidth, int AHeight, bool ANotifyBackend, bool AForceSize) {
    // Converted before the comparison, so Moved and Sized are judged on the values that will
    // really be stored.
    X = WindowCoordinate(X);
    Y = WindowCoordinate(Y);
    AWidth = WindowExtent(AWidth);
    AHeight = WindowExtent(AHeight);
    bool Moved, Sized;
    {
        TTreeLock Lock = LockTree();
        if (!W->Alive) return;
        Moved = X != W->X || Y != W->Y;
        Sized = AWidth != W->Width || AHeight != W->Height;
        if (!Moved && !Sized && !AForceSize) return;
        bool Child = W->Parent != nullptr;
        // Must run while the fields still hold the old bounds, to repaint what the child uncovers;
        // the InvalidateAll call below then marks its new place.
        if (Child && (Moved || Sized)) InvalidateUnder(W.get());
        W->X = X;
        W->Y = Y;
        W->Width = AWidth;
        W->Height = AHeight;
        if (Sized && W->Buffer) ResizeBuffer(W.get());
        if (Child && (Moved || Sized)) InvalidateAll(W.get());
        UpdateDCs(W.get());
    }
    // Limits that follow the size (a window that cannot be sized has its size
    // as both) reach the display before the size does, and again once the
    // window has taken it.
    if (Sized) SendSizeLimits(W);
    if (W->Native && ANotifyBackend && (Moved || Sized)) W->Native->SetBounds(X, Y, AWidth, AHeight);
    if (Moved) Deliver(W->Handle, WM_MOVE, 0, MAKELPARAM(X, Y));
    // The WM_MOVE handler may have destroyed the window, hence the second look at Alive.
    if ((Sized || AForceSize) && W->Alive) Deliver(W->Handle, WM_SIZE, SizeType(W.get()), MAKELPARAM(AWidth, AHeight));
    if (Sized) SendSizeLimits(W);
    RefreshHover();
}

// AFromDisplay means the display itself reported the state: the current bounds are then kept and
// the state is not sent back. Children, message-only windows and an unchanged state are ignored.
void ApplyShowState(const PWindow& W, Backend::TShowState AState, bool AFromDisplay) {
    using Backend::TShowState;
    if (!W->Alive || !IsTopLevel(W.get()) || W->ShowState == AState) return;
    TShowState Old = W->ShowState;
    // This RECT holds left, top, width and height, not right and bottom. A work area from (0, 24)
    // to (1920, 1080) therefore becomes {0, 24, 1920, 1056}, and ApplyBounds gets the last two as
    // the extent.
    RECT Target{W->X, W->Y, W->Width, W->Height};
    if (AState == TShowState::Maximized) {
        // Saved only when coming from Normal. On the way from Maximized through Minimized back to
        // Maximized, the current bounds are still the maximized ones and would overwrite the size
        // to return to.
        if (Old == TShowState::Normal) W->RestoreBounds = Target;
        if (!AFromDisplay) {
            RECT Work = WorkArea();
            Target = RECT{Work.left, Work.top, Work.right - Work.left, Work.bottom - Work.top};
        }
    } else if (AState == TShowState::Normal && Old == TShowState::Maximized && !AFromDisplay) {
        Target = W->RestoreBounds;
    }
    // Set before ApplyBounds, since SizeType reads it for the WM_SIZE sent from there.
    W->ShowState = AState;
    // The display gets the state, not the bounds: a window manager places
    // maximized and restored windows itself and tells us with Configure.
    if (!AFromDisplay && W->Native) W->Native->SetShowState(AState);
    // The size is forced because minimizing leaves Target equal to the current bounds, and the
    // handler must still hear of the new state.
    ApplyBounds(W, Target.left, Target.top, Target.right, Target.bottom, false, true);
}

namespace {

// What the display needs to stand a window of its own for a top-level one.
// Tells the native window its opacity and colour key (SetLayeredWindowAttributes).
void SendLayeredAttributes(TWindow& W) {
    W.Native->SetOpacity(W.Alpha);
    W.Native->SetColorKey(W.HasColorKey ? std::optional<uint32_t>(KeyPixel(W.ColorKey)) : std::nullopt);
}

Backend::TTopLevelParams TopLevelParams(const TWindow& W) {
    Backend::TTopLevelParams P;
    P.Window = W.Handle;
    P.Left = W.X;
    P.Top = W.Y;
    P.Width = W.Width;
    P.Height = W.Height;
    P.Popup = (W.Style & WS_POPUP) != 0;
    // SetWindowLongPtrA makes the same test when the style changes later; the two must stay in
    // step.
    P.Borderless = !(W.Style & (WS_CAPTION | WS_THICKFRAME));
    P.Layered = (W.ExStyle & WS_EX_LAYERED) != 0;
    P.Title = W.Text;
    return P;
}

// Call with the tree lock held and before Parent is changed, because Parent decides which list is
// searched. Afterwards the window is in neither list until the caller adds it again.
void Unlink(TWindow* W) {
    std::vector<TWindow*>& List = W->Parent ? W->Parent->Children : State().Roots;
    List.erase(std::remove(List.begin(), List.end(), W), List.end());
    W->Parent = nullptr;
}

bool SubtreeDestroying(TWindow* W) {
    if (W->Destroying) return true;
    for (TWindow* C : W->Children)
        if (SubtreeDestroying(C)) return true;
    return false;
}

// Destroying a window while something below it is half destroyed would pull
// the tree from under that destruction: such a request waits until the
// outermost DestroyWindow is done.
int DestroyDepth = 0;
// Handles rather than pointers, because a waiting window may be destroyed along with an ancestor,
// or be queued twice; its handle is checked again when its turn comes.
std::vector<HWND> DeferredDestroys;

// The whole subtree is marked before any handler runs, so a nested DestroyWindow on one of its
// members returns at once instead of starting a second destruction.
void MarkDestroying(TWindow* W) {
    W->Destroying = true;
    for (TWindow* C : W->Children) MarkDestroying(C);
}

void DestroyTree(const PWindow& W);

// Looks up the first child afresh in each round, because handlers may change the list in between.
// The loop advances because DestroyTree unlinks the child it was given. The lock is released
// before that call, which runs handlers.
void DestroyChildren(const PWindow& W) {
    for (;;) {
        PWindow Child;
        {
            TTreeLock Lock = LockTree();
            if (W->Children.empty()) break;
            Child = State().Windows.Find(W->Children.front()->Handle);
            Child->Destroying = true;
        }
        DestroyTree(Child);
    }
}

// Each child before its parent; the handle stays valid through WM_NCDESTROY.
void DestroyTree(const PWindow& W) {
    DestroyChildren(W);
    Deliver(W->Handle, WM_DESTROY, 0, 0);
    // A handler may have created children while being destroyed: they go too.
    DestroyChildren(W);
    Deliver(W->Handle, WM_NCDESTROY, 0, 0);
    // Takes over the native window under the lock, so that it can be released below once the lock
    // is gone and the tree no longer knows the window.
    std::unique_ptr<Backend::IWindow> Native;
    {
        TTreeLock Lock = LockTree();
        ForgetSubtree(W.get());
        DropDCs(W.get());
        Unlink(W.get());
        W->Alive = false;
        // From here on the handle is unknown to Find. The caller's PWindow still keeps the object,
        // so its Handle can be read for the timers below.
        State().Windows.Erase(W->Handle);
        Native = std::move(W->Native);
        W->Buffer.reset();
        W->Handler.reset();
    }
    KillTimersOf(W->Handle);
    Native.reset();
}

}  // namespace

// Reads the last root again in each round, since the handlers run by DestroyWindow may add or
// remove roots. Message-only windows are in the same list and go too.
void DestroyAllWindows() {
    for (;;) {
        HWND H;
        {
            TTreeLock Lock = LockTree();
            if (State().Roots.empty()) return;
            H = State().Roots.back()->Handle;
        }
        if (!DestroyWindow(H)) {
            // A root that cannot be destroyed normally is unlinked so this ends.
            TTreeLock Lock = LockTree();
            // The lock was free in between, so the last root is compared again before it is
            // dropped.
            if (!State().Roots.empty() && State().Roots.back()->Handle == H) State().Roots.pop_back();
        }
    }
}

}  // namespace Windows::User

namespace Windows {

using namespace User;

// Builds the window in a fixed order: table entry, native window, place in the tree, then the
// creation messages. From the first message on, a handler may destroy the window, so Alive is
// tested between the steps. Calls from other threads are passed to the main thread.
HWND CreateWindowExA(const TCreateParams& AParams, TWndMethod AHandler) {
    if (!OnMainThread()) return Marshal([&] { return CreateWindowExA(AParams, AHandler); });
    ClaimMainThread();
    if (!AHandler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PWindow Parent;
    // HWND_MESSAGE is a marker and not a window, so it must not reach Find.
    bool MessageOnly = AParams.WndParent == HWND_MESSAGE;
    if (AParams.WndParent && !MessageOnly) {
        Parent = Find(AParams.WndParent);
        if (!Parent || Parent->Destroying) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    } else if (!MessageOnly && (AParams.Style & WS_CHILD)) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return 0;
    }
    auto W = std::make_shared<TWindow>();
    W->MessageOnly = MessageOnly;
    // Shown, minimized and maximized are kept in Visible and ShowState, not in Style. The
    // requested bits are read from AParams again once the creation messages are done.
    W->Style = AParams.Style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (Parent) W->Style |= WS_CHILD;
    W->ExStyle = AParams.ExStyle;
    W->X = WindowCoordinate(AParams.X);
    W->Y = WindowCoordinate(AParams.Y);
    W->Width = WindowExtent(AParams.Width);
    W->Height = WindowExtent(AParams.Height);
    W->Enabled = !(AParams.Style & WS_DISABLED);
    W->Text = AParams.Caption;
    W->Handler = std::make_shared<TWndMethod>(std::move(AHandler));
    HWND H = State().Windows.Insert(W);
    if (!H) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Needed before the native window is made, as TopLevelParams passes the handle on to it.
    W->Handle = H;
    if (!Parent && !MessageOnly) {
        try {
            W->Native = EnsureBackend().CreateTopLevel(TopLevelParams(*W));
            W->Buffer = NewBackBuffer(W->Width, W->Height);
        } catch (...) {
            // The window is not in the tree yet and no handler has run, so removing the table
            // entry is enough to undo the creation.
            State().Windows.Erase(H);
            throw;
        }
    }
    {
        // Child and root lists run from bottom to top, so adding at the end puts the new window
        // above its siblings.
        TTreeLock Lock = LockTree();
        W->Parent = Parent.get();
        (Parent ? Parent->Children : State().Roots).push_back(W.get());
    }
    try {
        TCreateWindowInfo Info{H, &AParams};
        Deliver(H, WM_NCCREATE, 0, LPARAM(&Info));
        // Only -1 from WM_CREATE cancels the creation. The window is already in the tree by then,
        // so it goes through the regular DestroyWindow.
        if (W->Alive && Deliver(H, WM_CREATE, 0, LPARAM(&Info)) == -1) {
            DestroyWindow(H);
            return 0;
        }
        if (!W->Alive) return 0;
        // The bounds were written straight into the fields, not through ApplyBounds, so the
        // handler learns its first size and position here.
        Deliver(H, WM_SIZE, SIZE_RESTORED, MAKELPARAM(W->Width, W->Height));
        if (W->Alive) Deliver(H, WM_MOVE, 0, MAKELPARAM(W->X, W->Y));
        if (W->Alive) SendSizeLimits(W);
        if (W->Alive && (AParams.Style & WS_VISIBLE)) {
            // If both bits are set, maximize wins. Without WS_VISIBLE neither is looked at.
            int Cmd = (AParams.Style & WS_MAXIMIZE) ? SW_MAXIMIZE : (AParams.Style & WS_MINIMIZE) ? SW_MINIMIZE : SW_SHOW;
            ShowWindow(H, Cmd);
        }
    } catch (...) {
        // An exception from a handler must not leave a half-created window in the tree.
        if (W->Alive) DestroyWindow(H);
        throw;
    }
    return W->Alive ? H : 0;
}

// TRUE may also mean that the destruction is already running or has been put off, so the handle
// can still be valid after the call.
BOOL DestroyWindow(HWND AWindow) {
    if (!OnMainThread()) return Marshal([&] { return DestroyWindow(AWindow); });
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    bool WasShown;
    {
        TTreeLock Lock = LockTree();
        if (W->Destroying) return TRUE;
        // For example, the WM_DESTROY handler of a grandchild asks to destroy its grandparent: the
        // grandparent is not marked, but the grandchild below it is, so the request is queued
        // until the grandchild's own DestroyWindow ends.
        if (SubtreeDestroying(W.get())) {
            DeferredDestroys.push_back(AWindow);
            return TRUE;
        }
        MarkDestroying(W.get());
        // Has to be read before Visible is cleared below; hiding the native window later depends
        // on it.
        WasShown = ShownInTree(W.get());
        // The area it leaves shows the parent again.
        if (WasShown && W->Parent) InvalidateUnder(W.get());
        W->Visible = false;
        UpdateDCs(W.get());
    }
    if (W->Native && WasShown) W->Native->Hide();
    // Focus, capture and the pointer leave the subtree before anything in it is destroyed.
    HWND LostFocus = 0;
    {
        TTreeLock Lock = LockTree();
        // The focus is cleared before WM_KILLFOCUS is sent, so the handler no longer finds it on a
        // window that is going away. The message itself goes out after the lock is released.
        if (InSubtree(W.get(), State().Focus)) {
            LostFocus = State().Focus;
            State().Focus = 0;
        }
    }
    if (LostFocus) Deliver(LostFocus, WM_KILLFOCUS, 0, 0);
    {
        TTreeLock Lock = LockTree();
        // DestroyTree repeats this for each window, since handlers that run in the meantime can
        // change that state again.
        ForgetSubtree(W.get());
    }
    ++DestroyDepth;
    try {
        DestroyTree(W);
    } catch (...) {
        // Without this the count would never return to 0 after an exception, and queued requests
        // would wait for good.
        --DestroyDepth;
        throw;
    }
    if (--DestroyDepth == 0) {
        while (!DeferredDestroys.empty()) {
            // Removed from the queue before it is destroyed: the nested DestroyWindow also gets
            // down to depth 0 and works through the same queue.
            HWND Next = DeferredDestroys.front();
            DeferredDestroys.erase(DeferredDestroys.begin());
            if (IsWindow(Next)) DestroyWindow(Next);
        }
    }
    RefreshHover();
    return TRUE;
}

// A plain probe that leaves the last error alone. It still answers TRUE inside the WM_DESTROY and
// WM_NCDESTROY handlers.
BOOL IsWindow(HWND AWindow) { return State().Windows.Contains(AWindow) ? TRUE : FALSE; }

// Parent is a raw pointer, so the lock is held until its handle has been read. A window without a
// parent gives 0 and sets no error.
HWND GetParent(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W || !W->Parent) return 0;
    return W->Parent->Handle;
}

HWND GetAncestor(HWND AWindow, UINT AFlags) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return 0;
    switch (AFlags) {
        case GA_PARENT: return W->Parent ? W->Parent->Handle : 0;
        case GA_ROOT:
        // Both flags give the end of the Parent chain; no separate owner is followed.
        case GA_ROOTOWNER: return Root(W.get())->Handle;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

BOOL IsChild(HWND AParent, HWND AChild) {
    TTreeLock Lock = LockTree();
    PWindow P = State().Windows.Find(AParent);
    PWindow C = State().Windows.Find(AChild);
    // The window itself is ruled out here because InSubtree would count it as inside.
    if (!P || !C || P == C) return FALSE;
    return InSubtree(P.get(), AChild) ? TRUE : FALSE;
}

// The list runs from bottom to top while the commands count from the top. With {A, B, C},
// GW_HWNDFIRST gives C, GW_HWNDNEXT of C gives B, and GW_HWNDPREV of C gives 0.
HWND GetWindow(HWND AWindow, UINT ACommand) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return 0;
    if (ACommand == GW_CHILD) return W->Children.empty() ? 0 : W->Children.back()->Handle;
    const std::vector<TWindow*>& List = W->Parent ? W->Parent->Children : State().Roots;
    auto It = std::find(List.begin(), List.end(), W.get());
    if (It == List.end()) return 0;
    switch (ACommand) {
        case GW_HWNDFIRST: return List.back()->Handle;
        case GW_HWNDLAST: return List.front()->Handle;
        case GW_HWNDNEXT: return It == List.begin() ? 0 : (*(It - 1))->Handle;
        case GW_HWNDPREV: return It + 1 == List.end() ? 0 : (*(It + 1))->Handle;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Moves a window between a parent, the top level (0) and the message-only roots (HWND_MESSAGE),
// adding or dropping the native window as needed. The result is the old parent, so 0 comes back
// both on failure and for a window that had none.
HWND SetParent(HWND AWindow, HWND ANewParent) {
    if (!OnMainThread()) return Marshal([&] { return SetParent(AWindow, ANewParent); });
    PWindow W = Find(AWindow);
    if (!W || W->Destroying) return 0;
    PWindow NewParent;
    bool ToMessage = ANewParent == HWND_MESSAGE;
    if (ANewParent && !ToMessage) {
        NewParent = Find(ANewParent);
        if (!NewParent) return 0;
        TTreeLock Lock = LockTree();
        // A window placed under itself or one of its descendants would close the Parent chain into
        // a ring, and Root would never end.
        if (InSubtree(W.get(), ANewParent) || NewParent->Destroying) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    HWND OldParent;
    bool WasTopLevel, WillBeTopLevel = !NewParent && !ToMessage;
    {
        TTreeLock Lock = LockTree();
        OldParent = W->Parent ? W->Parent->Handle : 0;
        WasTopLevel = IsTopLevel(W.get());
        // The old parent must repaint this area, which can only be worked out while the window is
        // still linked to it.
        if (W->Parent && ShownInTree(W.get())) InvalidateUnder(W.get());
    }
    std::unique_ptr<Backend::IWindow> OldNative;
    if (WillBeTopLevel && !WasTopLevel) {
        // Made before the tree is touched: if this throws, the window still sits under its old
        // parent.
        W->Native = EnsureBackend().CreateTopLevel(TopLevelParams(*W));
        W->SentMin = W->SentMax = SIZE{0, 0};  // a new native window has no limits yet
        // Alpha 255 without a colour key is the plain state, which needs no message.
        if (W->Alpha != 255 || W->HasColorKey) SendLayeredAttributes(*W);
        std::shared_ptr<TBackBuffer> Buffer = NewBackBuffer(W->Width, W->Height);
        TTreeLock Lock = LockTree();
        W->Buffer = std::move(Buffer);
    } else if (WasTopLevel && !WillBeTopLevel) {
        // Kept until the window has its new place, then released outside the lock.
        OldNative = std::move(W->Native);
    }
    {
        TTreeLock Lock = LockTree();
        Unlink(W.get());
        W->MessageOnly = ToMessage;
        W->Parent = NewParent.get();
        (NewParent ? NewParent->Children : State().Roots).push_back(W.get());
        if (NewParent)
            W->Style |= WS_CHILD;
        else
            W->Style &= ~WS_CHILD;
        if (!WillBeTopLevel) {
            W->Buffer.reset();
            // ApplyShowState ignores windows that are not top-level, so a minimized or maximized
            // state left here could not be undone while the window is a child.
            W->ShowState = Backend::TShowState::Normal;
        }
        UpdateDCs(W.get());
        InvalidateAll(W.get());
    }
    if (OldNative) OldNative.reset();
    if (WillBeTopLevel && !WasTopLevel && W->Visible) W->Native->Show();
    RefreshHover();
    return OldParent;
}

BOOL IsWindowEnabled(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    return W && W->Enabled ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked: FALSE stands for a
// window that was enabled and also for a bad handle. WM_ENABLE is sent only on a real change.
BOOL EnableWindow(HWND AWindow, BOOL AEnable) {
    if (!OnMainThread()) return Marshal([&] { return EnableWindow(AWindow, AEnable); });
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    BOOL WasDisabled = W->Enabled ? FALSE : TRUE;
    bool Enable = AEnable != FALSE;
    {
        TTreeLock Lock = LockTree();
        if (W->Enabled == Enable) return WasDisabled;
        W->Enabled = Enable;
    }
    Deliver(AWindow, WM_ENABLE, Enable ? TRUE : FALSE, 0);
    RefreshHover();
    return WasDisabled;
}

// Does not write the text itself but sends WM_SETTEXT, so the window's handler takes part. A null
// pointer is sent as an empty string.
BOOL SetWindowTextA(HWND AWindow, const char* AText) {
    if (!IsWindow(AWindow)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return SendMessageA(AWindow, WM_SETTEXT, 0, LPARAM(AText ? AText : "")) ? TRUE : FALSE;
}

std::string GetWindowTextString(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    return W ? W->Text : std::string();
}

int GetWindowTextA(HWND AWindow, char* ABuffer, int AMaxCount) {
    if (!ABuffer || AMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Done before the handle is checked, so that a bad handle also leaves a terminated, empty
    // string.
    ABuffer[0] = 0;
    if (!IsWindow(AWindow)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string Text = GetWindowTextString(AWindow);
    // One place is kept for the terminator: "Hello" with AMaxCount 4 gives N = min(5, 3) = 3, the
    // buffer holds "Hel", and 3 is returned.
    size_t N = std::min(Text.size(), size_t(AMaxCount - 1));
    Text.copy(ABuffer, N);
    ABuffer[N] = 0;
    return int(N);
}

// Counts bytes without the terminator; 0 means an empty text or a bad handle.
int GetWindowTextLengthA(HWND AWindow) { return int(GetWindowTextString(AWindow).size()); }

LONG_PTR GetWindowLongPtrA(HWND AWindow, int AIndex) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return 0;
    switch (AIndex) {
        case GWL_STYLE: {
            // Adds the state kept in separate fields to the stored style, so callers see a single
            // set of bits.
            DWORD S = W->Style;
            if (W->Visible) S |= WS_VISIBLE;
            if (!W->Enabled) S |= WS_DISABLED;
            if (W->ShowState == Backend::TShowState::Minimized) S |= WS_MINIMIZE;
            if (W->ShowState == Backend::TShowState::Maximized) S |= WS_MAXIMIZE;
            return LONG_PTR(S);
        }
        case GWL_EXSTYLE: return LONG_PTR(W->ExStyle);
        case GWLP_USERDATA: return W->UserData;
        case GWLP_ID: return W->Id;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND AWindow, int AIndex, LONG_PTR AValue) {
    if (!OnMainThread()) return Marshal([&] { return SetWindowLongPtrA(AWindow, AIndex, AValue); });
    LONG_PTR Old = GetWindowLongPtrA(AWindow, AIndex);
    PWindow W = Find(AWindow);
    if (!W) return 0;
    bool Restyle = false;
    {
        TTreeLock Lock = LockTree();
        // These bits cannot be changed through the style. A caller that reads GWL_STYLE, changes a
        // border bit and writes it all back may pass WS_VISIBLE along; it is dropped, and Visible
        // stays as it was. WS_CHILD follows the parent and is therefore kept from the old style.
        constexpr DWORD StateBits = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
        switch (AIndex) {
            case GWL_STYLE:
                W->Style = (DWORD(AValue) & ~StateBits) | (W->Style & WS_CHILD);
                Restyle = true;
                break;
            case GWL_EXSTYLE: W->ExStyle = DWORD(AValue); break;
            case GWLP_USERDATA: W->UserData = AValue; break;
            case GWLP_ID: W->Id = AValue; break;
            default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
    }
    if (Restyle && W->Native) W->Native->SetBorderless(!(W->Style & (WS_CAPTION | WS_THICKFRAME)));
    return Old;
}

BOOL SetLayeredWindowAttributes(HWND AWindow, COLORREF AKey, BYTE AAlpha, DWORD AFlags) {
    if (!OnMainThread()) return Marshal([&] { return SetLayeredWindowAttributes(AWindow, AKey, AAlpha, AFlags); });
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    {
        TTreeLock Lock = LockTree();
        if (!IsTopLevel(W.get()) || !(W->ExStyle & WS_EX_LAYERED) || AFlags == 0 ||
            (AFlags & ~(LWA_ALPHA | LWA_COLORKEY))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Each call replaces both settings: after an alpha of 128, a call with LWA_COLORKEY alone
        // puts alpha back to 255, and one with LWA_ALPHA alone drops the key.
        W->Alpha = (AFlags & LWA_ALPHA) ? AAlpha : 255;
        W->HasColorKey = (AFlags & LWA_COLORKEY) != 0;
        W->ColorKey = AKey & 0x00FFFFFF;
        // The shape follows at the next present: present it all.
        if (W->Buffer) W->Buffer->AddDirty(W->Buffer->Target.Bounds());
    }
    State().FlushPending = true;
    if (W->Native) SendLayeredAttributes(*W);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND AWindow, COLORREF* AKey, BYTE* AAlpha, DWORD* AFlags) {
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    TTreeLock Lock = LockTree();
    if (!(W->ExStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (AKey) *AKey = W->ColorKey;
    if (AAlpha) *AAlpha = W->Alpha;
    // The flags are worked out from the values, not remembered, so an alpha of 255 reads back
    // without LWA_ALPHA.
    if (AFlags) *AFlags = (W->Alpha != 255 ? LWA_ALPHA : 0) | (W->HasColorKey ? LWA_COLORKEY : 0);
    return TRUE;
}

}  // namespace Windows
