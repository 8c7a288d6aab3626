/*
 * Checks a 24-bit frame of pixels from its memory layout through single-pixel writes to drawing on
 * a canvas and copying from a bitmap. Rows lie bottom-up in memory: Plot, GetPixel and ScanLine
 * count from the bottom row, while SetPixel counts from the top as the screen does. Many expected
 * values below therefore flip the row as height - 1 - y. Pixel values hold red in the high byte
 * and class-library colours hold it in the low one, so PixelToColor stands between the two
 * wherever a canvas is compared with a frame.
 */
#include "frame/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using frame::TFrame;
using frame::TPixel;

namespace {

// A 24-bit bitmap to draw on, filled with one colour.
std::unique_ptr<Graphics::TBitmap> MakeTarget(int AWidth, int AHeight, Graphics::TColor AColor) {
    auto Bitmap = std::make_unique<Graphics::TBitmap>();
    Bitmap->SetPixelFormat(Graphics::pf24bit);
    Bitmap->SetSize(AWidth, AHeight);
    Bitmap->Canvas()->Brush()->SetColor(AColor);
    // The right and bottom edges are exclusive, so this rectangle covers the whole bitmap.
    Windows::RECT R{0, 0, AWidth, AHeight};
    Bitmap->Canvas()->FillRect(R);
    return Bitmap;
}

// A distinct pixel value for every (x, display row) of a frame.
TPixel Pattern(int X, int Y) { return 0x010000u * (10 + X) + 0x000100u * (20 + Y) + 0x5Au; }

// The class-library colour that shows a frame pixel value.
Graphics::TColor PixelToColor(TPixel APixel) { return frame::ColorToPixel(APixel); }

}  // namespace

struct GeometryCase {
    int Width, Height, Stride, ImageSize;
};

class FrameGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(FrameGeometry, StrideImageSizeAndHeader) {
    const GeometryCase& C = GetParam();
    // No canvas is given; the frame must still get a bitmap of its own.
    TFrame F(nullptr, C.Width, C.Height);
    EXPECT_EQ(F.Stride(), C.Stride);
    EXPECT_EQ(F.ImageSize(), C.ImageSize);
    ASSERT_NE(F.Handle(), 0u);
    const Windows::BITMAPINFOHEADER& H = F.Header()->bmiHeader;
    EXPECT_EQ(H.biSize, 40u);
    EXPECT_EQ(H.biWidth, C.Width);
    // A positive height in this header means bottom-up rows, which the row numbering in the other
    // tests relies on.
    EXPECT_EQ(H.biHeight, C.Height);
    EXPECT_EQ(H.biPlanes, 1);
    EXPECT_EQ(H.biBitCount, 24);
    EXPECT_EQ(H.biCompression, Windows::BI_RGB);
    EXPECT_EQ(H.biSizeImage, static_cast<Windows::DWORD>(C.ImageSize));
    EXPECT_EQ(H.biXPelsPerMeter, 0);
    EXPECT_EQ(H.biClrUsed, 0u);
    // The section the platform made has the same layout.
    Windows::DIBSECTION DS{};
    // GetObjectA returns the number of bytes it filled. The full DIBSECTION size shows that the
    // handle is a section and not a plain bitmap.
    ASSERT_EQ(Windows::GetObjectA(F.Handle(), sizeof(DS), &DS), static_cast<int>(sizeof(DS)));
    EXPECT_EQ(DS.dsBm.bmWidthBytes, C.Stride);
    EXPECT_EQ(DS.dsBm.bmBits, F.Bits());
}

// The stride is three bytes a pixel rounded up to a multiple of four. Width 25 needs 75 bytes and
// gets 76, and 76 * 18 = 1368; width 4 needs exactly 12 and has no padding; width 75 needs 225 and
// gets 228.
INSTANTIATE_TEST_SUITE_P(Widths, FrameGeometry,
                         ::testing::Values(GeometryCase{25, 18, 76, 1368}, GeometryCase{4, 3, 12, 36},
                                           GeometryCase{1, 1, 4, 4}, GeometryCase{69, 81, 208, 208 * 81},
                                           GeometryCase{75, 18, 228, 4104}, GeometryCase{2, 5, 8, 40},
                                           GeometryCase{3, 2, 12, 24}));

