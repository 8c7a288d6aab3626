// TCanvas on bitmaps: pixels, fills, rectangles, copies, pens, brushes and text.
#include <gtest/gtest.h>

#include "BmpBuilder.h"
#include "TestFonts.h"

using namespace Graphics;

namespace {

// An 8 x 8 white target.
class CanvasTest : public testing::Test {
protected:
    // The area of a newly sized bitmap is white, which is why the rows in these tests start as
    // dots.
    void SetUp() override { Target.SetSize(8, 8); }
    TCanvas* C() { return Target.Canvas(); }
    // The pixels of a row as text, one letter per pixel.
    std::string Row(int Y) {
        std::string S;
        for (int X = 0; X < 8; ++X) {
            // Colours are compared exactly, so a blended or slightly wrong pixel shows as '?' and
            // fails the expected string.
            const TColor P = C()->Pixels(X, Y);
            S += P == clWhite    ? '.'
                 : P == clRed    ? 'r'
                 : P == clBlue   ? 'b'
                 : P == clYellow ? 'y'
                 : P == clLime   ? 'g'
                                 : '?';
        }
        return S;
    }
    TBitmap Target;
};

TEST_F(CanvasTest, PixelsReadWhatWasSetAndInvalidOutside) {
    EXPECT_EQ(C()->Pixels(3, 4), clWhite);
    C()->SetPixels(3, 4, TColor(0x123456));
    EXPECT_EQ(C()->Pixels(3, 4), TColor(0x123456));
    EXPECT_EQ(C()->Pixels(-1, 0), Windows::CLR_INVALID);
    // Column 8 is the first one outside, next to the last valid column 7.
    EXPECT_EQ(C()->Pixels(8, 0), Windows::CLR_INVALID);
    EXPECT_EQ(C()->Pixels(0, 8), Windows::CLR_INVALID);
    C()->SetPixels(9, 9, clRed);  // ignored
    C()->SetPixels(0, 0, clBtnFace);
    // A system colour is stored as the RGB value it stands for, so reading it back does not return
    // clBtnFace itself.
    EXPECT_EQ(C()->Pixels(0, 0), ColorToRGB(clBtnFace));
}

TEST_F(CanvasTest, FillRectUsesTheBrushAndExcludesRightAndBottom) {
    C()->Brush()->SetColor(clRed);
    // Right and bottom are excluded: columns 1 to 3 and rows 1 to 2 are filled.
    C()->FillRect(Windows::RECT{1, 1, 4, 3});
    EXPECT_EQ(Row(0), "........");
    EXPECT_EQ(Row(1), ".rrr....");
    EXPECT_EQ(Row(2), ".rrr....");
    EXPECT_EQ(Row(3), "........");

    // A colour change after the brush was selected reaches the next fill.
    C()->Brush()->SetColor(clBlue);
    // A single pixel, (2, 2), which changes the middle of the red run and nothing else.
    C()->FillRect(Windows::RECT{2, 2, 3, 3});
    EXPECT_EQ(Row(2), ".rbr....");

    // A clear brush paints nothing, so even a fill of the whole target leaves the picture as it
    // was.
    C()->Brush()->SetStyle(bsClear);
    C()->FillRect(Windows::RECT{0, 0, 8, 8});
    EXPECT_EQ(Row(2), ".rbr....");

    C()->Brush()->SetStyle(bsSolid);
    C()->Brush()->SetColor(clBtnFace);
    C()->FillRect(Windows::RECT{0, 7, 1, 8});
    // Here the system colour has to resolve to this fixed RGB value.
    EXPECT_EQ(C()->Pixels(0, 7), Windows::RGB(212, 208, 200));
}

TEST_F(CanvasTest, RectangleFillsWithBrushAndOutlinesWithPen) {
    C()->Brush()->SetColor(clYellow);
    C()->Pen()->SetColor(clBlue);
    // The outline lies inside the rectangle, in columns 1 to 5 and rows 1 to 4; the brush fills
    // what is left between.
    C()->Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Row(0), "........");
    EXPECT_EQ(Row(1), ".bbbbb..");
    EXPECT_EQ(Row(2), ".byyyb..");
    EXPECT_EQ(Row(3), ".byyyb..");
    EXPECT_EQ(Row(4), ".bbbbb..");
    EXPECT_EQ(Row(5), "........");

