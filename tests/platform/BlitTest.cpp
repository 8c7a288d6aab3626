// StretchDIBits, BitBlt and StretchBlt: placement, stretching, mirroring,
// clipping and format conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "GdiHelpers.h"
#include "platform/gdi_internal.h"

namespace {

using namespace Windows;
using namespace GdiTest;

int DrawDib(HDC ADC, int X, int Y, int W, int H, int XSrc, int YSrc, int SW, int SH, const TDib& ADib) {
    return StretchDIBits(ADC, X, Y, W, H, XSrc, YSrc, SW, SH, ADib.Bits.data(), ADib.Header(), DIB_RGB_COLORS,
                         SRCCOPY);
}

// Checks every pixel of the target: AExpected returns the colour a pixel must
// have, or Sentinel where nothing may have been written.
void ExpectImage(const TTarget& ATarget, const std::function<COLORREF(int, int)>& AExpected, const std::string& AWhat) {
    int Failures = 0;
    for (int Y = 0; Y < ATarget.Height; ++Y)
        for (int X = 0; X < ATarget.Width; ++X) {
            COLORREF Want = AExpected(X, Y), Got = ATarget.At(X, Y);
            if (Want != Got && ++Failures <= 5)
                ADD_FAILURE() << AWhat << ": pixel " << X << "," << Y << " is " << std::hex << Got << ", want " << Want;
        }
}

TEST(StretchDIBits, WholeBottomUpDibShowsUpright) {
    TDib Dib = MakeDib24(6, 4, Pattern);
    for (int Depth : {24, 32}) {
        TTarget T(10, 8, Depth);
        T.Fill(Sentinel);
        EXPECT_EQ(DrawDib(T.DC, 2, 3, 6, 4, 0, 0, 6, 4, Dib), 4) << "scan lines copied";
        ExpectImage(
            T,
            [](int X, int Y) {
                bool In = X >= 2 && X < 8 && Y >= 3 && Y < 7;
                return In ? Pattern(X - 2, Y - 3) : Sentinel;
            },
            "depth " + std::to_string(Depth));
    }
}

TEST(StretchDIBits, SourceRowsCountFromTheBottomOfBottomUpDibs) {
    TDib Up = MakeDib24(6, 4, Pattern);
    TDib Down = MakeDib(6, -4, 24);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) Down.Put(X, Y, Bgr(Pattern(X, Y)));
    TTarget T(3, 2);
    // Bottom-up: YSrc = 1 skips the bottom row, so the 2 rows taken are image rows 1 and 2 from the top.
    DrawDib(T.DC, 0, 0, 3, 2, 2, 1, 3, 2, Up);
    ExpectImage(T, [](int X, int Y) { return Pattern(X + 2, Y + 1); }, "bottom-up");
    // Top-down: YSrc counts from the top.
    DrawDib(T.DC, 0, 0, 3, 2, 2, 1, 3, 2, Down);
    ExpectImage(T, [](int X, int Y) { return Pattern(X + 2, Y + 1); }, "top-down");
}

TEST(StretchDIBits, SourceRectangleAndCount) {
    TDib Dib = MakeDib24(3, 4, Pattern);
    TTarget T(3, 6, 32);
    T.Fill(Sentinel);
    // The source origin of a bottom-up DIB is its lower-left corner.
    EXPECT_EQ(DrawDib(T.DC, 0, 0, 1, 1, 0, 0, 1, 1, Dib), 4) << "the DIB's scan lines, not the rows taken";
    EXPECT_EQ(T.At(0, 0), Pattern(0, 3));
    // A negative source extent reaches back from its origin, the origin left out,
    // and mirrors when that lies inside the DIB; else nothing is drawn.
    EXPECT_EQ(DrawDib(T.DC, 0, 1, 2, 2, 2, 0, -2, 2, Dib), 4);  // columns 0..1, rows 0..1 from the bottom
    ExpectImage(
        T,
        [](int X, int Y) {
            if (X == 0 && Y == 0) return Pattern(0, 3);
            return Y >= 1 && Y < 3 && X < 2 ? Pattern(1 - X, Y + 1) : Sentinel;
        },
        "mirrored columns");
    T.Fill(Sentinel);
    EXPECT_EQ(DrawDib(T.DC, 0, 1, 2, 2, 0, 2, 2, -2, Dib), 4);  // rows 0..1 from the bottom, upside down
    ExpectImage(T, [](int X, int Y) { return Y >= 1 && Y < 3 && X < 2 ? Pattern(X, 4 - Y) : Sentinel; },
                "mirrored rows");
    T.Fill(Sentinel);
    EXPECT_EQ(DrawDib(T.DC, 0, 1, 2, 2, 1, 0, -2, 2, Dib), 0) << "column -1 is outside";
    EXPECT_EQ(DrawDib(T.DC, 0, 1, 2, 2, 0, 5, 2, -2, Dib), 0) << "row 4 is outside";
    ExpectImage(T, [](int, int) { return Sentinel; }, "outside");
    // Six source rows from the bottom of a four-row DIB: the two above it are not drawn.
    T.Fill(Sentinel);
    EXPECT_EQ(DrawDib(T.DC, 0, 0, 3, 6, 0, 0, 3, 6, Dib), 4);
    ExpectImage(T, [](int X, int Y) { return Y < 2 ? Sentinel : Pattern(X, Y - 2); }, "taller source");
}