TEST(Frame, SetPixelCountsRowsFromTheTopGetPixelFromTheBottom) {
    TFrame F(nullptr, 5, 4);
    F.Fill(0);
    F.SetPixel(0, 0, 0x112233);
    // SetPixel (0, 0) is the first pixel of the last memory row: the top-left on screen.
    const uint8_t* Top = F.ScanLine(3);
    // The low byte of the value comes first in memory: blue, then green, then red.
    EXPECT_EQ(Top[0], 0x33);
    EXPECT_EQ(Top[1], 0x22);
    EXPECT_EQ(Top[2], 0x11);
    // GetPixel does not flip: (0, 0) is the bottom-left pixel.
    EXPECT_EQ(F.GetPixel(0, 0), 0u);
    // The top row of four is row 4 - 1 - 0 = 3 counted from the bottom.
    EXPECT_EQ(F.GetPixel(0, 3), 0x112233u);
}

TEST(Frame, SetPixelAndGetPixelMeetOnlyOnTheMiddleRowOrAOneRowFrame) {
    TFrame Odd(nullptr, 2, 5);
    Odd.Fill(0);
    Odd.SetPixel(1, 2, 0xABCDEF);  // (5 - 1) / 2 = 2
    EXPECT_EQ(Odd.GetPixel(1, 2), 0xABCDEFu);

    TFrame One(nullptr, 3, 1);
    One.Fill(0);
    One.SetPixel(0, 0, 0x010203);
    EXPECT_EQ(One.GetPixel(0, 0), 0x010203u);
}

TEST(Frame, PixelValueByteOrder) {
    TFrame F(nullptr, 3, 2);
    F.Fill(0);
    F.Plot(1, 1, 0x12345678);
    // Pixel 1 starts three bytes into the row.
    const uint8_t* P = F.ScanLine(1) + 3;
    EXPECT_EQ(P[0], 0x78);
    EXPECT_EQ(P[1], 0x56);
    EXPECT_EQ(P[2], 0x34);
    EXPECT_EQ(P[3], 0x00);  // the next pixel is untouched
    EXPECT_EQ(F.GetPixel(1, 1), 0x00345678u);
}

TEST(Frame, ColorToPixelExchangesRedAndBlueAndDropsTheTopByte) {
    EXPECT_EQ(frame::ColorToPixel(0x000000FF), 0x00FF0000u);  // clRed shows red
    // 0x56 moves from the low byte to the red place, 0x12 moves down to the low byte, 0x34 stays,
    // and 0x80 is dropped.
    EXPECT_EQ(frame::ColorToPixel(0x80123456), 0x00563412u);
}

TEST(Frame, OutOfRangeWritesChangeNothing) {
    const int W = 4, H = 3;
    TFrame F(nullptr, W, H);
    F.Fill(0x0A0B0C);
    // The copy takes in row padding too, so a stray write there is also noticed.
    const std::vector<uint8_t> Before(F.Bits(), F.Bits() + F.ImageSize());
    // Points just past each edge, past two edges at once, and at the ends of the int range, where
    // an offset computed before the range check could overflow.
    const int Points[][2] = {{W, 0}, {0, H}, {-1, 0}, {0, -1}, {W, H}, {-1, -1}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (const auto& P : Points) {
        F.Plot(P[0], P[1], 0xFFFFFF);
        // Flipping the row aims SetPixel at the same memory row as Plot: with H = 3, row 3 becomes
        // -1 and row -1 becomes 3, both still outside.
        F.SetPixel(P[0], H - 1 - P[1], 0xFFFFFF);
        EXPECT_EQ(F.GetPixel(P[0], P[1]), 0u) << P[0] << "," << P[1];
    }
    EXPECT_EQ(std::vector<uint8_t>(F.Bits(), F.Bits() + F.ImageSize()), Before);
}

TEST(Frame, FillAndPlotLeaveRowPaddingUntouched) {
    TFrame F(nullptr, 25, 18);
    ASSERT_EQ(F.Stride(), 76);
    // Marks the padding with a value that neither colour below contains.
    std::memset(F.Bits(), 0xA5, F.ImageSize());
    F.Fill(0x102030);
    for (int X = 0; X < 25; ++X) F.Plot(X, 17, 0x405060);
    for (int Y = 0; Y < 18; ++Y) {
        const uint8_t* Row = F.ScanLine(Y);
        // 25 pixels take bytes 0 to 74, so byte 75 is the single padding byte. Byte 74 is the red
        // of the last pixel and byte 0 the blue of the first.
        EXPECT_EQ(Row[75], 0xA5) << "padding of row " << Y;
        EXPECT_EQ(Row[74], Y == 17 ? 0x40 : 0x10);
        EXPECT_EQ(Row[0], Y == 17 ? 0x60 : 0x30);
    }
}

TEST(Frame, FillCoversEveryPixelWhenRowsHaveNoPadding) {
    // Width 4: the last pixel of the last row ends the memory.
    TFrame F(nullptr, 4, 2);
    F.Fill(0xC0FFEE);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 4; ++X) EXPECT_EQ(F.GetPixel(X, Y), 0xC0FFEEu);
    F.Plot(3, 1, 0x123456);
    // Red is the last of a pixel's three bytes, here byte 23 of 24. A four-byte write for this
    // pixel would run past the end.
    EXPECT_EQ(F.Bits()[F.ImageSize() - 1], 0x12);
}

