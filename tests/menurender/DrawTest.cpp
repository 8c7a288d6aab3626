// What the menu renderer paints: highlight, grayed and default items, check
// marks, underlines, separators, clipping, and one whole menu against a
// reference picture.
#include "MenuPictureFixture.h"

using namespace MenuPictureTest;

namespace {

// Renders small menus into pictures and checks their pixels, by counting colours within an item's
// rectangle or by comparing two pictures that differ in one respect. Most tests go through the
// fixture's Render, which takes the entries and the index of the highlighted one. The clipping
// test calls Layout and Draw itself, because it needs its own bitmap, origin and clip. The last
// test compares a whole menu with a stored picture.
bool IsDark(uint32_t C) { return MaxChannel(C) < 0x50; }

TEST_F(MenuRenderTest, PaintsFrameBackgroundAndHighlight) {
    const TPicture P = Render({Entry("&Move"), Entry("&Size"), Separator(), Entry("Ma&ximize")}, 1);
    // No pixel may keep the colour the picture had before drawing, so the renderer has to cover
    // the whole menu and cannot rely on what was there.
    EXPECT_EQ(CountIn(P, RECT{0, 0, P.Width, P.Height}, [](uint32_t C) { return C == Unpainted; }), 0);
    for (auto [X, Y] : {std::pair{0, 0}, {P.Width - 1, 0}, {0, P.Height - 1}, {P.Width - 1, P.Height - 1},
                        {P.Width / 2, 0}, {0, P.Height / 2}})
        EXPECT_EQ(P.At(X, Y), Frame) << X << ", " << Y;
    EXPECT_EQ(P.At(1, 1), MenuBackground);
    EXPECT_EQ(P.At(2, P.Height - 2), MenuBackground);

    const RECT H = P.Item(1);
    // The highlight runs across the whole item; the text on it is light.
    for (int Y = H.top; Y < H.bottom; ++Y) {
        EXPECT_EQ(P.At(H.left, Y), MenuHighlight);
        EXPECT_EQ(P.At(H.right - 1, Y), MenuHighlight);
    }
    EXPECT_GT(CountIn(P, H, [](uint32_t C) { return C == MenuHighlightText; }), 10);
    EXPECT_EQ(CountIn(P, H, IsDark), 0);
    // The columns just outside the item's rectangle stay background, so the highlight ends exactly
    // at its sides.
    EXPECT_EQ(P.At(H.left - 1, H.top), MenuBackground);
    EXPECT_EQ(P.At(H.right, H.top), MenuBackground);
    // Nothing else is highlighted; the others have black text.
    for (size_t I : {0u, 2u, 3u})
        EXPECT_EQ(CountIn(P, P.Item(I), [](uint32_t C) { return C == MenuHighlight; }), 0) << I;
    for (size_t I : {0u, 3u})  // (the separator's etch is white too)
        EXPECT_EQ(CountIn(P, P.Item(I), [](uint32_t C) { return C == MenuHighlightText; }), 0) << I;
    EXPECT_GT(CountIn(P, P.Item(0), [](uint32_t C) { return C == MenuText; }), 10);
}

TEST_F(MenuRenderTest, SeparatorIsNeverHighlighted) {
    const TPicture None = Render({Entry("One"), Separator(), Entry("Two")});
    // Index 1 is the separator itself, and index 7 lies past the three entries. Both must give the
    // same picture as no highlight at all.
    EXPECT_EQ(Render({Entry("One"), Separator(), Entry("Two")}, 1).Pixels, None.Pixels);
    EXPECT_EQ(Render({Entry("One"), Separator(), Entry("Two")}, 7).Pixels, None.Pixels);
}

TEST_F(MenuRenderTest, SeparatorIsAnEtchedLineInsetFromTheSides) {
    const TPicture P = Render({Entry("One"), Separator(), Entry("Two")});
    const RECT S = P.Item(1);
    // Searches down the middle column for the frame colour. If no row has it, Line stays -1 and
    // the assertion after the loop ends the test before Line is used as a row.
    int Line = -1;
    for (int Y = S.top; Y < S.bottom; ++Y)
        if (P.At((S.left + S.right) / 2, Y) == Frame) Line = Y;
    ASSERT_GE(Line, S.top + 2);
    // The etch is two rows, Line and the white one below it. Together the two assertions keep at
    // least two rows of the item free above and below.
    ASSERT_LT(Line + 1, S.bottom - 2);
    // The first and last columns are left out: the line is inset by one pixel, and those two must
    // still be background, as checked below.
    for (int X = S.left + 1; X < S.right - 1; ++X) {
        ASSERT_EQ(P.At(X, Line), Frame) << X;
        ASSERT_EQ(P.At(X, Line + 1), 0xFFFFFFu) << X;
    }
    EXPECT_EQ(P.At(S.left, Line), MenuBackground);
    EXPECT_EQ(P.At(S.right - 1, Line), MenuBackground);
    EXPECT_EQ(InkIn(P, RECT{S.left, S.top, S.right, Line}, MenuBackground).Count, 0);
}

TEST_F(MenuRenderTest, GrayedTextStaysGrayEvenHighlighted) {
    const std::vector<TMenuEntry> E = {Entry("&Restore\tAlt+F5", {Grayed}), Entry("&Move")};
    for (int Highlighted : {-1, 0}) {
        SCOPED_TRACE(Highlighted);
        const TPicture P = Render(E, Highlighted);
        const RECT R = P.Item(0);
        EXPECT_GT(CountIn(P, R, [](uint32_t C) { return C == MenuGrayedText; }), 10);
        EXPECT_EQ(CountIn(P, R, IsDark), 0);
        EXPECT_EQ(CountIn(P, R, [](uint32_t C) { return C == MenuHighlightText; }), 0);
        // Only the text ignores the highlight; the background behind a grayed item still changes.
        EXPECT_EQ(P.At(R.left, R.top), Highlighted == 0 ? MenuHighlight : MenuBackground);
    }
}

TEST_F(MenuRenderTest, CheckMarkOnlyInTheCheckedItemsGutter) {
    const TPicture Plain = Render({Entry("Chec&ked"), Entry("Other")});
    const TPicture P = Render({Entry("Chec&ked", {Checked}), Entry("Other")});
    const TInk Caption = InkIn(Plain, Plain.Item(0), MenuBackground);
    // The two menus differ only in the check mark, so every differing pixel belongs to the tick.
    const TInk Tick = Difference(Plain, P);
    const RECT R = P.Item(0);
    ASSERT_GE(Tick.Count, 10);
    EXPECT_GE(Tick.Left, R.left);
    // Leaves at least one empty column between the tick and the caption.
    EXPECT_LT(Tick.Right, Caption.Left - 1);
    EXPECT_GE(Tick.Top, R.top + 2);
    EXPECT_LE(Tick.Bottom, R.bottom - 3);
    EXPECT_GE(Tick.Right - Tick.Left, 5);  // a tick, not a dot
    EXPECT_GT(CountIn(P, RECT{Tick.Left, Tick.Top, Tick.Right + 1, Tick.Bottom + 1}, IsDark), 4);
    // Unchecked items have an empty gutter.
    EXPECT_EQ(InkIn(Plain, RECT{R.left, R.top, Caption.Left, R.bottom}, MenuBackground).Count, 0);
    // On the highlight the tick takes the highlighted text colour.
    const TPicture H = Render({Entry("Chec&ked", {Checked}), Entry("Other")}, 0);
    // Right and Bottom of a TInk are the last inked column and row, while a RECT ends one past
    // them, hence the + 1.
    EXPECT_GT(CountIn(H, RECT{Tick.Left, Tick.Top, Tick.Right + 1, Tick.Bottom + 1},
                      [](uint32_t C) { return C == MenuHighlightText; }),
              2);
}

TEST_F(MenuRenderTest, MnemonicLetterIsUnderlined) {
    const TPicture Bare = Render({Entry("Move")});
    const TInk Text = InkIn(Bare, Bare.Item(0), MenuBackground);
    int StartOfM = -1;  // the pen position before the caption
    const struct {
        const char* Caption;
        const char* Before;
        const char* Letter;
    } Cases[] = {{"&Move", "", "M"}, {"Mo&ve", "Mo", "v"}, {"Mov&e", "Mov", "e"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        const TPicture P = Render({Entry(Case.Caption)});
        // The caption without its mnemonic draws the same letters, so only the underline is left
        // as the difference.
        const TInk Line = Difference(Bare, P);
        ASSERT_GT(Line.Count, 0);
        EXPECT_EQ(Line.Top, Line.Bottom);                    // one row
        EXPECT_EQ(Line.Count, Line.Right - Line.Left + 1);  // unbroken
        EXPECT_EQ(Line.Count, TextWidth(Case.Letter));
        EXPECT_GT(Line.Top, Text.Bottom);   // under the letters (none of "Move" descends)
        EXPECT_LE(Line.Top, Text.Bottom + 3);
        EXPECT_EQ(P.At(Line.Left, Line.Top), MenuText);
        // "&Move" has to stay the first case: its underline starts where the caption does, and the
        // others are measured from there. For "Mo&ve" the line must start TextWidth("Mo") further
        // right.
        if (StartOfM < 0) StartOfM = Line.Left;
        EXPECT_EQ(Line.Left - StartOfM, TextWidth(Case.Before));
    }
    // "&&" shows one '&' and underlines nothing.
    const TPicture Literal = Render({Entry("a&&b")});
    EXPECT_EQ(Literal.Width, Render({Entry("ab")}).Width + TextWidth("&"));
    // None of the characters in "a&&b" descends, so their ink ends on the same row as that of
    // "Move". An underline would reach lower.
    EXPECT_EQ(InkIn(Literal, Literal.Item(0), MenuBackground).Bottom, Text.Bottom);
}

TEST_F(MenuRenderTest, DefaultItemIsBold) {
    const TPicture Regular = Render({Entry("&Close\tAlt+F4")});
    const TPicture Bold = Render({Entry("&Close\tAlt+F4", {Default})});
    // Caption and shortcut are both drawn bold, and the menu widens by what each of them gains.
    EXPECT_EQ(Bold.Width - Regular.Width, TextWidth("Close", true) - TextWidth("Close") +
                                              TextWidth("Alt+F4", true) - TextWidth("Alt+F4"));
    EXPECT_GT(Bold.Width, Regular.Width);
    const auto Black = [](uint32_t C) { return C == MenuText; };
    EXPECT_GT(CountIn(Bold, Bold.Item(0), Black), CountIn(Regular, Regular.Item(0), Black) * 5 / 4);
}

TEST_F(MenuRenderTest, NeverWritesOutsideTheClip) {
    const std::vector<TMenuEntry> E = {Entry("&Restore", {Grayed}), Entry("&Close\tAlt+F4", {Default, Checked}),
                                       Separator(), Entry("&Popup", {Popup}),
                                       Entry("&Other column", {MenuBarBreak, Checked})};
    const TMenuLayout L = Layout(E);
    // Guard has to be a colour the menu does not paint, because a pixel painted in it would count
    // as untouched.
    constexpr uint32_t Guard = 0x123456;
    // The bitmap is 20 pixels larger than the menu each way, so that drawing past the clip lands
    // in the buffer and is noticed.
    const int BufW = L.Width + 20, BufH = L.Height + 20;
    // The menu's corner at (Left, Top) of the bitmap, drawn through a clip of Width x Height there.
    const struct {
        // The cases include a single pixel, an empty clip, a negative width, and a corner that
        // lies outside the bitmap.
        int Left, Top, Width, Height;
    } Cases[] = {{0, 0, L.Width - 7, L.Height - 9}, {0, 0, 30, 12}, {5, 7, L.Width / 2, L.Height}, {3, 3, 1, 1},
                 {0, 0, 0, 0}, {0, 0, -5, 10}, {-10, -4, L.Width, L.Height}};
    for (const auto& Case : Cases) {
        for (int Highlighted : {-1, 1, 4}) {
            SCOPED_TRACE(testing::Message() << Case.Left << ", " << Case.Top << ": " << Case.Width << " x "
                                            << Case.Height << ", item " << Highlighted);
            const TDib32Target Target(BufW, BufH, Guard);
            // The origin is set before the clip, because the clip's rectangle is given relative to
            // it.
            Windows::SetViewportOrgEx(Target.DC(), Case.Left, Case.Top, nullptr);
            Windows::IntersectClipRect(Target.DC(), 0, 0, Case.Width, Case.Height);
            Draw(Target.DC(), E, L, Highlighted);
            const std::vector<uint32_t> Buffer = Target.Pixels();
            // The same clip in bitmap coordinates, cut off at the left and top edges. With Left =
            // -10 and the full width, L.Width - 10 columns remain; a width of -5 counts as 0.
            const RECT Clip{std::max(0, Case.Left), std::max(0, Case.Top), Case.Left + std::max(0, Case.Width),
                            Case.Top + std::max(0, Case.Height)};
            int Outside = 0, Inside = 0;
            for (int Y = 0; Y < BufH; ++Y)
                for (int X = 0; X < BufW; ++X) {
                    const bool In = X >= Clip.left && X < Clip.right && Y >= Clip.top && Y < Clip.bottom;
                    const bool Touched = Buffer[size_t(Y) * size_t(BufW) + size_t(X)] != Guard;
                    Outside += !In && Touched;
                    Inside += In && Touched;
                }
            EXPECT_EQ(Outside, 0);
            // The whole clip must be painted as well. Without this, a renderer that draws nothing
            // when clipped would pass.
            EXPECT_EQ(Inside, std::max(0, int(Clip.right - Clip.left)) * std::max(0, int(Clip.bottom - Clip.top)));
        }
    }
}

// The window menu every top-level window has, with one of each kind of entry more.
std::vector<TMenuEntry> SampleMenu() {
    // The texts, their order and their flags are all part of the reference picture, so a change
    // here needs a new picture.
    return {Entry("&Restore", {Grayed}),
            Entry("&Move"),
            Entry("&Size"),
            Entry("Mi&nimize"),
            Entry("Ma&ximize"),
            Separator(),
            Entry("&Close\tAlt+F4", {Default}),
            Entry("Always on &top", {Checked}),
            Entry("&Arrange", {Popup}),
            Entry("&Help\tF1", {MenuBarBreak}),
            Entry("&About")};
}

TEST_F(MenuRenderTest, SampleMenuMatchesItsReferencePicture) {
    const TPicture P = Render(SampleMenu(), 1);
    // Other FreeType releases may round a little coverage differently.
    EXPECT_EQ(TestPng::CompareWithReference(P, TOVREN_TEST_DATA_DIR "/sample_menu.png", 8), "");
}

}  // namespace
