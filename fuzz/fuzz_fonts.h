// The fonts the fuzzers that draw text use: the DejaVu files by path, as the
// tests have them, so that no font lookup goes through fontconfig. Once a process.
#pragma once

#include "platform/text/text_engine.h"

namespace FuzzInput {

inline void UseTestFonts() {
    static const bool Done = [] {
        Windows::Text::SetFontFiles("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        Windows::Text::SetDefaultPixelSize(12);
        return true;
    }();
    (void)Done;
}

}  // namespace FuzzInput
