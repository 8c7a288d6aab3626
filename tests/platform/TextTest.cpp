// Text on device contexts: DrawTextA's layout against its own measure, '&'
// prefixes, clipping and the viewport, background modes, fonts as gdi objects
// and their sizes, the faces behind them (also when fontconfig has none, or not
// the default one), UTF-8, pixel formats, threads, and a window's text reaching
// the display. (Bad handles: the table in HandlesTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GdiHelpers.h"
#include "HeadlessTest.h"
#include "TestFonts.h"
#include "platform/backends/headless/headless.h"
#include "platform/exceptions.h"

namespace {

using namespace Windows;
using namespace GdiTest;

constexpr COLORREF White = RGB(255, 255, 255), Red = RGB(255, 0, 0);

// The box around the pixels of AArea that pass ATest ({0,0,0,0} when none do).
template <class F>
RECT BoxWhere(const TTarget& ATarget, const RECT& AArea, F ATest) {
    RECT Box{0, 0, 0, 0};
    for (int Y = std::max(0, int(AArea.top)); Y < std::min(ATarget.Height, int(AArea.bottom)); ++Y)
        for (int X = std::max(0, int(AArea.left)); X < std::min(ATarget.Width, int(AArea.right)); ++X) {
            if (!ATest(ATarget.At(X, Y))) continue;
            if (Box.right == 0) Box = RECT{X, Y, X + 1, Y + 1};
            Box = RECT{std::min(Box.left, LONG(X)), std::min(Box.top, LONG(Y)), std::max(Box.right, LONG(X + 1)),
                       std::max(Box.bottom, LONG(Y + 1))};
        }
    return Box;
}
// What is not white paper.
RECT InkIn(const TTarget& ATarget, const RECT& AArea) {
    return BoxWhere(ATarget, AArea, [](COLORREF C) { return C != White; });
}
RECT InkIn(const TTarget& ATarget) { return InkIn(ATarget, RECT{0, 0, ATarget.Width, ATarget.Height}); }
bool Empty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

std::vector<COLORREF> PixelsOf(const TTarget& ATarget) {
    std::vector<COLORREF> Pixels;
    for (int Y = 0; Y < ATarget.Height; ++Y)
        for (int X = 0; X < ATarget.Width; ++X) Pixels.push_back(ATarget.At(X, Y));
    return Pixels;
}

HFONT MakeFont(LONG AHeight, LONG AWeight = FW_NORMAL, const std::string& AFace = "") {
    LOGFONTA F{};
    F.lfHeight = AHeight;
    F.lfWeight = AWeight;
    AFace.copy(F.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&F);
}

SIZE Extent(HDC ADC, const std::string& AText) {
    SIZE S{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(ADC, AText.data(), int(AText.size()), &S));
    return S;
}

TEXTMETRICA Metrics(HDC ADC) {
    TEXTMETRICA M{};
    EXPECT_TRUE(GetTextMetricsA(ADC, &M));
    return M;
}

// A white 24-bit target with the pinned fonts, text drawn black without a background.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestFonts::Pin();
        Prepare(Target);
    }
    static void Prepare(TTarget& ATarget) {
        ATarget.Fill(White);
        SetBkMode(ATarget.DC, TRANSPARENT);
    }
    TTarget Target{160, 90};
};

// The lines DrawTextA is to make of a text: broken at "\n", "\r\n" and "\r", none after a break at the end.
std::vector<std::string> Lines(const std::string& AText) {
    std::vector<std::string> Result;
    std::string Line;
    for (size_t I = 0; I < AText.size(); ++I) {
        if (AText[I] != '\n' && AText[I] != '\r') {
            Line += AText[I];
            continue;
        }
        Result.push_back(Line);
        Line.clear();
        if (AText[I] == '\r' && I + 1 < AText.size() && AText[I + 1] == '\n') ++I;
    }
    if (!Line.empty()) Result.push_back(Line);
    return Result;
}

struct TLayoutCase {
    const char* Name;
    const char* Text;
    UINT Format;
};

