// What the fuzzers that put windows on the headless display share: the fonts
// (the DejaVu files by path, as the tests have them, so that no font lookup
// goes through fontconfig) and one session run per input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "platform/backends/headless/headless.h"
#include "platform/text/text_engine.h"
#include "platform/windows.h"

namespace FuzzInput {

// Once a process.
inline void UseTestFonts() {
    static const bool Done = [] {
        Windows::Text::SetFontFiles("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        Windows::Text::SetDefaultPixelSize(12);
        return true;
    }();
    (void)Done;
}

// A TSession (constructed from the input, then Run) on a fresh headless
// display, its windows all gone before the next input.
template <class TSession>
int RunOnHeadless(const uint8_t* AData, size_t ASize) {
    UseTestFonts();
    TInput In(AData, ASize);
    Windows::Headless::Install();
    {
        TSession Session(In);
        Session.Run();
    }
    Windows::ShutdownWindowLayer();
    return 0;
}

}  // namespace FuzzInput
