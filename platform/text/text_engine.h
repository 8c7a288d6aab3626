// The text engine behind the gdi's text functions (gdi_text.cpp): UTF-8
// decoding, '&' prefixes, and fonts (FreeType faces found by fontconfig, a
// glyph cache, metrics and text runs). Inside the platform, and for tests.
//
// Faces: a font's face name goes to fontconfig ("DejaVu Sans" when it names
// none), its weight picks the regular face or the bold one (FW_SEMIBOLD and
// up). When that face is missing, fontconfig's substitute for it is used, and
// when that does not load, any face fontconfig lists; without FreeType or
// fontconfig, or with no face at all, a small fixed bitmap face compiled into
// the library (tools/builtin-font/) is measured and drawn as any face is. So
// text always shows: finding a face never raises. A program that never
// measures or draws text never loads FreeType or fontconfig (font_libraries.h).
//
// Every call may come from any thread: the engine has one lock, which a
// TResolvedFont holds for as long as it lives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/text/painter.h"

namespace Windows::Text {

// Code points of UTF-8 text; each malformed sequence (the longest prefix of a
// valid one, or one stray byte) becomes U+FFFD.
std::u32string DecodeUtf8(const char* AText, size_t ALength);
inline std::u32string DecodeUtf8(const std::string& AText) { return DecodeUtf8(AText.data(), AText.size()); }
// The lower case of a code point (Latin, Greek, Cyrillic); others as they are.
char32_t ToLower(char32_t ACode);

// A line with its '&' prefixes taken out: "&x" shows x and marks it as the
// mnemonic (the first one marked counts), "&&" shows one '&', and a '&' at the
// end shows nothing.
struct TPrefixedText {
    std::u32string Text;
    int Mnemonic = -1;  // index into Text; -1 for none
};
TPrefixedText StripPrefixes(const std::u32string& AText);

// The face used when a font names none, and the stock fonts' face.
inline constexpr const char* DefaultFace = "DejaVu Sans";

// Pins the fonts to files: while a file is named, every font of its style
// (regular, or bold) uses it whatever face it names, so that tests draw the
// same pixels on every machine. Both files load before either replaces the
// current face: a file that cannot be loaded raises SysUtils::Exception naming
// it and leaves the fonts as they were. An empty name goes back to fontconfig.
void SetFontFiles(const std::string& ARegularFile, const std::string& ABoldFile);

// The pixel size of fonts that ask for none (lfHeight 0, the stock fonts and
// the menu fonts): 12 unless set; kept within 4 to 256.
int DefaultPixelSize();
void SetDefaultPixelSize(int APixels);

// A font as a LOGFONTA asks for it.
struct TFontRequest {
    std::string Face;  // empty: DefaultFace
    // LOGFONTA's lfHeight: negative, the characters' height in pixels (the em);
    // positive, the cell's (ascent plus descent); 0, DefaultPixelSize.
    int Height = 0;
    bool Bold = false;
};

struct TFontMetrics {
    int Ascent = 0;   // baseline below the top of the line box
    int Descent = 0;  // bottom of the line box below the baseline
    int Em = 0;       // the characters' pixel size
    int AverageWidth = 0;  // the advance of 'x'
    int MaxWidth = 0;      // the widest advance of the face
    int Height() const { return Ascent + Descent; }
};

class TFace;

// A font resolved to a face and a pixel size, with the engine locked while it
// is in hand: measure and draw with it, then let it go. The line box is the
// regular face's at that size, so that bold and regular text of one face sit
// on one baseline. Sizes are kept within 4 to 256 pixels.
class TResolvedFont {
public:
    // Loads what the font needs on first use; never raises for a face that
    // cannot be found or loaded (the engine falls back as above).
    explicit TResolvedFont(const TFontRequest& AFont);
    ~TResolvedFont();
    TResolvedFont(const TResolvedFont&) = delete;
    TResolvedFont& operator=(const TResolvedFont&) = delete;

    const TFontMetrics& Metrics() const { return FMetrics; }
    // Width in pixels of a run of text, the sum of its glyphs' advances.
    int64_t Width(const char32_t* AText, size_t ALength);
    // Draws a run with its baseline at ABaseline; the pen starts at X.
    void Draw(TPainter& APainter, int64_t X, int64_t ABaseline, const char32_t* AText, size_t ALength, COLORREF AColor);
    // Where a mnemonic's underline goes: its top this far below the baseline, this thick.
    int UnderlineOffset() const { return 1; }
    int UnderlineThickness() const { return std::max(1, (FMetrics.Em + 6) / 12); }

private:
    std::unique_lock<std::recursive_mutex> FLock;
    TFace* FFace = nullptr;
    TFontMetrics FMetrics;
};

}  // namespace Windows::Text
