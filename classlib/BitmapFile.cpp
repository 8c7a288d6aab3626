// Bitmap files: reading every layout the platform can hold, writing our own.
//
// Reading checks each number the file gives against what follows it before
// anything is allocated or read, so a file that lies about its sizes ends in
// EInvalidGraphic, not in a read past the data or a huge allocation.
#include "BitmapFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Graphics::BitmapFile {

using Windows::BI_BITFIELDS;
using Windows::BI_RGB;
using Windows::DWORD;

namespace {

// Bigger sides or images than these are taken for a broken header.
constexpr int64_t MaxSide = 65535;
// 1 GiB, which also keeps image sizes within the 32-bit fields of the headers. The sides alone do
// not ensure that: 65535x65535 at 4 bits has rows of 32768 bytes and comes to nearly 2 GiB.
constexpr uint64_t MaxImageBytes = uint64_t(1) << 30;

// Sizes on disk, kept as constants because the fields are read and written byte by byte, not as
// structures.
constexpr size_t FileHeaderSize = 14;
constexpr size_t CoreHeaderSize = 12;
constexpr size_t InfoHeaderSize = 40;

// Multi-byte fields are assembled lowest byte first, so neither the machine's byte order nor the
// alignment of P matters.
uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
uint32_t Get32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
void Put16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(uint8_t(V >> (8 * I)));
}

// Does not return, so the code after each check can rely on what was checked.
[[noreturn]] void Invalid(const std::string& AWhy) {
    throw EInvalidGraphic("Bitmap image is not valid: " + AWhy);
}

// Also bounds the read that follows: the largest size accepted, 124, is the length of the Header
// buffer in Read.
bool IsKnownHeaderSize(uint32_t ASize) {
    // Core, info, and the V2 to V5 extensions of the info header.
    return ASize == 12 || ASize == 40 || ASize == 52 || ASize == 56 || ASize == 108 || ASize == 124;
}

// A channel mask must be one run of bits inside the pixel.
bool IsRun(uint32_t AMask) {
    // Zero has no lowest set bit: the shift below would be by 32, which is undefined for a 32-bit
    // value.
    if (AMask == 0) return false;
    // Moves the run down to bit 0, where adding 1 clears it all. 0x07E0 becomes 0x3F, and 0x3F &
    // 0x40 is 0. 0x0500 becomes 5, and 5 & 6 is 4, so the gap is found.
    const uint32_t Shifted = AMask >> std::countr_zero(AMask);
    return (Shifted & (Shifted + 1)) == 0;
}

void CheckMasks(const DWORD (&AMasks)[3], int ABitCount) {
    const uint32_t R = AMasks[0], G = AMasks[1], B = AMasks[2];
    // 32 bits are tested first because a shift by 32 would be undefined, and any mask fits there
    // anyway.
    const bool Fits = ABitCount == 32 || ((R | G | B) >> ABitCount) == 0;
    if (!IsRun(R) || !IsRun(G) || !IsRun(B) || !Fits || (R & G) || (R & B) || (G & B))
        Invalid(SysUtils::Format("colour masks %08X/%08X/%08X do not fit %d bits per pixel as separate runs of bits",
                                 R, G, B, ABitCount));
}

// Counts what is consumed so that every read is checked against what the stream still holds.
class TSource {
public:
    TSource(Classes::TStream* AStream, const char* ANoun) : FStream(AStream), FNoun(ANoun) {
        // Counts from where the stream stands, not from its beginning, so a bitmap may follow
        // other data. A position past the end counts as nothing available.
        const int64_t Left = AStream->Size() - AStream->Position();
        FAvailable = Left > 0 ? uint64_t(Left) : 0;
    }
    uint64_t Consumed() const { return FConsumed; }
    uint64_t Available() const { return FAvailable; }
    // Cannot wrap below zero, because Read and Skip call Need before they add to FConsumed.
    uint64_t Left() const { return FAvailable - FConsumed; }
    const char* Noun() const { return FNoun; }

