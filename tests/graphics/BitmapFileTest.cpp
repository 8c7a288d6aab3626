// Reading and writing bitmap files: every layout in both row orders, exact
// round trips, and files that lie.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <tuple>

#include "BmpBuilder.h"
#include "classlib/BitmapFile.h"

using namespace Graphics;
using namespace BmpTest;

// ---------------------------------------------------------------------------
// The test program's operator new and delete, so that a test can see the
// largest single request made while it runs. Every plain, array, sized and
// nothrow form goes to malloc and free, so that allocation and release always
// agree under AddressSanitizer; the aligned forms keep their own pair.
// ---------------------------------------------------------------------------

namespace {

// Initialised at compile time, so it is ready for allocations made by static constructors before
// main.
std::atomic<size_t> LargestRequest{0};

// Raises the shared maximum if this request is larger, then allocates. It returns null on failure,
// and the throwing and nothrow forms each deal with that in their own way.
void* Allocate(size_t ASize) noexcept {
    size_t Seen = LargestRequest.load(std::memory_order_relaxed);
    // A failed exchange puts the current maximum into Seen, so the loop either tries again or
    // stops because another thread has recorded something at least as large. Relaxed order is
    // enough, since no other data depends on this number.
    while (ASize > Seen && !LargestRequest.compare_exchange_weak(Seen, ASize, std::memory_order_relaxed)) {
    }
    // malloc may return null for zero bytes, which would look like a failure; operator new has to
    // return a real pointer even then.
    return std::malloc(ASize != 0 ? ASize : 1);
}

void* AllocateOrThrow(size_t ASize) {
    if (void* P = Allocate(ASize)) return P;
    throw std::bad_alloc();
}

// The largest single request from its construction on.
class TLargestRequest {
public:
    // The maximum is one value for the whole program, so making a second object restarts the
    // measurement of the first.
    TLargestRequest() { LargestRequest.store(0); }
    size_t Bytes() const { return LargestRequest.load(); }
};

}  // namespace

// The four new forms share one counter, so vectors, strings and arrays are all measured. Memory
// comes from malloc in each of them and must go back through free.
void* operator new(size_t ASize) { return AllocateOrThrow(ASize); }
void* operator new[](size_t ASize) { return AllocateOrThrow(ASize); }
void* operator new(size_t ASize, const std::nothrow_t&) noexcept { return Allocate(ASize); }
void* operator new[](size_t ASize, const std::nothrow_t&) noexcept { return Allocate(ASize); }
void operator delete(void* APointer) noexcept { std::free(APointer); }
void operator delete[](void* APointer) noexcept { std::free(APointer); }
// The size is ignored because free does not need it.
void operator delete(void* APointer, size_t) noexcept { std::free(APointer); }
void operator delete[](void* APointer, size_t) noexcept { std::free(APointer); }
void operator delete(void* APointer, const std::nothrow_t&) noexcept { std::free(APointer); }
void operator delete[](void* APointer, const std::nothrow_t&) noexcept { std::free(APointer); }

namespace {

constexpr TLayout L1{"1bit", 1, 0, {}};
constexpr TLayout L4{"4bit", 4, 0, {}};
constexpr TLayout L8{"8bit", 8, 0, {}};
// Without masks, 16 bits a pixel means five bits a channel, which the cases below expect as
// pf15bit.
constexpr TLayout L555{"16bit555", 16, 0, {}};
// The masks give red five bits, green six and blue five, 16 in all.
constexpr TLayout L565{"16bit565", 16, 3, {0xF800, 0x07E0, 0x001F}};
constexpr TLayout L24{"24bit", 24, 0, {}};
constexpr TLayout L32{"32bit", 32, 0, {}};
// These masks spell out the usual 32-bit order, so the bitmap is still expected to be pf32bit.
constexpr TLayout L32Fields{"32bitFields", 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}};
// The channels sit in the upper three bytes in another order, which no standard format describes;
// hence pfCustom.
constexpr TLayout L32Custom{"32bitCustomMasks", 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}};

