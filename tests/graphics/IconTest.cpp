// Icons: reading icon files (images of every depth, masks and alpha, the
// choice among several images, damaged files), LoadIconA from a module's
// resources, and TIcon.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "IcoBuilder.h"
#include "classlib/Graphics.h"
#include "platform/windows.h"

namespace IcoTest {
namespace {

using namespace Windows;

// Builds icon files in memory, has the platform read them, and compares the resulting pixels or
// the error with what the file should give. The file tests go through Create, and through Decode
// where pixels are wanted, which come back as ARGB rows from the top. The resource tests register
// the same kind of bytes under a made-up module and reach them by name, first through LoadIconA
// and then through TIcon. Icon handles are owned by whoever made or released them, so each test
// destroys those it holds.
struct TDecoded {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Argb;
};

// Reads the file from a heap block of exactly its size, so that a read past
// its end is an error under AddressSanitizer.
HICON Create(const std::vector<uint8_t>& AFile) {
    // An empty file still gets a block of one byte, but the size passed on stays 0, so the reader
    // must refuse it by its size. The copy is skipped then, because data() of an empty vector may
    // be null.
    std::unique_ptr<uint8_t[]> Exact(new uint8_t[AFile.size() ? AFile.size() : 1]);
    if (!AFile.empty()) std::memcpy(Exact.get(), AFile.data(), AFile.size());
    return CreateIconFromIcoFile(Exact.get(), AFile.size());
}

TDecoded Decode(const std::vector<uint8_t>& AFile) {
    TDecoded D;
    const HICON Icon = Create(AFile);
    EXPECT_NE(Icon, 0u) << "error " << GetLastError();
    // A failed load returns an empty TDecoded, so the caller's comparisons fail as well instead of
    // working on handle 0.
    if (Icon == 0) return D;
    EXPECT_TRUE(GetIconPixels(Icon, &D.Width, &D.Height, &D.Argb));
    EXPECT_TRUE(DestroyIcon(Icon));
    return D;
}

constexpr uint32_t T = 0;  // fully transparent

// 5 x 3 pixels, 4 bits per pixel, three colours, a mask with three holes: the
// odd width pads every row, and the pixels straddle nibbles.
TImage FourBitImage() {
    TImage I;
    I.Width = 5;
    I.Height = 3;
    I.BitCount = 4;
    // Three colours are fewer than the 16 that 4 bits can index, so the reader has to take the
    // table's length from the header. A row is 5 x 4 = 20 bits, padded to 4 bytes.
    I.Palette = {0x112233, 0xFF0000, 0x0000FF};
    I.Pixels = {0, 1, 2, 1, 0,  //
                2, 2, 0, 1, 1,  //
                1, 0, 0, 0, 2};
    I.Transparent = {true,  false, false, false, true,   //
                     false, false, false, false, false,  //
                     false, true,  false, false, false};
    return I;
}

TEST(IconFile, DecodesAFourBitImageWithItsMask) {
    const TDecoded D = Decode(BuildIco({FourBitImage()}));
    // A, B and C are palette entries 0, 1 and 2 made opaque. The mask's holes at (0, 0), (4, 0)
    // and (1, 2) give T whatever index the pixel has.
    constexpr uint32_t A = 0xFF112233, B = 0xFFFF0000, C = 0xFF0000FF;
    EXPECT_EQ(D.Width, 5);
    EXPECT_EQ(D.Height, 3);
    EXPECT_EQ(D.Argb, (std::vector<uint32_t>{T, B, C, B, T,  //
                                             C, C, A, B, B,  //
                                             B, T, A, A, C}));
}

TEST(IconFile, DecodesEveryBitmapDepthAlike) {
    // Two colours over 9 x 2 pixels (a 1-bit row crosses a byte), some transparent.
    const std::vector<uint32_t> Colors = {0x336699, 0xCC9900};
    const std::vector<uint32_t> Indices = {0, 1, 1, 0, 1, 0, 0, 1, 1,  //
                                           1, 1, 0, 0, 0, 1, 1, 0, 1};
    std::vector<bool> Holes(Indices.size(), false);
    // Pixel 8 is the last of the first row, so its mask bit is the first one of the row's second
    // byte. Pixel 12 is the fourth of the second row.
    Holes[0] = Holes[8] = Holes[12] = true;
    std::vector<uint32_t> Expected;
    for (size_t K = 0; K < Indices.size(); ++K) Expected.push_back(Holes[K] ? T : 0xFF000000 | Colors[Indices[K]]);

    // The same picture is written at each depth, so one expected result serves them all. Up to 8
    // bits the pixels are palette indices; above that they are the colours themselves.
    for (int Depth : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(Depth);
        TImage I;
        I.Width = 9;
        I.Height = 2;
        I.BitCount = Depth;
        I.Transparent = Holes;
        if (Depth <= 8) {
            I.Palette = Colors;
            I.Pixels = Indices;
        } else {
            // 32 bits with every alpha byte 0: an old-style image, the mask applies.
            for (uint32_t K : Indices) I.Pixels.push_back(Colors[K]);
        }
        EXPECT_EQ(Decode(BuildIco({I})).Argb, Expected);
    }
}

TEST(IconFile, ThirtyTwoBitAlphaWinsOverTheMask) {
    TImage I;
    I.Width = 2;
    I.Height = 2;
    I.BitCount = 32;
    I.Pixels = {0x80112233, 0x00FFFFFF, 0xFF010203, 0x01000000};
    I.Transparent = {true, false, true, false};
    // The mask marks pixels 0 and 2 as transparent, yet both keep their alpha of 0x80 and 0xFF.
    // Pixel 1 is opaque in the mask but has alpha 0, and its white is dropped to give plain 0.
    const std::vector<uint32_t> Expected = {0x80112233, T, 0xFF010203, 0x01000000};
    EXPECT_EQ(Decode(BuildIco({I})).Argb, Expected);
    // Such an image may leave its mask out.
    I.WithMask = false;
    EXPECT_EQ(Decode(BuildIco({I})).Argb, Expected);
}

TEST(IconFile, ChoosesTheImageClosestTo32WithTheMostColours) {
    // Makes a square of one colour. Each image below gets a colour of its own, so the first
    // decoded pixel tells which one was chosen.
    auto Solid = [](int ASide, int ADepth, uint32_t AColor) {
        TImage I;
        I.Width = I.Height = ASide;
        I.BitCount = ADepth;
        if (ADepth <= 8) {
            I.Palette = {AColor};
            I.Pixels.assign(size_t(ASide) * ASide, 0);
        } else {
            // At 32 bits the alpha byte is set, so that the image counts as one with alpha; at 24
            // bits there is no such byte.
            I.Pixels.assign(size_t(ASide) * ASide, ADepth == 32 ? 0xFF000000 | AColor : AColor);
        }
        return I;
    };
    // Two images are exactly 32 wide, and the 8-bit one wins over the 4-bit one. The 32-bit images
    // have more colours but lie 16 and 224 away, so size is compared before depth.
    TDecoded D = Decode(BuildIco({Solid(16, 8, 0x000001), Solid(32, 4, 0x000002), Solid(32, 8, 0x000003),
                                  Solid(48, 32, 0x000004), Solid(256, 32, 0x000005)}));
    EXPECT_EQ(D.Width, 32);
    EXPECT_EQ(D.Argb.at(0), 0xFF000003u);
    // As far from 32 either way: the deeper one.
    D = Decode(BuildIco({Solid(16, 8, 0x000001), Solid(48, 24, 0x000004)}));
    EXPECT_EQ(D.Width, 48);
    EXPECT_EQ(D.Argb.at(0), 0xFF000004u);
    // 256 is written as 0 in the directory.
    D = Decode(BuildIco({Solid(256, 24, 0x000005)}));
    EXPECT_EQ(D.Width, 256);
    EXPECT_EQ(D.Height, 256);
}

TEST(IconFile, DamagedFilesMakeNoIcon) {
    const std::vector<uint8_t> Good = BuildIco({FourBitImage()});
    // Entry is 6 and Image is 22, the offset where the only image starts. That image takes 76
    // bytes: 40 of header, 12 of palette, 12 of colour rows and 12 of mask, which makes a file of
    // 98.
    const size_t Entry = EntryAt(0), Image = EntryAt(1);
    using BmpTest::Set16;
    using BmpTest::Set32;
    using TFile = std::vector<uint8_t>;
    // Each case damages a fresh copy of the good file, mostly in a single field, so that one
    // particular check has to refuse it. For example, 16 colours are allowed at 4 bits, but their
    // table would end at 40 + 64 = 104, past the image's 76 bytes.
    const std::vector<std::pair<const char*, std::function<void(TFile&)>>> Cases = {
        {"empty", [](TFile& F) { F.clear(); }},
        {"directory cut short", [](TFile& F) { F.resize(4); }},
        {"entry cut short", [&](TFile& F) { F.resize(Entry + 10); }},
        {"no images", [](TFile& F) { Set16(F, 4, 0); }},
        {"more images than entries", [](TFile& F) { Set16(F, 4, 40); }},
        {"a cursor file", [](TFile& F) { Set16(F, 2, 2); }},
        {"image starts past the end", [&](TFile& F) { Set32(F, Entry + 12, uint32_t(F.size() + 1)); }},
        {"image ends past the end", [&](TFile& F) { Set32(F, Entry + 8, uint32_t(F.size())); }},
        {"offset and size wrap around", [&](TFile& F) {
             // In 32 bits, 0xFFFFFFF0 + 0x20 wraps around to 0x10, which lies inside the file. A
             // bounds check on the wrapped sum would accept this entry.
             Set32(F, Entry + 12, 0xFFFFFFF0u);
             Set32(F, Entry + 8, 0x20);
         }},
        {"image smaller than its header", [&](TFile& F) { Set32(F, Entry + 8, 20); }},
        {"header larger than the image", [&](TFile& F) { Set32(F, Image, 0x10000); }},
        {"header smaller than a bitmap header", [&](TFile& F) { Set32(F, Image, 12); }},
        {"entry wider than the image", [&](TFile& F) { F[Entry] = 6; }},
        {"entry taller than the image", [&](TFile& F) { F[Entry + 1] = 200; }},
        {"height not doubled", [&](TFile& F) { Set32(F, Image + 8, 3); }},
        {"negative width", [&](TFile& F) { Set32(F, Image + 4, 0xFFFFFFFBu); }},
        {"no planes", [&](TFile& F) { Set16(F, Image + 12, 0); }},
        {"16 bits per pixel", [&](TFile& F) { Set16(F, Image + 14, 16); }},
        {"compressed", [&](TFile& F) { Set32(F, Image + 16, 2); }},
        {"more colours than 4 bits hold", [&](TFile& F) { Set32(F, Image + 32, 17); }},
        {"colour table past the image", [&](TFile& F) { Set32(F, Image + 32, 16); }},
        {"mask cut short", [&](TFile& F) {
             F.pop_back();
             // The entry's size is lowered to match the shorter file. Otherwise the image would
             // end past the file and be refused before the mask is looked at.
             Set32(F, Entry + 8, uint32_t(F.size() - Image));
         }},
        {"colour pixels cut short", [&](TFile& F) {
             // Leaves 85 bytes, 63 of them for the image. Header and palette take 52 and the
             // colour rows need 12 more, so the colours are one byte short and the mask is gone.
             F.resize(F.size() - 13);
             Set32(F, Entry + 8, uint32_t(F.size() - Image));
         }},
        {"a PNG image", [&](TFile& F) {
             static const uint8_t Png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
             std::memcpy(&F[Image], Png, sizeof(Png));
         }},
    };
    for (const auto& [Name, Damage] : Cases) {
        SCOPED_TRACE(Name);
        TFile File = Good;
        Damage(File);
        // Cleared before each case, so that an error left by the case before cannot satisfy the
        // check below.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Create(File), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
    // A 32-bit image without alpha needs its mask.
    TImage NoAlpha;
    NoAlpha.Width = NoAlpha.Height = 2;
    NoAlpha.BitCount = 32;
    // These values leave every alpha byte 0, so without a mask nothing says which pixels are
    // transparent.
    NoAlpha.Pixels = {1, 2, 3, 4};
    NoAlpha.WithMask = false;
    EXPECT_EQ(Create(BuildIco({NoAlpha})), 0u);
    EXPECT_EQ(CreateIconFromIcoFile(nullptr, 10), 0u);
}

// ---- resources --------------------------------------------------------------

// Resources registered for a module that is not loaded anywhere (no module
// starts in the first pages of the address space).
class IconResources : public ::testing::Test {
protected:
    static constexpr HINSTANCE Module = 0x3000;

    void SetUp() override {
        FGood = BuildIco({FourBitImage()});
        FDamaged = FGood;
        // Sets the image count to 0: the resource can be found but not decoded.
        BmpTest::Set16(FDamaged, 4, 0);
        // The entries point into FGood and FDamaged, so both vectors must be complete by now and
        // must not be resized while the module is registered.
        FEntries = {
            {"APPICON", RT_GROUP_ICON, FGood.data(), FGood.size()},
            {"BROKEN", RT_GROUP_ICON, FDamaged.data(), FDamaged.size()},
            {"NOTANICON", RT_RCDATA, FGood.data(), FGood.size()},
        };
        RegisterModuleResources(Module, FEntries.data(), FEntries.size());
    }
    // Runs before the fixture's vectors are destroyed, and frees the module number for the next
    // test's SetUp.
    void TearDown() override { UnregisterModuleResources(Module); }

    std::vector<uint8_t> FGood, FDamaged;
    std::vector<TResourceEntry> FEntries;
};

TEST_F(IconResources, LoadIconAReadsTheGroupIconResource) {
    const HICON Icon = LoadIconA(Module, "AppIcon");
    ASSERT_NE(Icon, 0u);
    const HICON Again = LoadIconA(Module, "APPICON");
    EXPECT_NE(Again, Icon) << "each call makes an icon of its own";
    int W = 0, H = 0;
    std::vector<uint32_t> Argb;
    EXPECT_TRUE(GetIconPixels(Icon, &W, &H, &Argb));
    EXPECT_EQ(W, 5);
    EXPECT_EQ(H, 3);
    EXPECT_EQ(Argb.size(), 15u);
    EXPECT_TRUE(DestroyIcon(Icon));
    // Without output pointers the call only tells whether the handle is valid. Here it shows that
    // destroying the first icon left the second one alone.
    EXPECT_TRUE(GetIconPixels(Again, nullptr, nullptr, nullptr));
    EXPECT_TRUE(DestroyIcon(Again));

    // Gone, never made, or another kind of handle.
    for (HICON Bad : {Icon, HICON(0), HICON(0x12345678)}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetIconPixels(Bad, &W, &H, &Argb));
        EXPECT_FALSE(DestroyIcon(Bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }

    SetLastError(ERROR_SUCCESS);
    // The name exists, but as RT_RCDATA. The type is part of the lookup, so this is a missing
    // resource and not a damaged one.
    EXPECT_EQ(LoadIconA(Module, "NotAnIcon"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadIconA(Module, "Broken"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(IconResources, TIconLoadsTakesAndGivesUpItsHandle) {
    Graphics::TIcon Icon;
    int Changes = 0;
    Icon.SetOnChange([&Changes](System::TObject*) { ++Changes; });
    EXPECT_TRUE(Icon.Empty());
    Icon.LoadFromResourceName(Module, "appicon");
    EXPECT_FALSE(Icon.Empty());
    EXPECT_EQ(Icon.Width(), 5);
    EXPECT_EQ(Icon.Height(), 3);
    EXPECT_EQ(Changes, 1);
    const HICON First = Icon.Handle();

    // Written out instead of using EXPECT_THROW because the message is checked too.
    try {
        Icon.LoadFromResourceName(Module, "Missing");
        ADD_FAILURE() << "no exception";
    } catch (const Classes::EResNotFound& E) {
        EXPECT_STREQ(E.what(), "Resource Missing not found");
    }
    EXPECT_THROW(Icon.LoadFromResourceName(Module, "Broken"), Graphics::EInvalidGraphic);
    // A handle that belongs to no icon is refused, and the one already held stays.
    EXPECT_THROW(Icon.SetHandle(0x12345678), Graphics::EInvalidGraphic);
    EXPECT_EQ(Icon.Handle(), First) << "unchanged by what failed";

    // Loading again replaces the handle and destroys the one before.
    Icon.LoadFromResourceName(Module, "AppIcon");
    EXPECT_NE(Icon.Handle(), First);
    EXPECT_FALSE(GetIconPixels(First, nullptr, nullptr, nullptr));
    const HICON Taken = Icon.ReleaseHandle();
    EXPECT_TRUE(Icon.Empty());
    EXPECT_EQ(Icon.Width(), 0);
    // The two successful loads and the release make three notifications; the three failed calls
    // add none.
    EXPECT_EQ(Changes, 3);
    EXPECT_TRUE(DestroyIcon(Taken)) << "the caller owns a released handle";
}

}  // namespace
}  // namespace IcoTest
