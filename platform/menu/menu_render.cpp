// Popup menus in the classic look: a thin frame, items in columns, a gutter
// for check marks, captions with an underlined mnemonic, shortcuts right-aligned
// in a column of their own, and room at the right for a submenu arrow.
//
// Sizes scale with the default pixel size of text (12 px gives 22 px items).
// The frame and its padding stay at 1 + 2 px whatever the size, as the classic
// look draws them.
//
//   +------------------------------------------------+   frame: 1 px line
//   |  gutter | caption          gap  shortcut arrow |   items: Inset from the frame
//   |  [tick] | &Close                 Alt+F4        |
//   |  ------------------------------------------    |   separator: gray over white
//   |         | &Popup                          >    |
//   +------------------------------------------------+
#include "platform/menu/menu_render.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi_internal.h"
#include "platform/text/painter.h"
#include "platform/text/text_engine.h"

namespace Windows::MenuRender {

namespace {

using Text::TPainter;

constexpr COLORREF FrameLine = RGB(0xA0, 0xA0, 0xA0);  // the frame, separators and column bars
constexpr COLORREF EtchLight = RGB(0xFF, 0xFF, 0xFF);  // under separators and beside column bars

// One of the colours above (0x00RRGGBB) as the gdi takes it.
constexpr COLORREF ColorOf(uint32_t APixel) { return RGB(BYTE(APixel >> 16), BYTE(APixel >> 8), BYTE(APixel)); }

// A caption split at its first tab: the caption column's text ('&' prefixes
// and all, as DrawTextA takes it) and the shortcut.
struct TCaption {
    std::string Text;
    std::string Shortcut;
};

TCaption SplitCaption(const std::string& AText) {
    const size_t Tab = AText.find('\t');
    if (Tab == std::string::npos) return TCaption{AText, ""};
    return TCaption{AText.substr(0, Tab), AText.substr(Tab + 1)};
}

struct TGeometry {
    int Inset = 3;  // frame plus padding, on every side
    int ItemHeight = 22;
    int SeparatorHeight = 8;
    int Gutter = 20;       // left of the caption: the check mark's place
    int ShortcutGap = 16;  // between the widest caption and the widest shortcut
    int ArrowRoom = 20;    // right of the shortcuts: the submenu arrow's place
    int ColumnGap = 6;     // between columns; a bar runs down its middle
};

// ADC has the regular menu font selected.
TGeometry Geometry(HDC ADC) {
    const int P = Text::DefaultPixelSize();
    const auto Scale = [P](int AAt12) { return std::max(1, (AAt12 * P + 6) / 12); };
    TEXTMETRICA M{};
    GetTextMetricsA(ADC, &M);
    TGeometry G;
    G.ItemHeight = std::max(Scale(22), int(M.tmHeight) + 4);
    G.SeparatorHeight = std::max(3, Scale(8));
    G.Gutter = Scale(20);
    G.ShortcutGap = Scale(16);
    G.ArrowRoom = Scale(20);
    G.ColumnGap = std::max(4, Scale(6));
    return G;
}

// The width of a text as DrawTextA shows it on one line in the DC's font.
int Width(HDC ADC, const std::string& AText, UINT AFormat) {
    RECT R{0, 0, 0, 0};
    DrawTextA(ADC, AText.data(), int(AText.size()), &R, DT_CALCRECT | DT_SINGLELINE | AFormat);
    return R.right;
}

// A tick in the gutter, centred on (ACx, ACy): two strokes, the short one down
// to the right, the long one up to the right.
void DrawCheck(TPainter& ASurface, int ACx, int ACy, COLORREF AColor) {
    const double K = Text::DefaultPixelSize() / 12.0;
    const double X = ACx + 0.5, Y = ACy + 0.5;
    const double Pen = 1.7 * K;
    ASurface.Line(X - 3.5 * K, Y - 0.5 * K, X - 1.0 * K, Y + 2.0 * K, Pen, AColor);
    ASurface.Line(X - 1.0 * K, Y + 2.0 * K, X + 3.5 * K, Y - 3.0 * K, Pen, AColor);
}

// A small filled triangle pointing right, its middle row on ACy.
void DrawArrow(TPainter& ASurface, int ALeft, int ACy, int AHalf, COLORREF AColor) {
    for (int DY = -AHalf; DY <= AHalf; ++DY)
        ASurface.Fill(ALeft, ACy + DY, ALeft + AHalf + 1 - std::abs(DY), ACy + DY + 1, AColor);
}

// A memory DC to measure with (it needs nothing to draw into).
class TMeasuringDC {
public:
    TMeasuringDC() : FDC(CreateCompatibleDC(0)) {}
    ~TMeasuringDC() {
        if (FDC) DeleteDC(FDC);
    }
    TMeasuringDC(const TMeasuringDC&) = delete;
    TMeasuringDC& operator=(const TMeasuringDC&) = delete;
    HDC Handle() const { return FDC; }

private:
    HDC FDC;
};

// Puts a DC's state back as it was when made, whatever happens in between.
class TSavedDC {
public:
    explicit TSavedDC(HDC ADC) : FDC(ADC), FSaved(SaveDC(ADC)) {}
    ~TSavedDC() {
        if (FSaved) RestoreDC(FDC, FSaved);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC FDC;
    int FSaved;
};

}  // namespace

HFONT Font(bool ABold) {
    if (!ABold) return HFONT(GetStockObject(DEFAULT_GUI_FONT));
    static const HFONT Bold = [] {
        LOGFONTA F{};
        F.lfWeight = FW_BOLD;
        return CreateFontIndirectA(&F);
    }();
    return Bold;
}

TMenuLayout Layout(const std::vector<TMenuEntry>& AEntries) {
    const TMeasuringDC Measuring;
    const HDC DC = Measuring.Handle();
    SelectObject(DC, Font(false));
    const TGeometry G = Geometry(DC);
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
        SelectObject(DC, Font(E.Default));
        const TCaption C = SplitCaption(E.Text);
        Columns.back().Caption = std::max(Columns.back().Caption, Width(DC, C.Text, 0));
        Columns.back().Shortcut = std::max(Columns.back().Shortcut, Width(DC, C.Shortcut, DT_NOPREFIX));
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

void Draw(HDC ADC, const std::vector<TMenuEntry>& AEntries, const TMenuLayout& ALayout, int AHighlighted) {
    const TSavedDC Saved(ADC);
    SelectObject(ADC, Font(false));
    const TGeometry G = Geometry(ADC);
    const int W = ALayout.Width, H = ALayout.Height;
    const size_t Count = std::min(AEntries.size(), ALayout.Items.size());
    // Grayed items keep their gray on the highlight, as the classic look has it.
    const auto TextColor = [&](size_t I) {
        return ColorOf(AEntries[I].Grayed ? MenuGrayedText : int(I) == AHighlighted ? MenuHighlightText : MenuText);
    };

    // All but the text, in one go under the target's lock.
    Gdi::PaintDC(ADC, [&](TPainter& S) {
        S.Restrict(0, 0, W, H);
        S.Fill(0, 0, W, H, ColorOf(MenuBackground));
        S.Fill(0, 0, W, 1, FrameLine);
        S.Fill(0, H - 1, W, H, FrameLine);
        S.Fill(0, 0, 1, H, FrameLine);
        S.Fill(W - 1, 0, W, H, FrameLine);
        for (int X : ALayout.BarColumns) {
            S.Fill(X, G.Inset, X + 1, H - G.Inset, FrameLine);
            S.Fill(X + 1, G.Inset, X + 2, H - G.Inset, EtchLight);
        }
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
            if (int(I) == AHighlighted) Item.Fill(R.left, R.top, R.right, R.bottom, ColorOf(MenuHighlight));
            const int MidY = R.top + (R.bottom - R.top) / 2;
            if (E.Checked) DrawCheck(Item, R.left + G.Gutter / 2, MidY, TextColor(I));
            if (E.Popup) {
                const int Half = std::max(2, (3 * Text::DefaultPixelSize() + 6) / 12);
                DrawArrow(Item, R.right - G.ArrowRoom / 2 - Half / 2 - 1, MidY, Half, TextColor(I));
            }
        }
    });

    // The text, each item's clipped to the item: the caption after the gutter
    // with its mnemonic underlined, the shortcut right-aligned before the arrow's room.
    SetBkMode(ADC, TRANSPARENT);
    for (size_t I = 0; I < Count; ++I) {
        const TMenuEntry& E = AEntries[I];
        if (E.Separator) continue;
        const RECT& R = ALayout.Items[I];
        const TSavedDC ItemState(ADC);
        IntersectClipRect(ADC, R.left, R.top, R.right, R.bottom);
        SelectObject(ADC, Font(E.Default));
        SetTextColor(ADC, TextColor(I));
        const TCaption C = SplitCaption(E.Text);
        RECT Caption{R.left + G.Gutter, R.top, R.right, R.bottom};
        DrawTextA(ADC, C.Text.data(), int(C.Text.size()), &Caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        if (C.Shortcut.empty()) continue;
        RECT Shortcut{R.left, R.top, R.right - G.ArrowRoom, R.bottom};
        DrawTextA(ADC, C.Shortcut.data(), int(C.Shortcut.size()), &Shortcut,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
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
    const Text::TPrefixedText C = Text::StripPrefixes(Text::DecodeUtf8(SplitCaption(AText).Text));
    return C.Mnemonic < 0 ? 0 : uint32_t(Text::ToLower(C.Text[size_t(C.Mnemonic)]));
}

uint32_t MnemonicOfKey(uint32_t ACharacter) { return uint32_t(Text::ToLower(char32_t(ACharacter))); }

}  // namespace Windows::MenuRender
