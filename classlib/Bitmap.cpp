// TBitmap: a bitmap section of the bitmap's own pixel format, its canvas, and
// its file, resource and streamed-property forms.
#include <algorithm>
#include <cstring>

#include "BitmapFile.h"
#include "Graphics.h"

namespace Graphics {

using Windows::BI_BITFIELDS;
using Windows::BI_RGB;
using Windows::RGBQUAD;

// Bytes per row, padded to a multiple of four as the platform requires. Ten pixels of 24 bits are
// 240 bits: (240 + 31) / 32 = 8 units of 32 bits, so 32 bytes, of which the last two are padding.
size_t TDIBFormat::Stride() const {
    return ((static_cast<size_t>(Width) * static_cast<size_t>(BitCount) + 31) / 32) * 4;
}

namespace {

// Compares whole RGBQUAD entries, the reserved byte included, so tables match only if that byte
// matches too; Quad and BitmapFile::Read both set it to 0. The empty test keeps memcmp away from
// the pointer of an empty vector.
bool SameColors(const std::vector<RGBQUAD>& A, const std::vector<RGBQUAD>& B) {
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(RGBQUAD)) == 0);
}

// Width and Height are left out on purpose: this asks whether pixels can be kept as they are, not
// whether two images have the same size. Masks count only with BI_BITFIELDS, since MakeInfo
// ignores them otherwise.
bool SameLayout(const TDIBFormat& A, const TDIBFormat& B) {
    return A.BitCount == B.BitCount && A.Compression == B.Compression &&
           (A.Compression != BI_BITFIELDS || std::equal(A.Masks, A.Masks + 3, B.Masks)) &&
           SameColors(A.Colors, B.Colors);
}

bool HasMasks(const TDIBFormat& F, Windows::DWORD R, Windows::DWORD G, Windows::DWORD B) {
    return F.Masks[0] == R && F.Masks[1] == G && F.Masks[2] == B;
}

// Names the layout of a loaded image. Masks that no named format uses give pfCustom, which
// SetPixelFormat refuses as a target.
TPixelFormat PixelFormatOf(const TDIBFormat& F) {
    switch (F.BitCount) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 16:
            // A 16-bit image without masks is 5-5-5 by definition, so BI_RGB is tested before the
            // masks, which then hold nothing of use. The same 5-5-5 layout spelled out as masks
            // gets the same name.
            if (F.Compression == BI_RGB || HasMasks(F, 0x7C00, 0x03E0, 0x001F)) return pf15bit;
            return HasMasks(F, 0xF800, 0x07E0, 0x001F) ? pf16bit : pfCustom;
        case 24: return pf24bit;
        case 32:
            return F.Compression == BI_RGB || HasMasks(F, 0xFF0000, 0x00FF00, 0x0000FF) ? pf32bit : pfCustom;
        default: return pfCustom;
    }
}

// Takes red first, but the structure stores blue first; keeping the swap here lets the tables
// below be written in the usual order.
RGBQUAD Quad(uint8_t R, uint8_t G, uint8_t B) { return RGBQUAD{B, G, R, 0}; }

