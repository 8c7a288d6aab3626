// Key events: X keysyms to the window layer's virtual keys (the values of the
// system the components were written for) and characters.
#include "platform/backends/x11/x11_internal.h"

#include <X11/keysym.h>

#include "platform/backends/keysyms_internal.h"

namespace Windows::Backend::X11 {

TKeyInfo TranslateKey(XKeyEvent& AEvent) {
    char Text[16] = {};
    KeySym Effective = NoSymbol;
    const int Length = XLookupString(&AEvent, Text, sizeof Text, &Effective, nullptr);

    TKeyInfo Result;
    // The key itself, not what Shift makes of it: Shift+1 is still the 1 key.
    // The keypad is the exception, where Num Lock decides between digit and
    // cursor key.
    const KeySym Base = XLookupKeysym(&AEvent, 0);
    const bool Keypad = Effective >= XK_KP_Space && Effective <= XK_KP_9;
    Result.VirtualKey = VirtualKeyOfKeysym(Keypad ? Effective : Base);
    if (Result.VirtualKey == 0) Result.VirtualKey = VirtualKeyOfKeysym(Effective);

    if (AEvent.type != KeyPress || Effective == XK_Delete || Effective == XK_KP_Delete) return Result;
    if (Length == 1) {
        // XLookupString speaks Latin-1, whose codes are Unicode's.
        Result.Char = uint8_t(Text[0]);
    } else if ((Effective >= 0x20 && Effective <= 0x7E) || (Effective >= 0xA0 && Effective <= 0xFF)) {
        Result.Char = uint32_t(Effective);
    } else if ((Effective & 0xFF000000UL) == 0x01000000UL) {
        // Keysyms for the rest of Unicode carry the code point.
        Result.Char = uint32_t(Effective & 0x00FFFFFFUL);
    }
    return Result;
}

}  // namespace Windows::Backend::X11
