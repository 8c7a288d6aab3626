// Creating bitmap sections, and what GetObjectA reports about them and other objects.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "GdiHelpers.h"

namespace {

using namespace Windows;
using namespace GdiTest;

// Checks CreateDIBSection against good and bad headers, and reads the results back through
// GetObjectA, the pixel pointer and GetPixel. A table of cases drives one parameterised test,
// where an expected stride of 0 selects the failure checks and any other value the checks of a
// live section. The separate tests cover what the table cannot express: odd header sizes, where
// the colour table sits and who owns it, and brushes, pens and palettes. Where an error code is
// checked, the last error is first reset, so that a code left by an earlier call cannot satisfy
// the check.
struct TSectionCase {
    const char* Name;
    int Width, Height, BitCount;
    DWORD Compression;
    std::vector<DWORD> Masks;
    int Colors;
    // Bytes per row, rounded up to a multiple of 4: 33 one-bit pixels need 5 bytes and take 8, 5
    // pixels of 24 bits need 15 and take 16.
    size_t Stride;  // expected; 0: creation must fail
};

class DibSectionCreation : public ::testing::TestWithParam<TSectionCase> {};

TEST_P(DibSectionCreation, MatchesTheHeader) {
    const TSectionCase& C = GetParam();
    // No colour count in the header means a full table of 2^bits entries.
    size_t Entries = C.Colors ? size_t(C.Colors) : C.BitCount >= 1 && C.BitCount <= 8 ? size_t(1) << C.BitCount : 0;
    TDib D = MakeDib(C.Width, C.Height, C.BitCount, C.Compression, C.Masks,
                     std::vector<COLORREF>(Entries, RGB(1, 2, 3)), 0);
    // Set after MakeDib, so the header carries the case's own count, 0 included, even though the
    // table was filled with all entries.
    D.Header()->bmiHeader.biClrUsed = DWORD(C.Colors);
    // A non-null start value, so the null check in the failure branch proves that the call itself
    // cleared the pointer.
    void* Bits = reinterpret_cast<void*>(1);
    SetLastError(ERROR_SUCCESS);
    HBITMAP B = CreateDIBSection(0, D.Header(), DIB_RGB_COLORS, &Bits, 0, 0);
    if (C.Stride == 0) {
        EXPECT_EQ(B, 0u);
        EXPECT_EQ(Bits, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        return;
    }
    ASSERT_NE(B, 0u) << "error " << GetLastError();
    ASSERT_NE(Bits, nullptr);
    // INT_MIN has no positive counterpart, but the case that uses it expects failure and has
    // already returned.
    const int Rows = C.Height < 0 ? -C.Height : C.Height;
    const size_t Size = C.Stride * size_t(Rows);
    const uint8_t* P = static_cast<const uint8_t*>(Bits);
    // Counting over the full size also reads every byte of the section, so a block allocated too
    // small may show up here.
    EXPECT_EQ(std::count(P, P + Size, 0), std::ptrdiff_t(Size)) << "pixel memory starts zeroed";

    DIBSECTION S{};
    ASSERT_EQ(GetObjectA(B, sizeof(S), &S), int(sizeof(DIBSECTION)));
    EXPECT_EQ(S.dsBm.bmWidth, C.Width);
    EXPECT_EQ(S.dsBm.bmHeight, Rows);
    EXPECT_EQ(S.dsBm.bmWidthBytes, LONG(C.Stride));
    EXPECT_EQ(S.dsBm.bmBitsPixel, C.BitCount);
    EXPECT_EQ(S.dsBm.bmPlanes, 1);
    EXPECT_EQ(S.dsBm.bmBits, Bits);
    EXPECT_EQ(S.dsBmih.biHeight, Rows) << "positive whatever the row order";
    EXPECT_EQ(S.dsBmih.biSizeImage, DWORD(Size));
    // 16-bit sections always report their masks, the default 5-5-5 ones too; other BI_RGB ones none.
    std::vector<DWORD> Masks = C.Compression == BI_BITFIELDS ? C.Masks
                               : C.BitCount == 16            ? std::vector<DWORD>{0x7C00, 0x3E0, 0x1F}
                                                             : std::vector<DWORD>{0, 0, 0};
    // Rgb555 goes in as BI_RGB and comes back as BI_BITFIELDS, while the 32-bit Bgrx stays BI_RGB
    // with zero masks.
    EXPECT_EQ(S.dsBmih.biCompression, C.BitCount == 16 ? DWORD(BI_BITFIELDS) : C.Compression);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(S.dsBitfields[I], Masks[size_t(I)]) << "mask " << I;
    EXPECT_EQ(GetObjectA(B, 0, nullptr), int(sizeof(BITMAP))) << "a size query answers a BITMAP's";

    BITMAP Bm{};
    EXPECT_EQ(GetObjectA(B, sizeof(Bm), &Bm), int(sizeof(BITMAP))) << "a BITMAP-sized buffer gets a BITMAP";
    EXPECT_EQ(Bm.bmBits, Bits);
    EXPECT_EQ(GetObjectType(B), OBJ_BITMAP);
    EXPECT_TRUE(DeleteObject(B));
    EXPECT_EQ(GetObjectType(B), 0u);
}

// At 24 bits a row takes 300,000 bytes, and 100,000 rows make 30,000,000,000, far more than a
// DWORD image size can hold.
const DWORD Big = 100000;

// Each rejected mask set breaks one rule: 0xF800 and 0x0FE0 share bit 11, 0xFF0F00 has a gap at
// bits 12 to 15, and 0x1F0000 lies above a 16-bit pixel. The case names become test names, so they
// must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, DibSectionCreation,
    ::testing::Values(
        TSectionCase{"Mono1x1", 1, 1, 1, BI_RGB, {}, 2, 4}, TSectionCase{"Mono33", 33, 2, 1, BI_RGB, {}, 0, 8},
        TSectionCase{"Nibble3", 3, 3, 4, BI_RGB, {}, 16, 4}, TSectionCase{"Nibble9", 9, 1, 4, BI_RGB, {}, 5, 8},
        TSectionCase{"Byte5", 5, 5, 8, BI_RGB, {}, 0, 8}, TSectionCase{"Byte4TopDown", 4, -2, 8, BI_RGB, {}, 3, 4},
        TSectionCase{"Rgb555", 3, 2, 16, BI_RGB, {}, 0, 8},
        TSectionCase{"Rgb565", 3, 2, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, 8},
        TSectionCase{"Bgr5", 5, 3, 24, BI_RGB, {}, 0, 16}, TSectionCase{"Bgr4TopDown", 4, -3, 24, BI_RGB, {}, 0, 12},
        TSectionCase{"Bgrx", 3, 3, 32, BI_RGB, {}, 0, 12},
        TSectionCase{"Rgbx", 3, 3, 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 0, 12},
        TSectionCase{"Wide", 4096, 1, 24, BI_RGB, {}, 0, 12288},
        // Rejected headers.
        TSectionCase{"WidthZero", 0, 4, 24, BI_RGB, {}, 0, 0}, TSectionCase{"HeightZero", 4, 0, 24, BI_RGB, {}, 0, 0},
        TSectionCase{"WidthNegative", -4, 4, 24, BI_RGB, {}, 0, 0},
        TSectionCase{"TwoBits", 4, 4, 2, BI_RGB, {}, 0, 0}, TSectionCase{"ZeroBits", 4, 4, 0, BI_RGB, {}, 0, 0},
        TSectionCase{"Rle8", 4, 4, 8, BI_RLE8, {}, 0, 0},
        TSectionCase{"BitfieldsOn24", 4, 4, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 0, 0},
        TSectionCase{"MaskZero", 4, 4, 16, BI_BITFIELDS, {0xF800, 0, 0x1F}, 0, 0},
        TSectionCase{"MasksOverlap", 4, 4, 16, BI_BITFIELDS, {0xF800, 0x0FE0, 0x1F}, 0, 0},
        TSectionCase{"MaskHoles", 4, 4, 32, BI_BITFIELDS, {0xFF0F00, 0xF0, 0xF}, 0, 0},
        TSectionCase{"MaskOutside16", 4, 4, 16, BI_BITFIELDS, {0x1F0000, 0x7E0, 0x1F}, 0, 0},
        TSectionCase{"Huge", int(Big), int(Big), 24, BI_RGB, {}, 0, 0},
        TSectionCase{"HugeWidth", INT_MAX, 1, 32, BI_RGB, {}, 0, 0},
        TSectionCase{"MostNegativeHeight", 4, INT_MIN, 24, BI_RGB, {}, 0, 0}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// One header is spoiled a field at a time. The plane count returns to 1 and the size to 40 before
// the next field is tried, so each failure has a single cause.
TEST(DibSection, OtherUnusableHeaders) {
    TDib D = MakeDib(4, 4, 24);
    void* Bits;
    auto Fails = [&](const char* AWhat, UINT AUsage = DIB_RGB_COLORS) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateDIBSection(0, D.Header(), AUsage, &Bits, 0, 0), 0u) << AWhat;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << AWhat;
    };
    D.Header()->bmiHeader.biPlanes = 2;
    Fails("two planes");
    D.Header()->bmiHeader.biPlanes = 1;
    D.Header()->bmiHeader.biSize = 0;
    Fails("header size 0");
    // One byte short of a BITMAPINFOHEADER; 13 below is one byte more than the 12-byte core
    // header.
    D.Header()->bmiHeader.biSize = 39;
    Fails("header size 39");
    D.Header()->bmiHeader.biSize = 13;
    Fails("header size 13");
    D.Header()->bmiHeader.biSize = 40;
    Fails("usage out of range", 7);
    // DIB_PAL_COLORS is a valid usage, unlike 7, but its table holds indices into a device
    // context's palette, and no context is passed.
    TDib Paletted = MakeDib(4, 4, 8, BI_RGB, {}, {0, 0xFFFFFF});
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateDIBSection(0, Paletted.Header(), DIB_PAL_COLORS, &Bits, 0, 0), 0u) << "no palette to index";
    EXPECT_EQ(CreateDIBSection(0, nullptr, DIB_RGB_COLORS, &Bits, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Any header of 40 bytes or more is a BITMAPINFOHEADER with something after
// it; the colour table follows the whole header.
TEST(DibSection, LongerHeadersPutTheColourTableAfterThemselves) {
    for (DWORD Size : {40u, 41u, 44u, 45u, 108u, 124u, 125u}) {
        // Exactly the header and two table entries. With size 44, a table wrongly read at byte 40
        // would start with zeros and give the wrong colours.
        std::vector<uint8_t> Info(Size + 2 * 4, 0);
        BITMAPINFOHEADER H{};
        H.biSize = Size;
        H.biWidth = 2;
        H.biHeight = 1;
        H.biPlanes = 1;
        H.biBitCount = 8;
        H.biClrUsed = 2;
        std::memcpy(Info.data(), &H, sizeof(H));
        // RGBQUAD stores blue first, so entry 0 is RGB(0x10, 0x20, 0x30).
        const RGBQUAD Table[2] = {{0x30, 0x20, 0x10, 0}, {0x60, 0x50, 0x40, 0}};
        std::memcpy(Info.data() + Size, Table, sizeof(Table));
        auto* Header = reinterpret_cast<const BITMAPINFO*>(Info.data());
        void* Bits = nullptr;
        HBITMAP Section = CreateDIBSection(0, Header, DIB_RGB_COLORS, &Bits, 0, 0);
        EXPECT_NE(Section, 0u) << "header size " << Size;
        DeleteObject(Section);
        // Two pixel indices and two bytes of padding. Index 1 comes first, so the left pixel must
        // show the second entry.
        const uint8_t Row[4] = {1, 0, 0, 0};
        TTarget T(2, 1);
        EXPECT_EQ(StretchDIBits(T.DC, 0, 0, 2, 1, 0, 0, 2, 1, Row, Header, DIB_RGB_COLORS, SRCCOPY), 1)
            << "header size " << Size;
        EXPECT_EQ(T.At(0, 0), RGB(0x40, 0x50, 0x60)) << "header size " << Size;
        EXPECT_EQ(T.At(1, 0), RGB(0x10, 0x20, 0x30)) << "header size " << Size;
    }
}

TEST(DibSection, KeepsItsOwnColourTable) {
    TDib D = MakeDib(2, 2, 8, BI_RGB, {}, {RGB(10, 20, 30), RGB(40, 50, 60)});
    void* Bits;
    HBITMAP B = CreateDIBSection(0, D.Header(), DIB_RGB_COLORS, &Bits, 0, 0);
    ASSERT_NE(B, 0u);
    // Only the table after the 40 header bytes is overwritten; a section still reading it would
    // return RGB(0xEE, 0xEE, 0xEE) below.
    std::fill(D.Info.begin() + 40, D.Info.end(), 0xEE);  // the caller reuses its buffer
    static_cast<uint8_t*>(Bits)[0] = 1;
    HDC DC = CreateCompatibleDC(0);
    HGDIOBJ Old = SelectObject(DC, B);
    EXPECT_EQ(GetPixel(DC, 0, 1), RGB(40, 50, 60)) << "row 0 in memory is the bottom row";
    EXPECT_EQ(GetPixel(DC, 0, 0), RGB(10, 20, 30));
    // The bitmap must leave the device context before it is deleted, since a selected bitmap
    // cannot be.
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(B);
}

// The header gives width, height, planes and bit count as 16-bit values: 3, 2, 1 and 1. Entry 1 is
// stored blue first.
TEST(DibSection, CoreHeaderIsRead) {
    // The 12-byte header of old bitmap files, with a three-byte colour table.
    uint8_t Info[12 + 2 * 3] = {12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0x30, 0x20, 0x10};
    void* Bits;
    HBITMAP B = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(Info), DIB_RGB_COLORS, &Bits, 0, 0);
    ASSERT_NE(B, 0u);
    static_cast<uint8_t*>(Bits)[0] = 0x80;  // bottom row, first pixel: entry 1
    HDC DC = CreateCompatibleDC(0);
    HGDIOBJ Old = SelectObject(DC, B);
    EXPECT_EQ(GetPixel(DC, 0, 1), RGB(0x10, 0x20, 0x30));
    // One-bit pixels run from the high bit down, so 0x80 marks only the first and this one reads
    // entry 0.
    EXPECT_EQ(GetPixel(DC, 1, 1), RGB(0, 0, 0));
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(B);
}

TEST(GdiObjects, BrushesPensPalettesAndStockObjects) {
    HBRUSH Brush = CreateSolidBrush(RGB(1, 2, 3));
    LOGBRUSH LB{};
    EXPECT_EQ(GetObjectA(Brush, sizeof(LB), &LB), int(sizeof(LB)));
    EXPECT_EQ(LB.lbStyle, BS_SOLID);
    EXPECT_EQ(LB.lbColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(Brush), OBJ_BRUSH);

    HPEN Pen = CreatePen(PS_SOLID, 3, RGB(4, 5, 6));
    LOGPEN LP{};
    EXPECT_EQ(GetObjectA(Pen, sizeof(LP), &LP), int(sizeof(LP)));
    EXPECT_EQ(LP.lopnWidth.x, 3);
    EXPECT_EQ(LP.lopnColor, RGB(4, 5, 6));
    EXPECT_EQ(GetObjectType(Pen), OBJ_PEN);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetObjectA(Pen, 2, &LP), 0) << "buffer too small";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreatePen(99, 1, 0), 0u);

