// Colours, canvases, pens, brushes and bitmaps.
//
// A canvas draws through a device context of the platform; a bitmap keeps its
// pixels in a bitmap section of its own pixel format, so that the section's
// memory, its header and the bitmap file all describe the same rows.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Graphics {

// A bitmap that cannot be read (the message says what is wrong with it).
TOVREN_EXCEPTION(EInvalidGraphic, SysUtils::Exception);
// An operation a graphic cannot carry out (an unknown pixel format, a size the platform refuses).
TOVREN_EXCEPTION(EInvalidGraphicOperation, SysUtils::Exception);

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

// 0x00BBGGRR, red lowest. A top byte of 0xFF names a system colour (low byte =
// index, see ColorToRGB); clNone and clDefault are markers, not colours.
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB value of a colour. System colours come from a fixed table, the
// Windows 2000 "Windows Standard" scheme (clBtnFace = RGB(212,208,200),
// clWindow = white, clHighlight = RGB(10,36,106), clInfoBk = RGB(255,255,225),
// ...); an index past the table gives black. Every other colour, clNone and
// clDefault included, is returned unchanged.
Windows::COLORREF ColorToRGB(TColor AColor);

// Names of the colour constants above ("clRed", "clBtnFace", ...), case-insensitive.
bool ColorToIdent(TColor AColor, std::string& AIdent);
bool IdentToColor(const std::string& AIdent, TColor& AColor);
// Publishes a TColor property the way form files write colours: by name where
// the colour has one (`Color = clBlack`), otherwise as a number; numbers are
// accepted in both readings of the top bit (system colours are negative as signed).
template <class C, class G, class S>
typename Classes::TPropertyTable<C>::TPropRef ColorProperty(Classes::TPropertyTable<C>& ATable, const char* AName,
                                                            G AGet, S ASet) {
    return ATable.Integer(AName, AGet, ASet)
        .Range(INT32_MIN, UINT32_MAX)
        .Idents(
            [](int64_t AValue, std::string& AIdent) { return ColorToIdent(static_cast<TColor>(AValue), AIdent); },
            [](const std::string& AIdent, int64_t& AValue) {
                TColor Color = 0;
                if (!IdentToColor(AIdent, Color)) return false;
                AValue = Color;
                return true;
            });
}
// A colour's name, or "$00BBGGRR" for colours without one.
std::string ColorToString(TColor AColor);
// Accepts a name, "$hex" or a decimal number; raises SysUtils::EConvertError otherwise.
TColor StringToColor(const std::string& S);

class TCanvas;
class TBitmap;

// ---------------------------------------------------------------------------
// Pens and brushes
// ---------------------------------------------------------------------------

// Base of the drawing tools a canvas owns: tells its owner (OnChange) when it changes.
class TGraphicsObject : public Classes::TPersistent {
    TOVREN_CLASS(TGraphicsObject, Classes::TPersistent)
public:
    const System::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(System::TNotifyEvent AValue) { FOnChange = std::move(AValue); }

protected:
    virtual void Changed();

private:
    System::TNotifyEvent FOnChange;
};

enum TBrushStyle { bsSolid, bsClear };
extern const Classes::TEnumInfo BrushStyleInfo;

// A solid or clear brush. Its platform brush is made on demand and replaced
// when the colour or style changes; the old one is deleted only after OnChange
// has run, so a canvas that has it selected can select the new one first.
class TBrush : public TGraphicsObject {
    TOVREN_CLASS(TBrush, TGraphicsObject)
public:
    TBrush() = default;
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    void Assign(Classes::TPersistent* ASource) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    // bsClear: FillRect paints nothing and Rectangle only outlines.
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle AValue);
    // A solid brush of the resolved colour; the stock null brush for bsClear.
    Windows::HBRUSH Handle();

private:
    void ReplaceHandle();

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    Windows::HBRUSH FHandle = 0;
};

// Lines are solid, as wide as the pen; psClear draws none.
enum TPenStyle { psSolid, psClear };
extern const Classes::TEnumInfo PenStyleInfo;

class TPen : public TGraphicsObject {
    TOVREN_CLASS(TPen, TGraphicsObject)
public:
    TPen() = default;
    ~TPen() override;
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    void Assign(Classes::TPersistent* ASource) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle AValue);
    Windows::HPEN Handle();

private:
    void ReplaceHandle();

    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    Windows::HPEN FHandle = 0;
};

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = System::TSet<TFontStyle>;
extern const Classes::TEnumInfo FontStyleInfo;

