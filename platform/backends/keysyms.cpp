/*
 * Translates X keysyms into Windows virtual-key codes. Letters, digits, function keys and keypad
 * digits form unbroken runs in both sets and are converted by arithmetic; the remaining keys are
 * looked up in a constant table. The result depends on the keysym alone, with no state kept
 * between calls, and 0 means that no virtual key is known.
 */
#include "platform/backends/keysyms_internal.h"

namespace Windows::Backend {

namespace {

// Virtual-key values the window layer compares against.
enum : unsigned {
    // VkNumpad0 and VkF1 are bases to which the lookup adds an offset. Letters and digits need no
    // entry here, because their virtual keys equal the ASCII codes of the capitals and digits.
    VkBack = 0x08, VkTab = 0x09, VkClear = 0x0C, VkReturn = 0x0D, VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12,
    VkPause = 0x13, VkCapital = 0x14, VkEscape = 0x1B, VkSpace = 0x20, VkPrior = 0x21, VkNext = 0x22, VkEnd = 0x23,
    VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27, VkDown = 0x28, VkSnapshot = 0x2C, VkInsert = 0x2D,
    VkDelete = 0x2E, VkLWin = 0x5B, VkRWin = 0x5C, VkApps = 0x5D, VkNumpad0 = 0x60, VkMultiply = 0x6A,
    VkAdd = 0x6B, VkSubtract = 0x6D, VkDecimal = 0x6E, VkDivide = 0x6F, VkF1 = 0x70, VkNumLock = 0x90,
    VkScroll = 0x91, VkOem1 = 0xBA, VkOemPlus = 0xBB, VkOemComma = 0xBC, VkOemMinus = 0xBD, VkOemPeriod = 0xBE,
    VkOem2 = 0xBF, VkOem3 = 0xC0, VkOem4 = 0xDB, VkOem5 = 0xDC, VkOem6 = 0xDD, VkOem7 = 0xDE,
};

// The keysyms that have a virtual key of their own (values from the X protocol).
enum : uint32_t {
    // The pairs Ksa and Ksz, KsA and KsZ, KsDigit0 and KsDigit9, KsF1 and KsF24, KsKP_0 and KsKP_9
    // are the inclusive ends of ranges; the others are single keys for the table.
    KsDigit0 = 0x0030, KsDigit9 = 0x0039, KsA = 0x0041, KsAlt_L = 0xffe9, KsAlt_R = 0xffea, KsBackSpace = 0xff08,
    KsCaps_Lock = 0xffe5, KsClear = 0xff0b, KsControl_L = 0xffe3, KsControl_R = 0xffe4, KsDelete = 0xffff,
    KsDown = 0xff54, KsEnd = 0xff57, KsEscape = 0xff1b, KsF1 = 0xffbe, KsF24 = 0xffd5, KsHome = 0xff50,
    KsISO_Left_Tab = 0xfe20, KsISO_Level3_Shift = 0xfe03, KsInsert = 0xff63, KsKP_0 = 0xffb0, KsKP_9 = 0xffb9,
    KsKP_Add = 0xffab, KsKP_Begin = 0xff9d, KsKP_Decimal = 0xffae, KsKP_Delete = 0xff9f, KsKP_Divide = 0xffaf,
    KsKP_Down = 0xff99, KsKP_End = 0xff9c, KsKP_Enter = 0xff8d, KsKP_Home = 0xff95, KsKP_Insert = 0xff9e,
    KsKP_Left = 0xff96, KsKP_Multiply = 0xffaa, KsKP_Next = 0xff9b, KsKP_Prior = 0xff9a, KsKP_Right = 0xff98,
    KsKP_Subtract = 0xffad, KsKP_Up = 0xff97, KsLeft = 0xff51, KsMenu = 0xff67, KsMeta_L = 0xffe7, KsMeta_R = 0xffe8,
    KsNext = 0xff56, KsNum_Lock = 0xff7f, KsPause = 0xff13, KsPrint = 0xff61, KsPrior = 0xff55, KsReturn = 0xff0d,
    KsRight = 0xff53, KsScroll_Lock = 0xff14, KsShift_L = 0xffe1, KsShift_R = 0xffe2, KsSuper_L = 0xffeb,
    KsSuper_R = 0xffec, KsTab = 0xff09, KsUp = 0xff52, KsZ = 0x005a, Ksa = 0x0061, Ksapostrophe = 0x0027,
    Ksbackslash = 0x005c, Ksbracketleft = 0x005b, Ksbracketright = 0x005d, Kscomma = 0x002c, Ksequal = 0x003d,
    Ksgrave = 0x0060, Ksminus = 0x002d, Ksperiod = 0x002e, Kssemicolon = 0x003b, Ksslash = 0x002f, Ksspace = 0x0020,
    Ksz = 0x007a,
};

struct TKeysymVk {
    uint32_t Sym;
    unsigned Vk;
};

// Several keysyms may share a virtual key, as both Shifts or Return and keypad Enter do, so the
// table cannot be read backwards. The keypad's navigation keysyms map to the same keys as the main
// ones. Punctuation is listed by its unshifted sign only: semicolon gives VkOem1, while colon is
// not found. Each keysym appears once, so the order of entries does not matter.
constexpr TKeysymVk KeyTable[] = {
    {KsBackSpace, VkBack}, {KsTab, VkTab}, {KsISO_Left_Tab, VkTab},
    {KsClear, VkClear}, {KsReturn, VkReturn}, {KsKP_Enter, VkReturn},
    {KsShift_L, VkShift}, {KsShift_R, VkShift}, {KsControl_L, VkControl},
    {KsControl_R, VkControl}, {KsAlt_L, VkMenu}, {KsAlt_R, VkMenu},
    {KsMeta_L, VkMenu}, {KsMeta_R, VkMenu}, {KsISO_Level3_Shift, VkMenu},
    {KsPause, VkPause}, {KsCaps_Lock, VkCapital}, {KsEscape, VkEscape},
    {Ksspace, VkSpace}, {KsPrior, VkPrior}, {KsNext, VkNext},
    {KsEnd, VkEnd}, {KsHome, VkHome}, {KsLeft, VkLeft},
    {KsUp, VkUp}, {KsRight, VkRight}, {KsDown, VkDown},
    {KsPrint, VkSnapshot}, {KsInsert, VkInsert}, {KsDelete, VkDelete},
    {KsSuper_L, VkLWin}, {KsSuper_R, VkRWin}, {KsMenu, VkApps},
    {KsKP_Prior, VkPrior}, {KsKP_Next, VkNext}, {KsKP_End, VkEnd},
    {KsKP_Home, VkHome}, {KsKP_Left, VkLeft}, {KsKP_Up, VkUp},
    {KsKP_Right, VkRight}, {KsKP_Down, VkDown}, {KsKP_Insert, VkInsert},
    {KsKP_Delete, VkDelete}, {KsKP_Begin, VkClear}, {KsKP_Multiply, VkMultiply},
    {KsKP_Add, VkAdd}, {KsKP_Subtract, VkSubtract}, {KsKP_Decimal, VkDecimal},
    {KsKP_Divide, VkDivide}, {KsNum_Lock, VkNumLock}, {KsScroll_Lock, VkScroll},
    {Kssemicolon, VkOem1}, {Ksequal, VkOemPlus}, {Kscomma, VkOemComma},
    {Ksminus, VkOemMinus}, {Ksperiod, VkOemPeriod}, {Ksslash, VkOem2},
    {Ksgrave, VkOem3}, {Ksbracketleft, VkOem4}, {Ksbackslash, VkOem5},
    {Ksbracketright, VkOem6}, {Ksapostrophe, VkOem7},
};

}  // namespace

unsigned VirtualKeyOfKeysym(uint32_t ASym) {
    // Both cases give the capital's code: q is 0x71, 0x10 past a, and becomes 0x51.
    if (ASym >= Ksa && ASym <= Ksz) return unsigned('A' + (ASym - Ksa));
    if (ASym >= KsA && ASym <= KsZ) return unsigned(ASym);
    if (ASym >= KsDigit0 && ASym <= KsDigit9) return unsigned(ASym);
    // F5 is 0xffc2, 4 past F1, and gives 0x74.
    if (ASym >= KsF1 && ASym <= KsF24) return VkF1 + unsigned(ASym - KsF1);
    // These are the keypad's digit keysyms: 7 is 0xffb7 and gives 0x67, apart from the 0x37 of the
    // main row.
    if (ASym >= KsKP_0 && ASym <= KsKP_9) return VkNumpad0 + unsigned(ASym - KsKP_0);
    for (const TKeysymVk& Entry : KeyTable)
        if (Entry.Sym == ASym) return Entry.Vk;
    // No range or table entry yields 0, so callers can take it as no match.
    return 0;
}

}  // namespace Windows::Backend
