// Key events: X keysyms to the window layer's virtual keys (the values of the
// system the components were written for) and characters.
#include "platform/backends/x11/x11_internal.h"

#include <X11/keysym.h>

namespace Windows::Backend::X11 {

namespace {

// Virtual-key values the window layer compares against.
enum : unsigned {
    VkBack = 0x08, VkTab = 0x09, VkClear = 0x0C, VkReturn = 0x0D, VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12,
    VkPause = 0x13, VkCapital = 0x14, VkEscape = 0x1B, VkSpace = 0x20, VkPrior = 0x21, VkNext = 0x22, VkEnd = 0x23,
    VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27, VkDown = 0x28, VkSnapshot = 0x2C, VkInsert = 0x2D,
    VkDelete = 0x2E, VkLWin = 0x5B, VkRWin = 0x5C, VkApps = 0x5D, VkNumpad0 = 0x60, VkMultiply = 0x6A,
    VkAdd = 0x6B, VkSubtract = 0x6D, VkDecimal = 0x6E, VkDivide = 0x6F, VkF1 = 0x70, VkNumLock = 0x90,
    VkScroll = 0x91, VkOem1 = 0xBA, VkOemPlus = 0xBB, VkOemComma = 0xBC, VkOemMinus = 0xBD, VkOemPeriod = 0xBE,
    VkOem2 = 0xBF, VkOem3 = 0xC0, VkOem4 = 0xDB, VkOem5 = 0xDC, VkOem6 = 0xDD, VkOem7 = 0xDE,
};

struct TKeysymVk {
    KeySym Sym;
    unsigned Vk;
};

constexpr TKeysymVk KeyTable[] = {
    {XK_BackSpace, VkBack},     {XK_Tab, VkTab},
    {XK_ISO_Left_Tab, VkTab},   {XK_Clear, VkClear},
    {XK_Return, VkReturn},      {XK_KP_Enter, VkReturn},
    {XK_Shift_L, VkShift},      {XK_Shift_R, VkShift},
    {XK_Control_L, VkControl},  {XK_Control_R, VkControl},
    {XK_Alt_L, VkMenu},         {XK_Alt_R, VkMenu},
    {XK_Meta_L, VkMenu},        {XK_Meta_R, VkMenu},
    {XK_ISO_Level3_Shift, VkMenu},
    {XK_Pause, VkPause},        {XK_Caps_Lock, VkCapital},
    {XK_Escape, VkEscape},      {XK_space, VkSpace},
    {XK_Prior, VkPrior},        {XK_Next, VkNext},
    {XK_End, VkEnd},            {XK_Home, VkHome},
    {XK_Left, VkLeft},          {XK_Up, VkUp},
    {XK_Right, VkRight},        {XK_Down, VkDown},
    {XK_Print, VkSnapshot},     {XK_Insert, VkInsert},
    {XK_Delete, VkDelete},      {XK_Super_L, VkLWin},
    {XK_Super_R, VkRWin},       {XK_Menu, VkApps},
    {XK_KP_Prior, VkPrior},     {XK_KP_Next, VkNext},
    {XK_KP_End, VkEnd},         {XK_KP_Home, VkHome},
    {XK_KP_Left, VkLeft},       {XK_KP_Up, VkUp},
    {XK_KP_Right, VkRight},     {XK_KP_Down, VkDown},
    {XK_KP_Insert, VkInsert},   {XK_KP_Delete, VkDelete},
    {XK_KP_Begin, VkClear},     {XK_KP_Multiply, VkMultiply},
    {XK_KP_Add, VkAdd},         {XK_KP_Subtract, VkSubtract},
    {XK_KP_Decimal, VkDecimal}, {XK_KP_Divide, VkDivide},
    {XK_Num_Lock, VkNumLock},   {XK_Scroll_Lock, VkScroll},
    {XK_semicolon, VkOem1},     {XK_equal, VkOemPlus},
    {XK_comma, VkOemComma},     {XK_minus, VkOemMinus},
    {XK_period, VkOemPeriod},   {XK_slash, VkOem2},
    {XK_grave, VkOem3},         {XK_bracketleft, VkOem4},
    {XK_backslash, VkOem5},     {XK_bracketright, VkOem6},
    {XK_apostrophe, VkOem7},
};

unsigned VirtualKeyOf(KeySym ASym) {
    if (ASym >= XK_a && ASym <= XK_z) return unsigned('A' + (ASym - XK_a));
    if (ASym >= XK_A && ASym <= XK_Z) return unsigned(ASym);
    if (ASym >= XK_0 && ASym <= XK_9) return unsigned(ASym);
    if (ASym >= XK_F1 && ASym <= XK_F24) return VkF1 + unsigned(ASym - XK_F1);
    if (ASym >= XK_KP_0 && ASym <= XK_KP_9) return VkNumpad0 + unsigned(ASym - XK_KP_0);
    for (const TKeysymVk& Entry : KeyTable)
        if (Entry.Sym == ASym) return Entry.Vk;
    return 0;
}

}  // namespace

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
    Result.VirtualKey = VirtualKeyOf(Keypad ? Effective : Base);
    if (Result.VirtualKey == 0) Result.VirtualKey = VirtualKeyOf(Effective);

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
