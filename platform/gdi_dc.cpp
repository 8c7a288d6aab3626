// Device contexts: creation, selection of objects, origin and clip, and the
// state snapshot every drawing operation starts from.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "platform/gdi_internal.h"

namespace Windows::Gdi {

namespace {

// Builds device contexts and keeps the links between them and the objects selected into them,
// guarded by StateMutex(). NewDC fills in the stock objects, and InsertDC publishes the finished
// context in the handle table. Setters and selection calls look the handle up and change fields
// under that one lock, while ReadDrawState copies the fields out so that callers can work after
// the lock is released. A drawing target comes either from CreateTargetDC or from a bitmap
// selected into a memory DC. Two clips are kept apart, the owner's and the program's, and are
// combined only in the snapshot.
std::shared_ptr<TDeviceContext> NewDC(bool AMemory) {
    auto D = std::make_shared<TDeviceContext>();
    D->Memory = AMemory;
    D->BitmapHandle = StockBitmap();
    D->BrushHandle = GetStockObject(WHITE_BRUSH);
    D->Brush = Brushes().Find(D->BrushHandle);
    D->PenHandle = GetStockObject(BLACK_PEN);
    D->Pen = Pens().Find(D->PenHandle);
    D->FontHandle = GetStockObject(SYSTEM_FONT);
    D->Font = Fonts().Find(D->FontHandle);
    return D;
}

HDC InsertDC(std::shared_ptr<TDeviceContext> ADC) {
    HDC Handle = DCs().Insert(std::move(ADC));
    if (!Handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Handle;
}

}  // namespace

// The lookup runs before the lock, so DeleteDC may get in between. The shared pointer keeps the
// context alive then, and because DeleteDC clears Bitmap and Target, the snapshot ends up with no
// target.
bool ReadDrawState(HDC ADC, TDrawState& AState, bool ANeedTarget) {
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return false;
    bool HasClip;
    {
        std::lock_guard Lock(StateMutex());
        // A target given directly wins over a bitmap. A bitmap's target is a member of the bitmap
        // object, so the aliasing pointer points at the member but owns the whole bitmap, keeping
        // pixels and mutex alive after a deselection.
        if (D->Target)
            AState.Target = D->Target;
        else if (D->Bitmap)
            AState.Target = std::shared_ptr<TDrawTarget>(D->Bitmap, &D->Bitmap->Target);
        else
            AState.Target.reset();
        // Logical to target coordinates in one step: Origin (100,50) with Viewport (-10,5) gives
        // (90,55).
        AState.Origin = POINT{D->Origin.x + D->Viewport.x, D->Origin.y + D->Viewport.y};
        HasClip = D->HasClip;
        AState.Clip = D->Clip;
        if (D->HasUserClip) {
            // Only Origin is added, since IntersectClipRect already added the viewport when it
            // stored the rectangle. Adding Viewport here would shift the clip twice.
            const RECT User{D->UserClip.left + D->Origin.x, D->UserClip.top + D->Origin.y,
                            D->UserClip.right + D->Origin.x, D->UserClip.bottom + D->Origin.y};
            AState.Clip = HasClip ? Intersect(AState.Clip, User) : User;
            HasClip = true;
        }
        // Brush and pen are copied by value and the font is shared. The dereference needs non-null
        // pointers, which SelectObject preserves by refusing a failed lookup before it assigns.
        AState.Brush = *D->Brush;
        AState.Pen = *D->Pen;
        AState.Font = D->Font;
        AState.TextColor = D->TextColor;
        AState.BkColor = D->BkColor;
        AState.BkMode = D->BkMode;
        AState.StretchMode = D->StretchMode;
    }
    if (AState.Target) {
        RECT Bounds = AState.Target->Bounds();
        // Drawing code relies on the clip lying inside the pixels. With bounds {0,0,100,80}, a
        // clip of {10,10,200,50} becomes {10,10,100,50}.
        AState.Clip = HasClip ? Intersect(AState.Clip, Bounds) : Bounds;
    } else {
        AState.Clip = RECT{0, 0, 0, 0};
        if (ANeedTarget) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    return true;
}

// The fields are set without the state lock because no other thread can reach the context until
// InsertDC gives it a handle.
HDC CreateTargetDC(std::shared_ptr<TDrawTarget> ATarget, POINT AOrigin, const RECT& AClip) {
    if (!ATarget) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<TDeviceContext> D = NewDC(false);
    D->Target = std::move(ATarget);
    D->Origin = AOrigin;
    D->HasClip = true;
    D->Clip = AClip;
    return InsertDC(std::move(D));
}

BOOL SetDCOrigin(HDC ADC, POINT AOrigin) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    D->Origin = AOrigin;
    return TRUE;
}

// Replaces the owner's clip rather than narrowing it. The program's clip from IntersectClipRect
// stays in force on top of it.
BOOL SetDCClip(HDC ADC, const RECT& AClip) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    D->HasClip = true;
    D->Clip = AClip;
    return TRUE;
}

BOOL ResetDCClip(HDC ADC) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    D->HasClip = false;
    return TRUE;
}

