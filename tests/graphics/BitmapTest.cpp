// TBitmap: copies, sizes, pixel formats, the streamed "Data" property,
// resources, and the DIB queries.
#include <gtest/gtest.h>

#include <cstring>

#include "BmpBuilder.h"

using namespace Graphics;
using namespace BmpTest;

namespace {

// Compression 0 (BI_RGB) needs no masks, so they stay zero. DIBTest uses the name as its test name
// suffix, so it may hold only letters, digits and underscores.
constexpr TLayout L8{"8bit", 8, 0, {}};
constexpr TLayout L24{"24bit", 24, 0, {}};

// A 24-bit bitmap whose pixel (x, y) is 0x00 yy xx (distinct per pixel).
void MakeGradient(TBitmap& ABitmap, int AWidth, int AHeight) {
    ABitmap.SetSize(AWidth, AHeight);
    // Red is the low byte of a TColor, so X goes into red, Y into green, and blue is fixed at
    // 0x40. Pixel (2, 1) becomes 0x400102. The colours stay distinct only while both sides are at
    // most 256.
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X) ABitmap.Canvas()->SetPixels(X, Y, TColor(0x400000 | (Y << 8) | X));
}

// Must stay the same formula as in MakeGradient, because tests compare pixels drawn there with the
// values computed here.
TColor GradientAt(int X, int Y) { return TColor(0x400000 | (Y << 8) | X); }

TEST(Bitmap, NewBitmapIsEmpty) {
    TBitmap Bitmap;
    EXPECT_TRUE(Bitmap.Empty());
    // An empty bitmap has no platform object at all; its handle is 0 until both sides are
    // non-zero.
    EXPECT_EQ(Bitmap.Handle(), 0u);
    EXPECT_EQ(Bitmap.Width(), 0);
    EXPECT_EQ(Bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(Bitmap.Palette(), 0u);
    EXPECT_EQ(Bitmap.ClassName(), "TBitmap");
    EXPECT_EQ(TBitmap::StaticClass()->Name, "TBitmap");
    EXPECT_FALSE(TBitmap::StaticClass()->Create);
}

// One call grows the width from 4 to 6 and cuts the height from 3 to 2, so both the white fill and
// the clipping of old rows are covered.
TEST(Bitmap, ResizeKeepsTopLeftPixelsAndFillsNewAreaWhite) {
    TBitmap Bitmap;
    MakeGradient(Bitmap, 4, 3);
    TCanvas* Canvas = Bitmap.Canvas();
    const Windows::HBITMAP Before = Bitmap.Handle();

    Bitmap.SetSize(6, 2);
    EXPECT_NE(Bitmap.Handle(), Before);
    // The canvas object outlives the change of section, which is why the pointer taken before the
    // resize can be used for the checks below.
    EXPECT_EQ(Bitmap.Canvas(), Canvas);
    for (int Y = 0; Y < 2; ++Y) {
        for (int X = 0; X < 4; ++X) EXPECT_EQ(Canvas->Pixels(X, Y), GradientAt(X, Y)) << X << "," << Y;
        for (int X = 4; X < 6; ++X) EXPECT_EQ(Canvas->Pixels(X, Y), clWhite) << X << "," << Y;
    }
    // The canvas draws on the new section.
    Canvas->SetPixels(5, 1, clRed);
    EXPECT_EQ(Canvas->Pixels(5, 1), clRed);
}

// At one bit per pixel, old columns 0 to 4 share their first byte with new columns 5 to 7. A fill
// or copy that worked on whole bytes would damage one or the other.
TEST(Bitmap, ResizeOfSubBytePixelsKeepsTheirBits) {
    TBitmap Bitmap;
    LoadBytes(Bitmap, BuildBmp(5, 2, Pattern(5, 2, {clBlack, clWhite}), {"1bit", 1, 0, {}}, false));
    Bitmap.SetSize(11, 3);
    EXPECT_EQ(Bitmap.PixelFormat(), pf1bit);
    const std::vector<TColor> Old = Pattern(5, 2, {clBlack, clWhite});
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 11; ++X) {
            // Old is laid out with the former width, so its row step is 5 and not 11.
            const TColor Expected = (X < 5 && Y < 2) ? Old[Y * 5 + X] : clWhite;
            EXPECT_EQ(Bitmap.Canvas()->Pixels(X, Y), Expected) << X << "," << Y;
        }
}