// One file to build and the pixel format the bitmap must report after loading it.
struct TDecodeCase {
    TLayout Layout;
    THeader Header;
    bool TopDown;
    TPixelFormat Expected;
};

// gtest needs names that are unique and made of letters, digits and underscores. An Info header
// adds nothing to the name, so L8 with V5 would give "8bitV5BottomUp" and with Info
// "8bitBottomUp".
std::string CaseName(const testing::TestParamInfo<TDecodeCase>& AInfo) {
    const TDecodeCase& C = AInfo.param;
    const char* Header = C.Header == THeader::Core ? "Core" : C.Header == THeader::V5 ? "V5" : "";
    return std::string(C.Layout.Name) + Header + (C.TopDown ? "TopDown" : "BottomUp");
}

// 5 pixels wide, so every layout has row padding and the sub-byte ones a partial last byte.
constexpr int W = 5, H = 3;

std::vector<TColor> PictureFor(const TLayout& L) {
    // One bit can index only two colours; the other layouts draw from sixteen.
    if (L.BitCount == 1) return Pattern(W, H, {0x2040C0, 0xE0A010});
    return Pattern(W, H, SixteenColors());
}

// 16-bit channels hold 5 or 6 bits, so their colours are only near the originals.
void ExpectColor(TColor AActual, TColor AExpected, int ATolerance, int X, int Y) {
    // Compares the three colour bytes one at a time and ignores the top one. The first channel
    // that is too far off reports the pixel and ends the check, so one pixel gives at most one
    // failure.
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const int A = int((AActual >> Shift) & 0xFF), E = int((AExpected >> Shift) & 0xFF);
        if (std::abs(A - E) > ATolerance) {
            ADD_FAILURE() << "pixel (" << X << "," << Y << ") is " << Hex(AActual) << ", expected " << Hex(AExpected);
            return;
        }
    }
}

class DecodeTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTest, PixelsFormatAndExactRoundTrip) {
    const TDecodeCase& C = GetParam();
    const std::vector<TColor> Picture = PictureFor(C.Layout);
    TBitmap Bitmap;
    LoadBytes(Bitmap, BuildBmp(W, H, Picture, C.Layout, C.TopDown, C.Header));

    ASSERT_EQ(Bitmap.Width(), W);
    ASSERT_EQ(Bitmap.Height(), H);
    EXPECT_NE(Bitmap.Handle(), 0u);
    EXPECT_EQ(Bitmap.PixelFormat(), C.Expected);
    // A five-bit channel can tell apart only steps of about 8 in 255, so a colour may come back
    // that far off. The other depths must match exactly.
    const int Tolerance = C.Layout.BitCount == 16 ? 8 : 0;
    // Picture runs from the top row down whichever way the file stores its rows, so both row
    // orders are held to the same expectation.
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) ExpectColor(Bitmap.Canvas()->Pixels(X, Y), Picture[Y * W + X], Tolerance, X, Y);

    // Saving writes the bitmap's own layout; reading that back and saving again gives the same bytes.
    const std::vector<uint8_t> Saved = SaveBytes(Bitmap);
    TBitmap Again;
    // The first file may differ from what saving writes, in header or row order for example. The
    // comparison is therefore between the first save and the second.
    LoadBytes(Again, Saved);
    EXPECT_EQ(Again.PixelFormat(), Bitmap.PixelFormat());
    EXPECT_EQ(Again.Format().BitCount, C.Layout.BitCount);
    // Equal bytes also cover the headers, the colour table and the row padding, which the pixel
    // comparison below cannot see.
    EXPECT_EQ(SaveBytes(Again), Saved);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            ASSERT_EQ(Again.Canvas()->Pixels(X, Y), Bitmap.Canvas()->Pixels(X, Y)) << X << "," << Y;
}

