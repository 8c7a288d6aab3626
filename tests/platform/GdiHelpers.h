// DIBs built in memory for the gdi tests, and a bitmap selected into its own DC.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/windows.h"

namespace GdiTest {

using namespace Windows;

inline size_t StrideOf(int AWidth, int ABitCount) { return size_t((int64_t(AWidth) * ABitCount + 31) / 32) * 4; }

// A packed DIB: header (with masks or colour table after it) and pixel rows,
// each in an exactly sized heap block so the address sanitizer sees any overrun.
struct TDib {
    std::vector<uint8_t> Info;
    std::vector<uint8_t> Bits;
    int Width = 0, Height = 0;  // Height as in the header (negative: top-down)
    int BitCount = 0;
    size_t Stride = 0;

    const BITMAPINFO* Header() const { return reinterpret_cast<const BITMAPINFO*>(Info.data()); }
    BITMAPINFO* Header() { return reinterpret_cast<BITMAPINFO*>(Info.data()); }
    int Rows() const { return Height < 0 ? -Height : Height; }
    // Row AY counted from the top of the image.
    uint8_t* Row(int AY) { return Bits.data() + size_t(Height > 0 ? Rows() - 1 - AY : AY) * Stride; }

    // Stores an encoded value (palette index, packed bits, 0x00RRGGBB for 24 bits) at (X, Y from the top).
    void Put(int X, int Y, uint32_t AValue) {
        uint8_t* R = Row(Y);
        switch (BitCount) {
            case 1: R[X / 8] = uint8_t((R[X / 8] & ~(0x80 >> (X % 8))) | ((AValue & 1) << (7 - X % 8))); break;
            case 4:
                R[X / 2] = X % 2 ? uint8_t((R[X / 2] & 0xF0) | (AValue & 0xF))
                                 : uint8_t((R[X / 2] & 0x0F) | ((AValue & 0xF) << 4));
                break;
            case 8: R[X] = uint8_t(AValue); break;
            case 16: std::memcpy(R + 2 * X, &AValue, 2); break;
            case 24: std::memcpy(R + 3 * X, &AValue, 3); break;
            case 32: std::memcpy(R + 4 * X, &AValue, 4); break;
        }
    }
};

// AMasks: three masks for BI_BITFIELDS; AColors: the colour table for <= 8 bits.
inline TDib MakeDib(int AWidth, int AHeight, int ABitCount, DWORD ACompression = BI_RGB,
                    std::vector<DWORD> AMasks = {}, std::vector<COLORREF> AColors = {}, int ARows = -1) {
    TDib D;
    D.Width = AWidth;
    D.Height = AHeight;
    D.BitCount = ABitCount;
    D.Stride = StrideOf(AWidth, ABitCount);
    D.Info.resize(sizeof(BITMAPINFOHEADER) + AMasks.size() * 4 + AColors.size() * 4);
    BITMAPINFOHEADER H{};
    H.biSize = sizeof(BITMAPINFOHEADER);
    H.biWidth = AWidth;
    H.biHeight = AHeight;
    H.biPlanes = 1;
    H.biBitCount = WORD(ABitCount);
    H.biCompression = ACompression;
    H.biClrUsed = DWORD(AColors.size());
    std::memcpy(D.Info.data(), &H, sizeof(H));
    if (!AMasks.empty()) std::memcpy(D.Info.data() + 40, AMasks.data(), AMasks.size() * 4);
    for (size_t I = 0; I < AColors.size(); ++I) {
        RGBQUAD Q{GetBValue(AColors[I]), GetGValue(AColors[I]), GetRValue(AColors[I]), 0};
        std::memcpy(D.Info.data() + 40 + AMasks.size() * 4 + I * 4, &Q, 4);
    }
    D.Bits.assign(D.Stride * size_t(ARows >= 0 ? ARows : D.Rows()), 0);
    return D;
}

inline uint32_t Bgr(COLORREF AColor) {
    return (uint32_t(GetRValue(AColor)) << 16) | (uint32_t(GetGValue(AColor)) << 8) | GetBValue(AColor);
}

// A 24-bit DIB whose pixel (x, y from the top) is AColorAt(x, y).
inline TDib MakeDib24(int AWidth, int AHeight, const std::function<COLORREF(int, int)>& AColorAt) {
    TDib D = MakeDib(AWidth, AHeight, 24);
    for (int Y = 0; Y < D.Rows(); ++Y)
        for (int X = 0; X < AWidth; ++X) D.Put(X, Y, Bgr(AColorAt(X, Y)));
    return D;
}

// Distinct colour for each pixel of a small image.
inline COLORREF Pattern(int X, int Y) { return RGB(BYTE(16 * X + 1), BYTE(16 * Y + 2), 0x80); }

// A bitmap section of the given format selected into a memory DC of its own.
struct TTarget {
    HBITMAP Bitmap = 0;
    HDC DC = 0;
    HGDIOBJ Old = 0;
    void* Bits = nullptr;
    int Width = 0, Height = 0;

    TTarget(int AWidth, int AHeight, int ABitCount = 24, DWORD ACompression = BI_RGB, std::vector<DWORD> AMasks = {},
            std::vector<COLORREF> AColors = {})
        : Width(AWidth), Height(AHeight < 0 ? -AHeight : AHeight) {
        TDib D = MakeDib(AWidth, AHeight, ABitCount, ACompression, AMasks, AColors, 0);
        Bitmap = CreateDIBSection(0, D.Header(), DIB_RGB_COLORS, &Bits, 0, 0);
        DC = CreateCompatibleDC(0);
        Old = SelectObject(DC, Bitmap);
    }
    ~TTarget() {
        if (DC) {
            SelectObject(DC, Old);
            DeleteDC(DC);
        }
        if (Bitmap) DeleteObject(Bitmap);
    }
    TTarget(const TTarget&) = delete;
    TTarget& operator=(const TTarget&) = delete;

    void Fill(COLORREF AColor) {
        HBRUSH B = CreateSolidBrush(AColor);
        RECT R{0, 0, Width, Height};
        FillRect(DC, &R, B);
        DeleteObject(B);
    }
    COLORREF At(int X, int Y) const { return GetPixel(DC, X, Y); }
};

constexpr COLORREF Sentinel = RGB(0xA5, 0x5A, 0xC3);

}  // namespace GdiTest
