// Pixel formats, DIB headers and the pixel and target helpers every drawing operation shares.
#include <bit>
#include <cstring>

#include "platform/gdi_internal.h"

namespace Windows {

namespace {

// Converts between raw pixel values and colours, and turns a DIB header into a checked layout that
// can be viewed as pixels. ReadDibHeader validates the header and fills a TDibLayout with its
// format, DibView joins that layout to the caller's bits, and FillPixels writes a value already in
// that format, such as Encode returns. SetMasks sets masks, shifts and widths together for Decode
// and Encode to use. BitCount must be set first, because the mask checks and the defaults depend
// on it.
bool IsContiguous(DWORD AMask) {
    // AMask must not be zero, since the shift would then be by 32 bits. A solid run moved down to
    // bit 0 shares no bit with itself plus one: 0x03E0 becomes 0x1F, and 0x1F & 0x20 is 0.
    DWORD Low = AMask >> std::countr_zero(AMask);
    return (Low & (Low + 1)) == 0;
}

// A channel of up to 32 bits scaled to 0..255, rounded.
inline uint32_t ScaleTo8(uint32_t AValue, uint8_t AWidth) {
    if (AWidth == 8) return AValue;
    // Wider channels keep their top eight bits, so a 10-bit 1023 becomes 255.
    if (AWidth > 8) return AValue >> (AWidth - 8);
    uint32_t Max = (1u << AWidth) - 1;
    // Adding half of Max rounds to nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132.
    return (AValue * 255 + Max / 2) / Max;
}

inline uint32_t ScaleFrom8(uint32_t AValue, uint8_t AWidth) {
    if (AWidth == 8) return AValue;
    // A 32-bit wide channel needs 64-bit arithmetic, both for the shift by 32 and for the product
    // below.
    uint64_t Max = (uint64_t(1) << AWidth) - 1;
    return uint32_t((AValue * Max + 127) / 255);
}

}  // namespace

bool TPixelFormat::SetMasks(DWORD ARed, DWORD AGreen, DWORD ABlue) {
    const DWORD All[3] = {ARed, AGreen, ABlue};
    const DWORD Limit = BitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    DWORD Seen = 0;
    for (int I = 0; I < 3; ++I) {
        DWORD M = All[I];
        // The zero test must come before IsContiguous, which cannot take an empty mask. Seen
        // collects the earlier channels' bits, so overlapping masks are refused.
        if (M == 0 || (M & ~Limit) || !IsContiguous(M) || (M & Seen)) return false;
        Seen |= M;
    }
    // Storing starts only after all three masks have passed, so a refused set leaves the format as
    // it was.
    for (int I = 0; I < 3; ++I) {
        Masks[I] = All[I];
        Shifts[I] = uint8_t(std::countr_zero(All[I]));
        Widths[I] = uint8_t(std::popcount(All[I]));
    }
    return true;
}

void TPixelFormat::SetDefaultMasks() {
    if (BitCount == 16)
        SetMasks(0x7C00, 0x03E0, 0x001F);
    else if (BitCount == 24 || BitCount == 32)
        SetMasks(0xFF0000, 0x00FF00, 0x0000FF);
}

bool TPixelFormat::HasDefaultMasks() const {
    if (BitCount == 16) return Masks[0] == 0x7C00 && Masks[1] == 0x03E0 && Masks[2] == 0x001F;
    if (BitCount == 32) return IsBgrx32();
    // Decode and Encode do not use the masks at the remaining depths, so there is nothing to
    // compare.
    return true;
}

bool TPixelFormat::SameLayout(const TPixelFormat& AOther) const {
    if (BitCount != AOther.BitCount) return false;
    if (Paletted()) {
        // Equal sizes are required before the memcmp, which would otherwise read past the shorter
        // table.
        if (Colors.size() != AOther.Colors.size()) return false;
        return Colors.empty() || std::memcmp(Colors.data(), AOther.Colors.data(), Colors.size() * sizeof(RGBQUAD)) == 0;
    }
    if (BitCount == 24) return true;
    return std::memcmp(Masks, AOther.Masks, sizeof(Masks)) == 0;
}

COLORREF TPixelFormat::Decode(uint32_t AValue) const {
    switch (BitCount) {
        case 1:
        case 4:
        case 8: return PaletteColor(AValue);
        // The value holds red in its high byte while a COLORREF holds it in the low one: 0x112233
        // becomes 0x332211.
        case 24: return RGB(BYTE(AValue >> 16), BYTE(AValue >> 8), BYTE(AValue));
        case 16:
        case 32: {
            uint32_t R = ScaleTo8((AValue & Masks[0]) >> Shifts[0], Widths[0]);
            uint32_t G = ScaleTo8((AValue & Masks[1]) >> Shifts[1], Widths[1]);
            uint32_t B = ScaleTo8((AValue & Masks[2]) >> Shifts[2], Widths[2]);
            return RGB(BYTE(R), BYTE(G), BYTE(B));
        }
        default: return 0;
    }
}

uint32_t TPixelFormat::Encode(COLORREF AColor) const {
    switch (BitCount) {
        case 1:
        case 4:
        case 8: return NearestIndex(AColor);
        case 24:
            return (uint32_t(GetRValue(AColor)) << 16) | (uint32_t(GetGValue(AColor)) << 8) | GetBValue(AColor);
        case 16:
        case 32:
            // Bits outside the three masks stay zero, so white in the default 16-bit format is
            // 0x7FFF.
            return (ScaleFrom8(GetRValue(AColor), Widths[0]) << Shifts[0]) |
                   (ScaleFrom8(GetGValue(AColor), Widths[1]) << Shifts[1]) |
                   (ScaleFrom8(GetBValue(AColor), Widths[2]) << Shifts[2]);
        default: return 0;
    }
}

// Compares squared RGB distances, at most 3 * 255 * 255 = 195075, so an int is enough. The lowest
// index wins a tie, and an empty table gives 0.
uint32_t TPixelFormat::NearestIndex(COLORREF AColor) const {
    int R = GetRValue(AColor), G = GetGValue(AColor), B = GetBValue(AColor);
    uint32_t Best = 0;
    int BestDistance = 0x7FFFFFFF;
    for (size_t I = 0; I < Colors.size(); ++I) {
        int DR = Colors[I].rgbRed - R, DG = Colors[I].rgbGreen - G, DB = Colors[I].rgbBlue - B;
        int Distance = DR * DR + DG * DG + DB * DB;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = uint32_t(I);
            if (Distance == 0) break;
        }
    }
    return Best;
}

