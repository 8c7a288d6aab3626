// The button paints a window's 32-bit pixels in place and anything else through
// a frame and a blit: both ways give the same picture.
#include <gtest/gtest.h>

#include <string>

#include "ButtonFixture.h"
#include "Dib24Target.h"

using namespace ButtonTest;

namespace {

struct PathCase {
    const char* Name;
    int Left, Top, Width, Height;  // the button on a 200 x 150 form
    int StripWidth, StripHeight;   // 0: the default glyph
    bool Stretch;
    MorphBitButton::THAlign H;
    MorphBitButton::TVAlign V;
    Graphics::TColor Color;
};

class PaintPaths : public ButtonFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PaintPaths, WindowAndMemoryShowTheSamePicture) {
    const PathCase& C = GetParam();
    auto* B = AddButton(C.Left, C.Top, C.Width, C.Height);
    B->SetColor(C.Color);
    B->SetHAlign(C.H);
    B->SetVAlign(C.V);
    B->SetStretch(C.Stretch);
    if (C.StripWidth > 0) B->SetGlyph(CodedStrip(C.StripWidth, C.StripHeight).get());
    // Pixels that are no window's: the frame-and-blit way.
    TDib24Target Memory(C.Width, C.Height, 0x5A);
    for (int P : {0, 37, 100}) {
        B->SetPercent(P);
        Windows::ProcessMessages();
        B->Canvas()->SetHandle(Memory.DC());
        B->Paint();
        B->Canvas()->SetHandle(0);
        for (int Y = 0; Y < C.Height; ++Y)
            for (int X = 0; X < C.Width; ++X) {
                const int Fx = C.Left + X, Fy = C.Top + Y;
                if (Fx >= 200 || Fy >= 150) continue;  // off the form: not shown
                ASSERT_EQ(Windows::Headless::ReadPixel(Form->Handle(), Fx, Fy), Memory.At(X, Y))
                    << C.Name << ", percent " << P << ", pixel (" << X << ", " << Y << ")";
            }
    }
    // Nothing around the button was written.
    if (C.Left > 0) {
        EXPECT_EQ(Shown(C.Left - 1, C.Top), 0xFFFFFFu) << C.Name;
    }
    if (C.Top + C.Height < 150) {
        EXPECT_EQ(Shown(C.Left, C.Top + C.Height), 0xFFFFFFu) << C.Name;
    }
}

using MorphBitButton::haCenter;
using MorphBitButton::haLeft;
using MorphBitButton::haRight;
using MorphBitButton::vaBottom;
using MorphBitButton::vaCenter;
using MorphBitButton::vaTop;

INSTANTIATE_TEST_SUITE_P(
    Table, PaintPaths,
    ::testing::Values(PathCase{"Covering", 5, 5, 25, 18, 75, 18, false, haCenter, vaCenter, Graphics::clBlack},
                      PathCase{"Centred", 10, 20, 69, 81, 75, 18, false, haCenter, vaCenter, Graphics::clRed},
                      PathCase{"BottomRight", 10, 20, 69, 81, 75, 18, false, haRight, vaBottom, Graphics::clBlue},
                      PathCase{"LargerThanTheButton", 30, 30, 10, 10, 75, 18, false, haCenter, vaCenter,
                               Graphics::clBlack},
                      // Rows of the same stride (12 bytes) in image and button.
                      PathCase{"SameStrideWider", 7, 9, 4, 2, 9, 2, false, haLeft, vaTop, Graphics::clRed},
                      PathCase{"SameStrideTaller", 7, 9, 4, 5, 9, 3, false, haLeft, vaBottom, Graphics::clRed},
                      PathCase{"Stretched", 40, 30, 77, 81, 0, 0, true, haCenter, vaCenter, Graphics::clBlack},
                      PathCase{"PartlyOffTheForm", 185, 140, 30, 20, 75, 18, false, haLeft, vaTop,
                               Graphics::clLime}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