class DrawTextLayout : public TextTest, public ::testing::WithParamInterface<TLayoutCase> {};

// DT_CALCRECT says how big the text is, GetTextExtentPoint32A how wide each
// line is; DrawTextA draws each line where its alignment puts a box of that size.
TEST_P(DrawTextLayout, LinesGoWhereTheMeasureSays) {
    const TLayoutCase& C = GetParam();
    const HDC DC = Target.DC;
    const std::vector<std::string> Texts = (C.Format & DT_SINGLELINE) ? std::vector<std::string>{C.Text} : Lines(C.Text);
    const int LineHeight = Metrics(DC).tmHeight;
    const int Count = int(Texts.size());
    int Widest = 0;
    for (const std::string& T : Texts) Widest = std::max(Widest, int(Extent(DC, T).cx));

    const RECT R{10, 8, 150, 82};
    RECT Measured = R;
    EXPECT_EQ(DrawTextA(DC, C.Text, -1, &Measured, C.Format | DT_CALCRECT), Count * LineHeight);
    EXPECT_EQ(Measured.left, R.left);
    EXPECT_EQ(Measured.top, R.top);
    EXPECT_EQ(Measured.right, R.left + Widest);
    EXPECT_EQ(Measured.bottom, R.top + Count * LineHeight);
    EXPECT_EQ(InkIn(Target).right, 0) << "DT_CALCRECT draws nothing";

    const bool Single = C.Format & DT_SINGLELINE;
    const int Top = Single && (C.Format & DT_VCENTER) ? R.top + (R.bottom - R.top - LineHeight) / 2
                    : Single && (C.Format & DT_BOTTOM) ? R.bottom - LineHeight
                                                       : R.top;
    RECT Box = R;
    const int Returned = DrawTextA(DC, C.Text, -1, &Box, C.Format);
    EXPECT_EQ(Returned, Single && (C.Format & (DT_VCENTER | DT_BOTTOM)) ? Top + LineHeight - R.top : Count * LineHeight);
    EXPECT_FALSE(Empty(InkIn(Target)));
    // The same as each line put where its alignment says with TextOutA, cut to the rectangle.
    TTarget Expected(Target.Width, Target.Height);
    Prepare(Expected);
    const int Saved = SaveDC(Expected.DC);
    IntersectClipRect(Expected.DC, R.left, R.top, R.right, R.bottom);
    for (int I = 0; I < Count; ++I) {
        const std::string& Line = Texts[size_t(I)];
        const int Width = Extent(DC, Line).cx;
        const int Left = (C.Format & DT_CENTER) ? R.left + (R.right - R.left - Width) / 2
                         : (C.Format & DT_RIGHT) ? R.right - Width
                                                 : R.left;
        TextOutA(Expected.DC, Left, Top + I * LineHeight, Line.data(), int(Line.size()));
    }
    RestoreDC(Expected.DC, Saved);
    EXPECT_EQ(PixelsOf(Target), PixelsOf(Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DrawTextLayout,
    ::testing::Values(TLayoutCase{"Left", "Ag Box", DT_LEFT | DT_SINGLELINE},
                      TLayoutCase{"Centre", "Ag Box", DT_CENTER | DT_SINGLELINE},
                      TLayoutCase{"RightMiddle", "Ag Box", DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
                      TLayoutCase{"CentreBottom", "Ag Box", DT_CENTER | DT_BOTTOM | DT_SINGLELINE},
                      TLayoutCase{"LinesLeft", "One\nlonger line\r\nx", DT_LEFT},
                      TLayoutCase{"LinesCentre", "One\nlonger line\r\nx", DT_CENTER},
                      TLayoutCase{"LinesRight", "One\rlonger line\n", DT_RIGHT},
                      // Without DT_SINGLELINE the block starts at the top whatever the vertical format.
                      TLayoutCase{"LinesMiddle", "Top\nBottom", DT_VCENTER}),
    [](const ::testing::TestParamInfo<TLayoutCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TextTest, EmptyTextHasNoLines) {
    RECT R{5, 5, 50, 50};
    EXPECT_EQ(DrawTextA(Target.DC, "", -1, &R, DT_CALCRECT), 0);
    EXPECT_EQ(R.right, 5);
    EXPECT_EQ(R.bottom, 5);
    EXPECT_EQ(DrawTextA(Target.DC, nullptr, 0, &R, DT_LEFT), 0);
    EXPECT_EQ(InkIn(Target).right, 0);
}

// '&' prefixes: what is shown (the same glyphs DT_NOPREFIX draws for Shown) and
// which character is underlined: a row under it, as wide as its advance.
struct TPrefixCase {
    const char* Text;
    UINT Format;
    const char* Shown;
    const char* Before;  // what precedes the underlined character; null when none is
    const char* Letter;
};

TEST_F(TextTest, PrefixesShowAndUnderlineAsWin32Does) {
    const TPrefixCase Cases[] = {
        {"&Save", 0, "Save", "", "S"},
        {"Sa&ve", 0, "Save", "Sa", "v"},
        {"&a&b", 0, "ab", "", "a"},  // the first marked character only
        {"a&&b", 0, "a&b", nullptr, nullptr},
        {"x&", 0, "x", nullptr, nullptr},
        {"&Save", DT_NOPREFIX, "&Save", nullptr, nullptr},
        {"&Save", DT_HIDEPREFIX, "Save", nullptr, nullptr},
        {"Sa&ve", DT_PREFIXONLY, "", "Sa", "v"},
    };
    const int Ascent = Metrics(Target.DC).tmAscent;
    for (const TPrefixCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Text << " " << C.Format);
        TTarget Drawn(80, 30), Expected(80, 30);
        Prepare(Drawn);
        Prepare(Expected);
        RECT R{4, 2, 80, 30};
        RECT Measured = R;
        DrawTextA(Drawn.DC, C.Text, -1, &Measured, C.Format | DT_CALCRECT);
        if (!(C.Format & DT_PREFIXONLY)) {
            EXPECT_EQ(Measured.right - R.left, Extent(Drawn.DC, C.Shown).cx);
        }
        ASSERT_GT(DrawTextA(Drawn.DC, C.Text, -1, &R, C.Format), 0);
        DrawTextA(Expected.DC, C.Shown, -1, &R, DT_NOPREFIX);
        if (C.Letter) {
            const int Left = R.left + Extent(Drawn.DC, C.Before).cx;
            const RECT Line{Left, R.top + Ascent + 1, Left + Extent(Drawn.DC, C.Letter).cx, R.top + Ascent + 2};
            HBRUSH Black = CreateSolidBrush(0);
            FillRect(Expected.DC, &Line, Black);
            DeleteObject(Black);
        }
        EXPECT_EQ(PixelsOf(Drawn), PixelsOf(Expected));
    }
}

TEST_F(TextTest, ClipsToTheRectangleTheDCsClipAndTheViewport) {
    const HDC DC = Target.DC;
    const char* Text = "A line longer than its box";
    const SIZE Size = Extent(DC, Text);
    ASSERT_GT(Size.cx, 100);

    RECT Box{20, 10, 60, 10 + Size.cy};
    DrawTextA(DC, Text, -1, &Box, DT_LEFT);
    RECT Ink = InkIn(Target);
    EXPECT_GE(Ink.left, 20);
    EXPECT_EQ(Ink.right, 60) << "cut at the rectangle";

    Prepare(Target);
    DrawTextA(DC, Text, -1, &Box, DT_LEFT | DT_NOCLIP);
    EXPECT_EQ(InkIn(Target).right, Target.Width) << "only the bitmap's edge stops it";

    // The viewport moves logical (0, 0); a program's clip is in logical coordinates taken at the viewport.
    Prepare(Target);
    const int Saved = SaveDC(DC);
    SetViewportOrgEx(DC, 30, 40, nullptr);
    IntersectClipRect(DC, 0, 0, 25, 100);
    ASSERT_TRUE(TextOutA(DC, 0, 0, Text, int(std::strlen(Text))));
    RestoreDC(DC, Saved);  // the pixels are read through the DC too
    Ink = InkIn(Target);
    EXPECT_GE(Ink.left, 30);
    EXPECT_LE(Ink.left, 32);
    EXPECT_EQ(Ink.right, 55);
    EXPECT_GE(Ink.top, 40);
    EXPECT_LE(Ink.bottom, 40 + Size.cy);

    // Far away: nothing drawn, nothing broken.
    Prepare(Target);
    for (int At : {INT_MIN, INT_MAX, -1000000})
        EXPECT_TRUE(TextOutA(DC, At, At, Text, int(std::strlen(Text))));
    RECT Far{INT_MAX - 10, INT_MIN, INT_MAX, INT_MAX};
    DrawTextA(DC, Text, -1, &Far, DT_RIGHT | DT_NOCLIP);
    EXPECT_EQ(InkIn(Target).right, 0);
}

TEST_F(TextTest, OpaqueModeFillsEachLinesBoxWithTheBackgroundColour) {
    const HDC DC = Target.DC;
    EXPECT_EQ(SetBkMode(DC, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetBkColor(DC, Red), White) << "a new DC's background is white";
    const SIZE Size = Extent(DC, "Hi there");
    ASSERT_TRUE(TextOutA(DC, 5, 6, "Hi there", 8));
    const RECT Filled = BoxWhere(Target, RECT{0, 0, Target.Width, Target.Height}, [](COLORREF C) { return C == Red; });
    EXPECT_EQ(Filled.left, 5);
    EXPECT_EQ(Filled.top, 6);
    EXPECT_EQ(Filled.right, 5 + Size.cx);
    EXPECT_EQ(Filled.bottom, 6 + Size.cy);

    // Centred lines: each line's own box, not the rectangle's width.
    Prepare(Target);
    SetBkMode(DC, OPAQUE);
    RECT R{0, 40, 160, 90};
    DrawTextA(DC, "Wide first line\nx", -1, &R, DT_CENTER);
    const int SecondRow = 40 + Size.cy + Size.cy / 2;
    EXPECT_EQ(Target.At(10, SecondRow), White);
    EXPECT_EQ(Target.At(80, SecondRow - Size.cy), Red);
}

TEST_F(TextTest, FontsAreGdiObjectsSelectedSavedAndDeletedAsBrushesAre) {
    TTarget Other(8, 8);
    const HDC DC = Other.DC;
    const HFONT Big = MakeFont(-30, FW_BOLD, "DejaVu Sans");
    ASSERT_NE(Big, 0u);
    EXPECT_EQ(GetObjectType(Big), OBJ_FONT);
    LOGFONTA Back{};
    EXPECT_EQ(GetObjectA(Big, sizeof(Back), &Back), int(sizeof(LOGFONTA)));
    EXPECT_EQ(Back.lfHeight, -30);
    EXPECT_EQ(Back.lfWeight, FW_BOLD);
    EXPECT_STREQ(Back.lfFaceName, "DejaVu Sans");

    const HGDIOBJ Stock = GetStockObject(SYSTEM_FONT);
    EXPECT_EQ(GetObjectType(Stock), OBJ_FONT);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_FONT), Stock) << "a new DC holds the system font";
    const SIZE Small = Extent(DC, "Text");
    EXPECT_EQ(SelectObject(DC, Big), Stock);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_FONT), Big);
    const SIZE Large = Extent(DC, "Text");
    EXPECT_GT(Large.cx, 2 * Small.cx);

    // SaveDC keeps the font, the colours and the background mode.
    const int Saved = SaveDC(DC);
    EXPECT_EQ(SelectObject(DC, Stock), Big);
    EXPECT_EQ(SetTextColor(DC, Red), 0u);
    SetBkColor(DC, RGB(1, 2, 3));
    SetBkMode(DC, TRANSPARENT);
    ASSERT_TRUE(RestoreDC(DC, Saved));
    EXPECT_EQ(GetCurrentObject(DC, OBJ_FONT), Big);
    EXPECT_EQ(GetTextColor(DC), 0u);
    EXPECT_EQ(GetBkColor(DC), White);
    EXPECT_EQ(GetBkMode(DC), OPAQUE);

    // Deleting the selected font kills its handle; the DC draws with it until it is replaced.
    ASSERT_TRUE(DeleteObject(Big));
    EXPECT_EQ(GetObjectType(Big), 0u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SelectObject(Other.DC, Big), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Extent(DC, "Text").cx, Large.cx);
    EXPECT_EQ(SelectObject(DC, Stock), Big);
    EXPECT_EQ(Extent(DC, "Text").cx, Small.cx);
    // Stock fonts survive DeleteObject.
    EXPECT_TRUE(DeleteObject(Stock));
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
    EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(GetObjectType(Stock), OBJ_FONT);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateFontIndirectA(nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetBkMode(DC, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A face name that fills the field is cut to end in a 0.
    LOGFONTA Long{};
    std::fill(std::begin(Long.lfFaceName), std::end(Long.lfFaceName), 'x');
    const HFONT Cut = CreateFontIndirectA(&Long);
    GetObjectA(Cut, sizeof(Back), &Back);
    EXPECT_EQ(std::string(Back.lfFaceName), std::string(LF_FACESIZE - 1, 'x'));
    DeleteObject(Cut);
}

TEST_F(TextTest, HeightsAndWeightsGiveTheMetricsAsked) {
    const struct {
        LONG Height;
        int Em;    // the characters' pixel size; 0: a cell height is asked for
    } Cases[] = {{-12, 12}, {-24, 24}, {0, 12}, {-2, 4}, {15, 0}, {30, 0}};
    TTarget Other(8, 8);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Height);
        const HFONT Regular = MakeFont(C.Height), Bold = MakeFont(C.Height, FW_BOLD);
        SelectObject(Other.DC, Regular);
        const TEXTMETRICA M = Metrics(Other.DC);
        EXPECT_EQ(M.tmHeight, M.tmAscent + M.tmDescent);
        if (C.Em > 0) {
            EXPECT_EQ(M.tmHeight - M.tmInternalLeading, C.Em);
        } else {
            EXPECT_LE(M.tmHeight, C.Height);
            EXPECT_GE(M.tmHeight, C.Height - 2);
        }
        const SIZE Plain = Extent(Other.DC, "Bold");
        EXPECT_EQ(Plain.cy, M.tmHeight);
        EXPECT_EQ(Extent(Other.DC, "ab").cx, Extent(Other.DC, "a").cx + Extent(Other.DC, "b").cx);
        EXPECT_EQ(Extent(Other.DC, "").cx, 0);
        // Bold is wider on the same line box.
        SelectObject(Other.DC, Bold);
        const TEXTMETRICA B = Metrics(Other.DC);
        EXPECT_EQ(B.tmWeight, FW_BOLD);
        EXPECT_EQ(B.tmAscent, M.tmAscent);
        EXPECT_EQ(B.tmHeight, M.tmHeight);
        EXPECT_GT(Extent(Other.DC, "Bold").cx, Plain.cx);
        SelectObject(Other.DC, GetStockObject(SYSTEM_FONT));
        DeleteObject(Regular);
        DeleteObject(Bold);
    }
    // The default size reaches the fonts that ask for none, the stock ones too.
    const int At12 = Metrics(Other.DC).tmHeight;
    Text::SetDefaultPixelSize(24);
    EXPECT_GT(Metrics(Other.DC).tmHeight, At12 * 17 / 10);
    Text::SetDefaultPixelSize(12);
    EXPECT_EQ(Metrics(Other.DC).tmHeight, At12);
}

