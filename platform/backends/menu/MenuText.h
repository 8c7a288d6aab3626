// Inside the menu renderer: the pixel surface it draws on, UTF-8 decoding and
// the FreeType text engine (faces, glyph cache, text runs). Not for use outside
// platform/backends/menu/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pixel_view.h"

namespace Windows::MenuRender::Detail {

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

// Code points of UTF-8 text; each malformed sequence (the longest prefix of a
// valid one, or one stray byte) becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& AText);
// The lower case of a code point (Latin, Greek, Cyrillic); others as they are.
char32_t ToLower(char32_t ACode);

struct TFontMetrics {
    int Ascent = 0;   // baseline below the top of the line box
    int Descent = 0;  // bottom of the line box below the baseline
    int Height() const { return Ascent + Descent; }
};

// Metrics of the regular face at the current pixel size; the bold face shares
// its line box so that bold and regular captions sit on one baseline.
TFontMetrics Metrics();
int PixelSize();
// Width in pixels of a run of text, the sum of its glyphs' advances.
int RunWidth(const char32_t* AText, size_t ALength, bool ABold);
// Draws a run with its baseline at ABaseline; returns the pen position after it.
int DrawRun(TPainter& ASurface, int X, int ABaseline, const char32_t* AText, size_t ALength, uint32_t AColor,
            bool ABold);

}  // namespace Windows::MenuRender::Detail
