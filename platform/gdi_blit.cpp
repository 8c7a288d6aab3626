// Copying pixels between pixel views: the stretching core, StretchDIBits and the DC-to-DC blits.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"

namespace Windows::Gdi {

namespace {

// Where destination pixel ADest (counted from the start of the destination
// span) takes its colour from, counted from the start of the source span.
// Sampling at pixel centres makes every source pixel an exact block on integer
// upscales. Falls back to 128 bits when both factors come near 2^32.
inline int64_t SourceIndex(int64_t ADest, int64_t ADestLength, int64_t ASrcLength, bool AMirror) {
    if (AMirror) ADest = ADestLength - 1 - ADest;
    if (ASrcLength == ADestLength) return ADest;
    if (ADest < (int64_t(1) << 31) && ASrcLength < (int64_t(1) << 30))
        return (2 * ADest + 1) * ASrcLength / (2 * ADestLength);
    return int64_t((__int128(2 * ADest + 1) * ASrcLength) / (__int128(2) * ADestLength));
}

// Source coordinates for the destination span [AFrom, ATo), -1 where they fall outside
// the source. The valid entries form one run (the mapping is monotonic); AFirst/ALast bound it.
bool MapSpan(int64_t AFrom, int64_t ATo, int64_t ADestStart, int64_t ADestLength, int64_t ASrcStart,
             int64_t ASrcLength, int ASrcLimit, bool AMirror, std::vector<int>& AMap, int& AFirst, int& ALast) {
    AMap.resize(size_t(ATo - AFrom));
    AFirst = -1;
    ALast = -1;
    for (int64_t D = AFrom; D < ATo; ++D) {
        int64_t S = ASrcStart + SourceIndex(D - ADestStart, ADestLength, ASrcLength, AMirror);
        int K = int(D - AFrom);
        if (S >= 0 && S < ASrcLimit) {
            AMap[size_t(K)] = int(S);
            if (AFirst < 0) AFirst = K;
            ALast = K;
        } else {
            AMap[size_t(K)] = -1;
        }
    }
    return AFirst >= 0;
}

enum class TCopyKind { Generic, Same, Bgr24ToBgrx32, Bgrx32ToBgr24 };

TCopyKind CopyKindOf(const TPixelFormat& ADst, const TPixelFormat& ASrc) {
    if (ASrc.BitCount >= 8 && ASrc.SameLayout(ADst)) return TCopyKind::Same;
    if (ASrc.IsBgr24() && ADst.IsBgrx32()) return TCopyKind::Bgr24ToBgrx32;
    if (ASrc.IsBgrx32() && ADst.IsBgr24()) return TCopyKind::Bgrx32ToBgr24;
    return TCopyKind::Generic;
}

// Pixel-sized copies with the size known at compile time, so they become plain moves.
template <size_t N>
void GatherRow(uint8_t* ADst, const uint8_t* ASrc, const int* AMap, int ACount) {
    for (int I = 0; I < ACount; ++I, ADst += N) std::memcpy(ADst, ASrc + size_t(AMap[I]) * N, N);
}

void GatherSame(int ABytes, uint8_t* ADst, const uint8_t* ASrc, const int* AMap, int ACount) {
    switch (ABytes) {
        case 1: GatherRow<1>(ADst, ASrc, AMap, ACount); break;
        case 2: GatherRow<2>(ADst, ASrc, AMap, ACount); break;
        case 3: GatherRow<3>(ADst, ASrc, AMap, ACount); break;
        default: GatherRow<4>(ADst, ASrc, AMap, ACount); break;
    }
}

inline void PutBgrx(uint8_t* ADst, const uint8_t* ABgr) {
    uint32_t V = uint32_t(ABgr[0]) | (uint32_t(ABgr[1]) << 8) | (uint32_t(ABgr[2]) << 16);
    std::memcpy(ADst, &V, 4);
}

void Bgr24ToBgrx32(uint8_t* ADst, const uint8_t* ASrc, const int* AMap, int ACount, bool AConsecutive) {
    if (!AConsecutive) {
        for (int I = 0; I < ACount; ++I, ADst += 4) PutBgrx(ADst, ASrc + size_t(AMap[I]) * 3);
        return;
    }
    const uint8_t* Q = ASrc + size_t(AMap[0]) * 3;
    int I = 0;
    // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
    for (; I + 4 <= ACount; I += 4, ADst += 16, Q += 12) {
        uint32_t W[3], P[4];
        std::memcpy(W, Q, 12);
        P[0] = W[0] & 0x00FFFFFF;
        P[1] = (W[0] >> 24) | ((W[1] & 0xFFFF) << 8);
        P[2] = (W[1] >> 16) | ((W[2] & 0xFF) << 16);
        P[3] = W[2] >> 8;
        std::memcpy(ADst, P, 16);
    }
    for (; I < ACount; ++I, ADst += 4, Q += 3) PutBgrx(ADst, Q);
}

void Bgrx32ToBgr24(uint8_t* ADst, const uint8_t* ASrc, const int* AMap, int ACount) {
    for (int I = 0; I < ACount; ++I, ADst += 3) std::memcpy(ADst, ASrc + size_t(AMap[I]) * 4, 3);
}

// The source pixels [ALow, AHigh) that fall on each destination pixel of the
// span [AFrom, ATo), cut to [0, ASrcLimit). Where the axis does not shrink the
// run is the one pixel the centre sampling picked (AMap).
void MapRuns(int64_t AFrom, int64_t ATo, int64_t ADestStart, int64_t ADestLength, int64_t ASrcStart,
             int64_t ASrcLength, int ASrcLimit, bool AMirror, const std::vector<int>& AMap, std::vector<int>& ALow,
             std::vector<int>& AHigh) {
    ALow.resize(size_t(ATo - AFrom));
    AHigh.resize(size_t(ATo - AFrom));
    for (int64_t D = AFrom; D < ATo; ++D) {
        const size_t K = size_t(D - AFrom);
        if (ASrcLength <= ADestLength) {
            ALow[K] = AMap[K];
            AHigh[K] = AMap[K] + 1;
            continue;
        }
        int64_t Index = D - ADestStart;
        if (AMirror) Index = ADestLength - 1 - Index;
        int64_t Low = ASrcStart + int64_t(__int128(Index) * ASrcLength / ADestLength);
        int64_t High = ASrcStart + int64_t(__int128(Index + 1) * ASrcLength / ADestLength);
        ALow[K] = int(std::clamp<int64_t>(Low, 0, ASrcLimit));
        AHigh[K] = int(std::clamp<int64_t>(High, 0, ASrcLimit));
    }
}

// Win32 cuts a mirrored source to its bitmap before it maps anything, and cuts
// the destination by the same share at the same end of its rectangle (not at the
// end the cut pixels would have landed on), so what is left is mirrored within
// the two smaller rectangles. False when nothing of the source is left.
bool CutMirroredSource(int64_t& ADstLow, int64_t& ADstHigh, int64_t& ASrcLow, int64_t& ASrcHigh, int ASrcLimit) {
    const int64_t DestLength = ADstHigh - ADstLow, SrcLength = ASrcHigh - ASrcLow;
    const int64_t CutLow = std::max<int64_t>(0, -ASrcLow), CutHigh = std::max<int64_t>(0, ASrcHigh - ASrcLimit);
    if (CutLow == 0 && CutHigh == 0) return true;
    if (CutLow + CutHigh >= SrcLength) return false;
    ADstLow += int64_t(__int128(CutLow) * DestLength / SrcLength);
    ADstHigh -= int64_t(__int128(CutHigh) * DestLength / SrcLength);
    ASrcLow += CutLow;
    ASrcHigh -= CutHigh;
    return ADstLow < ADstHigh;
}

}  // namespace

RECT StretchPixels(const TPixelView& ADst, const TRect64& ADstRect, const RECT& AClip, const TPixelView& ASrc,
                    const TRect64& ASrcRect, bool AMirrorX, bool AMirrorY, int AMode) {
    const RECT None{0, 0, 0, 0};
    TRect64 DstRect = ADstRect, SrcRect = ASrcRect;
    if (AMirrorX && !CutMirroredSource(DstRect.Left, DstRect.Right, SrcRect.Left, SrcRect.Right, ASrc.Width))
        return None;
    if (AMirrorY && !CutMirroredSource(DstRect.Top, DstRect.Bottom, SrcRect.Top, SrcRect.Bottom, ASrc.Height))
        return None;
    const int64_t DW = DstRect.Right - DstRect.Left, DH = DstRect.Bottom - DstRect.Top;
    const int64_t SW = SrcRect.Right - SrcRect.Left, SH = SrcRect.Bottom - SrcRect.Top;
    if (DW <= 0 || DH <= 0 || SW <= 0 || SH <= 0 || !ASrc.Bits || !ADst.Bits) return None;
    const int64_t X0 = std::max<int64_t>(DstRect.Left, AClip.left), X1 = std::min<int64_t>(DstRect.Right, AClip.right);
    const int64_t Y0 = std::max<int64_t>(DstRect.Top, AClip.top), Y1 = std::min<int64_t>(DstRect.Bottom, AClip.bottom);
    if (X0 >= X1 || Y0 >= Y1) return None;

    // Kept per thread: every blit needs them, and painting is frequent.
    thread_local std::vector<int> XMap, YMap;
    int XFirst, XLast, YFirst, YLast;
    if (!MapSpan(X0, X1, DstRect.Left, DW, SrcRect.Left, SW, ASrc.Width, AMirrorX, XMap, XFirst, XLast)) return None;
    if (!MapSpan(Y0, Y1, DstRect.Top, DH, SrcRect.Top, SH, ASrc.Height, AMirrorY, YMap, YFirst, YLast)) return None;

    if ((AMode == BLACKONWHITE || AMode == WHITEONBLACK) && (SW > DW || SH > DH)) {
        // Shrinking by merging: every source pixel that falls on a destination
        // pixel counts, its value ANDed or ORed into the others'.
        thread_local std::vector<int> XLow, XHigh, YLow, YHigh;
        MapRuns(X0, X1, DstRect.Left, DW, SrcRect.Left, SW, ASrc.Width, AMirrorX, XMap, XLow, XHigh);
        MapRuns(Y0, Y1, DstRect.Top, DH, SrcRect.Top, SH, ASrc.Height, AMirrorY, YMap, YLow, YHigh);
        TPixelView Src = ASrc;
        std::vector<uint8_t> CopyBits;
        if (ASrc.Bits == ADst.Bits) {
            CopyBits.assign(ASrc.Bits, ASrc.Bits + ASrc.Stride * size_t(ASrc.Height));
            Src.Bits = CopyBits.data();
        }
        const bool Same = Src.Format.SameLayout(ADst.Format);
        const bool And = AMode == BLACKONWHITE;
        TEncoder Encode(ADst.Format);
        for (int K = YFirst; K <= YLast; ++K) {
            uint8_t* D = ADst.Row(int(Y0) + K);
            for (int I = XFirst; I <= XLast; ++I) {
                bool Any = false;
                uint32_t Value = 0;
                for (int SY = YLow[size_t(K)]; SY < YHigh[size_t(K)]; ++SY) {
                    const uint8_t* S = Src.Row(SY);
                    for (int SX = XLow[size_t(I)]; SX < XHigh[size_t(I)]; ++SX) {
                        uint32_t V = ReadValue(Src.Format.BitCount, S, SX);
                        Value = !Any ? V : And ? (Value & V) : (Value | V);
                        Any = true;
                    }
                }
                if (!Any) continue;
                WriteValue(ADst.Format.BitCount, D, int(X0) + I, Same ? Value : Encode(Src.Format.Decode(Value)));
            }
        }
        return RECT{LONG(X0) + XFirst, LONG(Y0) + YFirst, LONG(X0) + XLast + 1, LONG(Y0) + YLast + 1};
    }

    // Copying within the same pixels: read from a copy of the source rows so no
    // pixel is overwritten before it has been read.
    const TPixelView* Src = &ASrc;
    TPixelView Copy;
    std::vector<uint8_t> CopyBits;
    if (ASrc.Bits == ADst.Bits) {
        int Low = std::min(YMap[size_t(YFirst)], YMap[size_t(YLast)]);
        int High = std::max(YMap[size_t(YFirst)], YMap[size_t(YLast)]);
        CopyBits.resize(size_t(High - Low + 1) * ASrc.Stride);
        for (int Y = Low; Y <= High; ++Y)
            std::memcpy(CopyBits.data() + size_t(Y - Low) * ASrc.Stride, ASrc.Row(Y), ASrc.Stride);
        Copy.Bits = CopyBits.data();
        Copy.Width = ASrc.Width;
        Copy.Height = High - Low + 1;
        Copy.Stride = ASrc.Stride;
        Copy.BottomUp = false;
        Copy.Format = ASrc.Format;
        for (int K = YFirst; K <= YLast; ++K) YMap[size_t(K)] -= Low;
        Src = &Copy;
    }

    const int Count = XLast - XFirst + 1;
    const int DstX = int(X0) + XFirst;
    const int* Map = XMap.data() + XFirst;
    const bool Consecutive = !AMirrorX && SW == DW;
    const TCopyKind Kind = CopyKindOf(ADst.Format, Src->Format);
    const int DstBytes = ADst.Format.BitCount / 8, SrcBytes = Src->Format.BitCount / 8;
    TEncoder Encode(ADst.Format);

    for (int K = YFirst; K <= YLast; ++K) {
        uint8_t* D = ADst.Row(int(Y0) + K);
        const uint8_t* S = Src->Row(YMap[size_t(K)]);
        switch (Kind) {
            case TCopyKind::Same:
                if (Consecutive)
                    std::memcpy(D + size_t(DstX) * DstBytes, S + size_t(Map[0]) * SrcBytes, size_t(Count) * DstBytes);
                else
                    GatherSame(DstBytes, D + size_t(DstX) * DstBytes, S, Map, Count);
                break;
            case TCopyKind::Bgr24ToBgrx32: Bgr24ToBgrx32(D + size_t(DstX) * 4, S, Map, Count, Consecutive); break;
            case TCopyKind::Bgrx32ToBgr24: Bgrx32ToBgr24(D + size_t(DstX) * 3, S, Map, Count); break;
            case TCopyKind::Generic:
                for (int I = 0; I < Count; ++I)
                    WriteValue(ADst.Format.BitCount, D, DstX + I, Encode(ReadColor(Src->Format, S, Map[I])));
                break;
        }
    }
    return RECT{DstX, LONG(Y0) + YFirst, DstX + Count, LONG(Y0) + YLast + 1};
}

}  // namespace Windows::Gdi