TEST(TextUtf8, MalformedSequencesBecomeReplacementCharacters) {
    const struct {
        std::string Bytes;
        std::u32string Expected;
    } Cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"a\xFF" "b", U"a\uFFFDb"},
        {"\x80", U"\uFFFD"},
        {"\xE2\x82x", U"\uFFFDx"},               // truncated: the prefix is one replacement
        {"\xF0\x9F\x98", U"\uFFFD"},             // truncated at the end
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"}, // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"\xC3" "A", U"\uFFFDA"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Text::DecodeUtf8(Case.Bytes), Case.Expected) << testing::PrintToString(Case.Bytes);
}

TEST_F(TextTest, TextIsMeasuredAsDecodedAndCountsAreBytes) {
    const HDC DC = Target.DC;
    EXPECT_EQ(Extent(DC, "a\xFF" "b").cx, Extent(DC, "a\xEF\xBF\xBD" "b").cx);
    EXPECT_EQ(Extent(DC, "\xE2\x82x").cx, Extent(DC, "\xEF\xBF\xBDx").cx);
    SIZE S{};
    ASSERT_TRUE(GetTextExtentPoint32A(DC, "abc", 2, &S));
    EXPECT_EQ(S.cx, Extent(DC, "ab").cx);
    // Counts: -1 means up to the 0 for DrawTextA only; a negative count elsewhere is an error.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetTextExtentPoint32A(DC, "abc", -1, &S));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TextOutA(DC, 0, 0, nullptr, 3));
    RECT R{0, 0, 100, 100};
    EXPECT_EQ(DrawTextA(DC, "abc", -2, &R, DT_CALCRECT), 0);
    EXPECT_EQ(DrawTextA(DC, "abc", -1, nullptr, 0), 0);
}

