// A display backend made of the backend interfaces and nothing else, registered
// by name: the window layer shows windows on it, presents what they draw and
// takes its input through those interfaces alone, and goes by its own defaults
// where the display's screen does not say.
#include <cstring>
#include <deque>

#include "platform/backend.h"
#include "tests/user/UserHelpers.h"

namespace UserTest {
namespace {

using Backend::TEvent;
using Backend::TEventKind;

// What the fake display was asked, and the input it has for the window layer.
struct TFakeDisplay {
    Backend::TTopLevelParams Params;
    bool Shown = false;
    Backend::TShowState State = Backend::TShowState::Normal;
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // the last buffer presented, 0x00RRGGBB
    unsigned Presents = 0;
    std::deque<TEvent> Input;
};

class TFakePresenter final : public Backend::IPresenter {
public:
    explicit TFakePresenter(TFakeDisplay& ADisplay) : FDisplay(ADisplay) {}
    void Present(const TPixelView& ABuffer, const std::vector<RECT>&) override {
        FDisplay.Width = ABuffer.Width;
        FDisplay.Height = ABuffer.Height;
        FDisplay.Pixels.resize(size_t(ABuffer.Width) * size_t(ABuffer.Height));
        for (int Y = 0; Y < ABuffer.Height; ++Y)
            std::memcpy(&FDisplay.Pixels[size_t(Y) * size_t(ABuffer.Width)], ABuffer.Bits + size_t(Y) * ABuffer.Stride,
                        size_t(ABuffer.Width) * 4);
        ++FDisplay.Presents;
    }
    unsigned FramesShown() const override { return FDisplay.Shown ? FDisplay.Presents : 0; }

private:
    TFakeDisplay& FDisplay;
};

class TFakeWindow final : public Backend::IWindow {
public:
    explicit TFakeWindow(TFakeDisplay& ADisplay) : FDisplay(ADisplay), FPresenter(ADisplay) {}
    Backend::IPresenter& Presenter() override { return FPresenter; }
    void Show() override { FDisplay.Shown = true; }
    void Hide() override { FDisplay.Shown = false; }
    void SetShowState(Backend::TShowState AState) override { FDisplay.State = AState; }

private:
    TFakeDisplay& FDisplay;
    TFakePresenter FPresenter;
};

class TFakeEvents final : public Backend::IEventSource {
public:
    explicit TFakeEvents(TFakeDisplay& ADisplay) : FDisplay(ADisplay) {}
    bool PollEvent(TEvent& AEvent) override {
        if (FDisplay.Input.empty()) return false;
        AEvent = FDisplay.Input.front();
        FDisplay.Input.pop_front();
        return true;
    }
    // Nothing more comes to a loop that would wait for ever: rather than hang
    // the test, the display goes.
    void WaitEvents(int ATimeoutMs) override {
        if (ATimeoutMs >= 0 || !FDisplay.Input.empty()) return;
        TEvent Lost;
        Lost.Kind = TEventKind::DisplayLost;
        Lost.Message = "the test has no more input";
        FDisplay.Input.push_back(Lost);
    }

private:
    TFakeDisplay& FDisplay;
};

// A screen that tells nothing: no pointer position, no work area (as on Wayland).
class TFakeScreen final : public Backend::IScreen {};

class TFakeBackend final : public Backend::IBackend {
public:
    explicit TFakeBackend(TFakeDisplay& ADisplay) : FDisplay(ADisplay), FEvents(ADisplay) {}
    std::string Name() const override { return "fake"; }
    std::unique_ptr<Backend::IWindow> CreateTopLevel(const Backend::TTopLevelParams& AParams) override {
        FDisplay.Params = AParams;
        return std::make_unique<TFakeWindow>(FDisplay);
    }
    Backend::IEventSource& Events() override { return FEvents; }
    Backend::IScreen& Screen() override { return FScreen; }

private:
    TFakeDisplay& FDisplay;
    TFakeEvents FEvents;
    TFakeScreen FScreen;
};

class FakeBackend : public UserTestBase {
protected:
    void SetUp() override {
        UserTestBase::SetUp();
        Backend::RegisterBackend("fake", [this] { return std::make_unique<TFakeBackend>(Display); });
    }
    void TearDown() override {
        UserTestBase::TearDown();
        Backend::RegisterBackend("fake", nullptr);
    }

