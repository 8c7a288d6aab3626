// Moving scan lines between DIBs in memory and bitmap sections.
//
// Both sides count scan lines from the bottom, and the DIB's top row lines up
// with the bitmap's top row: when the heights differ, the DIB's scan line n is
// the bitmap's row |biHeight| - 1 - n from the top. The caller's buffer holds
// the scan lines [AStart, AStart + ALines) only, in the DIB's row order: a
// bottom-up buffer starts with scan line AStart, a top-down one with scan line
// AStart + ALines - 1. Nothing is read or written past scan line |biHeight| - 1.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi_internal.h"

namespace Windows {

using namespace Gdi;

namespace {

// The caller's buffer seen as an image, and where its rows land in the bitmap.
struct TLineWindow {
    TPixelView View;    // the buffer's rows, row 0 the topmost, in the DIB's row order
    int64_t Top = 0;    // the bitmap row (from the top) of the view's row 0
    int First = 0;      // the view's rows [First, Last) are rows of the bitmap
    int Last = 0;
};

// AStart is below |biHeight|. Rows past scan line |biHeight| - 1 stay outside the view.
TLineWindow LineWindow(const TDibLayout& ALayout, void* ABits, UINT AStart, UINT ALines, int ABitmapHeight) {
    const int64_t Above = int64_t(ALayout.Height) - AStart;  // scan lines from AStart to the top, at least 1
    const int64_t Rows = std::min<int64_t>(ALines, Above);
    TLineWindow W;
    W.View = DibView(ALayout, ABits);
    W.View.Height = int(Rows);
    // A bottom-up buffer's first row is scan line AStart whatever ALines says;
    // a top-down one's is scan line AStart + ALines - 1, however far up that is.
    W.Top = Above - (ALayout.BottomUp ? Rows : int64_t(ALines));
    W.First = int(std::clamp<int64_t>(-W.Top, 0, Rows));
    W.Last = int(std::clamp<int64_t>(ABitmapHeight - W.Top, W.First, Rows));
    return W;
}

TRect64 ViewRows(const TLineWindow& AWindow, int AWidth) { return TRect64{0, AWindow.First, AWidth, AWindow.Last}; }

TRect64 BitmapRows(const TLineWindow& AWindow, int AWidth) {
    return TRect64{0, AWindow.Top + AWindow.First, AWidth, AWindow.Top + AWindow.Last};
}

bool HeaderSizeAccepted(DWORD ASize) { return ASize >= sizeof(BITMAPINFOHEADER); }

}  // namespace

int SetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStart, UINT ALines, const void* ABits, const BITMAPINFO* AInfo,
              UINT AUsage) {
    if (ADC && !DCs().Contains(ADC)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::shared_ptr<TDrawTarget> Target = GetBitmapTarget(ABitmap);
    if (!Target) {
        if (Bitmaps().Contains(ABitmap)) SetLastError(ERROR_INVALID_PARAMETER);  // the pixel-less placeholder
        return 0;
    }
    if (!ABits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TDibLayout Layout;
    if (DWORD Error = ReadDibHeader(AInfo, AUsage, Layout)) {
        SetLastError(Error);
        return 0;
    }
    if (AStart >= UINT(Layout.Height) || ALines == 0) return 0;  // no scan line of the DIB to write
    TLineWindow Window = LineWindow(Layout, const_cast<void*>(ABits), AStart, ALines, Target->Height);
    if (Window.First < Window.Last) {
        const int Width = std::min(Layout.Width, Target->Width);
        RECT Written;
        {
            TTargetLock Lock(*Target);
            Written = StretchPixels(*Target, BitmapRows(Window, Width), Target->Bounds(), Window.View,
                                    ViewRows(Window, Width), false, false);
        }
        ReportDirty(*Target, Written);
    }
    // Win32 answers the lines asked for, however many of them the bitmap holds.
    return int(std::min<UINT>(ALines, INT_MAX));
}

int GetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStart, UINT ALines, void* ABits, BITMAPINFO* AInfo, UINT AUsage) {
    if (ADC && !DCs().Contains(ADC)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::shared_ptr<TDrawTarget> Bitmap = GetBitmapTarget(ABitmap);
    if (!Bitmap) {
        if (Bitmaps().Contains(ABitmap)) SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!AInfo || !HeaderSizeAccepted(AInfo->bmiHeader.biSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const TPixelFormat& Own = Bitmap->Format;
    BITMAPINFOHEADER& H = AInfo->bmiHeader;
    uint8_t* Raw = reinterpret_cast<uint8_t*>(AInfo);

    if (H.biBitCount == 0) {
        // Describe the bitmap's own format, the header alone: the caller may not
        // have room for a colour table or masks. 16- and 32-bit pixels are
        // described as bit fields; asking again with this header brings the masks.
        H.biWidth = Bitmap->Width;
        H.biHeight = Bitmap->Height;
        H.biPlanes = 1;
        H.biBitCount = WORD(Own.BitCount);
        H.biCompression = Own.BitCount == 16 || Own.BitCount == 32 ? BI_BITFIELDS : BI_RGB;
        H.biSizeImage = DWORD(Bitmap->Stride * size_t(Bitmap->Height));
        H.biXPelsPerMeter = 0;
        H.biYPelsPerMeter = 0;
        H.biClrUsed = 0;
        H.biClrImportant = 0;
        return 1;
    }

    // Bit fields asked for: the masks come back, the bitmap's own when it has
    // the depth asked for, else the default ones of that depth.
    if (H.biCompression == BI_BITFIELDS && (H.biBitCount == 16 || H.biBitCount == 32)) {
        TPixelFormat Out;
        Out.BitCount = H.biBitCount;
        Out.SetDefaultMasks();
        const TPixelFormat& Masks = !Own.Paletted() && Own.BitCount == H.biBitCount ? Own : Out;
        std::memcpy(Raw + 40, Masks.Masks, sizeof(Masks.Masks));
    }
    TDibLayout Layout;
    if (DWORD Error = ReadDibHeader(AInfo, AUsage, Layout)) {
        SetLastError(Error);
        return 0;
    }
    if (Layout.Format.Paletted()) {
        // Indices only carry over unchanged; choosing a palette for another depth is not offered.
        if (Layout.Format.BitCount != Own.BitCount) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        Layout.Format.Colors = Own.Colors;
        if (!Own.Colors.empty())
            std::memcpy(Raw + H.biSize, Own.Colors.data(), Own.Colors.size() * sizeof(RGBQUAD));
    }
    H.biClrUsed = 0;
    H.biSizeImage = DWORD(Layout.ImageSize);
    // Without a buffer or lines to fill, the header, colour table and masks are the answer.
    if (!ABits || ALines == 0) return 1;
    // A start past the DIB's last scan line reads nothing and answers 1, as Win32 does.
    if (AStart >= UINT(Layout.Height)) return 1;
    // Unlike SetDIBits, the count is cut to the scan lines above the start
    // first, which moves a top-down buffer's rows.
    const UINT Lines = std::min<UINT>(ALines, UINT(Layout.Height) - AStart);
    TLineWindow Window = LineWindow(Layout, ABits, AStart, Lines, Bitmap->Height);
    // Rows of the DIB that the bitmap does not reach come back as zeros.
    for (int Y = 0; Y < Window.View.Height; ++Y)
        if (Y < Window.First || Y >= Window.Last) std::memset(Window.View.Row(Y), 0, Window.View.Stride);
    if (Window.First < Window.Last) {
        const int Width = std::min(Layout.Width, Bitmap->Width);
        TTargetLock Lock(*Bitmap);
        StretchPixels(Window.View, ViewRows(Window, Width), Window.View.Bounds(), *Bitmap, BitmapRows(Window, Width),
                      false, false);
    }
    return Window.Last - Window.First;
}

}  // namespace Windows