// A core header has no place for masks or a negative height, so it appears only with 8 and 24 bits
// and bottom-up rows. V5 is tried once with masks and once without.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DecodeTest,
    testing::Values(TDecodeCase{L1, THeader::Info, false, pf1bit}, TDecodeCase{L1, THeader::Info, true, pf1bit},
                    TDecodeCase{L4, THeader::Info, false, pf4bit}, TDecodeCase{L4, THeader::Info, true, pf4bit},
                    TDecodeCase{L8, THeader::Info, false, pf8bit}, TDecodeCase{L8, THeader::Info, true, pf8bit},
                    TDecodeCase{L555, THeader::Info, false, pf15bit}, TDecodeCase{L555, THeader::Info, true, pf15bit},
                    TDecodeCase{L565, THeader::Info, false, pf16bit}, TDecodeCase{L565, THeader::Info, true, pf16bit},
                    TDecodeCase{L24, THeader::Info, false, pf24bit}, TDecodeCase{L24, THeader::Info, true, pf24bit},
                    TDecodeCase{L32, THeader::Info, false, pf32bit}, TDecodeCase{L32, THeader::Info, true, pf32bit},
                    TDecodeCase{L32Fields, THeader::Info, false, pf32bit},
                    TDecodeCase{L32Fields, THeader::Info, true, pf32bit},
                    TDecodeCase{L32Custom, THeader::Info, false, pfCustom},
                    TDecodeCase{L8, THeader::Core, false, pf8bit}, TDecodeCase{L24, THeader::Core, false, pf24bit},
                    TDecodeCase{L565, THeader::V5, true, pf16bit}, TDecodeCase{L24, THeader::V5, false, pf24bit}),
    CaseName);

TEST(BitmapFile, SavedFileIsStandard) {
    TBitmap Bitmap;
    // The source is top-down, so the positive height checked below shows that saving chose the row
    // order itself.
    LoadBytes(Bitmap, BuildBmp(W, H, PictureFor(L8), L8, true));
    const std::vector<uint8_t> F = SaveBytes(Bitmap);
    auto U32 = [&](size_t At) {
        // The bytes are little-endian. The highest one is made unsigned before the shift, because
        // as an int a value of 0x80 or more would be shifted into the sign bit.
        return uint32_t(F[At] | F[At + 1] << 8 | F[At + 2] << 16 | uint32_t(F[At + 3]) << 24);
    };
    // Stops here if the headers are incomplete, since the reads below index into them.
    ASSERT_GE(F.size(), 54u);
    EXPECT_EQ(F[0], 'B');
    EXPECT_EQ(F[1], 'M');
    EXPECT_EQ(U32(2), F.size());                // bfSize
    EXPECT_EQ(U32(10), 14u + 40u + 15u * 4u);   // bfOffBits: the picture's 15 colours
    EXPECT_EQ(U32(14), 40u);                    // biSize
    EXPECT_EQ(int32_t(U32(22)), H);             // written bottom-up
    EXPECT_EQ(U32(34), 8u * uint32_t(H));       // biSizeImage: stride 8
    // Two headers of 14 and 40 bytes, 15 colours of four bytes and three rows of eight: 138 bytes
    // with nothing after them.
    EXPECT_EQ(F.size(), 14u + 40u + 60u + 24u);
}

TEST(BitmapFile, EmptyStreamGivesEmptyBitmapAndEmptyBitmapWritesNothing) {
    TBitmap Bitmap;
    // A picture is loaded first, so the empty stream has something to clear.
    LoadBytes(Bitmap, BuildBmp(W, H, PictureFor(L24), L24, false));
    LoadBytes(Bitmap, {});
    EXPECT_TRUE(Bitmap.Empty());
    EXPECT_EQ(Bitmap.Handle(), 0u);
    EXPECT_TRUE(SaveBytes(Bitmap).empty());
}

