// Painting: back buffers of top-level windows, update areas and WM_PAINT,
// window DCs that follow their windows, and presenting what was drawn.
#include <algorithm>
#include <cstring>

#include "platform/user_internal.h"

namespace Windows::User {
namespace {

// Windows draw into the back buffer of their top-level window through DCs whose origin and clip
// place them inside it. Drawing records dirty rectangles and sets FlushPending; FlushBuffers later
// takes those rectangles and presents them. Invalidation is a separate path: it grows one update
// rectangle per window, NextPaint finds a window that has one, PaintWindow delivers WM_PAINT, and
// BeginPaint takes the area over. Update areas go with the tree lock, pixels with the buffer's
// mutex, and the dirty list with its own mutex.
constexpr size_t MaxDirtyRects = 32;
// One frame of a 60 Hz display.
constexpr std::chrono::microseconds FrameInterval{16667};

RECT Offset(const RECT& R, int DX, int DY) { return RECT{R.left + DX, R.top + DY, R.right + DX, R.bottom + DY}; }

RECT Union(const RECT& A, const RECT& B) {
    // An empty rectangle has to drop out here, or the {0,0,0,0} of a clean window would pull every
    // union to the origin: with {50,50,60,60} the result stays {50,50,60,60} instead of
    // {0,0,60,60}.
    if (Gdi::IsEmpty(A)) return B;
    if (Gdi::IsEmpty(B)) return A;
    return RECT{std::min(A.left, B.left), std::min(A.top, B.top), std::max(A.right, B.right),
                std::max(A.bottom, B.bottom)};
}

bool Contains(const RECT& AOuter, const RECT& AInner) {
    return AInner.left >= AOuter.left && AInner.top >= AOuter.top && AInner.right <= AOuter.right &&
           AInner.bottom <= AOuter.bottom;
}

// Drawing from any thread lands here: the main loop presents it at its next turn.
void RequestFlush() {
    // The exchange lets only the first request since the last flush wake the main thread; later
    // ones find the flag already set.
    if (!State().FlushPending.exchange(true) && !OnMainThread()) WakeMainThread();
}

// The window's rectangle cut down by every parent's, in root client
// coordinates; empty when it or a parent is hidden.
RECT ClipInRoot(TWindow* W) {
    if (!ShownInTree(W)) return RECT{0, 0, 0, 0};
    POINT O = OffsetInRoot(W);
    RECT Clip{O.x, O.y, O.x + W->Width, O.y + W->Height};
    // Each step cuts the clip by one more ancestor. A 50x20 child at (90,10) in a 100x100 root
    // starts as {90,10,140,30} and ends as {90,10,100,30}.
    for (TWindow* P = W->Parent; P; P = P->Parent) {
        POINT PO = OffsetInRoot(P);
        Clip = Gdi::Intersect(Clip, RECT{PO.x, PO.y, PO.x + P->Width, PO.y + P->Height});
    }
    return Clip;
}

void PlaceDC(TWindow* W, const TOpenDC& D, const std::shared_ptr<Gdi::TDrawTarget>& ASurface) {
    if (!ASurface) {
        // Without a surface the DC stays open, but its empty clip keeps drawing from landing
        // anywhere.
        Gdi::SetDCClip(D.DC, RECT{0, 0, 0, 0});
        return;
    }
    POINT O = OffsetInRoot(W);
    RECT Clip = ClipInRoot(W);
    // PaintRect is in client coordinates and the clip in root coordinates, so it is shifted first.
    // A paint DC thus stays confined to its update area even after the window has moved.
    if (D.Paint) Clip = Gdi::Intersect(Clip, Offset(D.PaintRect, O.x, O.y));
    Gdi::SetDCTarget(D.DC, ASurface);
    Gdi::SetDCOrigin(D.DC, O);
    Gdi::SetDCClip(D.DC, Clip);
}

void UpdateDCsIn(TWindow* W, const std::shared_ptr<Gdi::TDrawTarget>& ASurface) {
    for (const TOpenDC& D : W->DCs) PlaceDC(W, D, ASurface);
    for (TWindow* C : W->Children) UpdateDCsIn(C, ASurface);
}

// Tree lock held. Fails with ERROR_DC_NOT_FOUND when no back buffer is above the window.
HDC OpenDC(TWindow* W, bool APaint, const RECT& APaintRect) {
    TWindow* R = Root(W);
    if (!R->Buffer) {
        SetLastError(ERROR_DC_NOT_FOUND);
        return 0;
    }
    POINT O = OffsetInRoot(W);
    RECT Clip = ClipInRoot(W);
    if (APaint) Clip = Gdi::Intersect(Clip, Offset(APaintRect, O.x, O.y));
    HDC DC = Gdi::CreateTargetDC(TargetOf(R->Buffer), O, Clip);
    // The record is what lets UpdateDCs place this DC again after a move or a new buffer, and what
    // ReleaseDC looks for.
    if (DC) W->DCs.push_back(TOpenDC{DC, APaint, APaintRect});
    return DC;
}

// Depth first, parent before children, so a child is painted over its already painted parent. An
// invisible window hides its whole subtree from the search. The filter picks one window but the
// walk still descends to reach it, and a pass of 0 means no once-per-pass limit.
bool FindPaint(TWindow* W, HWND AFilter, uint64_t APass, HWND& AFound) {
    if (!W->Visible) return false;
    if (!Gdi::IsEmpty(W->Update) && (APass == 0 || W->PaintedInPass != APass) && (!AFilter || AFilter == W->Handle)) {
        AFound = W->Handle;
        return true;
    }
    for (TWindow* C : W->Children)
        if (FindPaint(C, AFilter, APass, AFound)) return true;
    return false;
}

}  // namespace

// Keeps the list at 32 entries or fewer. A rectangle inside one already listed is dropped; when 32
// are held, the next one collapses them all, itself included, into a single bounding rectangle,
// which may present more than was drawn but never less.
void TBackBuffer::AddDirty(const RECT& ARect) {
    std::lock_guard Lock(DirtyMutex);
    for (RECT& R : Dirty)
        if (Contains(R, ARect)) return;
    if (Dirty.size() >= MaxDirtyRects) {
        RECT All = ARect;
        for (const RECT& R : Dirty) All = Union(All, R);
        Dirty.assign(1, All);
    } else {
        Dirty.push_back(ARect);
    }
}

std::vector<RECT> TBackBuffer::TakeDirty() {
    std::lock_guard Lock(DirtyMutex);
    std::vector<RECT> Result;
    Result.swap(Dirty);
    return Result;
}

std::shared_ptr<TBackBuffer> NewBackBuffer(int AWidth, int AHeight) {
    auto B = std::make_shared<TBackBuffer>();
    size_t Stride = size_t(std::max(AWidth, 0)) * 4;
    // At least 4 bytes are requested, so that a window of zero width or height still gets real
    // memory and a null result can only mean failure.
    size_t Bytes = std::max<size_t>(Stride * size_t(std::max(AHeight, 0)), 4);
    B->Pixels = Gdi::NewPixelMemory(Bytes);
    if (!B->Pixels) throw std::bad_alloc();
    Gdi::TDrawTarget& S = B->Target;
    static_cast<TPixelView&>(S) = Bgrx32View(B->Pixels.get(), std::max(AWidth, 0), std::max(AHeight, 0), Stride);
    S.Lock = &B->Mutex;
    TBackBuffer* Raw = B.get();  // the target lives inside the buffer, so the buffer outlives the callback
    S.OnDirty = [Raw](const RECT& R) {
        // The rectangle is added before the flag is set, while FlushBuffers clears the flag before
        // it takes the rectangles. A drawing thread that races with it therefore either gets its
        // rectangle taken or leaves a flush pending.
        Raw->AddDirty(R);
        RequestFlush();
    };
    return B;
}

std::shared_ptr<Gdi::TDrawTarget> TargetOf(const std::shared_ptr<TBackBuffer>& ABuffer) {
    // The returned pointer refers to the target but shares ownership of the whole buffer, so a DC
    // that holds it keeps pixels and mutex alive after the window has moved on to another buffer.
    return std::shared_ptr<Gdi::TDrawTarget>(ABuffer, &ABuffer->Target);
}

// Takes no lock itself; InvalidateRect holds the tree lock around it. ARect is in W's client
// coordinates and is cut to the window, so recursion stops at children it misses. For {0,0,50,50}
// and a child at (40,40), the child is given {-40,-40,10,10} and records {0,0,10,10}.
void InvalidateTree(TWindow* W, const RECT& ARect, bool AErase) {
    RECT R = Gdi::Intersect(ARect, RECT{0, 0, W->Width, W->Height});
    if (Gdi::IsEmpty(R)) return;
    W->Update = Union(W->Update, R);
    W->Erase = W->Erase || AErase;
    // PaintWindow compares this number to notice an invalidation made while WM_PAINT was being
    // handled.
    ++W->InvalidateSerial;
    // Children are drawn over their parent, so whatever repaints the parent
    // there must repaint them afterwards.
    for (TWindow* C : W->Children) InvalidateTree(C, Offset(R, -C->X, -C->Y), AErase);
}

void InvalidateAll(TWindow* W) { InvalidateTree(W, RECT{0, 0, W->Width, W->Height}, true); }

void InvalidateUnder(TWindow* W) {
    if (W->Parent) InvalidateTree(W->Parent, RECT{W->X, W->Y, W->X + W->Width, W->Y + W->Height}, true);
}

void UpdateDCs(TWindow* W) {
    TWindow* R = Root(W);
    UpdateDCsIn(W, R->Buffer ? TargetOf(R->Buffer) : nullptr);
}

void DropDCs(TWindow* W) {
    for (const TOpenDC& D : W->DCs) DeleteDC(D.DC);
    W->DCs.clear();
}

void ResizeBuffer(TWindow* W) {
    std::shared_ptr<TBackBuffer> Old = W->Buffer;
    std::shared_ptr<TBackBuffer> New = NewBackBuffer(W->Width, W->Height);
    if (Old) {
        // Keep the old picture where it still fits, until the repaint replaces it.
        std::lock_guard Lock(Old->Mutex);
        int Rows = std::min(Old->Target.Height, New->Target.Height);
        size_t Bytes = std::min(Old->Target.Stride, New->Target.Stride);
        for (int Y = 0; Y < Rows; ++Y) std::memcpy(New->Target.Row(Y), Old->Target.Row(Y), Bytes);
    }
    W->Buffer = New;
    // DCs opened earlier still hold the old buffer. Until they are moved over, what they draw
    // would never be presented.
    UpdateDCs(W);
    New->AddDirty(New->Target.Bounds());
    State().FlushPending = true;
    InvalidateAll(W);
}

HWND NextPaint(HWND AFilter) {
    TTreeLock Lock = LockTree();
    HWND Found = 0;
    for (TWindow* R : State().Roots)
        if (!R->MessageOnly && FindPaint(R, AFilter, State().CurrentPass, Found)) return Found;
    return 0;
}

namespace {

// The window's pixels that are not AKey (0x00RRGGBB), as bands of rectangles:
// rows with the same runs form one band.
std::vector<RECT> ShapeOf(const TPixelView& APixels, uint32_t AKey) {
    std::vector<RECT> Shape;
    std::vector<std::pair<int, int>> Runs, Band;
    int BandTop = 0;
    auto EndBand = [&](int ABottom) {
        for (const auto& [L, R] : Band) Shape.push_back(RECT{L, BandTop, R, ABottom});
    };
    for (int Y = 0; Y < APixels.Height; ++Y) {
        const auto* Row = reinterpret_cast<const uint32_t*>(APixels.Row(Y));
        Runs.clear();
        for (int X = 0; X < APixels.Width;) {
            while (X < APixels.Width && (Row[X] & 0x00FFFFFF) == AKey) ++X;
            const int Start = X;
            while (X < APixels.Width && (Row[X] & 0x00FFFFFF) != AKey) ++X;
            if (X > Start) Runs.emplace_back(Start, X);
        }
        // A row equal to the current band just extends it. With rows 0 and 1 showing columns 1 to
        // 2 and row 2 showing columns 0 to 3, row 2 closes the first band as {1,0,3,2}, and the
        // call after the loop closes the second as {0,2,4,3}.
        if (Y > 0 && Runs == Band) continue;
        EndBand(Y);
        Band = Runs;
        BandTop = Y;
    }
    EndBand(APixels.Height);
    return Shape;
}

// A window with a colour key gets the shape of what it now shows; one whose
// key went gets its whole rectangle back. Main thread; the buffer is locked.
void UpdateShape(TWindow& W, const TPixelView& APixels) {
    if (!W.HasColorKey) {
        if (!W.ShapeSent) return;
        W.Native->SetShape(nullptr);
        W.ShapeSent = false;
        W.SentShape.clear();
        return;
    }
    std::vector<RECT> Shape = ShapeOf(APixels, KeyPixel(W.ColorKey));
    const auto Same = [](const RECT& A, const RECT& B) {
        return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
    };
    // The display is told only when the shape differs from the last one sent. ShapeSent is checked
    // as well, since an empty SentShape may also mean that none was sent yet.
    if (W.ShapeSent && std::equal(Shape.begin(), Shape.end(), W.SentShape.begin(), W.SentShape.end(), Same)) return;
    W.Native->SetShape(&Shape);
    W.ShapeSent = true;
    W.SentShape = std::move(Shape);
}

}  // namespace

// Milliseconds until drawing may be shown: -1 when nothing is pending, 0 when a frame has passed
// since the last flush. The rest is cut to whole milliseconds and one is added, so a wait does not
// end early: 6.4 ms left gives 7.
int FlushDelay() {
    TState& S = State();
    if (!S.FlushPending) return -1;
    const auto Due = S.LastFlush + FrameInterval, Now = std::chrono::steady_clock::now();
    if (Due <= Now) return 0;
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Due - Now).count()) + 1;
}

