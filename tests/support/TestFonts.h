// The fonts every test draws and measures with: the DejaVu files by path, so
// that pictures and sizes do not depend on the machine's font configuration
// (which fontconfig would otherwise consult).
#pragma once

#include <string>

#include "platform/text/text_engine.h"

namespace TestFonts {

inline const std::string Regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string Bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Every font draws from these files whatever face it names (regular below
// FW_SEMIBOLD, bold from it up), at the default pixel size of 12.
inline void Pin() {
    Windows::Text::SetFontFiles(Regular, Bold);
    Windows::Text::SetDefaultPixelSize(12);
}

}  // namespace TestFonts
