// A bottom-up 24-bit bitmap section, as a frame is laid out, selected into a
// memory DC of its own: pixels that are no window's, for drawing through a DC
// that a test or benchmark reads back with GetPixel.
#pragma once

#include <cstring>

#include "platform/windows.h"

// Every byte is AFill to begin with.
class TDib24Target {
public:
    TDib24Target(int AWidth, int AHeight, unsigned char AFill = 0) {
        Windows::BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof(Windows::BITMAPINFOHEADER);
        Info.bmiHeader.biWidth = AWidth;
        Info.bmiHeader.biHeight = AHeight;
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 24;
        void* Bits = nullptr;
        FBitmap = Windows::CreateDIBSection(0, &Info, Windows::DIB_RGB_COLORS, &Bits, 0, 0);
        if (Bits) std::memset(Bits, AFill, size_t((AWidth * 3 + 3) & ~3) * size_t(AHeight));
        FDC = Windows::CreateCompatibleDC(0);
        FOld = Windows::SelectObject(FDC, FBitmap);
    }
    ~TDib24Target() {
        Windows::SelectObject(FDC, FOld);
        Windows::DeleteDC(FDC);
        Windows::DeleteObject(FBitmap);
    }
    TDib24Target(const TDib24Target&) = delete;
    TDib24Target& operator=(const TDib24Target&) = delete;

    Windows::HDC DC() const { return FDC; }
    Windows::COLORREF At(int X, int Y) const { return Windows::GetPixel(FDC, X, Y); }

private:
    Windows::HBITMAP FBitmap;
    Windows::HDC FDC;
    Windows::HGDIOBJ FOld;
};
