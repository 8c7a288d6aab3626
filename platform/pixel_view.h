// Pixels in memory as the platform passes them around: a view that never owns
// what it points at. Whoever holds the memory (a bitmap section, a window's
// back buffer, a DIB a program passes in) hands out views of it and keeps the
// memory alive while they are in use; everything that moves or reads pixels
// (blits, fills, text, menus, the display backends' presents) takes a view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/gdi.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows {

// How one pixel is stored. Colours travel between formats as COLORREF (0x00BBGGRR);
// an encoded pixel value is what the format stores (palette index, packed bits,
// or 0x00RRGGBB for 24 bits).
struct TPixelFormat {
    int BitCount = 0;
    DWORD Masks[3] = {0, 0, 0};  // red, green, blue (16 and 32 bits per pixel)
    uint8_t Shifts[3] = {0, 0, 0};
    uint8_t Widths[3] = {0, 0, 0};
    std::vector<RGBQUAD> Colors;  // 1, 4 and 8 bits per pixel

    bool Paletted() const { return BitCount <= 8; }
    // Sets and checks the channel masks: each non-empty and contiguous, no two
    // overlapping, all inside the pixel. False if they are unusable.
    bool SetMasks(DWORD ARed, DWORD AGreen, DWORD ABlue);
    // BitCount 16 with the 5-5-5 layout, 24, or 32 with 8-8-8 in the low three bytes.
    void SetDefaultMasks();
    bool IsBgr24() const { return BitCount == 24; }
    bool IsBgrx32() const {
        return BitCount == 32 && Masks[0] == 0xFF0000 && Masks[1] == 0xFF00 && Masks[2] == 0xFF;
    }
    // Byte-for-byte identical pixels: a row of one can be copied into the other.
    bool SameLayout(const TPixelFormat& AOther) const;
    bool HasDefaultMasks() const;

    COLORREF PaletteColor(uint32_t AIndex) const {
        if (AIndex >= Colors.size()) return 0;
        const RGBQUAD& Q = Colors[AIndex];
        return RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
    }
    COLORREF Decode(uint32_t AValue) const;
    // The stored value nearest to the colour (the nearest palette entry for paletted formats).
    uint32_t Encode(COLORREF AColor) const;
    uint32_t NearestIndex(COLORREF AColor) const;
};

// A rectangle of pixels: Width x Height pixels in Format, Stride bytes from
// one row to the next (padding included), the first row in memory the top one
// or, with BottomUp, the bottom one. Copying a view copies no pixels.
struct TPixelView {
    TPixelFormat Format;
    uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    size_t Stride = 0;
    bool BottomUp = false;

    // Row AY counted from the top of the image, whatever the memory order.
    uint8_t* Row(int AY) const { return Bits + size_t(BottomUp ? Height - 1 - AY : AY) * Stride; }
    RECT Bounds() const { return RECT{0, 0, Width, Height}; }
    bool Empty() const { return !Bits || Width <= 0 || Height <= 0; }
};

// A view of 32-bit 0x00RRGGBB pixels (each stored as its little-endian
// bytes B, G, R, X), rows top-down: the format of windows' back buffers and of
// everything the display backends present.
TPixelView Bgrx32View(uint8_t* ABits, int AWidth, int AHeight, size_t AStride);

// ---- painting on a DC's pixels directly -------------------------------------
//
// For code that composes a whole picture itself and wants no bitmap in
// between (a window's back buffer is written in place): the pixels a DC draws
// on, where the DC's (0, 0) lies in them (its viewport origin included), and
// its clip in the pixels' coordinates (inside them; nothing outside the clip
// may be written).
struct TDCPixels {
    TPixelView Pixels;
    POINT Origin;
    RECT Clip;
};

// Calls AProc with the DC's pixels under the lock that every drawing call on
// them takes, so other threads' drawing and the presenting of a window wait
// until it returns. AProc returns the rectangle it wrote, in the pixels'
// coordinates (an empty one for none), which is then reported as drawn like any
// drawing call's. FALSE for a bad DC (ERROR_INVALID_HANDLE) or one with nothing
// to draw on (ERROR_INVALID_PARAMETER); AProc is not called then.
using TPaintPixelsProc = RECT (*)(const TDCPixels& APixels, void* AContext);
BOOL PaintPixels(HDC ADC, TPaintPixelsProc AProc, void* AContext);

// The same with any callable taking const TDCPixels& and returning RECT.
template <class F>
BOOL PaintPixels(HDC ADC, F&& APaint) {
    using TCallable = std::remove_reference_t<F>;
    return PaintPixels(
        ADC, [](const TDCPixels& APixels, void* AContext) -> RECT { return (*static_cast<TCallable*>(AContext))(APixels); },
        const_cast<void*>(static_cast<const void*>(&APaint)));
}

}  // namespace Windows

TOVREN_PUBLIC_END
