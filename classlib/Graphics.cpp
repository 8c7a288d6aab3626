// Colours, pens and brushes, the graphic base class, and the DIB queries.
#include "Graphics.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace Graphics {

using Windows::COLORREF;
using Windows::DWORD;

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

namespace {

// The Windows 2000 "Windows Standard" scheme, in system colour index order.
constexpr COLORREF SystemColors[] = {
    Windows::RGB(212, 208, 200),  // clScrollBar
    Windows::RGB(58, 110, 165),   // clBackground
    Windows::RGB(10, 36, 106),    // clActiveCaption
    Windows::RGB(128, 128, 128),  // clInactiveCaption
    Windows::RGB(212, 208, 200),  // clMenu
    Windows::RGB(255, 255, 255),  // clWindow
    Windows::RGB(0, 0, 0),        // clWindowFrame
    Windows::RGB(0, 0, 0),        // clMenuText
    Windows::RGB(0, 0, 0),        // clWindowText
    Windows::RGB(255, 255, 255),  // clCaptionText
    Windows::RGB(212, 208, 200),  // clActiveBorder
    Windows::RGB(212, 208, 200),  // clInactiveBorder
    Windows::RGB(128, 128, 128),  // clAppWorkSpace
    Windows::RGB(10, 36, 106),    // clHighlight
    Windows::RGB(255, 255, 255),  // clHighlightText
    Windows::RGB(212, 208, 200),  // clBtnFace
    Windows::RGB(128, 128, 128),  // clBtnShadow
    Windows::RGB(128, 128, 128),  // clGrayText
    Windows::RGB(0, 0, 0),        // clBtnText
    Windows::RGB(212, 208, 200),  // clInactiveCaptionText
    Windows::RGB(255, 255, 255),  // clBtnHighlight
    Windows::RGB(64, 64, 64),     // cl3DDkShadow
    Windows::RGB(212, 208, 200),  // cl3DLight
    Windows::RGB(0, 0, 0),        // clInfoText
    Windows::RGB(255, 255, 225),  // clInfoBk
};

// Pairs a colour value with its identifier. ColorToIdent and IdentToColor both search the one
// table of these, so a name added there works for writing and for reading.
struct TColorName {
    TColor Color;
    const char* Name;
};

// Searched from the top and the first match wins, so if two entries ever held the same value,
// ColorToIdent would give the earlier name for both.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
};

}  // namespace

// Turns a system colour into its fixed RGB from the table above and gives anything else back
// unchanged, top byte included. Code that needs a plain COLORREF masks the result with 0xFFFFFF,
// as the Handle methods of TBrush and TPen do.
COLORREF ColorToRGB(TColor AColor) {
    if ((AColor & 0xFF000000u) != clSystemColor) return AColor;
    const size_t Index = AColor & 0xFFu;
    // The low byte is the table index: 15 gives clBtnFace, RGB(212, 208, 200). The table has 25
    // entries, so an index of 25 or more comes out black instead of reading past the end.
    return Index < std::size(SystemColors) ? SystemColors[Index] : 0;
}

// Leaves AIdent alone when it returns false; ColorToString then falls back to a number.
bool ColorToIdent(TColor AColor, std::string& AIdent) {
    for (const TColorName& N : ColorNames)
        if (N.Color == AColor) {
            AIdent = N.Name;
            return true;
        }
    return false;
}

// Letter case does not matter, so "CLRED" finds clRed. AColor is written only on a match, and
// StringToColor relies on the result before it reads the value.
bool IdentToColor(const std::string& AIdent, TColor& AColor) {
    for (const TColorName& N : ColorNames)
        if (SysUtils::SameText(AIdent, N.Name)) {
            AColor = N.Color;
            return true;
        }
    return false;
}

std::string ColorToString(TColor AColor) {
    std::string Name;
    if (ColorToIdent(AColor, Name)) return Name;
    // Eight hexadecimal digits after a dollar sign, for example $00C08040, which StringToColor
    // reads back to the same value.
    return SysUtils::Format("$%.8X", AColor);
}

