// Graphics: bitmaps and DIBs, brushes, pens, fonts and palettes, device
// contexts, drawing, blits and text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows {

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;  // 'BM'
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: bottom-up rows; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);

// What GetObjectA reports of a bitmap.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

constexpr DWORD SRCCOPY = 0x00CC0020;

// Stretch modes (SetStretchBltMode): how shrinking merges source pixels.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Object types for GetCurrentObject / GetObjectType.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_MEMDC = 10;

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;

// Stock objects: shared, never deleted (DeleteObject on them succeeds and does nothing).
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// What GetObjectA reports of a brush and of a pen.
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch;
};
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr int GDI_ERROR = -1;
// What IntersectClipRect says of the clip it leaves.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
inline constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
inline constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
inline constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }

// What CreateFontIndirectA takes and GetObjectA reports of a font. Of it the
// text functions use lfHeight (negative: the characters' height in pixels;
// positive: the cell's, ascent plus descent; 0: the default, 12 pixels),
// lfWeight (FW_SEMIBOLD and up draw the bold face) and lfFaceName (UTF-8, found
// by fontconfig; empty: "DejaVu Sans"). The rest is kept and reported back but
// draws nothing different: no italics, underlines, strike-outs, widths or angles.
constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;

// What GetTextMetricsA reports of the selected font (pixels). tmHeight is
// tmAscent plus tmDescent, the line box; tmInternalLeading is what of it lies
// above the characters' height; tmAveCharWidth is the advance of 'x'.
struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Background modes of text (SetBkMode).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawTextA's format.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

// ---- gdi: bitmap sections, device contexts, blits --------------------------

// Creates a device-independent bitmap section of 1, 4, 8, 16, 24 or 32 bits per
// pixel (BI_RGB; 16 and 32 also BI_BITFIELDS) and stores the address of its
// zero-filled pixel memory in *ABits. Width or height 0, or an unusable header,
// fails with 0 (and *ABits null). The device context is only consulted for
// DIB_PAL_COLORS and may be 0.
// Headers, here and wherever a BITMAPINFO is taken: the 12-byte core header, or
// a header of 40 bytes or more (a BITMAPINFOHEADER and whatever follows it, as
// in the later versions); the colour table starts biSize bytes in, the masks of
// BI_BITFIELDS at byte 40 whatever the size.
// Departures from Win32, here and wherever a BITMAPINFO is taken, all stricter
// on purpose:
// - BI_BITFIELDS masks that are zero, not one run of bits, overlapping or wider
//   than the pixel are refused (ERROR_INVALID_PARAMETER), where Win32 takes them:
//   such a mask gives no channel to read, and drawing from it would be a guess.
// - biPlanes must be 1 (Win32 lets other values by in places): a DIB has one
//   plane, and another count is taken as a sign of a corrupt header.
// - A compressed format (BI_RLE8, BI_RLE4 and the others) fails with
//   ERROR_INVALID_PARAMETER set, where Win32's CreateDIBSection fails leaving
//   the last error as it was: the caller can then say why a picture did not load.
HBITMAP CreateDIBSection(HDC ADC, const BITMAPINFO* AInfo, UINT AUsage, void** ABits, HANDLE ASection,
                         DWORD AOffset);