TPixelView Bgrx32View(uint8_t* ABits, int AWidth, int AHeight, size_t AStride) {
    TPixelView View;
    View.Format.BitCount = 32;
    View.Format.SetDefaultMasks();
    View.Bits = ABits;
    View.Width = AWidth;
    View.Height = AHeight;
    View.Stride = AStride;
    return View;
}

namespace Gdi {

TTargetLock::TTargetLock(const TDrawTarget& ATarget, const TDrawTarget* ASource) {
    FFirst = ATarget.Lock;
    FSecond = ASource ? ASource->Lock : nullptr;
    // When source and target share one lock it is taken once; locking the same mutex twice could
    // block the thread on itself.
    if (FSecond == FFirst) FSecond = nullptr;
    // Keeps a lone lock in FFirst, the only place the single-lock branch looks.
    if (!FFirst) std::swap(FFirst, FSecond);
    // std::lock takes both without deadlock, even when another thread draws between the same two
    // targets in the opposite direction.
    if (FFirst && FSecond)
        std::lock(*FFirst, *FSecond);
    else if (FFirst)
        FFirst->lock();
}

TTargetLock::~TTargetLock() {
    if (FSecond) FSecond->unlock();
    if (FFirst) FFirst->unlock();
}

void ReportDirty(const TDrawTarget& ATarget, const RECT& ARect) {
    if (ATarget.OnDirty && !IsEmpty(ARect)) ATarget.OnDirty(ARect);
}

// ALayout is untouched until the size checks pass, but a later palette or mask failure leaves it
// partly filled. Use it only after ERROR_SUCCESS.
DWORD ReadDibHeader(const BITMAPINFO* AInfo, UINT AUsage, TDibLayout& ALayout) {
    if (!AInfo) return ERROR_INVALID_PARAMETER;
    if (AUsage != DIB_RGB_COLORS && AUsage != DIB_PAL_COLORS) return ERROR_INVALID_PARAMETER;
    const uint8_t* Raw = reinterpret_cast<const uint8_t*>(AInfo);
    DWORD HeaderSize;
    std::memcpy(&HeaderSize, Raw, 4);

    int64_t Width, Height;
    int Planes, BitCount;
    DWORD Compression = BI_RGB, ClrUsed = 0;
    const uint8_t* Table;
    size_t EntrySize;
    if (HeaderSize == 12) {
        // The old core header: 16-bit sizes, three-byte colour table entries.
        WORD Fields[4];
        std::memcpy(Fields, Raw + 4, sizeof(Fields));
        Width = Fields[0];
        Height = Fields[1];
        Planes = Fields[2];
        BitCount = Fields[3];
        if (BitCount == 16 || BitCount == 32) return ERROR_INVALID_PARAMETER;
        Table = Raw + 12;
        EntrySize = 3;
    } else if (HeaderSize >= 40) {
        // A BITMAPINFOHEADER and whatever a later version (or the caller) appends;
        // the colour table follows the whole header.
        const BITMAPINFOHEADER& H = AInfo->bmiHeader;
        Width = H.biWidth;
        Height = H.biHeight;
        Planes = H.biPlanes;
        BitCount = H.biBitCount;
        Compression = H.biCompression;
        ClrUsed = H.biClrUsed;
        // With the plain 40-byte header the masks follow it; longer headers hold
        // them at the same place.
        Table = Raw + HeaderSize + (HeaderSize == 40 && Compression == BI_BITFIELDS ? 12 : 0);
        EntrySize = 4;
    } else {
        return ERROR_INVALID_PARAMETER;
    }

    if (Width <= 0 || Height == 0 || Planes != 1) return ERROR_INVALID_PARAMETER;
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 16 && BitCount != 24 && BitCount != 32)
        return ERROR_INVALID_PARAMETER;
    if (Compression != BI_RGB && !(Compression == BI_BITFIELDS && (BitCount == 16 || BitCount == 32)))
        return ERROR_INVALID_PARAMETER;