void FlushBuffers() {
    if (!State().FlushPending.exchange(false)) return;
    bool Presented = false;
    // The windows are gathered under the tree lock but presented without it, so a slow display
    // does not hold up threads that need the tree. The PWindow references keep them usable
    // meanwhile, and Alive is checked again before each is touched.
    std::vector<PWindow> Tops;
    {
        TTreeLock Lock = LockTree();
        for (TWindow* R : State().Roots)
            if (R->Buffer && R->Native) Tops.push_back(State().Windows.Find(R->Handle));
    }
    for (const PWindow& W : Tops) {
        if (!W || !W->Alive) continue;
        std::shared_ptr<TBackBuffer> B = W->Buffer;
        if (!B) continue;
        std::vector<RECT> Dirty = B->TakeDirty();
        if (Dirty.empty()) continue;
        Backend::IPresenter& Presenter = W->Native->Presenter();
        const unsigned ShownBefore = Presenter.FramesShown();
        {
            // The pixels must not change while they are presented and while the shape is read from
            // them, so both happen under one lock.
            std::lock_guard Lock(B->Mutex);
            Presenter.Present(B->Target, Dirty);
            if (W->HasColorKey || W->ShapeSent) UpdateShape(*W, B->Target);
        }
        Presented = true;
        // Posted at the change from no frame shown to the first one, so later flushes do not
        // repeat it.
        if (ShownBefore == 0 && Presenter.FramesShown() > 0) PostMessageA(W->Handle, WM_FRAMESHOWN, 0, 0);
    }
    if (Presented) State().LastFlush = std::chrono::steady_clock::now();
}