HBRUSH CreateSolidBrush(COLORREF AColor);
HPEN CreatePen(int AStyle, int AWidth, COLORREF AColor);
HPALETTE CreatePalette(const LOGPALETTE* APalette);
// A font as the LOGFONTA describes it (see there for what counts). Nothing is
// loaded here: the face is found when the font first measures or draws.
// A null description fails (ERROR_INVALID_PARAMETER).
HFONT CreateFontIndirectA(const LOGFONTA* AFont);
// One of the stock brushes, pens or fonts above; 0 (ERROR_INVALID_PARAMETER)
// for other values. Both stock fonts are "DejaVu Sans" at the default size.
HGDIOBJ GetStockObject(int AObject);
// Deletes a bitmap, brush, pen, font or palette. A zero or stale handle fails (FALSE).
// A bitmap still selected into a device context is unselected first; a brush,
// pen or font still selected stays in use there until replaced.
BOOL DeleteObject(HGDIOBJ AObject);
UINT GetObjectType(HGDIOBJ AObject);
// Fills a BITMAP (or, with room for it, a DIBSECTION) for a bitmap, a LOGBRUSH,
// LOGPEN or LOGFONTA for the others; returns the bytes written, 0 on failure.
// With a null buffer, returns the size of what would be written (a bitmap's:
// sizeof(BITMAP)). A section's dsBmih.biHeight is positive whatever its row
// order; a 16-bit section reports BI_BITFIELDS with its masks (0x7C00, 0x3E0,
// 0x1F for BI_RGB), a BI_BITFIELDS one its masks, any other zero masks.
int GetObjectA(HGDIOBJ AObject, int ABufferSize, void* ABuffer);

// A memory device context: a target for drawing once a bitmap is selected into it.
HDC CreateCompatibleDC(HDC ADC);
BOOL DeleteDC(HDC ADC);
// Selects a bitmap, brush, pen or font; returns the previously selected one (0 on failure).
// A new DC holds the stock SYSTEM_FONT.
HGDIOBJ SelectObject(HDC ADC, HGDIOBJ AObject);
HGDIOBJ GetCurrentObject(HDC ADC, UINT AType);
// Saves the viewport origin, the clip rectangle, the selected pen, brush and
// font, the text and background colours, the background mode and the stretch
// mode on the DC's stack; returns the state's number (1 for the first), 0 on failure.
// (Win32 saves more: the selected bitmap, mapping modes and the rest stay as they are here.)
int SaveDC(HDC ADC);
// Goes back to a saved state: a positive number names it, a negative one counts
// back from the latest (-1); that state and those after it leave the stack.
BOOL RestoreDC(HDC ADC, int ASaved);
// The viewport origin: where logical (0,0) lies in the device's coordinates
// (a window DC's device coordinates are its window's client coordinates).
BOOL GetViewportOrgEx(HDC ADC, POINT* AOrigin);
BOOL SetViewportOrgEx(HDC ADC, int X, int Y, POINT* AOld);
BOOL OffsetViewportOrgEx(HDC ADC, int DX, int DY, POINT* AOld);
// Narrows the DC's clip to the rectangle (logical coordinates, taken at the
// current viewport origin); returns NULLREGION when nothing is left to draw
// in, SIMPLEREGION otherwise, ERROR for a bad handle.
int IntersectClipRect(HDC ADC, int ALeft, int ATop, int ARight, int ABottom);

COLORREF SetPixel(HDC ADC, int X, int Y, COLORREF AColor);
COLORREF GetPixel(HDC ADC, int X, int Y);
// Fills the rectangle (right and bottom exclusive) with the brush; brush 0
// fills with the brush selected into the DC.
int FillRect(HDC ADC, const RECT* ARect, HBRUSH ABrush);
// Fills with the selected brush and outlines with the selected 1-pixel pen.
BOOL Rectangle(HDC ADC, int ALeft, int ATop, int ARight, int ABottom);
BOOL BitBlt(HDC ADest, int X, int Y, int AWidth, int AHeight, HDC ASrc, int XSrc, int YSrc, DWORD ARop);
// A negative extent mirrors along its axis: width -W at X covers the W pixels
// X - W + 1 .. X (the origin included), in the source as in the destination.
// Shrinking merges the source pixels that fall on one destination pixel as the
// destination DC's stretch mode says (see SetStretchBltMode); onto a destination
// one pixel wide (high), BLACKONWHITE and WHITEONBLACK merge all but the last
// pixel (row) of a positive source extent, as Win32 does. A mirrored copy whose
// source lies partly outside its bitmap is cut to the bitmap first, and the
// destination loses as much (scaled) from the same end of its rectangle, as in
// Win32: what is left is mirrored within the smaller rectangles.
BOOL StretchBlt(HDC ADest, int XDest, int YDest, int ADestWidth, int ADestHeight, HDC ASrc, int XSrc, int YSrc,
                int ASrcWidth, int ASrcHeight, DWORD ARop);