TEST(StretchDIBits, IntegerUpscaleMakesExactBlocks) {
    TDib Dib = MakeDib24(5, 3, Pattern);
    for (int Depth : {24, 32, 16}) {
        TTarget T(16, 10, Depth);
        T.Fill(Sentinel);
        DrawDib(T.DC, 1, 1, 15, 9, 0, 0, 5, 3, Dib);  // 3x each way
        TTarget Ref(16, 10, Depth);  // the same colours through the same format, drawn one pixel at a time
        Ref.Fill(Sentinel);
        for (int Y = 1; Y < 10; ++Y)
            for (int X = 1; X < 16; ++X) SetPixel(Ref.DC, X, Y, Pattern((X - 1) / 3, (Y - 1) / 3));
        ExpectImage(T, [&](int X, int Y) { return Ref.At(X, Y); }, "depth " + std::to_string(Depth));
    }
}

TEST(StretchDIBits, DownscaleSamplesPixelCentres) {
    TDib Dib = MakeDib24(8, 4, Pattern);
    TTarget T(4, 2);
    SetStretchBltMode(T.DC, COLORONCOLOR);
    DrawDib(T.DC, 0, 0, 4, 2, 0, 0, 8, 4, Dib);
    ExpectImage(T, [](int X, int Y) { return Pattern(2 * X + 1, 2 * Y + 1); }, "half size");
    TTarget Odd(3, 1);
    SetStretchBltMode(Odd.DC, COLORONCOLOR);
    DrawDib(Odd.DC, 0, 0, 3, 1, 0, 3, 7, 1, Dib);  // 7 -> 3: centres at 7/6, 21/6, 35/6
    ExpectImage(Odd, [](int X, int) { return Pattern((2 * X + 1) * 7 / 6, 0); }, "7 to 3");
}

TEST(StretchDIBits, NegativeExtentsMirror) {
    TDib Dib = MakeDib24(4, 2, Pattern);
    TTarget T(6, 4);
    T.Fill(Sentinel);
    DrawDib(T.DC, 4, 0, -4, 2, 0, 0, 4, 2, Dib);  // covers x 1..4 (the origin included), flipped left to right
    DrawDib(T.DC, 1, 3, 4, -2, 0, 0, 4, 2, Dib);  // covers y 2..3, upside down
    ExpectImage(
        T,
        [](int X, int Y) {
            if (X < 1 || X > 4) return Sentinel;
            return Y < 2 ? Pattern(4 - X, Y) : Pattern(X - 1, 3 - Y);
        },
        "mirrored");
}

// The target stands for a control inside a larger buffer: a DC with an origin
// and a clip over a bigger bitmap. Whatever the image's position, pixels
// outside the clip must keep the sentinel.
struct TClipCase {
    const char* Name;
    int X, Y, Scale;
};

class StretchDIBitsClip : public ::testing::TestWithParam<TClipCase> {};