// Tries the names first, then a number: hexadecimal after '$', decimal otherwise. Text that is
// neither raises EConvertError, and so do an empty string and a lone "$", since no digits are left
// to read.
TColor StringToColor(const std::string& S) {
    TColor Result;
    if (IdentToColor(S, Result)) return Result;
    const bool Hex = !S.empty() && S[0] == '$';
    const char* Digits = S.c_str() + (Hex ? 1 : 0);
    char* End = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    const long long Value = std::strtoll(Digits, &End, Hex ? 16 : 10);
    // Form files write colours as signed 32-bit numbers, so both ranges are accepted.
    if (*Digits == '\0' || *End != '\0' || errno != 0 || Value < INT32_MIN || Value > int64_t(UINT32_MAX))
        throw SysUtils::EConvertError(SysUtils::Format("'%s' is not a valid colour", S.c_str()));
    // The cast keeps the low 32 bits, so -1 and $FFFFFFFF name the same colour.
    return static_cast<TColor>(Value);
}

// ---------------------------------------------------------------------------
// Pens and brushes
// ---------------------------------------------------------------------------

const Classes::TEnumInfo BrushStyleInfo{"TBrushStyle", {"bsSolid", "bsClear"}};
const Classes::TEnumInfo PenStyleInfo{"TPenStyle", {"psSolid", "psClear"}};

TOVREN_IMPLEMENT_CLASS_NOPROPS(TGraphicsObject)

TOVREN_IMPLEMENT_CLASS(TBrush, [](Classes::TPropertyTable<TBrush>& P) {
    ColorProperty(P, "Color", &TBrush::Color, &TBrush::SetColor).Default(clWhite);
    P.Enum("Style", &TBrush::Style, &TBrush::SetStyle, BrushStyleInfo).Default(bsSolid);
})

TOVREN_IMPLEMENT_CLASS(TPen, [](Classes::TPropertyTable<TPen>& P) {
    ColorProperty(P, "Color", &TPen::Color, &TPen::SetColor).Default(clBlack);
    // The upper limit of 1000 belongs to this property alone: SetWidth raises values below 1 but
    // takes larger ones as they are.
    P.Integer("Width", &TPen::Width, &TPen::SetWidth).Default(1).Range(1, 1000);
    P.Enum("Style", &TPen::Style, &TPen::SetStyle, PenStyleInfo).Default(psSolid);
})

void TGraphicsObject::Changed() {
    if (FOnChange) FOnChange(this);
}

TBrush::~TBrush() {
    if (FHandle != 0) Windows::DeleteObject(FHandle);
}

// Copies colour and style but neither the handle nor OnChange: each brush makes and deletes its
// own GDI object and keeps its own listener. Both fields are set before ReplaceHandle, so the
// listener hears of one change and sees the finished state.
void TBrush::Assign(Classes::TPersistent* ASource) {
    if (auto* Source = dynamic_cast<TBrush*>(ASource)) {
        if (Source == this) return;
        FColor = Source->FColor;
        FStyle = Source->FStyle;
        ReplaceHandle();
        return;
    }
    inherited::Assign(ASource);
}

void TBrush::SetColor(TColor AValue) {
    // An equal value keeps the current handle and raises no OnChange.
    if (AValue == FColor) return;
    FColor = AValue;
    ReplaceHandle();
}

void TBrush::SetStyle(TBrushStyle AValue) {
    if (AValue == FStyle) return;
    FStyle = AValue;
    ReplaceHandle();
}

// The old handle outlives OnChange so that a canvas holding it selected can
// swap in the new one before it goes.
void TBrush::ReplaceHandle() {
    const Windows::HBRUSH Old = FHandle;
    // Cleared before Changed, so a listener that asks for Handle() during OnChange gets one built
    // from the new fields and not the old one.
    FHandle = 0;
    Changed();
    if (Old != 0) Windows::DeleteObject(Old);
}

// Made on first use and kept until a property changes. The brush owns the handle, and a caller
// that holds on to it must fetch it again after OnChange, because the old one is deleted then.
Windows::HBRUSH TBrush::Handle() {
    // The stock null brush is shared; deleting it later is harmless.
    if (FHandle == 0)
        FHandle = FStyle == bsClear ? Windows::GetStockObject(Windows::NULL_BRUSH)
                                    : Windows::CreateSolidBrush(ColorToRGB(FColor) & 0xFFFFFFu);
    return FHandle;
}