    // Raises unless the next ACount bytes are there; called before a buffer for them is made.
    void Need(uint64_t ACount, const char* AWhat) const {
        // Compares with what is left rather than adding to FConsumed, so a huge count cannot
        // overflow its way past the check.
        if (ACount > Left())
            Invalid(SysUtils::Format("%s is truncated (needs %llu bytes of %s, has %llu)", FNoun,
                                     static_cast<unsigned long long>(ACount), AWhat,
                                     static_cast<unsigned long long>(Left())));
    }
    void Read(void* ABuffer, uint64_t ACount, const char* AWhat) {
        Need(ACount, AWhat);
        if (ACount != 0) FStream->ReadBuffer(ABuffer, static_cast<int64_t>(ACount));
        FConsumed += ACount;
    }
    // Steps over bytes without a buffer, yet counts them like a read, which keeps Consumed equal
    // to the offset from the start of the bitmap.
    void Skip(uint64_t ACount, const char* AWhat) {
        Need(ACount, AWhat);
        if (ACount != 0) FStream->Seek(static_cast<int64_t>(ACount), Classes::soCurrent);
        FConsumed += ACount;
    }

private:
    Classes::TStream* FStream;
    const char* FNoun;
    uint64_t FAvailable = 0;
    uint64_t FConsumed = 0;
};

}  // namespace

// Describes the image for the platform's calls and for Write alike, so both see the same header.
// The format is expected to have its final Width and Height.
void MakeInfo(const TDIBFormat& AFormat, TInfoBuffer& AInfo) {
    std::memset(&AInfo, 0, sizeof(AInfo));
    Windows::BITMAPINFOHEADER& H = AInfo.Header;
    H.biSize = InfoHeaderSize;
    H.biWidth = AFormat.Width;
    // A positive height declares the rows bottom-up, the order used for pixels throughout.
    H.biHeight = AFormat.Height;
    H.biPlanes = 1;
    H.biBitCount = static_cast<Windows::WORD>(AFormat.BitCount);
    H.biCompression = AFormat.Compression;
    H.biSizeImage = static_cast<DWORD>(AFormat.ImageSize());
    H.biXPelsPerMeter = 2834;
    H.biYPelsPerMeter = 2834;
    if (AFormat.Compression == BI_BITFIELDS) {
        // With bit fields, the three masks take the place of the first three colour entries, and
        // biClrUsed stays 0 from the memset.
        std::memcpy(AInfo.Colors, AFormat.Masks, sizeof(AFormat.Masks));
    } else {
        // The buffer has room for 256 entries, so a longer table is cut here.
        const size_t Count = std::min<size_t>(AFormat.Colors.size(), 256);
        if (Count != 0) std::memcpy(AInfo.Colors, AFormat.Colors.data(), Count * sizeof(Windows::RGBQUAD));
        H.biClrUsed = static_cast<DWORD>(Count);
    }
}