TEST(BitmapFile, ReadingStopsAtTheEndOfTheBitmap) {
    std::vector<uint8_t> Bytes = BuildBmp(W, H, PictureFor(L24), L24, false);
    const size_t Length = Bytes.size();
    Bytes.insert(Bytes.end(), {1, 2, 3, 4});
    // Made after the insert, which may move the vector's memory and leave an earlier pointer
    // dangling.
    Classes::TCustomMemoryStream Stream(Bytes.data(), int64_t(Bytes.size()));
    TBitmap Bitmap;
    Bitmap.LoadFromStream(&Stream);
    // The position must be just past the bitmap, so that whatever follows it in the same stream
    // can be read next.
    EXPECT_EQ(Stream.Position(), int64_t(Length));
}

TEST(BitmapFile, FileRoundTrip) {
    const std::string Path = testing::TempDir() + "graphics_round_trip.bmp";
    TBitmap Bitmap;
    LoadBytes(Bitmap, BuildBmp(W, H, PictureFor(L4), L4, false));
    Bitmap.SaveToFile(Path);
    TBitmap Again;
    Again.LoadFromFile(Path);
    // Compares what the two bitmaps save, which covers size, colours and pixels at once.
    EXPECT_EQ(SaveBytes(Again), SaveBytes(Bitmap));
    // Reached even when the comparison fails, because EXPECT_EQ does not leave the test.
    std::remove(Path.c_str());
}

// ---------------------------------------------------------------------------
// Malformed files
// ---------------------------------------------------------------------------

struct TMalformedCase {
    const char* Name;
    // Called inside the test, so the bytes are not built while the cases are being registered.
    std::function<std::vector<uint8_t>()> Build;
    const char* Fault;  // part of the message
};

// A sound file for the cases to damage. Each call builds a new one, so no case sees another's
// change.
std::vector<uint8_t> Valid8() { return BuildBmp(W, H, PictureFor(L8), L8, false); }
std::vector<uint8_t> Valid24() { return BuildBmp(W, H, PictureFor(L24), L24, false); }

// Offsets in a file with a 40-byte header.
constexpr size_t OffBitsAt = 10, WidthAt = 18, HeightAt = 22, BitCountAt = 28, CompressionAt = 30,
                 SizeImageAt = 34, ClrUsedAt = 46;

// Takes the file by value and returns it, so calls can be nested to change two fields, as
// HugeSides does with width and height.
std::vector<uint8_t> With32(std::vector<uint8_t> F, size_t At, uint32_t V) {
    Set32(F, At, V);
    return F;
}
std::vector<uint8_t> Cut(std::vector<uint8_t> F, size_t Keep) {
    // Keep is meant to be below the file's length; a larger value would add zero bytes instead of
    // cutting.
    F.resize(Keep);
    return F;
}

class MalformedTest : public testing::TestWithParam<TMalformedCase> {};

TEST_P(MalformedTest, RaisesEInvalidGraphicNamingTheFault) {
    TBitmap Bitmap;
    try {
        LoadBytes(Bitmap, GetParam().Build());
        // Reached only if the load succeeds. An exception of another type is not caught below and
        // fails the test as well.
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(E.ClassName(), "EInvalidGraphic");
        // The first text is common to every malformed file; the second is the case's own, so a
        // file refused for a different reason does not pass.
        EXPECT_NE(E.Message().find("Bitmap image is not valid"), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find(GetParam().Fault), std::string::npos) << E.Message();
    }
    // The bitmap was empty before, and a refused file must not leave a size or pixels behind.
    EXPECT_TRUE(Bitmap.Empty());
}