TEST_P(StretchDIBitsClip, NothingOutsideTheTarget) {
    const TClipCase& C = GetParam();
    TDib Dib = MakeDib24(6, 4, Pattern);
    TTarget Buffer(20, 16);
    Buffer.Fill(Sentinel);
    auto Surface = Gdi::GetBitmapTarget(Buffer.Bitmap);
    ASSERT_TRUE(Surface);
    const int Left = 5, Top = 4, Width = 10, Height = 8;
    HDC DC = Gdi::CreateTargetDC(Surface, POINT{Left, Top}, RECT{Left, Top, Left + Width, Top + Height});
    EXPECT_EQ(DrawDib(DC, C.X, C.Y, 6 * C.Scale, 4 * C.Scale, 0, 0, 6, 4, Dib), 4);
    ExpectImage(
        Buffer,
        [&](int X, int Y) {
            if (X < Left || X >= Left + Width || Y < Top || Y >= Top + Height) return Sentinel;
            int DX = X - Left - C.X, DY = Y - Top - C.Y;
            if (DX < 0 || DX >= 6 * C.Scale || DY < 0 || DY >= 4 * C.Scale) return Sentinel;
            return Pattern(DX / C.Scale, DY / C.Scale);
        },
        C.Name);
    DeleteDC(DC);

    // The same onto a bitmap of exactly the target's size: the sanitizer watches its edges.
    TTarget Exact(Width, Height);
    Exact.Fill(Sentinel);
    DrawDib(Exact.DC, C.X, C.Y, 6 * C.Scale, 4 * C.Scale, 0, 0, 6, 4, Dib);
    ExpectImage(
        Exact,
        [&](int X, int Y) { return Buffer.At(X + Left, Y + Top); }, std::string(C.Name) + " exact");
}