// Character sets by their system numbers (DEFAULT_CHARSET = 1, ...); form files
// name them (`Font.Charset = DEFAULT_CHARSET`).
using TFontCharset = uint8_t;
bool CharsetToIdent(int64_t ACharset, std::string& AIdent);
bool IdentToCharset(const std::string& AIdent, int64_t& ACharset);

// A font as form files describe it, and what a canvas draws text with. Its
// platform font is made on demand from the name, height, weight (fsBold) and
// character set, and replaced as the brush's is when one of them changes; the
// colour is the canvas's text colour, not part of it. The platform draws no
// italics, underlines or strike-outs: those styles are kept, not shown.
class TFont : public TGraphicsObject {
    TOVREN_CLASS(TFont, TGraphicsObject)
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    void Assign(Classes::TPersistent* ASource) override;
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    // Negative: the character height in pixels; positive: the cell height.
    int Height() const { return FHeight; }
    void SetHeight(int AValue);
    // In points at 96 pixels per inch (Height = -Size * 96 / 72).
    int Size() const;
    void SetSize(int AValue);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles AValue);
    Windows::HFONT Handle();

private:
    void ReplaceHandle();

    Windows::HFONT FHandle = 0;
    TFontCharset FCharset = 1;
    TColor FColor = clWindowText;
    int FHeight = -11;
    std::string FName = "MS Sans Serif";
    TFontStyles FStyle;
};

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = System::TSet<TCanvasStates>;

class TGraphic;

// Draws through a device context. The context is made on demand: a canvas asks
// CreateHandle for one the first time it needs it, so a derived canvas (a
// bitmap's memory context, a control's window context) supplies its own and
// gives it back with SetHandle(0). The canvas owns its font, pen and brush and
// selects them into the context before the drawing calls that use them (the
// font with its colour as the text colour); it never deletes a context, which
// belongs to whoever set it.
class TCanvas : public Classes::TPersistent {
    TOVREN_CLASS(TCanvas, Classes::TPersistent)
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The device context, made by CreateHandle if there is none yet; raises
    // SysUtils::EInvalidOperation "Canvas does not allow drawing" when none can be had.
    Windows::HDC Handle();
    // Puts a context under the canvas (0 detaches it; the font, pen and brush the
    // canvas selected are exchanged back for the context's own first).
    void SetHandle(Windows::HDC AValue);
    bool HandleAllocated() const { return FHandle != 0; }

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* AValue) { FFont->Assign(AValue); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* AValue) { FPen->Assign(AValue); }
    // Raster operation of CopyRect and Draw (SRCCOPY).
    Windows::DWORD CopyMode() const { return FCopyMode; }
    void SetCopyMode(Windows::DWORD AValue) { FCopyMode = AValue; }

    // The colour at a point (red lowest), CLR_INVALID (0xFFFFFFFF) outside the target.
    TColor Pixels(int X, int Y);
    void SetPixels(int X, int Y, TColor AColor);
    // Fills with the brush; right and bottom are exclusive.
    void FillRect(const Windows::RECT& ARect);
    // Fills with the brush and outlines with the pen.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const Windows::RECT& ARect) { Rectangle(ARect.left, ARect.top, ARect.right, ARect.bottom); }
    // Copies ASrc of ASource onto ADest of this canvas, stretching or shrinking when
    // the sizes differ; clipped to this canvas's target.
    void CopyRect(const Windows::RECT& ADest, TCanvas* ASource, const Windows::RECT& ASrc);
    // Draws a graphic at its own size, or stretched into a rectangle. An empty or null graphic draws nothing.
    void Draw(int X, int Y, TGraphic* AGraphic);
    void StretchDraw(const Windows::RECT& ARect, TGraphic* AGraphic);
    // Draws one line of text (UTF-8) in the font, the top-left of its box at
    // (X, Y): on the brush's colour, filling the box, or with a bsClear brush
    // over what is there.
    void TextOut(int X, int Y, const std::string& AText);
    // The size of a line of text in the font: the sum of its advances by the
    // font's line height.
    Windows::SIZE TextExtent(const std::string& AText);
    int TextWidth(const std::string& AText) { return TextExtent(AText).cx; }
    int TextHeight(const std::string& AText) { return TextExtent(AText).cy; }

    // Serialises drawing from several threads (recursive).
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount; }

    // Before and after every drawing call.
    const System::TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(System::TNotifyEvent AValue) { FOnChanging = std::move(AValue); }
    const System::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(System::TNotifyEvent AValue) { FOnChange = std::move(AValue); }

