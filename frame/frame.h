// A 24-bit pixel buffer over a bitmap section: pixels are read and written
// straight in the section's memory, and the whole buffer goes to a device in one
// blit.
//
// Memory layout: rows bottom-up (memory row 0 is the bottom row on screen), three
// bytes per pixel (blue, green, red), rows padded to a multiple of 4 bytes. The
// padding belongs to no pixel and is never written.
//
// A pixel value is 0x00RRGGBB: its low three bytes are the pixel's bytes in
// memory order. The frame converts no colours; a TColor (0x00BBGGRR) must have
// its red and blue bytes exchanged before it goes in (see ColorToPixel).
#pragma once

#include <cstdint>

#include "classlib/Classes.h"
#include "classlib/Graphics.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace frame {

using TPixel = uint32_t;

// The pixel value of a class-library colour: lowest and third byte exchanged, top byte dropped.
inline constexpr TPixel ColorToPixel(Graphics::TColor AColor) {
    return ((AColor & 0xFFu) << 16) | (AColor & 0xFF00u) | ((AColor >> 16) & 0xFFu);
}

class TFrame : public Classes::TPersistent {
    TOVREN_CLASS(TFrame, Classes::TPersistent)
public:
    // Builds the header and the section. ACanvas supplies the device context
    // (read now, never released by the frame; may be null). A width or height of
    // 0 or below leaves the frame without a bitmap: then Fill, Plot and SetPixel
    // do nothing, GetPixel returns 0 and the drawing calls draw nothing.
    TFrame(Graphics::TCanvas* ACanvas, int AWidth, int AHeight);
    ~TFrame() override;
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Bytes per memory row: Width * 3 rounded up to a multiple of 4.
    int Stride() const { return FStride; }
    int ImageSize() const { return FImageSize; }
    // The section (0 when it could not be created) and its memory (null then).
    Windows::HBITMAP Handle() const { return FBitmap; }
    uint8_t* Bits() const { return FBits; }
    // Start of a memory row (0 = bottom row on screen); no bounds check.
    uint8_t* ScanLine(int AMemoryRow) const { return FBits + static_cast<intptr_t>(AMemoryRow) * FStride; }
    const Windows::BITMAPINFO* Header() const { return FHeader; }

    // Writes the value into every pixel, three bytes each; padding stays as it is.
    void Fill(TPixel AValue);
    // Writes one pixel at memory row Y (0 = bottom); outside the frame nothing happens.
    void Plot(int X, int Y, TPixel AValue);
    // Writes one pixel at display row Y (0 = top).
    void SetPixel(int X, int Y, TPixel AValue) { Plot(X, FHeight - 1 - Y, AValue); }
    // Reads the pixel at memory row Y (0 = bottom; no flip, unlike SetPixel); 0 outside.
    TPixel GetPixel(int X, int Y) const;

    // Blit the whole frame with its top-left corner at (X, Y), at its own size
    // (Draw, DrawDC) or stretched to AWidth x AHeight (DrawEx). Each returns the
    // platform's last-error code read right after the blit.
    Windows::DWORD Draw(Graphics::TCanvas* ACanvas, int X, int Y);
    Windows::DWORD DrawDC(Windows::HDC ADC, int X, int Y);
    Windows::DWORD DrawEx(Graphics::TCanvas* ACanvas, int X, int Y, int AWidth, int AHeight);

    // Replaces the frame's pixels with the bitmap's, converted to 24 bits per
    // pixel whatever the bitmap's depth. Rows are placed from the bottom up and
    // clipped to the frame, so a bitmap of another size fills the frame's
    // bottom-left part.
    void CopyFromBitmap(Graphics::TBitmap* ABitmap);

private:
    uint8_t* FBits = nullptr;
    Windows::BITMAPINFO* FHeader = nullptr;
    int FImageSize = 0;
    int FStride = 0;
    Windows::HDC FDC = 0;
    Windows::HBITMAP FBitmap = 0;
    int FWidth = 0;
    int FHeight = 0;
};

// Bytes per row of a 24-bit image of the given width.
inline constexpr int Stride24(int AWidth) { return AWidth * 3 + ((4 - ((AWidth * 3) & 3)) & 3); }

// The unit's start and end: the frame buffer has nothing that form files name,
// so there is nothing to do; they are there for a package's loader, which
// initialises every unit it holds.
void Initialization();
void Finalization();

}  // namespace frame

TOVREN_PUBLIC_END