// Builds everything in locals and hands it over at the very end; if any check raises, AFormat and
// ABits are unchanged. On success the rows are bottom-up, whatever order the source had.
void Read(Classes::TStream* AStream, bool AFileHeader, TDIBFormat& AFormat, std::vector<uint8_t>& ABits) {
    TSource Src(AStream, AFileHeader ? "file" : "resource");

    uint32_t OffBits = 0;
    if (AFileHeader) {
        uint8_t FileHeader[FileHeaderSize];
        Src.Read(FileHeader, sizeof(FileHeader), "file header");
        if (FileHeader[0] != 'B' || FileHeader[1] != 'M') Invalid("not a bitmap file (no 'BM' signature)");
        // Offset of the pixels from the start of the file, checked later, once the end of the
        // headers is known.
        OffBits = Get32(FileHeader + 10);
    }

    // The header, whatever its version, up to the masks of V2 and later.
    uint8_t Header[124] = {};
    // The first four bytes tell how long the header is, so they are read alone. They stay at the
    // front of the buffer, so the offsets below count from the header's start.
    Src.Read(Header, 4, "header");
    const uint32_t HeaderSize = Get32(Header);
    if (!IsKnownHeaderSize(HeaderSize)) Invalid(SysUtils::Format("unknown header size %u", HeaderSize));
    // Cannot wrap, since the smallest known size is 12.
    Src.Read(Header + 4, HeaderSize - 4, "header");
    const bool Core = HeaderSize == CoreHeaderSize;

    int64_t Width, Height;
    int BitCount;
    uint32_t Compression = BI_RGB, SizeImage = 0, ClrUsed = 0;
    if (Core) {
        // Core headers hold unsigned 16-bit sides, so such an image cannot be top-down.
        Width = Get16(Header + 4);
        Height = Get16(Header + 6);
        BitCount = Get16(Header + 10);
    } else {
        // Read as signed, then widened to 64 bits: a negative height means top-down rows, and even
        // the lowest 32-bit value can be negated further down.
        Width = static_cast<int32_t>(Get32(Header + 4));
        Height = static_cast<int32_t>(Get32(Header + 8));
        BitCount = Get16(Header + 14);
        Compression = Get32(Header + 16);
        SizeImage = Get32(Header + 20);
        ClrUsed = Get32(Header + 32);
    }

    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 16 && BitCount != 24 && BitCount != 32)
        Invalid(SysUtils::Format("unsupported bit count %d", BitCount));
    if (Core && (BitCount == 16 || BitCount == 32))
        Invalid(SysUtils::Format("a core header cannot describe %d bits per pixel", BitCount));
    if (Compression == Windows::BI_RLE4 || Compression == Windows::BI_RLE8)
        Invalid("RLE compression is not supported");
    if (Compression != BI_RGB && Compression != BI_BITFIELDS)
        Invalid(SysUtils::Format("compression %u is not supported", Compression));
    // Masks make sense only for pixels of 16 or 32 bits. From here on BI_BITFIELDS also implies a
    // header that is not a core one, as those keep BI_RGB.
    if (Compression == BI_BITFIELDS && BitCount != 16 && BitCount != 32)
        Invalid(SysUtils::Format("bit fields need 16 or 32 bits per pixel, not %d", BitCount));

    if (Width <= 0) Invalid(SysUtils::Format("width %lld is not positive", static_cast<long long>(Width)));
    if (Height == 0) Invalid("height is 0");
    const bool TopDown = Height < 0;
    if (TopDown) Height = -Height;
    // Computed before the limits are applied, which 64 bits allow: the widest row is just under
    // 2^33 bytes and the height at most 2^31, so the product stays below 2^64.
    const uint64_t Stride = ((uint64_t(Width) * uint64_t(BitCount) + 31) / 32) * 4;
    const uint64_t ImageBytes = Stride * uint64_t(Height);
    if (Width > MaxSide || Height > MaxSide || ImageBytes > MaxImageBytes)
        Invalid(SysUtils::Format("dimensions %lldx%lld are too large", static_cast<long long>(Width),
                                 static_cast<long long>(Height)));

    TDIBFormat F;
    F.Width = static_cast<int>(Width);
    F.Height = static_cast<int>(Height);
    F.BitCount = BitCount;
    F.Compression = Compression;

    if (Compression == BI_BITFIELDS) {
        // The plain info header is followed by the masks as 12 separate bytes; the longer ones
        // contain them, at offset 40. Reading the wrong place would take colour or pixel bytes for
        // masks.
        if (HeaderSize == InfoHeaderSize) {
            uint8_t Masks[12];
            Src.Read(Masks, sizeof(Masks), "colour masks");
            for (int I = 0; I < 3; ++I) F.Masks[I] = Get32(Masks + 4 * I);
        } else {
            for (int I = 0; I < 3; ++I) F.Masks[I] = Get32(Header + 40 + 4 * I);
        }
        CheckMasks(F.Masks, BitCount);
    }

    const uint32_t MaxColors = BitCount <= 8 ? (1u << BitCount) : 0;
    if (BitCount <= 8) {
        if (ClrUsed > MaxColors)
            Invalid(SysUtils::Format("colour count %u exceeds the %u colours of %d bits per pixel", ClrUsed, MaxColors,
                                     BitCount));
        // A count of 0 stands for the full table, 16 entries at 4 bits. Core headers have no count
        // and thus get the full one.
        const uint32_t Count = ClrUsed != 0 ? ClrUsed : MaxColors;
        // Core tables have entries of three bytes, without the reserved one.
        const size_t EntrySize = Core ? 3 : 4;
        // Large enough for any table that passed the check above: at most 256 entries of 4 bytes.
        uint8_t Table[256 * 4];
        Src.Read(Table, Count * EntrySize, "colour table");
        F.Colors.resize(Count);
        for (uint32_t I = 0; I < Count; ++I) {
            const uint8_t* E = Table + I * EntrySize;
            // The reserved byte is set to 0 rather than copied, because TBitmap compares colour
            // tables byte for byte.
            F.Colors[I] = Windows::RGBQUAD{E[0], E[1], E[2], 0};
        }
    } else if (ClrUsed != 0 && !AFileHeader) {
        // A table meant for palette devices; in a file the pixel offset steps over it.
        Src.Skip(uint64_t(ClrUsed) * 4, "colour table");
    }

    // The field may be 0 or larger than needed; either way ImageBytes decides how much is read. A
    // smaller value contradicts the dimensions.
    if (!Core && SizeImage != 0 && SizeImage < ImageBytes)
        Invalid(SysUtils::Format("image size field says %u bytes, the rows need %llu", SizeImage,
                                 static_cast<unsigned long long>(ImageBytes)));

    if (AFileHeader) {
        // Checked before the subtraction below, which would otherwise wrap. A 24-bit file with an
        // info header has consumed 14 + 40 = 54 bytes: an offset of 54 skips nothing, 70 skips 16.
        if (OffBits < Src.Consumed())
            Invalid(SysUtils::Format("pixel data offset %u lies inside the headers, which end at %llu", OffBits,
                                     static_cast<unsigned long long>(Src.Consumed())));
        if (OffBits > Src.Available())
            Invalid(SysUtils::Format("pixel data offset %u lies beyond the end of the file (%llu bytes)", OffBits,
                                     static_cast<unsigned long long>(Src.Available())));
        Src.Skip(OffBits - Src.Consumed(), "gap before the pixels");
    }

    // The size comes from the header alone: a few bytes could otherwise ask for a
    // gigabyte, zeroed before the read found out that the file is short.
    Src.Need(ImageBytes, "pixel data");
    std::vector<uint8_t> Bits(ImageBytes);
    Src.Read(Bits.data(), ImageBytes, "pixel data");
    if (TopDown) {
        std::vector<uint8_t> Row(Stride);
        // Swaps rows from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3, and
        // the middle one stays; a single row needs no swap. Height is at least 1, so Bottom does
        // not wrap.
        for (uint64_t Top = 0, Bottom = uint64_t(Height) - 1; Top < Bottom; ++Top, --Bottom) {
            std::memcpy(Row.data(), &Bits[Top * Stride], Stride);
            std::memcpy(&Bits[Top * Stride], &Bits[Bottom * Stride], Stride);
            std::memcpy(&Bits[Bottom * Stride], Row.data(), Stride);
        }
    }

    AFormat = std::move(F);
    ABits = std::move(Bits);
}