void PaintWindow(HWND AWindow) {
    uint64_t Serial;
    {
        TTreeLock Lock = LockTree();
        PWindow W = Find(AWindow);
        if (!W) return;
        Serial = W->InvalidateSerial;
        // Marked before delivery, so that a handler which invalidates its own window is not found
        // again by NextPaint in the same pass.
        W->PaintedInPass = State().CurrentPass;
    }
    Deliver(AWindow, WM_PAINT, 0, 0);
    TTreeLock Lock = LockTree();
    // The handler may have destroyed the window, so it is looked up afresh rather than kept from
    // before.
    PWindow W = State().Windows.Find(AWindow);
    // What the handler neither painted nor invalidated again counts as painted.
    if (W && W->InvalidateSerial == Serial) {
        W->Update = RECT{0, 0, 0, 0};
        W->Erase = false;
    }
}

}  // namespace Windows::User

namespace Windows {

using namespace User;

BOOL InvalidateRect(HWND AWindow, const RECT* ARect, BOOL AErase) {
    {
        TTreeLock Lock = LockTree();
        if (!AWindow) {
            for (TWindow* R : State().Roots)
                if (!R->MessageOnly) InvalidateAll(R);
        } else {
            PWindow W = Find(AWindow);
            if (!W) return FALSE;
            // A window that is not on the display records no update area, yet the call still
            // succeeds.
            if (!OnDisplay(W.get())) return TRUE;
            InvalidateTree(W.get(), ARect ? *ARect : RECT{0, 0, W->Width, W->Height}, AErase != FALSE);
        }
    }
    // A main thread asleep in its wait would not notice the new update area by itself. The tree
    // lock is already released here.
    if (!OnMainThread()) WakeMainThread();
    return TRUE;
}

BOOL ValidateRect(HWND AWindow, const RECT* ARect) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    // The update area is one rectangle: only a rectangle covering it all takes it away.
    if (!ARect || Contains(*ARect, W->Update)) {
        W->Update = RECT{0, 0, 0, 0};
        W->Erase = false;
    }
    return TRUE;
}

