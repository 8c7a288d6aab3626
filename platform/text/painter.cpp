// The painter. Everything is clipped here, so that a layout bigger than the
// caller's buffer can never write past it.
#include <algorithm>
#include <cmath>

#include "platform/text/painter.h"

namespace Windows::Text {

namespace {

inline uint32_t Mix(uint32_t ADst, uint32_t ASrc, unsigned AAlpha) {
    const unsigned Inv = 255 - AAlpha;
    uint32_t Out = 0;
    for (int Shift = 0; Shift <= 16; Shift += 8) {
        const unsigned D = (ADst >> Shift) & 0xFF, S = (ASrc >> Shift) & 0xFF;
        // Rounded division by 255 without a divide.
        unsigned V = D * Inv + S * AAlpha + 128;
        V = (V + (V >> 8)) >> 8;
        Out |= uint32_t(V) << Shift;
    }
    return Out;
}

}  // namespace

TPainter::TPainter(const TPixelView& APixels)
    : FBits(APixels.Format.BitCount == 32 ? APixels.Bits : nullptr), FStride(APixels.Stride),
      FBottomUp(APixels.BottomUp), FHeight(APixels.Height), FClipRight(FBits ? std::max(APixels.Width, 0) : 0),
      FClipBottom(FBits ? std::max(APixels.Height, 0) : 0) {}

void TPainter::Restrict(int ALeft, int ATop, int ARight, int ABottom) {
    FClipLeft = std::max(FClipLeft, ALeft);
    FClipTop = std::max(FClipTop, ATop);
    FClipRight = std::max(FClipLeft, std::min(FClipRight, ARight));
    FClipBottom = std::max(FClipTop, std::min(FClipBottom, ABottom));
}

void TPainter::Fill(int ALeft, int ATop, int ARight, int ABottom, uint32_t AColor) {
    const int L = std::max(ALeft, FClipLeft), R = std::min(ARight, FClipRight);
    const int T = std::max(ATop, FClipTop), B = std::min(ABottom, FClipBottom);
    if (L >= R || T >= B) return;
    AColor &= 0xFFFFFF;
    for (int Y = T; Y < B; ++Y) std::fill(Row(Y) + L, Row(Y) + R, AColor);
}

void TPainter::Blend(int X, int Y, uint32_t AColor, unsigned AAlpha) {
    if (X < FClipLeft || X >= FClipRight || Y < FClipTop || Y >= FClipBottom || AAlpha == 0) return;
    uint32_t& P = Row(Y)[X];
    P = AAlpha >= 255 ? (AColor & 0xFFFFFF) : Mix(P, AColor, AAlpha);
}

void TPainter::Line(double X0, double Y0, double X1, double Y1, double APenWidth, uint32_t AColor) {
    // Coverage from each pixel centre's distance to the segment: a pen of round
    // ends whose edge fades over one pixel.
    const double Half = APenWidth / 2;
    const int L = int(std::floor(std::min(X0, X1) - Half - 1)), R = int(std::ceil(std::max(X0, X1) + Half + 1));
    const int T = int(std::floor(std::min(Y0, Y1) - Half - 1)), B = int(std::ceil(std::max(Y0, Y1) + Half + 1));
    const double DX = X1 - X0, DY = Y1 - Y0, Len2 = DX * DX + DY * DY;
    for (int Y = std::max(T, FClipTop); Y < std::min(B, FClipBottom); ++Y)
        for (int X = std::max(L, FClipLeft); X < std::min(R, FClipRight); ++X) {
            const double PX = X + 0.5, PY = Y + 0.5;
            double U = Len2 > 0 ? ((PX - X0) * DX + (PY - Y0) * DY) / Len2 : 0;
            U = std::clamp(U, 0.0, 1.0);
            const double Dist = std::hypot(PX - (X0 + U * DX), PY - (Y0 + U * DY));
            const double Cover = std::clamp(Half + 0.5 - Dist, 0.0, 1.0);
            if (Cover > 0) Blend(X, Y, AColor, unsigned(std::lround(Cover * 255)));
        }
}

void TPainter::Mask(int X, int Y, const uint8_t* ACoverage, int AWidth, int AHeight, int APitch, uint32_t AColor) {
    const int L = std::max(X, FClipLeft), R = std::min(X + AWidth, FClipRight);
    const int T = std::max(Y, FClipTop), B = std::min(Y + AHeight, FClipBottom);
    if (L >= R || T >= B) return;
    AColor &= 0xFFFFFF;
    for (int PY = T; PY < B; ++PY) {
        const uint8_t* Src = ACoverage + size_t(PY - Y) * size_t(APitch) + (L - X);
        uint32_t* Dst = Row(PY);
        for (int PX = L; PX < R; ++PX, ++Src) {
            const unsigned A = *Src;
            if (A == 0) continue;
            Dst[PX] = A == 255 ? AColor : Mix(Dst[PX], AColor, A);
        }
    }
}

}  // namespace Windows::Text