TEST_F(TextTest, PinnedFilesThatCannotBeLoadedAreAnExceptionNamingThem) {
    const std::filesystem::path NotAFont = std::filesystem::temp_directory_path() / "tovren-text-not-a-font.ttf";
    std::ofstream(NotAFont) << "This is no font.";
    const HDC DC = Target.DC;
    const HFONT Bold = MakeFont(0, FW_BOLD);
    const auto Widths = [&] {
        const int Regular = Extent(DC, "Close").cx;
        const HGDIOBJ Old = SelectObject(DC, Bold);
        const int BoldWidth = Extent(DC, "Close").cx;
        SelectObject(DC, Old);
        return std::pair{Regular, BoldWidth};
    };
    const auto Pinned = Widths();
    ASSERT_NE(Pinned.first, Pinned.second);
    const struct {
        std::string Regular, Bold, Named;
    } Cases[] = {
        {"/nonexistent/NoSuchFace.ttf", TestFonts::Bold, "/nonexistent/NoSuchFace.ttf"},
        {TestFonts::Regular, "/nonexistent/NoSuchBold.ttf", "/nonexistent/NoSuchBold.ttf"},
        {NotAFont.string(), TestFonts::Bold, NotAFont.string()},
    };
    for (const auto& Case : Cases) {
        try {
            Text::SetFontFiles(Case.Regular, Case.Bold);
            ADD_FAILURE() << "no exception for " << Case.Named;
        } catch (const SysUtils::Exception& E) {
            EXPECT_NE(E.Message().find(Case.Named), std::string::npos) << E.Message();
        }
        // A failed change leaves the fonts as they were.
        EXPECT_EQ(Widths(), Pinned);
    }
    std::filesystem::remove(NotAFont);
    // Swapped files really swap: the names are not taken for granted.
    Text::SetFontFiles(TestFonts::Bold, TestFonts::Regular);
    EXPECT_EQ(Widths(), std::pair(Pinned.second, Pinned.first));
    // Unpinned, fontconfig finds the faces by name and weight.
    Text::SetFontFiles("", "");
    const auto Found = Widths();
    EXPECT_GT(Found.second, Found.first);
    EXPECT_GT(Metrics(DC).tmHeight, 10);
    DeleteObject(Bold);
    TestFonts::Pin();
}