// How StretchBlt and StretchDIBits shrink, part of the DC's state (SaveDC keeps
// it): BLACKONWHITE (a new DC's) ANDs the pixel values of the source pixels that
// fall on one destination pixel, WHITEONBLACK ORs them, COLORONCOLOR keeps one
// of them (the one at the centre of the run). HALFTONE is accepted and
// reported but draws as COLORONCOLOR: no averaging is done. Enlarging repeats
// pixels whatever the mode. Returns the previous mode, 0 on failure (a bad DC:
// ERROR_INVALID_HANDLE; another mode: ERROR_INVALID_PARAMETER).
int SetStretchBltMode(HDC ADC, int AMode);
int GetStretchBltMode(HDC ADC);
// Copies a rectangle of a DIB in memory to the device, stretching when the sizes
// differ, clipped to the target. YSrc counts from the bottom for bottom-up DIBs
// (the source origin is the lower-left corner: a 1 x 1 source at YSrc 0 is the
// bottom row), and for top-down DIBs too whenever the signed extents of source
// and destination differ (stretching or mirroring), as in Win32; only a top-down
// DIB copied at its size counts YSrc from the top. Source pixels outside the DIB
// are not drawn. A negative destination extent mirrors as for StretchBlt (-W at
// X covers X - W + 1 .. X). A negative source extent reaches back from its
// origin with the origin left out (-W at X covers X - W .. X - 1, as in Win32)
// and mirrors when the whole source rectangle lies inside the DIB; otherwise
// nothing is drawn and 0 is returned. A mirrored copy is cut to the DIB as for
// StretchBlt; shrinking follows the stretch mode with every source pixel merged
// (the one-pixel rule of StretchBlt does not apply here, as in Win32). Returns
// the DIB's number of scan lines (|biHeight|), however many rows the rectangles
// take or the clip leaves (Win32 answers 1 for an unstretched 1 x 1 copy);
// 0 on failure or for a zero extent.
int StretchDIBits(HDC ADC, int XDest, int YDest, int ADestWidth, int ADestHeight, int XSrc, int YSrc, int ASrcWidth,
                  int ASrcHeight, const void* ABits, const BITMAPINFO* AInfo, UINT AUsage, DWORD ARop);
// Writes ALines scan lines of a DIB (any supported depth) into a bitmap, starting
// at scan line AStart counted from the bottom, converting to the bitmap's format.
// The DIB's top row lines up with the bitmap's top row (when the heights differ,
// the DIB's scan line n is the bitmap's row |biHeight| - 1 - n from the top);
// rows and columns outside the bitmap are dropped. ABits holds just the lines
// asked for: bottom-up, its first row is scan line AStart; top-down, its first
// row is scan line AStart + ALines - 1. Rows past the DIB's top scan line are
// not read (Win32 reads ALines rows). The bitmap need not be selected anywhere
// and ADC may be 0. Returns ALines, as Win32 does, however many of them the
// bitmap holds; 0 when AStart is at or past the DIB's height.
int SetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStart, UINT ALines, const void* ABits, const BITMAPINFO* AInfo,
              UINT AUsage);