// The 16 colours of the VGA, in the order of the system palette.
std::vector<RGBQUAD> VgaColors() {
    return {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
            Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
            Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
            Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}

// Gives the layout alone; the caller sets Width and Height before making a section. pfDevice has
// no case of its own and ends up as 24 bits, the same as pf24bit.
TDIBFormat FormatFor(TPixelFormat APixelFormat) {
    TDIBFormat F;
    switch (APixelFormat) {
        case pf1bit:
            F.BitCount = 1;
            F.Colors = {Quad(0, 0, 0), Quad(255, 255, 255)};
            break;
        case pf4bit:
            F.BitCount = 4;
            F.Colors = VgaColors();
            break;
        // Fills all 256 entries: 16 VGA colours, then a 6x6x6 cube of 216, then 24 greys. The cube
        // steps by 51 so that five steps reach exactly 255.
        case pf8bit: {
            F.BitCount = 8;
            F.Colors = VgaColors();
            for (int R = 0; R < 6; ++R)
                for (int G = 0; G < 6; ++G)
                    for (int B = 0; B < 6; ++B)
                        F.Colors.push_back(Quad(uint8_t(R * 51), uint8_t(G * 51), uint8_t(B * 51)));
            // Greys from 8 to 238 in steps of 10, which fill in between the few greys of the cube.
            for (int I = 0; I < 24; ++I) {
                const uint8_t Grey = uint8_t(8 + I * 10);
                F.Colors.push_back(Quad(Grey, Grey, Grey));
            }
            break;
        }
        case pf15bit: F.BitCount = 16; break;
        case pf16bit:
            F.BitCount = 16;
            F.Compression = BI_BITFIELDS;
            F.Masks[0] = 0xF800;
            F.Masks[1] = 0x07E0;
            F.Masks[2] = 0x001F;
            break;
        case pf32bit: F.BitCount = 32; break;
        default: F.BitCount = 24; break;
    }
    return F;
}

// Writes one pixel and leaves its neighbours in a shared byte alone. X counts from the left; the
// caller keeps it within the row.
void PutPixel(uint8_t* ARow, int X, int ABitCount, uint32_t AValue) {
    switch (ABitCount) {
        case 1: {
            // The leftmost pixel is the highest bit of its byte. X = 10 falls in byte 1 with a
            // shift of 7 - 2 = 5.
            const int Shift = 7 - (X & 7);
            ARow[X >> 3] = uint8_t((ARow[X >> 3] & ~(1u << Shift)) | ((AValue & 1u) << Shift));
            break;
        }
        case 4: {
            // Two pixels share a byte, the even one in the high half.
            const int Shift = (X & 1) ? 0 : 4;
            ARow[X >> 1] = uint8_t((ARow[X >> 1] & ~(0xFu << Shift)) | ((AValue & 0xFu) << Shift));
            break;
        }
        default:
            // Whole-byte pixels are stored lowest byte first: the 16-bit value 0xF800 becomes 00
            // F8.
            for (int I = 0; I < ABitCount / 8; ++I) ARow[X * (ABitCount / 8) + I] = uint8_t(AValue >> (8 * I));
            break;
    }
}

// The stored value of white: every channel bit set, or the palette's nearest entry.
uint32_t WhiteValue(const TDIBFormat& F) {
    if (F.BitCount <= 8) {
        uint32_t Best = 0;
        int BestDistance = INT32_MAX;
        // The strict comparison below keeps the first of equally near entries. In the pf8bit table
        // white stands at 15 and again at the end of the cube, at 231, and the result is 15. An
        // empty table yields 0.
        for (size_t I = 0; I < F.Colors.size(); ++I) {
            const RGBQUAD& C = F.Colors[I];
            const int Distance = (255 - C.rgbRed) * (255 - C.rgbRed) + (255 - C.rgbGreen) * (255 - C.rgbGreen) +
                                 (255 - C.rgbBlue) * (255 - C.rgbBlue);
            if (Distance < BestDistance) {
                BestDistance = Distance;
                Best = static_cast<uint32_t>(I);
            }
        }
        return Best;
    }
    // The masks together are all the channel bits: 0xF800, 0x07E0 and 0x001F give 0xFFFF. Bits
    // outside the masks stay 0.
    if (F.Compression == BI_BITFIELDS) return F.Masks[0] | F.Masks[1] | F.Masks[2];
    // Without masks the unused bits stay clear as well: the top bit of a 5-5-5 pixel and the high
    // byte of a 32-bit one.
    return F.BitCount == 16 ? 0x7FFFu : 0xFFFFFFu;
}

// Sets the first row in memory pixel by pixel and copies it whole to the others, so the bit
// twiddling is done once. Needs a Height of at least 1 and a buffer of Height * Stride bytes.
void FillWhite(const TDIBFormat& F, uint8_t* ABits) {
    const size_t Stride = F.Stride();
    const uint32_t White = WhiteValue(F);
    for (int X = 0; X < F.Width; ++X) PutPixel(ABits, X, F.BitCount, White);
    for (int Y = 1; Y < F.Height; ++Y) std::memcpy(ABits + size_t(Y) * Stride, ABits, Stride);
}

// Copies the top-left pixels that both images have; both are bottom-up and of one layout.
void CopyOverlap(const TDIBFormat& AFrom, const uint8_t* AFromBits, const TDIBFormat& ATo, uint8_t* AToBits) {
    const int Rows = std::min(AFrom.Height, ATo.Height);
    // Measured in bits because a row may end inside a byte. With 1 bit per pixel and a common
    // width of 10, Whole is 1 and Rest is 2.
    const size_t RowBits = size_t(std::min(AFrom.Width, ATo.Width)) * size_t(AFrom.BitCount);
    const size_t Whole = RowBits / 8;
    const unsigned Rest = RowBits % 8;
    for (int Y = 0; Y < Rows; ++Y) {
        // Y counts from the top, but the top row is stored last, so each image needs its own
        // offset. Growing from 5 to 8 rows copies stored row 4 to row 7, then 3 to 6, and the new
        // rows appear at the bottom.
        const uint8_t* Src = AFromBits + size_t(AFrom.Height - 1 - Y) * AFrom.Stride();
        uint8_t* Dst = AToBits + size_t(ATo.Height - 1 - Y) * ATo.Stride();
        std::memcpy(Dst, Src, Whole);
        if (Rest != 0) {
            // Selects the leftmost Rest pixels' bits, 0xC0 for a Rest of 2. The other bits of the
            // byte keep what the target had, which is the white that SetSize painted there.
            const uint8_t Mask = uint8_t(0xFFu << (8 - Rest));
            Dst[Whole] = uint8_t((Dst[Whole] & ~Mask) | (Src[Whole] & Mask));
        }
    }
}

// A new section of the format (Width and Height > 0); raises when the platform refuses.
Windows::HBITMAP NewSection(const TDIBFormat& F, uint8_t*& ABits) {
    BitmapFile::TInfoBuffer Info;
    BitmapFile::MakeInfo(F, Info);
    void* Bits = nullptr;
    const Windows::HBITMAP Handle =
        Windows::CreateDIBSection(0, Info.Info(), Windows::DIB_RGB_COLORS, &Bits, 0, 0);
    if (Handle == 0 || Bits == nullptr) {
        if (Handle != 0) Windows::DeleteObject(Handle);
        throw EInvalidGraphicOperation(SysUtils::Format("Cannot create a %dx%d bitmap of %d bits per pixel (error %u)",
                                                        F.Width, F.Height, F.BitCount, Windows::GetLastError()));
    }
    ABits = static_cast<uint8_t*>(Bits);
    return Handle;
}

// Puts the bytes together lowest first, whatever the byte order of the machine: 10 02 00 00 gives
// 0x210, or 528.
uint32_t Get32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

}  // namespace

