// Builds bitmap files byte by byte for the tests, independently of the
// library's own writer, and moves bytes in and out of bitmaps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Graphics.h"

namespace BmpTest {

using Graphics::TColor;

// Info is the 40-byte header, Core the 12-byte one with 16-bit sides, and V5 the 124-byte one that
// holds the masks itself.
enum class THeader { Info, Core, V5 };

// How the pixels are stored.
struct TLayout {
    const char* Name;
    int BitCount;
    uint32_t Compression;  // 0 = BI_RGB, 3 = BI_BITFIELDS
    uint32_t Masks[3];     // red, green, blue (BI_BITFIELDS; 16-bit BI_RGB implies 5-5-5)
};

// Bitmap files are little-endian, so the low byte goes first; anything above 16 bits in V is
// dropped.
inline void Put16(std::vector<uint8_t>& B, uint32_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
inline void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(uint8_t(V >> (8 * I)));
}
// Overwrites four bytes already in the buffer, to alter a finished file. The at() call throws if
// the position is past the end, so the vector never grows here.
inline void Set32(std::vector<uint8_t>& B, size_t AAt, uint32_t V) {
    for (int I = 0; I < 4; ++I) B.at(AAt + I) = uint8_t(V >> (8 * I));
}
inline void Set16(std::vector<uint8_t>& B, size_t AAt, uint32_t V) {
    B.at(AAt) = uint8_t(V);
    B.at(AAt + 1) = uint8_t(V >> 8);
}

// TColor keeps red in the low byte and blue in the third, the reverse of the order in which the
// file stores them.
inline uint8_t R(TColor C) { return uint8_t(C); }
inline uint8_t G(TColor C) { return uint8_t(C >> 8); }
inline uint8_t B(TColor C) { return uint8_t(C >> 16); }

// An 8-bit channel scaled into a mask's bits.
inline uint32_t Channel(uint8_t AValue, uint32_t AMask) {
    // A zero mask has no lowest set bit, so the search below would never end.
    if (AMask == 0) return 0;
    int Shift = 0;
    while (!((AMask >> Shift) & 1)) ++Shift;
    // The largest value the channel can hold. This needs the mask's bits to be contiguous.
    const uint32_t Max = AMask >> Shift;
    // Adding 127 rounds to the nearest step. For 128 and mask 0x7C00: (128 * 31 + 127) / 255 = 16,
    // shifted by 10 to 0x4000.
    return ((uint32_t(AValue) * Max + 127) / 255) << Shift;
}

// A bitmap file of AWidth x AHeight pixels; APixels holds the colours row by
// row from the top. Palette-based layouts get a colour table of the image's
// distinct colours, in order of appearance.
inline std::vector<uint8_t> BuildBmp(int AWidth, int AHeight, const std::vector<TColor>& APixels, const TLayout& L,
                                     bool ATopDown, THeader AHeader = THeader::Info) {
    std::vector<TColor> Palette;
    if (L.BitCount <= 8) {
        for (TColor C : APixels)
            if (std::find(Palette.begin(), Palette.end(), C) == Palette.end()) Palette.push_back(C);
        // One bit allows 2 colours, four bits 16, eight bits 256; more could not be indexed.
        if (Palette.size() > (size_t(1) << L.BitCount)) throw std::logic_error("too many colours for the layout");
    }
    uint32_t Masks[3] = {L.Masks[0], L.Masks[1], L.Masks[2]};
    // These masks are used for packing the pixels; with the 40-byte header they are not written to
    // the file.
    if (L.BitCount == 16 && L.Compression == 0) {
        Masks[0] = 0x7C00;
        Masks[1] = 0x03E0;
        Masks[2] = 0x001F;
    }

    std::vector<uint8_t> Head;
    if (AHeader == THeader::Core) {
        // This header has no sign for top-down rows, so ATopDown has to be false with it.
        Put32(Head, 12);
        Put16(Head, uint32_t(AWidth));
        Put16(Head, uint32_t(AHeight));
        Put16(Head, 1);
        Put16(Head, uint32_t(L.BitCount));
        // A core header's colour table always has 2^bits entries.
        if (L.BitCount <= 8) Palette.resize(size_t(1) << L.BitCount, 0);
        // Entries are three bytes here, without the fourth filler byte of the other headers.
        for (TColor C : Palette) {
            Head.push_back(B(C));
            Head.push_back(G(C));
            Head.push_back(R(C));
        }
    } else {
        const uint32_t Stride = ((uint32_t(AWidth) * L.BitCount + 31) / 32) * 4;
        Put32(Head, AHeader == THeader::V5 ? 124 : 40);
        Put32(Head, uint32_t(AWidth));
        // A negative height tells the reader that the top row comes first.
        Put32(Head, uint32_t(ATopDown ? -AHeight : AHeight));
        Put16(Head, 1);
        Put16(Head, uint32_t(L.BitCount));
        Put32(Head, L.Compression);
        Put32(Head, Stride * uint32_t(AHeight));
        Put32(Head, 2834);
        Put32(Head, 2834);
        // The number of entries really written, which lets a reader find the end of a short table.
        Put32(Head, uint32_t(Palette.size()));
        Put32(Head, 0);
        if (AHeader == THeader::V5) {
            for (uint32_t M : Masks) Put32(Head, M);
            Put32(Head, 0);           // alpha mask
            Put32(Head, 0x73524742);  // 'sRGB'
            while (Head.size() < 124) Head.push_back(0);
        } else if (L.Compression == 3) {
            // With the 40-byte header the masks follow it as 12 extra bytes, before any colour
            // table.
            for (uint32_t M : Masks) Put32(Head, M);
        }
        for (TColor C : Palette) {
            Head.push_back(B(C));
            Head.push_back(G(C));
            Head.push_back(R(C));
            Head.push_back(0);
        }
    }

    const size_t Stride = ((size_t(AWidth) * L.BitCount + 31) / 32) * 4;
    // Starting from zeros keeps the row padding defined and lets the sub-byte pixels below be
    // merged in with OR.
    std::vector<uint8_t> Rows(Stride * AHeight, 0);
    for (int Y = 0; Y < AHeight; ++Y) {
        // Bottom-up files start with the last row: at height 3, picture row 0 goes to file row 2.
        const int FileRow = ATopDown ? Y : AHeight - 1 - Y;
        uint8_t* Row = &Rows[size_t(FileRow) * Stride];
        for (int X = 0; X < AWidth; ++X) {
            const TColor C = APixels[size_t(Y) * AWidth + X];
            if (L.BitCount <= 8) {
                const uint32_t Index = uint32_t(std::find(Palette.begin(), Palette.end(), C) - Palette.begin());
                const size_t Bit = size_t(X) * L.BitCount;
                // The leftmost pixel takes the highest bits. At 4 bits, pixel 1 starts at bit 4,
                // so the shift is 8 - 4 - 4 = 0 and it lands in the low half of byte 0.
                Row[Bit / 8] |= uint8_t(Index << (8 - L.BitCount - Bit % 8));
            } else if (L.BitCount == 24) {
                Row[X * 3] = B(C);
                Row[X * 3 + 1] = G(C);
                Row[X * 3 + 2] = R(C);
            } else {
                uint32_t V;
                // Plain 32-bit pixels have a fixed layout with blue in the lowest byte and the top
                // byte zero, so no masks are needed.
                if (L.BitCount == 32 && L.Compression == 0)
                    V = (uint32_t(R(C)) << 16) | (uint32_t(G(C)) << 8) | B(C);
                else
                    V = Channel(R(C), Masks[0]) | Channel(G(C), Masks[1]) | Channel(B(C), Masks[2]);
                for (int I = 0; I < L.BitCount / 8; ++I) Row[X * (L.BitCount / 8) + I] = uint8_t(V >> (8 * I));
            }
        }
    }

    std::vector<uint8_t> File;
    // Written low byte first, this gives the letters "BM".
    Put16(File, 0x4D42);
    Put32(File, uint32_t(14 + Head.size() + Rows.size()));
    Put32(File, 0);
    // Distance from the start of the file to the first row; it includes the 14 bytes of this file
    // header.
    Put32(File, uint32_t(14 + Head.size()));
    File.insert(File.end(), Head.begin(), Head.end());
    File.insert(File.end(), Rows.begin(), Rows.end());
    return File;
}

// A test picture: the colours cycle through APalette so neighbours differ.
inline std::vector<TColor> Pattern(int AWidth, int AHeight, const std::vector<TColor>& APalette) {
    std::vector<TColor> Pixels;
    // The index moves by 7 per column and 3 per row: with 16 colours, pixel (2, 1) gets 17 % 16 =
    // 1. APalette must not be empty, since its size is the divisor.
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X) Pixels.push_back(APalette[size_t(X * 7 + Y * 3) % APalette.size()]);
    return Pixels;
}

