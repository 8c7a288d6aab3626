// Drives the DIB functions with headers, extents, modes and clips taken from
// the input: CreateDIBSection, SetDIBits, GetDIBits, StretchDIBits, StretchBlt
// and BitBlt on small memory DCs. Each must either refuse or do its work
// inside the buffers the caller handed it (every buffer is an exactly sized
// heap block, so the address sanitizer sees a byte too far), and a blit onto a
// clipped DC must leave every pixel outside the clip as it was.
//
// Sizes stay small (at most 48 x 48 pixels wherever pixels are read or made)
// so that nothing legitimate comes near the fuzzer's malloc limit; only
// headers that are never paired with pixels (GetDIBits asked for the header
// alone) claim sizes in the millions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/windows.h"

namespace {

using namespace Windows;

// The input read from the front; past its end every read is 0.
class TInput {
public:
    TInput(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
    bool Empty() const { return FPos >= FSize; }
    uint8_t U8() { return FPos < FSize ? FData[FPos++] : 0; }
    uint16_t U16() { return uint16_t(U8() | (U8() << 8)); }
    uint32_t U32() { return uint32_t(U16()) | (uint32_t(U16()) << 16); }
    // A coordinate or extent: mostly near the bitmaps, now and then anywhere.
    int Coord() {
        uint8_t B = U8();
        if (B == 0xFF) return int(U32());
        if (B == 0xFE) return -int(U16());
        return int(B % 80) - 24;
    }
    // Fills a buffer with the input's next bytes, repeating them when they run out.
    void Fill(std::vector<uint8_t>& ABuffer) {
        const size_t Left = FSize - std::min(FPos, FSize);
        for (size_t I = 0; I < ABuffer.size(); ++I) ABuffer[I] = Left ? FData[FPos + I % Left] : uint8_t(I * 37);
        FPos += std::min(Left, ABuffer.size());
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

size_t StrideOf(int64_t AWidth, int ABitCount) { return size_t((AWidth * ABitCount + 31) / 32) * 4; }

// A BITMAPINFO as a caller would build it: exactly the bytes its header says
// follow it (masks, colour table), and for GetDIBits room for a full table.
struct THeader {
    std::vector<uint8_t> Info;
    int64_t Width = 0, Height = 0;
    int BitCount = 0;
    bool Readable = false;  // a header the fuzzer can size pixel rows for

    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(Info.data()); }
    size_t Stride() const { return Readable ? StrideOf(Width, BitCount) : 0; }
    size_t Rows() const { return size_t(Height < 0 ? -Height : Height); }
};

THeader MakeHeader(TInput& AIn, bool APixels, bool AFullTable) {
    static const DWORD Sizes[] = {40, 40, 40, 12, 52, 56, 108, 124, 39, 64};
    static const int Depths[] = {1, 4, 8, 16, 24, 32};
    THeader H;
    const DWORD Size = Sizes[AIn.U8() % std::size(Sizes)];
    const uint8_t W = AIn.U8(), Hb = AIn.U8();
    H.Width = W == 0 ? 0 : W == 0xFF ? -1 : 1 + W % 48;
    H.Height = (Hb & 0x7F) == 0 ? 0 : 1 + (Hb & 0x7F) % 48;
    if (!APixels && W == 0xFE) H.Width = AIn.U32() & 0x7FFFFFFF;
    if (!APixels && (Hb & 0x7F) == 0x7F) H.Height = AIn.U32() & 0x7FFFFFFF;
    if (Hb & 0x80) H.Height = -H.Height;
    const uint8_t D = AIn.U8();
    H.BitCount = D >= 250 ? AIn.U8() % 40 : Depths[D % 6];
    const uint8_t C = AIn.U8();
    const DWORD Compression = C < 180 ? BI_RGB : C < 240 ? BI_BITFIELDS : DWORD(C % 8);
    const WORD Planes = (AIn.U8() & 0xF0) == 0xF0 ? WORD(AIn.U8() % 3) : 1;
    const uint8_t ClrUsed = AIn.U8();
    const bool Core = Size == 12;
    if (Core && H.Height < 0) H.Height = -H.Height;  // the core header's sizes are unsigned

    // Masks at byte 40 whatever the header's size; the table after the header,
    // after the masks too for the plain 40-byte header.
    const bool Masks = !Core && Compression == BI_BITFIELDS;
    const size_t TableAt = Size + (Size == 40 && Masks ? 12 : 0);
    size_t Entries = 0;
    if (H.BitCount == 1 || H.BitCount == 4 || H.BitCount == 8) {
        const size_t Max = size_t(1) << H.BitCount;
        Entries = AFullTable || Core || ClrUsed == 0 || ClrUsed > Max ? Max : ClrUsed;
    }
    const size_t Bytes = std::max<size_t>({TableAt + Entries * (Core ? 3 : 4), size_t(Masks ? 52 : 0), size_t(AFullTable ? 40 : 0)});
    H.Info.assign(Bytes, 0);
    uint8_t* P = H.Info.data();
    std::memcpy(P, &Size, 4);
    if (Core) {
        const WORD Fields[4] = {WORD(H.Width), WORD(H.Height), Planes, WORD(H.BitCount)};
        std::memcpy(P + 4, Fields, sizeof(Fields));
    } else if (Bytes >= 40) {
        BITMAPINFOHEADER B{};
        B.biSize = Size;
        B.biWidth = LONG(H.Width);
        B.biHeight = LONG(H.Height);
        B.biPlanes = Planes;
        B.biBitCount = WORD(H.BitCount);
        B.biCompression = Compression;
        B.biClrUsed = ClrUsed;
        std::memcpy(P, &B, sizeof(B));
    }
    if (Masks) {
        DWORD M[3];
        switch (AIn.U8() % 5) {
            case 0:
                if (H.BitCount == 16) {
                    M[0] = 0xF800, M[1] = 0x07E0, M[2] = 0x001F;
                } else {
                    M[0] = 0xFF0000, M[1] = 0xFF00, M[2] = 0xFF;
                }
                break;
            case 1: M[0] = 0x001F, M[1] = 0x03E0, M[2] = 0x7C00; break;
            case 2: M[0] = 0xFF, M[1] = 0xFF00, M[2] = 0xFF000000; break;
            case 3: M[0] = 0, M[1] = 0x0F0F, M[2] = 0xF0; break;
            default:
                M[0] = AIn.U32(), M[1] = AIn.U32(), M[2] = AIn.U32();
                break;
        }
        std::memcpy(P + 40, M, sizeof(M));
    }
    for (size_t I = 0; I < Entries; ++I) {
        uint8_t* E = P + TableAt + I * (Core ? 3 : 4);
        E[0] = AIn.U8();
        E[1] = AIn.U8();
        E[2] = uint8_t(I);
    }
    H.Readable = H.Width > 0 && H.Width <= 48 && H.BitCount > 0 && H.Rows() <= 48;
    return H;
}

// A bitmap section selected into a DC of its own, with the clip the fuzzer set
// on it kept alongside (device coordinates) to check blits against.
struct TSurface {
    HDC DC = 0;
    HBITMAP Bitmap = 0;
    uint8_t* Bits = nullptr;
    int Width = 0, Height = 0, BitCount = 0;
    bool BottomUp = true;
    size_t Stride = 0;
    POINT Viewport{0, 0};
    bool Clipped = false;
    int64_t ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;

    TSurface() = default;
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;
    ~TSurface() { Release(); }

    void Release() {
        if (DC) DeleteDC(DC);
        if (Bitmap) DeleteObject(Bitmap);
        DC = 0;
        Bitmap = 0;
    }

    // A section from the input's header, or a plain one when it is refused.
    void Make(TInput& AIn) {
        Release();
        THeader H = MakeHeader(AIn, true, false);
        void* Bits = nullptr;
        Bitmap = CreateDIBSection(0, H.Get(), AIn.U8() & 1 ? DIB_PAL_COLORS : DIB_RGB_COLORS, &Bits, 0, 0);
        BottomUp = H.Height > 0;
        if (!Bitmap) {
            BottomUp = false;
            BITMAPINFO Plain{};
            Plain.bmiHeader = BITMAPINFOHEADER{40, 7, -5, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            Bitmap = CreateDIBSection(0, &Plain, DIB_RGB_COLORS, &Bits, 0, 0);
            if (!Bitmap) __builtin_trap();
        }
        DIBSECTION S{};
        if (GetObjectA(Bitmap, sizeof(S), &S) != int(sizeof(S))) __builtin_trap();
        Bits = S.dsBm.bmBits;
        this->Bits = static_cast<uint8_t*>(Bits);
        Width = S.dsBm.bmWidth;
        Height = S.dsBm.bmHeight;
        BitCount = S.dsBm.bmBitsPixel;
        Stride = size_t(S.dsBm.bmWidthBytes);
        if (S.dsBmih.biSizeImage != Stride * size_t(Height)) __builtin_trap();
        DC = CreateCompatibleDC(0);
        SelectObject(DC, Bitmap);
        Viewport = POINT{0, 0};
        Clipped = false;
    }

    bool Checked() const { return Clipped && BitCount >= 8; }

    bool InClip(int X, int Y) const { return X >= ClipLeft && X < ClipRight && Y >= ClipTop && Y < ClipBottom; }

    // Every byte of every pixel outside the clip must be as in ABefore.
    void ExpectOutsideUnchanged(const std::vector<uint8_t>& ABefore) const {
        const int Bytes = BitCount / 8;
        for (int Y = 0; Y < Height; ++Y) {
            const size_t Row = size_t(BottomUp ? Height - 1 - Y : Y) * Stride;
            for (int X = 0; X < Width; ++X) {
                if (InClip(X, Y)) continue;
                const size_t At = Row + size_t(X) * size_t(Bytes);
                if (std::memcmp(ABefore.data() + At, Bits + At, size_t(Bytes)) != 0) __builtin_trap();
            }
        }
    }
};

// Pixel rows for a header, exactly as many bytes as ALines of its rows.
std::vector<uint8_t> RowsFor(TInput& AIn, const THeader& AHeader, size_t ALines) {
    std::vector<uint8_t> Rows(std::max<size_t>(AHeader.Stride() * ALines, 1));
    AIn.Fill(Rows);
    return Rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    TInput In(AData, ASize);
    TSurface Dst, Src;
    Dst.Make(In);
    Src.Make(In);
    for (int Step = 0; Step < 24 && !In.Empty(); ++Step) {
        // The low bits choose the call, 0x80 the surface it works on, 0x40 a blit within one bitmap.
        const uint8_t Op = In.U8();
        const int Call = (Op & 0x0F) % 11;
        TSurface& On = Op & 0x80 ? Src : Dst;
        std::vector<uint8_t> Before;
        if (On.Checked()) Before.assign(On.Bits, On.Bits + On.Stride * size_t(On.Height));
        bool Blit = false;
        switch (Call) {
            case 0: {
                THeader H = MakeHeader(In, true, false);
                const UINT Start = In.U8() % 56, Lines = In.U8() % 56;
                if (!H.Readable) break;
                std::vector<uint8_t> Rows = RowsFor(In, H, Lines);
                SetDIBits(In.U8() & 1 ? On.DC : 0, On.Bitmap, Start, Lines, Rows.data(), H.Get(), DIB_RGB_COLORS);
                break;
            }
            case 1: {
                THeader H = MakeHeader(In, In.U8() & 1, true);
                const UINT Start = In.U8() % 56, Lines = In.U8() % 56;
                const uint8_t How = In.U8();
                if (How & 1) H.Get()->bmiHeader.biBitCount = 0;
                if (H.Readable && !(How & 2)) {
                    std::vector<uint8_t> Rows(std::max<size_t>(H.Stride() * Lines, 1));
                    const int Got = GetDIBits(On.DC, On.Bitmap, Start, Lines, Rows.data(), H.Get(), DIB_RGB_COLORS);
                    if (Got < 0 || UINT(Got) > std::max<UINT>(Lines, 1)) __builtin_trap();
                } else {
                    GetDIBits(How & 4 ? On.DC : 0, On.Bitmap, Start, Lines, nullptr, H.Get(), DIB_RGB_COLORS);
                }
                break;
            }
            case 2: {
                THeader H = MakeHeader(In, true, false);
                const int X = In.Coord(), Y = In.Coord(), W = In.Coord(), Ht = In.Coord();
                const int XS = In.Coord(), YS = In.Coord(), SW = In.Coord(), SH = In.Coord();
                if (!H.Readable) break;
                std::vector<uint8_t> Rows = RowsFor(In, H, H.Rows());
                const int Got = StretchDIBits(On.DC, X, Y, W, Ht, XS, YS, SW, SH, Rows.data(), H.Get(), DIB_RGB_COLORS,
                                              SRCCOPY);
                if (Got != 0 && size_t(Got) != H.Rows()) __builtin_trap();
                Blit = true;
                break;
            }
            case 3:
            case 4: {
                TSurface& From = Op & 0x40 ? On : (&On == &Dst ? Src : Dst);  // now and then within one bitmap
                const int X = In.Coord(), Y = In.Coord(), W = In.Coord(), Ht = In.Coord();
                const int XS = In.Coord(), YS = In.Coord();
                if (Call == 3)
                    StretchBlt(On.DC, X, Y, W, Ht, From.DC, XS, YS, In.Coord(), In.Coord(), SRCCOPY);
                else
                    BitBlt(On.DC, X, Y, W, Ht, From.DC, XS, YS, In.U8() & 1 ? SRCCOPY : In.U32());
                Blit = true;
                break;
            }
            case 5: SetStretchBltMode(On.DC, In.U8() % 6); break;
            case 6: {
                const int X = In.Coord(), Y = In.Coord();
                SetViewportOrgEx(On.DC, X, Y, nullptr);
                On.Viewport = POINT{X, Y};
                break;
            }
            case 7: {
                const int L = In.Coord(), T = In.Coord(), R = In.Coord(), B = In.Coord();
                IntersectClipRect(On.DC, L, T, R, B);
                auto Clamp = [](int64_t V) { return std::clamp<int64_t>(V, INT32_MIN, INT32_MAX); };
                int64_t CL = Clamp(int64_t(std::min(L, R)) + On.Viewport.x);
                int64_t CT = Clamp(int64_t(std::min(T, B)) + On.Viewport.y);
                int64_t CR = Clamp(int64_t(std::max(L, R)) + On.Viewport.x);
                int64_t CB = Clamp(int64_t(std::max(T, B)) + On.Viewport.y);
                if (On.Clipped) {
                    CL = std::max(CL, On.ClipLeft), CT = std::max(CT, On.ClipTop);
                    CR = std::min(CR, On.ClipRight), CB = std::min(CB, On.ClipBottom);
                }
                On.Clipped = true;
                On.ClipLeft = CL, On.ClipTop = CT, On.ClipRight = CR, On.ClipBottom = CB;
                break;
            }
            case 8: On.Make(In); break;
            case 9: {
                DIBSECTION S;
                GetObjectA(On.Bitmap, int(In.U8() % (sizeof(S) + 8)), &S);
                break;
            }
            default: {
                // A saved and restored state puts the clip and origin back as they were.
                const int Saved = SaveDC(On.DC);
                const int X = In.Coord(), Y = In.Coord();
                OffsetViewportOrgEx(On.DC, X, Y, nullptr);
                IntersectClipRect(On.DC, In.Coord(), In.Coord(), In.Coord(), In.Coord());
                StretchBlt(On.DC, In.Coord(), In.Coord(), In.Coord(), In.Coord(), Src.DC, In.Coord(), In.Coord(),
                           In.Coord(), In.Coord(), SRCCOPY);
                RestoreDC(On.DC, Saved);
                Blit = true;
                break;
            }
        }
        if (Blit && !Before.empty()) On.ExpectOutsideUnchanged(Before);
    }
    return 0;
}
