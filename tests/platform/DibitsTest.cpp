// SetDIBits and GetDIBits: scan-line placement, format conversion, and staying
// inside both buffers whatever the header claims.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdiHelpers.h"

namespace {

using namespace Windows;
using namespace GdiTest;

int SetAll(HBITMAP ABitmap, UINT AStart, UINT ALines, const TDib& ADib) {
    return SetDIBits(0, ABitmap, AStart, ALines, ADib.Bits.data(), ADib.Header(), DIB_RGB_COLORS);
}

std::vector<COLORREF> Ramp(int ACount) {
    std::vector<COLORREF> P;
    for (int I = 0; I < ACount; ++I) P.push_back(RGB(BYTE(I), BYTE(255 - I), BYTE(I / 2)));
    return P;
}

struct TConversionCase {
    const char* Name;
    int BitCount;
    DWORD Compression;
    std::vector<DWORD> Masks;
    std::vector<COLORREF> Colors;
    uint32_t Value;      // stored at one pixel, zero everywhere else
    COLORREF Expected;   // what that pixel reads as
    COLORREF ZeroColor;  // what the others read as
};

class SetDIBitsConversion : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(SetDIBitsConversion, Into24BitSection) {
    const TConversionCase& C = GetParam();
    for (int Height : {3, -3}) {
        TDib Dib = MakeDib(5, Height, C.BitCount, C.Compression, C.Masks, C.Colors);
        Dib.Put(3, 1, C.Value);
        Dib.Put(4, 2, C.Value);  // last pixel of the last row: the padding after it must not matter
        TTarget T(5, 3);
        T.Fill(Sentinel);
        EXPECT_EQ(SetAll(T.Bitmap, 0, 3, Dib), 3);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X) {
                bool Marked = (X == 3 && Y == 1) || (X == 4 && Y == 2);
                EXPECT_EQ(T.At(X, Y), Marked ? C.Expected : C.ZeroColor)
                    << C.Name << " height " << Height << " at " << X << "," << Y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SetDIBitsConversion,
    ::testing::Values(
        TConversionCase{"Mono", 1, BI_RGB, {}, {RGB(10, 20, 30), RGB(200, 100, 50)}, 1, RGB(200, 100, 50),
                        RGB(10, 20, 30)},
        TConversionCase{"Nibble", 4, BI_RGB, {}, Ramp(16), 15, RGB(15, 240, 7), RGB(0, 255, 0)},
        TConversionCase{"ShortPalette", 4, BI_RGB, {}, Ramp(3), 2, RGB(2, 253, 1), RGB(0, 255, 0)},
        TConversionCase{"IndexPastPalette", 4, BI_RGB, {}, Ramp(3), 9, RGB(0, 0, 0), RGB(0, 255, 0)},
        TConversionCase{"Byte", 8, BI_RGB, {}, Ramp(256), 200, RGB(200, 55, 100), RGB(0, 255, 0)},
        TConversionCase{"Rgb555White", 16, BI_RGB, {}, {}, 0x7FFF, RGB(255, 255, 255), 0},
        TConversionCase{"Rgb555Grey", 16, BI_RGB, {}, {}, 0x4210, RGB(132, 132, 132), 0},
        TConversionCase{"Rgb565Red", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, 0xF800, RGB(255, 0, 0), 0},
        TConversionCase{"Rgb565LowGreen", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, 0x0020, RGB(0, 4, 0), 0},
        TConversionCase{"Bgr", 24, BI_RGB, {}, {}, 0x123456, RGB(0x12, 0x34, 0x56), 0},
        TConversionCase{"BgrxIgnoresAlpha", 32, BI_RGB, {}, {}, 0xFF123456, RGB(0x12, 0x34, 0x56), 0},
        TConversionCase{"Xbgr", 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, {}, 0x563412, RGB(0x12, 0x34, 0x56), 0},
        TConversionCase{"TenBits", 32, BI_BITFIELDS, {0x3FF00000, 0xFFC00, 0x3FF}, {}, (0x3FFu << 20) | (0x200u << 10),
                        RGB(255, 128, 0), 0}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(SetDIBits, ConvertsIntoTheBitmapsOwnFormat) {
    TDib Dib = MakeDib24(3, 1, [](int X, int) { return X == 0 ? RGB(240, 10, 10) : X == 1 ? RGB(9, 5, 0) : RGB(1, 1, 1); });
    TTarget Pal(3, 1, 8, BI_RGB, {}, {RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 255)});
    EXPECT_EQ(SetAll(Pal.Bitmap, 0, 1, Dib), 1);
    const uint8_t* Indices = static_cast<const uint8_t*>(Pal.Bits);
    EXPECT_EQ(Indices[0], 1) << "nearest entry";
    EXPECT_EQ(Indices[1], 0);
    TTarget Rgb565(3, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F});
    EXPECT_EQ(SetAll(Rgb565.Bitmap, 0, 1, Dib), 1);
    EXPECT_EQ(Rgb565.At(1, 0), RGB(8, 4, 0));
}

// The header claims a 64x64 image; the target holds 8x8. The tops line up:
// only the target's share is written, and only the buffer the header describes is read.
TEST(SetDIBits, LargerSourceFillsOnlyTheTarget) {
    auto Big = [](int X, int Y) { return RGB(BYTE(X * 3), BYTE(Y * 3), BYTE(X + Y)); };
    for (int Height : {64, -64}) {
        TDib Dib = MakeDib(64, Height, 24);
        for (int Y = 0; Y < 64; ++Y)
            for (int X = 0; X < 64; ++X) Dib.Put(X, Y, Bgr(Big(X, Y)));
        TTarget T(8, 8);
        EXPECT_EQ(SetAll(T.Bitmap, 0, 64, Dib), 64) << "the lines asked for";
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X) EXPECT_EQ(T.At(X, Y), Big(X, Y)) << X << "," << Y << " height " << Height;
    }
}

TEST(SetDIBits, SmallerSourceLandsTopLeft) {
    TDib Dib = MakeDib24(3, 2, Pattern);
    TTarget T(8, 8, 32);
    T.Fill(Sentinel);
    EXPECT_EQ(SetAll(T.Bitmap, 0, 2, Dib), 2);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) EXPECT_EQ(T.At(X, Y), X < 3 && Y < 2 ? Pattern(X, Y) : Sentinel) << X << "," << Y;
}

