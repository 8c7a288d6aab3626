// Shared by the menu renderer's tests: fonts by path, entries in one line each,
// menus drawn into pictures that can be searched by colour, and text measured
// in the menu fonts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Dib32Target.h"
#include "PngImage.h"
#include "TestFonts.h"
#include "platform/menu/menu_render.h"

namespace MenuPictureTest {

using namespace Windows::MenuRender;
using Windows::RECT;

constexpr uint32_t Frame = 0xA0A0A0;
// What Draw must paint over: any of it left behind is a pixel Draw forgot.
constexpr uint32_t Unpainted = 0xFF00FF;

using TFlag = bool TMenuEntry::*;
constexpr TFlag Checked = &TMenuEntry::Checked, Grayed = &TMenuEntry::Grayed, Default = &TMenuEntry::Default,
                Popup = &TMenuEntry::Popup, MenuBreak = &TMenuEntry::MenuBreak,
                MenuBarBreak = &TMenuEntry::MenuBarBreak;

inline TMenuEntry Entry(std::string AText, std::initializer_list<TFlag> AFlags = {}) {
    TMenuEntry E;
    E.Text = std::move(AText);
    for (TFlag F : AFlags) E.*F = true;
    return E;
}
inline TMenuEntry Separator() {
    TMenuEntry E;
    E.Separator = true;
    return E;
}

struct TPicture : TestPng::TImage {
    TMenuLayout Layout;
    uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
    RECT Item(size_t I) const { return Layout.Items.at(I); }
};

// A box around pixels, and how many there are.
struct TInk {
    int Left = -1, Top = -1, Right = -1, Bottom = -1;  // inclusive; -1 when there is none
    int Count = 0;
};

// Counts a pixel into a box and grows the box to hold it.
inline void Include(TInk& ABox, int X, int Y) {
    if (ABox.Count++ == 0) {
        ABox.Left = ABox.Right = X;
        ABox.Top = ABox.Bottom = Y;
        return;
    }
    ABox.Left = std::min(ABox.Left, X);
    ABox.Right = std::max(ABox.Right, X);
    ABox.Top = std::min(ABox.Top, Y);
    ABox.Bottom = std::max(ABox.Bottom, Y);
}

// The pixels of a rectangle that differ from ABackground.
inline TInk InkIn(const TPicture& APicture, const RECT& AArea, uint32_t ABackground) {
    TInk Ink;
    for (int Y = AArea.top; Y < AArea.bottom; ++Y)
        for (int X = AArea.left; X < AArea.right; ++X)
            if (APicture.At(X, Y) != ABackground) Include(Ink, X, Y);
    return Ink;
}

// Pixels of a rectangle that satisfy a test.
template <class F>
int CountIn(const TPicture& APicture, const RECT& AArea, F ATest) {
    int N = 0;
    for (int Y = AArea.top; Y < AArea.bottom; ++Y)
        for (int X = AArea.left; X < AArea.right; ++X) N += ATest(APicture.At(X, Y)) ? 1 : 0;
    return N;
}

// Where two pictures of one size differ.
inline TInk Difference(const TPicture& A, const TPicture& B) {
    TInk D;
    for (int Y = 0; Y < A.Height; ++Y)
        for (int X = 0; X < A.Width; ++X)
            if (A.At(X, Y) != B.At(X, Y)) Include(D, X, Y);
    return D;
}


inline TPicture Render(const std::vector<TMenuEntry>& AEntries, int AHighlighted = -1) {
    TPicture P;
    P.Layout = Layout(AEntries);
    P.Width = P.Layout.Width;
    P.Height = P.Layout.Height;
    const TDib32Target Target(P.Width, P.Height, Unpainted);
    Draw(Target.DC(), AEntries, P.Layout, AHighlighted);
    P.Pixels = Target.Pixels();
    return P;
}

// Text as the menus measure it: one line in the regular or the bold menu font.
inline int TextWidth(const std::string& AText, bool ABold = false) {
    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    Windows::SelectObject(DC, Font(ABold));
    Windows::SIZE Size{};
    Windows::GetTextExtentPoint32A(DC, AText.data(), int(AText.size()), &Size);
    Windows::DeleteDC(DC);
    return Size.cx;
}
inline int LineHeight() {
    const Windows::HDC DC = Windows::CreateCompatibleDC(0);
    Windows::SelectObject(DC, Font(false));
    Windows::TEXTMETRICA M{};
    Windows::GetTextMetricsA(DC, &M);
    Windows::DeleteDC(DC);
    return M.tmHeight;
}

inline int MaxChannel(uint32_t APixel) {
    return std::max({int(APixel >> 16 & 0xFF), int(APixel >> 8 & 0xFF), int(APixel & 0xFF)});
}

// Every test draws with the DejaVu files by path at 12 px, whatever the machine's font setup.
class MenuRenderTest : public testing::Test {
protected:
    void SetUp() override { TestFonts::Pin(); }
    void TearDown() override { Windows::Text::SetDefaultPixelSize(12); }
};

}  // namespace MenuPictureTest
