/*
 * Checks the button's blend arithmetic, the rebuilds and paints its setters cause, the cutting of
 * a glyph into three frames, their placement and painting, form text, and the release of handles.
 * The pixel tests give a button a strip whose pixels encode their own column, row and image, then
 * compare frames or the form's window with values computed here, so a wrong pixel tells where it
 * was taken from. Two row orders meet: glyph and window rows count from the top, frame rows from
 * the bottom. Case tables drive the setter, cut and placement tests, each with its own fixture
 * class.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ButtonFixture.h"

using namespace ButtonTest;
using MorphBitButton::BlendByte;

namespace {

// The exact rule with plain division: the integer nearest to Num / 100, an
// exact half going to the even neighbour.
unsigned ReferenceRound(unsigned Num) {
    // The quotient's parity settles a tie: 50 gives Q 0, even, so 0; 150 gives Q 1, odd, so 2;
    // 12750 gives Q 127, odd, so 128. Above a remainder of 50 the result goes up whatever the
    // parity.
    const unsigned Q = Num / 100, R = Num % 100;
    return R > 50 || (R == 50 && Q % 2 == 1) ? Q + 1 : Q;
}

}  // namespace

TEST(Blend, RoundsToNearestWithTiesToEven) {
    struct Case {
        unsigned N, L, P, Out;
    };
    // The sum is L * P + N * (100 - P), so P is the weight of L. {82, 32, 1} gives 32 + 8118 =
    // 8150, or 81.5, which goes to the even 82; {0, 1, 50} gives 0.5, which goes down to 0.
    // Percents 0 and 100 must return N and L untouched.
    for (const Case& C : {Case{0, 255, 50, 128}, Case{0, 1, 50, 0}, Case{0, 3, 50, 2}, Case{82, 32, 1, 82},
                          Case{10, 200, 0, 10}, Case{10, 200, 100, 200}, Case{255, 0, 50, 128}})
        EXPECT_EQ(BlendByte(C.N, C.L, C.P), C.Out) << C.N << " " << C.L << " " << C.P;
}

// The largest sum is 255 * 100 = 25500, which fits the uint16_t argument, so one loop over the sum
// covers every N, L and P without trying each triple.
TEST(Blend, MatchesTheExactRuleForEveryInput) {
    // The blend depends on its inputs only through L * P + N * (100 - P), 0 to 25500.
    for (unsigned Num = 0; Num <= 25500; ++Num)
        ASSERT_EQ(MorphBitButton::RoundDiv100(static_cast<uint16_t>(Num)), ReferenceRound(Num)) << Num;
    // The row routine agrees with the byte rule, at every percent and odd lengths.
    uint8_t N[37], L[37], Out[37];
    // N climbs from 3 to 255 while L falls from 255 to 75, and both are 150 at I = 21, so the row
    // holds bytes that blend upwards, downwards and not at all. No value leaves the byte range, so
    // the casts lose nothing.
    for (int I = 0; I < 37; ++I) {
        N[I] = static_cast<uint8_t>(I * 7 + 3);
        L[I] = static_cast<uint8_t>(255 - I * 5);
    }
    for (unsigned P = 0; P <= 100; ++P) {
        // A length of 37 is no multiple of 4, 8 or 16, so a routine that works in blocks also has
        // to get its leftover bytes right.
        MorphBitButton::BlendRow(N, L, Out, 37, P);
        for (int I = 0; I < 37; ++I) ASSERT_EQ(Out[I], BlendByte(N[I], L[I], P)) << I << " " << P;
    }
}

TEST_F(ButtonFixture, ANewButtonHasItsDefaults) {
    // Built directly and not through AddButton, whose SetBounds would resize the button and make
    // its frames, and then the null frame check below would fail.
    auto* B = new TMorphBitButton(Form.get());
    EXPECT_EQ(B->Width(), 25);
    EXPECT_EQ(B->Height(), 18);
    EXPECT_EQ(B->Color(), Graphics::clBlack);
    EXPECT_EQ(B->Kind(), MorphBitButton::bkCustom);
    EXPECT_FALSE(B->Stretch());
    EXPECT_EQ(B->HAlign(), MorphBitButton::haCenter);
    EXPECT_EQ(B->VAlign(), MorphBitButton::vaCenter);
    EXPECT_EQ(B->Percent(), 0);
    EXPECT_EQ(B->Speed(), 6);
    EXPECT_TRUE(B->Enabled());
    EXPECT_EQ(B->ControlMenu(), nullptr);
    // The default strip is three 25 pixel images side by side, which matches the default button
    // size of 25 by 18.
    EXPECT_EQ(B->Glyph()->Width(), 75);
    EXPECT_EQ(B->Glyph()->Height(), 18);
    EXPECT_EQ(B->Glyph()->PixelFormat(), Graphics::pf24bit);
    EXPECT_EQ(B->NormalFrame(), nullptr);  // no rebuild before Loaded or a resize
    EXPECT_EQ(B->OwnerWindow(), Form->Handle());
}

TEST_F(ButtonFixture, AButtonWithoutAWindowedOwnerHasNoOwnerWindow) {
    // Plain is a component but has no window, so having an owner is not enough for OwnerWindow to
    // be set; Orphan covers the case of no owner at all.
    Classes::TComponent Plain(nullptr);
    auto* B = new TMorphBitButton(&Plain);
    EXPECT_EQ(B->OwnerWindow(), 0u);
    TMorphBitButton Orphan(nullptr);
    EXPECT_EQ(Orphan.OwnerWindow(), 0u);
}

struct SetterCase {
    const char* Name;
    std::function<void(TCountingButton&)> Act;
    // Exact counts expected from Act alone, not minimums: a setter that rebuilt or painted twice
    // would fail its case.
    int Rebuilds, Paints;
    // May be null where the counts say all there is to check; the test then skips it.
    std::function<bool(TCountingButton&)> Check;
};

class ButtonSetters : public ButtonFixture, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(ButtonSetters, RebuildAndRepaintAsEachPropertyNeeds) {
    const SetterCase& C = GetParam();
    auto* B = AddButton<TCountingButton>(10, 10, 25, 18);
    // Starts from 40, neither a limit nor the default, so that the cases for a rejected percent
    // can tell "kept the old value" from "clamped" or "reset".
    B->SetPercent(40);
    // Creating and sizing the button and setting the percent have already rebuilt and painted, so
    // the counters are cleared just before the action.
    B->Rebuilds = B->Paints = 0;
    C.Act(*B);
    EXPECT_EQ(B->Rebuilds, C.Rebuilds);
    EXPECT_EQ(B->Paints, C.Paints);
    if (C.Check) {
        EXPECT_TRUE(C.Check(*B));
    }
}

// A setter that changes what the frames hold or where they go costs one rebuild and one paint,
// even if the value is the same. Percent only changes the mix of existing frames, so it paints
// without a rebuild. Percents outside 0 to 100 and a speed of 0 are ignored, but a negative speed
// is stored. After Resize the frame is still 25 wide, because without Stretch it has the size of
// the glyph image, not of the button.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonSetters,
    ::testing::Values(
        SetterCase{"Color", [](TCountingButton& B) { B.SetColor(Graphics::clRed); }, 1, 1,
                   [](TCountingButton& B) { return B.Color() == Graphics::clRed; }},
        SetterCase{"ColorUnchanged", [](TCountingButton& B) { B.SetColor(B.Color()); }, 1, 1, nullptr},
        SetterCase{"Glyph", [](TCountingButton& B) { B.SetGlyph(CodedStrip(30, 10).get()); }, 1, 1,
                   [](TCountingButton& B) { return B.Glyph()->Width() == 30 && B.NormalFrame()->Width() == 10; }},
        SetterCase{"HAlign", [](TCountingButton& B) { B.SetHAlign(MorphBitButton::haLeft); }, 1, 1, nullptr},
        SetterCase{"VAlign", [](TCountingButton& B) { B.SetVAlign(MorphBitButton::vaBottom); }, 1, 1, nullptr},
        SetterCase{"Stretch", [](TCountingButton& B) { B.SetStretch(true); }, 1, 1, nullptr},
        SetterCase{"Disable", [](TCountingButton& B) { B.SetEnabled(false); }, 1, 1, nullptr},
        SetterCase{"Resize", [](TCountingButton& B) { B.SetWidth(40); }, 1, 1,
                   [](TCountingButton& B) { return B.NormalFrame()->Width() == 25; }},
        SetterCase{"Percent", [](TCountingButton& B) { B.SetPercent(100); }, 0, 1,
                   [](TCountingButton& B) { return B.Percent() == 100; }},
        SetterCase{"PercentUnchanged", [](TCountingButton& B) { B.SetPercent(40); }, 0, 1, nullptr},
        SetterCase{"PercentAbove", [](TCountingButton& B) { B.SetPercent(101); }, 0, 0,
                   [](TCountingButton& B) { return B.Percent() == 40; }},
        SetterCase{"PercentBelow", [](TCountingButton& B) { B.SetPercent(-1); }, 0, 0,
                   [](TCountingButton& B) { return B.Percent() == 40; }},
        SetterCase{"SpeedZero", [](TCountingButton& B) { B.SetSpeed(0); }, 0, 0,
                   [](TCountingButton& B) { return B.Speed() == 6; }},
        SetterCase{"SpeedNegative", [](TCountingButton& B) { B.SetSpeed(-3); }, 0, 0,
                   [](TCountingButton& B) { return B.Speed() == -3; }},
        SetterCase{"Kind", [](TCountingButton& B) { B.SetKind(MorphBitButton::bkClose); }, 0, 0,
                   [](TCountingButton& B) { return B.Kind() == MorphBitButton::bkClose; }}),
    [](const ::testing::TestParamInfo<SetterCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ButtonFixture, AssigningAGlyphCopiesIt) {
    auto* B = AddButton(0, 0, 25, 18);
    auto Strip = CodedStrip(75, 18);
    B->SetGlyph(Strip.get());
    // Both changes touch the source after the assignment: a shared bitmap would now show white at
    // the corner and be 3 pixels wide.
    Strip->Canvas()->SetPixels(0, 0, Graphics::clWhite);
    Strip->SetSize(3, 3);
    EXPECT_EQ(B->Glyph()->Width(), 75);
    EXPECT_EQ(B->Glyph()->Canvas()->Pixels(0, 0), Windows::RGB(0, 0, 0x20));
}

TEST_F(ButtonFixture, RebuildingReplacesAllThreeFrames) {
    auto* B = AddButton(0, 0, 25, 18);
    // Setting an unchanged colour still rebuilds, so the frames are made twice more here before
    // they are compared.
    B->SetColor(Graphics::clBlack);
    B->SetColor(Graphics::clBlack);
    ASSERT_NE(B->NormalFrame(), nullptr);
    EXPECT_NE(B->NormalFrame(), B->HighlightedFrame());
    EXPECT_NE(B->HighlightedFrame(), B->DisabledFrame());
}

// ---- glyph cut ----

struct CutCase {
    const char* Name;
    // StripWidth / 3, rounded down, is the width of the first two images; the third takes whatever
    // is left.
    int StripWidth, ButtonWidth, ButtonHeight;
    bool Stretch;
    // The size of all three frames: the control's size with Stretch, otherwise one glyph image,
    // even when the control is smaller.
    int FrameWidth, FrameHeight;
};

class GlyphCut : public ButtonFixture, public ::testing::WithParamInterface<CutCase> {};

TEST_P(GlyphCut, EachFrameHoldsItsImageUpright) {
    const CutCase& C = GetParam();
    auto* B = AddButton(0, 0, C.ButtonWidth, C.ButtonHeight);
    B->SetColor(0x00332211);  // frames show it as 0x112233 where no image lands
    auto Strip = CodedStrip(C.StripWidth, 18);
    B->SetStretch(C.Stretch);
    B->SetGlyph(Strip.get());
    const int K = C.StripWidth / 3;
    // Fetched after the last setter, since each setter above rebuilds the frames and an earlier
    // pointer could be stale.
    frame::TFrame* Frames[3] = {B->NormalFrame(), B->HighlightedFrame(), B->DisabledFrame()};
    for (int Image = 0; Image < 3; ++Image) {
        frame::TFrame* F = Frames[Image];
        ASSERT_EQ(F->Width(), C.FrameWidth);
        ASSERT_EQ(F->Height(), C.FrameHeight);
        // A strip of 76 gives K = 25, so the disabled image starts at column 50 and is 26 wide,
        // one more than its frame.
        const int SrcLeft = Image * K, SrcWidth = Image == 2 ? C.StripWidth - 2 * K : K;
        for (int Y = 0; Y < F->Height(); ++Y)
            for (int X = 0; X < F->Width(); ++X) {
                uint32_t Expected;
                // Maps pixel centres in whole numbers, the factor 2 standing in for the half
                // pixel. From 25 to 77 columns, X = 76 gives 153 * 25 / 154 = 24, the last source
                // column, so the result stays inside the image.
                if (C.Stretch) {
                    // Nearest neighbour from the image onto the whole control.
                    Expected = Coded(SrcLeft + (2 * X + 1) * SrcWidth / (2 * C.ButtonWidth),
                                     (2 * Y + 1) * 18 / (2 * C.ButtonHeight), Image);
                } else if (X >= C.ButtonWidth || Y >= C.ButtonHeight) {
                    Expected = 0x112233;  // cut off by the control's size
                } else {
                    // An image of width K is copied column for column. The 26 wide one is squeezed
                    // into 25: X = 11 gives 23 * 26 / 50 = 11 and X = 12 gives 25 * 26 / 50 = 13,
                    // so source column 12 is dropped.
                    Expected = Coded(SrcLeft + (SrcWidth == K ? X : (2 * X + 1) * SrcWidth / (2 * K)), Y, Image);
                }
                // Display row Y is memory row Height - 1 - Y.
                ASSERT_EQ(F->GetPixel(X, F->Height() - 1 - Y), Expected)
                    << "image " << Image << " at " << X << "," << Y;
            }
    }
}

// Larger and Smaller keep the 25 by 18 frame. In the 10 by 10 control only the first 10 columns
// and rows carry the image, and the rest of the frame is the colour.
INSTANTIATE_TEST_SUITE_P(Table, GlyphCut,
                         ::testing::Values(CutCase{"Own", 75, 25, 18, false, 25, 18},
                                           CutCase{"Stretched", 75, 77, 81, true, 77, 81},
                                           CutCase{"Larger", 75, 69, 81, false, 25, 18},
                                           CutCase{"Smaller", 75, 10, 10, false, 25, 18},
                                           CutCase{"WideDisabled", 76, 25, 18, false, 25, 18}),
                         [](const ::testing::TestParamInfo<CutCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ButtonFixture, TheDefaultGlyphIsCutIntoItsThreeImages) {
    auto* B = AddButton(0, 0, 25, 18);
    Graphics::TBitmap* G = B->Glyph();
    for (int Image = 0; Image < 3; ++Image) {
        frame::TFrame* F = Image == 0 ? B->NormalFrame() : Image == 1 ? B->HighlightedFrame() : B->DisabledFrame();
        // Samples every third row and second column. The glyph is read from the top and the frame
        // from the bottom, hence 17 - Y for a height of 18.
        for (int Y = 0; Y < 18; Y += 3)
            for (int X = 0; X < 25; X += 2)
                ASSERT_EQ(F->GetPixel(X, 17 - Y), frame::ColorToPixel(G->Canvas()->Pixels(25 * Image + X, Y)));
    }
}

TEST_F(ButtonFixture, AnEmptyGlyphShowsOnlyTheColour) {
    auto* B = AddButton(5, 5, 25, 18);
    Graphics::TBitmap Empty;
    B->SetColor(Graphics::clRed);
    B->SetGlyph(&Empty);
    // The frame object still exists but holds no bitmap, so both the enabled and the disabled
    // paint have to manage with the colour alone.
    EXPECT_EQ(B->NormalFrame()->Handle(), 0u);
    EXPECT_EQ(Shown(5 + 12, 5 + 9), 0xFF0000u);
    B->SetEnabled(false);
    EXPECT_EQ(Shown(5 + 12, 5 + 9), 0xFF0000u);
}

// ---- placement ----

struct PlaceCase {
    int Width, Height;
    MorphBitButton::THAlign H;
    MorphBitButton::TVAlign V;
    // Tops as seen on screen, from the button's upper edge. They differ when the spare height is
    // odd, because the enabled offset is counted from the bottom and the disabled one from the
    // top.
    int X, EnabledTop, DisabledTop;
};

class Placement : public ButtonFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, OffsetsAndWhereTheImageLands) {
    const PlaceCase& C = GetParam();
    auto* B = AddButton(50, 40, C.Width, C.Height);
    B->SetHAlign(C.H);
    B->SetVAlign(C.V);
    B->SetGlyph(CodedStrip(75, 18).get());
    int X = 0, Y = 0;
    B->GetOffset(X, Y, 25, 18, false);
    EXPECT_EQ(X, C.X);
    EXPECT_EQ(Y, C.DisabledTop);
    B->GetOffset(X, Y, 25, 18, true);
    // Turns the enabled offset into a top. For height 81 centred, the spare 63 halves to 31;
    // counted from the bottom that leaves 81 - 18 - 31 = 32 above the image, against 31 when
    // disabled.
    EXPECT_EQ(C.Height - 18 - Y, C.EnabledTop);

    // Find the image's top-left pixel (or check the visible corner when it starts outside).
    auto Check = [&](int ATop, int AImage) {
        // An image that starts outside is checked at the button's own corner. With X = -7 and a
        // top of -4 the pixel there must be column 7, row 4 of the image.
        const int Cx = std::max(0, C.X), Cy = std::max(0, ATop);
        EXPECT_EQ(Shown(50 + Cx, 40 + Cy), Coded(25 * AImage + Cx - C.X, Cy - ATop, AImage)) << "image " << AImage;
        if (C.X > 0) {
            EXPECT_EQ(Shown(50 + C.X - 1, 40 + Cy), 0u);  // Color (black) left of the image
        }
    };
    Check(C.EnabledTop, 0);
    B->SetEnabled(false);
    Check(C.DisabledTop, 2);
}

// The 10 by 10 case has negative spare room: 10 - 25 = -15 halves to -7, rounding towards zero, so
// the image is cropped on both sides.
INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(PlaceCase{25, 18, MorphBitButton::haCenter, MorphBitButton::vaCenter, 0, 0, 0},
                      PlaceCase{25, 18, MorphBitButton::haRight, MorphBitButton::vaBottom, 0, 0, 0},
                      PlaceCase{69, 81, MorphBitButton::haCenter, MorphBitButton::vaCenter, 22, 32, 31},
                      PlaceCase{69, 81, MorphBitButton::haRight, MorphBitButton::vaBottom, 44, 63, 63},
                      PlaceCase{69, 81, MorphBitButton::haLeft, MorphBitButton::vaTop, 0, 0, 0},
                      PlaceCase{69, 80, MorphBitButton::haLeft, MorphBitButton::vaCenter, 0, 31, 31},
                      PlaceCase{70, 81, MorphBitButton::haRight, MorphBitButton::vaTop, 45, 0, 0},
                      PlaceCase{10, 10, MorphBitButton::haCenter, MorphBitButton::vaCenter, -7, -4, -4}));

// ---- painting ----

TEST_F(ButtonFixture, PercentZeroAndHundredShowTheImagesExactly) {
    auto* B = AddButton(20, 30, 25, 18);
    B->SetGlyph(CodedStrip(75, 18).get());
    // At the two ends the blend must return one image's bytes unchanged, so the comparison is
    // exact and allows no rounding difference.
    for (int P : {0, 100}) {
        B->SetPercent(P);
        for (int Y = 0; Y < 18; Y += 4)
            for (int X = 0; X < 25; X += 3)
                ASSERT_EQ(Shown(20 + X, 30 + Y), P == 0 ? Coded(X, Y, 0) : Coded(25 + X, Y, 1));
    }
}

// Every pixel outside the image is Color, every one inside is the image's,
// also where the image's rows and the button's line up in memory (same stride)
// and the button is wider than the image.
struct FillCase {
    // The widths are chosen for the stride. At three bytes a pixel with rows padded to four, 3
    // pixels take 9 bytes, padded to 12, the same as 4 pixels; likewise 7 and 8 pixels both take
    // 24. Matching strides must not let the extra column be taken for image data.
    int StripWidth, StripHeight, Width, Height;
    MorphBitButton::THAlign H;
    MorphBitButton::TVAlign V;
};

class OutsideTheImage : public ButtonFixture, public ::testing::WithParamInterface<FillCase> {};

TEST_P(OutsideTheImage, IsTheColour) {
    const FillCase& C = GetParam();
    auto* B = AddButton(10, 10, C.Width, C.Height);
    B->SetHAlign(C.H);
    B->SetVAlign(C.V);
    B->SetColor(Graphics::clRed);
    B->SetGlyph(CodedStrip(C.StripWidth, C.StripHeight).get());
    const int K = C.StripWidth / 3;
    int X = 0, Yb = 0;
    B->GetOffset(X, Yb, K, C.StripHeight, true);
    // The enabled offset counts from the bottom, so it is turned round here. A 3 row image at the
    // bottom of a 5 row button has Yb = 0 and Top = 2.
    const int Top = C.Height - C.StripHeight - Yb;
    for (int Y = 0; Y < C.Height; ++Y)
        for (int Px = 0; Px < C.Width; ++Px) {
            const bool Inside = Px >= X && Px < X + K && Y >= Top && Y < Top + C.StripHeight;
            ASSERT_EQ(Shown(10 + Px, 10 + Y), Inside ? Coded(Px - X, Y - Top, 0) : 0xFF0000u)
                << "pixel (" << Px << ", " << Y << ")";
        }
}

// The fourth case is covered completely by its image and has no outside pixel; the last puts the
// spare column on the left instead of the right.
INSTANTIATE_TEST_SUITE_P(
    Table, OutsideTheImage,
    ::testing::Values(FillCase{9, 2, 4, 2, MorphBitButton::haLeft, MorphBitButton::vaTop},
                      FillCase{9, 3, 4, 5, MorphBitButton::haLeft, MorphBitButton::vaBottom},
                      FillCase{21, 2, 8, 3, MorphBitButton::haLeft, MorphBitButton::vaCenter},
                      FillCase{9, 2, 3, 2, MorphBitButton::haLeft, MorphBitButton::vaTop},
                      FillCase{9, 2, 4, 2, MorphBitButton::haRight, MorphBitButton::vaTop}));

TEST_F(ButtonFixture, APercentSweepMovesEveryByteMonotonically) {
    auto* B = AddButton(0, 0, 25, 18);
    // The button sits at the form's origin, so the same coordinates serve for the window and for
    // the frames. Two of the points are opposite corners.
    const int Points[][2] = {{3, 3}, {12, 9}, {20, 15}, {0, 0}, {24, 17}};
    std::vector<uint32_t> Last;
    for (int P = 0; P <= 100; ++P) {
        B->SetPercent(P);
        std::vector<uint32_t> Now;
        for (const auto& Pt : Points) Now.push_back(Shown(Pt[0], Pt[1]));
        // Last is empty on the first round, when there is no earlier percent to compare with.
        for (size_t I = 0; I < Now.size() && !Last.empty(); ++I) {
            const uint32_t N = B->NormalFrame()->GetPixel(Points[I][0], 17 - Points[I][1]);
            const uint32_t L = B->HighlightedFrame()->GetPixel(Points[I][0], 17 - Points[I][1]);
            // Blue, green and red are judged separately, since within one pixel one byte may rise
            // towards the highlighted image while another falls.
            for (int Shift : {0, 8, 16}) {
                const int From = (N >> Shift) & 0xFF, To = (L >> Shift) & 0xFF;
                const int Prev = (Last[I] >> Shift) & 0xFF, Cur = (Now[I] >> Shift) & 0xFF;
                if (To >= From) ASSERT_GE(Cur, Prev) << "P " << P;
                else ASSERT_LE(Cur, Prev) << "P " << P;
            }
        }
        Last = Now;
    }
}

TEST_F(ButtonFixture, DisabledShowsTheDisabledImageAndStillGetsTheMouse) {
    auto* B = AddButton(10, 10, 25, 18);
    B->SetGlyph(CodedStrip(75, 18).get());
    int Releases = 0;
    B->SetOnMouseUp([&](System::TObject*, Controls::TMouseButton, Controls::TShiftState, int, int) { ++Releases; });
    B->SetEnabled(false);
    EXPECT_EQ(Shown(10, 10), Coded(50, 0, 2));
    // Disabling changes the picture and the Enabled property but leaves the window itself enabled;
    // a window disabled in the system would get no mouse input and the release below would not be
    // counted.
    EXPECT_TRUE(Windows::IsWindowEnabled(B->Handle()));
    Windows::Headless::MoveMouseTo(B->Handle(), 5, 5);
    Windows::Headless::Click();
    Windows::ProcessMessages();
    EXPECT_EQ(Releases, 1);
}

TEST_F(ButtonFixture, ABackgroundColourShowsInBothStates) {
    // Much larger than the centred 25 by 18 image, so the point (1, 1) shows background and not
    // glyph.
    auto* B = AddButton(0, 0, 69, 81);
    B->SetColor(Graphics::clBtnFace);
    // Enabled: the colour's own low bytes; disabled: the system colour resolved.
    EXPECT_EQ(Shown(1, 1), frame::ColorToPixel(Graphics::clBtnFace));
    B->SetEnabled(false);
    EXPECT_EQ(Shown(1, 1), frame::ColorToPixel(Graphics::ColorToRGB(Graphics::clBtnFace)));
}

TEST_F(ButtonFixture, AZeroSizedButtonPaintsNothing) {
    // Read before the button exists, as the reference for a form that nothing has painted over.
    const uint32_t Before = Shown(30, 30);
    auto* B = AddButton(30, 30, 0, 0);
    B->Paint();
    B->SetEnabled(false);
    EXPECT_EQ(Shown(30, 30), Before);
    // The frames are still prepared at the image's size; only the painting is skipped.
    EXPECT_EQ(B->NormalFrame()->Width(), 25);
}

TEST_F(ButtonFixture, PaintingWithoutAParentWindowRaises) {
    TMorphBitButton B(nullptr);
    // Construction without a parent succeeds because it makes no frames and paints nothing. The
    // first setter that repaints needs a window and raises.
    EXPECT_THROW(B.SetColor(Graphics::clRed), SysUtils::EInvalidOperation);
}

TEST_F(ButtonFixture, AFormFileRoundTrip) {
    auto* B = AddButton(0, 0, 25, 18);
    B->SetName("MorphBitButton1");
    B->SetKind(MorphBitButton::bkClose);
    B->SetHAlign(MorphBitButton::haRight);
    B->SetGlyph(CodedStrip(75, 18).get());
    const std::string Text = Classes::WriteComponentText(B);
    // Color and Stretch are written although they hold their defaults, while VAlign, Percent and
    // Speed, also at their defaults, must be absent.
    for (const char* Line : {"Color = clBlack", "Kind = bkClose", "Stretch = False", "HAlign = haRight", "Glyph.Data"})
        EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;
    for (const char* Line : {"VAlign", "Percent", "Speed"}) EXPECT_EQ(Text.find(Line), std::string::npos) << Line;

    // Frees the name MorphBitButton1, which the text gives to the button read below; both have the
    // same owner.
    B->SetName("Original");
    auto* Read = new TCountingButton(Form.get());
    Read->SetParent(Form.get());
    // Taken after SetParent, so that any rebuild it causes is not counted against the reader.
    const int Before = Read->Rebuilds;
    Classes::ReadComponentText(Text, Read);
    // The properties read only store their values; the reader's Loaded prepares the frames once.
    EXPECT_EQ(Read->Rebuilds - Before, 1);
    EXPECT_EQ(Read->Kind(), MorphBitButton::bkClose);
    EXPECT_EQ(Read->HAlign(), MorphBitButton::haRight);
    ASSERT_NE(Read->NormalFrame(), nullptr);  // Loaded ran after reading
    EXPECT_EQ(Read->NormalFrame()->GetPixel(0, 17), Coded(0, 0, 0));
}

// A form file with a button inside another button: the inner one's window is
// made while the outer one makes its frames, and the enabled change and WM_SIZE
// it brings start rebuilds of their own; none may nest in another or leave
// frames behind.
TEST_F(ButtonFixture, AButtonInsideAButtonFromAFormFileLeavesNoFrameBehind) {
    const auto GdiObjects = [] {
        return Windows::GetGuiResources(Windows::GetCurrentProcess(), Windows::GR_GDIOBJECTS);
    };
    // The count is for the whole process and includes the fixture's own form, so only its return
    // to this value after the nested form is gone means anything.
    const Windows::DWORD Before = GdiObjects();
    std::unique_ptr<Forms::TCustomForm> Read(Forms::TCustomForm::CreateFromText(
        "object Nested: TForm\n  Left = 0\n  Top = 0\n  Width = 200\n  Height = 100\n"
        "  object Outer: TMorphBitButton\n    Left = 10\n    Top = 10\n    Width = 60\n    Height = 40\n"
        "    object Inner: TMorphBitButton\n"
        "      Left = 4\n      Top = 4\n      Width = 25\n      Height = 18\n      Enabled = False\n"
        "    end\n"
        "  end\n"
        "end\n",
        nullptr));
    Read->Show();
    Windows::ProcessMessages();
    // The inner button is looked up on the form although its parent is Outer: the components read
    // belong to the form.
    auto* Inner = dynamic_cast<TMorphBitButton*>(Read->FindComponent("Inner"));
    ASSERT_NE(Inner, nullptr);
    EXPECT_FALSE(Inner->Enabled());
    ASSERT_NE(Inner->DisabledFrame(), nullptr);
    EXPECT_EQ(Inner->DisabledFrame()->Width(), 25);
    Read.reset();
    EXPECT_EQ(GdiObjects(), Before);
}

// A windowed owner that cannot have a window (it shows nowhere): the
// constructor raises, and nothing it made so far stays behind (handles are
// counted here; LeakSanitizer sees the objects, the glyph among them).
TEST_F(ButtonFixture, AConstructorThatRaisesLeavesNothingBehind) {
    const auto GdiObjects = [] {
        return Windows::GetGuiResources(Windows::GetCurrentProcess(), Windows::GR_GDIOBJECTS);
    };
    const auto UserObjects = [] {
        return Windows::GetGuiResources(Windows::GetCurrentProcess(), Windows::GR_USEROBJECTS);
    };
    Controls::TWinControl Nowhere(nullptr);
    // Counted after Nowhere is built, so that its own objects do not count as left behind by the
    // button.
    const Windows::DWORD Gdi = GdiObjects(), User = UserObjects();
    // When a constructor throws, C++ frees the memory and destroys the finished bases and members
    // but does not run the class's own destructor. Whatever the constructor made must therefore be
    // owned by a member or base, or released before the exception leaves.
    EXPECT_THROW(new TMorphBitButton(&Nowhere), SysUtils::EInvalidOperation);
    // A half-made button left in the owner's list would be a dangling pointer when Nowhere is
    // destroyed at the end of the test.
    EXPECT_EQ(Nowhere.ComponentCount(), 0);
    EXPECT_EQ(GdiObjects(), Gdi);
    EXPECT_EQ(UserObjects(), User);
}
