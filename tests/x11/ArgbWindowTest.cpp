// Layered windows under a compositing manager (xcompmgr, started by the test):
// one made layered while a compositor runs gets a 32-bit ARGB visual, and its
// pixels carry the opacity (premultiplied) and the colour key (alpha 0) in
// place of _NET_WM_WINDOW_OPACITY; every other window keeps the screen's
// visual and the property. The window's own pixels are read back raw, alpha
// byte included.
#include "X11TestSupport.h"

#include "Compositor.h"

namespace X11Test {
namespace {

// 0xAARRGGBB with the colour premultiplied, rounded to nearest.
uint32_t Premultiplied(uint32_t AColor, uint32_t AAlpha) {
    auto Scale = [&](int AShift) { return ((((AColor >> AShift) & 0xFF) * AAlpha + 127) / 255) << AShift; };
    return AAlpha << 24 | Scale(16) | Scale(8) | Scale(0);
}

class ArgbWindowTest : public TX11Fixture {
protected:
    void SetUp() override {
        TX11Fixture::SetUp();
        if (IsSkipped()) return;
        if (TCompositor::Program().empty()) GTEST_SKIP() << "xcompmgr is not installed (tools/deps.sh installs it)";
        Compositor = std::make_unique<TCompositor>(FProbe);
        ASSERT_FALSE(Compositor->Running()) << "a compositing manager already runs on this display";
    }
    void TearDown() override {
        if (Compositor) {
            EXPECT_TRUE(Compositor->Stop()) << "xcompmgr did not go";
        }
        Compositor.reset();
        TX11Fixture::TearDown();
    }

    std::unique_ptr<IWindow> CreateLayered(HWND AHandle, bool ALayered, bool APopup, int AWidth, int AHeight) {
        TTopLevelParams Params;
        Params.Window = AHandle;
        Params.Left = 120;
        Params.Top = 100;
        Params.Width = AWidth;
        Params.Height = AHeight;
        Params.Borderless = true;
        Params.Popup = APopup;
        Params.Layered = ALayered;
        Params.Title = "layered window " + std::to_string(AHandle);
        return Backend().CreateTopLevel(Params);
    }

    int Depth(::Window AWindow) {
        XWindowAttributes A{};
        XGetWindowAttributes(FProbe, AWindow, &A);
        return A.depth;
    }

    // The window's pixels as the server holds them, alpha byte and all.
    std::vector<uint32_t> RawPixels(::Window AWindow, int AWidth, int AHeight) {
        std::vector<uint32_t> Result;
        XImage* Image = XGetImage(FProbe, AWindow, 0, 0, unsigned(AWidth), unsigned(AHeight), AllPlanes, ZPixmap);
        if (!Image) return Result;
        for (int Y = 0; Y < AHeight; ++Y)
            for (int X = 0; X < AWidth; ++X) Result.push_back(uint32_t(XGetPixel(Image, X, Y)));
        XDestroyImage(Image);
        return Result;
    }

