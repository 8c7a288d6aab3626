// Builds icon (.ico) files byte by byte for the tests, independently of the
// platform's reader: a directory, one entry per image, then each image as a
// BITMAPINFOHEADER (height doubled), colour table, colour rows and AND mask.
#pragma once

#include <cstdint>
#include <vector>

#include "BmpBuilder.h"

namespace IcoTest {

using BmpTest::Put16;
using BmpTest::Put32;

struct TImage {
    int Width = 0, Height = 0, BitCount = 4;
    std::vector<uint32_t> Palette;  // 0x00RRGGBB, 8 bits per pixel and fewer
    // Rows from the top: palette indices, or 0x00RRGGBB (24 bits), or 0xAARRGGBB (32 bits).
    std::vector<uint32_t> Pixels;
    // Rows from the top, true where transparent; empty for all opaque.
    std::vector<bool> Transparent;
    bool WithMask = true;
};

inline size_t RowBytes(int AWidth, int ABitCount) { return ((size_t(AWidth) * size_t(ABitCount) + 31) / 32) * 4; }

inline std::vector<uint8_t> ImageBytes(const TImage& I) {
    std::vector<uint8_t> B;
    Put32(B, 40);
    Put32(B, uint32_t(I.Width));
    Put32(B, uint32_t(I.Height * 2));
    Put16(B, 1);
    Put16(B, uint32_t(I.BitCount));
    Put32(B, 0);  // BI_RGB
    Put32(B, 0);
    Put32(B, 0);
    Put32(B, 0);
    Put32(B, uint32_t(I.Palette.size()));
    Put32(B, 0);
    for (uint32_t C : I.Palette) Put32(B, C & 0xFFFFFF);
    const size_t Stride = RowBytes(I.Width, I.BitCount);
    for (int Y = I.Height - 1; Y >= 0; --Y) {
        std::vector<uint8_t> Row(Stride, 0);
        for (int X = 0; X < I.Width; ++X) {
            const uint32_t P = I.Pixels.at(size_t(Y) * I.Width + X);
            if (I.BitCount == 32) {
                for (int K = 0; K < 4; ++K) Row[size_t(X) * 4 + K] = uint8_t(P >> (8 * K));
            } else if (I.BitCount == 24) {
                for (int K = 0; K < 3; ++K) Row[size_t(X) * 3 + K] = uint8_t(P >> (8 * K));
            } else {
                const size_t Bit = size_t(X) * I.BitCount;
                Row[Bit / 8] |= uint8_t(P << (8 - I.BitCount - Bit % 8));
            }
        }
        B.insert(B.end(), Row.begin(), Row.end());
    }
    if (I.WithMask) {
        const size_t MaskStride = RowBytes(I.Width, 1);
        for (int Y = I.Height - 1; Y >= 0; --Y) {
            std::vector<uint8_t> Row(MaskStride, 0);
            for (int X = 0; X < I.Width; ++X)
                if (!I.Transparent.empty() && I.Transparent.at(size_t(Y) * I.Width + X))
                    Row[size_t(X) / 8] |= uint8_t(0x80 >> (X % 8));
            B.insert(B.end(), Row.begin(), Row.end());
        }
    }
    return B;
}

// Offsets of an entry's fields, for tests that damage them.
constexpr size_t EntryAt(size_t AIndex) { return 6 + 16 * AIndex; }

inline std::vector<uint8_t> BuildIco(const std::vector<TImage>& AImages) {
    std::vector<uint8_t> B;
    Put16(B, 0);
    Put16(B, 1);
    Put16(B, uint32_t(AImages.size()));
    std::vector<std::vector<uint8_t>> Data;
    for (const TImage& I : AImages) Data.push_back(ImageBytes(I));
    size_t Offset = EntryAt(AImages.size());
    for (size_t K = 0; K < AImages.size(); ++K) {
        const TImage& I = AImages[K];
        B.push_back(uint8_t(I.Width == 256 ? 0 : I.Width));
        B.push_back(uint8_t(I.Height == 256 ? 0 : I.Height));
        B.push_back(uint8_t(I.Palette.size() < 256 ? I.Palette.size() : 0));
        B.push_back(0);
        Put16(B, 1);
        Put16(B, uint32_t(I.BitCount));
        Put32(B, uint32_t(Data[K].size()));
        Put32(B, uint32_t(Offset));
        Offset += Data[K].size();
    }
    for (const auto& D : Data) B.insert(B.end(), D.begin(), D.end());
    return B;
}

}  // namespace IcoTest