// Each case starts from a good file and spoils just enough to reach one check. A file cut at 30
// bytes "needs 36 bytes of header" because 4 of the 40 are the size field itself. In 24 bits, 5
// pixels take 15 bytes, padded to 16, and three rows make the 48 in the messages.
// RowsBeyondTheData also zeroes the image size field, so that this field does not contradict the
// new height. MostNegativeHeight has no positive counterpart in 32 bits, so it cannot simply be
// negated.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedTest,
    testing::Values(
        TMalformedCase{"TruncatedFileHeader", [] { return Cut(Valid8(), 10); },
                       "truncated (needs 14 bytes of file header"},
        TMalformedCase{"TruncatedHeader", [] { return Cut(Valid8(), 30); }, "truncated (needs 36 bytes of header"},
        TMalformedCase{"NoSignature",
                       [] {
                           auto F = Valid8();
                           // Only the second letter is wrong, so a check of the first alone would
                           // let the file through.
                           F[1] = 'X';
                           return F;
                       },
                       "'BM'"},
        TMalformedCase{"UnknownHeaderSize", [] { return With32(Valid8(), 14, 20); }, "unknown header size 20"},
        TMalformedCase{"ZeroWidth", [] { return With32(Valid8(), WidthAt, 0); }, "width 0 is not positive"},
        TMalformedCase{"NegativeWidth", [] { return With32(Valid8(), WidthAt, uint32_t(-5)); }, "width -5"},
        TMalformedCase{"ZeroHeight", [] { return With32(Valid8(), HeightAt, 0); }, "height is 0"},
        TMalformedCase{"UnknownBitCount",
                       [] {
                           auto F = Valid8();
                           // The bit count is a 16-bit field; a 32-bit write here would also
                           // overwrite the start of the compression field after it.
                           Set16(F, BitCountAt, 7);
                           return F;
                       },
                       "bit count 7"},
        TMalformedCase{"Rle8", [] { return With32(Valid8(), CompressionAt, 1); }, "RLE compression is not supported"},
        TMalformedCase{"Rle4", [] { return With32(Valid8(), CompressionAt, 2); }, "RLE compression is not supported"},
        TMalformedCase{"Jpeg", [] { return With32(Valid8(), CompressionAt, 4); }, "compression 4 is not supported"},
        TMalformedCase{"BitFieldsAt8Bits", [] { return With32(Valid8(), CompressionAt, 3); },
                       "bit fields need 16 or 32"},
        TMalformedCase{"TooManyColours", [] { return With32(Valid8(), ClrUsedAt, 300); }, "colour count 300"},
        TMalformedCase{"TruncatedColourTable", [] { return Cut(Valid8(), 14 + 40 + 20); }, "bytes of colour table"},
        TMalformedCase{"PixelOffsetInsideHeaders", [] { return With32(Valid8(), OffBitsAt, 40); },
                       "offset 40 lies inside the headers"},
        TMalformedCase{"PixelOffsetBeyondData", [] { return With32(Valid8(), OffBitsAt, 100000); },
                       "offset 100000 lies beyond the end of the file"},
        TMalformedCase{"ImageSizeTooSmall", [] { return With32(Valid24(), SizeImageAt, 4); },
                       "image size field says 4 bytes, the rows need 48"},
        TMalformedCase{"TruncatedPixels", [] { return Cut(Valid24(), 14 + 40 + 30); },
                       "truncated (needs 48 bytes of pixel data, has 30)"},
        TMalformedCase{"RowsBeyondTheData", [] { return With32(With32(Valid24(), HeightAt, 1000), SizeImageAt, 0); },
                       "bytes of pixel data"},
        TMalformedCase{"HugeSides", [] { return With32(With32(Valid24(), WidthAt, 100000), HeightAt, 100000); },
                       "too large"},
        TMalformedCase{"HugeImage", [] { return With32(With32(Valid24(), WidthAt, 60000), HeightAt, 60000); },
                       "too large"},
        TMalformedCase{"WidthOverflow", [] { return With32(Valid24(), WidthAt, 0x7FFFFFFF); }, "too large"},
        TMalformedCase{"MostNegativeHeight", [] { return With32(Valid24(), HeightAt, 0x80000000u); }, "too large"},
        TMalformedCase{"OverlappingMasks",
                       [] {
                           auto F = BuildBmp(W, H, PictureFor(L565), L565, false);
                           // The masks follow the 40-byte header, with red at 54 and green at 58.
                           // 0xFC00 covers bits 10 to 15 and red covers 11 to 15.
                           Set32(F, 14 + 40 + 4, 0xFC00);  // green overlaps red
                           return F;
                       },
                       "colour masks"},
        TMalformedCase{"MaskWiderThanPixel",
                       [] {
                           auto F = BuildBmp(W, H, PictureFor(L565), L565, false);
                           // Red is moved to bits 16 to 20, which a 16-bit pixel does not have.
                           Set32(F, 14 + 40, 0x1F0000);
                           return F;
                       },
                       "colour masks"},
        TMalformedCase{"CoreHeaderWith32Bits",
                       [] {
                           auto F = BuildBmp(W, H, PictureFor(L24), L24, false, THeader::Core);
                           // In a core header the bit count lies 10 bytes in, after the size, two
                           // 16-bit sides and the planes, so BitCountAt does not apply.
                           Set16(F, 14 + 10, 32);
                           return F;
                       },
                       "core header"}),
    [](const testing::TestParamInfo<TMalformedCase>& AInfo) { return std::string(AInfo.param.Name); });