    // LOGPALETTE declares room for one entry; the two in More follow it directly in memory and
    // complete the count of 3.
    struct {
        LOGPALETTE Head;
        PALETTEENTRY More[2];
    } Log{{0x300, 3, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}, {7, 8, 9, 0}}};
    HPALETTE Pal = CreatePalette(&Log.Head);
    ASSERT_NE(Pal, 0u);
    WORD Count = 0;
    // A palette answers with its entry count as a WORD, so two bytes are enough here, though too
    // few for the pen above.
    EXPECT_EQ(GetObjectA(Pal, sizeof(Count), &Count), 2);
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(GetObjectType(Pal), OBJ_PAL);
    EXPECT_EQ(CreatePalette(nullptr), 0u);

    for (HGDIOBJ H : {HGDIOBJ(Brush), HGDIOBJ(Pen), HGDIOBJ(Pal)}) {
        EXPECT_TRUE(DeleteObject(H));
        // Nothing is created between the two deletes, so the handle value cannot have passed to a
        // new object.
        EXPECT_FALSE(DeleteObject(H)) << "twice";
        EXPECT_EQ(GetObjectType(H), 0u);
    }

    // Stock objects survive DeleteObject.
    HGDIOBJ White = GetStockObject(WHITE_BRUSH);
    // The call reports success yet leaves the object usable, so the result alone does not tell
    // that a handle is gone.
    EXPECT_TRUE(DeleteObject(White));
    EXPECT_EQ(GetObjectType(White), OBJ_BRUSH);
    EXPECT_EQ(GetObjectA(GetStockObject(NULL_PEN), sizeof(LP), &LP), int(sizeof(LP)));
    EXPECT_EQ(LP.lopnStyle, UINT(PS_NULL));
    EXPECT_EQ(GetStockObject(12345), 0u);
}

}  // namespace