INSTANTIATE_TEST_SUITE_P(Edges, StretchDIBitsClip,
                         ::testing::Values(TClipCase{"Left", -3, 2, 1}, TClipCase{"Right", 7, 2, 1},
                                           TClipCase{"Top", 2, -2, 1}, TClipCase{"Bottom", 2, 6, 1},
                                           TClipCase{"AllSides", -1, -1, 3}, TClipCase{"LeftScaled", -5, 1, 2},
                                           TClipCase{"RightScaled", 8, 1, 2}, TClipCase{"TopScaled", 1, -5, 2},
                                           TClipCase{"BottomScaled", 1, 7, 2}, TClipCase{"FarAway", 1000, -1000, 2},
                                           TClipCase{"Inside", 2, 2, 1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(StretchDIBits, SourceRectangleBeyondTheDibReadsNothingOutside) {
    TDib Dib = MakeDib24(4, 4, Pattern);
    TTarget T(8, 8);
    T.Fill(Sentinel);
    // Asks for 8x8 source pixels from (-2,-2); only the DIB's own 4x4 may appear.
    EXPECT_NE(DrawDib(T.DC, 0, 0, 8, 8, -2, -2, 8, 8, Dib), 0);
    ExpectImage(
        T,
        [](int X, int Y) {
            // Source rows count from the bottom: rows -2..5 from the bottom are top-down rows 5..-2.
            int SX = X - 2, SY = Y - 2;
            return SX >= 0 && SX < 4 && SY >= 0 && SY < 4 ? Pattern(SX, SY) : Sentinel;
        },
        "clipped source");
}

TEST(StretchDIBits, Failures) {
    TDib Dib = MakeDib24(2, 2, Pattern);
    TTarget T(4, 4);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(StretchDIBits(T.DC, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, Dib.Header(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(StretchDIBits(T.DC, 0, 0, 2, 2, 0, 0, 2, 2, Dib.Bits.data(), Dib.Header(), DIB_RGB_COLORS, 0x00EE0086),
              0)
        << "only SRCCOPY";
    Dib.Header()->bmiHeader.biBitCount = 7;
    EXPECT_EQ(DrawDib(T.DC, 0, 0, 2, 2, 0, 0, 2, 2, Dib), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Every source format onto every target format, 1:1 and stretched. Colours
// are pure (channels 0 or 255) so that every format holds them exactly.
COLORREF Pure(int X, int Y) {
    int I = (X + 3 * Y) % 8;
    return RGB(I & 1 ? 255 : 0, I & 2 ? 255 : 0, I & 4 ? 255 : 0);
}

struct TFormat {
    const char* Name;
    int BitCount;
    DWORD Compression;
    std::vector<DWORD> Masks;
};

const std::vector<COLORREF> PurePalette = [] {
    std::vector<COLORREF> P;
    for (int I = 0; I < 8; ++I) P.push_back(RGB(I & 1 ? 255 : 0, I & 2 ? 255 : 0, I & 4 ? 255 : 0));
    return P;
}();

TDib PureDib(const TFormat& F, int W, int H) {
    TDib D = MakeDib(W, H, F.BitCount, F.Compression, F.Masks, F.BitCount <= 8 ? PurePalette : std::vector<COLORREF>{});
    for (int Y = 0; Y < D.Rows(); ++Y)
        for (int X = 0; X < W; ++X) {
            COLORREF C = Pure(X, Y);
            uint32_t V = 0;
            if (F.BitCount <= 8) {
                V = uint32_t(std::find(PurePalette.begin(), PurePalette.end(), C) - PurePalette.begin());
            } else if (F.BitCount == 24) {
                V = Bgr(C);
            } else {
                std::vector<DWORD> M = F.Masks.empty() ? (F.BitCount == 16 ? std::vector<DWORD>{0x7C00, 0x3E0, 0x1F}
                                                                           : std::vector<DWORD>{0xFF0000, 0xFF00, 0xFF})
                                                       : F.Masks;
                V = (GetRValue(C) ? M[0] : 0) | (GetGValue(C) ? M[1] : 0) | (GetBValue(C) ? M[2] : 0);
            }
            D.Put(X, Y, V);
        }
    return D;
}

const std::vector<TFormat> Formats = {
    {"Mono", 1, BI_RGB, {}},
    {"Nibble", 4, BI_RGB, {}},
    {"Byte", 8, BI_RGB, {}},
    {"Rgb555", 16, BI_RGB, {}},
    {"Rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
    {"Bgr", 24, BI_RGB, {}},
    {"Bgrx", 32, BI_RGB, {}},
    {"Xbgr", 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}},
};

TEST(StretchDIBits, EveryFormatOntoEveryFormat) {
    for (const TFormat& From : Formats) {
        TDib Dib = PureDib(From, 7, 3);
        for (const TFormat& To : Formats) {
            if (To.BitCount == 1 || From.BitCount == 1) continue;  // two colours can't hold the pattern
            for (int Scale : {1, 2}) {
                TTarget T(7 * Scale + 1, 3 * Scale, To.BitCount, To.Compression, To.Masks,
                          To.BitCount <= 8 ? PurePalette : std::vector<COLORREF>{});
                DrawDib(T.DC, 1, 0, 7 * Scale, 3 * Scale, 0, 0, 7, 3, Dib);
                ExpectImage(
                    T, [&](int X, int Y) { return X == 0 ? RGB(0, 0, 0) : Pure((X - 1) / Scale, Y / Scale); },
                    std::string(From.Name) + " to " + To.Name + " x" + std::to_string(Scale));
            }
        }
    }
}

// Negative extents on either side of StretchBlt, 1:1 on a 4x3 source, the
// destination partly outside the target in some cases. A negative extent
// covers the pixels from its origin back, the origin included.
struct TMirrorCase {
    const char* Name;
    int X, Y, W, H, XSrc, YSrc, SW, SH;
    // Where destination pixel (x, y) comes from, or (-1, -1) for none.
    int (*SourceX)(int X);
    int (*SourceY)(int Y);
};

TEST(StretchBlt, NegativeExtentsIncludeTheOrigin) {
    const TMirrorCase Cases[] = {
        {"dest width", 3, 0, -4, 3, 0, 0, 4, 3, [](int X) { return X <= 3 ? 3 - X : -1; }, [](int Y) { return Y; }},
        {"dest height", 0, 2, 4, -3, 0, 0, 4, 3, [](int X) { return X < 4 ? X : -1; }, [](int Y) { return 2 - Y; }},
        {"source width", 0, 0, 4, 3, 3, 0, -4, 3, [](int X) { return X < 4 ? 3 - X : -1; }, [](int Y) { return Y; }},
        {"source height", 0, 0, 4, 3, 0, 2, 4, -3, [](int X) { return X < 4 ? X : -1; }, [](int Y) { return 2 - Y; }},
        {"both sides", 3, 2, -4, -3, 3, 2, -4, -3, [](int X) { return X < 4 ? X : -1; }, [](int Y) { return Y; }},
        {"partly left", 1, 0, -4, 3, 0, 0, 4, 3, [](int X) { return X <= 1 ? 3 - (X + 2) : -1; },
         [](int Y) { return Y; }},
        {"partly above", 0, 1, 4, -3, 0, 0, 4, 3, [](int X) { return X < 4 ? X : -1; },
         [](int Y) { return Y <= 1 ? 2 - (Y + 1) : -1; }},
    };
    TDib Dib = MakeDib24(4, 3, Pattern);
    TTarget Src(4, 3);
    DrawDib(Src.DC, 0, 0, 4, 3, 0, 0, 4, 3, Dib);
    for (const TMirrorCase& C : Cases) {
        TTarget Dst(5, 3, 32);
        Dst.Fill(Sentinel);
        EXPECT_TRUE(StretchBlt(Dst.DC, C.X, C.Y, C.W, C.H, Src.DC, C.XSrc, C.YSrc, C.SW, C.SH, SRCCOPY)) << C.Name;
        ExpectImage(
            Dst,
            [&](int X, int Y) {
                int SX = C.SourceX(X), SY = C.SourceY(Y);
                return SX >= 0 && SY >= 0 ? Pattern(SX, SY) : Sentinel;
            },
            C.Name);
    }
    // StretchDIBits places a mirrored destination the same way, partly outside too.
    TTarget T(5, 3, 32);
    T.Fill(Sentinel);
    DrawDib(T.DC, 1, 2, -4, -3, 0, 0, 4, 3, Dib);
    ExpectImage(T, [](int X, int Y) { return X <= 1 ? Pattern(3 - (X + 2), 2 - Y) : Sentinel; }, "StretchDIBits");
}

TEST(StretchBltMode, IsDcStateWithBlackOnWhiteFirst) {
    TTarget T(1, 1);
    EXPECT_EQ(GetStretchBltMode(T.DC), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(T.DC, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SaveDC(T.DC), 1);
    EXPECT_EQ(SetStretchBltMode(T.DC, HALFTONE), COLORONCOLOR);
    EXPECT_EQ(GetStretchBltMode(T.DC), HALFTONE);
    EXPECT_TRUE(RestoreDC(T.DC, -1));
    EXPECT_EQ(GetStretchBltMode(T.DC), COLORONCOLOR);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetStretchBltMode(T.DC, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetStretchBltMode(T.DC), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(0x7FFF1234, COLORONCOLOR), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Shrinking a 4x2 image to 2x1 (each destination pixel takes a 2x2 block) and
// to 2x2 (only the columns merge), in each mode; enlarging is the same in all.
TEST(StretchBltMode, ShrinkingMergesAsTheModeSays) {
    const COLORREF Source[2][4] = {{RGB(0xF0, 0x0F, 0x33), RGB(0x3C, 0xFF, 0x01), RGB(0x80, 0x80, 0x80), RGB(1, 2, 4)},
                                   {RGB(0xFF, 0x0E, 0x31), RGB(0xCC, 0xF0, 0x10), RGB(0x40, 0x40, 0x40), RGB(8, 16, 32)}};
    auto Merge = [](std::initializer_list<COLORREF> AColors, bool AAnd) {
        COLORREF M = AAnd ? 0xFFFFFF : 0;
        for (COLORREF C : AColors) M = AAnd ? (M & C) : (M | C);
        return M;
    };
    TTarget Src(4, 2, 32);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 4; ++X) SetPixel(Src.DC, X, Y, Source[Y][X]);
    TDib Dib = MakeDib24(4, 2, [&](int X, int Y) { return Source[Y][X]; });
    for (int Mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
        const bool Merges = Mode == BLACKONWHITE || Mode == WHITEONBLACK, And = Mode == BLACKONWHITE;
        for (bool Dibits : {false, true}) {
            const std::string What = "mode " + std::to_string(Mode) + (Dibits ? " StretchDIBits" : " StretchBlt");
            TTarget Dst(2, 3, 32);
            Dst.Fill(Sentinel);
            SetStretchBltMode(Dst.DC, Mode);
            if (Dibits) {
                DrawDib(Dst.DC, 0, 0, 2, 1, 0, 0, 4, 2, Dib);
                DrawDib(Dst.DC, 0, 1, 2, 2, 0, 0, 4, 2, Dib);
            } else {
                StretchBlt(Dst.DC, 0, 0, 2, 1, Src.DC, 0, 0, 4, 2, SRCCOPY);
                StretchBlt(Dst.DC, 0, 1, 2, 2, Src.DC, 0, 0, 4, 2, SRCCOPY);
            }
            for (int X = 0; X < 2; ++X) {
                const COLORREF A = Source[0][2 * X], B = Source[0][2 * X + 1], C = Source[1][2 * X],
                               D = Source[1][2 * X + 1];
                // Centre sampling takes the second of each pair of columns and rows.
                // Onto one row StretchBlt merges all the rows but the last, as Win32 does; StretchDIBits all.
                EXPECT_EQ(Dst.At(X, 0), Merges ? (Dibits ? Merge({A, B, C, D}, And) : Merge({A, B}, And)) : D)
                    << What << " 2x1, x " << X;
                EXPECT_EQ(Dst.At(X, 1), Merges ? Merge({A, B}, And) : B) << What << " 2x2, x " << X;
                EXPECT_EQ(Dst.At(X, 2), Merges ? Merge({C, D}, And) : D) << What << " 2x2, x " << X;
            }
            TTarget Big(8, 4, 32);
            SetStretchBltMode(Big.DC, Mode);
            StretchBlt(Big.DC, 0, 0, 8, 4, Src.DC, 0, 0, 4, 2, SRCCOPY);
            ExpectImage(Big, [&](int X, int Y) { return Source[Y / 2][X / 2]; }, What + " enlarged");
        }
    }
}

// ---- Win32's own answers ------------------------------------------------------
//
// Cases whose answers come from Win32's conformance tests, on top-down 32-bit
// sections read as raw words (index y * width + x), the destination zeroed first.

struct TPixelAt {
    int Index;
    uint32_t Value;
};

// The source of the StretchBlt cases: a 16x16 section whose first two rows start with these words.
struct TStretchBltCase {
    const char* Name;
    int Mode;
    std::vector<uint32_t> Row0, Row1;
    int X, Y, W, H, XSrc, YSrc, SW, SH;
    std::vector<TPixelAt> Expected;  // every other pixel stays 0
};

constexpr uint32_t S0 = 0x0000FF00, S1 = 0x0000F0F0, S2 = 0x0000CCCC, S3 = 0x0000AAAA;

TEST(StretchBlt, AsWin32Answers) {
    const std::vector<uint32_t> FaceRow0{0xCAFED00D, 0xFEEDFACE}, FaceRow1{0xFEDCBA98, 0x76543210};
    const std::vector<uint32_t> Merge0{S0, S1, S2, S3};
    const TStretchBltCase Cases[] = {
        // One destination pixel wide or high: only the first source pixels (rows) but the last are merged.
        {"2x2 to 1x1", BLACKONWHITE, FaceRow0, FaceRow1, 0, 0, 1, 1, 0, 0, 2, 2, {{0, 0xCAFED00D}}},
        {"2 to 1", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 1, 1, 0, 0, 2, 1, {{0, S0}}},
        {"3 to 1", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 1, 1, 0, 0, 3, 1, {{0, S0 & S1}}},
        {"4 to 1", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 1, 1, 0, 0, 4, 1, {{0, S0 & S1 & S2}}},
        {"4 to 1 ORed", WHITEONBLACK, Merge0, FaceRow1, 0, 0, 1, 1, 0, 0, 4, 1, {{0, S0 | S1 | S2}}},
        {"2 rows to 1", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 1, 1, 0, 0, 1, 2, {{0, S0}}},
        // ... but all of a mirrored source, and all of them onto two pixels.
        {"-2 to 1", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 1, 1, 2, 0, -2, 1, {{0, S1 & S2}}},
        {"4 to 2", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 2, 1, 0, 0, 4, 1, {{0, S0 & S1}, {1, S2 & S3}}},
        // Mirroring.
        {"source mirrored",
         BLACKONWHITE,
         FaceRow0,
         FaceRow1,
         0, 0, 2, 2, 1, 1, -2, -2,
         {{0, 0x76543210}, {1, 0xFEDCBA98}, {16, 0xFEEDFACE}, {17, 0xCAFED00D}}},
        {"destination mirrored",
         BLACKONWHITE,
         FaceRow0,
         FaceRow1,
         1, 1, -2, -2, 0, 0, 2, 2,
         {{0, 0x76543210}, {1, 0xFEDCBA98}, {16, 0xFEEDFACE}, {17, 0xCAFED00D}}},
        {"moved", BLACKONWHITE, FaceRow0, FaceRow1, 1, 1, 2, 2, 0, 0, 2, 2,
         {{17, 0xCAFED00D}, {18, 0xFEEDFACE}, {33, 0xFEDCBA98}, {34, 0x76543210}}},
        // A mirrored destination partly outside the device: cut at the device's edge.
        {"destination partly outside", BLACKONWHITE, Merge0, FaceRow1, 2, 2, -8, -8, 0, 0, 8, 8,
         {{17, 0x76543210}, {18, 0xFEDCBA98}, {32, S2}, {33, S1}, {34, S0}}},
        // A mirrored source partly outside its bitmap: the source is cut first and
        // the destination loses as much from the same end of its rectangle.
        {"source partly before the bitmap", BLACKONWHITE, Merge0, FaceRow1, 0, 0, 8, 8, 2, 2, -8, -8,
         {{102, 0x76543210}, {103, 0xFEDCBA98}, {117, S2}, {118, S1}, {119, S0}}},
        {"source partly past the bitmap", BLACKONWHITE, Merge0, FaceRow1, 8, 8, -18, -18, 0, 0, 18, 18,
         {{85, 0x76543210}, {86, 0xFEDCBA98}, {99, S3}, {100, S2}, {101, S1}, {102, S0}}},
    };
    TTarget Src(16, -16, 32), Dst(16, -16, 32);
    uint32_t* SrcWords = static_cast<uint32_t*>(Src.Bits);
    uint32_t* DstWords = static_cast<uint32_t*>(Dst.Bits);
    for (const TStretchBltCase& C : Cases) {
        std::fill(SrcWords, SrcWords + 256, 0u);
        std::copy(C.Row0.begin(), C.Row0.end(), SrcWords);
        std::copy(C.Row1.begin(), C.Row1.end(), SrcWords + 16);
        std::fill(DstWords, DstWords + 256, 0u);
        SetStretchBltMode(Dst.DC, C.Mode);
        EXPECT_TRUE(StretchBlt(Dst.DC, C.X, C.Y, C.W, C.H, Src.DC, C.XSrc, C.YSrc, C.SW, C.SH, SRCCOPY)) << C.Name;
        std::vector<uint32_t> Want(256, 0);
        for (const TPixelAt& P : C.Expected) Want[size_t(P.Index)] = P.Value;
        for (int I = 0; I < 256; ++I)
            EXPECT_EQ(DstWords[I], Want[size_t(I)]) << C.Name << ": pixel " << I % 16 << "," << I / 16;
    }
}

struct TStretchDIBitsCase {
    const char* Name;
    int X, Y, W, H, XSrc, YSrc, SW, SH;
    std::array<uint32_t, 4> Expected;
    int Result;  // -1: not checked
};

// From a 2x2 top-down DIB onto a 2x2 top-down section.
TEST(StretchDIBits, AsWin32Answers) {
    const TStretchDIBitsCase Cases[] = {
        {"whole", 0, 0, 2, 2, 0, 0, 2, 2, {0xCAFED00D, 0xFEEDFACE, 0xFEDCBA98, 0x76543210}, 2},
        // Not stretching, a top-down DIB's rows count from the top ...
        {"1x1 unstretched", 0, 0, 1, 1, 0, 0, 1, 1, {0xCAFED00D, 0, 0, 0}, -1},
        // ... stretching, from the bottom.
        {"1x1 enlarged", 0, 0, 2, 2, 0, 0, 1, 1, {0xFEDCBA98, 0xFEDCBA98, 0xFEDCBA98, 0xFEDCBA98}, 2},
        {"2x2 to 1x1, all ANDed", 0, 0, 1, 1, 0, 0, 2, 2, {0x42441000, 0, 0, 0}, 2},
        // A negative source extent reaches back from its origin, the origin left
        // out: from (1,1) it leaves the DIB, and nothing is drawn.
        {"mirrored source outside", 0, 0, 2, 2, 1, 1, -2, -2, {0, 0, 0, 0}, 0},
        {"both mirrored, source outside", 1, 1, -2, -2, 1, 1, -2, -2, {0, 0, 0, 0}, 0},
        // Inside the DIB it mirrors, rows counted from the bottom since the extents
        // differ (the rule the two cases above bound; Win32's tests show no such case).
        {"mirrored source", 0, 0, 2, 2, 2, 2, -2, -2, {0x76543210, 0xFEDCBA98, 0xFEEDFACE, 0xCAFED00D}, 2},
        {"mirrored source columns", 0, 0, 2, 2, 2, 0, -2, 2, {0xFEEDFACE, 0xCAFED00D, 0x76543210, 0xFEDCBA98}, 2},
        {"moved", 1, 1, 2, 2, 0, 0, 2, 2, {0, 0, 0, 0xCAFED00D}, 2},
        {"off the target", 2, 2, 4, 4, 0, 0, 2, 2, {0, 0, 0, 0}, 2},
        {"before the target", -4, -4, 4, 4, 0, 0, 4, 4, {0, 0, 0, 0}, 2},
        // A mirrored destination with a source partly past the DIB: the source is
        // cut first and the destination loses as much from the same end.
        {"mirrored destination, source partly outside", 1, 1, -2, -2, 1, 1, 2, 2, {0, 0, 0xFEEDFACE, 0}, 2},
    };
    TDib Dib = MakeDib(2, -2, 32);
    const uint32_t Words[4] = {0xCAFED00D, 0xFEEDFACE, 0xFEDCBA98, 0x76543210};
    std::memcpy(Dib.Bits.data(), Words, sizeof(Words));
    TTarget Dst(2, -2, 32);
    uint32_t* DstWords = static_cast<uint32_t*>(Dst.Bits);
    for (const TStretchDIBitsCase& C : Cases) {
        std::fill(DstWords, DstWords + 4, 0u);
        const int Result = DrawDib(Dst.DC, C.X, C.Y, C.W, C.H, C.XSrc, C.YSrc, C.SW, C.SH, Dib);
        if (C.Result >= 0) {
            EXPECT_EQ(Result, C.Result) << C.Name;
        }
        for (int I = 0; I < 4; ++I) EXPECT_EQ(DstWords[I], C.Expected[size_t(I)]) << C.Name << ": word " << I;
    }
    // A bottom-up destination shows the DIB upright as well.
    TTarget Up(2, 2, 32);
    DrawDib(Up.DC, 0, 0, 2, 2, 0, 0, 2, 2, Dib);
    const uint32_t* UpWords = static_cast<const uint32_t*>(Up.Bits);
    EXPECT_EQ(std::vector<uint32_t>(UpWords, UpWords + 4),
              (std::vector<uint32_t>{0xFEDCBA98, 0x76543210, 0xCAFED00D, 0xFEEDFACE}));
}

TEST(BitBlt, CopiesBetweenDCsAndWithinOne) {
    TDib Dib = MakeDib24(6, 4, Pattern);
    TTarget Src(6, 4), Dst(8, 6, 32);
    DrawDib(Src.DC, 0, 0, 6, 4, 0, 0, 6, 4, Dib);
    Dst.Fill(Sentinel);
    EXPECT_TRUE(BitBlt(Dst.DC, 1, 1, 4, 3, Src.DC, 2, 1, SRCCOPY));
    ExpectImage(
        Dst,
        [](int X, int Y) {
            return X >= 1 && X < 5 && Y >= 1 && Y < 4 ? Pattern(X - 1 + 2, Y - 1 + 1) : Sentinel;
        },
        "BitBlt");

    // Scrolling within one bitmap: source and destination overlap.
    EXPECT_TRUE(BitBlt(Src.DC, 1, 1, 5, 3, Src.DC, 0, 0, SRCCOPY));
    ExpectImage(Src, [](int X, int Y) { return X >= 1 && Y >= 1 ? Pattern(X - 1, Y - 1) : Pattern(X, Y); },
                "overlap down-right");
    DrawDib(Src.DC, 0, 0, 6, 4, 0, 0, 6, 4, Dib);
    EXPECT_TRUE(BitBlt(Src.DC, 0, 0, 5, 3, Src.DC, 1, 1, SRCCOPY));
    ExpectImage(Src, [](int X, int Y) { return X < 5 && Y < 3 ? Pattern(X + 1, Y + 1) : Pattern(X, Y); },
                "overlap up-left");

    // Stretched and mirrored.
    DrawDib(Src.DC, 0, 0, 6, 4, 0, 0, 6, 4, Dib);
    Dst.Fill(Sentinel);
    EXPECT_TRUE(StretchBlt(Dst.DC, 0, 0, 8, 6, Src.DC, 4, 0, -4, 3, SRCCOPY));  // source columns 1..4
    ExpectImage(Dst, [](int X, int Y) { return Pattern(4 - X / 2, Y / 2); }, "StretchBlt mirrored");

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(BitBlt(Dst.DC, 0, 0, 1, 1, Src.DC, 0, 0, 0x00EE0086)) << "only SRCCOPY";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HDC Empty = CreateCompatibleDC(0);
    EXPECT_FALSE(BitBlt(Dst.DC, 0, 0, 1, 1, Empty, 0, 0, SRCCOPY)) << "the source has nothing selected";
    DeleteDC(Empty);
}

}  // namespace