// Mixing is the same arithmetic whatever the format: a 24-bit and a 32-bit
// target end up with the same colours, a paletted one with its nearest entries.
TEST_F(TextTest, EveryFormatGetsTheSameColours) {
    TTarget Wide(60, 20, 32), Gray(60, 20, 8, BI_RGB, {}, [] {
        std::vector<COLORREF> Ramp;
        for (int I = 0; I < 256; ++I) Ramp.push_back(RGB(BYTE(I), BYTE(I), BYTE(I)));
        return Ramp;
    }());
    TTarget Narrow(60, 20);
    for (TTarget* T : {&Narrow, &Wide, &Gray}) {
        Prepare(*T);
        SetTextColor(T->DC, RGB(20, 40, 200));
        TextOutA(T->DC, 2, 2, "Mix", 3);
    }
    EXPECT_EQ(PixelsOf(Wide), PixelsOf(Narrow));
    EXPECT_FALSE(Empty(InkIn(Gray)));
    for (COLORREF C : PixelsOf(Gray)) ASSERT_TRUE(GetRValue(C) == GetGValue(C) && GetGValue(C) == GetBValue(C));
}

TEST_F(TextTest, ThreadsDrawTheSameText) {
    const char* Text = "Threads \xC3\xA9\xC3\xA8 \xE2\x82\xAC";
    TextOutA(Target.DC, 3, 3, Text, int(std::strlen(Text)));
    const std::vector<COLORREF> Reference = PixelsOf(Target);
    std::vector<std::vector<COLORREF>> Results(4);
    std::vector<std::thread> Threads;
    for (size_t I = 0; I < Results.size(); ++I)
        Threads.emplace_back([&, I] {
            TTarget Own(160, 90);
            Prepare(Own);
            // Sizes change under the others' feet: each font asks for its own.
            const HFONT Font = MakeFont(-int(10 + I));
            for (int Round = 0; Round < 20; ++Round) {
                SelectObject(Own.DC, Font);
                TextOutA(Own.DC, 3, 3, Text, int(std::strlen(Text)));
                SelectObject(Own.DC, GetStockObject(SYSTEM_FONT));
                Own.Fill(White);
                TextOutA(Own.DC, 3, 3, Text, int(std::strlen(Text)));
            }
            DeleteObject(Font);
            Results[I] = PixelsOf(Own);
        });
    for (std::thread& T : Threads) T.join();
    for (const std::vector<COLORREF>& R : Results) EXPECT_EQ(R, Reference);
}