BOOL GdiFlush() {
    if (!OnMainThread()) return FALSE;
    // Shows pending drawing at once, without asking FlushDelay whether a frame has passed.
    FlushBuffers();
    if (Backend::IBackend* B = CurrentBackend()) B->Events().Sync();
    return TRUE;
}

UINT GetWindowFramesShown(HWND AWindow) {
    if (!OnMainThread()) return 0;
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    return W && W->Native ? W->Native->Presenter().FramesShown() : 0;
}

BOOL GetUpdateRect(HWND AWindow, RECT* ARect, BOOL /*AErase*/) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return FALSE;
    if (ARect) *ARect = Gdi::IsEmpty(W->Update) ? RECT{0, 0, 0, 0} : W->Update;
    return Gdi::IsEmpty(W->Update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND AWindow) {
    if (!OnMainThread()) return Marshal([&] { return UpdateWindow(AWindow); });
    bool Needed;
    {
        TTreeLock Lock = LockTree();
        PWindow W = Find(AWindow);
        if (!W) return FALSE;
        Needed = ShownInTree(W.get()) && !Gdi::IsEmpty(W->Update);
    }
    // WM_PAINT is delivered directly, past the queue, and the tree lock is released first because
    // the handler runs arbitrary code.
    if (Needed) PaintWindow(AWindow);
    return TRUE;
}

