// The window manager's icon of a top-level window: _NET_WM_ICON as the X11
// backend writes it from this program's MAINICON (the demo's icon).
#include "X11TestSupport.h"

namespace X11Test {
namespace {

// The whole of a format-32 CARDINAL property: Xlib hands it over as longs,
// sign-extended on 64-bit machines; the low 32 bits are the value.
std::vector<unsigned long> WholeProperty(Display* ADisplay, ::Window AWindow, const char* AName) {
    std::vector<unsigned long> Result;
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    const int Got = XGetWindowProperty(ADisplay, AWindow, XInternAtom(ADisplay, AName, False), 0, 1L << 20, False,
                                       XA_CARDINAL, &Type, &Format, &Count, &After, &Data);
    if (Got == Success && Data && Format == 32 && After == 0) {
        const auto* Values = reinterpret_cast<const unsigned long*>(Data);
        for (unsigned long I = 0; I < Count; ++I) Result.push_back(Values[I] & 0xFFFFFFFFul);
    }
    if (Data) XFree(Data);
    return Result;
}

using IconTest = TX11Fixture;

// Openbox puts its own default icon on a window that has none, so whether the
// icon was removed is seen in the property's deletion, not in its absence.
TEST_F(IconTest, TheIconIsTheWindowsNetWmIconUntilItIsRemoved) {
    const HICON Icon = LoadIconA(0, "MAINICON");
    ASSERT_NE(Icon, 0u);
    int Width = 0, Height = 0;
    std::vector<uint32_t> Argb;
    ASSERT_TRUE(GetIconPixels(Icon, &Width, &Height, &Argb));
    DestroyIcon(Icon);
    ASSERT_EQ(Width, 32);
    ASSERT_EQ(Height, 32);

    auto Window = Create(41, 100, 100, 160, 120);
    ShowAndWait(*Window, 41);
    const ::Window Id = XId(*Window);
    const Atom NetWmIcon = XInternAtom(FProbe, "_NET_WM_ICON", False);
    XSelectInput(FProbe, Id, PropertyChangeMask);
    XSync(FProbe, False);

    Window->SetIcon(Windows::Bgrx32View(reinterpret_cast<uint8_t*>(Argb.data()), Width, Height, size_t(Width) * 4));
    std::vector<unsigned long> Expected = {32, 32};
    Expected.insert(Expected.end(), Argb.begin(), Argb.end());
    std::vector<unsigned long> Shown;
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        Shown = WholeProperty(FProbe, Id, "_NET_WM_ICON");
        return Shown == Expected;
    })) << "the property holds " << Shown.size() << " values";
    ASSERT_EQ(Shown.size(), 2u + 1024u);
    // The corner is transparent, the rim opaque (see the forms tests).
    EXPECT_EQ(Shown[2 + 0], 0u);
    EXPECT_EQ(Shown[2 + 5 * 32 + 11], 0xFF461E05u);

    Window->SetIcon(Windows::TPixelView());
    bool Deleted = false;
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        XEvent Event;
        while (XCheckTypedWindowEvent(FProbe, Id, PropertyNotify, &Event))
            Deleted |= Event.xproperty.atom == NetWmIcon && Event.xproperty.state == PropertyDelete;
        return Deleted;
    })) << "_NET_WM_ICON was not deleted";
}

}  // namespace
}  // namespace X11Test
