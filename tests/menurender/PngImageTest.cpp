// The PNG helper the picture tests rely on: reading every colour type, writing,
// and comparing with a reference (match, mismatch, missing, update).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PngImage.h"

namespace {

namespace fs = std::filesystem;
using TestPng::TImage;

// Pixels are 0xRRGGBB, row by row. Their number isn't checked against the size, which lets a test
// build a picture with too few.
TImage Picture(int AWidth, int AHeight, std::vector<uint32_t> APixels) {
    TImage I;
    I.Width = AWidth;
    I.Height = AHeight;
    I.Pixels = std::move(APixels);
    return I;
}

// Gives each test an empty folder named after it, so tests don't see each other's files.
class PngImageTest : public testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() /
               ("tovren-png-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that ended before TearDown may have left files here, and a stale picture could
        // make a test pass or fail wrongly.
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        // Pictures of mismatches made on purpose stay out of the build's folder.
        setenv("TOVREN_TEST_OUTPUT_DIR", (FDir / "output").c_str(), 1);
    }
    void TearDown() override {
        // Environment variables last as long as the process. Update mode is cleared here as well
        // as in its test, since a later comparison would otherwise rewrite its reference instead
        // of checking it.
        unsetenv("TOVREN_UPDATE_REFERENCES");
        unsetenv("TOVREN_TEST_OUTPUT_DIR");
        fs::remove_all(FDir);
    }
    fs::path FDir;
};

TEST_F(PngImageTest, WritesAndReadsBackEveryPixel) {
    // The uneven size would expose swapped dimensions, and 0x123456, with three different
    // channels, would expose swapped colours.
    const TImage A = Picture(3, 2, {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF});
    ASSERT_TRUE(TestPng::WritePng((FDir / "a.png").string(), A));
    TImage B;
    ASSERT_TRUE(TestPng::ReadPng((FDir / "a.png").string(), B));
    EXPECT_EQ(B.Width, 3);
    EXPECT_EQ(B.Height, 2);
    EXPECT_EQ(B.Pixels, A.Pixels);

    EXPECT_FALSE(TestPng::WritePng((FDir / "no-such-dir" / "a.png").string(), A));
    EXPECT_FALSE(TestPng::WritePng((FDir / "b.png").string(), Picture(3, 2, {1, 2, 3})));  // too few pixels
    EXPECT_FALSE(TestPng::ReadPng((FDir / "missing.png").string(), B));
}

TEST_F(PngImageTest, ReadsOtherColourTypesAsRgb) {
    TImage P;
    ASSERT_TRUE(TestPng::ReadPng(TOVREN_TEST_DATA_DIR "/palette_2x2.png", P));
    EXPECT_EQ(P.Pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));

    ASSERT_TRUE(TestPng::ReadPng(TOVREN_TEST_DATA_DIR "/gray_alpha_3x1.png", P));
    ASSERT_EQ(P.Pixels.size(), 3u);
    EXPECT_EQ(P.Pixels[0], 0x808080u);
    EXPECT_EQ(P.Pixels[1], 0x000000u);  // transparent: over black
    // The exact blend isn't fixed, only that the pixel stays gray and falls in a middle range.
    // Multiplying by 0x010101 copies the byte into all three channels, as 0x80 becomes 0x808080.
    const uint32_t Half = P.Pixels[2] & 0xFF;
    EXPECT_EQ(P.Pixels[2], Half * 0x010101u);
    EXPECT_GT(Half, 0x40u);
    EXPECT_LT(Half, 0xE0u);
}

TEST_F(PngImageTest, ComparesWithinToleranceAndSavesWhatDiffers) {
    const fs::path Reference = FDir / "menu_case.png";
    const TImage Expected = Picture(2, 1, {0x102030, 0x405060});
    ASSERT_TRUE(TestPng::WritePng(Reference.string(), Expected));

    EXPECT_EQ(TestPng::CompareWithReference(Expected, Reference.string()), "");
    // Only the first pixel's red differs, 0x13 against 0x10. That is 3, so a tolerance of 3 still
    // matches and 2 doesn't: the limit itself is allowed. An empty string means a match.
    const TImage Near = Picture(2, 1, {0x132030, 0x405060});
    EXPECT_EQ(TestPng::CompareWithReference(Near, Reference.string(), 3), "");

    const std::string Why = TestPng::CompareWithReference(Near, Reference.string(), 2);
    EXPECT_NE(Why.find("1 pixels differ"), std::string::npos) << Why;
    EXPECT_NE(Why.find("(0, 0)"), std::string::npos) << Why;
    // The message names where the picture drawn went; that file holds it.
    const fs::path Output = FDir / "output" / "menu_case.png";
    EXPECT_NE(Why.find(Output.string()), std::string::npos) << Why;
    TImage Saved;
    ASSERT_TRUE(TestPng::ReadPng(Output.string(), Saved)) << Why;
    EXPECT_EQ(Saved.Pixels, Near.Pixels);
    // Once the picture matches again, nothing of it is left behind.
    EXPECT_EQ(TestPng::CompareWithReference(Expected, Reference.string()), "");
    // The failed comparison above wrote this file, so its absence now shows that the matching one
    // removed it.
    EXPECT_FALSE(fs::exists(Output));

    EXPECT_NE(TestPng::CompareWithReference(Picture(1, 1, {0x102030}), Reference.string()).find("1 x 1"),
              std::string::npos);
    EXPECT_NE(TestPng::CompareWithReference(Expected, (FDir / "none.png").string()).find("missing"),
              std::string::npos);
}

TEST_F(PngImageTest, UpdateModeWritesTheReference) {
    // Neither "new" nor "folder" exists yet, so writing the reference has to create both.
    const fs::path Reference = FDir / "new" / "folder" / "ref.png";
    const TImage A = Picture(1, 2, {0xABCDEF, 0x010203});
    setenv("TOVREN_UPDATE_REFERENCES", "1", 1);
    EXPECT_EQ(TestPng::CompareWithReference(A, Reference.string()), "");
    // Update mode must be off before the next checks, or they would write the reference and report
    // a match whatever the picture. The first then proves that the file holds A, the second that a
    // different picture is refused.
    unsetenv("TOVREN_UPDATE_REFERENCES");
    EXPECT_EQ(TestPng::CompareWithReference(A, Reference.string()), "");
    EXPECT_NE(TestPng::CompareWithReference(Picture(1, 2, {0, 0}), Reference.string()), "");
}

}  // namespace