HDC GetDC(HWND AWindow) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W || !W->Alive) return 0;
    return OpenDC(W.get(), false, RECT{0, 0, 0, 0});
}

int ReleaseDC(HWND AWindow, HDC ADC) {
    TTreeLock Lock = LockTree();
    PWindow W = Find(AWindow);
    if (!W) return 0;
    auto It = std::find_if(W->DCs.begin(), W->DCs.end(), [&](const TOpenDC& D) { return D.DC == ADC; });
    if (It == W->DCs.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    W->DCs.erase(It);
    DeleteDC(ADC);
    return 1;
}

HDC BeginPaint(HWND AWindow, PAINTSTRUCT* APaint) {
    if (!OnMainThread()) return Marshal([&] { return BeginPaint(AWindow, APaint); });
    if (!APaint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *APaint = PAINTSTRUCT{};
    HDC DC;
    bool Erase;
    RECT Paint;
    {
        TTreeLock Lock = LockTree();
        PWindow W = Find(AWindow);
        if (!W) return 0;
        Paint = Gdi::Intersect(W->Update, RECT{0, 0, W->Width, W->Height});
        Erase = W->Erase;
        // The area is cleared before the handler draws, so anything invalidated from here on is
        // new and survives the check in PaintWindow.
        W->Update = RECT{0, 0, 0, 0};
        W->Erase = false;
        DC = OpenDC(W.get(), true, Paint);
    }
    APaint->hdc = DC;
    APaint->rcPaint = Paint;
    // A return of 0 from WM_ERASEBKGND means that the background was not erased; fErase then
    // leaves that job to the painting code.
    if (DC && Erase) APaint->fErase = Deliver(AWindow, WM_ERASEBKGND, WPARAM(DC), 0) == 0 ? TRUE : FALSE;
    return DC;
}

BOOL EndPaint(HWND AWindow, const PAINTSTRUCT* APaint) {
    if (!APaint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The update area needs no work here, as BeginPaint already took it.
    if (APaint->hdc) ReleaseDC(AWindow, APaint->hdc);
    return TRUE;
}

}  // namespace Windows