// Text through a window's DC lands in its back buffer and goes to the display.
using WindowText = THeadlessTest;

TEST_F(WindowText, ReachesTheDisplay) {
    TCreateParams P;
    P.X = 0;
    P.Y = 0;
    P.Width = 120;
    P.Height = 40;
    P.Style = WS_VISIBLE | WS_POPUP;
    HWND Window = 0;
    Window = CreateWindowExA(P, [&](Messages::TMessage& M) { M.Result = DefWindowProcA(Window, M.Msg, M.WParam, M.LParam); });
    ASSERT_NE(Window, 0u);
    ProcessMessages();
    HDC DC = GetDC(Window);
    RECT Client{0, 0, 120, 40};
    HBRUSH Paper = CreateSolidBrush(White);
    FillRect(DC, &Client, Paper);
    DeleteObject(Paper);
    ProcessMessages();
    const size_t Before = Headless::WindowInfo(Window).PresentCount;
    SetBkMode(DC, TRANSPARENT);
    ASSERT_TRUE(TextOutA(DC, 10, 8, "Shown", 5));
    const SIZE Size = Extent(DC, "Shown");
    ReleaseDC(Window, DC);
    ProcessMessages();
    EXPECT_GT(Headless::WindowInfo(Window).PresentCount, Before);
    const Headless::TSnapshot S = Headless::Snapshot(Window);
    int Ink = 0, Stray = 0;
    for (int Y = 0; Y < S.Height; ++Y)
        for (int X = 0; X < S.Width; ++X) {
            const bool InBox = X >= 9 && X <= 10 + Size.cx && Y >= 8 && Y < 8 + Size.cy;
            const bool Inked = S.Color(X, Y) != White;
            Ink += InBox && Inked;
            Stray += !InBox && Inked;
        }
    EXPECT_GT(Ink, 20);
    EXPECT_EQ(Stray, 0);
    DestroyWindow(Window);
}