// ---------------------------------------------------------------------------
// The bitmap's canvas: a memory context that always has the bitmap's current
// section selected.
// ---------------------------------------------------------------------------

class TBitmapCanvas : public TCanvas {
public:
    // The bitmap is not owned; it owns this canvas and destroys it in its own destructor.
    explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    // Follows the bitmap to a new section (or to none).
    void SelectBitmap(Windows::HBITMAP ABitmap) {
        // With no context yet there is nothing to follow; CreateHandle selects whatever section
        // the bitmap has by then.
        if (FDC == 0) return;
        if (ABitmap != 0) {
            const Windows::HGDIOBJ Previous = Windows::SelectObject(FDC, ABitmap);
            // Only the first selection returns the context's original bitmap. Later ones return
            // the previous section, which InstallHandle is about to delete, so it must not be
            // remembered.
            if (!FHasBitmap) FOldBitmap = Previous;
            FHasBitmap = true;
        } else if (FHasBitmap) {
            // Without an original to put back, the section stays selected until it is deleted,
            // which takes it out of the context.
            if (FOldBitmap != 0) Windows::SelectObject(FDC, FOldBitmap);
            FOldBitmap = 0;
            FHasBitmap = false;
        }
    }

protected:
    void CreateHandle() override {
        const Windows::HDC DC = Windows::CreateCompatibleDC(0);
        if (DC == 0) return;
        // Must be set before SelectBitmap, which does nothing while FDC is 0. An empty bitmap
        // passes 0 here and the context keeps its original.
        FDC = DC;
        SelectBitmap(FBitmap->FHandle);
        SetHandle(DC);
    }
    // Drawing on the canvas changes the image, so the news is passed on with the bitmap as the
    // sender.
    void Changed() override {
        TCanvas::Changed();
        FBitmap->Changed(FBitmap);
    }

private:
    // The handle is withdrawn from the canvas first, then the section is deselected, then the
    // context goes. Clearing FDC makes a second call harmless.
    void FreeContext() {
        if (FDC == 0) return;
        SetHandle(0);
        SelectBitmap(0);
        Windows::DeleteDC(FDC);
        FDC = 0;
    }

