// Colours: system colour resolution and colour names.
#include <gtest/gtest.h>

#include "classlib/Graphics.h"

using namespace Graphics;
using Windows::RGB;

namespace {

// Checks the colour constants, the lookup that turns a system colour into plain RGB, and the
// conversions between colours and text. A plain TColor keeps red in its lowest byte, while a
// system colour has 0xFF on top and a table index at the bottom, so clBtnFace, 0xFF00000F, is
// entry 15. ColorToRGB replaces only the second kind, and the text functions must give back the
// value they were given.
TEST(Color, ConstantsHoldRedLowest) {
    EXPECT_EQ(clRed, RGB(255, 0, 0));
    EXPECT_EQ(clLime, RGB(0, 255, 0));
    EXPECT_EQ(clBlue, RGB(0, 0, 255));
    EXPECT_EQ(clMaroon, RGB(128, 0, 0));
    EXPECT_EQ(clTeal, RGB(0, 128, 128));
    EXPECT_EQ(clSilver, RGB(192, 192, 192));
    EXPECT_EQ(clBtnFace, 0xFF00000Fu);
    EXPECT_EQ(clInfoBk, 0xFF000018u);
}

TEST(Color, SystemColoursResolveFromTheTable) {
    const struct {
        TColor Color;
        Windows::COLORREF Rgb;
    } Cases[] = {
        {clScrollBar, RGB(212, 208, 200)},     {clBackground, RGB(58, 110, 165)}, {clActiveCaption, RGB(10, 36, 106)},
        {clWindow, RGB(255, 255, 255)},        {clWindowText, RGB(0, 0, 0)},      {clBtnFace, RGB(212, 208, 200)},
        {clBtnShadow, RGB(128, 128, 128)},     {clBtnHighlight, RGB(255, 255, 255)},
        {clHighlight, RGB(10, 36, 106)},       {cl3DDkShadow, RGB(64, 64, 64)},   {clInfoText, RGB(0, 0, 0)},
        {clInfoBk, RGB(255, 255, 225)},
    };
    for (const auto& C : Cases) EXPECT_EQ(ColorToRGB(C.Color), C.Rgb) << std::hex << C.Color;
    // Every index of the table gives a colour without a top byte; past it, black.
    for (TColor I = 0; I <= 24; ++I) EXPECT_EQ(ColorToRGB(clSystemColor | I) >> 24, 0u) << I;
    EXPECT_EQ(ColorToRGB(clSystemColor | 25), 0u);
    EXPECT_EQ(ColorToRGB(clSystemColor | 0xFF), 0u);
}

TEST(Color, OtherColoursUnchanged) {
    // clNone and clDefault are no table indices, so they too must come through as they are.
    for (TColor C : {clBlack, clRed, clWhite, TColor(0x123456), clNone, clDefault}) EXPECT_EQ(ColorToRGB(C), C);
}

TEST(Color, NamesRoundTrip) {
    for (TColor C : {clBlack, clFuchsia, clNone, clBtnFace, cl3DLight, clInfoBk}) {
        std::string Name;
        ASSERT_TRUE(ColorToIdent(C, Name));
        TColor Back = 0;
        // The upper-cased name must still be found, so the lookup ignores case.
        ASSERT_TRUE(IdentToColor(SysUtils::UpperCase(Name), Back)) << Name;
        EXPECT_EQ(Back, C);
        EXPECT_EQ(StringToColor(ColorToString(C)), C);
    }
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(StringToColor("$00123456"), 0x123456u);
    // Read as an unsigned 32-bit number, -16777201 is 0xFF00000F: the sign bit belongs to the
    // system colour mark.
    EXPECT_EQ(StringToColor("-16777201"), clBtnFace);  // as form files write it
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_THROW(StringToColor("clNoSuchColour"), SysUtils::EConvertError);
    EXPECT_THROW(StringToColor(""), SysUtils::EConvertError);
    EXPECT_THROW(StringToColor("$"), SysUtils::EConvertError);
}

}  // namespace
