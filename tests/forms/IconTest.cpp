// Window icons: WM_SETICON and WM_GETICON on the window layer, and the
// application's icon (this program's MAINICON, the demo's icon) on its forms.
#include "FormsFixture.h"

namespace FormsTest {
namespace {

using namespace Windows;

struct TIconPixels {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Argb;
};

TIconPixels PixelsOf(HICON AIcon) {
    TIconPixels P;
    EXPECT_TRUE(GetIconPixels(AIcon, &P.Width, &P.Height, &P.Argb));
    return P;
}

// What the display shows for a window.
TIconPixels Shown(HWND AWindow) {
    const Headless::TWindowInfo Info = Headless::WindowInfo(AWindow);
    return TIconPixels{Info.IconWidth, Info.IconHeight, Info.Icon};
}

bool operator==(const TIconPixels& A, const TIconPixels& B) {
    return A.Width == B.Width && A.Height == B.Height && A.Argb == B.Argb;
}
void PrintTo(const TIconPixels& A, std::ostream* AOut) { *AOut << A.Width << " x " << A.Height << " icon"; }

class WindowIcon : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        FBig = LoadIconA(0, "MAINICON");
        FSmall = LoadIconA(0, "MAINICON");
        ASSERT_NE(FBig, 0u);
        ASSERT_NE(FSmall, 0u);
    }
    void TearDown() override {
        if (FWindow) DestroyWindow(FWindow);
        DestroyIcon(FBig);
        DestroyIcon(FSmall);
        FormsFixture::TearDown();
    }

    LRESULT Send(UINT AMsg, WPARAM AWParam, HICON AIcon = 0) { return SendMessageA(FWindow, AMsg, AWParam, LPARAM(AIcon)); }

    HICON FBig = 0, FSmall = 0;
    HWND FWindow = 0;
};

TEST_F(WindowIcon, SetIconKeepsEachSizeAndReturnsTheOneBefore) {
    // DefWindowProcA with handle 0 would find no window: the handler needs its own.
    TCreateParams P;
    P.Width = 100;
    P.Height = 80;
    P.Style = WS_CAPTION;
    FWindow = CreateWindowExA(P, [this](Messages::TMessage& M) {
        M.Result = DefWindowProcA(FWindow, M.Msg, M.WParam, M.LParam);
    });
    ASSERT_NE(FWindow, 0u);
    EXPECT_EQ(Shown(FWindow).Width, 0) << "no icon to begin with";
    EXPECT_EQ(Send(WM_GETICON, ICON_BIG), 0);

    EXPECT_EQ(Send(WM_SETICON, ICON_SMALL, FSmall), 0);
    EXPECT_EQ(Shown(FWindow), PixelsOf(FSmall)) << "the small icon while there is no big one";
    EXPECT_EQ(Send(WM_SETICON, ICON_BIG, FBig), 0);
    EXPECT_EQ(Send(WM_GETICON, ICON_BIG), LRESULT(FBig));
    EXPECT_EQ(Send(WM_GETICON, ICON_SMALL), LRESULT(FSmall));
    EXPECT_EQ(Send(WM_GETICON, ICON_SMALL2), LRESULT(FSmall));
    EXPECT_EQ(Shown(FWindow).Width, 32);

    // The same one again, then a bad handle, which changes nothing.
    EXPECT_EQ(Send(WM_SETICON, ICON_BIG, FBig), LRESULT(FBig));
    EXPECT_EQ(Send(WM_SETICON, ICON_BIG, HICON(0x12345678)), 0);
    EXPECT_EQ(Send(WM_SETICON, 7, FBig), 0);
    EXPECT_EQ(Send(WM_GETICON, ICON_BIG), LRESULT(FBig));

    // Removing both leaves the display without an icon.
    EXPECT_EQ(Send(WM_SETICON, ICON_BIG, 0), LRESULT(FBig));
    EXPECT_EQ(Shown(FWindow), PixelsOf(FSmall));
    EXPECT_EQ(Send(WM_SETICON, ICON_SMALL, 0), LRESULT(FSmall));
    const Headless::TWindowInfo Info = Headless::WindowInfo(FWindow);
    EXPECT_EQ(Info.IconWidth, 0);
    EXPECT_TRUE(Info.Icon.empty());
}

TEST_F(FormsFixture, TheApplicationsIconIsTheProgramsMainIcon) {
    Graphics::TIcon* Icon = Forms::Application->Icon();
    ASSERT_FALSE(Icon->Empty());
    EXPECT_EQ(Icon->Width(), 32);
    EXPECT_EQ(Icon->Height(), 32);
    const TIconPixels P = PixelsOf(Icon->Handle());
    ASSERT_EQ(P.Argb.size(), 1024u);
    // demo/MainIcon.ico: a round badge, the corners masked out; the top of its
    // rim (row 5 from the top, from x 11) in colour 1 of its table (46 1E 05).
    EXPECT_EQ(P.Argb[0], 0u);
    EXPECT_EQ(P.Argb[31 * 32 + 31], 0u);
    EXPECT_EQ(P.Argb[5 * 32 + 10], 0u);
    EXPECT_EQ(P.Argb[5 * 32 + 11], 0xFF461E05u);
    size_t Opaque = 0;
    for (uint32_t Pixel : P.Argb) Opaque += (Pixel >> 24) == 0xFF;
    EXPECT_GT(Opaque, 400u);
    EXPECT_LT(Opaque, 1000u);
    // Initialize again keeps the icon it has.
    const HICON Before = Icon->Handle();
    Forms::Application->Initialize();
    EXPECT_EQ(Icon->Handle(), Before);
}

TEST_F(FormsFixture, AShownFormCarriesTheApplicationsIconUnlessItHasItsOwn) {
    TTrackedForm* Form = NewForm();
    Form->Show();
    const HWND Window = Form->Handle();
    const HICON AppIcon = Forms::Application->Icon()->Handle();
    EXPECT_EQ(SendMessageA(Window, WM_GETICON, ICON_BIG, 0), LRESULT(AppIcon));
    EXPECT_EQ(Shown(Window), PixelsOf(AppIcon));

    // A form's own icon, then none again: back to the application's.
    Form->Icon()->SetHandle(LoadIconA(0, "MAINICON"));
    EXPECT_EQ(SendMessageA(Window, WM_GETICON, ICON_BIG, 0), LRESULT(Form->Icon()->Handle()));
    Form->Icon()->SetHandle(0);
    EXPECT_EQ(SendMessageA(Window, WM_GETICON, ICON_BIG, 0), LRESULT(AppIcon));

    // A new application icon reaches the forms already shown; a form placed in
    // another takes none.
    Forms::Application->Icon()->SetHandle(LoadIconA(0, "MAINICON"));
    EXPECT_NE(Forms::Application->Icon()->Handle(), AppIcon);
    EXPECT_EQ(SendMessageA(Window, WM_GETICON, ICON_BIG, 0), LRESULT(Forms::Application->Icon()->Handle()));
    TTrackedForm* Inner = NewForm(5, 5, 50, 40);
    Inner->SetParent(Form);
    Inner->Show();
    EXPECT_EQ(SendMessageA(Inner->Handle(), WM_GETICON, ICON_BIG, 0), 0);
}

}  // namespace
}  // namespace FormsTest