TEST(Bitmap, ZeroSideEmptiesButKeepsTheOtherSide) {
    TBitmap Bitmap;
    // Asks for the canvas while there is nothing to draw on, so the later sizes have to work with
    // a canvas that already exists.
    Bitmap.Canvas();
    // The height is still 0, so the bitmap stays empty, but the width of 5 is remembered and the
    // next call makes a 5 x 4 bitmap.
    Bitmap.SetWidth(5);
    EXPECT_TRUE(Bitmap.Empty());
    Bitmap.SetHeight(4);
    EXPECT_FALSE(Bitmap.Empty());
    EXPECT_NE(Bitmap.Handle(), 0u);
    Bitmap.SetSize(0, 4);
    EXPECT_TRUE(Bitmap.Empty());
    EXPECT_EQ(Bitmap.Handle(), 0u);
    EXPECT_EQ(Bitmap.Height(), 4);
    // Drawing on an empty bitmap's canvas is harmless.
    Bitmap.Canvas()->SetPixels(0, 0, clRed);
    // Reading a pixel that does not exist gives CLR_INVALID rather than an exception.
    EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), Windows::CLR_INVALID);
}

TEST(Bitmap, AssignCopiesIndependently) {
    TBitmap Source;
    LoadBytes(Source, BuildBmp(5, 3, Pattern(5, 3, SixteenColors()), L8, false));
    TBitmap Copy;
    Copy.Assign(&Source);

    EXPECT_NE(Copy.Handle(), Source.Handle());
    EXPECT_EQ(Copy.Width(), 5);
    EXPECT_EQ(Copy.PixelFormat(), pf8bit);
    // Comparing the saved files covers size, depth, colour table and pixels in one step.
    EXPECT_EQ(SaveBytes(Copy), SaveBytes(Source));

    const TColor Before = Copy.Canvas()->Pixels(0, 0);
    // The new colour must differ from the old one, or a shared pixel buffer would go unnoticed.
    // Pattern starts with black, so white is written here.
    Source.Canvas()->SetPixels(0, 0, clWhite == Before ? clBlack : clWhite);
    Source.SetSize(2, 2);
    EXPECT_EQ(Copy.Canvas()->Pixels(0, 0), Before);
    EXPECT_EQ(Copy.Width(), 5);

    // Assigning null resets the format as well as the size: pf8bit goes back to pfDevice.
    Copy.Assign(nullptr);
    EXPECT_TRUE(Copy.Empty());
    EXPECT_EQ(Copy.Handle(), 0u);
    EXPECT_EQ(Copy.Width(), 0);
    EXPECT_EQ(Copy.PixelFormat(), pfDevice);
}

TEST(Bitmap, AssignFromAnotherClassRaises) {
    TBitmap Bitmap;
    TBrush Brush;
    // A brush holds nothing a bitmap can take over, so the assignment must raise instead of
    // leaving the target silently unchanged.
    EXPECT_THROW(Bitmap.Assign(&Brush), SysUtils::EConvertError);
}

TEST(Bitmap, OnChangeFiresForSizeAndCanvasDrawing) {
    TBitmap Bitmap;
    int Changes = 0;
    // Changes is captured by reference, so the checks below see the running count. The sender must
    // be the bitmap even when the change starts in its canvas.
    Bitmap.SetOnChange([&](System::TObject* Sender) {
        EXPECT_EQ(Sender, &Bitmap);
        ++Changes;
    });
    Bitmap.SetSize(2, 2);
    // Width and height change together in SetSize, so there is one notification and not one for
    // each side.
    EXPECT_EQ(Changes, 1);
    Bitmap.Canvas()->SetPixels(0, 0, clRed);
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(Bitmap.Modified());
}

