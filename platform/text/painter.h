// A clipped painter over a view of pixels: the text service draws glyphs,
// text backgrounds and underlines with it, the menu renderer its frames,
// highlights, ticks and arrows. Inside the platform only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixel_view.h"

namespace Windows::Text {

// Draws into a view of pixels of any format within a clip rectangle; every
// write stays inside the clip, and the clip never exceeds the pixels. Colours
// are COLORREF as everywhere in the gdi. 32-bit 0x00RRGGBB views (windows' back
// buffers, 32-bit bitmap sections) are written directly; other formats are
// read, mixed and encoded pixel by pixel (paletted ones take the nearest entry).
// Mixing is the same arithmetic on every format.
//
// Coordinates are logical: (0, 0) lies at the origin given, so a painter made
// for a device context takes that context's coordinates. A copy draws into the
// same pixels and may be narrowed on its own (an item's clip inside a menu's).
class TPainter {
public:
    // The whole view, logical (0, 0) at its top-left.
    explicit TPainter(const TPixelView& APixels);
    // Only inside AClip (view coordinates, cut to the view), logical (0, 0) at
    // AOrigin of the view. ATouched, when given, grows to take in every pixel
    // this painter and its copies write (view coordinates; start it empty).
    TPainter(const TPixelView& APixels, const RECT& AClip, POINT AOrigin, RECT* ATouched = nullptr);

    // Narrows the clip to [ALeft, ARight) x [ATop, ABottom) (within the current one).
    void Restrict(int ALeft, int ATop, int ARight, int ABottom);
    // (64-bit: a text's box may reach past what an int holds.)
    void Fill(int64_t ALeft, int64_t ATop, int64_t ARight, int64_t ABottom, COLORREF AColor);
    // Mixes AColor into one pixel with AAlpha out of 255.
    void Blend(int X, int Y, COLORREF AColor, unsigned AAlpha);
    // A straight line of APenWidth pixels between two points, anti-aliased.
    void Line(double X0, double Y0, double X1, double Y1, double APenWidth, COLORREF AColor);
    // An 8-bit coverage mask (one byte a pixel, APitch bytes a row) with its top-left at (X, Y).
    void Mask(int X, int Y, const uint8_t* ACoverage, int AWidth, int AHeight, int APitch, COLORREF AColor);

private:
    // The view rectangle of a logical one, cut to the clip; false when nothing is left.
    bool Cut(int64_t ALeft, int64_t ATop, int64_t ARight, int64_t ABottom, RECT& AOut) const;
    void Touch(const RECT& AArea) const;
    // One pixel in view coordinates, inside the clip.
    void Mix(int X, int Y, COLORREF AColor, unsigned AAlpha) const;

    TPixelView FView;
    bool FDirect;  // 32-bit 0x00RRGGBB
    RECT FClip;    // view coordinates
    POINT FOrigin;
    RECT* FTouched;
};

}  // namespace Windows::Text