// ---------------------------------------------------------------------------
// Small files that claim huge images: each ends in EInvalidGraphic before the
// reader reserves memory for pixels the file does not hold.
// ---------------------------------------------------------------------------

// The file with its sides changed, and no image size field to contradict them.
std::vector<uint8_t> Claiming(std::vector<uint8_t> F, int32_t AWidth, int32_t AHeight) {
    // These offsets suit the 40-byte header and V5, which begins with the same fields. A core
    // header needs its own, as in CoreHeader24Bit.
    Set32(F, WidthAt, uint32_t(AWidth));
    // A negative height keeps its bits in the cast, so the file then claims top-down rows.
    Set32(F, HeightAt, uint32_t(AHeight));
    Set32(F, SizeImageAt, 0);
    return F;
}

struct THugeCase {
    const char* Name;
    // The file header must be there, because the resource entry skips the first 14 bytes.
    std::function<std::vector<uint8_t>()> Build;  // a whole file
};

// How the bytes reach the reader.
enum class TEntry { Stream, DataProperty, ResourceLayout };

using THugeParam = std::tuple<THugeCase, TEntry>;

// Indexed by the value of TEntry, so the names must stay in the order of the enumerators.
const char* const EntryNames[] = {"Stream", "DataProperty", "ResourceLayout"};