TEST(Bitmap, PixelFormatConversionKeepsColours) {
    TBitmap Bitmap;
    Bitmap.SetSize(3, 1);
    Bitmap.Canvas()->SetPixels(0, 0, clRed);
    Bitmap.Canvas()->SetPixels(1, 0, clNavy);
    Bitmap.Canvas()->SetPixels(2, 0, clBlack);

    Bitmap.SetPixelFormat(pf24bit);  // the same storage as pfDevice: only the label changes
    EXPECT_EQ(Bitmap.PixelFormat(), pf24bit);

    // Pixels of pf15bit take two bytes like those of pf16bit, so BitCount is 16 for both and only
    // PixelFormat tells them apart.
    const struct {
        TPixelFormat Format;
        int BitCount;
    } Steps[] = {{pf8bit, 8}, {pf4bit, 4}, {pf32bit, 32}, {pf16bit, 16}, {pf15bit, 16}};
    // Each step converts the result of the step before, so any loss adds up along the chain and
    // the order of the table matters.
    for (const auto& Step : Steps) {
        Bitmap.SetPixelFormat(Step.Format);
        EXPECT_EQ(Bitmap.PixelFormat(), Step.Format);
        EXPECT_EQ(Bitmap.Format().BitCount, Step.BitCount);
        // The mask drops the low four bits of each channel, since 5-bit channels cannot hold every
        // value. Navy's blue 0x80 becomes 16 of 31, which may widen back to 0x84; masked, both are
        // 0x80.
        EXPECT_EQ(Bitmap.Canvas()->Pixels(1, 0) & 0xF0F0F0, clNavy & 0xF0F0F0) << Step.BitCount;
        EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0) & 0xF0F0F0, clRed & 0xF0F0F0) << Step.BitCount;
    }
    Bitmap.SetPixelFormat(pf1bit);
    // Two colours cannot hold red, navy and black, so only black is still expected to be exact.
    EXPECT_EQ(Bitmap.Canvas()->Pixels(2, 0), clBlack);
    EXPECT_THROW(Bitmap.SetPixelFormat(pfCustom), EInvalidGraphicOperation);

    TBitmap Empty;
    // A format set while the bitmap is empty is kept and used once SetSize creates the pixels. The
    // new area must be white in a palette format too.
    Empty.SetPixelFormat(pf8bit);
    Empty.SetSize(2, 2);
    EXPECT_EQ(Empty.Format().BitCount, 8);
    EXPECT_EQ(Empty.Canvas()->Pixels(1, 1), clWhite);
}

TEST(Bitmap, PaletteOnlyForPaletteFormats) {
    TBitmap Bitmap;
    LoadBytes(Bitmap, BuildBmp(5, 3, Pattern(5, 3, SixteenColors()), L8, false));
    const Windows::HPALETTE Palette = Bitmap.Palette();
    EXPECT_NE(Palette, 0u);
    EXPECT_EQ(Windows::GetObjectType(Palette), Windows::OBJ_PAL);
    // A second call gives the same handle, so the palette is kept by the bitmap and not made anew
    // for each caller.
    EXPECT_EQ(Bitmap.Palette(), Palette);
    Bitmap.SetPixelFormat(pf24bit);
    // At 24 bits the pixels hold their colours directly, so the palette goes away with the
    // conversion.
    EXPECT_EQ(Bitmap.Palette(), 0u);
}

TEST(Bitmap, ScanLineCountsFromTheTop) {
    TBitmap Bitmap;
    MakeGradient(Bitmap, 3, 2);
    const uint8_t* Top = static_cast<const uint8_t*>(Bitmap.ScanLine(0));
    // Pixels are stored as blue, green, red, three bytes each, so pixel (2, 0) starts at byte 6:
    // blue 0x40 is there and red 2 is at byte 8.
    EXPECT_EQ(Top[3 * 2 + 0], 0x40);  // blue of (2, 0)
    EXPECT_EQ(Top[3 * 2 + 2], 2);     // red
    const uint8_t* Bottom = static_cast<const uint8_t*>(Bitmap.ScanLine(1));
    EXPECT_EQ(Bottom[1], 1);  // green of (0, 1)
    // The height is 2, so only rows 0 and 1 exist; the first row past the end and a negative row
    // both raise.
    EXPECT_THROW(Bitmap.ScanLine(2), SysUtils::ERangeError);
    EXPECT_THROW(Bitmap.ScanLine(-1), SysUtils::ERangeError);
}

// ---------------------------------------------------------------------------
// The "Data" property
// ---------------------------------------------------------------------------

