// The text engine: UTF-8 decoding and the FreeType faces, glyph cache and text
// runs. Inside the platform only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text/painter.h"

namespace Windows::Text {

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

}  // namespace Windows::Text
