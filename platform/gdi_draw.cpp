// Pixel operations and filled shapes on a device context.
#include <algorithm>

#include "platform/gdi_internal.h"

namespace Windows {

using namespace Gdi;

namespace {

// Colours carry palette flags in their top byte elsewhere; here only RGB counts.
constexpr COLORREF ColorOnly(COLORREF AColor) { return AColor & 0x00FFFFFF; }

// A logical rectangle moved by the DC origin and cut to the clip. The sums are
// formed in 64 bits, so no coordinate a caller passes can overflow.
RECT ToSurface(int64_t ALeft, int64_t ATop, int64_t ARight, int64_t ABottom, const TDrawState& AState) {
    const RECT& C = AState.Clip;
    int64_t L = std::max<int64_t>(ALeft + AState.Origin.x, C.left);
    int64_t T = std::max<int64_t>(ATop + AState.Origin.y, C.top);
    int64_t R = std::min<int64_t>(ARight + AState.Origin.x, C.right);
    int64_t B = std::min<int64_t>(ABottom + AState.Origin.y, C.bottom);
    if (L >= R || T >= B) return RECT{0, 0, 0, 0};
    return RECT{LONG(L), LONG(T), LONG(R), LONG(B)};
}

bool ToSurfacePoint(int X, int Y, const TDrawState& AState, int& AX, int& AY) {
    int64_t SX = int64_t(X) + AState.Origin.x, SY = int64_t(Y) + AState.Origin.y;
    const RECT& C = AState.Clip;
    if (SX < C.left || SX >= C.right || SY < C.top || SY >= C.bottom) return false;
    AX = int(SX);
    AY = int(SY);
    return true;
}

}  // namespace

COLORREF SetPixel(HDC ADC, int X, int Y, COLORREF AColor) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return CLR_INVALID;
    int SX, SY;
    if (!ToSurfacePoint(X, Y, State, SX, SY)) return CLR_INVALID;
    const TDrawTarget& S = *State.Target;
    COLORREF Result;
    {
        TTargetLock Lock(S);
        uint8_t* Row = S.Row(SY);
        WriteValue(S.Format.BitCount, Row, SX, S.Format.Encode(ColorOnly(AColor)));
        // Report what the format could hold: the palette entry or the reduced bit depth.
        Result = ReadColor(S.Format, Row, SX);
    }
    ReportDirty(S, RECT{SX, SY, SX + 1, SY + 1});
    return Result;
}

COLORREF GetPixel(HDC ADC, int X, int Y) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return CLR_INVALID;
    int SX, SY;
    if (!ToSurfacePoint(X, Y, State, SX, SY)) return CLR_INVALID;
    const TDrawTarget& S = *State.Target;
    TTargetLock Lock(S);
    return ReadColor(S.Format, S.Row(SY), SX);
}

int FillRect(HDC ADC, const RECT* ARect, HBRUSH ABrush) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return 0;
    // Brush 0 stands for the brush selected into the DC.
    std::shared_ptr<TBrushObject> Brush =
        ABrush ? Lookup(Brushes(), ABrush) : std::make_shared<TBrushObject>(State.Brush);
    if (!Brush) return 0;
    if (!ARect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Brush->Style == BS_NULL) return 1;
    RECT R = ToSurface(ARect->left, ARect->top, ARect->right, ARect->bottom, State);
    if (IsEmpty(R)) return 1;
    const TDrawTarget& S = *State.Target;
    {
        TTargetLock Lock(S);
        FillPixels(S, R, S.Format.Encode(ColorOnly(Brush->Color)));
    }
    ReportDirty(S, R);
    return 1;
}

BOOL Rectangle(HDC ADC, int ALeft, int ATop, int ARight, int ABottom) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return FALSE;
    int64_t L = std::min(ALeft, ARight), R = std::max(ALeft, ARight);
    int64_t T = std::min(ATop, ABottom), B = std::max(ATop, ABottom);
    RECT Outer = ToSurface(L, T, R, B, State);
    if (IsEmpty(Outer)) return TRUE;

    const TDrawTarget& S = *State.Target;
    const bool HasPen = State.Pen.Style != PS_NULL;
    const bool HasBrush = State.Brush.Style != BS_NULL;
    // The outline lies inside the rectangle (right and bottom exclusive), as wide as the pen.
    const int64_t W = HasPen ? std::max(1, State.Pen.Width) : 0;
    {
        TTargetLock Lock(S);
        if (HasBrush)
            FillPixels(S, ToSurface(L + W, T + W, R - W, B - W, State), S.Format.Encode(ColorOnly(State.Brush.Color)));
        if (HasPen) {
            uint32_t Pen = S.Format.Encode(ColorOnly(State.Pen.Color));
            // Each band is cut to the rectangle too, so thick pens on small rectangles stay inside.
            auto Band = [&](int64_t BL, int64_t BT, int64_t BR, int64_t BB) {
                FillPixels(S, ToSurface(std::max(BL, L), std::max(BT, T), std::min(BR, R), std::min(BB, B), State),
                            Pen);
            };
            Band(L, T, R, T + W);
            Band(L, B - W, R, B);
            Band(L, T + W, L + W, B - W);
            Band(R - W, T + W, R, B - W);
        }
    }
    ReportDirty(S, Outer);
    return TRUE;
}

BOOL PaintPixels(HDC ADC, TPaintPixelsProc AProc, void* AContext) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return FALSE;
    const TDCPixels Pixels{*State.Target, State.Origin, State.Clip};
    RECT Written;
    {
        TTargetLock Lock(*State.Target);
        Written = AProc(Pixels, AContext);
    }
    // Damage outside the clip would be a caller's fault: it is not reported.
    ReportDirty(*State.Target, Intersect(Written, State.Clip));
    return TRUE;
}

}  // namespace Windows