    TBitmap* FBitmap;
    Windows::HDC FDC = 0;
    Windows::HGDIOBJ FOldBitmap = 0;
    // Kept apart from FOldBitmap, because a 0 there cannot tell "nothing selected" from "selected,
    // but no original was returned".
    bool FHasBitmap = false;
};

// ---------------------------------------------------------------------------
// TBitmap
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS(TBitmap, [](Classes::TPropertyTable<TBitmap>& P) {
    // Streams the image as one block through Data and SetData; an empty bitmap writes no property
    // at all.
    P.Binary("Data", &TBitmap::Data, &TBitmap::SetData).Stored([](const TBitmap* B) { return !B->Empty(); });
})

TBitmap::TBitmap() : FFormat(FormatFor(pfDevice)) {}

TBitmap::~TBitmap() {
    // The canvas goes first: GDI does not delete a bitmap that is still selected into a context.
    FCanvas.reset();
    if (FHandle != 0) Windows::DeleteObject(FHandle);
    FreePalette();
}

// Callable from const methods because the palette is a cache of the colour table; 0 makes the next
// call of Palette build it anew.
void TBitmap::FreePalette() const {
    if (FPalette != 0) Windows::DeleteObject(FPalette);
    FPalette = 0;
}

// The one place where handle, pixel pointer and format change, so that the three agree. Takes
// ownership of AHandle and deletes the old section. FWidth, FHeight, FPixelFormat and the change
// notice are left to the caller.
void TBitmap::InstallHandle(Windows::HBITMAP AHandle, uint8_t* ABits, const TDIBFormat& AFormat) {
    const Windows::HBITMAP Old = FHandle;
    // Compared before FFormat is overwritten below. A resize keeps its colours and therefore its
    // palette; an emptied bitmap drops it.
    if (AHandle == 0 || !SameColors(AFormat.Colors, FFormat.Colors)) FreePalette();
    FHandle = AHandle;
    FBits = ABits;
    FFormat = AFormat;
    // The canvas lets go of the old section before it is deleted.
    if (FCanvas) FCanvas->SelectBitmap(AHandle);
    if (Old != 0) Windows::DeleteObject(Old);
}

// The new section is complete before the old one is released, so a refusal by the platform leaves
// the bitmap as it was. ABits must have the same layout, bottom-up, and hold ImageSize() bytes.
void TBitmap::CreateImage(const TDIBFormat& AFormat, const uint8_t* ABits) {
    uint8_t* Bits = nullptr;
    const Windows::HBITMAP Handle = NewSection(AFormat, Bits);
    if (ABits != nullptr) std::memcpy(Bits, ABits, AFormat.ImageSize());
    InstallHandle(Handle, Bits, AFormat);
}

// Returns to the state after construction without a notice; callers follow it with Changed.
void TBitmap::Reset() {
    TDIBFormat F = FormatFor(pfDevice);
    InstallHandle(0, nullptr, F);
    FWidth = FHeight = 0;
    FPixelFormat = pfDevice;
}