TEST(BitmapData, IsSizePrefixedFileAndStreamsThroughThePropertyTable) {
    const Classes::TPropInfo* Prop = TBitmap::StaticClass()->FindProperty("Data");
    // Stops the test here, because the lines below go through the pointer.
    ASSERT_NE(Prop, nullptr);
    EXPECT_EQ(Prop->Kind, Classes::pkBinary);
    ASSERT_EQ(TBitmap::StaticClass()->AllProperties().size(), 1u);

    TBitmap Bitmap;
    ASSERT_TRUE(Prop->Stored);
    // Stored decides whether the property is written at all: false for an empty bitmap, true once
    // there are pixels.
    EXPECT_FALSE(Prop->Stored(&Bitmap));
    // An empty bitmap gives just the size prefix, with the value 0 and no file after it.
    EXPECT_EQ(Bitmap.Data(), std::vector<uint8_t>(4, 0));

    MakeGradient(Bitmap, 3, 2);
    EXPECT_TRUE(Prop->Stored(&Bitmap));
    const std::vector<uint8_t> Data = Prop->GetBin(&Bitmap);
    const std::vector<uint8_t> File = SaveBytes(Bitmap);
    ASSERT_EQ(Data.size(), File.size() + 4);
    // The prefix is little-endian and counts the file only, not its own four bytes. For 3 x 2
    // pixels at 24 bits it is 54 + 2 * 12 = 78.
    EXPECT_EQ(Data[0] | Data[1] << 8 | Data[2] << 16 | Data[3] << 24, int(File.size()));
    EXPECT_TRUE(std::equal(File.begin(), File.end(), Data.begin() + 4));

    TBitmap Read;
    Prop->SetBin(&Read, Data);
    EXPECT_EQ(Read.Width(), 3);
    EXPECT_EQ(Read.Canvas()->Pixels(2, 1), GradientAt(2, 1));

    // Read already holds a picture here, so a zero size has to clear it and not merely be skipped.
    Prop->SetBin(&Read, std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(Read.Empty());
}

TEST(BitmapData, SizeLargerThanTheBytesRaises) {
    TBitmap Bitmap;
    MakeGradient(Bitmap, 3, 2);
    std::vector<uint8_t> Data = Bitmap.Data();
    // The prefix still says 78 while only 77 bytes follow it.
    Data.pop_back();
    TBitmap Read;
    try {
        Read.SetData(Data);
        // FAIL also leaves the test, so the handler below runs only for a real exception.
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& E) {
        EXPECT_NE(E.Message().find("truncated"), std::string::npos) << E.Message();
    }
    // Two bytes are too few even for the size prefix.
    EXPECT_THROW(Read.SetData({1, 2}), EInvalidGraphic);
}

// ---------------------------------------------------------------------------
// Resources (tests/graphics/resources, made by make_test_bitmaps.py)
// ---------------------------------------------------------------------------

TEST(BitmapResource, FoundByAnyCaseOfItsName) {
    for (const char* Name : {"TestGlyph", "TESTGLYPH", "testglyph"}) {
        TBitmap Bitmap;
        Bitmap.LoadFromResourceName(HInstance, Name);
        // ASSERT stops the test on a wrong size, before the loop compares pixels outside the
        // picture.
        ASSERT_EQ(Bitmap.Width(), 6) << Name;
        ASSERT_EQ(Bitmap.Height(), 4);
        EXPECT_EQ(Bitmap.PixelFormat(), pf24bit);
        // Pixel (x, y) is RGB(40 x, 60 y, 200).
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 6; ++X)
                EXPECT_EQ(Bitmap.Canvas()->Pixels(X, Y), Windows::RGB(uint8_t(40 * X), uint8_t(60 * Y), 200));
    }
}

TEST(BitmapResource, PaletteResourceWithShortColourTable) {
    // 8 bits per pixel with a 3-entry table, so the rows start right after those 3 entries.
    TBitmap Bitmap;
    // A reader that assumed 256 entries would look for the rows 253 * 4 = 1012 bytes too far on.
    Bitmap.LoadFromResourceName(HInstance, "Pal8Tile");
    ASSERT_EQ(Bitmap.Width(), 3);
    EXPECT_EQ(Bitmap.PixelFormat(), pf8bit);
    // Indexed as [Y][X] with the top row first. The two rows differ, so a picture read upside down
    // would fail.
    const TColor Expected[2][3] = {{clRed, clLime, clBlue}, {clBlue, clRed, clLime}};
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X) EXPECT_EQ(Bitmap.Canvas()->Pixels(X, Y), Expected[Y][X]) << X << "," << Y;
}

TEST(BitmapResource, MissingNameRaisesEResNotFound) {
    TBitmap Bitmap;
    try {
        Bitmap.LoadFromResourceName(HInstance, "NoSuchGlyph");
        FAIL() << "no exception";
    } catch (const Classes::EResNotFound& E) {
        // The message repeats the name exactly as the caller spelled it.
        EXPECT_EQ(E.Message(), "Resource NoSuchGlyph not found");
        EXPECT_EQ(E.ClassName(), "EResNotFound");
    }
    EXPECT_TRUE(Bitmap.Empty());
}

// ---------------------------------------------------------------------------
// GetDIBSizes / GetDIB
// ---------------------------------------------------------------------------

