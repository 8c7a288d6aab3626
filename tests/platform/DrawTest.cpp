// Memory DCs, selection, pixel operations and filled shapes, and DCs over a surface.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "GdiHelpers.h"
#include "platform/gdi_internal.h"

namespace {

using namespace Windows;
using namespace GdiTest;

// The image as a picture: one character per pixel, from a colour key.
std::string Picture(const TTarget& ATarget, std::initializer_list<std::pair<COLORREF, char>> AKey) {
    std::string S;
    for (int Y = 0; Y < ATarget.Height; ++Y) {
        for (int X = 0; X < ATarget.Width; ++X) {
            // This reads through GetPixel on the target's DC, so the DC's current origin and clip
            // apply. A clipped pixel comes back as CLR_INVALID and shows as '?'.
            COLORREF C = ATarget.At(X, Y);
            // A colour missing from the key stays '?', so stray pixels break the comparison
            // instead of passing as background. The loop does not stop at a match, so a colour
            // listed twice takes its later character.
            char Ch = '?';
            for (const auto& [Color, Key] : AKey)
                if (Color == C) Ch = Key;
            S += Ch;
        }
        S += '\n';
    }
    return S;
}

// A 32-bit surface over APixels (AWidth x AHeight, rows packed), as a window's back buffer is.
std::shared_ptr<Gdi::TDrawTarget> Surface32(std::vector<uint8_t>& APixels, int AWidth, int AHeight) {
    auto Surface = std::make_shared<Gdi::TDrawTarget>();
    // The view is built on APixels.data(), so the vector must outlive the surface and must not be
    // resized while a DC draws on it.
    static_cast<TPixelView&>(*Surface) = Bgrx32View(APixels.data(), AWidth, AHeight, size_t(AWidth) * 4);
    return Surface;
}

TEST(MemoryDC, NothingSelectedMeansNothingDrawn) {
    HDC DC = CreateCompatibleDC(0);
    ASSERT_NE(DC, 0u);
    EXPECT_EQ(GetObjectType(DC), OBJ_MEMDC);
    RECT R{0, 0, 1, 1};
    // A valid 1x1 source, so the StretchDIBits call below can only fail for want of a bitmap in
    // the DC.
    TDib D = MakeDib24(1, 1, Pattern);
    EXPECT_EQ(SetPixel(DC, 0, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(DC, 0, 0), CLR_INVALID);
    EXPECT_EQ(FillRect(DC, &R, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_FALSE(Rectangle(DC, 0, 0, 1, 1));
    EXPECT_EQ(StretchDIBits(DC, 0, 0, 1, 1, 0, 0, 1, 1, D.Bits.data(), D.Header(), DIB_RGB_COLORS, SRCCOPY), 0);
    BITMAP Bm{};
    EXPECT_EQ(GetObjectA(GetCurrentObject(DC, OBJ_BITMAP), sizeof(Bm), &Bm), int(sizeof(Bm)));
    EXPECT_EQ(Bm.bmWidth, 1) << "the placeholder is a 1x1 monochrome bitmap";
    EXPECT_EQ(Bm.bmBits, nullptr);
    EXPECT_TRUE(DeleteDC(DC));
    // The handle went stale with the first DeleteDC, so deleting it again has to fail.
    EXPECT_FALSE(DeleteDC(DC));
}

TEST(MemoryDC, ABitmapIsSelectedIntoOneDCAtATime) {
    // Zero rows are asked for because only the header is used: CreateDIBSection provides the pixel
    // memory itself.
    TDib D = MakeDib(4, 4, 24, BI_RGB, {}, {}, 0);
    void* Bits;
    HBITMAP B = CreateDIBSection(0, D.Header(), DIB_RGB_COLORS, &Bits, 0, 0);
    HBITMAP B2 = CreateDIBSection(0, D.Header(), DIB_RGB_COLORS, &Bits, 0, 0);
    HDC First = CreateCompatibleDC(0), Second = CreateCompatibleDC(First);
    ASSERT_NE(Second, 0u);

    HGDIOBJ Placeholder = SelectObject(First, B);
    ASSERT_NE(Placeholder, 0u);
    EXPECT_EQ(GetObjectType(Placeholder), OBJ_BITMAP);
    EXPECT_EQ(GetCurrentObject(First, OBJ_BITMAP), B);
    EXPECT_EQ(SelectObject(First, B), B) << "selecting it again changes nothing";

    // Cleared first, so that the code read after the refused selection must come from that call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SelectObject(Second, B), 0u) << "already the target of another DC";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(SelectObject(First, B2), B) << "swapping returns the previous bitmap";
    // Second hands back the same handle that First returned, so both DCs started with one shared
    // placeholder.
    EXPECT_EQ(SelectObject(Second, B), Placeholder) << "free again once swapped out";
    // This frees B again, which the next line needs before First can take it.
    EXPECT_EQ(SelectObject(Second, Placeholder), B);
    EXPECT_EQ(SelectObject(First, B), B2) << "the placeholder may sit in several DCs";

    // Deleting the DC releases its bitmap.
    EXPECT_TRUE(DeleteDC(First));
    // B was still selected in First when that DC was deleted, so this succeeds only because
    // DeleteDC let go of it.
    EXPECT_EQ(SelectObject(Second, B), Placeholder);

    // Deleting a selected bitmap leaves the DC with the placeholder, not a dangling target.
    EXPECT_TRUE(DeleteObject(B));
    EXPECT_EQ(GetCurrentObject(Second, OBJ_BITMAP), Placeholder);
    EXPECT_EQ(SetPixel(Second, 0, 0, 0), CLR_INVALID);

    // Brushes and pens: previous handle back, the stock ones first.
    HBRUSH Brush = CreateSolidBrush(RGB(1, 1, 1));
    EXPECT_EQ(SelectObject(Second, Brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(Second, OBJ_BRUSH), Brush);
    HPEN Pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(SelectObject(Second, Pen), GetStockObject(BLACK_PEN));
    // Stock objects can be selected again at will. This also takes Pen out of the DC before it is
    // deleted at the end.
    EXPECT_EQ(SelectObject(Second, GetStockObject(BLACK_PEN)), Pen);
    EXPECT_EQ(GetCurrentObject(Second, 999), 0u);

    HPALETTE Pal;
    {
        LOGPALETTE Log{0x300, 1, {{0, 0, 0, 0}}};
        Pal = CreatePalette(&Log);
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SelectObject(Second, Pal), 0u) << "palettes are not selected this way";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // B is not in the list that follows because it was already deleted above; a second
    // DeleteObject on it would fail.
    DeleteDC(Second);
    for (HGDIOBJ H : {HGDIOBJ(B2), HGDIOBJ(Brush), HGDIOBJ(Pen), HGDIOBJ(Pal)}) EXPECT_TRUE(DeleteObject(H));
}

TEST(MemoryDC, DeletedBrushStaysInUseUntilReplaced) {
    TTarget T(2, 1);
    HBRUSH Brush = CreateSolidBrush(RGB(7, 8, 9));
    SelectObject(T.DC, Brush);
    EXPECT_TRUE(DeleteObject(Brush));
    // With the null pen there is no outline. The default black pen would cover the whole 2x1
    // rectangle and hide the brush colour being checked.
    HPEN Null = HPEN(GetStockObject(NULL_PEN));
    SelectObject(T.DC, Null);
    EXPECT_TRUE(Rectangle(T.DC, 0, 0, 2, 1));
    EXPECT_EQ(T.At(1, 0), RGB(7, 8, 9));
}

TEST(PixelOps, SetAndGetAreClippedToTheBitmap) {
    TTarget T(5, 4);
    EXPECT_EQ(SetPixel(T.DC, 4, 3, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(T.DC, 4, 3), RGB(1, 2, 3));
    // Five 24-bit pixels need 15 bytes, padded to a stride of 16. Pixel (4, 3) is in the bottom
    // row, which starts at byte 0, so its blue byte is at 4 * 3 = 12.
    EXPECT_EQ(static_cast<uint8_t*>(T.Bits)[12], 3) << "bottom row first in memory, blue first";
    EXPECT_EQ(SetPixel(T.DC, 0, 0, 0x02FFFFFF), RGB(255, 255, 255)) << "palette flags in the top byte are ignored";
    // One step past each edge, then the extreme integers, where a bounds check made after adding
    // or multiplying could overflow and let the pixel through.
    for (auto [X, Y] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 4}, {INT_MAX, 0}, {INT_MIN, INT_MIN}}) {
        EXPECT_EQ(SetPixel(T.DC, X, Y, 0), CLR_INVALID) << X << "," << Y;
        EXPECT_EQ(GetPixel(T.DC, X, Y), CLR_INVALID) << X << "," << Y;
    }
}

TEST(PixelOps, ReducedFormatsReportTheColourActuallySet) {
    TTarget Pal(4, 1, 8, BI_RGB, {}, {RGB(0, 0, 0), RGB(250, 0, 0), RGB(0, 0, 200), RGB(255, 255, 255)});
    // By squared distance, (200, 30, 30) is 4300 away from (250, 0, 0) but 41800 from black, so
    // entry 1 is stored and its colour returned, not the one requested.
    EXPECT_EQ(SetPixel(Pal.DC, 0, 0, RGB(200, 30, 30)), RGB(250, 0, 0)) << "nearest palette entry";
    EXPECT_EQ(SetPixel(Pal.DC, 1, 0, RGB(10, 10, 150)), RGB(0, 0, 200));
    EXPECT_EQ(static_cast<uint8_t*>(Pal.Bits)[1], 2);

    TTarget Mono(9, 1, 1, BI_RGB, {}, {RGB(0, 0, 0), RGB(255, 255, 255)});
    EXPECT_EQ(SetPixel(Mono.DC, 8, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    // Pixel 8 is the first of the second byte, and the leftmost pixel sits in the top bit, hence
    // 0x80.
    EXPECT_EQ(static_cast<uint8_t*>(Mono.Bits)[1], 0x80);

    TTarget Nibble(3, 1, 4, BI_RGB, {}, {RGB(0, 0, 0), RGB(0, 255, 0)});
    EXPECT_EQ(SetPixel(Nibble.DC, 1, 0, RGB(0, 200, 0)), RGB(0, 255, 0));
    // The left pixel of a pair takes the high nibble. Pixel 1 therefore puts index 1 in the low
    // nibble, and pixel 0 keeps index 0.
    EXPECT_EQ(static_cast<uint8_t*>(Nibble.Bits)[0], 0x01);

    TTarget Rgb565(2, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F});
    EXPECT_EQ(SetPixel(Rgb565.DC, 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
    // Red 9 keeps 9 >> 3 = 1 and green 5 keeps 5 >> 2 = 1. Widened back to 8 bits these read as 8
    // and 4.
    EXPECT_EQ(SetPixel(Rgb565.DC, 1, 0, RGB(9, 5, 0)), RGB(8, 4, 0)) << "5 and 6 bits per channel";
    uint16_t V;
    // Pixel 1 starts at byte 2. Copying the bytes out avoids reading a uint16_t through a byte
    // pointer.
    std::memcpy(&V, static_cast<uint8_t*>(Rgb565.Bits) + 2, 2);
    EXPECT_EQ(V, (1 << 11) | (1 << 5));

    TTarget Rgb555(1, 1, 16);
    EXPECT_EQ(SetPixel(Rgb555.DC, 0, 0, RGB(255, 0, 255)), RGB(255, 0, 255));
    std::memcpy(&V, Rgb555.Bits, 2);
    // Without masks a 16-bit DIB is 5-5-5 with red on top: 0x1F << 10 for red plus 0x1F for blue
    // gives 0x7C1F.
    EXPECT_EQ(V, 0x7C1F);
}

// Each test draws on a fresh 8x6 bitmap filled with Sentinel and compares the whole image as text,
// so pixels painted outside the expected shape are caught as well as missing ones.
class Shapes : public ::testing::Test {
protected:
    TTarget T{8, 6};
    void SetUp() override { T.Fill(Sentinel); }
    std::string Pic() {
        // Sentinel is a colour that none of the shapes use, so '.' means untouched. The 'r' stands
        // for RGB(0, 0, 255), the colour the tests put in their brush named Red.
        return Picture(T, {{Sentinel, '.'}, {RGB(0, 0, 0), '#'}, {RGB(255, 255, 255), 'o'}, {RGB(0, 0, 255), 'r'}});
    }
};

TEST_F(Shapes, FillRectExcludesRightAndBottomAndClips) {
    HBRUSH Red = CreateSolidBrush(RGB(0, 0, 255));
    // Right and bottom are exclusive: {1, 1, 3, 4} paints columns 1 and 2 of rows 1 to 3.
    RECT R{1, 1, 3, 4};
    EXPECT_NE(FillRect(T.DC, &R, Red), 0);
    // Clipped to the 8x6 bitmap this leaves columns 6 and 7 of rows 0 and 1.
    RECT Corner{6, -5, 100, 2};
    EXPECT_NE(FillRect(T.DC, &Corner, Red), 0);
    // Left 5 lies beyond right 4. FillRect does not swap the edges, so nothing is painted, whereas
    // Rectangle accepts its corners in either order.
    RECT Empty{5, 5, 4, 6};
    EXPECT_NE(FillRect(T.DC, &Empty, Red), 0) << "an empty rectangle is no failure";
    RECT Outside{-10, -10, -1, -1};
    EXPECT_NE(FillRect(T.DC, &Outside, Red), 0);
    EXPECT_EQ(Pic(),
              "......rr\n"
              ".rr...rr\n"
              ".rr.....\n"
              ".rr.....\n"
              "........\n"
              "........\n");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FillRect(T.DC, nullptr, Red), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DeleteObject(Red);
}

TEST_F(Shapes, FillRectWithBrushZeroUsesTheSelectedBrush) {
    HBRUSH Red = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ Old = SelectObject(T.DC, Red);
    RECT R{1, 1, 3, 2};
    EXPECT_NE(FillRect(T.DC, &R, 0), 0);
    // From here a brush argument of 0 resolves to the null brush, so the second rectangle must
    // leave no trace in the picture.
    SelectObject(T.DC, GetStockObject(NULL_BRUSH));
    RECT Next{4, 1, 6, 2};
    EXPECT_NE(FillRect(T.DC, &Next, 0), 0) << "the null brush paints nothing and is no failure";
    EXPECT_EQ(Pic(),
              "........\n"
              ".rr.....\n"
              "........\n"
              "........\n"
              "........\n"
              "........\n");
    SelectObject(T.DC, Old);
    DeleteObject(Red);
}

TEST_F(Shapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    // The outline lies inside the exclusive bounds, on columns 1 to 5 and rows 1 to 4, which
    // leaves a 3x2 interior for the brush.
    EXPECT_TRUE(Rectangle(T.DC, 1, 1, 6, 5));  // stock: black pen, white brush
    HGDIOBJ OldPen = SelectObject(T.DC, GetStockObject(NULL_PEN));
    HBRUSH Red = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ OldBrush = SelectObject(T.DC, Red);
    // The corners are sorted to (6, 4)-(8, 6). With no pen, the brush fills all four pixels, right
    // up to the exclusive edges.
    EXPECT_TRUE(Rectangle(T.DC, 8, 4, 6, 6)) << "corners in either order";
    EXPECT_EQ(Pic(),
              "........\n"
              ".#####..\n"
              ".#ooo#..\n"
              ".#ooo#..\n"
              ".#####rr\n"
              "......rr\n");
    SelectObject(T.DC, OldPen);
    SelectObject(T.DC, GetStockObject(NULL_BRUSH));
    // Fill passes its own brush to FillRect, so the null brush just selected does not stop it from
    // clearing the image.
    T.Fill(Sentinel);
    // Only the right edge in column 2 and the bottom edge in row 2 fall on the bitmap. The rest of
    // the outline is cut off, not moved to the border.
    EXPECT_TRUE(Rectangle(T.DC, -2, -2, 3, 3)) << "clipped at the top left";
    HPEN Thick = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
    SelectObject(T.DC, Thick);
    // A pen of width 2 grows inwards: the 5x5 rectangle loses two pixels on each side, so only (5,
    // 3) is interior, and the null brush leaves it as Sentinel.
    EXPECT_TRUE(Rectangle(T.DC, 3, 1, 8, 6));
    EXPECT_EQ(Pic(),
              "..#.....\n"
              "..#ooooo\n"
              "###ooooo\n"
              "...oo.oo\n"
              "...ooooo\n"
              "...ooooo\n");
    // The original brush and pen go back first, so that Red and Thick are no longer selected when
    // they are deleted.
    SelectObject(T.DC, OldBrush);
    SelectObject(T.DC, OldPen);
    DeleteObject(Red);
    DeleteObject(Thick);
}

// A graphic control draws into its parent's DC this way: the origin moved to
// its corner, the clip narrowed to it, and everything put back afterwards.
TEST_F(Shapes, ViewportAndClipAreSavedAndRestored) {
    HBRUSH Red = CreateSolidBrush(RGB(0, 0, 255));
    RECT All{-100, -100, 100, 100};
    EXPECT_EQ(SaveDC(T.DC), 1);
    POINT Old{9, 9};
    EXPECT_TRUE(OffsetViewportOrgEx(T.DC, 2, 1, &Old));
    EXPECT_EQ(Old.x, 0);
    // The rectangle is logical, so with the origin at (2, 1) it covers device columns 2 to 4 and
    // rows 1 to 3, the 3x3 block in the picture below.
    EXPECT_EQ(IntersectClipRect(T.DC, 0, 0, 3, 3), SIMPLEREGION);
    EXPECT_NE(FillRect(T.DC, &All, Red), 0);
    EXPECT_EQ(SetPixel(T.DC, 0, 0, RGB(0, 0, 0)), RGB(0, 0, 0)) << "logical (0,0) is at (2,1)";
    // Logical x 3 is device x 5, one past the clip's last column.
    EXPECT_EQ(GetPixel(T.DC, 3, 0), CLR_INVALID) << "outside the clip";

    // A second state: the pen and brush come back with it, the clip only narrows.
    EXPECT_EQ(SaveDC(T.DC), 2);
    SelectObject(T.DC, Red);
    SelectObject(T.DC, GetStockObject(WHITE_PEN));
    EXPECT_TRUE(SetViewportOrgEx(T.DC, 0, 0, nullptr));
    // With the origin back at 0 this starts at device column 5, exactly where the existing clip
    // ends. Both are half-open, so they share no pixel.
    EXPECT_EQ(IntersectClipRect(T.DC, 5, 0, 8, 6), NULLREGION) << "beside the clip: nothing left";
    // An empty clip still counts as success. The picture below would show it if anything had been
    // painted here.
    EXPECT_NE(FillRect(T.DC, &All, Red), 0);
    EXPECT_TRUE(RestoreDC(T.DC, -1));
    POINT Now{};
    EXPECT_TRUE(GetViewportOrgEx(T.DC, &Now));
    EXPECT_EQ(Now.x, 2);
    EXPECT_EQ(Now.y, 1);
    EXPECT_EQ(GetCurrentObject(T.DC, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(T.DC, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetPixel(T.DC, 3, 0), CLR_INVALID) << "the first state's clip is back";

    // The number is 2 again because restoring removed the second state while the first is still
    // saved.
    EXPECT_EQ(SaveDC(T.DC), 2);
    // Going back to state 1 drops state 2 as well, which leaves nothing saved for the failing
    // calls at the end.
    EXPECT_TRUE(RestoreDC(T.DC, 1)) << "a state by its number, and those after it";
    EXPECT_TRUE(GetViewportOrgEx(T.DC, &Now));
    EXPECT_EQ(Now.x, 0);
    EXPECT_EQ(Pic(),  // read through the DC as it was at the start
              "........\n"
              "..#rr...\n"
              "..rrr...\n"
              "..rrr...\n"
              "........\n"
              "........\n");
    T.Fill(Sentinel);
    EXPECT_NE(FillRect(T.DC, &All, Red), 0);
    EXPECT_EQ(Pic().find('.'), std::string::npos) << "no clip left";

    // Nothing is saved any more, so 1 and -1 fail just as 0 and 3 do.
    for (int Bad : {0, 1, -1, 3}) EXPECT_FALSE(RestoreDC(T.DC, Bad)) << Bad;
    EXPECT_EQ(SaveDC(0), 0);
    EXPECT_FALSE(RestoreDC(0, -1));
    EXPECT_EQ(IntersectClipRect(0, 0, 0, 1, 1), ERROR);
    DeleteObject(Red);
}

// A program's clip is held in device coordinates: it moves with a window DC.
TEST(SurfaceDC, AProgramsClipMovesWithTheDC) {
    std::vector<uint8_t> Pixels(size_t(10 * 4 * 8), 0);
    HDC DC = Gdi::CreateTargetDC(Surface32(Pixels, 10, 8), POINT{3, 2}, RECT{3, 2, 7, 5});
    ASSERT_NE(DC, 0u);
    // In surface coordinates this is (4, 2)-(13, 12), which the DC's own clip cuts down to (4,
    // 2)-(7, 5).
    EXPECT_EQ(IntersectClipRect(DC, 1, 0, 10, 10), SIMPLEREGION);
    // Logical (0, 0) is surface (3, 2): inside the clip given at creation but left of the
    // program's own.
    EXPECT_EQ(SetPixel(DC, 0, 0, RGB(0, 0, 1)), CLR_INVALID);
    EXPECT_EQ(SetPixel(DC, 1, 0, RGB(0, 0, 1)), RGB(0, 0, 1));
    // A row is 10 * 4 = 40 bytes, so this is the blue byte of surface pixel (4, 2).
    EXPECT_EQ(Pixels[2 * 40 + 4 * 4], 1);
    EXPECT_TRUE(Gdi::SetDCOrigin(DC, POINT{0, 0}));
    EXPECT_TRUE(Gdi::SetDCClip(DC, RECT{0, 0, 10, 8}));
    // SetDCClip replaced only the outer clip. The program's clip moved with the origin to (1,
    // 0)-(10, 10), so it still shuts out column 0 but admits (9, 7).
    EXPECT_EQ(SetPixel(DC, 0, 0, RGB(0, 0, 2)), CLR_INVALID);
    EXPECT_EQ(SetPixel(DC, 9, 7, RGB(0, 0, 2)), RGB(0, 0, 2));
    EXPECT_EQ(Pixels[7 * 40 + 9 * 4], 2);
    EXPECT_TRUE(DeleteDC(DC));
}

// A DC over a surface someone else owns (as a window's back buffer will be):
// drawing lands at the origin, stays inside the clip, takes the lock and reports what it touched.
TEST(SurfaceDC, OriginClipAndDirtyRectangles) {
    std::vector<uint8_t> Pixels(size_t(10 * 4 * 8), 0x11);
    std::mutex Lock;
    std::vector<RECT> Dirty;
    auto Surface = Surface32(Pixels, 10, 8);
    Surface->Lock = &Lock;
    Surface->OnDirty = [&](const RECT& R) {
        // The attempt succeeds only if the drawing call no longer holds the mutex, so a callback
        // may itself lock the surface. It is unlocked at once for the next draw.
        EXPECT_TRUE(Lock.try_lock()) << "told after the lock is released";
        Lock.unlock();
        Dirty.push_back(R);
    };
    HDC DC = Gdi::CreateTargetDC(Surface, POINT{3, 2}, RECT{3, 2, 7, 5});
    ASSERT_NE(DC, 0u);
    EXPECT_EQ(GetObjectType(DC), OBJ_DC);

    // This reads the buffer directly rather than through GetPixel, so the check does not depend on
    // the DC's origin or clip.
    auto At = [&](int X, int Y) {
        uint32_t V;
        std::memcpy(&V, Pixels.data() + Y * 40 + X * 4, 4);
        return V;
    };
    EXPECT_EQ(SetPixel(DC, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(At(3, 2), 0x010203u);
    EXPECT_EQ(GetPixel(DC, -1, 0), CLR_INVALID) << "left of the clip";
    EXPECT_EQ(GetPixel(DC, 4, 0), CLR_INVALID) << "right of the clip";

    HBRUSH Brush = CreateSolidBrush(RGB(0xAA, 0xBB, 0xCC));
    RECT All{-100, -100, 100, 100};
    EXPECT_NE(FillRect(DC, &All, Brush), 0);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 10; ++X) {
            bool Inside = X >= 3 && X < 7 && Y >= 2 && Y < 5;
            // Painted pixels also have their unused top byte set to 0, while untouched ones keep
            // all four 0x11 bytes.
            EXPECT_EQ(At(X, Y), Inside ? 0xAABBCCu : 0x11111111u) << X << "," << Y;
        }
    // One report comes from SetPixel and one from FillRect; the GetPixel calls add none.
    ASSERT_EQ(Dirty.size(), 2u);
    EXPECT_EQ(Dirty[0].left, 3);
    // Reports are in surface coordinates and already clipped: logical pixel (0, 0) appears as
    // columns 3 to 4, right edge exclusive.
    EXPECT_EQ(Dirty[0].right, 4);
    EXPECT_EQ(Dirty[1].left, 3);
    EXPECT_EQ(Dirty[1].top, 2);
    EXPECT_EQ(Dirty[1].right, 7);
    EXPECT_EQ(Dirty[1].bottom, 5);

    // Moving the DC (a control moved inside its window).
    EXPECT_TRUE(Gdi::SetDCOrigin(DC, POINT{0, 0}));
    EXPECT_TRUE(Gdi::SetDCClip(DC, RECT{0, 0, 2, 2}));
    EXPECT_EQ(SetPixel(DC, 1, 1, 0), 0u);
    // This pixel was drawable under the old clip, so its refusal shows that the new clip replaced
    // it.
    EXPECT_EQ(SetPixel(DC, 3, 2, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(DC, Brush), GetStockObject(WHITE_BRUSH)) << "brushes and pens select as usual";

    // A new back buffer (the window was resized); without a clip the whole surface is open.
    std::vector<uint8_t> Larger(size_t(12 * 4 * 9), 0);
    auto Resized = Surface32(Larger, 12, 9);
    EXPECT_TRUE(Gdi::SetDCTarget(DC, Resized));
    // The 2x2 clip set above outlives the change of target, so it has to be dropped before the far
    // corner can be drawn.
    EXPECT_TRUE(Gdi::ResetDCClip(DC));
    EXPECT_EQ(Gdi::GetDCTarget(DC), Resized);
    EXPECT_EQ(SetPixel(DC, 11, 8, RGB(0, 0, 9)), RGB(0, 0, 9));
    // The new rows are 12 * 4 = 48 bytes long, so an offset still using the old stride of 40 would
    // miss this byte.
    EXPECT_EQ(Larger[8 * 48 + 11 * 4], 9);
    EXPECT_EQ(SetPixel(DC, 12, 8, 0), CLR_INVALID);
    EXPECT_FALSE(Gdi::SetDCTarget(DC, nullptr));
    TDib D = MakeDib(1, 1, 24, BI_RGB, {}, {}, 0);
    void* Bits;
    HBITMAP Bitmap = CreateDIBSection(0, D.Header(), DIB_RGB_COLORS, &Bits, 0, 0);
    EXPECT_EQ(SelectObject(DC, Bitmap), 0u) << "a DC over a surface takes no bitmap";
    // The DC goes first because Brush is still selected in it.
    EXPECT_TRUE(DeleteDC(DC));
    DeleteObject(Bitmap);
    DeleteObject(Brush);
}

}  // namespace