    std::unique_ptr<TCompositor> Compositor;
};

TEST_F(ArgbWindowTest, PixelsCarryTheOpacityPremultipliedAndTheKeyAsNothing) {
    ASSERT_TRUE(Compositor->Start()) << "xcompmgr did not start: " << Compositor->Errors();
    constexpr int W = 64, H = 48;
    constexpr uint32_t Key = 0xFF00FF;
    auto Window = CreateLayered(301, true, false, W, H);
    const ::Window Id = XId(*Window);
    ASSERT_EQ(Depth(Id), 32) << "a layered window under a compositor has no alpha";
    XVisualInfo Template{};
    Template.visualid = XVisualIDFromVisual(dynamic_cast<X11::TX11Window&>(*Window).Vis());
    int Count = 0;
    XVisualInfo* Info = XGetVisualInfo(FProbe, VisualIDMask, &Template, &Count);
    ASSERT_TRUE(Info && Info->red_mask == 0xFF0000 && Info->green_mask == 0xFF00 && Info->blue_mask == 0xFF)
        << "these checks read pixels as 0xAARRGGBB";
    XFree(Info);

    // A pattern with a block of the key in it.
    TBuffer Pixels(W, H);
    Pixels.FillPattern(0x3C96D2);
    for (int Y = 10; Y < 20; ++Y)
        for (int X = 8; X < 30; ++X) Pixels.Pixels[size_t(Y) * W + X] = Key;
    Window->SetOpacity(128);
    Window->SetColorKey(Key);
    ShowAndWait(*Window, 301);

    // Each step is followed by a present of the whole window, as the window layer does.
    struct TStep {
        const char* Name;
        uint8_t Alpha;
        bool Keyed;
    };
    for (const TStep& Step : {TStep{"alpha 128 with the key", 128, true}, TStep{"opaque with the key", 255, true},
                              TStep{"alpha 40 without a key", 40, false}}) {
        SCOPED_TRACE(Step.Name);
        Window->SetOpacity(Step.Alpha);
        Window->SetColorKey(Step.Keyed ? std::optional<uint32_t>(Key) : std::nullopt);
        Window->Presenter().Present(Pixels.View(), {RECT{0, 0, W, H}});
        std::vector<uint32_t> Expected;
        for (uint32_t C : Pixels.Pixels) Expected.push_back(Step.Keyed && C == Key ? 0 : Premultiplied(C, Step.Alpha));
        std::vector<uint32_t> Shown;
        EXPECT_TRUE(WaitUntil(Backend(), [&] { return (Shown = RawPixels(Id, W, H)) == Expected; }));
        for (size_t I = 0; I < Shown.size() && I < Expected.size(); ++I)
            if (Shown[I] != Expected[I]) {
                ADD_FAILURE() << std::hex << "first wrong pixel at " << std::dec << I % W << "," << I / W << std::hex
                              << ": 0x" << Shown[I] << " for 0x" << Expected[I] << " (buffer 0x" << Pixels.Pixels[I]
                              << ")";
                break;
            }
        SyncBackend();
        EXPECT_TRUE(Property(Id, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL).empty())
            << "the opacity is in the pixels: a compositor would apply the property on top";
    }
}

// Which windows keep the screen's visual, and with it the opacity property.
struct TVisualCase {
    const char* Name;
    bool Compositor, Layered, Popup;
    bool Argb;
};

void PrintTo(const TVisualCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class ArgbVisualTest : public ArgbWindowTest, public ::testing::WithParamInterface<TVisualCase> {};

TEST_P(ArgbVisualTest, OnlyLayeredTopLevelsUnderACompositorGetAlpha) {
    const TVisualCase& Case = GetParam();
    if (Case.Compositor) {
        ASSERT_TRUE(Compositor->Start()) << "xcompmgr did not start: " << Compositor->Errors();
    }
    auto Window = CreateLayered(311, Case.Layered, Case.Popup, 80, 60);
    const ::Window Id = XId(*Window);
    Window->SetOpacity(128);
    SyncBackend();
    EXPECT_EQ(Depth(Id), Case.Argb ? 32 : DefaultDepth(FProbe, DefaultScreen(FProbe)));
    const std::vector<unsigned long> Opacity = Property(Id, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
    if (Case.Argb) {
        EXPECT_TRUE(Opacity.empty());
    } else {
        ASSERT_EQ(Opacity.size(), 1u);
        EXPECT_EQ(Opacity[0] & 0xFFFFFFFF, 0x80808080u);
    }
    // Either way the window shows what it is given.
    ShowAndWait(*Window, 311);
    TBuffer Pixels(80, 60);
    Pixels.Fill(0x2080C0);
    Window->SetOpacity(255);
    Window->Presenter().Present(Pixels.View(), {RECT{0, 0, 80, 60}});
    EXPECT_TRUE(WaitUntil(Backend(), [&] { return Capture(FProbe, Id, 80, 60) == Pixels.Pixels; }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgbVisualTest,
    ::testing::Values(TVisualCase{"LayeredUnderACompositor", true, true, false, true},
                      TVisualCase{"LayeredWithoutACompositor", false, true, false, false},
                      TVisualCase{"NotLayeredUnderACompositor", true, false, false, false},
                      TVisualCase{"LayeredPopupUnderACompositor", true, true, true, false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace X11Test