TPen::~TPen() {
    if (FHandle != 0) Windows::DeleteObject(FHandle);
}

// Works as TBrush::Assign does, with the width as well; a source that is not a pen goes to the
// inherited method.
void TPen::Assign(Classes::TPersistent* ASource) {
    if (auto* Source = dynamic_cast<TPen*>(ASource)) {
        if (Source == this) return;
        FColor = Source->FColor;
        FWidth = Source->FWidth;
        FStyle = Source->FStyle;
        ReplaceHandle();
        return;
    }
    inherited::Assign(ASource);
}

void TPen::SetColor(TColor AValue) {
    if (AValue == FColor) return;
    FColor = AValue;
    ReplaceHandle();
}

void TPen::SetWidth(int AValue) {
    // Raised before the comparison, so SetWidth(0) on a pen of width 1 counts as no change.
    if (AValue < 1) AValue = 1;
    if (AValue == FWidth) return;
    FWidth = AValue;
    ReplaceHandle();
}

void TPen::SetStyle(TPenStyle AValue) {
    if (AValue == FStyle) return;
    FStyle = AValue;
    ReplaceHandle();
}

// Keeps the order of TBrush::ReplaceHandle: clear the field, notify, and only then delete the old
// pen, which may still be selected into a canvas until the listener has run.
void TPen::ReplaceHandle() {
    const Windows::HPEN Old = FHandle;
    FHandle = 0;
    Changed();
    if (Old != 0) Windows::DeleteObject(Old);
}

// Built on demand from the current fields. A psClear pen becomes a PS_NULL pen, which draws
// nothing whatever its width and colour.
Windows::HPEN TPen::Handle() {
    if (FHandle == 0)
        FHandle = Windows::CreatePen(FStyle == psClear ? Windows::PS_NULL : Windows::PS_SOLID, FWidth,
                                     ColorToRGB(FColor) & 0xFFFFFFu);
    return FHandle;
}

// ---------------------------------------------------------------------------
// TGraphic
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS_NOPROPS(TGraphic)

void TGraphic::LoadFromFile(const std::string& AFileName) {
    // The stream is a local, so the file is closed on return and also when LoadFromStream throws.
    Classes::TFileStream Stream(AFileName, Classes::fmOpenRead);
    LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const std::string& AFileName) const {
    Classes::TFileStream Stream(AFileName, Classes::fmCreate);
    SaveToStream(&Stream);
}

// The sender is ignored: listeners get this graphic as the source, whichever object reported the
// change. FModified is set first, so a listener already sees it true.
void TGraphic::Changed(System::TObject*) {
    FModified = true;
    if (FOnChange) FOnChange(this);
}

// ---------------------------------------------------------------------------
// GetDIBSizes / GetDIB
// ---------------------------------------------------------------------------

namespace {

// The facts about a bitmap that GetDIBSizes and GetDIB share. Both fill it through QueryLayout, so
// the sizes a caller allocates match what GetDIB later writes.
struct TDIBLayout {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    bool BitFields = false;
    DWORD Masks[3] = {0, 0, 0};
    DWORD InfoSize = 0;
    DWORD ImageSize = 0;
};

bool QueryLayout(Windows::HBITMAP ABitmap, TDIBLayout& L) {
    Windows::DIBSECTION DS{};
    // GetObject returns the number of bytes it filled: a full DIBSECTION for a DIB section, only
    // the leading BITMAP for a device-dependent bitmap, 0 for a bad handle. The checks below tell
    // the three apart by that count.
    const int Got = Windows::GetObjectA(ABitmap, sizeof(DS), &DS);
    if (Got < static_cast<int>(sizeof(Windows::BITMAP))) return false;
    L.Width = DS.dsBm.bmWidth;
    L.Height = DS.dsBm.bmHeight < 0 ? -DS.dsBm.bmHeight : DS.dsBm.bmHeight;
    L.BitCount = DS.dsBm.bmBitsPixel;
    // The compression and the masks exist only when the whole DIBSECTION was filled, so the size
    // is tested first.
    L.BitFields = Got >= static_cast<int>(sizeof(DS)) && DS.dsBmih.biCompression == Windows::BI_BITFIELDS;
    if (L.BitFields) std::memcpy(L.Masks, DS.dsBitfields, sizeof(L.Masks));
    // Only depths up to 8 bits carry a colour table: 2 entries at 1 bit, 16 at 4 bits, 256 at 8
    // bits.
    const DWORD Colors = L.BitCount <= 8 ? (DWORD(1) << L.BitCount) : 0;
    // Header, then three 4-byte masks or the colour table at 4 bytes an entry. An 8-bit bitmap
    // needs 40 + 256 * 4 = 1064 bytes, a 32-bit one with masks 40 + 12 = 52.
    L.InfoSize = DWORD(sizeof(Windows::BITMAPINFOHEADER)) + (L.BitFields ? 12 : 0) + Colors * 4;
    // DIB rows are padded to whole 32-bit units. At 5 pixels of 24 bits, (120 + 31) / 32 = 4
    // units, so a row takes 16 bytes, 15 of them pixels. The product is taken in size_t so that a
    // wide bitmap does not overflow int.
    const size_t Stride = ((size_t(L.Width) * size_t(L.BitCount) + 31) / 32) * 4;
    L.ImageSize = static_cast<DWORD>(Stride * size_t(L.Height));
    return true;
}

}  // namespace