// Refuses memory DCs, because ReadDrawState prefers Target and would then ignore the selected
// bitmap.
BOOL SetDCTarget(HDC ADC, std::shared_ptr<TDrawTarget> ATarget) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    if (D->Memory || !ATarget) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    D->Target = std::move(ATarget);
    return TRUE;
}

// Passing false for the target requirement makes an empty memory DC answer null without setting an
// error.
std::shared_ptr<TDrawTarget> GetDCTarget(HDC ADC) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, false)) return nullptr;
    return State.Target;
}

}  // namespace Windows::Gdi

namespace Windows {

using namespace Gdi;

// A non-zero ADC is only checked for existence; nothing is copied from it. The new DC has no
// pixels until a bitmap is selected.
HDC CreateCompatibleDC(HDC ADC) {
    if (ADC && !DCs().Contains(ADC)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return InsertDC(NewDC(true));
}

BOOL DeleteDC(HDC ADC) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = DCs().Erase(ADC);
    if (!D) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Clearing the back link lets the bitmap be selected into another DC.
    if (D->Bitmap) D->Bitmap->SelectedInto = 0;
    D->Bitmap.reset();
    D->BitmapHandle = StockBitmap();
    D->Target.reset();
    return TRUE;
}

// Each branch returns the handle it replaced, so a caller can select it back later. Every failure
// returns 0 before anything in the DC has changed.
HGDIOBJ SelectObject(HDC ADC, HGDIOBJ AObject) {
    using Handles::HasType;
    using Handles::THandleType;
    // Lookups happen under the state lock so that neither the DC nor the object
    // can be deleted between the check and the link made here.
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return 0;
    if (HasType(AObject, THandleType::Bitmap)) {
        std::shared_ptr<TBitmapObject> B = Lookup(Bitmaps(), AObject);
        if (!B) return 0;
        HBITMAP Previous = D->BitmapHandle;
        // Must precede the check below: a bitmap already selected here has SelectedInto set and
        // would be refused.
        if (Previous == AObject) return Previous;
        // Only memory DCs take bitmaps, and a bitmap is the target of one DC at a time.
        if (!D->Memory || (!B->Stock && B->SelectedInto)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (D->Bitmap) D->Bitmap->SelectedInto = 0;
        if (B->Stock) {
            // The placeholder leaves Bitmap null, which ReadDrawState takes as having no target.
            D->Bitmap.reset();
        } else {
            // The back link is written before the move, which empties B.
            B->SelectedInto = ADC;
            D->Bitmap = std::move(B);
        }
        D->BitmapHandle = AObject;
        return Previous;
    }
    if (HasType(AObject, THandleType::Brush)) {
        std::shared_ptr<TBrushObject> B = Lookup(Brushes(), AObject);
        if (!B) return 0;
        HBRUSH Previous = D->BrushHandle;
        D->Brush = std::move(B);
        D->BrushHandle = AObject;
        return Previous;
    }
    if (HasType(AObject, THandleType::Pen)) {
        std::shared_ptr<TPenObject> P = Lookup(Pens(), AObject);
        if (!P) return 0;
        HPEN Previous = D->PenHandle;
        D->Pen = std::move(P);
        D->PenHandle = AObject;
        return Previous;
    }
    if (HasType(AObject, THandleType::Font)) {
        std::shared_ptr<TFontObject> F = Lookup(Fonts(), AObject);
        if (!F) return 0;
        HFONT Previous = D->FontHandle;
        D->Font = std::move(F);
        D->FontHandle = AObject;
        return Previous;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// The returned depth is the level RestoreDC accepts. Bitmap, target, Origin and Clip are not
// saved, so a restore leaves them as they are.
int SaveDC(HDC ADC) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return 0;
    D->Saved.push_back(TDeviceContext::TSaved{D->Viewport, D->HasUserClip, D->UserClip, D->BrushHandle, D->Brush,
                                              D->PenHandle, D->Pen, D->FontHandle, D->Font, D->TextColor,
                                              D->BkColor, D->BkMode, D->StretchMode});
    return int(D->Saved.size());
}

BOOL RestoreDC(HDC ADC, int ASaved) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    const int Depth = int(D->Saved.size());
    // A negative number counts back from the latest state, a positive one names it.
    const int Level = ASaved < 0 ? Depth + 1 + ASaved : ASaved;
    if (ASaved == 0 || Level < 1 || Level > Depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With three saved states, -1 gives level 3 and -3 gives level 1. Restoring level 2 keeps only
    // the first state. S refers into the vector, so the resize has to come last.
    TDeviceContext::TSaved& S = D->Saved[size_t(Level - 1)];
    D->Viewport = S.Viewport;
    D->HasUserClip = S.HasUserClip;
    D->UserClip = S.UserClip;
    D->BrushHandle = S.BrushHandle;
    D->Brush = std::move(S.Brush);
    D->PenHandle = S.PenHandle;
    D->Pen = std::move(S.Pen);
    D->FontHandle = S.FontHandle;
    D->Font = std::move(S.Font);
    D->TextColor = S.TextColor;
    D->BkColor = S.BkColor;
    D->BkMode = S.BkMode;
    D->StretchMode = S.StretchMode;
    D->Saved.resize(size_t(Level - 1));
    return TRUE;
}

// Returns the previous mode; 0 can mean failure because it lies below the accepted range.
int SetStretchBltMode(HDC ADC, int AMode) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return 0;
    if (AMode < BLACKONWHITE || AMode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(D->StretchMode, AMode);
}

int GetStretchBltMode(HDC ADC) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    return D ? D->StretchMode : 0;
}

BOOL GetViewportOrgEx(HDC ADC, POINT* AOrigin) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    if (AOrigin) *AOrigin = D->Viewport;
    return TRUE;
}

namespace {

// Sets the viewport origin to AMove(old origin); AOld (when given) gets the old one.
template <class F>
BOOL MoveViewport(HDC ADC, POINT* AOld, F AMove) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return FALSE;
    if (AOld) *AOld = D->Viewport;
    D->Viewport = AMove(D->Viewport);
    return TRUE;
}

}  // namespace