    // Outline only with a clear brush; fill only with a clear pen.
    C()->Brush()->SetStyle(bsClear);
    C()->Pen()->SetColor(clRed);
    C()->Rectangle(Windows::RECT{2, 2, 5, 5});
    EXPECT_EQ(Row(2), ".brrrb..");
    // Pixel (3, 3) keeps the yellow of the first rectangle, which shows that the clear brush did
    // not fill.
    EXPECT_EQ(Row(3), ".bryrb..");
    EXPECT_EQ(Row(4), ".brrrb..");

    C()->Brush()->SetStyle(bsSolid);
    C()->Brush()->SetColor(clLime);
    C()->Pen()->SetStyle(psClear);
    C()->Rectangle(5, 5, 8, 8);
    // Checks a pixel well inside, so the result does not depend on how far the fill reaches
    // without an outline.
    EXPECT_EQ(C()->Pixels(6, 6), clLime);
    // The pen's colour is still red from the step above, so a red pixel in this row would mean the
    // clear pen had drawn.
    for (int I = 5; I < 8; ++I) EXPECT_NE(C()->Pixels(I, 5), clRed) << I;
}

TEST_F(CanvasTest, PenWidthAndLaterChangesReachTheContext) {
    C()->Brush()->SetColor(clYellow);
    C()->Pen()->SetColor(clBlue);
    C()->Pen()->SetWidth(2);
    C()->Rectangle(0, 0, 6, 6);
    // The two-pixel outline stays within the rectangle on every side: rows 0 and 1 at the top,
    // columns 0 to 1 and 4 to 5 beside the fill.
    EXPECT_EQ(Row(1), "bbbbbb..");
    EXPECT_EQ(Row(2), "bbyybb..");
    C()->Pen()->SetColor(clRed);
    C()->Pen()->SetWidth(1);
    C()->Rectangle(0, 0, 6, 6);
    EXPECT_EQ(Row(0), "rrrrrr..");
    // The thinner outline leaves column 1 to the fill, so yellow must cover the blue of the
    // earlier, wider pen.
    EXPECT_EQ(Row(1), "ryyyyr..");
}

// A 4 x 4 source: red top-left quadrant, blue top-right, yellow bottom-left, lime bottom-right.
class CopyRectTest : public CanvasTest {
protected:
    void SetUp() override {
        // Sizes the white target first, since the tests below draw on it as well as on Source.
        CanvasTest::SetUp();
        Source.SetSize(4, 4);
        const TColor Quadrants[2][2] = {{clRed, clBlue}, {clYellow, clLime}};
        // Halving the coordinates picks the quadrant: pixel (3, 1) gives [0][1], which is blue.
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 4; ++X) Source.Canvas()->SetPixels(X, Y, Quadrants[Y / 2][X / 2]);
    }
    TBitmap Source;
};

TEST_F(CopyRectTest, OneToOne) {
    // Both rectangles are 4 x 4, so pixels are copied without scaling and source (0, 0) lands on
    // (2, 3).
    C()->CopyRect(Windows::RECT{2, 3, 6, 7}, Source.Canvas(), Windows::RECT{0, 0, 4, 4});
    EXPECT_EQ(Row(2), "........");
    EXPECT_EQ(Row(3), "..rrbb..");
    EXPECT_EQ(Row(4), "..rrbb..");
    EXPECT_EQ(Row(5), "..yygg..");
    EXPECT_EQ(Row(6), "..yygg..");
    EXPECT_EQ(Row(7), "........");
}

TEST_F(CopyRectTest, Stretched) {
    C()->CopyRect(Windows::RECT{0, 0, 8, 8}, Source.Canvas(), Windows::RECT{0, 0, 4, 4});
    // Each source pixel becomes a 2 x 2 block, so the quadrants grow from two pixels a side to
    // four.
    for (int Y = 0; Y < 4; ++Y) EXPECT_EQ(Row(Y), "rrrrbbbb") << Y;
    for (int Y = 4; Y < 8; ++Y) EXPECT_EQ(Row(Y), "yyyygggg") << Y;
    // Four times, from the middle of the source.
    C()->FillRect(Windows::RECT{0, 0, 8, 8});
    // Takes the two pixels (1, 1) and (2, 1), red and blue, and widens each to 4 x 4. A wrong
    // source offset would bring in another colour or shift the border at column 4.
    C()->CopyRect(Windows::RECT{0, 0, 8, 4}, Source.Canvas(), Windows::RECT{1, 1, 3, 2});
    for (int Y = 0; Y < 4; ++Y) EXPECT_EQ(Row(Y), "rrrrbbbb") << Y;
    // The same one row further down, where the two pixels are yellow and lime.
    C()->CopyRect(Windows::RECT{0, 4, 8, 8}, Source.Canvas(), Windows::RECT{1, 2, 3, 3});
    for (int Y = 4; Y < 8; ++Y) EXPECT_EQ(Row(Y), "yyyygggg") << Y;
}