void TBitmap::Assign(Classes::TPersistent* ASource) {
    // Assigning to itself would only copy the image into a new section and report a change that
    // did not happen.
    if (ASource == this) return;
    if (ASource == nullptr) {
        Reset();
        Changed(this);
        return;
    }
    if (auto* Source = dynamic_cast<TBitmap*>(ASource)) {
        // The pixels are copied, so the two bitmaps share no section afterwards. An empty source
        // still hands over its format, which a later SetSize uses.
        if (Source->FHandle != 0)
            CreateImage(Source->FFormat, Source->FBits);
        else
            InstallHandle(0, nullptr, Source->FFormat);
        FWidth = Source->FWidth;
        FHeight = Source->FHeight;
        FPixelFormat = Source->FPixelFormat;
        Changed(this);
        return;
    }
    inherited::Assign(ASource);
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight) return;
    TDIBFormat F = FFormat;
    // No section can have a side of 0, yet FWidth and FHeight below keep the values asked for.
    // SetSize(0, 5) leaves a height of 5 without pixels, and a later SetSize(10, 5) creates the
    // image.
    if (AWidth == 0 || AHeight == 0) {
        F.Width = F.Height = 0;
        InstallHandle(0, nullptr, F);
    } else {
        F.Width = AWidth;
        F.Height = AHeight;
        uint8_t* Bits = nullptr;
        const Windows::HBITMAP Handle = NewSection(F, Bits);
        // White first, then the old pixels over it, and the switch last, because InstallHandle
        // deletes the section that FBits points into.
        FillWhite(F, Bits);
        if (FHandle != 0) CopyOverlap(FFormat, FBits, F, Bits);
        InstallHandle(Handle, Bits, F);
    }
    FWidth = AWidth;
    FHeight = AHeight;
    Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat AValue) {
    if (AValue == pfCustom) throw EInvalidGraphicOperation("A bitmap cannot be converted to pfCustom");
    if (AValue < pfDevice || AValue > pfCustom) throw EInvalidGraphicOperation("Unknown pixel format");
    // A loaded 8-bit image is already pf8bit and returns here with its own colours, not those of
    // FormatFor.
    if (AValue == FPixelFormat) return;
    TDIBFormat F = FormatFor(AValue);
    // Without pixels the format is merely noted for the next SetSize.
    if (FHandle == 0) {
        InstallHandle(0, nullptr, F);
    } else if (!SameLayout(F, FFormat)) {
        F.Width = FWidth;
        F.Height = FHeight;
        uint8_t* Bits = nullptr;
        const Windows::HBITMAP Handle = NewSection(F, Bits);
        // The platform converts between any two layouts, to the nearest palette entry where there is one.
        BitmapFile::TInfoBuffer From;
        BitmapFile::MakeInfo(FFormat, From);
        const int Lines =
            Windows::SetDIBits(0, Handle, 0, static_cast<Windows::UINT>(FHeight), FBits, From.Info(),
                               Windows::DIB_RGB_COLORS);
        // Fewer lines than asked for means failure. The new section is still ours to delete here,
        // and the bitmap keeps its old image and format.
        if (Lines != FHeight) {
            Windows::DeleteObject(Handle);
            throw EInvalidGraphicOperation(SysUtils::Format(
                "Cannot convert the bitmap to %d bits per pixel (error %u)", F.BitCount, Windows::GetLastError()));
        }
        InstallHandle(Handle, Bits, F);
    }
    FPixelFormat = AValue;
    Changed(this);
}

// Built on first use and owned by the bitmap; the handle dies when the colours change or the image
// is emptied. Returns 0 for an empty bitmap or one without a colour table. A failed creation also
// leaves 0, so the next call tries again.
Windows::HPALETTE TBitmap::Palette() const {
    if (FPalette != 0 || FHandle == 0 || FFormat.BitCount > 8 || FFormat.Colors.empty()) return FPalette;
    // LOGPALETTE declares room for a single entry, so this stands in with the same beginning and
    // space for 256.
    struct {
        Windows::WORD Version;
        Windows::WORD Count;
        Windows::PALETTEENTRY Entries[256];
    } Log{};
    Log.Version = 0x300;
    Log.Count = static_cast<Windows::WORD>(std::min<size_t>(FFormat.Colors.size(), 256));
    for (size_t I = 0; I < Log.Count; ++I) {
        const RGBQUAD& C = FFormat.Colors[I];
        Log.Entries[I] = Windows::PALETTEENTRY{C.rgbRed, C.rgbGreen, C.rgbBlue, 0};
    }
    FPalette = Windows::CreatePalette(reinterpret_cast<const Windows::LOGPALETTE*>(&Log));
    return FPalette;
}

// Makes the canvas object alone; its memory context comes later, in CreateHandle.
TCanvas* TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

void* TBitmap::ScanLine(int ARow) const {
    // FHeight alone is no proof of pixels: after SetSize(0, 5) it is 5 with no section, hence the
    // test of the handle.
    if (FHandle == 0 || ARow < 0 || ARow >= FHeight)
        throw SysUtils::ERangeError(SysUtils::Format("Scan line index %d out of range", ARow));
    // Row 0 is the top one and is stored last: with 10 rows it lies 9 strides in. The pointer is
    // good until the next section is installed, and writing through it sends no change notice.
    return FBits + size_t(FHeight - 1 - ARow) * FFormat.Stride();
}