BOOL SetViewportOrgEx(HDC ADC, int X, int Y, POINT* AOld) {
    return MoveViewport(ADC, AOld, [&](POINT) { return POINT{X, Y}; });
}

BOOL OffsetViewportOrgEx(HDC ADC, int DX, int DY, POINT* AOld) {
    // The sum is formed in 64 bits, so adding the offset cannot overflow a signed int.
    return MoveViewport(ADC, AOld, [&](POINT P) { return POINT{LONG(int64_t(P.x) + DX), LONG(int64_t(P.y) + DY)}; });
}

int IntersectClipRect(HDC ADC, int ALeft, int ATop, int ARight, int ABottom) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return ERROR;
    // Logical coordinates, held in device coordinates.
    const int64_t VX = D->Viewport.x, VY = D->Viewport.y;
    auto Clamp = [](int64_t V) { return LONG(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
    // Swapped edges are put in order first: left 50, right 20 and a viewport x of 10 give 30 to
    // 60.
    RECT R{Clamp(std::min(ALeft, ARight) + VX), Clamp(std::min(ATop, ABottom) + VY),
           Clamp(std::max(ALeft, ARight) + VX), Clamp(std::max(ATop, ABottom) + VY)};
    R = D->HasUserClip ? Intersect(D->UserClip, R) : (IsEmpty(R) ? RECT{0, 0, 0, 0} : R);
    // Set even when the result is empty, so an empty clip blocks all drawing instead of counting
    // as no clip.
    D->HasUserClip = true;
    D->UserClip = R;
    return IsEmpty(R) ? NULLREGION : SIMPLEREGION;
}

HGDIOBJ GetCurrentObject(HDC ADC, UINT AType) {
    std::lock_guard Lock(StateMutex());
    std::shared_ptr<TDeviceContext> D = Lookup(DCs(), ADC);
    if (!D) return 0;
    switch (AType) {
        case OBJ_BITMAP: return D->BitmapHandle;
        case OBJ_BRUSH: return D->BrushHandle;
        case OBJ_PEN: return D->PenHandle;
        case OBJ_FONT: return D->FontHandle;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

}  // namespace Windows