// Writes a file that Read accepts with AFileHeader set. ABits must hold ImageSize() bytes,
// bottom-up, as described by AFormat.
void Write(Classes::TStream* AStream, const TDIBFormat& AFormat, const uint8_t* ABits) {
    const size_t TableBytes =
        AFormat.Compression == BI_BITFIELDS ? 12 : AFormat.Colors.size() * sizeof(Windows::RGBQUAD);
    // The pixels follow the table without a gap: offset 54 for plain 24 bits, 66 with masks, 54 +
    // 1024 = 1078 with 256 colours.
    const size_t OffBits = FileHeaderSize + InfoHeaderSize + TableBytes;
    const size_t ImageBytes = AFormat.ImageSize();

    std::vector<uint8_t> Head;
    Head.reserve(OffBits);
    Put16(Head, 0x4D42);  // "BM"
    Put32(Head, static_cast<uint32_t>(OffBits + ImageBytes));
    Put32(Head, 0);
    Put32(Head, static_cast<uint32_t>(OffBits));

    TInfoBuffer Info;
    MakeInfo(AFormat, Info);
    const Windows::BITMAPINFOHEADER& H = Info.Header;
    // Field by field, so that the bytes do not depend on how the structure is laid out in memory.
    Put32(Head, H.biSize);
    Put32(Head, static_cast<uint32_t>(H.biWidth));
    Put32(Head, static_cast<uint32_t>(H.biHeight));
    Put16(Head, H.biPlanes);
    Put16(Head, H.biBitCount);
    Put32(Head, H.biCompression);
    Put32(Head, H.biSizeImage);
    Put32(Head, static_cast<uint32_t>(H.biXPelsPerMeter));
    Put32(Head, static_cast<uint32_t>(H.biYPelsPerMeter));
    Put32(Head, H.biClrUsed);
    Put32(Head, H.biClrImportant);
    if (AFormat.Compression == BI_BITFIELDS) {
        // Right behind the 40-byte header, where Read looks for them.
        for (DWORD Mask : AFormat.Masks) Put32(Head, Mask);
    } else {
        for (const Windows::RGBQUAD& C : AFormat.Colors) {
            Head.push_back(C.rgbBlue);
            Head.push_back(C.rgbGreen);
            Head.push_back(C.rgbRed);
            Head.push_back(0);
        }
    }
    // Headers first, then pixels; an error in the second write leaves the headers already in the
    // stream.
    AStream->WriteBuffer(Head.data(), static_cast<int64_t>(Head.size()));
    AStream->WriteBuffer(ABits, static_cast<int64_t>(ImageBytes));
}

}  // namespace Graphics::BitmapFile
