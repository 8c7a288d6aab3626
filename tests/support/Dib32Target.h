// A top-down 32-bit bitmap section, as a window's back buffer is laid out,
// selected into a memory DC of its own: a target for drawing through a DC
// whose pixels a test or benchmark reads back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/windows.h"

// Every pixel is AFill to begin with.
class TDib32Target {
public:
    TDib32Target(int AWidth, int AHeight, uint32_t AFill) : FWidth(AWidth), FHeight(AHeight) {
        Windows::BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof(Windows::BITMAPINFOHEADER);
        Info.bmiHeader.biWidth = AWidth;
        Info.bmiHeader.biHeight = -AHeight;
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 32;
        void* Bits = nullptr;
        FBitmap = Windows::CreateDIBSection(0, &Info, Windows::DIB_RGB_COLORS, &Bits, 0, 0);
        FPixels = static_cast<uint32_t*>(Bits);
        std::fill(FPixels, FPixels + size_t(AWidth) * size_t(AHeight), AFill);
        FDC = Windows::CreateCompatibleDC(0);
        FOld = Windows::SelectObject(FDC, FBitmap);
    }
    ~TDib32Target() {
        Windows::SelectObject(FDC, FOld);
        Windows::DeleteDC(FDC);
        Windows::DeleteObject(FBitmap);
    }
    TDib32Target(const TDib32Target&) = delete;
    TDib32Target& operator=(const TDib32Target&) = delete;

    Windows::HDC DC() const { return FDC; }
    std::vector<uint32_t> Pixels() const { return {FPixels, FPixels + size_t(FWidth) * size_t(FHeight)}; }

private:
    int FWidth, FHeight;
    Windows::HBITMAP FBitmap;
    uint32_t* FPixels;
    Windows::HDC FDC;
    Windows::HGDIOBJ FOld;
};