protected:
    // Called when a context is needed and none is set; the default has none to give.
    virtual void CreateHandle() {}
    // Makes sure of a context (CreateHandle) and of the font, pen and brush being selected.
    void RequiredState(TCanvasState AState);
    // Gives the context back its own font, pen and brush.
    void DeselectHandles();
    virtual void Changing();
    virtual void Changed();

private:
    void FontChanged(System::TObject* Sender);
    void BrushChanged(System::TObject* Sender);
    void PenChanged(System::TObject* Sender);

    Windows::HDC FHandle = 0;
    TCanvasState FState;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    // What the context had selected before the canvas selected its own.
    Windows::HGDIOBJ FOldFont = 0;
    Windows::HGDIOBJ FOldBrush = 0;
    Windows::HGDIOBJ FOldPen = 0;
    Windows::DWORD FCopyMode = Windows::SRCCOPY;
    std::recursive_mutex FLock;
    int FLockCount = 0;
    System::TNotifyEvent FOnChanging;
    System::TNotifyEvent FOnChange;
};

// ---------------------------------------------------------------------------
// Graphics and bitmaps
// ---------------------------------------------------------------------------

class TGraphic : public Classes::TPersistent {
    TOVREN_CLASS(TGraphic, Classes::TPersistent)
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int AValue) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int AValue) = 0;
    // Reads from the stream's position; leaves it after the graphic.
    virtual void LoadFromStream(Classes::TStream* AStream) = 0;
    virtual void SaveToStream(Classes::TStream* AStream) const = 0;
    void LoadFromFile(const std::string& AFileName);
    void SaveToFile(const std::string& AFileName) const;

    bool Modified() const { return FModified; }
    void SetModified(bool AValue) { FModified = AValue; }
    // After every change of size, format or pixels (also drawing on a bitmap's canvas).
    const System::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(System::TNotifyEvent AValue) { FOnChange = std::move(AValue); }

protected:
    virtual void Changed(System::TObject* Sender);
    // Puts the graphic onto a canvas, stretched into ARect.
    virtual void Draw(TCanvas* ACanvas, const Windows::RECT& ARect) = 0;
    friend class TCanvas;

private:
    bool FModified = false;
    System::TNotifyEvent FOnChange;
};

// pfDevice stores 24 bits per pixel; pf15bit is 16-bit 5-5-5, pf16bit 16-bit
// 5-6-5 (bit fields); pfCustom is a 16- or 32-bit layout with other masks, as
// read from a file (it cannot be asked for).
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// The layout of a bitmap's pixels: what its header says. Rows are bottom-up and
// padded to 4 bytes.
struct TDIBFormat {
    int Width = 0;
    int Height = 0;
    int BitCount = 24;
    Windows::DWORD Compression = Windows::BI_RGB;  // BI_RGB or BI_BITFIELDS
    Windows::DWORD Masks[3] = {0, 0, 0};           // red, green, blue: BI_BITFIELDS only
    std::vector<Windows::RGBQUAD> Colors;          // 8 bits per pixel or fewer

    size_t Stride() const;
    size_t ImageSize() const { return Stride() * static_cast<size_t>(Height); }
};

class TBitmapCanvas;

// A bitmap in a bitmap section of its own pixel format.
//
// Resizing keeps the top-left pixels that fit and fills the new area with white
// (or the palette's colour nearest to it). A size with either side 0 leaves the
// bitmap empty, without a handle, but keeps both numbers, so setting Width and
// then Height makes a bitmap. The handle changes whenever the size or the format
// does; Canvas() stays the same object throughout, its context following the handle.
class TBitmap : public TGraphic {
    TOVREN_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A copy of another bitmap (size, format, palette and pixels), independent of
    // it afterwards; null makes this bitmap new and empty again.
    void Assign(Classes::TPersistent* ASource) override;

