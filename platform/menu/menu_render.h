// The menu renderer: lays out and draws popup menus (and plain lines of text)
// into 32-bit pixel buffers, the same for every display backend. Text is drawn
// with FreeType; the face is found by fontconfig ("DejaVu Sans", its bold face
// for default items) unless a font file has been named with SetFontFiles.
//
// Main thread only (the faces are shared, FreeType is not thread-safe).
// Failures to find or load a font raise SysUtils::Exception with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixel_view.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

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

// Colours (0x00RRGGBB) the renderer uses.
constexpr uint32_t MenuBackground = 0xF0F0F0;
constexpr uint32_t MenuText = 0x000000;
constexpr uint32_t MenuGrayedText = 0x6D6D6D;
constexpr uint32_t MenuHighlight = 0x3399FF;
constexpr uint32_t MenuHighlightText = 0xFFFFFF;

// Fonts: AFile for regular text, ABoldFile for default items. Empty strings
// go back to fontconfig's choice. Tests name files so their pictures do not
// depend on the machine's font configuration.
void SetFontFiles(const std::string& AFile, const std::string& ABoldFile);
// Pixel size of the text (default 12).
void SetPixelSize(int APixels);

TMenuLayout Layout(const std::vector<TMenuEntry>& AEntries);
// Draws the menu as laid out into 32-bit 0x00RRGGBB pixels, its top-left
// corner at the view's; what falls outside the view is clipped.
// AHighlighted: the entry drawn selected (-1: none; separators never are).
void Draw(const std::vector<TMenuEntry>& AEntries, const TMenuLayout& ALayout, int AHighlighted,
          const TPixelView& APixels);
// The entry at a point in menu coordinates; -1 outside every entry or on a separator.
int HitTest(const TMenuLayout& ALayout, const std::vector<TMenuEntry>& AEntries, int X, int Y);
// The mnemonic of a caption, lower-cased (a Unicode code point); 0 when it has none.
uint32_t Mnemonic(const std::string& AText);
// The mnemonic a typed character selects (the character lower-cased as Mnemonic does).
uint32_t MnemonicOfKey(uint32_t ACharacter);

// Plain text (UTF-8, one line, no '&' processing).
int TextWidth(const std::string& AText, bool ABold = false);
int LineHeight();
// Draws a line of text with its line box's top-left corner at (X, Y).
void DrawText(const TPixelView& APixels, int X, int Y, const std::string& AText, uint32_t AColor,
              bool ABold = false);

}  // namespace Windows::MenuRender

TOVREN_PUBLIC_END