struct TDIBCase {
    TLayout Layout;
    // Expected size of the header plus what follows it, which is the colour table for 8 bits and
    // nothing for 24.
    Windows::DWORD InfoSize;
};

// Empty on purpose: it only passes a TDIBCase to the test body through GetParam.
class DIBTest : public testing::TestWithParam<TDIBCase> {};

TEST_P(DIBTest, HeaderAndRowsInTheBitmapsOwnFormat) {
    const TLayout& L = GetParam().Layout;
    const std::vector<uint8_t> File = BuildBmp(5, 3, Pattern(5, 3, SixteenColors()), L, false);
    TBitmap Bitmap;
    LoadBytes(Bitmap, File);

    Windows::DWORD InfoSize = 0, ImageSize = 0;
    GetDIBSizes(Bitmap.Handle(), InfoSize, ImageSize);
    // Rows are padded to four bytes: 5 pixels take 8 bytes at 8 bits and 16 bytes at 24 bits, so
    // the three rows take 24 and 48.
    const Windows::DWORD Stride = ((5 * L.BitCount + 31) / 32) * 4;
    EXPECT_EQ(InfoSize, GetParam().InfoSize);
    EXPECT_EQ(ImageSize, Stride * 3);

    // The 0xCD fill makes bytes that GetDIB leaves unwritten show up as differences, where zeros
    // could pass for valid data.
    std::vector<uint8_t> Info(InfoSize, 0xCD), Bits(ImageSize, 0xCD);
    ASSERT_TRUE(GetDIB(Bitmap.Handle(), Bitmap.Palette(), Info.data(), Bits.data()));
    Windows::BITMAPINFOHEADER Header;
    // Copies the header out because a byte vector promises no BITMAPINFOHEADER to read in place.
    std::memcpy(&Header, Info.data(), sizeof(Header));
    EXPECT_EQ(Header.biSize, 40u);
    EXPECT_EQ(Header.biWidth, 5);
    EXPECT_EQ(Header.biHeight, 3);
    EXPECT_EQ(Header.biBitCount, L.BitCount);
    EXPECT_EQ(Header.biCompression, Windows::BI_RGB);

    // The file was written bottom-up in the same layout: its rows are the same bytes.
    const size_t OffBits = File[10] | File[11] << 8;
    EXPECT_EQ(std::vector<uint8_t>(File.begin() + OffBits, File.end()), Bits);
    // The picture has 15 distinct colours, so the file's table takes 60 bytes and OffBits is 114.
    // Only those 60 bytes of the 1024-byte table are compared.
    if (L.BitCount == 8) {
        // The file's colours lead the colour table.
        EXPECT_EQ(std::vector<uint8_t>(File.begin() + 54, File.begin() + OffBits),
                  std::vector<uint8_t>(Info.begin() + 40, Info.begin() + 40 + (OffBits - 54)));
    }
}

// The 8-bit case expects a full table of 256 entries, though the file it loads has only 15.
INSTANTIATE_TEST_SUITE_P(Depths, DIBTest,
                         testing::Values(TDIBCase{L8, 40 + 256 * 4}, TDIBCase{L24, 40}),
                         [](const testing::TestParamInfo<TDIBCase>& AInfo) {
                             return std::string(AInfo.param.Layout.Name);
                         });

TEST(DIB, BitFieldsBitmapReportsItsMasks) {
    TBitmap Bitmap;
    Bitmap.SetSize(2, 2);
    Bitmap.SetPixelFormat(pf16bit);
    Windows::DWORD InfoSize = 0, ImageSize = 0;
    GetDIBSizes(Bitmap.Handle(), InfoSize, ImageSize);
    // The three colour masks, four bytes each, follow the 40-byte header.
    EXPECT_EQ(InfoSize, 40u + 12u);
    // Two pixels of 16 bits fill exactly four bytes, so the two rows take 8 with no padding.
    EXPECT_EQ(ImageSize, 8u);
    std::vector<uint8_t> Info(InfoSize), Bits(ImageSize);
    ASSERT_TRUE(GetDIB(Bitmap.Handle(), 0, Info.data(), Bits.data()));
    uint32_t Masks[3];
    std::memcpy(Masks, Info.data() + 40, sizeof(Masks));
    // Red, green and blue take 5, 6 and 5 bits from the top down, which is what separates pf16bit
    // from the 5-5-5 layout.
    EXPECT_EQ(Masks[0], 0xF800u);
    EXPECT_EQ(Masks[1], 0x07E0u);
    EXPECT_EQ(Masks[2], 0x001Fu);
}