struct EmptyCase {
    int Width, Height;
};
class FrameWithoutBitmap : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(FrameWithoutBitmap, DoesNothingAndDrawsNothing) {
    auto Target = MakeTarget(8, 8, Graphics::clWhite);
    // With no memory behind the frame, each call below has to return without touching it or the
    // target.
    TFrame F(Target->Canvas(), GetParam().Width, GetParam().Height);
    EXPECT_EQ(F.Handle(), 0u);
    EXPECT_EQ(F.Bits(), nullptr);
    F.Fill(0x123456);
    F.SetPixel(0, 0, 0x123456);
    F.Plot(0, 0, 0x123456);
    EXPECT_EQ(F.GetPixel(0, 0), 0u);
    F.Draw(Target->Canvas(), 0, 0);
    F.DrawEx(Target->Canvas(), 0, 0, 8, 8);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) ASSERT_EQ(Target->Canvas()->Pixels(X, Y), Graphics::clWhite);
}

// One side that is zero or negative is enough. A negative height does not ask for a top-down frame
// here.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameWithoutBitmap,
                         ::testing::Values(EmptyCase{0, 0}, EmptyCase{0, 5}, EmptyCase{5, 0}, EmptyCase{-3, 4},
                                           EmptyCase{4, -3}));

class FrameDrawing : public ::testing::Test {
protected:
    static constexpr int W = 5, H = 3;
    void SetUp() override {
        Target = MakeTarget(16, 12, Graphics::clWhite);
        F = std::make_unique<TFrame>(Target->Canvas(), W, H);
        // SetPixel counts from the top, so Pattern's Y is the row as seen on screen.
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) F->SetPixel(X, Y, Pattern(X, Y));
    }
    Graphics::TColor At(int X, int Y) { return Target->Canvas()->Pixels(X, Y); }
    // Declared before the frame so that it is destroyed after it; the frame was made with this
    // bitmap's canvas.
    std::unique_ptr<Graphics::TBitmap> Target;
    std::unique_ptr<TFrame> F;
};

TEST_F(FrameDrawing, DrawShowsTheFrameUprightAtItsOwnSize) {
    EXPECT_EQ(F->Draw(Target->Canvas(), 2, 3), Windows::ERROR_SUCCESS);
    for (int Y = 0; Y < 12; ++Y)
        for (int X = 0; X < 16; ++X) {
            // The frame covers columns 2 to 6 and rows 3 to 5; everything around it must stay
            // white.
            const bool Inside = X >= 2 && X < 2 + W && Y >= 3 && Y < 3 + H;
            ASSERT_EQ(At(X, Y), Inside ? PixelToColor(Pattern(X - 2, Y - 3)) : Graphics::clWhite) << X << "," << Y;
        }
}

TEST_F(FrameDrawing, DrawExAtDoubleSizeMakesEveryPixelATwoByTwoBlock) {
    F->DrawEx(Target->Canvas(), 0, 0, 2 * W, 2 * H);
    for (int Y = 0; Y < 2 * H; ++Y)
        for (int X = 0; X < 2 * W; ++X) ASSERT_EQ(At(X, Y), PixelToColor(Pattern(X / 2, Y / 2))) << X << "," << Y;
    // The first column and row past the 10 by 6 area show that the stretch does not spill over.
    EXPECT_EQ(At(2 * W, 0), Graphics::clWhite);
    EXPECT_EQ(At(0, 2 * H), Graphics::clWhite);
}

