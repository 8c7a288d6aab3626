// Graphics: bitmaps and DIBs, brushes, pens and palettes, device contexts,
// drawing and blits.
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

// Object types for GetCurrentObject / GetObjectType.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_PAL = 5;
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

// ---- gdi: bitmap sections, device contexts, blits --------------------------

// Creates a device-independent bitmap section of 1, 4, 8, 16, 24 or 32 bits per
// pixel (BI_RGB; 16 and 32 also BI_BITFIELDS) and stores the address of its
// zero-filled pixel memory in *ABits. Width or height 0, or an unusable header,
// fails with 0 (and *ABits null). The device context is only consulted for
// DIB_PAL_COLORS and may be 0.
HBITMAP CreateDIBSection(HDC ADC, const BITMAPINFO* AInfo, UINT AUsage, void** ABits, HANDLE ASection,
                         DWORD AOffset);
HBRUSH CreateSolidBrush(COLORREF AColor);
HPEN CreatePen(int AStyle, int AWidth, COLORREF AColor);
HPALETTE CreatePalette(const LOGPALETTE* APalette);
// One of the stock brushes or pens above; 0 (ERROR_INVALID_PARAMETER) for other values.
HGDIOBJ GetStockObject(int AObject);
// Deletes a bitmap, brush, pen or palette. A zero or stale handle fails (FALSE).
// A bitmap still selected into a device context is unselected first.
BOOL DeleteObject(HGDIOBJ AObject);
UINT GetObjectType(HGDIOBJ AObject);
// Fills a BITMAP (or, with room for it, a DIBSECTION) for a bitmap; returns the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ AObject, int ABufferSize, void* ABuffer);

// A memory device context: a target for drawing once a bitmap is selected into it.
HDC CreateCompatibleDC(HDC ADC);
BOOL DeleteDC(HDC ADC);
// Selects a bitmap, brush or pen; returns the previously selected one (0 on failure).
HGDIOBJ SelectObject(HDC ADC, HGDIOBJ AObject);
HGDIOBJ GetCurrentObject(HDC ADC, UINT AType);
// Saves the viewport origin, the clip rectangle and the selected pen and brush
// on the DC's stack; returns the state's number (1 for the first), 0 on failure.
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
// Fills the rectangle (right and bottom exclusive) with the brush.
int FillRect(HDC ADC, const RECT* ARect, HBRUSH ABrush);
// Fills with the selected brush and outlines with the selected 1-pixel pen.
BOOL Rectangle(HDC ADC, int ALeft, int ATop, int ARight, int ABottom);
BOOL BitBlt(HDC ADest, int X, int Y, int AWidth, int AHeight, HDC ASrc, int XSrc, int YSrc, DWORD ARop);
BOOL StretchBlt(HDC ADest, int XDest, int YDest, int ADestWidth, int ADestHeight, HDC ASrc, int XSrc, int YSrc,
                int ASrcWidth, int ASrcHeight, DWORD ARop);
// Copies a rectangle of a DIB in memory to the device, stretching when the sizes
// differ, clipped to the target. YSrc counts from the bottom for bottom-up DIBs.
// Returns the number of scan lines copied, 0 on failure.
int StretchDIBits(HDC ADC, int XDest, int YDest, int ADestWidth, int ADestHeight, int XSrc, int YSrc, int ASrcWidth,
                  int ASrcHeight, const void* ABits, const BITMAPINFO* AInfo, UINT AUsage, DWORD ARop);
// Writes ALines scan lines of a DIB (any supported depth) into a bitmap, starting
// at scan line AStart counted from the bottom, converting to the bitmap's format;
// rows and columns outside the bitmap are dropped. A bottom-up ABits starts at
// scan line AStart; a top-down one always holds the whole image. The bitmap need
// not be selected anywhere and ADC may be 0. Returns the lines written.
int SetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStart, UINT ALines, const void* ABits, const BITMAPINFO* AInfo,
              UINT AUsage);
// Reads a bitmap's rows in the format AInfo asks for (16, 24 or 32 bits, or the
// bitmap's own depth when it has a colour table; the table is written too),
// scan lines counted from the bottom as for SetDIBits. With ABits null, fills in
// the header describing the bitmap's own format, plus its colour table or masks
// when AInfo's biBitCount was non-zero (the caller then has room for them).
int GetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStart, UINT ALines, void* ABits, BITMAPINFO* AInfo, UINT AUsage);

}  // namespace Windows

TOVREN_PUBLIC_END