// With the faces fontconfig finds (a substitute for the one asked for, or the
// built-in face when it has none), every font measures and draws, and what is
// drawn stays inside what is measured. Run in a child by TextFonts below.
class UnpinnedText : public TextTest {
protected:
    void SetUp() override {
        TOVREN_SKIP_UNLESS_FONTCONFIG_CHILD();
        TextTest::SetUp();
        Text::SetFontFiles("", "");
    }
};

TEST_F(UnpinnedText, EveryFontMeasuresAndDrawsWhereItMeasured) {
    for (const char* Face : {"", "DejaVu Sans", "No Such Face"})
        for (LONG Weight : {FW_NORMAL, FW_BOLD})
            for (const char* Sample : {"Close", "Ma&ximize", "\xC3\xA9t\xC3\xA9 \xE2\x86\x92"}) {
                SCOPED_TRACE(std::string(Face) + " " + std::to_string(Weight) + " " + Sample);
                const HFONT Font = MakeFont(0, Weight, Face);
                const HGDIOBJ Old = SelectObject(Target.DC, Font);
                const TEXTMETRICA M = Metrics(Target.DC);
                EXPECT_GT(M.tmHeight, 8);
                EXPECT_GT(M.tmAveCharWidth, 2);
                const SIZE Size = Extent(Target.DC, Sample);
                EXPECT_EQ(Size.cy, M.tmHeight);
                EXPECT_GT(Size.cx, 10);
                RECT Measured{0, 0, 0, 0};
                DrawTextA(Target.DC, Sample, -1, &Measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                EXPECT_EQ(Measured.right, Size.cx);
                EXPECT_EQ(Measured.bottom, Size.cy);

                Prepare(Target);
                ASSERT_TRUE(TextOutA(Target.DC, 10, 20, Sample, int(std::strlen(Sample))));
                const RECT Ink = InkIn(Target);
                ASSERT_FALSE(Empty(Ink));
                EXPECT_GE(Ink.left, 10);
                EXPECT_LE(Ink.right, 10 + Size.cx + 1);
                EXPECT_GE(Ink.top, 20);
                EXPECT_LE(Ink.bottom, 20 + Size.cy);
                // DrawTextA draws the same glyphs (and an underline for a prefix).
                Prepare(Target);
                RECT Box{10, 20, 150, 80};
                EXPECT_EQ(DrawTextA(Target.DC, Sample, -1, &Box, DT_SINGLELINE), Size.cy);
                EXPECT_FALSE(Empty(InkIn(Target)));
                SelectObject(Target.DC, Old);
                DeleteObject(Font);
            }
    // Sizes are kept as asked: a font twice the size is about twice as tall.
    const HFONT Small = MakeFont(-12), Large = MakeFont(-24);
    SelectObject(Target.DC, Small);
    const int SmallHeight = Metrics(Target.DC).tmHeight;
    SelectObject(Target.DC, Large);
    EXPECT_GT(Metrics(Target.DC).tmHeight, SmallHeight * 3 / 2);
    SelectObject(Target.DC, GetStockObject(SYSTEM_FONT));
    DeleteObject(Small);
    DeleteObject(Large);
}

struct TFontsCase {
    const char* Name;
    std::string Face;  // the one font file fontconfig has; none when empty
    friend void PrintTo(const TFontsCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class TextFonts : public ::testing::TestWithParam<TFontsCase> {};

TEST_P(TextFonts, TextIsDrawnWhateverFontconfigHas) {
    const TestFonts::TFontconfigDir Config(GetParam().Face);
    std::string Errors;
    EXPECT_TRUE(TestFonts::RunUnderFontconfig(Config.File(), "UnpinnedText.*", Errors));
}

INSTANTIATE_TEST_SUITE_P(Configs, TextFonts,
                         ::testing::Values(TFontsCase{"NoFonts", ""}, TFontsCase{"OnlySerif", TestFonts::Serif}),
                         [](const ::testing::TestParamInfo<TFontsCase>& AInfo) { return AInfo.param.Name; });

}  // namespace