TEST_F(FrameDrawing, DrawIsClippedToTheTarget) {
    // Two columns and one row fall off the top left, so target (0, 0) shows frame pixel (2, 1).
    F->Draw(Target->Canvas(), -2, -1);
    EXPECT_EQ(At(0, 0), PixelToColor(Pattern(2, 1)));
    // Only a 2 by 2 corner fits at (14, 10), and its last pixel, (15, 11), is frame pixel (1, 1).
    F->Draw(Target->Canvas(), 14, 10);
    EXPECT_EQ(At(15, 11), PixelToColor(Pattern(1, 1)));
}

TEST_F(FrameDrawing, DrawOnAStaleDeviceContextReportsTheError) {
    // Created and deleted at once, which leaves a handle value that no longer names a device
    // context.
    const Windows::HDC Stale = Windows::CreateCompatibleDC(0);
    Windows::DeleteDC(Stale);
    EXPECT_EQ(F->DrawDC(Stale, 0, 0), Windows::ERROR_INVALID_HANDLE);
}

TEST(FrameCopy, FromA24BitBitmapOfTheSameSize) {
    auto Source = MakeTarget(6, 4, Graphics::clBlack);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) Source->Canvas()->SetPixels(X, Y, PixelToColor(Pattern(X, Y)));
    TFrame F(Source->Canvas(), 6, 4);
    F.Fill(0);
    F.CopyFromBitmap(Source.get());
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) ASSERT_EQ(F.GetPixel(X, 3 - Y), Pattern(X, Y)) << X << "," << Y;
}

TEST(FrameCopy, ConvertsOtherDepths) {
    for (Graphics::TPixelFormat Format : {Graphics::pf1bit, Graphics::pf4bit, Graphics::pf8bit, Graphics::pf16bit,
                                          Graphics::pf32bit}) {
        Graphics::TBitmap Source;
        Source.SetPixelFormat(Format);
        Source.SetSize(3, 2);
        // Black and white exist in every format, so they survive the bitmap's own depth.
        Source.Canvas()->SetPixels(0, 0, Graphics::clWhite);
        Source.Canvas()->SetPixels(1, 0, Graphics::clBlack);
        Source.Canvas()->SetPixels(2, 1, Graphics::clWhite);
        TFrame F(nullptr, 3, 2);
        // Grey is neither of the colours copied, so a pixel the copy missed would show.
        F.Fill(0x777777);
        F.CopyFromBitmap(&Source);
        SCOPED_TRACE(static_cast<int>(Format));
        // The bitmap is two rows high, so its row 0 is frame row 1 and its row 1 is frame row 0.
        EXPECT_EQ(F.GetPixel(0, 1), 0xFFFFFFu);
        EXPECT_EQ(F.GetPixel(1, 1), 0x000000u);
        EXPECT_EQ(F.GetPixel(2, 0), 0xFFFFFFu);
    }
}

TEST(FrameCopy, AnotherSizeIsPlacedFromTheTopAndClipped) {
    auto Small = MakeTarget(2, 2, Graphics::clRed);
    TFrame F(nullptr, 4, 3);
    F.Fill(0);
    F.CopyFromBitmap(Small.get());
    // The two bitmap rows land on the top two of three, which are rows 2 and 1 from the bottom.
    // Row 0 and columns 2 and 3 keep the fill.
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X) EXPECT_EQ(F.GetPixel(X, Y), (X < 2 && Y >= 1) ? 0xFF0000u : 0u) << X << "," << Y;

    auto Large = MakeTarget(9, 7, Graphics::clBlue);
    TFrame G(nullptr, 5, 3);
    std::memset(G.Bits(), 0xA5, G.ImageSize());
    G.CopyFromBitmap(Large.get());
    for (int Y = 0; Y < 3; ++Y) {
        for (int X = 0; X < 5; ++X) EXPECT_EQ(G.GetPixel(X, Y), 0x0000FFu);
        // Five pixels fill bytes 0 to 14 of a 16-byte row. A copy of the wider source row that was
        // not clipped would overwrite byte 15.
        EXPECT_EQ(G.ScanLine(Y)[15], 0xA5) << "padding of row " << Y;
    }
}
