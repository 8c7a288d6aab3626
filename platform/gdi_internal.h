// Inside the gdi: pixel formats, drawing targets, the objects behind GDI handles and
// device contexts. Only platform code includes this; the rest of the system
// goes through windows.h.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows.h"
#include "platform/handles.h"
#include "platform/pixel_view.h"

namespace Windows::Text {
class TPainter;
}

namespace Windows::Gdi {

// Remembers the last colour encoded: images mostly repeat colours, and the
// palette search is the slow part of converting to a paletted format.
class TEncoder {
public:
    explicit TEncoder(const TPixelFormat& AFormat) : FFormat(AFormat) {}
    uint32_t operator()(COLORREF AColor) {
        if (AColor != FLastColor) {
            FLastColor = AColor;
            FLastValue = FFormat.Encode(AColor);
        }
        return FLastValue;
    }

private:
    const TPixelFormat& FFormat;
    COLORREF FLastColor = CLR_INVALID;
    uint32_t FLastValue = 0;
};

inline uint32_t ReadValue(int ABitCount, const uint8_t* ARow, int X) {
    switch (ABitCount) {
        case 1: return (ARow[X >> 3] >> (7 - (X & 7))) & 1u;
        case 4: return (ARow[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xFu;
        case 8: return ARow[X];
        case 16: return uint32_t(ARow[2 * X]) | (uint32_t(ARow[2 * X + 1]) << 8);
        case 24: {
            const uint8_t* P = ARow + 3 * X;
            return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16);
        }
        case 32: {
            const uint8_t* P = ARow + 4 * X;
            return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
        }
        default: return 0;
    }
}

inline void WriteValue(int ABitCount, uint8_t* ARow, int X, uint32_t AValue) {
    switch (ABitCount) {
        case 1: {
            uint8_t Bit = uint8_t(0x80u >> (X & 7));
            ARow[X >> 3] = (AValue & 1) ? (ARow[X >> 3] | Bit) : (ARow[X >> 3] & ~Bit);
            break;
        }
        case 4:
            if (X & 1)
                ARow[X >> 1] = uint8_t((ARow[X >> 1] & 0xF0) | (AValue & 0xF));
            else
                ARow[X >> 1] = uint8_t((ARow[X >> 1] & 0x0F) | ((AValue & 0xF) << 4));
            break;
        case 8: ARow[X] = uint8_t(AValue); break;
        case 16:
            ARow[2 * X] = uint8_t(AValue);
            ARow[2 * X + 1] = uint8_t(AValue >> 8);
            break;
        case 24: {
            uint8_t* P = ARow + 3 * X;
            P[0] = uint8_t(AValue);
            P[1] = uint8_t(AValue >> 8);
            P[2] = uint8_t(AValue >> 16);
            break;
        }
        case 32: {
            uint8_t* P = ARow + 4 * X;
            P[0] = uint8_t(AValue);
            P[1] = uint8_t(AValue >> 8);
            P[2] = uint8_t(AValue >> 16);
            P[3] = uint8_t(AValue >> 24);
            break;
        }
        default: break;
    }
}

inline COLORREF ReadColor(const TPixelFormat& AFormat, const uint8_t* ARow, int X) {
    return AFormat.Decode(ReadValue(AFormat.BitCount, ARow, X));
}

// ---- drawing targets --------------------------------------------------------

// Zeroed memory for pixels, from calloc: a large block comes from the kernel
// already zeroed, so a new bitmap or back buffer costs no clearing pass and
// no resident pages until it is drawn on. Null when there is no memory.
struct TFreeMemory {
    void operator()(uint8_t* APointer) const { std::free(APointer); }
};
using TPixelMemory = std::unique_ptr<uint8_t[], TFreeMemory>;
inline TPixelMemory NewPixelMemory(size_t ABytes) {
    return TPixelMemory(static_cast<uint8_t*>(std::calloc(ABytes ? ABytes : 1, 1)));
}

// What a device context draws into: a view of the owner's pixels (a bitmap
// section, a window's back buffer), with the owner's lock and its damage
// sink. The owner keeps the pixels alive for as long as it hands out the target.
struct TDrawTarget : TPixelView {
    // Taken around every drawing operation when set.
    std::mutex* Lock = nullptr;
    // Told, after the lock is released, which rectangle (pixel coordinates) a drawing operation touched.
    std::function<void(const RECT&)> OnDirty;
};

// Holds the locks of up to two targets (a blit's target and source) without deadlock.
class TTargetLock {
public:
    explicit TTargetLock(const TDrawTarget& ATarget, const TDrawTarget* ASource = nullptr);
    ~TTargetLock();
    TTargetLock(const TTargetLock&) = delete;
    TTargetLock& operator=(const TTargetLock&) = delete;

private:
    std::mutex* FFirst = nullptr;
    std::mutex* FSecond = nullptr;
};

// Tells the target's dirty callback, if any, about a non-empty rectangle.
void ReportDirty(const TDrawTarget& ATarget, const RECT& ARect);

// ---- DIB headers ------------------------------------------------------------

// A DIB as a header describes it.
struct TDibLayout {
    int Width = 0;
    int Height = 0;  // always positive
    bool BottomUp = true;
    size_t Stride = 0;
    size_t ImageSize = 0;
    DWORD Compression = BI_RGB;
    TPixelFormat Format;
};

// Largest image (pixel bytes) a header may describe.
constexpr uint64_t MaxImageBytes = 256u << 20;

// Checks a BITMAPINFO (BITMAPINFOHEADER and its successors, or the old 12-byte
// core header) and reads its layout, masks and colour table. Returns
// ERROR_SUCCESS or the error to report.
DWORD ReadDibHeader(const BITMAPINFO* AInfo, UINT AUsage, TDibLayout& ALayout);

// A read-only view of DIB bits in memory (nothing is ever written through it).
TPixelView DibView(const TDibLayout& ALayout, const void* ABits);

// ---- objects ----------------------------------------------------------------

struct TBitmapObject {
    BITMAPINFOHEADER Header{};  // as created; biSizeImage filled in
    DWORD Compression = BI_RGB;
    bool Stock = false;  // the 1x1 placeholder a fresh memory DC holds: no pixels
    TPixelMemory Pixels;
    std::mutex Mutex;
    TDrawTarget Target;  // over Pixels, locked by Mutex
    HDC SelectedInto = 0;  // guarded by StateMutex()
};

struct TBrushObject {
    UINT Style = BS_SOLID;
    COLORREF Color = 0;
    bool Stock = false;
};

struct TPenObject {
    int Style = PS_SOLID;
    int Width = 1;
    COLORREF Color = 0;
    bool Stock = false;
};

struct TPaletteObject {
    std::vector<PALETTEENTRY> Entries;
};

struct TFontObject {
    LOGFONTA Log{};  // lfFaceName always 0-terminated
    bool Stock = false;
};

// Fields guarded by StateMutex().
struct TDeviceContext {
    bool Memory = true;
    HBITMAP BitmapHandle = 0;
    std::shared_ptr<TBitmapObject> Bitmap;  // null for the stock placeholder
    std::shared_ptr<TDrawTarget> Target;  // DCs made over a target directly
    HBRUSH BrushHandle = 0;
    std::shared_ptr<TBrushObject> Brush;
    HPEN PenHandle = 0;
    std::shared_ptr<TPenObject> Pen;
    HFONT FontHandle = 0;
    std::shared_ptr<TFontObject> Font;
    COLORREF TextColor = 0;
    COLORREF BkColor = RGB(255, 255, 255);
    int BkMode = OPAQUE;
    int StretchMode = BLACKONWHITE;
    POINT Origin{0, 0};     // where the device's (0,0) lies in the target
    bool HasClip = false;
    RECT Clip{0, 0, 0, 0};  // target coordinates
    // What programs set: the viewport origin (added to Origin) and a clip
    // rectangle in device coordinates (it moves with Origin).
    POINT Viewport{0, 0};
    bool HasUserClip = false;
    RECT UserClip{0, 0, 0, 0};
    // SaveDC's states, the latest last.
    struct TSaved {
        POINT Viewport;
        bool HasUserClip;
        RECT UserClip;
        HBRUSH BrushHandle;
        std::shared_ptr<TBrushObject> Brush;
        HPEN PenHandle;
        std::shared_ptr<TPenObject> Pen;
        HFONT FontHandle;
        std::shared_ptr<TFontObject> Font;
        COLORREF TextColor, BkColor;
        int BkMode;
        int StretchMode;
    };
    std::vector<TSaved> Saved;
};

Handles::THandleTable<TBitmapObject>& Bitmaps();
Handles::THandleTable<TBrushObject>& Brushes();
Handles::THandleTable<TPenObject>& Pens();
Handles::THandleTable<TPaletteObject>& Palettes();
Handles::THandleTable<TFontObject>& Fonts();
Handles::THandleTable<TDeviceContext>& DCs();

// Guards what links DCs and objects: each DC's selection, origin and clip, and
// each bitmap's SelectedInto. Taken before any table's own mutex, never while a target lock is held.
std::mutex& StateMutex();

HBITMAP StockBitmap();

// Looks the handle up; on failure sets ERROR_INVALID_HANDLE and returns null.
template <class T>
std::shared_ptr<T> Lookup(Handles::THandleTable<T>& ATable, uint32_t AHandle) {
    std::shared_ptr<T> Object = ATable.Find(AHandle);
    if (!Object) SetLastError(ERROR_INVALID_HANDLE);
    return Object;
}

// ---- drawing state ----------------------------------------------------------

// A DC's state copied out under StateMutex(), so drawing runs without it and a
// concurrent DeleteObject cannot pull the target away mid-operation.
struct TDrawState {
    std::shared_ptr<TDrawTarget> Target;  // null when nothing is selected
    POINT Origin{0, 0};
    RECT Clip{0, 0, 0, 0};  // target coordinates, already inside the target
    TBrushObject Brush;
    TPenObject Pen;
    std::shared_ptr<const TFontObject> Font;  // never null
    COLORREF TextColor = 0;
    COLORREF BkColor = 0;
    int BkMode = OPAQUE;
    int StretchMode = BLACKONWHITE;
};

// Reads the DC's state; false (ERROR_INVALID_HANDLE) for a bad handle. With
// ANeedTarget, a DC with nothing to draw into fails too (ERROR_INVALID_PARAMETER).
bool ReadDrawState(HDC ADC, TDrawState& AState, bool ANeedTarget);

// Paints on the DC's target with the text service's painter (platform/text/
// painter.h): clipped to the DC's clip, in the DC's logical coordinates, under
// the target's lock; the pixels it touched are reported dirty afterwards.
// False for a bad DC (ERROR_INVALID_HANDLE) or one with nothing to draw into
// (ERROR_INVALID_PARAMETER). For drawing the gdi has no call for (the menu
// renderer's ticks and arrows).
bool PaintDC(HDC ADC, const std::function<void(Text::TPainter&)>& APaint);

// ---- blits ------------------------------------------------------------------

inline RECT Intersect(const RECT& A, const RECT& B) {
    RECT R{A.left > B.left ? A.left : B.left, A.top > B.top ? A.top : B.top,
           A.right < B.right ? A.right : B.right, A.bottom < B.bottom ? A.bottom : B.bottom};
    if (R.left >= R.right || R.top >= R.bottom) R = RECT{0, 0, 0, 0};
    return R;
}
inline bool IsEmpty(const RECT& R) { return R.left >= R.right || R.top >= R.bottom; }

// A rectangle whose coordinates may exceed 32 bits while being computed.
struct TRect64 {
    int64_t Left, Top, Right, Bottom;
};
// The rectangle an origin and a signed extent cover: a negative extent reaches
// back from the origin and includes it, so -W covers the W pixels [X - W + 1, X].
inline TRect64 SignedRect(int64_t X, int64_t Y, int64_t W, int64_t H) {
    return TRect64{W < 0 ? X + W + 1 : X, H < 0 ? Y + H + 1 : Y, W < 0 ? X + 1 : X + W, H < 0 ? Y + 1 : Y + H};
}

// Copies ASrcRect (rows counted from the top of ASrc) onto ADstRect, nearest
// neighbour, mirrored along the flagged axes. Only pixels inside AClip (which
// must lie inside ADst) are written, and only from source pixels inside ASrc.
// Source and destination may be the same pixels. The caller holds the locks.
// Shrinking follows AMode (a stretch mode): BLACKONWHITE and WHITEONBLACK AND
// or OR the values of the source pixels that fall on a destination pixel, the
// others take the pixel at the centre of them. Along a mirrored axis the source
// is first cut to ASrc and the destination by as much from the same end (Win32's
// rule, see StretchBlt). Returns the rectangle written.
RECT StretchPixels(const TPixelView& ADst, const TRect64& ADstRect, const RECT& AClip, const TPixelView& ASrc,
                    const TRect64& ASrcRect, bool AMirrorX, bool AMirrorY, int AMode = COLORONCOLOR);

// Fills a rectangle already clipped to the pixels with one encoded value.
void FillPixels(const TPixelView& APixels, const RECT& ARect, uint32_t AValue);

// ---- device contexts over drawing targets ------------------------------------

// A device context drawing into ATarget: logical (0,0) lands on AOrigin, and
// nothing outside AClip (target coordinates) is touched. Window DCs are made
// this way over their top-level window's back buffer, clipped to the control.
// Such a DC reports OBJ_DC and takes no bitmaps. Returns 0 for a null target.
HDC CreateTargetDC(std::shared_ptr<TDrawTarget> ATarget, POINT AOrigin, const RECT& AClip);
// Change where a DC draws (any DC; a memory DC's clip is in its bitmap's coordinates).
BOOL SetDCOrigin(HDC ADC, POINT AOrigin);
BOOL SetDCClip(HDC ADC, const RECT& AClip);
BOOL ResetDCClip(HDC ADC);
// Points a target DC at another target (a back buffer reallocated on resize).
BOOL SetDCTarget(HDC ADC, std::shared_ptr<TDrawTarget> ATarget);
// The target a DC currently draws into (null, ERROR_INVALID_HANDLE or nothing selected).
std::shared_ptr<TDrawTarget> GetDCTarget(HDC ADC);
// The bitmap's target, kept alive by the returned pointer.
std::shared_ptr<TDrawTarget> GetBitmapTarget(HBITMAP ABitmap);

}  // namespace Windows::Gdi
