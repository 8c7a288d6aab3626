// GDI objects: bitmap sections, brushes, pens, fonts and palettes, their
// handle tables and the stock objects.
#include <cstring>
#include <new>

#include "platform/gdi_internal.h"

namespace Windows::Gdi {

using Handles::THandleTable;
using Handles::THandleType;

// The tables live for the whole process: objects may still be deleted from
// static destructors of other modules, after this one's statics would be gone.
THandleTable<TBitmapObject>& Bitmaps() {
    // The function-local static is built on the first call, under the language's guarantee of one
    // thread-safe initialisation. Other modules' static constructors can therefore create objects
    // before this module's own statics have run.
    static auto* Table = new THandleTable<TBitmapObject>(THandleType::Bitmap);
    return *Table;
}
THandleTable<TBrushObject>& Brushes() {
    static auto* Table = new THandleTable<TBrushObject>(THandleType::Brush);
    return *Table;
}
THandleTable<TPenObject>& Pens() {
    static auto* Table = new THandleTable<TPenObject>(THandleType::Pen);
    return *Table;
}
THandleTable<TPaletteObject>& Palettes() {
    static auto* Table = new THandleTable<TPaletteObject>(THandleType::Palette);
    return *Table;
}
THandleTable<TFontObject>& Fonts() {
    static auto* Table = new THandleTable<TFontObject>(THandleType::Font);
    return *Table;
}
THandleTable<TDeviceContext>& DCs() {
    static auto* Table = new THandleTable<TDeviceContext>(THandleType::DC);
    return *Table;
}

// DeleteObject holds this while it detaches a bitmap from its DC. It is a plain std::mutex, so
// code that already holds it must not call anything that locks it again. It is left allocated for
// the same reason as the tables.
std::mutex& StateMutex() {
    static auto* Mutex = new std::mutex;
    return *Mutex;
}

namespace {

// Stock() fills this by position, so the order of the members here must match the order of its
// initialisers.
struct TStockObjects {
    HBRUSH WhiteBrush, BlackBrush, NullBrush;
    HPEN WhitePen, BlackPen, NullPen;
    HFONT SystemFont, GuiFont;
    HBITMAP Bitmap;
};

// The Stock flag is what makes DeleteObject report success and yet leave the object in its table,
// so a shared handle survives callers that delete whatever they selected.
HBRUSH MakeStockBrush(UINT AStyle, COLORREF AColor) {
    auto B = std::make_shared<TBrushObject>();
    B->Style = AStyle;
    B->Color = AColor;
    B->Stock = true;
    return Brushes().Insert(std::move(B));
}

// The width is not set here and keeps the default of TPenObject, unlike CreatePen, which stores
// one explicitly.
HPEN MakeStockPen(int AStyle, COLORREF AColor) {
    auto P = std::make_shared<TPenObject>();
    P->Style = AStyle;
    P->Color = AColor;
    P->Stock = true;
    return Pens().Insert(std::move(P));
}

// The face and size are left to the defaults (text_engine.h), so a change of
// the default size reaches the stock fonts.
HFONT MakeStockFont() {
    auto F = std::make_shared<TFontObject>();
    F->Log.lfWeight = FW_NORMAL;
    F->Stock = true;
    return Fonts().Insert(std::move(F));
}

HBITMAP MakeStockBitmap() {
    // What a fresh memory DC holds: a 1x1 monochrome bitmap without pixels, so
    // drawing into such a DC fails instead of going anywhere.
    auto B = std::make_shared<TBitmapObject>();
    B->Stock = true;
    B->Header.biSize = sizeof(BITMAPINFOHEADER);
    B->Header.biWidth = 1;
    B->Header.biHeight = 1;
    B->Header.biPlanes = 1;
    B->Header.biBitCount = 1;
    B->Target.Width = 1;
    B->Target.Height = 1;
    // One pixel of one bit needs one byte, but the row length reported as bmWidthBytes is a
    // multiple of 2 in GDI, hence 2.
    B->Target.Stride = 2;
    B->Target.Format.BitCount = 1;
    return Bitmaps().Insert(std::move(B));
}

// Builds the whole set on the first request and returns the same handles from then on.
// DeleteObject can trigger that first request through StockBitmap() while it holds StateMutex, so
// the Make functions must not lock that mutex.
const TStockObjects& Stock() {
    static const TStockObjects Objects{
        MakeStockBrush(BS_SOLID, RGB(255, 255, 255)), MakeStockBrush(BS_SOLID, RGB(0, 0, 0)),
        MakeStockBrush(BS_NULL, 0),
        MakeStockPen(PS_SOLID, RGB(255, 255, 255)),   MakeStockPen(PS_SOLID, RGB(0, 0, 0)),
        MakeStockPen(PS_NULL, 0),
        MakeStockFont(),                              MakeStockFont(),
        MakeStockBitmap()};
    return Objects;
}

// Describes the bitmap from its draw target. The row direction is not passed on: bmHeight is the
// target's height, with BottomUp left out.
void FillBitmapInfo(const TBitmapObject& ABitmap, BITMAP& AOut) {
    AOut = BITMAP{};
    AOut.bmType = 0;
    AOut.bmWidth = ABitmap.Target.Width;
    AOut.bmHeight = ABitmap.Target.Height;
    AOut.bmWidthBytes = LONG(ABitmap.Target.Stride);
    AOut.bmPlanes = 1;
    AOut.bmBitsPixel = WORD(ABitmap.Target.Format.BitCount);
    AOut.bmBits = ABitmap.Target.Bits;
}

// Gives GetObjectA its size rules. A null buffer asks for the size needed, a short one fails with
// 0 and nothing written, and a larger one receives just sizeof(T) bytes. For a palette, whose
// value is a 2-byte WORD, a null buffer yields 2, a 1-byte buffer yields 0, and a 100-byte buffer
// yields 2 with the rest untouched.
template <class T>
int CopyOut(const T& AValue, int ABufferSize, void* ABuffer) {
    if (!ABuffer) return int(sizeof(T));
    if (ABufferSize < int(sizeof(T))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(ABuffer, &AValue, sizeof(T));
    return int(sizeof(T));
}

}  // namespace

HBITMAP StockBitmap() { return Stock().Bitmap; }

// Gives drawing code the target of a live bitmap, or null for an unknown handle or the stock
// placeholder, which has no pixels to draw on.
std::shared_ptr<TDrawTarget> GetBitmapTarget(HBITMAP ABitmap) {
    std::shared_ptr<TBitmapObject> B = Lookup(Bitmaps(), ABitmap);
    if (!B) return nullptr;
    if (B->Stock) return nullptr;
    // The result shares ownership of the whole TBitmapObject while pointing at its Target. The
    // pixels and the mutex that the target refers to thus stay alive for the holder, even if the
    // handle is deleted meanwhile.
    return std::shared_ptr<TDrawTarget>(B, &B->Target);
}

}  // namespace Windows::Gdi

namespace Windows {

using namespace Gdi;

HBITMAP CreateDIBSection(HDC ADC, const BITMAPINFO* AInfo, UINT AUsage, void** ABits, HANDLE ASection,
                         DWORD AOffset) {
    (void)AOffset;  // only meaningful with a section object
    // Cleared before the first check, so every failing return leaves the caller with a null pixel
    // pointer.
    if (ABits) *ABits = nullptr;
    // A null DC is accepted. One that is given must be live, but nothing is read from it.
    if (ADC && !DCs().Contains(ADC)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Pixels always live in our own memory; there are no file-mapping objects to place them in.
    if (ASection) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    TDibLayout Layout;
    // A nonzero result is the error code to report. The read of AInfo further down depends on this
    // call having accepted the header first.
    if (DWORD Error = ReadDibHeader(AInfo, AUsage, Layout)) {
        SetLastError(Error);
        return 0;
    }

    std::shared_ptr<TBitmapObject> B;
    try {
        B = std::make_shared<TBitmapObject>();
        // The format is moved out of Layout, so the code below reads the bit count and colours
        // from B->Target.Format instead.
        B->Target.Format = std::move(Layout.Format);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    B->Pixels = Gdi::NewPixelMemory(Layout.ImageSize);
    if (!B->Pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Keep our own copy of the header, in its 40-byte form whatever the caller passed.
    BITMAPINFOHEADER& H = B->Header;
    H.biSize = sizeof(BITMAPINFOHEADER);
    H.biWidth = Layout.Width;
    // The sign carries the row order: 10 rows are stored as 10 when bottom-up and as -10 when
    // top-down.
    H.biHeight = Layout.BottomUp ? Layout.Height : -Layout.Height;
    H.biPlanes = 1;
    H.biBitCount = WORD(B->Target.Format.BitCount);
    H.biCompression = Layout.Compression;
    H.biSizeImage = DWORD(Layout.ImageSize);
    H.biClrUsed = DWORD(B->Target.Format.Colors.size());
    // The older 12-byte core header has no resolution fields, so reading them from it would run
    // past the caller's structure.
    if (AInfo->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER)) {
        H.biXPelsPerMeter = AInfo->bmiHeader.biXPelsPerMeter;
        H.biYPelsPerMeter = AInfo->bmiHeader.biYPelsPerMeter;
    }
    B->Compression = Layout.Compression;

    // Bits and Lock point at memory and a mutex owned by the same object. A TBitmapObject must
    // therefore not be copied or relocated once this is set; moving the shared_ptr is fine, as the
    // object stays where it is.
    TDrawTarget& S = B->Target;
    S.Bits = B->Pixels.get();
    S.Width = Layout.Width;
    S.Height = Layout.Height;
    S.Stride = Layout.Stride;
    S.BottomUp = Layout.BottomUp;
    S.Lock = &B->Mutex;

    // Taken before the move below, after which B can no longer be used to reach the pixels.
    uint8_t* Bits = S.Bits;
    HBITMAP Handle = Bitmaps().Insert(std::move(B));
    if (!Handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Handed out only once the handle exists. The memory still belongs to the bitmap object, so
    // the caller must not free it or use it after the bitmap is gone.
    if (ABits) *ABits = Bits;
    return Handle;
}

HBRUSH CreateSolidBrush(COLORREF AColor) {
    auto B = std::make_shared<TBrushObject>();
    B->Style = BS_SOLID;
    B->Color = AColor;
    HBRUSH Handle = Brushes().Insert(std::move(B));
    if (!Handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Handle;
}

HPEN CreatePen(int AStyle, int AWidth, COLORREF AColor) {
    // The pen styles are consecutive integers, so one range check covers them, PS_NULL included.
    if (AStyle < PS_SOLID || AStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto P = std::make_shared<TPenObject>();
    P->Style = AStyle;
    // Widths below 1 become 1: both 0 and -3 are stored as 1, while 4 stays 4. GetObjectA reports
    // the stored width, not the one asked for.
    P->Width = AWidth < 1 ? 1 : AWidth;
    P->Color = AColor;
    HPEN Handle = Pens().Insert(std::move(P));
    if (!Handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Handle;
}

HFONT CreateFontIndirectA(const LOGFONTA* AFont) {
    if (!AFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto F = std::make_shared<TFontObject>();
    F->Log = *AFont;
    // A caller may fill the whole array without a terminator. Forcing one costs such a name its
    // last character but keeps later string reads inside the array.
    F->Log.lfFaceName[LF_FACESIZE - 1] = '\0';
    HFONT Handle = Fonts().Insert(std::move(F));
    if (!Handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Handle;
}

HPALETTE CreatePalette(const LOGPALETTE* APalette) {
    if (!APalette || APalette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto P = std::make_shared<TPaletteObject>();
    // palPalEntry is declared with one element, and the caller allocates the rest behind it, so
    // palNumEntries must match what is really there. The entries are copied, and the caller may
    // free its structure afterwards.
    P->Entries.assign(APalette->palPalEntry, APalette->palPalEntry + APalette->palNumEntries);
    HPALETTE Handle = Palettes().Insert(std::move(P));
    if (!Handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Handle;
}

HGDIOBJ GetStockObject(int AObject) {
    const TStockObjects& S = Stock();
    switch (AObject) {
        case WHITE_BRUSH: return S.WhiteBrush;
        case BLACK_BRUSH: return S.BlackBrush;
        case NULL_BRUSH: return S.NullBrush;
        case WHITE_PEN: return S.WhitePen;
        case BLACK_PEN: return S.BlackPen;
        case NULL_PEN: return S.NullPen;
        case SYSTEM_FONT: return S.SystemFont;
        case DEFAULT_GUI_FONT: return S.GuiFont;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// The type held in the handle picks the one table to search. DC handles match no branch and end in
// ERROR_INVALID_HANDLE.
BOOL DeleteObject(HGDIOBJ AObject) {
    using Handles::HasType;
    if (HasType(AObject, THandleType::Bitmap)) {
        // Held across the lookup, the detaching from the DC and the erase, so other holders of
        // this mutex never see a bitmap that is half removed.
        std::lock_guard Lock(StateMutex());
        std::shared_ptr<TBitmapObject> B = Lookup(Bitmaps(), AObject);
        if (!B) return FALSE;
        if (B->Stock) return TRUE;
        // Never leave a DC drawing into a bitmap whose handle is gone: it goes back to the placeholder.
        if (B->SelectedInto) {
            // The DC may no longer be in its table, in which case there is nothing to detach.
            if (std::shared_ptr<TDeviceContext> D = DCs().Find(B->SelectedInto)) {
                D->Bitmap.reset();
                D->BitmapHandle = StockBitmap();
            }
            B->SelectedInto = 0;
        }
        // Removes the table's reference. The pixels are freed with the last one, so a target
        // obtained earlier from GetBitmapTarget remains usable.
        Bitmaps().Erase(AObject);
        return TRUE;
    }
    // A brush, pen or font still selected somewhere stays in use there (the DC
    // holds it) until replaced; only its handle dies now.
    if (HasType(AObject, THandleType::Brush)) {
        std::shared_ptr<TBrushObject> B = Lookup(Brushes(), AObject);
        if (!B) return FALSE;
        if (!B->Stock) Brushes().Erase(AObject);
        return TRUE;
    }
    if (HasType(AObject, THandleType::Pen)) {
        std::shared_ptr<TPenObject> P = Lookup(Pens(), AObject);
        if (!P) return FALSE;
        if (!P->Stock) Pens().Erase(AObject);
        return TRUE;
    }
    if (HasType(AObject, THandleType::Font)) {
        std::shared_ptr<TFontObject> F = Lookup(Fonts(), AObject);
        if (!F) return FALSE;
        if (!F->Stock) Fonts().Erase(AObject);
        return TRUE;
    }
    if (HasType(AObject, THandleType::Palette)) {
        // No stock palette is created here, so there is no Stock flag to test before erasing.
        if (!Palettes().Erase(AObject)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

UINT GetObjectType(HGDIOBJ AObject) {
    using Handles::HasType;
    // HasType looks at the kind of handle, Contains at whether it is still live. A deleted
    // bitmap's handle passes the first test, fails the second and falls through to the error at
    // the end.
    if (HasType(AObject, THandleType::Bitmap) && Bitmaps().Contains(AObject)) return OBJ_BITMAP;
    if (HasType(AObject, THandleType::Brush) && Brushes().Contains(AObject)) return OBJ_BRUSH;
    if (HasType(AObject, THandleType::Pen) && Pens().Contains(AObject)) return OBJ_PEN;
    if (HasType(AObject, THandleType::Font) && Fonts().Contains(AObject)) return OBJ_FONT;
    if (HasType(AObject, THandleType::Palette) && Palettes().Contains(AObject)) return OBJ_PAL;
    if (HasType(AObject, THandleType::DC))
        if (std::shared_ptr<TDeviceContext> D = DCs().Find(AObject)) return D->Memory ? OBJ_MEMDC : OBJ_DC;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

int GetObjectA(HGDIOBJ AObject, int ABufferSize, void* ABuffer) {
    using Handles::HasType;
    if (ABuffer && ABufferSize <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (HasType(AObject, THandleType::Bitmap)) {
        std::shared_ptr<TBitmapObject> B = Lookup(Bitmaps(), AObject);
        if (!B) return 0;
        // The buffer size selects the structure: room for a DIBSECTION gets the full description,
        // anything smaller gets a BITMAP. A null buffer is answered with the size of BITMAP, even
        // for a section.
        if (!B->Stock && ABuffer && ABufferSize >= int(sizeof(DIBSECTION))) {
            DIBSECTION DS{};
            FillBitmapInfo(*B, DS.dsBm);
            DS.dsBmih = B->Header;
            // The stored header is negative for top-down sections; a stored -10 is reported as 10.
            if (DS.dsBmih.biHeight < 0) DS.dsBmih.biHeight = -DS.dsBmih.biHeight;
            // 16-bit pixels always have masks, the default 5-5-5 ones too, and are
            // reported as bit fields; other BI_RGB sections report no masks.
            const TPixelFormat& F = B->Target.Format;
            if (B->Compression == BI_BITFIELDS || F.BitCount == 16) {
                DS.dsBmih.biCompression = BI_BITFIELDS;
                for (int I = 0; I < 3; ++I) DS.dsBitfields[I] = F.Masks[I];
            }
            return CopyOut(DS, ABufferSize, ABuffer);
        }
        BITMAP Bm;
        FillBitmapInfo(*B, Bm);
        return CopyOut(Bm, ABufferSize, ABuffer);
    }
    if (HasType(AObject, THandleType::Brush)) {
        std::shared_ptr<TBrushObject> B = Lookup(Brushes(), AObject);
        if (!B) return 0;
        return CopyOut(LOGBRUSH{B->Style, B->Color, 0}, ABufferSize, ABuffer);
    }
    if (HasType(AObject, THandleType::Pen)) {
        std::shared_ptr<TPenObject> P = Lookup(Pens(), AObject);
        if (!P) return 0;
        // A pen's width travels in the x of a POINT; y is unused and set to 0.
        return CopyOut(LOGPEN{UINT(P->Style), POINT{P->Width, 0}, P->Color}, ABufferSize, ABuffer);
    }
    if (HasType(AObject, THandleType::Font)) {
        std::shared_ptr<TFontObject> F = Lookup(Fonts(), AObject);
        if (!F) return 0;
        return CopyOut(F->Log, ABufferSize, ABuffer);
    }
    if (HasType(AObject, THandleType::Palette)) {
        std::shared_ptr<TPaletteObject> P = Lookup(Palettes(), AObject);
        if (!P) return 0;
        // Reports the number of entries, not the colours. The count fits a WORD because
        // CreatePalette took it from one.
        return CopyOut(WORD(P->Entries.size()), ABufferSize, ABuffer);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

}  // namespace Windows
