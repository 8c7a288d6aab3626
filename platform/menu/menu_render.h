// The menu renderer: lays out and draws the popup menus TrackPopupMenu shows,
// the same for every display backend. It draws on a device context (the popup
// window's): the frame, highlight, separators, check marks and arrows with the
// text service's painter, captions, shortcuts and mnemonic underlines with
// DrawTextA. Inside the platform, and for tests.
//
// A menu always shows: without the default face its text is drawn in
// whatever face the text service finds (platform/text/text_engine.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace Windows::MenuRender {

// One entry of a popup menu, as a native menu holds it.
struct TMenuEntry {
    // The caption. '&' marks the next character as the mnemonic (underlined);
    // "&&" is a literal '&'. Text after the first tab goes right-aligned into
    // the shortcut column.
    std::string Text;
    bool Separator = false;     // a horizontal line; Text is ignored
    bool Popup = false;         // opens a submenu: an arrow at the right
    bool Checked = false;       // a check mark at the left
    bool Grayed = false;        // drawn disabled
    bool Default = false;       // drawn in bold
    bool MenuBreak = false;     // starts a new column
    bool MenuBarBreak = false;  // starts a new column with a vertical dividing line
};

// Where everything goes, in menu coordinates (0, 0 at the menu's top-left).
struct TMenuLayout {
    int Width = 0, Height = 0;    // the whole menu, border included
    std::vector<RECT> Items;      // one per entry (separators too)
    std::vector<int> BarColumns;  // x of each vertical dividing line
};

// Colours (0x00RRGGBB, as a window's back buffer holds them) the renderer uses.
constexpr uint32_t MenuBackground = 0xF0F0F0;
constexpr uint32_t MenuText = 0x000000;
constexpr uint32_t MenuGrayedText = 0x6D6D6D;
constexpr uint32_t MenuHighlight = 0x3399FF;
constexpr uint32_t MenuHighlightText = 0xFFFFFF;

// The fonts menus are drawn in: the default GUI font (the default face at the
// default pixel size, Text::DefaultPixelSize) and, for default items, its bold.
// Shared: never delete them.
HFONT Font(bool ABold);

TMenuLayout Layout(const std::vector<TMenuEntry>& AEntries);
// Draws the menu as laid out, its top-left corner at the DC's logical (0, 0);
// nothing outside the DC's clip is touched, and the DC's state is as it was
// afterwards. AHighlighted: the entry drawn selected (-1: none; separators never are).
void Draw(HDC ADC, const std::vector<TMenuEntry>& AEntries, const TMenuLayout& ALayout, int AHighlighted);
// The entry at a point in menu coordinates; -1 outside every entry or on a separator.
int HitTest(const TMenuLayout& ALayout, const std::vector<TMenuEntry>& AEntries, int X, int Y);
// The mnemonic of a caption, lower-cased (a Unicode code point); 0 when it has none.
uint32_t Mnemonic(const std::string& AText);
// The mnemonic a typed character selects (the character lower-cased as Mnemonic does).
uint32_t MnemonicOfKey(uint32_t ACharacter);

}  // namespace Windows::MenuRender