TEST_F(CopyRectTest, ShrunkToHalf) {
    // Each target pixel stands for a source quadrant of one colour, so the result is the same
    // whichever of its four pixels is taken.
    C()->CopyRect(Windows::RECT{0, 0, 2, 2}, Source.Canvas(), Windows::RECT{0, 0, 4, 4});
    EXPECT_EQ(Row(0), "rb......");
    EXPECT_EQ(Row(1), "yg......");
}

TEST_F(CopyRectTest, ClippedToTheTarget) {
    // Only columns 6 to 7 and rows 0 to 1 of the target are hit. They match source columns 0 to 1
    // and rows 2 to 3, the yellow quadrant; clipping must not move the source back to its top-left
    // corner.
    C()->CopyRect(Windows::RECT{6, -2, 10, 2}, Source.Canvas(), Windows::RECT{0, 0, 4, 4});
    EXPECT_EQ(Row(0), "......yy");
    EXPECT_EQ(Row(1), "......yy");
    EXPECT_EQ(Row(2), "........");
}

TEST_F(CopyRectTest, DrawAndStretchDraw) {
    C()->Draw(4, 4, &Source);
    EXPECT_EQ(Row(4), "....rrbb");
    EXPECT_EQ(Row(7), "....yygg");
    // Shrinks the whole source into the given rectangle, while Draw above kept its own size.
    C()->StretchDraw(Windows::RECT{0, 0, 2, 2}, &Source);
    EXPECT_EQ(Row(0), "rb......");
    EXPECT_EQ(Row(1), "yg......");
    TBitmap Empty;
    // An empty bitmap and a null pointer both draw nothing and raise nothing.
    C()->Draw(0, 0, &Empty);
    C()->Draw(0, 0, nullptr);
    EXPECT_EQ(Row(0), "rb......");
}

// Text: a line in the font's colour, its box filled with the brush unless the brush is clear.
class CanvasTextTest : public testing::Test {
protected:
    void SetUp() override {
        TestFonts::Pin();
        // BoxOf scans exactly this area, so its loop limits have to change together with this
        // size.
        Target.SetSize(120, 40);
    }
    TCanvas* C() { return Target.Canvas(); }
    // The box around the pixels of one colour ({0,0,0,0} when there are none).
    Windows::RECT BoxOf(TColor AColor) {
        Windows::RECT Box{0, 0, 0, 0};
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 120; ++X) {
                // Only exact matches count, so the softened edge pixels of smoothed text are not
                // part of the box.
                if (C()->Pixels(X, Y) != AColor) continue;
                // A right edge of 0 means that no pixel was found yet, as any match makes it at
                // least 1. Right and bottom are exclusive: a lone pixel (10, 5) gives {10, 5, 11,
                // 6}.
                if (Box.right == 0) Box = Windows::RECT{X, Y, X + 1, Y + 1};
                Box = Windows::RECT{std::min(Box.left, X), std::min(Box.top, Y), std::max(Box.right, X + 1),
                                    std::max(Box.bottom, Y + 1)};
            }
        return Box;
    }
    TBitmap Target;
};

TEST_F(CanvasTextTest, SizesAreThePlatformsForTheFont) {
    // Measures in a context of its own, so the expected sizes do not come from the canvas under
    // test.
    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    const auto PlatformSize = [&](const std::string& AText) {
        // Selected again on each call, because changing the font's size or style changes its
        // handle.
        Windows::SelectObject(DC, C()->Font()->Handle());
        Windows::SIZE Size{};
        Windows::GetTextExtentPoint32A(DC, AText.data(), int(AText.size()), &Size);
        return std::pair{int(Size.cx), int(Size.cy)};
    };
    const int Small = C()->TextWidth("Canvas text");
    EXPECT_EQ(std::pair(Small, C()->TextHeight("Canvas text")), PlatformSize("Canvas text"));
    // Changes after the font is selected reach the next measure.
    C()->Font()->SetSize(20);
    // Only a clear growth is required here; the next line compares the exact size with the
    // platform's.
    EXPECT_GT(C()->TextWidth("Canvas text"), Small * 3 / 2);
    EXPECT_EQ(std::pair(C()->TextWidth("Canvas text"), C()->TextHeight("Canvas text")), PlatformSize("Canvas text"));
    const int Regular = C()->TextWidth("Canvas text");
    C()->Font()->SetStyle(TFontStyles{fsBold});
    EXPECT_GT(C()->TextWidth("Canvas text"), Regular);
    EXPECT_EQ(C()->TextWidth(""), 0);
    // Puts a stock font in place of the canvas's font, which otherwise would still be selected in
    // this context when it is deleted.
    Windows::SelectObject(DC, Windows::GetStockObject(Windows::SYSTEM_FONT));
    Windows::DeleteDC(DC);
}

