// Where the menu renderer puts things: item rectangles, columns, the shortcut
// column, hit testing and mnemonics.
#include "MenuPictureFixture.h"

using namespace MenuPictureTest;

namespace {

// RECT's right and bottom lie one past the last pixel, so a plain difference is the size. TInk's
// edges are inclusive, which is why checks that mix the two differ by one.
int WidthOf(const RECT& R) { return R.right - R.left; }
int HeightOf(const RECT& R) { return R.bottom - R.top; }

TEST_F(MenuRenderTest, OneColumnStacksItemsInsideTheFrame) {
    const std::vector<TMenuEntry> E = {Entry("&Open\tCtrl+O"), Separator(), Entry("E&xit"), Entry("&Help")};
    const TMenuLayout L = Layout(E);
    ASSERT_EQ(L.Items.size(), E.size());
    EXPECT_TRUE(L.BarColumns.empty());
    EXPECT_EQ(L.Items[0].left, 3);  // 1 px frame + 2 px padding
    EXPECT_EQ(L.Items[0].top, 3);
    // Neighbours share an edge coordinate: the bottom of one item is outside it and is the first
    // row of the next, so the rows leave no gap and never overlap. Equal left and right edges make
    // the whole row selectable, not just its caption.
    for (size_t I = 1; I < L.Items.size(); ++I) {
        EXPECT_EQ(L.Items[I].top, L.Items[I - 1].bottom) << I;
        EXPECT_EQ(L.Items[I].left, L.Items[0].left) << I;
        EXPECT_EQ(L.Items[I].right, L.Items[0].right) << I;
    }
    EXPECT_EQ(L.Width, L.Items[0].right + 3);
    EXPECT_EQ(L.Height, L.Items.back().bottom + 3);
    // Text heights depend on the font's metrics at 12 px, so they get a range, while the distances
    // to the frame are exact.
    EXPECT_GE(HeightOf(L.Items[0]), 20);
    EXPECT_LE(HeightOf(L.Items[0]), 24);
    EXPECT_EQ(HeightOf(L.Items[2]), HeightOf(L.Items[0]));
    EXPECT_GE(HeightOf(L.Items[1]), 6);
    EXPECT_LE(HeightOf(L.Items[1]), 10);
}

TEST_F(MenuRenderTest, EmptyMenuIsJustTheFrame) {
    const TMenuLayout L = Layout({});
    EXPECT_TRUE(L.Items.empty());
    // With no items only the two borders remain: 3 px on one side plus 3 px on the other.
    EXPECT_EQ(L.Width, 6);
    EXPECT_EQ(L.Height, 6);
}

// The gap isn't read from the layout but worked out from it. All three menus have the same
// captions, so their widths differ only by the shortcut column. If Plain were 80, "Ctrl+O" 38 and
// One 134, the gap would be 16, and the third menu must then be 80 + 16 + the width of
// "Ctrl+Shift+S".
TEST_F(MenuRenderTest, ShortcutColumnTakesTheWidestShortcutPlusAGap) {
    const int Plain = WidthOf(Layout({Entry("Open"), Entry("Save")}).Items[0]);
    const int One = WidthOf(Layout({Entry("Open\tCtrl+O"), Entry("Save")}).Items[0]);
    const int Two = WidthOf(Layout({Entry("Open\tCtrl+O"), Entry("Save\tCtrl+Shift+S")}).Items[1]);
    const int Gap = One - Plain - TextWidth("Ctrl+O");
    EXPECT_GE(Gap, 12);
    EXPECT_LE(Gap, 20);
    EXPECT_EQ(Two, Plain + Gap + TextWidth("Ctrl+Shift+S"));
    // The caption column is the widest caption whatever the shortcuts.
    EXPECT_EQ(WidthOf(Layout({Entry("A much longer caption\tX")}).Items[0]) -
                  WidthOf(Layout({Entry("A\tX")}).Items[0]),
              TextWidth("A much longer caption") - TextWidth("A"));
}

TEST_F(MenuRenderTest, ShortcutsAreRightAlignedInOneColumn) {
    // Both shortcuts end in 'O', so their ink ends on the same column when aligned.
    const TPicture P = Render({Entry("Open\tCtrl+O"), Entry("Save all files\tShift+O"), Entry("Close")});
    const TInk A = InkIn(P, P.Item(0), MenuBackground), B = InkIn(P, P.Item(1), MenuBackground);
    // An item without ink gives -1 for every edge, so two blank items would pass the alignment
    // check below. These assertions rule that out.
    ASSERT_GT(A.Count, 0);
    ASSERT_GT(B.Count, 0);
    EXPECT_EQ(A.Right, B.Right);
    // The shortcut ends well left of the item's right edge: the arrow's room.
    EXPECT_LE(A.Right, P.Item(0).right - 15);
    // Captions start on one column too.
    EXPECT_EQ(A.Left, InkIn(P, P.Item(2), MenuBackground).Left);
}

TEST_F(MenuRenderTest, TrailingTabShowsNothingAndAlignsLikeNoTab) {
    // The first pair shows that an empty shortcut reserves no column or gap. In the second another
    // item does have a shortcut, so the column exists and the empty one must leave it blank. The
    // third repeats the check for a default item.
    const std::vector<std::pair<std::vector<TMenuEntry>, std::vector<TMenuEntry>>> Cases = {
        {{Entry("Open\t")}, {Entry("Open")}},
        {{Entry("Open\t"), Entry("Save\tCtrl+S")}, {Entry("Open"), Entry("Save\tCtrl+S")}},
        {{Entry("&Exit\t", {Default})}, {Entry("&Exit", {Default})}},
    };
    for (const auto& [WithTab, Without] : Cases) {
        const TPicture A = Render(WithTab), B = Render(Without);
        // Pixels is one flat array, row after row, so the sizes must agree before comparing it
        // says anything about positions.
        ASSERT_EQ(A.Width, B.Width) << WithTab[0].Text;
        ASSERT_EQ(A.Height, B.Height);
        EXPECT_EQ(A.Pixels, B.Pixels) << WithTab[0].Text;
    }
}

TEST_F(MenuRenderTest, BreaksStartColumnsAtTheTop) {
    struct TCase {
        TFlag Break;
        bool Bar;
    };
    for (const TCase& Case : {TCase{MenuBreak, false}, TCase{MenuBarBreak, true}}) {
        SCOPED_TRACE(Case.Bar ? "MenuBarBreak" : "MenuBreak");
        // The break sits on entry 4, so entries 0 to 3 form the first column and 4 and 5 the
        // second. The captions differ in width between the columns, which shows whether each is
        // sized by itself.
        const std::vector<TMenuEntry> E = {Entry("One"), Entry("Two"), Separator(), Entry("Three"),
                                           Entry("A much wider caption", {Case.Break}), Entry("Five")};
        const TPicture P = Render(E);
        const TMenuLayout& L = P.Layout;
        EXPECT_EQ(L.Items[4].top, L.Items[0].top);
        EXPECT_EQ(L.Items[5].top, L.Items[4].bottom);
        EXPECT_GT(L.Items[4].left, L.Items[0].right);
        EXPECT_EQ(L.Items[5].left, L.Items[4].left);
        // Each column is as wide as its own widest item.
        for (int I : {1, 2, 3}) EXPECT_EQ(L.Items[I].right, L.Items[0].right);
        EXPECT_EQ(L.Items[5].right, L.Items[4].right);
        // Margins and arrow room are the same in both columns and cancel out, leaving the
        // difference between the widest captions. "Three" is the widest in the first column.
        EXPECT_EQ(WidthOf(L.Items[4]) - WidthOf(L.Items[0]),
                  TextWidth("A much wider caption") - TextWidth("Three"));
        EXPECT_EQ(L.Width, L.Items[4].right + 3);
        EXPECT_EQ(L.Height, L.Items[3].bottom + 3);  // the taller column

        const int MidY = (L.Items[0].top + L.Items[3].bottom) / 2;
        // A bar is two pixels wide: a dark line at X and a white one at X + 1. Both must fall
        // between the columns, so X may equal the first column's exclusive right edge, but X + 1
        // must stay below the second column's left.
        if (Case.Bar) {
            ASSERT_EQ(L.BarColumns.size(), 1u);
            const int X = L.BarColumns[0];
            EXPECT_GE(X, L.Items[0].right);
            EXPECT_LT(X + 1, L.Items[4].left);
            EXPECT_EQ(P.At(X, MidY), Frame);
            EXPECT_EQ(P.At(X + 1, MidY), 0xFFFFFFu);
        } else {
            EXPECT_TRUE(L.BarColumns.empty());
            // The rectangle starts at row 1 and stops before the last row to leave out the frame,
            // which would otherwise count as ink between the columns.
            EXPECT_EQ(CountIn(P, RECT{L.Items[0].right, 1, L.Items[4].left, P.Height - 1},
                              [](uint32_t C) { return C != MenuBackground; }),
                      0);
        }
    }
}

// A break starts a new column only when something stands before it. Here the flag must neither
// shift the first item right nor add a bar.
TEST_F(MenuRenderTest, BreakOnTheFirstEntryMakesNoEmptyColumn) {
    const TMenuLayout L = Layout({Entry("One", {MenuBarBreak}), Entry("Two")});
    EXPECT_TRUE(L.BarColumns.empty());
    EXPECT_EQ(L.Items[0].left, 3);
    EXPECT_EQ(L.Items[1].top, L.Items[0].bottom);
}

TEST_F(MenuRenderTest, PopupArrowSitsInRoomEveryItemKeeps) {
    const TPicture Plain = Render({Entry("&File")}), WithArrow = Render({Entry("&File", {Popup})});
    ASSERT_EQ(Plain.Width, WithArrow.Width);  // the room is there with or without an arrow
    // The two menus differ only in the Popup flag, so the pixels that changed are the arrow's.
    // Difference walks both pictures by the first one's size, hence the width assertion before it.
    const TInk Arrow = Difference(Plain, WithArrow);
    const RECT R = WithArrow.Item(0);
    ASSERT_GE(Arrow.Count, 8);
    EXPECT_GE(Arrow.Left, R.right - 20);
    EXPECT_LT(Arrow.Right, R.right);
    // Both edges are inclusive, so this asks for at least 4 blank columns between caption and
    // arrow.
    EXPECT_GT(Arrow.Left, InkIn(Plain, R, MenuBackground).Right + 4);
    // Pointing right: its middle row is its widest, and it is centred on the item.
    const int Mid = (Arrow.Top + Arrow.Bottom) / 2;
    EXPECT_NEAR(Mid, (R.top + R.bottom) / 2, 1);
    // Counts the arrow's pixels in one row: text-coloured pixels with the arrow minus those
    // without it, so the caption cancels out.
    auto RowWidth = [&](int Y) {
        return CountIn(WithArrow, RECT{R.left, Y, R.right, Y + 1}, [](uint32_t C) { return C == MenuText; }) -
               CountIn(Plain, RECT{R.left, Y, R.right, Y + 1}, [](uint32_t C) { return C == MenuText; });
    };
    EXPECT_GT(RowWidth(Mid), RowWidth(Arrow.Top));
    EXPECT_EQ(WithArrow.At(Arrow.Left, Mid), MenuText);
}

TEST_F(MenuRenderTest, HitTestFindsItemsButNotSeparatorsOrOutside) {
    const std::vector<TMenuEntry> E = {Entry("One"), Separator(), Entry("Two"), Entry("Three", {MenuBreak})};
    const TMenuLayout L = Layout(E);
    const RECT A = L.Items[0], S = L.Items[1], B = L.Items[2], C = L.Items[3];
    // The cases probe the edges of the rectangles: left and top belong to an item, right - 1 and
    // bottom - 1 are its last pixels, and right is already outside. The separator has a rectangle
    // too, yet its middle must answer -1. Results are indices into the entries, so the item after
    // the separator is 2, not 1.
    const struct {
        int X, Y, Expected;
    } Cases[] = {
        {(A.left + A.right) / 2, (A.top + A.bottom) / 2, 0},
        {A.left, A.top, 0},
        {A.right - 1, A.bottom - 1, 0},
        {(S.left + S.right) / 2, (S.top + S.bottom) / 2, -1},
        {B.left, B.top, 2},
        {C.left, C.top, 3},
        {C.left, B.bottom, -1},   // below the short second column
        {A.right, A.top, -1},     // between the columns
        {1, 1, -1},               // the frame's padding
        {-1, A.top, -1},
        {L.Width, L.Height, -1},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(HitTest(L, E, Case.X, Case.Y), Case.Expected) << Case.X << ", " << Case.Y;
}

TEST(MenuMnemonic, LowerCasedCodePointAfterTheFirstSingleAmpersand) {
    // Pairs of ampersands are consumed from the left: in "&&&x" the first two are a literal '&'
    // and the third marks 'x'. Expected values are code points, not bytes: C3 84 decodes to U+00C4
    // and is lower-cased to U+00E4. One literal is split before 'd' because a hex escape would
    // otherwise take that letter as another digit.
    const struct {
        const char* Text;
        uint32_t Expected;
    } Cases[] = {
        {"&Close", 'c'},
        {"Mi&nimize", 'n'},
        {"a&&b", 0},
        {"&", 0},
        {"abc&", 0},
        {"&&&x", 'x'},
        {"&a&b", 'a'},
        {"No mnemonic", 0},
        {"Save\t&X", 0},           // only the caption counts
        {"&\tAlt+F4", 0},          // a '&' at the caption's end marks nothing
        {"Fi&le\tCtrl+L", 'l'},
        {"\xC3\x84&\xC3\x84rger", 0xE4},  // "Ä&Ärger" -> U+00E4
        {"&\xD0\xA8rift", 0x448},         // Cyrillic Sha -> U+0448
        {"&\xCE\xA3", 0x3C3},             // Greek Sigma -> U+03C3
        {"&\xC5\x81\xC3\xB3" "d\xC5\xBA", 0x142},  // "Łódź" -> U+0142
        {"&9", '9'},
    };
    for (const auto& Case : Cases) EXPECT_EQ(Mnemonic(Case.Text), Case.Expected) << Case.Text;
}

TEST_F(MenuRenderTest, SizesFollowThePixelSize) {
    const std::vector<TMenuEntry> E = {Entry("&Open\tCtrl+O"), Separator()};
    const TMenuLayout Small = Layout(E);
    // Both helpers measure in the font of the current default size, so these values must be taken
    // before the size changes.
    const int SmallLine = LineHeight(), SmallText = TextWidth("Open");
    Windows::Text::SetDefaultPixelSize(24);
    const TMenuLayout Large = Layout(E);
    // Doubling the pixel size need not double every metric exactly, so 1.7 times is enough.
    // Multiplying before dividing keeps the integer arithmetic close: a line of 14 needs at least
    // 14 * 17 / 10 = 23.
    EXPECT_GE(LineHeight(), SmallLine * 17 / 10);
    EXPECT_GE(TextWidth("Open"), SmallText * 17 / 10);
    EXPECT_GE(HeightOf(Large.Items[0]), HeightOf(Small.Items[0]) * 17 / 10);
    EXPECT_GE(HeightOf(Large.Items[1]), HeightOf(Small.Items[1]) * 17 / 10);
    EXPECT_GE(WidthOf(Large.Items[0]), WidthOf(Small.Items[0]) * 17 / 10);
    Windows::Text::SetDefaultPixelSize(12);
    EXPECT_EQ(Layout(E).Items[0].right, Small.Items[0].right);  // the 12 px glyphs are still right
}

}  // namespace