// Reads a bitmap's rows in the format AInfo asks for (16, 24 or 32 bits, or the
// bitmap's own depth when it has a colour table; the table is written too),
// scan lines placed as for SetDIBits, with ALines first cut to the scan lines
// from AStart to the DIB's top. Rows of the DIB that the bitmap does not reach
// come back as zeros. Returns the rows read from the bitmap; 1, reading
// nothing, when AStart is at or past the DIB's height. biClrUsed comes back 0
// and biSizeImage as the size of the image AInfo describes. BI_BITFIELDS asked
// for (16 or 32 bits) writes the masks the rows come in, whatever AInfo held:
// the bitmap's own at its own depth, else the default ones (0x7C00, 0x3E0,
// 0x1F; 0xFF0000, 0xFF00, 0xFF).
// A zero biBitCount asks for the bitmap's own format: the header alone is filled
// in (no colour table or masks, for which the caller may have no room; 16 and
// 32 bits are described as BI_BITFIELDS) and 1 is returned. With ABits null or
// ALines 0, the header, colour table and masks are filled in as for reading
// and 1 is returned.
// Departure: ADC may be 0, where Win32 fails without a device context. The DC
// would only pick the palette for DIB_PAL_COLORS, which is not offered, so
// nothing is lost; and the class library reads bitmaps that no DC holds.
int GetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStart, UINT ALines, void* ABits, BITMAPINFO* AInfo, UINT AUsage);

// ---- gdi: text -------------------------------------------------------------
//
// Text is drawn with the DC's font in its text colour, glyphs anti-aliased
// into what is there; with the background mode OPAQUE (a new DC's) each
// line's box (its width by the font's line height) is filled with the
// background colour first, with TRANSPARENT it is not. Drawing goes through
// the viewport origin and the DC's clip like every other drawing call.
//
// Departures: the "A" functions take UTF-8 (each malformed sequence shows as
// U+FFFD), not a code page. Fonts come from FreeType and fontconfig, loaded
// when text is first measured or drawn: the face named, else fontconfig's
// substitute for it, else any face fontconfig has, else a small bitmap face
// built into the library (text_engine.h), so that text always shows.

// The colour text is drawn in (black in a new DC); returns the previous one,
// CLR_INVALID on failure.
COLORREF SetTextColor(HDC ADC, COLORREF AColor);
COLORREF GetTextColor(HDC ADC);
// The colour OPAQUE text backgrounds are filled with (white in a new DC).
COLORREF SetBkColor(HDC ADC, COLORREF AColor);
COLORREF GetBkColor(HDC ADC);
// TRANSPARENT or OPAQUE; returns the previous mode, 0 on failure (another mode: ERROR_INVALID_PARAMETER).
int SetBkMode(HDC ADC, int AMode);
int GetBkMode(HDC ADC);

// Draws ACount bytes of text as one line, the top-left of its box at (X, Y);
// no '&' processing and no line breaks.
BOOL TextOutA(HDC ADC, int X, int Y, const char* AText, int ACount);
// The width of ACount bytes of text (the sum of the advances) and the font's
// line height.
BOOL GetTextExtentPoint32A(HDC ADC, const char* AText, int ACount, SIZE* ASize);
BOOL GetTextMetricsA(HDC ADC, TEXTMETRICA* AMetrics);
// Draws text in a rectangle: ACount bytes, or up to the terminating 0 when -1.
// Lines break at "\n", "\r\n" and "\r" (a break at the very end starts no
// line) unless DT_SINGLELINE; each line goes left, centred (DT_CENTER) or
// right (DT_RIGHT) in the rectangle, the block from its top; a single line may
// instead be centred vertically (DT_VCENTER) or sit on its bottom (DT_BOTTOM).
// What falls outside the rectangle is clipped unless DT_NOCLIP.
// '&' marks the next character as the mnemonic, underlined (the first one of
// each line); "&&" shows one '&', a '&' at the end nothing. DT_NOPREFIX shows
// every '&' as it is, DT_HIDEPREFIX takes them out without the underline,
// DT_PREFIXONLY draws the underline alone.
// DT_CALCRECT draws nothing and sets the rectangle's right and bottom to
// bound the text (left and top stay). Returns the text's height, or with
// DT_VCENTER or DT_BOTTOM (single line) how far below the rectangle's top the
// text ends; 0 on failure. Other formats (word breaks, tabs, ellipses) are not
// carried out: tabs and the like draw as the font's glyphs for them.
int DrawTextA(HDC ADC, const char* AText, int ACount, RECT* ARect, UINT AFormat);

}  // namespace Windows

TOVREN_PUBLIC_END