TEST_F(CanvasTextTest, TextOutDrawsInTheFontColourOnTheBrush) {
    C()->Font()->SetColor(clBlue);
    C()->Brush()->SetColor(clYellow);
    C()->TextOut(10, 5, "Hello");
    const int W = C()->TextWidth("Hello"), H = C()->TextHeight("Hello");
    // The brush fills the whole text box, so the extent of the yellow pixels must match the
    // measured width and height.
    const Windows::RECT Box = BoxOf(clYellow);
    EXPECT_EQ(Box.left, 10);
    EXPECT_EQ(Box.top, 5);
    EXPECT_EQ(Box.right, 10 + W);
    EXPECT_EQ(Box.bottom, 5 + H);
    const Windows::RECT Ink = BoxOf(clBlue);  // where the glyphs cover whole pixels
    EXPECT_GT(Ink.right, Ink.left);
    EXPECT_GE(Ink.left, 10);
    EXPECT_LE(Ink.right, 10 + W);
    EXPECT_GE(Ink.top, 5);
    EXPECT_LE(Ink.bottom, 5 + H);

    // A clear brush leaves the paper; a colour change after selection reaches the next line.
    C()->Brush()->SetColor(clWhite);
    // Wipes the first text with white, so any yellow or blue found later can only come from the
    // second call.
    C()->FillRect(Windows::RECT{0, 0, 120, 40});
    C()->Brush()->SetStyle(bsClear);
    C()->Font()->SetColor(clRed);
    C()->TextOut(10, 5, "Hello");
    // BoxOf returns a right edge of 0 when the colour does not occur at all.
    EXPECT_EQ(BoxOf(clYellow).right, 0);
    EXPECT_EQ(BoxOf(clBlue).right, 0);
    EXPECT_GT(BoxOf(clRed).right, 10);
}

TEST(Canvas, WithoutAContextRaises) {
    TCanvas Canvas;
    // This canvas belongs to no bitmap and was given no context, so there is nothing it could draw
    // on.
    EXPECT_THROW(Canvas.Handle(), SysUtils::EInvalidOperation);
    EXPECT_THROW(Canvas.FillRect(Windows::RECT{0, 0, 1, 1}), SysUtils::EInvalidOperation);
}

// A canvas over someone else's context: it selects its tools while drawing and
// gives the context back its own objects when detached.
TEST(Canvas, ForeignContextGetsItsObjectsBack) {
    TBitmap Bitmap;
    Bitmap.SetSize(2, 2);
    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    ASSERT_NE(DC, 0u);
    // Windows allows a bitmap in only one memory context at a time. Bitmap.Canvas() is not called
    // in this test, so the bitmap is free to be selected here.
    const Windows::HGDIOBJ OwnBitmap = Windows::SelectObject(DC, Bitmap.Handle());
    // Read before the canvas touches the context; these are the objects it has to put back.
    const Windows::HGDIOBJ OwnBrush = Windows::GetCurrentObject(DC, Windows::OBJ_BRUSH);
    const Windows::HGDIOBJ OwnFont = Windows::GetCurrentObject(DC, Windows::OBJ_FONT);
    {
        TCanvas Canvas;
        Canvas.SetHandle(DC);
        Canvas.Brush()->SetColor(clRed);
        Canvas.FillRect(Windows::RECT{0, 0, 1, 1});
        // The brush stays selected after the drawing call ends, so the context holds the canvas's
        // object until it is detached.
        EXPECT_EQ(Windows::GetCurrentObject(DC, Windows::OBJ_BRUSH), Canvas.Brush()->Handle());
        EXPECT_EQ(Canvas.Pixels(0, 0), clRed);
        // Measuring is enough to select the font; no text has to be drawn.
        Canvas.TextWidth("x");
        EXPECT_EQ(Windows::GetCurrentObject(DC, Windows::OBJ_FONT), Canvas.Font()->Handle());
        // Handle 0 detaches the canvas but leaves the context itself alive, as the queries below
        // and the later DeleteDC rely on it.
        Canvas.SetHandle(0);
        EXPECT_EQ(Windows::GetCurrentObject(DC, Windows::OBJ_BRUSH), OwnBrush);
        EXPECT_EQ(Windows::GetCurrentObject(DC, Windows::OBJ_FONT), OwnFont);
    }
    // Takes the bitmap out of the context before the context is deleted and before Bitmap is
    // destroyed.
    if (OwnBitmap != 0) Windows::SelectObject(DC, OwnBitmap);
    Windows::DeleteDC(DC);
}

