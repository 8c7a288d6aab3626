// Moving scan lines between DIBs in memory and bitmap sections.
//
// Both sides count scan lines from the bottom. For a bottom-up DIB the buffer
// starts at scan line AStart (its first row in memory is scan line AStart, as
// the system this stands in for has it); a top-down DIB is always a whole
// image, so scan line n sits |biHeight| - 1 - n rows down from its start.
// Nothing is ever read or written past the rows the header describes.
#include <algorithm>
#include <cstring>

#include "platform/gdi_internal.h"

namespace Windows {

using namespace Gdi;

namespace {

// The rows of a DIB buffer that hold scan lines [AStart, AStart + ALines), as a
// view and the rectangle (rows from the top) they occupy in it.
void DibRows(const TDibLayout& ALayout, void* ABits, UINT AStart, int ALines, int AWidth, TPixelView& AView,
             TRect64& ARect) {
    AView = DibView(ALayout, ABits);
    if (ALayout.BottomUp) {
        AView.Height = ALines;
        ARect = TRect64{0, 0, AWidth, ALines};
    } else {
        int64_t Bottom = int64_t(ALayout.Height) - AStart;
        ARect = TRect64{0, Bottom - ALines, AWidth, Bottom};
    }
}

// Scan lines [AStart, AStart + ALines) of the bitmap, as rows from its top.
TRect64 BitmapRows(const TPixelView& ABitmap, UINT AStart, int ALines, int AWidth) {
    int64_t Bottom = int64_t(ABitmap.Height) - AStart;
    return TRect64{0, Bottom - ALines, AWidth, Bottom};
}

// How many scan lines both sides hold, starting at AStart.
int LinesToCopy(UINT AStart, UINT ALines, int ADibHeight, int ABitmapHeight) {
    int64_t Available = std::min<int64_t>(ADibHeight, ABitmapHeight) - int64_t(AStart);
    if (Available <= 0) return 0;
    return int(std::min<int64_t>(ALines, Available));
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
    int Lines = LinesToCopy(AStart, ALines, Layout.Height, Target->Height);
    if (Lines == 0) return 0;
    int Width = std::min(Layout.Width, Target->Width);

    TPixelView Source;
    TRect64 SrcRect;
    DibRows(Layout, const_cast<void*>(ABits), AStart, Lines, Width, Source, SrcRect);
    TRect64 DstRect = BitmapRows(*Target, AStart, Lines, Width);
    RECT Written;
    {
        TTargetLock Lock(*Target);
        Written = StretchPixels(*Target, DstRect, Target->Bounds(), Source, SrcRect, false, false);
    }
    ReportDirty(*Target, Written);
    return Lines;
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
    int Lines = LinesToCopy(AStart, ALines, Layout.Height, Bitmap->Height);
    if (Lines == 0) return 0;
    int Width = std::min(Layout.Width, Bitmap->Width);

    TPixelView Out;
    TRect64 OutRect;
    DibRows(Layout, ABits, AStart, Lines, Width, Out, OutRect);
    TRect64 SrcRect = BitmapRows(*Bitmap, AStart, Lines, Width);
    {
        TTargetLock Lock(*Bitmap);
        StretchPixels(Out, OutRect, Out.Bounds(), *Bitmap, SrcRect, false, false);
    }
    return Lines;
}

}  // namespace Windows