    static TEvent ButtonEvent(TEventKind AKind, HWND AWindow, int X, int Y, int AScreenX, int AScreenY) {
        TEvent E;
        E.Kind = AKind;
        E.Window = AWindow;
        E.X = X;
        E.Y = Y;
        E.ScreenX = AScreenX;
        E.ScreenY = AScreenY;
        E.Button = 1;
        return E;
    }

    TFakeDisplay Display;
};

TEST_F(FakeBackend, AWindowIsShownPresentedAndTakesInputThroughTheInterfacesAlone) {
    SetBackend(Backend::CreateBackend("fake"));
    const HWND Top = MakeTop(100, 50, 80, 60, WS_VISIBLE | WS_POPUP);
    ASSERT_NE(Top, 0u);
    EXPECT_EQ(Display.Params.Window, Top);
    EXPECT_TRUE(Display.Shown);

    Fill(Top, RGB(0x12, 0x34, 0x56));
    ProcessMessages();
    ASSERT_EQ(Display.Width, 80);
    ASSERT_EQ(Display.Height, 60);
    EXPECT_EQ(Display.Pixels[size_t(30) * 80 + 40], 0x123456u);
    EXPECT_GT(GetWindowFramesShown(Top), 0u);
    EXPECT_EQ(Log.Count(Top, WM_FRAMESHOWN), 1u);

    Display.Input.push_back(ButtonEvent(TEventKind::ButtonPress, Top, 10, 12, 110, 62));
    Display.Input.push_back(ButtonEvent(TEventKind::ButtonRelease, Top, 10, 12, 110, 62));
    ProcessMessages();
    const auto Downs = Log.For(Top, WM_LBUTTONDOWN);
    ASSERT_EQ(Downs.size(), 1u);
    EXPECT_EQ(Downs[0].LParam, MAKELPARAM(10, 12));
    EXPECT_EQ(Log.Count(Top, WM_LBUTTONUP), 1u);
}

TEST_F(FakeBackend, AScreenThatTellsNothingLeavesTheWindowLayerItsDefaults) {
    SetBackend(Backend::CreateBackend("fake"));
    const HWND Top = MakeTop(100, 50, 80, 60);
    ShowWindow(Top, SW_MAXIMIZE);
    EXPECT_EQ(Display.State, Backend::TShowState::Maximized);
    RECT Bounds{};
    GetWindowRect(Top, &Bounds);
    EXPECT_EQ(Bounds.left, 0);
    EXPECT_EQ(Bounds.top, 0);
    EXPECT_EQ(Bounds.right, 1024);
    EXPECT_EQ(Bounds.bottom, 768);
}

// The headless display's menu chooser answers menus on that display only: a
// menu on the next backend is the user's.
TEST_F(FakeBackend, TheHeadlessMenuChooserGoesWithItsBackend) {
    bool Asked = false;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest&) {
        Asked = true;
        return 10u;
    });
    SetBackend(Backend::CreateBackend("fake"));
    const HWND Owner = MakeTop(100, 50, 80, 60);
    const HMENU Menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(Menu, MF_STRING, 10, "Ten"));
    // A press far from the menu, waiting for its loop, dismisses it.
    Display.Input.push_back(ButtonEvent(TEventKind::ButtonPress, Owner, 800, 600, 900, 650));
    EXPECT_EQ(TrackPopupMenu(Menu, TPM_RETURNCMD, 120, 70, 0, Owner, nullptr), 0);
    EXPECT_FALSE(Asked);
    DestroyMenu(Menu);
}

}  // namespace
}  // namespace UserTest