    bool Empty() const override { return FHandle == 0; }
    int Width() const override { return FWidth; }
    void SetWidth(int AValue) override { SetSize(AValue, FHeight); }
    int Height() const override { return FHeight; }
    void SetHeight(int AValue) override { SetSize(FWidth, AValue); }
    // Negative sizes count as 0. Raises EInvalidGraphicOperation when the platform refuses the size.
    void SetSize(int AWidth, int AHeight);

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Converts the pixels (to the nearest palette colours for 8 bits and fewer:
    // black and white; the 16 VGA colours; the 16 VGA colours, a 6x6x6 cube and 24 greys).
    // pfCustom raises EInvalidGraphicOperation.
    void SetPixelFormat(TPixelFormat AValue);
    // The layout of the pixels (what SaveToStream writes).
    const TDIBFormat& Format() const { return FFormat; }

    // 0 while empty.
    Windows::HBITMAP Handle() const { return FHandle; }
    // A palette of the colour table for 8 bits per pixel and fewer, 0 otherwise.
    // Owned by the bitmap; valid until its colour table or handle changes.
    Windows::HPALETTE Palette() const;
    // A canvas over the bitmap (made on the first call, then always the same one).
    TCanvas* Canvas();
    // The bytes of a pixel row, ARow 0 at the top. Raises SysUtils::ERangeError outside.
    void* ScanLine(int ARow) const;

    // Reads a bitmap file; an empty stream gives an empty bitmap. Raises
    // EInvalidGraphic "Bitmap image is not valid: <what>" for a file it cannot use;
    // the bitmap is then unchanged.
    void LoadFromStream(Classes::TStream* AStream) override;
    // Writes a bitmap file in the bitmap's own format; nothing for an empty bitmap.
    void SaveToStream(Classes::TStream* AStream) const override;
    // Reads an RT_BITMAP resource (a bitmap file without its file header). Names
    // match without regard to case; raises Classes::EResNotFound "Resource NAME not found".
    void LoadFromResourceName(Windows::HINSTANCE AInstance, const std::string& AName);

    // The published "Data" property: a 4-byte little-endian size followed by the whole
    // bitmap file. Four zero bytes for an empty bitmap; SetData with those (or nothing) empties.
    std::vector<uint8_t> Data() const;
    void SetData(const std::vector<uint8_t>& AValue);

protected:
    void Draw(TCanvas* ACanvas, const Windows::RECT& ARect) override;

private:
    friend class TBitmapCanvas;
    void Reset();
    // Makes a section of AFormat, copies ABits (bottom-up rows of the same
    // layout) into it when given, and makes it the bitmap's.
    void CreateImage(const TDIBFormat& AFormat, const uint8_t* ABits);
    void InstallHandle(Windows::HBITMAP AHandle, uint8_t* ABits, const TDIBFormat& AFormat);
    void FreePalette() const;

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    TDIBFormat FFormat;
    Windows::HBITMAP FHandle = 0;
    uint8_t* FBits = nullptr;
    mutable Windows::HPALETTE FPalette = 0;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

// An icon: the platform icon it owns (HICON: ARGB pixels with transparency)
// and its size. Applications and forms show theirs on their windows.
class TIcon : public Classes::TPersistent {
    TOVREN_CLASS(TIcon, Classes::TPersistent)
public:
    TIcon() = default;
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    bool Empty() const { return FHandle == 0; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // 0 while empty. Owned by the icon: valid until it changes or the icon goes.
    Windows::HICON Handle() const { return FHandle; }
    // Takes the platform icon over (0 empties the icon), destroying the one
    // before. Raises EInvalidGraphic for a handle that is not an icon.
    void SetHandle(Windows::HICON AValue);
    // Gives the platform icon up to the caller; the icon is empty afterwards.
    Windows::HICON ReleaseHandle();
    // Reads an RT_GROUP_ICON resource (an icon file; the image closest to 32 x 32).
    // Names match without regard to case; raises Classes::EResNotFound "Resource
    // NAME not found", and EInvalidGraphic "Icon image is not valid" for a file
    // the platform cannot read. The icon is unchanged when it raises.
    void LoadFromResourceName(Windows::HINSTANCE AInstance, const std::string& AName);

    // After every change of the handle.
    const System::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(System::TNotifyEvent AValue) { FOnChange = std::move(AValue); }

private:
    Windows::HICON FHandle = 0;
    int FWidth = 0;
    int FHeight = 0;
    System::TNotifyEvent FOnChange;
};

// The sizes of a bitmap's header (BITMAPINFOHEADER, then the three masks for
// BI_BITFIELDS, then 2^bits colours for 8 bits per pixel and fewer) and of its
// pixels in its own format (stride x height). Raises EInvalidGraphic for a
// handle that is not a bitmap.
void GetDIBSizes(Windows::HBITMAP ABitmap, Windows::DWORD& AInfoHeaderSize, Windows::DWORD& AImageSize);
// Fills ABitmapInfo (GetDIBSizes' info size) with that header and ABits (its
// image size) with the rows, bottom-up. The palette is not needed: a section
// carries its own colour table. False when the platform fails.
bool GetDIB(Windows::HBITMAP ABitmap, Windows::HPALETTE APalette, void* ABitmapInfo, void* ABits);

}  // namespace Graphics

TOVREN_PUBLIC_END