TEST(DIB, InvalidHandle) {
    Windows::DWORD InfoSize = 0, ImageSize = 0;
    // The two calls report a bad handle differently: GetDIBSizes raises, while GetDIB returns
    // false.
    EXPECT_THROW(GetDIBSizes(0, InfoSize, ImageSize), EInvalidGraphic);
    uint8_t Info[64], Bits[64];
    EXPECT_FALSE(GetDIB(0, 0, Info, Bits));
}

}  // namespace

// ---------------------------------------------------------------------------
// A bitmap owned by a component streams as `Glyph.Data = {...}`.
// ---------------------------------------------------------------------------

namespace {

// A small component with one object property and one colour property, used to send both through
// the text form of a component and back.
class TGlyphHolder : public Classes::TComponent {
    TOVREN_CLASS(TGlyphHolder, Classes::TComponent)
public:
    explicit TGlyphHolder(Classes::TComponent* AOwner) : TComponent(AOwner) {}
    // The holder keeps ownership; callers may change the bitmap but must not delete it.
    TBitmap* Glyph() const { return FGlyph.get(); }
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue) { FColor = AValue; }

private:
    // Made together with the holder, so Glyph() has an object for the reader to fill from the
    // start.
    std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
    TColor FColor = clBlack;
};

TOVREN_IMPLEMENT_CLASS(TGlyphHolder, [](Classes::TPropertyTable<TGlyphHolder>& P) {
    // Only a getter is given: reading fills the bitmap that is already there and does not replace
    // it.
    P.Object("Glyph", &TGlyphHolder::Glyph);
    ColorProperty(P, "Color", &TGlyphHolder::Color, &TGlyphHolder::SetColor);
})

TEST(ColorProperty, WrittenByNameWhereItHasOneAndReadInEveryForm) {
    struct Case {
        TColor Value;
        const char* Written;
    };
    // Values with a colour name are written by name, the others as unsigned decimals: 0x123456 is
    // 1193046, and 0xFF000040 is 4278190144 although its top bit is set.
    for (const Case& C : {Case{clBlack, "Color = clBlack"}, Case{clBtnFace, "Color = clBtnFace"},
                          Case{0x123456, "Color = 1193046"}, Case{0xFF000040, "Color = 4278190144"}}) {
        TGlyphHolder Holder(nullptr);
        Holder.SetColor(C.Value);
        const std::string Text = Classes::WriteComponentText(&Holder);
        EXPECT_NE(Text.find(C.Written), std::string::npos) << Text;
        TGlyphHolder Read(nullptr);
        // White is none of the values tested, so a property that was skipped on reading would
        // show.
        Read.SetColor(clWhite);
        Classes::ReadComponentText(Text, &Read);
        EXPECT_EQ(Read.Color(), C.Value) << Text;
    }
    // Signed numbers, as older writers store system colours.
    TGlyphHolder Read(nullptr);
    // As a 32-bit pattern, -16777201 is 0xFF00000F, the same value as clBtnFace.
    Classes::ReadComponentText("object Holder1: TGlyphHolder\n  Color = -16777201\nend\n", &Read);
    EXPECT_EQ(Read.Color(), clBtnFace);
    EXPECT_THROW(Classes::ReadComponentText("object Holder1: TGlyphHolder\n  Color = clPlaid\nend\n", &Read),
                 Classes::EReadError);
}

TEST(BitmapData, GlyphDataThroughAFormFile) {
    TGlyphHolder Holder(nullptr);
    Holder.SetName("Holder1");
    // An empty glyph is left out of the text, because Stored is false for it.
    EXPECT_EQ(Classes::WriteComponentText(&Holder).find("Glyph.Data"), std::string::npos);

    MakeGradient(*Holder.Glyph(), 3, 2);
    const std::string Text = Classes::WriteComponentText(&Holder);
    // 4-byte size 0x4E (78 bytes of file: 54 + 2 rows of 12), then "BM".
    EXPECT_NE(Text.find("Glyph.Data = {"), std::string::npos) << Text;
    // The prefix is little-endian, so its low byte 4E comes first.
    EXPECT_NE(Text.find("4E000000424D"), std::string::npos) << Text;

    TGlyphHolder Read(nullptr);
    Classes::ReadComponentText(Text, &Read);
    ASSERT_EQ(Read.Glyph()->Width(), 3);
    EXPECT_EQ(SaveBytes(*Read.Glyph()), SaveBytes(*Holder.Glyph()));
}

}  // namespace