TEST(SetDIBits, StartAndLineCountPickScanLines) {
    TTarget T(4, 6);
    T.Fill(Sentinel);
    // A buffer holding only scan lines 3 and 4 of a 4x6 image.
    TDib Part = MakeDib(4, 6, 24, BI_RGB, {}, {}, 2);
    for (int X = 0; X < 4; ++X) {
        std::memcpy(Part.Bits.data() + 3 * X, "\x01\x01\x01", 3);               // scan line 3
        std::memcpy(Part.Bits.data() + Part.Stride + 3 * X, "\x02\x02\x02", 3);  // scan line 4
    }
    EXPECT_EQ(SetAll(T.Bitmap, 3, 2, Part), 2);
    for (int Y = 0; Y < 6; ++Y)
        EXPECT_EQ(T.At(0, Y), Y == 2 ? RGB(1, 1, 1) : Y == 1 ? RGB(2, 2, 2) : Sentinel) << "row " << Y;

    // More lines asked for than the header has past the start: only those are
    // read, and the answer is the count asked for, as Win32 answers.
    TDib Short = MakeDib(4, 4, 24, BI_RGB, {}, {}, 2);
    EXPECT_EQ(SetAll(T.Bitmap, 2, 100, Short), 100);
    EXPECT_EQ(SetAll(T.Bitmap, 6, 1, Part), 0) << "starts above the bitmap";
    EXPECT_EQ(SetAll(T.Bitmap, 0, 0, Part), 0);
}

