// The painter. Everything is clipped here, so that a layout bigger than the
// caller's pixels can never write past them.
#include "platform/text/painter.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi_internal.h"

namespace Windows::Text {

namespace {

// Mixes two colours channel by channel (the low three bytes; either byte order,
// as long as both colours have the same one).
inline uint32_t MixChannels(uint32_t ADst, uint32_t ASrc, unsigned AAlpha) {
    const unsigned Inv = 255 - AAlpha;
    uint32_t Out = 0;
    for (int Shift = 0; Shift <= 16; Shift += 8) {
        const unsigned D = (ADst >> Shift) & 0xFF, S = (ASrc >> Shift) & 0xFF;
        // Rounded division by 255 without a divide.
        unsigned V = D * Inv + S * AAlpha + 128;
        // For example, 100 mixed with 200 at alpha 64: 100 * 191 + 200 * 64 + 128 = 32028, plus
        // 32028 >> 8 = 125 gives 32153, and >> 8 gives 125 (exactly 125.1). The top byte of the
        // result stays 0.
        V = (V + (V >> 8)) >> 8;
        Out |= uint32_t(V) << Shift;
    }
    return Out;
}

// A COLORREF (0x00BBGGRR) as a 32-bit back buffer stores it (0x00RRGGBB).
inline uint32_t ToPixel(COLORREF AColor) {
    return (uint32_t(GetRValue(AColor)) << 16) | (uint32_t(GetGValue(AColor)) << 8) | GetBValue(AColor);
}

// Takes view coordinates and checks nothing: the caller has clipped them, and the view must hold
// 32-bit pixels.
inline uint32_t* PixelAt(const TPixelView& AView, int X, int Y) {
    return reinterpret_cast<uint32_t*>(AView.Row(Y)) + X;
}

}  // namespace

TPainter::TPainter(const TPixelView& APixels) : TPainter(APixels, APixels.Bounds(), POINT{0, 0}) {}

// AClip is in the view's coordinates and is not moved by AOrigin, which shifts only the
// coordinates given to the drawing calls. ATouched may be null; otherwise it must outlive the
// painter's drawing.
TPainter::TPainter(const TPixelView& APixels, const RECT& AClip, POINT AOrigin, RECT* ATouched)
    : FView(APixels), FDirect(APixels.Format.IsBgrx32()), FClip(Gdi::Intersect(AClip, APixels.Bounds())),
      FOrigin(AOrigin), FTouched(ATouched) {
    // With this clip Cut refuses every rectangle, so no drawing call reaches the missing pixels.
    if (APixels.Empty() || APixels.Format.BitCount == 0) FClip = RECT{0, 0, 0, 0};
}

// Moves a rectangle from the caller's coordinates to the view's and clips it; right and bottom are
// exclusive. With origin 10 and a clip from 0 to 100, the span -20 to 5 becomes -10 to 15 and is
// cut to 0 to 15. The sums are 64-bit so that coordinates near the int limits cannot wrap, and
// after clipping they fit a LONG again. AOut is left unset when nothing remains.
bool TPainter::Cut(int64_t ALeft, int64_t ATop, int64_t ARight, int64_t ABottom, RECT& AOut) const {
    const int64_t L = std::max<int64_t>(ALeft + FOrigin.x, FClip.left);
    const int64_t T = std::max<int64_t>(ATop + FOrigin.y, FClip.top);
    const int64_t R = std::min<int64_t>(ARight + FOrigin.x, FClip.right);
    const int64_t B = std::min<int64_t>(ABottom + FOrigin.y, FClip.bottom);
    if (L >= R || T >= B) return false;
    AOut = RECT{LONG(L), LONG(T), LONG(R), LONG(B)};
    return true;
}

void TPainter::Touch(const RECT& AArea) const {
    if (!FTouched) return;
    RECT& T = *FTouched;
    // An empty rectangle is replaced, not merged, or its corner would stretch the result, for
    // instance to (0, 0).
    if (Gdi::IsEmpty(T)) {
        T = AArea;
        return;
    }
    T = RECT{std::min(T.left, AArea.left), std::min(T.top, AArea.top), std::max(T.right, AArea.right),
             std::max(T.bottom, AArea.bottom)};
}

void TPainter::Restrict(int ALeft, int ATop, int ARight, int ABottom) {
    RECT R;
    // Cutting against the current clip means it can only shrink; once empty it stays empty.
    FClip = Cut(ALeft, ATop, ARight, ABottom, R) ? R : RECT{0, 0, 0, 0};
}

// X and Y are view coordinates, already clipped, and the caller reports the change through Touch.
// Both colours must be in the same byte order before mixing: pixel order on the direct path,
// COLORREF on the other.
void TPainter::Mix(int X, int Y, COLORREF AColor, unsigned AAlpha) const {
    if (FDirect) {
        uint32_t& P = *PixelAt(FView, X, Y);
        const uint32_t Color = ToPixel(AColor);
        P = AAlpha >= 255 ? Color : MixChannels(P, Color, AAlpha);
        return;
    }
    const TPixelFormat& F = FView.Format;
    uint8_t* Row = FView.Row(Y);
    const COLORREF Color = AAlpha >= 255 ? AColor : MixChannels(Gdi::ReadColor(F, Row, X), AColor, AAlpha);
    Gdi::WriteValue(F.BitCount, Row, X, F.Encode(Color & 0xFFFFFF));
}

void TPainter::Fill(int64_t ALeft, int64_t ATop, int64_t ARight, int64_t ABottom, COLORREF AColor) {
    RECT R;
    if (!Cut(ALeft, ATop, ARight, ABottom, R)) return;
    Gdi::FillPixels(FView, R, FDirect ? ToPixel(AColor) : FView.Format.Encode(AColor & 0xFFFFFF));
    Touch(R);
}

void TPainter::Blend(int X, int Y, COLORREF AColor, unsigned AAlpha) {
    RECT R;
    // The 64-bit + 1 keeps X or Y at the int maximum from overflowing. After the cut, R's corner
    // is the pixel in view coordinates.
    if (AAlpha == 0 || !Cut(X, Y, int64_t(X) + 1, int64_t(Y) + 1, R)) return;
    Mix(R.left, R.top, AColor, AAlpha);
    Touch(R);
}

void TPainter::Line(double X0, double Y0, double X1, double Y1, double APenWidth, COLORREF AColor) {
    // Coverage from each pixel centre's distance to the segment: a pen of round
    // ends whose edge fades over one pixel.
    const double Half = APenWidth / 2;
    // The box reaches one pixel past the pen's edge on each side, enough for the fade, which ends
    // half a pixel outside it.
    const int L = int(std::floor(std::min(X0, X1) - Half - 1)), R = int(std::ceil(std::max(X0, X1) + Half + 1));
    const int T = int(std::floor(std::min(Y0, Y1) - Half - 1)), B = int(std::ceil(std::max(Y0, Y1) + Half + 1));
    const double DX = X1 - X0, DY = Y1 - Y0, Len2 = DX * DX + DY * DY;
    for (int Y = T; Y < B; ++Y)
        for (int X = L; X < R; ++X) {
            const double PX = X + 0.5, PY = Y + 0.5;
            // U is the nearest point's place along the segment, 0 at the start and 1 at the end.
            // Clamping it makes the ends round; a segment of no length keeps U at 0 and draws a
            // dot.
            double U = Len2 > 0 ? ((PX - X0) * DX + (PY - Y0) * DY) / Len2 : 0;
            U = std::clamp(U, 0.0, 1.0);
            const double Dist = std::hypot(PX - (X0 + U * DX), PY - (Y0 + U * DY));
            // For a pen 2 wide, Half is 1: a centre 0.5 away is fully covered, one 1 away gets 0.5
            // (alpha 128), and one 1.5 away gets nothing.
            const double Cover = std::clamp(Half + 0.5 - Dist, 0.0, 1.0);
            if (Cover > 0) Blend(X, Y, AColor, unsigned(std::lround(Cover * 255)));
        }
}

void TPainter::Mask(int X, int Y, const uint8_t* ACoverage, int AWidth, int AHeight, int APitch, COLORREF AColor) {
    RECT R;
    if (!Cut(X, Y, int64_t(X) + AWidth, int64_t(Y) + AHeight, R)) return;
    // The mask's top-left in view coordinates.
    const int64_t MX = int64_t(X) + FOrigin.x, MY = int64_t(Y) + FOrigin.y;
    const uint32_t Color = ToPixel(AColor);
    for (int PY = R.top; PY < R.bottom; ++PY) {
        // Skips the mask's rows and columns that were clipped off: a mask placed at -3 with the
        // clip starting at 0 is read from column 3.
        const uint8_t* Src = ACoverage + size_t(PY - MY) * size_t(APitch) + size_t(R.left - MX);
        if (FDirect) {
            // A glyph's hot loop: straight into the row.
            uint32_t* Dst = PixelAt(FView, 0, PY);
            for (int PX = R.left; PX < R.right; ++PX, ++Src)
                if (const unsigned A = *Src) Dst[PX] = A == 255 ? Color : MixChannels(Dst[PX], Color, A);
        } else {
            for (int PX = R.left; PX < R.right; ++PX, ++Src)
                if (*Src) Mix(PX, PY, AColor, *Src);
        }
    }
    // Reports the whole clipped rectangle, including pixels whose coverage was 0 and that were
    // left alone.
    Touch(R);
}

}  // namespace Windows::Text