void TBitmap::LoadFromStream(Classes::TStream* AStream) {
    // Nothing left to read means an empty bitmap, the counterpart of SaveToStream, which writes
    // nothing for one.
    if (AStream->Size() - AStream->Position() <= 0) {
        Reset();
        Changed(this);
        return;
    }
    TDIBFormat F;
    std::vector<uint8_t> Bits;
    // Read works on locals, so an invalid file raises before the current image is touched. The
    // section then takes the file's own layout, with no conversion.
    BitmapFile::Read(AStream, true, F, Bits);
    CreateImage(F, Bits.data());
    FWidth = F.Width;
    FHeight = F.Height;
    FPixelFormat = PixelFormatOf(F);
    Changed(this);
}

void TBitmap::SaveToStream(Classes::TStream* AStream) const {
    if (FHandle != 0) BitmapFile::Write(AStream, FFormat, FBits);
}

void TBitmap::LoadFromResourceName(Windows::HINSTANCE AInstance, const std::string& AName) {
    Classes::TResourceStream Stream(AInstance, AName, Windows::RT_BITMAP);
    TDIBFormat F;
    std::vector<uint8_t> Bits;
    // Bitmap resources have no file header, hence the false. Unlike LoadFromStream, an empty
    // resource is an error here.
    BitmapFile::Read(&Stream, false, F, Bits);
    CreateImage(F, Bits.data());
    FWidth = F.Width;
    FHeight = F.Height;
    FPixelFormat = PixelFormatOf(F);
    Changed(this);
}

// Four bytes of file size, lowest first, followed by the file. The size is known only after
// writing, so a placeholder holds its place; a file of 58 bytes ends up behind 3A 00 00 00. An
// empty bitmap gives four zero bytes, which SetData turns back into an empty bitmap.
std::vector<uint8_t> TBitmap::Data() const {
    Classes::TMemoryStream Stream;
    const uint32_t Placeholder = 0;
    Stream.WriteBuffer(&Placeholder, 4);
    SaveToStream(&Stream);
    std::vector<uint8_t> Result = Stream.Bytes();
    // Cuts the buffer to the stream's size, so that the length computed next counts written bytes
    // alone.
    Result.resize(static_cast<size_t>(Stream.Size()));
    const uint32_t FileSize = static_cast<uint32_t>(Result.size() - 4);
    for (int I = 0; I < 4; ++I) Result[I] = uint8_t(FileSize >> (8 * I));
    return Result;
}

void TBitmap::SetData(const std::vector<uint8_t>& AValue) {
    if (AValue.empty()) {
        Reset();
        Changed(this);
        return;
    }
    if (AValue.size() < 4)
        throw EInvalidGraphic(SysUtils::Format(
            "Bitmap image is not valid: data is truncated (needs 4 bytes of size, has %zu)", AValue.size()));
    const uint32_t FileSize = Get32(AValue.data());
    // Subtracts from the length, at least 4 by now, instead of adding to FileSize, which could
    // wrap. Ten bytes that announce 7 fail because 7 > 6; bytes beyond the announced size are
    // ignored.
    if (FileSize > AValue.size() - 4)
        throw EInvalidGraphic(SysUtils::Format(
            "Bitmap image is not valid: data is truncated (its size says %u bytes of file, has %zu)", FileSize,
            AValue.size() - 4));
    Classes::TCustomMemoryStream Stream(AValue.data() + 4, FileSize);
    LoadFromStream(&Stream);
}

// Sends the pixels straight from the section, without the bitmap's own canvas, and stretches the
// whole image to ARect.
void TBitmap::Draw(TCanvas* ACanvas, const Windows::RECT& ARect) {
    if (FHandle == 0) return;
    BitmapFile::TInfoBuffer Info;
    BitmapFile::MakeInfo(FFormat, Info);
    Windows::StretchDIBits(ACanvas->Handle(), ARect.left, ARect.top, ARect.right - ARect.left,
                           ARect.bottom - ARect.top, 0, 0, FWidth, FHeight, FBits, Info.Info(),
                           Windows::DIB_RGB_COLORS, ACanvas->CopyMode());
}

}  // namespace Graphics