// Gives the sizes in bytes of the two buffers GetDIB fills; call it first and allocate from its
// results. A bad handle raises here, while GetDIB returns false for one.
void GetDIBSizes(Windows::HBITMAP ABitmap, DWORD& AInfoHeaderSize, DWORD& AImageSize) {
    TDIBLayout L;
    if (!QueryLayout(ABitmap, L))
        throw EInvalidGraphic(SysUtils::Format("Bitmap handle %u is not valid", static_cast<unsigned>(ABitmap)));
    AInfoHeaderSize = L.InfoSize;
    AImageSize = L.ImageSize;
}

// Both buffers must be at least as large as GetDIBSizes reports, since they are cleared to those
// sizes before anything is read. The palette argument is not used.
bool GetDIB(Windows::HBITMAP ABitmap, Windows::HPALETTE, void* ABitmapInfo, void* ABits) {
    TDIBLayout L;
    if (ABitmapInfo == nullptr || ABits == nullptr || !QueryLayout(ABitmap, L)) return false;
    auto* Info = static_cast<Windows::BITMAPINFO*>(ABitmapInfo);
    // A lambda because the header is written twice: before the first GetDIBits call, and again
    // after the colour table query.
    auto Describe = [&] {
        Windows::BITMAPINFOHEADER& H = Info->bmiHeader;
        H.biSize = sizeof(Windows::BITMAPINFOHEADER);
        H.biWidth = L.Width;
        // Positive, which in a DIB means the rows are stored from the bottom up.
        H.biHeight = L.Height;
        H.biPlanes = 1;
        H.biBitCount = static_cast<Windows::WORD>(L.BitCount);
        H.biCompression = L.BitFields ? Windows::BI_BITFIELDS : Windows::BI_RGB;
        H.biSizeImage = L.ImageSize;
        if (L.BitFields) std::memcpy(Info->bmiColors, L.Masks, sizeof(L.Masks));
    };
    std::memset(ABitmapInfo, 0, L.InfoSize);
    // Row padding comes back as zeros whatever the platform does with it.
    std::memset(ABits, 0, L.ImageSize);
    Describe();

    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    // Asking for the header first brings the section's own colour table, so the
    // rows then come back as the indexes they are stored as.
    if (L.BitCount <= 8) {
        Windows::GetDIBits(DC, ABitmap, 0, static_cast<Windows::UINT>(L.Height), nullptr, Info,
                           Windows::DIB_RGB_COLORS);
        // The query can rewrite header fields, so the wanted layout is put back before the rows
        // are read. The colour table it fetched stays, because only the header and, for
        // BI_BITFIELDS, the masks are written.
        Describe();
    }
    const int Lines = Windows::GetDIBits(DC, ABitmap, 0, static_cast<Windows::UINT>(L.Height), ABits, Info,
                                         Windows::DIB_RGB_COLORS);
    if (DC != 0) Windows::DeleteDC(DC);
    // Fewer rows than the full height counts as failure, and the buffers may then be partly
    // filled.
    return Lines == L.Height;
}

}  // namespace Graphics