// Sixteen distinct colours, as many as a 4-bit layout can index. Callers share one static vector.
inline const std::vector<TColor>& SixteenColors() {
    static const std::vector<TColor> Colors = {
        0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
        0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0x808080, 0x4080C0};
    return Colors;
}

inline void LoadBytes(Graphics::TBitmap& ABitmap, const std::vector<uint8_t>& ABytes) {
    Classes::TCustomMemoryStream Stream(ABytes.data(), int64_t(ABytes.size()));
    ABitmap.LoadFromStream(&Stream);
}

inline std::vector<uint8_t> SaveBytes(const Graphics::TBitmap& ABitmap) {
    Classes::TMemoryStream Stream;
    ABitmap.SaveToStream(&Stream);
    std::vector<uint8_t> Bytes = Stream.Bytes();
    // Cuts the bytes to the stream's size, so that comparisons never include buffer space behind
    // the file.
    Bytes.resize(size_t(Stream.Size()));
    return Bytes;
}

inline std::string Hex(TColor C) {
    char Buffer[16];
    // Prints blue, green, red, so pure red reads 0000FF. A value with its top byte set takes eight
    // digits and still fits the buffer.
    snprintf(Buffer, sizeof(Buffer), "%06X", C);
    return Buffer;
}

}  // namespace BmpTest