// Names in place of bytes where gtest prints a case.
void PrintTo(const THugeCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
void PrintTo(TEntry AEntry, std::ostream* AOut) { *AOut << EntryNames[int(AEntry)]; }

// Sends the same file through one of three entries and lets the exception pass to the caller. The
// result is thrown away, since none of these files should load.
void ReadThrough(TEntry AEntry, const std::vector<uint8_t>& AFile) {
    switch (AEntry) {
        case TEntry::Stream: {
            TBitmap Bitmap;
            LoadBytes(Bitmap, AFile);
            break;
        }
        case TEntry::DataProperty: {
            // As a form file's Glyph.Data holds it: the file's size, then the file.
            std::vector<uint8_t> Data;
            // The size written is the true length of the file, so only the bitmap's own header
            // makes a false claim.
            Put32(Data, uint32_t(AFile.size()));
            Data.insert(Data.end(), AFile.begin(), AFile.end());
            TBitmap Bitmap;
            Bitmap.SetData(Data);
            break;
        }
        case TEntry::ResourceLayout: {
            // A bitmap resource is the file without its 14-byte file header.
            Classes::TCustomMemoryStream Stream(AFile.data() + 14, int64_t(AFile.size() - 14));
            TDIBFormat Format;
            std::vector<uint8_t> Bits;
            // False because the stream starts at the bitmap header, with no file header in front.
            // The reader then has no pixel offset to go by.
            BitmapFile::Read(&Stream, false, Format, Bits);
            break;
        }
    }
}

std::string HugeCaseName(const testing::TestParamInfo<THugeParam>& AInfo) {
    // Joins the file and the entry, as in "HeaderOnly32BitStream".
    return std::string(std::get<0>(AInfo.param).Name) + EntryNames[int(std::get<1>(AInfo.param))];
}

class HugeClaimTest : public testing::TestWithParam<THugeParam> {};

TEST_P(HugeClaimTest, RaisesEInvalidGraphicWithoutAllocatingTheImage) {
    const auto& [Case, Entry] = GetParam();
    const std::vector<uint8_t> File = Case.Build();
    // Keeps the cases honest: with a file this small, a large request can only come from what its
    // header claims.
    ASSERT_LT(File.size(), 2048u);
    // Measuring starts after the file is built and covers everything up to the last check,
    // including the copy for the data property and the exception's message.
    const TLargestRequest Largest;
    try {
        ReadThrough(Entry, File);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& E) {
        EXPECT_NE(E.Message().find("Bitmap image is not valid"), std::string::npos) << E.Message();
        // The fault named must be the missing pixel data, which shows that the reader compared the
        // claim with what the stream holds.
        EXPECT_NE(E.Message().find("bytes of pixel data"), std::string::npos) << E.Message();
    }
    // A megabyte is far more than any of these files needs, and far less than they claim.
    EXPECT_LT(Largest.Bytes(), size_t(1) << 20);
}

// Five files through three entries give 15 cases. The claims run from 512 MiB for 16384 x 16384 at
// 16 bits, through 768 MiB at 24 bits, to 1 GiB for 32768 x 32768 at 8 bits.
INSTANTIATE_TEST_SUITE_P(
    Claims, HugeClaimTest,
    testing::Combine(
        testing::Values(
            // 16384 x 16384 at 32 bits: 1 GiB of pixels promised by a 54-byte file.
            THugeCase{"HeaderOnly32Bit", [] { return Cut(Claiming(BuildBmp(W, H, PictureFor(L32), L32, false),
                                                                  16384, 16384), 54); }},
            THugeCase{"ColourTableOnly8Bit",
                      [] {
                          auto F = Valid8();
                          // The two low bytes of the pixel offset are enough for a file this
                          // small. Cutting there keeps the headers and the whole colour table but
                          // not one pixel.
                          const size_t OffBits = F[OffBitsAt] | size_t(F[OffBitsAt + 1]) << 8;
                          return Cut(Claiming(F, 32768, 32768), OffBits);
                      }},
            THugeCase{"FewRowsTopDown24Bit", [] { return Claiming(Valid24(), 16384, -16384); }},
            THugeCase{"MasksOnlyV5",
                      [] {
                          auto F = BuildBmp(W, H, PictureFor(L565), L565, true, THeader::V5);
                          // A V5 header is 124 bytes long and holds the masks itself, so nothing
                          // but pixels is cut away.
                          return Cut(Claiming(F, 16384, 16384), 14 + 124);
                      }},
            THugeCase{"CoreHeader24Bit",
                      [] {
                          auto F = BuildBmp(W, H, PictureFor(L24), L24, false, THeader::Core);
                          // Core sides are 16-bit fields at 4 and 6 bytes into the header, and
                          // there is no image size field to clear.
                          Set16(F, 14 + 4, 16384);
                          Set16(F, 14 + 6, 16384);
                          // The core header is 12 bytes long, so the file ends where its pixels
                          // should begin.
                          return Cut(F, 14 + 12);
                      }}),
        testing::Values(TEntry::Stream, TEntry::DataProperty, TEntry::ResourceLayout)),
    HugeCaseName);

TEST(BitmapFile, FailedLoadLeavesTheBitmapAsItWas) {
    TBitmap Bitmap;
    LoadBytes(Bitmap, Valid24());
    const std::vector<uint8_t> Before = SaveBytes(Bitmap);
    // The cut leaves the headers whole and six bytes of the 48 for pixels, so the fault appears
    // only after the new size and format are known.
    EXPECT_THROW(LoadBytes(Bitmap, Cut(Valid24(), 60)), EInvalidGraphic);
    // The old picture must survive, so a load may replace it only once the new file has been read
    // in full.
    EXPECT_EQ(SaveBytes(Bitmap), Before);
}

}  // namespace
