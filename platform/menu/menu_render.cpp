// Popup menus in the classic look: a thin frame, items in columns, a gutter
// for check marks, captions with an underlined mnemonic, shortcuts right-aligned
// in a column of their own, and room at the right for a submenu arrow.
//
// Sizes scale with the pixel size of the text (12 px gives 22 px items). The
// frame and its padding stay at 1 + 2 px whatever the size, as the classic
// look draws them.
//
//   +------------------------------------------------+   frame: 1 px line
//   |  gutter | caption          gap  shortcut arrow |   items: Inset from the frame
//   |  [tick] | &Close                 Alt+F4        |
//   |  ------------------------------------------    |   separator: gray over white
//   |         | &Popup                          >    |
//   +------------------------------------------------+
#include <algorithm>

#include "platform/menu/menu_render.h"
#include "platform/text/text_engine.h"

namespace Windows::MenuRender {

namespace {

using Text::TPainter;

constexpr uint32_t FrameLine = 0xA0A0A0;  // the frame, separators and column bars
constexpr uint32_t EtchLight = 0xFFFFFF;  // under separators and beside column bars

// A caption split into what is shown: the text with its '&' markers removed,
// which of its characters the mnemonic is, and the shortcut after the first tab.
struct TCaption {
    std::u32string Text;
    int Mnemonic = -1;  // index into Text
    std::u32string Shortcut;
};

TCaption ParseCaption(const std::string& AText) {
    const std::u32string All = Text::DecodeUtf8(AText);
    TCaption C;
    size_t I = 0;
    for (; I < All.size() && All[I] != U'\t'; ++I) {
        if (All[I] == U'&') {
            // A '&' with nothing after it in the caption marks nothing and shows nothing.
            if (I + 1 == All.size() || All[I + 1] == U'\t') continue;
            ++I;
            if (All[I] != U'&' && C.Mnemonic < 0) C.Mnemonic = int(C.Text.size());
        }
        C.Text.push_back(All[I]);
    }
    if (I < All.size()) C.Shortcut = All.substr(I + 1);
    return C;
}

struct TGeometry {
    int Inset = 3;  // frame plus padding, on every side
    int ItemHeight = 22;
    int SeparatorHeight = 8;
    int Gutter = 20;       // left of the caption: the check mark's place
    int ShortcutGap = 16;  // between the widest caption and the widest shortcut
    int ArrowRoom = 20;    // right of the shortcuts: the submenu arrow's place
    int ColumnGap = 6;     // between columns; a bar runs down its middle
    int Stroke = 1;        // underline thickness
};

TGeometry Geometry() {
    const int P = Text::PixelSize();
    const auto Scale = [P](int AAt12) { return std::max(1, (AAt12 * P + 6) / 12); };
    TGeometry G;
    G.ItemHeight = std::max(Scale(22), Text::Metrics().Height() + 4);
    G.SeparatorHeight = std::max(3, Scale(8));
    G.Gutter = Scale(20);
    G.ShortcutGap = Scale(16);
    G.ArrowRoom = Scale(20);
    G.ColumnGap = std::max(4, Scale(6));
    G.Stroke = Scale(1);
    return G;
}

int Width(const std::u32string& AText, bool ABold) { return Text::RunWidth(AText.data(), AText.size(), ABold); }

// A tick in the gutter, centred on (ACx, ACy): two strokes, the short one down
// to the right, the long one up to the right.
void DrawCheck(TPainter& ASurface, int ACx, int ACy, uint32_t AColor) {
    const double K = Text::PixelSize() / 12.0;
    const double X = ACx + 0.5, Y = ACy + 0.5;
    const double Pen = 1.7 * K;
    ASurface.Line(X - 3.5 * K, Y - 0.5 * K, X - 1.0 * K, Y + 2.0 * K, Pen, AColor);
    ASurface.Line(X - 1.0 * K, Y + 2.0 * K, X + 3.5 * K, Y - 3.0 * K, Pen, AColor);
}

// A small filled triangle pointing right, its middle row on ACy.
void DrawArrow(TPainter& ASurface, int ALeft, int ACy, int AHalf, uint32_t AColor) {
    for (int DY = -AHalf; DY <= AHalf; ++DY)
        ASurface.Fill(ALeft, ACy + DY, ALeft + AHalf + 1 - std::abs(DY), ACy + DY + 1, AColor);
}

}  // namespace

TMenuLayout Layout(const std::vector<TMenuEntry>& AEntries) {
    const TGeometry G = Geometry();
    struct TColumn {
        size_t First = 0, End = 0;
        int Caption = 0, Shortcut = 0;  // widest of the column
        bool Bar = false;
    };
    std::vector<TColumn> Columns;
    TMenuLayout L;
    L.Items.resize(AEntries.size());

    // Down each column: heights and the widest texts.
    int Y = G.Inset, Bottom = G.Inset;
    for (size_t I = 0; I < AEntries.size(); ++I) {
        const TMenuEntry& E = AEntries[I];
        if (Columns.empty() || E.MenuBreak || E.MenuBarBreak) {
            if (!Columns.empty()) Columns.back().End = I;
            TColumn C;
            C.First = I;
            C.Bar = !Columns.empty() && E.MenuBarBreak;
            Columns.push_back(C);
            Y = G.Inset;
        }
        const int H = E.Separator ? G.SeparatorHeight : G.ItemHeight;
        L.Items[I] = RECT{0, Y, 0, Y + H};
        Y += H;
        Bottom = std::max(Bottom, Y);
        if (E.Separator) continue;
        const TCaption C = ParseCaption(E.Text);
        Columns.back().Caption = std::max(Columns.back().Caption, Width(C.Text, E.Default));
        Columns.back().Shortcut = std::max(Columns.back().Shortcut, Width(C.Shortcut, E.Default));
    }
    if (!Columns.empty()) Columns.back().End = AEntries.size();

    // Across: each column as wide as its widest item.
    int X = G.Inset;
    for (size_t Col = 0; Col < Columns.size(); ++Col) {
        const TColumn& C = Columns[Col];
        if (Col > 0) {
            if (C.Bar) L.BarColumns.push_back(X + G.ColumnGap / 2 - 1);
            X += G.ColumnGap;
        }
        const int W = G.Gutter + C.Caption + (C.Shortcut > 0 ? G.ShortcutGap + C.Shortcut : 0) + G.ArrowRoom;
        for (size_t I = C.First; I < C.End; ++I) {
            L.Items[I].left = X;
            L.Items[I].right = X + W;
        }
        X += W;
    }
    L.Width = X + G.Inset;
    L.Height = Bottom + G.Inset;
    return L;
}

void Draw(const std::vector<TMenuEntry>& AEntries, const TMenuLayout& ALayout, int AHighlighted,
          const TPixelView& APixels) {
    TPainter S(APixels);
    S.Restrict(0, 0, ALayout.Width, ALayout.Height);
    const int W = ALayout.Width, H = ALayout.Height;
    S.Fill(0, 0, W, H, MenuBackground);
    S.Fill(0, 0, W, 1, FrameLine);
    S.Fill(0, H - 1, W, H, FrameLine);
    S.Fill(0, 0, 1, H, FrameLine);
    S.Fill(W - 1, 0, W, H, FrameLine);

    const TGeometry G = Geometry();
    for (int X : ALayout.BarColumns) {
        S.Fill(X, G.Inset, X + 1, H - G.Inset, FrameLine);
        S.Fill(X + 1, G.Inset, X + 2, H - G.Inset, EtchLight);
    }

    const Text::TFontMetrics M = Text::Metrics();
    const size_t Count = std::min(AEntries.size(), ALayout.Items.size());
    for (size_t I = 0; I < Count; ++I) {
        const TMenuEntry& E = AEntries[I];
        const RECT& R = ALayout.Items[I];
        TPainter Item = S;
        Item.Restrict(R.left, R.top, R.right, R.bottom);
        if (E.Separator) {
            const int Y = R.top + (R.bottom - R.top) / 2 - 1;
            Item.Fill(R.left + 1, Y, R.right - 1, Y + 1, FrameLine);
            Item.Fill(R.left + 1, Y + 1, R.right - 1, Y + 2, EtchLight);
            continue;
        }
        const bool Selected = int(I) == AHighlighted;
        if (Selected) Item.Fill(R.left, R.top, R.right, R.bottom, MenuHighlight);
        // Grayed items keep their gray on the highlight, as the classic look has it.
        const uint32_t Color = E.Grayed ? MenuGrayedText : Selected ? MenuHighlightText : MenuText;
        const int MidY = R.top + (R.bottom - R.top) / 2;
        const int Baseline = R.top + (R.bottom - R.top - M.Height()) / 2 + M.Ascent;

        if (E.Checked) DrawCheck(Item, R.left + G.Gutter / 2, MidY, Color);

        const TCaption C = ParseCaption(E.Text);
        const int TextX = R.left + G.Gutter;
        Text::DrawRun(Item, TextX, Baseline, C.Text.data(), C.Text.size(), Color, E.Default);
        if (C.Mnemonic >= 0) {
            const size_t At = size_t(C.Mnemonic);
            const int UX = TextX + Text::RunWidth(C.Text.data(), At, E.Default);
            const int UW = Text::RunWidth(C.Text.data() + At, 1, E.Default);
            Item.Fill(UX, Baseline + 1, UX + UW, Baseline + 1 + G.Stroke, Color);
        }
        if (!C.Shortcut.empty()) {
            const int SX = R.right - G.ArrowRoom - Width(C.Shortcut, E.Default);
            Text::DrawRun(Item, SX, Baseline, C.Shortcut.data(), C.Shortcut.size(), Color, E.Default);
        }
        if (E.Popup) {
            const int Half = std::max(2, (3 * Text::PixelSize() + 6) / 12);
            DrawArrow(Item, R.right - G.ArrowRoom / 2 - Half / 2 - 1, MidY, Half, Color);
        }
    }
}

int HitTest(const TMenuLayout& ALayout, const std::vector<TMenuEntry>& AEntries, int X, int Y) {
    const size_t Count = std::min(AEntries.size(), ALayout.Items.size());
    for (size_t I = 0; I < Count; ++I) {
        const RECT& R = ALayout.Items[I];
        if (X >= R.left && X < R.right && Y >= R.top && Y < R.bottom) return AEntries[I].Separator ? -1 : int(I);
    }
    return -1;
}

uint32_t Mnemonic(const std::string& AText) {
    const TCaption C = ParseCaption(AText);
    return C.Mnemonic < 0 ? 0 : uint32_t(Text::ToLower(C.Text[size_t(C.Mnemonic)]));
}

uint32_t MnemonicOfKey(uint32_t ACharacter) { return uint32_t(Text::ToLower(char32_t(ACharacter))); }

}  // namespace Windows::MenuRender
