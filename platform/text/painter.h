// A clipped painter over a view of pixels: what the text engine and the menu
// renderer draw with. Inside the platform only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixel_view.h"

namespace Windows::Text {

// Draws into a view of 32-bit 0x00RRGGBB pixels (other formats: nothing is
// drawn) within a clip rectangle; every write stays inside the clip, and the
// clip never exceeds the pixels.
class TPainter {
public:
    explicit TPainter(const TPixelView& APixels);

    // Narrows the clip to [ALeft, ARight) x [ATop, ABottom) (within the current one).
    void Restrict(int ALeft, int ATop, int ARight, int ABottom);
    void Fill(int ALeft, int ATop, int ARight, int ABottom, uint32_t AColor);
    // Mixes AColor into one pixel with AAlpha out of 255.
    void Blend(int X, int Y, uint32_t AColor, unsigned AAlpha);
    // A straight line of APenWidth pixels between two points, anti-aliased.
    void Line(double X0, double Y0, double X1, double Y1, double APenWidth, uint32_t AColor);
    // An 8-bit coverage mask (one byte a pixel, APitch bytes a row) with its top-left at (X, Y).
    void Mask(int X, int Y, const uint8_t* ACoverage, int AWidth, int AHeight, int APitch, uint32_t AColor);

private:
    uint32_t* Row(int Y) const {
        return reinterpret_cast<uint32_t*>(FBits + size_t(FBottomUp ? FHeight - 1 - Y : Y) * FStride);
    }

    uint8_t* FBits;
    size_t FStride;
    bool FBottomUp;
    int FHeight;
    int FClipLeft = 0, FClipTop = 0, FClipRight = 0, FClipBottom = 0;
};

}  // namespace Windows::Text