TEST(Canvas, LockIsRecursive) {
    TCanvas Canvas;
    Canvas.Lock();
    // The lock is already held by this thread, and TryLock still succeeds and counts as a second
    // level, so two Unlock calls are needed.
    EXPECT_TRUE(Canvas.TryLock());
    EXPECT_EQ(Canvas.LockCount(), 2);
    Canvas.Unlock();
    Canvas.Unlock();
    EXPECT_EQ(Canvas.LockCount(), 0);
}

}  // namespace

namespace {

// Every platform object a bitmap and its canvas make is deleted once replaced or no longer needed.
TEST(Canvas, ReplacedAndFinishedObjectsAreDeleted) {
    // Declared outside the block, so the handle values can still be queried after the bitmap that
    // owned the objects is gone.
    Windows::HBRUSH FirstBrush, LastBrush;
    Windows::HFONT FirstFont, LastFont;
    Windows::HPEN LastPen;
    Windows::HBITMAP FirstBitmap, LastBitmap;
    Windows::HDC DC;
    Windows::HPALETTE Palette;
    {
        TBitmap Bitmap;
        Bitmap.SetSize(2, 2);
        FirstBitmap = Bitmap.Handle();
        TCanvas* Canvas = Bitmap.Canvas();
        // Drawing makes the canvas create its pen and brush and select them into the context.
        Canvas->Rectangle(0, 0, 2, 2);
        DC = Canvas->Handle();
        EXPECT_EQ(Windows::GetObjectType(DC), Windows::OBJ_MEMDC);
        FirstBrush = Canvas->Brush()->Handle();
        FirstFont = Canvas->Font()->Handle();
        Canvas->Font()->SetName("Other");
        // GetObjectType returns 0 for a handle that no longer exists. The old font must be gone as
        // soon as the name has changed.
        EXPECT_EQ(Windows::GetObjectType(FirstFont), 0u);
        LastFont = Canvas->Font()->Handle();
        Canvas->Brush()->SetColor(clRed);
        Canvas->Pen()->SetColor(clBlue);
        Canvas->Rectangle(0, 0, 2, 2);
        // Checked after the second Rectangle, which selects the new brush in place of the old one.
        EXPECT_EQ(Windows::GetObjectType(FirstBrush), 0u);
        Bitmap.SetSize(3, 3);
        EXPECT_EQ(Windows::GetObjectType(FirstBitmap), 0u);
        // A palette exists only for palette formats, so the conversion is needed to have one to
        // follow.
        Bitmap.SetPixelFormat(pf8bit);
        Palette = Bitmap.Palette();
        EXPECT_EQ(Windows::GetObjectType(Palette), Windows::OBJ_PAL);
        // These are the objects in use at the end of the block; destroying the bitmap must delete
        // them.
        LastBrush = Canvas->Brush()->Handle();
        LastPen = Canvas->Pen()->Handle();
        LastBitmap = Bitmap.Handle();
        EXPECT_EQ(Windows::GetObjectType(LastBitmap), Windows::OBJ_BITMAP);
    }
    // The brush, pen and font belong to the canvas, so they and the context must go together with
    // the bitmap.
    EXPECT_EQ(Windows::GetObjectType(LastBrush), 0u);
    EXPECT_EQ(Windows::GetObjectType(LastPen), 0u);
    EXPECT_EQ(Windows::GetObjectType(LastFont), 0u);
    EXPECT_EQ(Windows::GetObjectType(LastBitmap), 0u);
    EXPECT_EQ(Windows::GetObjectType(Palette), 0u);
    EXPECT_EQ(Windows::GetObjectType(DC), 0u);
}

}  // namespace