    // Heights are held in 64 bits so that negating the smallest 32-bit value does not overflow.
    uint64_t AbsHeight = uint64_t(Height < 0 ? -Height : Height);
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which round up to
    // 16 bytes.
    uint64_t Stride = ((uint64_t(Width) * uint64_t(BitCount) + 31) / 32) * 4;
    if (Stride > MaxImageBytes || Stride * AbsHeight > MaxImageBytes) return ERROR_INVALID_PARAMETER;

    ALayout = TDibLayout{};
    ALayout.Width = int(Width);
    ALayout.Height = int(AbsHeight);
    // A positive height means the bottom row is stored first; a negative one means top-down.
    ALayout.BottomUp = Height > 0;
    ALayout.Stride = size_t(Stride);
    ALayout.ImageSize = size_t(Stride * AbsHeight);
    ALayout.Compression = Compression;
    TPixelFormat& F = ALayout.Format;
    F.BitCount = BitCount;
    if (BitCount <= 8) {
        // Palette-relative colour tables would need a selected palette; the system has none.
        if (AUsage == DIB_PAL_COLORS) return ERROR_INVALID_PARAMETER;
        uint32_t Max = 1u << BitCount;
        // A count of zero or one beyond the depth's range means a full table: at 4 bits, 0 and 20
        // both give 16 entries, while 5 gives 5.
        uint32_t Count = (ClrUsed == 0 || ClrUsed > Max) ? Max : ClrUsed;
        F.Colors.resize(Count);
        for (uint32_t I = 0; I < Count; ++I) {
            const uint8_t* E = Table + I * EntrySize;
            // Entries are stored blue, green, red. The fourth byte is zeroed so that stray values
            // there cannot make SameLayout see a difference.
            F.Colors[I] = RGBQUAD{E[0], E[1], E[2], 0};
        }
    } else if (Compression == BI_BITFIELDS) {
        DWORD M[3];
        std::memcpy(M, Raw + 40, sizeof(M));
        if (!F.SetMasks(M[0], M[1], M[2])) return ERROR_INVALID_PARAMETER;
    } else {
        F.SetDefaultMasks();
    }
    return ERROR_SUCCESS;
}

TPixelView DibView(const TDibLayout& ALayout, const void* ABits) {
    TPixelView S;
    // The view's pointer is writable, so const is cast away; a view over read-only bits must only
    // be read through.
    S.Bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(ABits));
    S.Width = ALayout.Width;
    S.Height = ALayout.Height;
    S.Stride = ALayout.Stride;
    S.BottomUp = ALayout.BottomUp;
    S.Format = ALayout.Format;
    return S;
}

// No clipping happens here, so ARect must already lie inside the view.
void FillPixels(const TPixelView& APixels, const RECT& ARect, uint32_t AValue) {
    if (IsEmpty(ARect)) return;
    const int Bpp = APixels.Format.BitCount;
    const int Count = ARect.right - ARect.left;
    for (int Y = ARect.top; Y < ARect.bottom; ++Y) {
        uint8_t* Row = APixels.Row(Y);
        switch (Bpp) {
            case 8: std::memset(Row + ARect.left, int(AValue & 0xFF), size_t(Count)); break;
            case 32: {
                uint8_t* P = Row + size_t(ARect.left) * 4;
                for (int I = 0; I < Count; ++I, P += 4) std::memcpy(P, &AValue, 4);
                break;
            }
            case 24: {
                // The low byte goes first in memory: 0x112233 is stored as 33 22 11.
                const uint8_t B0 = uint8_t(AValue), B1 = uint8_t(AValue >> 8), B2 = uint8_t(AValue >> 16);
                uint8_t* P = Row + size_t(ARect.left) * 3;
                for (int I = 0; I < Count; ++I, P += 3) {
                    P[0] = B0;
                    P[1] = B1;
                    P[2] = B2;
                }
                break;
            }
            default:
                // Depths of 1, 4 and 16 bits are written pixel by pixel; at 1 and 4 bits
                // neighbouring pixels share a byte.
                for (int X = ARect.left; X < ARect.right; ++X) WriteValue(Bpp, Row, X, AValue);
                break;
        }
    }
}

}  // namespace Gdi
}  // namespace Windows