namespace Windows {

using namespace Gdi;

int StretchDIBits(HDC ADC, int XDest, int YDest, int ADestWidth, int ADestHeight, int XSrc, int YSrc, int ASrcWidth,
                  int ASrcHeight, const void* ABits, const BITMAPINFO* AInfo, UINT AUsage, DWORD ARop) {
    TDrawState State;
    if (!ReadDrawState(ADC, State, true)) return 0;
    if (ARop != SRCCOPY || !ABits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TDibLayout Layout;
    if (DWORD Error = ReadDibHeader(AInfo, AUsage, Layout)) {
        SetLastError(Error);
        return 0;
    }
    if (ADestWidth == 0 || ADestHeight == 0 || ASrcWidth == 0 || ASrcHeight == 0) return 0;

    TPixelView Source = DibView(Layout, ABits);
    TRect64 Src = SignedRect(XSrc, YSrc, ASrcWidth, ASrcHeight);
    if (ASrcWidth < 0 || ASrcHeight < 0) {
        // A negative source extent reaches back from the origin without it, and
        // the source must then lie wholly inside the DIB, as in Win32.
        const int64_t X1 = int64_t(XSrc) + ASrcWidth, Y1 = int64_t(YSrc) + ASrcHeight;
        Src = TRect64{std::min<int64_t>(XSrc, X1), std::min<int64_t>(YSrc, Y1), std::max<int64_t>(XSrc, X1),
                      std::max<int64_t>(YSrc, Y1)};
        if (Src.Left < 0 || Src.Top < 0 || Src.Right > Layout.Width || Src.Bottom > Layout.Height) return 0;
    }
    // Win32 counts the source rows of a top-down DIB from the top only when it
    // copies without stretching (or mirroring); otherwise from the bottom, as for
    // bottom-up DIBs.
    if (Layout.BottomUp || ADestWidth != ASrcWidth || ADestHeight != ASrcHeight) {
        // The caller counts source rows from the bottom; turn the rectangle over
        // into rows counted from the top, which is how views are addressed.
        int64_t Top = int64_t(Layout.Height) - Src.Bottom, Bottom = int64_t(Layout.Height) - Src.Top;
        Src.Top = Top;
        Src.Bottom = Bottom;
    }
    TRect64 Dst = SignedRect(int64_t(XDest) + State.Origin.x, int64_t(YDest) + State.Origin.y, ADestWidth, ADestHeight);
    const TDrawTarget& Target = *State.Target;
    RECT Written;
    {
        TTargetLock Lock(Target);
        Written = StretchPixels(Target, Dst, State.Clip, Source, Src, (ADestWidth < 0) != (ASrcWidth < 0),
                                 (ADestHeight < 0) != (ASrcHeight < 0), State.StretchMode);
    }
    ReportDirty(Target, Written);
    // The count is the DIB's scan lines, however many of them the rectangles took.
    return Layout.Height;
}

BOOL StretchBlt(HDC ADest, int XDest, int YDest, int ADestWidth, int ADestHeight, HDC ASrc, int XSrc, int YSrc,
                int ASrcWidth, int ASrcHeight, DWORD ARop) {
    TDrawState To, From;
    if (!ReadDrawState(ADest, To, true)) return FALSE;
    if (!ReadDrawState(ASrc, From, true)) return FALSE;
    if (ARop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ADestWidth == 0 || ADestHeight == 0 || ASrcWidth == 0 || ASrcHeight == 0) return TRUE;
    TRect64 Dst = SignedRect(int64_t(XDest) + To.Origin.x, int64_t(YDest) + To.Origin.y, ADestWidth, ADestHeight);
    TRect64 Src = SignedRect(int64_t(XSrc) + From.Origin.x, int64_t(YSrc) + From.Origin.y, ASrcWidth, ASrcHeight);
    if (To.StretchMode == BLACKONWHITE || To.StretchMode == WHITEONBLACK) {
        // Merging onto a destination one pixel wide (high), Win32 leaves out the
        // last source pixel (row) of a positive source extent.
        if ((ADestWidth == 1 || ADestWidth == -1) && ASrcWidth > 1) --Src.Right;
        if ((ADestHeight == 1 || ADestHeight == -1) && ASrcHeight > 1) --Src.Bottom;
    }
    const TDrawTarget& Target = *To.Target;
    RECT Written;
    {
        TTargetLock Lock(Target, From.Target.get());
        Written = StretchPixels(Target, Dst, To.Clip, *From.Target, Src, (ADestWidth < 0) != (ASrcWidth < 0),
                                 (ADestHeight < 0) != (ASrcHeight < 0), To.StretchMode);
    }
    ReportDirty(Target, Written);
    return TRUE;
}

BOOL BitBlt(HDC ADest, int X, int Y, int AWidth, int AHeight, HDC ASrc, int XSrc, int YSrc, DWORD ARop) {
    return StretchBlt(ADest, X, Y, AWidth, AHeight, ASrc, XSrc, YSrc, AWidth, AHeight, ARop);
}

}  // namespace Windows