TEST(SetDIBits, Failures) {
    TTarget T(4, 4);
    TDib Dib = MakeDib24(4, 4, Pattern);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetDIBits(0, T.Bitmap, 0, 4, nullptr, Dib.Header(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetDIBits(0, T.Bitmap, 0, 4, Dib.Bits.data(), nullptr, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetAll(HBITMAP(GetCurrentObject(CreateCompatibleDC(0), OBJ_BITMAP)), 0, 4, Dib), 0)
        << "the placeholder has no pixels";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GetDIBits, DescribesTheBitmapWithoutBits) {
    TTarget Pal(5, 3, 8, BI_RGB, {}, {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)});
    std::vector<uint8_t> Buffer(sizeof(BITMAPINFOHEADER) + 256 * 4, 0xEE);
    auto* Info = reinterpret_cast<BITMAPINFO*>(Buffer.data());
    Info->bmiHeader = BITMAPINFOHEADER{};
    Info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(0, Pal.Bitmap, 0, 3, nullptr, Info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(Info->bmiHeader.biWidth, 5);
    EXPECT_EQ(Info->bmiHeader.biHeight, 3);
    EXPECT_EQ(Info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(Info->bmiHeader.biSizeImage, 3u * 8u);
    EXPECT_EQ(Buffer[40], 0xEE) << "a zero bit count asks for the header alone";

    // Asking again with that header, without bits or without lines, brings the colour table.
    for (bool WithBits : {false, true}) {
        std::fill(Buffer.begin() + 40, Buffer.end(), 0xEE);
        Info->bmiHeader.biSizeImage = 0xDEAD;
        Info->bmiHeader.biClrUsed = 7;
        uint8_t Bits[3 * 8];
        EXPECT_EQ(GetDIBits(0, Pal.Bitmap, 0, WithBits ? 0 : 3, WithBits ? Bits : nullptr, Info, DIB_RGB_COLORS), 1);
        EXPECT_EQ(Info->bmiHeader.biClrUsed, 0u);
        EXPECT_EQ(Info->bmiHeader.biSizeImage, 3u * 8u);
        EXPECT_EQ(Info->bmiColors[2].rgbRed, 7);
        EXPECT_EQ(Info->bmiColors[2].rgbBlue, 9);
        EXPECT_EQ(Buffer[40 + 3 * 4], 0xEE) << "no more entries than the bitmap has";
    }
}

// 16- and 32-bit sections describe themselves as bit fields; asking for bit
// fields brings the masks, whether or not rows are read.
TEST(GetDIBits, BitFieldsBringTheMasks) {
    struct {
        const char* Name;
        int BitCount;
        DWORD Compression;
        std::vector<DWORD> Masks;  // the section's; the ones that come back
    } Cases[] = {
        {"Rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
        {"Rgb555", 16, BI_RGB, {0x7C00, 0x03E0, 0x001F}},
        {"Bgrx", 32, BI_RGB, {0xFF0000, 0xFF00, 0xFF}},
        {"Xbgr", 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}},
    };
    for (const auto& C : Cases) {
        TTarget T(3, 2, C.BitCount, C.Compression, C.Compression == BI_BITFIELDS ? C.Masks : std::vector<DWORD>{});
        SetPixel(T.DC, 0, 1, RGB(255, 0, 0));
        std::vector<uint8_t> Buffer(sizeof(BITMAPINFOHEADER) + 3 * 4, 0);
        auto* Info = reinterpret_cast<BITMAPINFO*>(Buffer.data());
        Info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        EXPECT_EQ(GetDIBits(0, T.Bitmap, 0, 2, nullptr, Info, DIB_RGB_COLORS), 1) << C.Name;
        EXPECT_EQ(Info->bmiHeader.biCompression, DWORD(BI_BITFIELDS)) << C.Name;
        DWORD Masks[3];
        std::memcpy(Masks, Buffer.data() + 40, sizeof(Masks));
        EXPECT_EQ(Masks[0], 0u) << C.Name << ": the header alone";

        EXPECT_EQ(GetDIBits(0, T.Bitmap, 0, 2, nullptr, Info, DIB_RGB_COLORS), 1) << C.Name;
        std::memcpy(Masks, Buffer.data() + 40, sizeof(Masks));
        for (int I = 0; I < 3; ++I) EXPECT_EQ(Masks[I], C.Masks[size_t(I)]) << C.Name << " mask " << I;

        // Reading rows: zero masks in the request are no failure, they are filled in.
        std::memset(Buffer.data() + 40, 0, 12);
        std::vector<uint8_t> Rows(Info->bmiHeader.biSizeImage, 0);
        EXPECT_EQ(GetDIBits(0, T.Bitmap, 0, 2, Rows.data(), Info, DIB_RGB_COLORS), 2) << C.Name;
        std::memcpy(Masks, Buffer.data() + 40, sizeof(Masks));
        for (int I = 0; I < 3; ++I) EXPECT_EQ(Masks[I], C.Masks[size_t(I)]) << C.Name << " mask " << I;
        uint32_t Red = 0;
        std::memcpy(&Red, Rows.data(), size_t(C.BitCount / 8));  // bottom row first: (0, 1)
        EXPECT_EQ(Red, C.Masks[0]) << C.Name;
    }
    // Bit fields of another depth than the bitmap's come in the default masks.
    TTarget Bgr(2, 1);
    SetPixel(Bgr.DC, 0, 0, RGB(255, 0, 0));
    TDib Out = MakeDib(2, 1, 16, BI_BITFIELDS, {0, 0, 0});
    EXPECT_EQ(GetDIBits(0, Bgr.Bitmap, 0, 1, Out.Bits.data(), Out.Header(), DIB_RGB_COLORS), 1);
    DWORD Masks[3];
    std::memcpy(Masks, Out.Info.data() + 40, sizeof(Masks));
    EXPECT_EQ(Masks[0], 0x7C00u);
    EXPECT_EQ(Masks[2], 0x1Fu);
    uint16_t Red = 0;
    std::memcpy(&Red, Out.Bits.data(), 2);
    EXPECT_EQ(Red, 0x7C00u);
}

TEST(GetDIBits, ReadsRowsInTheAskedFormat) {
    TTarget T(5, 4);
    TDib Source = MakeDib24(5, 4, Pattern);
    SetAll(T.Bitmap, 0, 4, Source);
    for (int Depth : {24, 32})
        for (int Height : {4, -4}) {
            TDib Out = MakeDib(5, Height, Depth);
            std::string What = std::to_string(Depth) + " bits, height " + std::to_string(Height);
            EXPECT_EQ(GetDIBits(0, T.Bitmap, 0, 4, Out.Bits.data(), Out.Header(), DIB_RGB_COLORS), 4) << What;
            for (int Y = 0; Y < 4; ++Y)
                for (int X = 0; X < 5; ++X) {
                    uint32_t V = 0;
                    std::memcpy(&V, Out.Row(Y) + X * Depth / 8, 3);
                    EXPECT_EQ(V, Bgr(Pattern(X, Y))) << What << " at " << X << "," << Y;
                }
        }

    // Part of the image, into a buffer holding just those scan lines.
    TDib Part = MakeDib(5, 4, 24, BI_RGB, {}, {}, 2);
    EXPECT_EQ(GetDIBits(0, T.Bitmap, 1, 2, Part.Bits.data(), Part.Header(), DIB_RGB_COLORS), 2);
    uint32_t V = 0;
    std::memcpy(&V, Part.Bits.data(), 3);
    EXPECT_EQ(V, Bgr(Pattern(0, 2))) << "first row in the buffer: scan line 1, row 2 from the top";

    // Paletted output only at the bitmap's own depth.
    TTarget Pal(4, 1, 8, BI_RGB, {}, {RGB(1, 2, 3), RGB(4, 5, 6)});
    static_cast<uint8_t*>(Pal.Bits)[2] = 1;
    TDib Idx = MakeDib(4, 1, 8, BI_RGB, {}, std::vector<COLORREF>(256, 0));
    EXPECT_EQ(GetDIBits(0, Pal.Bitmap, 0, 1, Idx.Bits.data(), Idx.Header(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(Idx.Bits[2], 1);
    EXPECT_EQ(Idx.Header()->bmiColors[1].rgbRed, 4);
    TDib Nibbles = MakeDib(4, 1, 4, BI_RGB, {}, std::vector<COLORREF>(16, 0));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetDIBits(0, Pal.Bitmap, 0, 1, Nibbles.Bits.data(), Nibbles.Header(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Scan lines when the DIB's height is not the bitmap's: the tops line up, a
// buffer holds just the lines asked for (a bottom-up one from the start line
// up, a top-down one from the top line down), and the counts are Win32's. An
// 8 x 8 section of either row order; rows are named by their index from the top.
namespace ScanLines {

constexpr uint32_t Untouched = 0xAAAAAAAA;
constexpr int Zero = -1, Kept = -2;

uint32_t BitmapValue(int ATop, int AX) { return uint32_t(0x100 * (ATop + 1) + AX); }
uint32_t BufferValue(int ARow, int AX) { return uint32_t(0x10000 * (ARow + 1) + AX); }

// An 8 x 8 32-bit section whose row ATop holds BitmapValue(ATop, x).
struct TSection : TTarget {
    bool BottomUp;
    explicit TSection(bool ABottomUp) : TTarget(8, ABottomUp ? 8 : -8, 32), BottomUp(ABottomUp) {}
    uint32_t* Row(int ATop) { return static_cast<uint32_t*>(Bits) + 8 * (BottomUp ? 7 - ATop : ATop); }
    void Number() {
        for (int T = 0; T < 8; ++T)
            for (int X = 0; X < 8; ++X) Row(T)[X] = BitmapValue(T, X);
    }
};

struct TGetCase {
    int Height;  // of the DIB asked for
    UINT Start, Lines;
    int Answer;
    std::vector<int> Rows;  // each buffer row in memory order: the bitmap row it holds, or Zero; the rest untouched
};

TEST(GetDIBits, ScanLinesOfAnotherHeight) {
    const TGetCase Cases[] = {
        {8, 0, 8, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
        {8, 1, 5, 5, {6, 5, 4, 3, 2}},
        {8, 1, 12, 7, {6, 5, 4, 3, 2, 1, 0}},
        {8, 9, 12, 1, {}},  // a start past the end reads nothing and answers 1
        {16, 1, 12, 5, {Zero, Zero, Zero, Zero, Zero, Zero, Zero, 7, 6, 5, 4, 3}},
        {16, 2, 12, 6, {Zero, Zero, Zero, Zero, Zero, Zero, 7, 6, 5, 4, 3, 2}},
        {16, 2, 3, 0, {Zero, Zero, Zero}},
        {5, 1, 2, 2, {3, 2}},
        {-8, 0, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {-8, 1, 5, 5, {2, 3, 4, 5, 6}},
        {-8, 1, 12, 7, {0, 1, 2, 3, 4, 5, 6}},
        {-8, 4, 12, 4, {0, 1, 2, 3}},
        {-8, 3, 13, 5, {0, 1, 2, 3, 4}},
        {-16, 0, 16, 8, {0, 1, 2, 3, 4, 5, 6, 7, Zero, Zero, Zero, Zero, Zero, Zero, Zero, Zero}},
        {-16, 1, 12, 5, {3, 4, 5, 6, 7, Zero, Zero, Zero, Zero, Zero, Zero, Zero}},
        {-16, 5, 12, 8, {0, 1, 2, 3, 4, 5, 6, 7, Zero, Zero, Zero}},
        {-16, 9, 12, 7, {0, 1, 2, 3, 4, 5, 6}},
        {-16, 18, 12, 1, {}},
        {-5, 1, 2, 2, {2, 3}},
    };
    for (bool BottomUp : {true, false}) {
        TSection Bitmap(BottomUp);
        Bitmap.Number();
        for (const TGetCase& C : Cases) {
            TDib Out = MakeDib(8, C.Height, 32);
            Out.Bits.assign(16 * Out.Stride, 0xAA);
            std::string What = std::string(BottomUp ? "bottom-up" : "top-down") + " section, height " +
                               std::to_string(C.Height) + ", start " + std::to_string(C.Start) + ", lines " +
                               std::to_string(C.Lines);
            EXPECT_EQ(GetDIBits(0, Bitmap.Bitmap, C.Start, C.Lines, Out.Bits.data(), Out.Header(), DIB_RGB_COLORS),
                      C.Answer)
                << What;
            EXPECT_EQ(Out.Header()->bmiHeader.biSizeImage, DWORD(32 * Out.Rows())) << What;
            for (int M = 0; M < 16; ++M)
                for (int X = 0; X < 8; ++X) {
                    uint32_t V = 0;
                    std::memcpy(&V, Out.Bits.data() + M * Out.Stride + 4 * X, 4);
                    const int Want = M < int(C.Rows.size()) ? C.Rows[size_t(M)] : Kept;
                    const uint32_t Expected = Want == Kept ? Untouched : Want == Zero ? 0 : BitmapValue(Want, X);
                    ASSERT_EQ(V, Expected) << What << ", buffer row " << M << " column " << X;
                }
        }
    }
}

struct TSetCase {
    int Height;  // of the DIB written
    UINT Start, Lines;
    std::vector<int> Rows;  // each bitmap row from the top: the buffer row (in memory order) it gets, or Kept
};

TEST(SetDIBits, ScanLinesOfAnotherHeight) {
    const int K = Kept;
    const TSetCase Cases[] = {
        {8, 0, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
        {8, 1, 5, {K, K, 4, 3, 2, 1, 0, K}},
        {16, 1, 12, {K, K, K, 11, 10, 9, 8, 7}},
        {5, 1, 2, {K, K, 1, 0, K, K, K, K}},
        {-8, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {-8, 1, 5, {K, K, 0, 1, 2, 3, 4, K}},
        {-16, 1, 12, {K, K, K, 0, 1, 2, 3, 4}},
        {-16, 4, 12, {0, 1, 2, 3, 4, 5, 6, 7}},
        {-16, 5, 12, {1, 2, 3, 4, 5, 6, 7, 8}},  // the buffer's first row would sit above the top
        {-5, 1, 2, {K, K, 0, 1, K, K, K, K}},
    };
    for (bool BottomUp : {true, false}) {
        TSection Bitmap(BottomUp);
        for (const TSetCase& C : Cases) {
            for (int T = 0; T < 8; ++T)
                for (int X = 0; X < 8; ++X) Bitmap.Row(T)[X] = Untouched;
            TDib In = MakeDib(8, C.Height, 32, BI_RGB, {}, {}, 16);
            for (int M = 0; M < 16; ++M)
                for (int X = 0; X < 8; ++X) {
                    const uint32_t V = BufferValue(M, X);
                    std::memcpy(In.Bits.data() + M * In.Stride + 4 * X, &V, 4);
                }
            std::string What = std::string(BottomUp ? "bottom-up" : "top-down") + " section, height " +
                               std::to_string(C.Height) + ", start " + std::to_string(C.Start) + ", lines " +
                               std::to_string(C.Lines);
            EXPECT_EQ(SetDIBits(0, Bitmap.Bitmap, C.Start, C.Lines, In.Bits.data(), In.Header(), DIB_RGB_COLORS),
                      int(C.Lines))
                << What;
            for (int T = 0; T < 8; ++T)
                for (int X = 0; X < 8; ++X) {
                    const int Want = C.Rows[size_t(T)];
                    ASSERT_EQ(Bitmap.Row(T)[X], Want == Kept ? Untouched : BufferValue(Want, X))
                        << What << ", bitmap row " << T << " column " << X;
                }
        }
    }
}

}  // namespace ScanLines

}  // namespace
