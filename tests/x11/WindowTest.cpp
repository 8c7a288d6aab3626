// Top-level windows on a real X server under openbox: pixels, frames, bounds,
// popups, show states and closing.
#include "X11TestSupport.h"

namespace X11Test {
namespace {

bool IsKind(const TEvent& AEvent, TEventKind AKind, HWND AWindow) {
    return AEvent.Kind == AKind && AEvent.Window == AWindow;
}

// ---- Present ------------------------------------------------------------------

// Each case runs with MIT-SHM from the first present, with MIT-SHM off (XPutImage
// straight from the buffer), and as configured by default (XPutImage until a
// large present makes the shared segment).
enum class TPresentPath { Shm, PutImage, Default };

class PresentTest : public TX11Fixture, public ::testing::WithParamInterface<TPresentPath> {
protected:
    void SetUp() override {
        TX11Fixture::SetUp();
        if (IsSkipped()) return;
        TX11Options Options;
        Options.UseShm = GetParam() != TPresentPath::PutImage;
        if (GetParam() == TPresentPath::Shm) Options.ShmMinPixels = 0;
        FBackend = std::make_unique<X11::TX11Backend>(Options);
    }
};

TEST_P(PresentTest, ShowsExactlyTheDirtyRectangles) {
    constexpr int W = 200, H = 150;
    auto Window = Create(11, 50, 60, W, H, true);
    ShowAndWait(*Window, 11);
    TBuffer Old(W, H);
    Old.FillPattern(0);
    Window->Presenter().Present(Old.View(), {RECT{0, 0, W, H}});
    SyncBackend();
    EXPECT_EQ(Capture(FProbe, XId(*Window), W, H), Old.Pixels);
    EXPECT_EQ(Backend().ShmUsable(), GetParam() != TPresentPath::PutImage) << "MIT-SHM on a local Xvfb must attach";

    // Far apart (one request each), side by side (one request for both), and
    // reaching outside the buffer (clipped).
    const std::vector<std::vector<RECT>> Cases = {
        {RECT{10, 10, 40, 30}, RECT{150, 100, 190, 140}},
        {RECT{0, 0, 50, 50}, RECT{50, 0, 100, 50}},
        {RECT{-20, -20, 15, 12}, RECT{190, 140, 260, 400}},
    };
    uint32_t Seed = 0x123456;
    for (const auto& Dirty : Cases) {
        TBuffer New(W, H);
        New.FillPattern(Seed);
        Window->Presenter().Present(New.View(), Dirty);
        SyncBackend();
        const auto Shown = Capture(FProbe, XId(*Window), W, H);
        ASSERT_EQ(Shown.size(), Old.Pixels.size());
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                bool Inside = false;
                for (const RECT& R : Dirty) Inside |= X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
                const uint32_t Expected = Inside ? New.At(X, Y) : Old.At(X, Y);
                ASSERT_EQ(Shown[size_t(Y) * W + X], Expected) << "at " << X << "," << Y << " (inside: " << Inside << ")";
            }
        // What is on screen now is the base for the next case.
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Old.Pixels[size_t(Y) * W + X] = Shown[size_t(Y) * W + X];
        Seed = Seed * 3 + 0x10101;
    }
}

TEST_P(PresentTest, FollowsABufferThatChangesSize) {
    auto Window = Create(12, 40, 40, 120, 90, true);
    ShowAndWait(*Window, 12);
    TBuffer Small(120, 90);
    Small.FillPattern(7);
    Window->Presenter().Present(Small.View(), {RECT{0, 0, 120, 90}});
    Window->SetBounds(40, 40, 240, 160);
    // The size asked for: a window manager may report other bounds first (fluxbox does, as it takes the window).
    ASSERT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) {
        return IsKind(E, TEventKind::Configure, 12) && E.Width == 240 && E.Height == 160;
    }));
    TBuffer Large(240, 160);
    Large.FillPattern(99);
    Window->Presenter().Present(Large.View(), {RECT{0, 0, 240, 160}});
    SyncBackend();
    EXPECT_EQ(Capture(FProbe, XId(*Window), 240, 160), Large.Pixels);

    // Larger than the default threshold for a shared segment, then a small
    // change shown through whatever the large one set up.
    Window->SetBounds(40, 40, 600, 500);
    ASSERT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) {
        return IsKind(E, TEventKind::Configure, 12) && E.Width == 600 && E.Height == 500;
    }));
    TBuffer Huge(600, 500);
    Huge.FillPattern(5);
    Window->Presenter().Present(Huge.View(), {RECT{0, 0, 600, 500}});
    SyncBackend();
    EXPECT_EQ(Capture(FProbe, XId(*Window), 600, 500), Huge.Pixels);
    for (int Y = 10; Y < 30; ++Y)
        for (int X = 20; X < 60; ++X) Huge.Pixels[size_t(Y) * 600 + size_t(X)] = 0x123456;
    Window->Presenter().Present(Huge.View(), {RECT{20, 10, 60, 30}});
    SyncBackend();
    EXPECT_EQ(Capture(FProbe, XId(*Window), 600, 500), Huge.Pixels);
}

// A frame counts as shown only once the server has exposed the mapped window:
// what is put before that, or while the window is unmapped, is lost.
TEST_P(PresentTest, FramesShownCountsOnlyWhatTheServerShows) {
    auto Window = Create(13, 60, 60, 80, 60, true);
    TBuffer Frame(80, 60);
    Frame.Fill(0x3366CC);
    Window->Presenter().Present(Frame.View(), {RECT{0, 0, 80, 60}});
    EXPECT_EQ(Window->Presenter().FramesShown(), 0u);

    ShowAndWait(*Window, 13);
    Window->Presenter().Present(Frame.View(), {RECT{0, 0, 80, 60}});
    EXPECT_EQ(Window->Presenter().FramesShown(), 1u);
    SyncBackend();
    EXPECT_EQ(Capture(FProbe, XId(*Window), 80, 60), Frame.Pixels);

    Window->Hide();
    ASSERT_TRUE(WaitUntil(Backend(), [&] { return MapState(XId(*Window)) == IsUnmapped; }));
    // After a round trip the unmap is in the backend's queue: read it.
    SyncBackend();
    for (TEvent Event; Backend().PollEvent(Event);) {
    }
    Window->Presenter().Present(Frame.View(), {RECT{0, 0, 80, 60}});
    EXPECT_EQ(Window->Presenter().FramesShown(), 1u);
    ShowAndWait(*Window, 13);
    Window->Presenter().Present(Frame.View(), {RECT{0, 0, 80, 60}});
    EXPECT_EQ(Window->Presenter().FramesShown(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Paths, PresentTest,
                         ::testing::Values(TPresentPath::Shm, TPresentPath::PutImage, TPresentPath::Default),
                         [](const auto& AInfo) {
                             switch (AInfo.param) {
                                 case TPresentPath::Shm: return "Shm";
                                 case TPresentPath::PutImage: return "PutImage";
                                 default: return "Default";
                             }
                         });

// ---- frames and bounds ------------------------------------------------------------

using WindowTest = TX11Fixture;

TEST_F(WindowTest, BorderlessWindowsHaveNoFrameAndCanChangeAtRunTime) {
    X11_NEEDS_WM(FProbe, "_NET_FRAME_EXTENTS", "a window manager that draws frames (_NET_FRAME_EXTENTS)");
    auto Framed = Create(21, 100, 100, 200, 120, false);
    auto Bare = Create(22, 400, 100, 200, 120, true);
    ShowAndWait(*Framed, 21);
    ShowAndWait(*Bare, 22);
    const ::Window FramedId = XId(*Framed), BareId = XId(*Bare);
    auto Extents = [this](::Window AWindow) { return Property(AWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL); };
    const std::vector<unsigned long> None4(4, 0);
    ASSERT_TRUE(WaitUntil(Backend(), [&] { return Extents(BareId) == None4; }))
        << "the window manager left a frame around a borderless window";
    ASSERT_TRUE(WaitUntil(Backend(), [&] {
        const auto E = Extents(FramedId);
        return E.size() == 4 && E[2] > 0;  // left, right, top, bottom: a title bar
    }));

    Framed->SetBorderless(true);
    Bare->SetBorderless(false);
    EXPECT_TRUE(WaitUntil(Backend(), [&] { return Extents(FramedId) == None4; }));
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        const auto E = Extents(BareId);
        return E.size() == 4 && E[2] > 0;
    }));
}

class BoundsTest : public TX11Fixture, public ::testing::WithParamInterface<bool> {};

TEST_P(BoundsTest, ReportsWhereTheWindowReallyIs) {
    const bool Borderless = GetParam();
    auto Window = Create(31, 100, 120, 300, 200, Borderless);
    ShowAndWait(*Window, 31);
    const ::Window Id = XId(*Window);
    // Placed where asked: the window, not its frame, at the requested point.
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        const POINT P = RootPosition(Id);
        return P.x == 100 && P.y == 120;
    })) << "at " << RootPosition(Id).x << "," << RootPosition(Id).y;

    Window->SetBounds(220, 240, 320, 180);
    auto Moved = WaitForEvent(Backend(), [](const TEvent& E) {
        return IsKind(E, TEventKind::Configure, 31) && E.Left == 220 && E.Top == 240 && E.Width == 320 &&
               E.Height == 180;
    });
    ASSERT_TRUE(Moved) << "no Configure with the new bounds";
    EXPECT_EQ(RootPosition(Id).x, 220);
    EXPECT_EQ(RootPosition(Id).y, 240);

    // Moved by someone else: the report must match the server, frame or not.
    ASSERT_EQ(Shell("xdotool windowmove " + std::to_string(Id) + " 500 300"), 0);
    std::optional<TEvent> Last;
    for (const uint64_t Deadline = X11::NowMs() + 5000; X11::NowMs() < Deadline;) {
        if (auto E = WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::Configure, 31); }, 100))
            Last = E;
        const POINT P = RootPosition(Id);
        if (Last && Last->Left == P.x && Last->Top == P.y && P.x != 220) break;
    }
    ASSERT_TRUE(Last);
    EXPECT_EQ(Last->Left, RootPosition(Id).x);
    EXPECT_EQ(Last->Top, RootPosition(Id).y);
    EXPECT_NE(Last->Left, 220) << "not moved";
    EXPECT_EQ(Last->Width, 320);
    EXPECT_EQ(Last->Height, 180);
}

INSTANTIATE_TEST_SUITE_P(Frames, BoundsTest, ::testing::Values(false, true),
                         [](const auto& AInfo) { return AInfo.param ? "Borderless" : "Framed"; });

TEST_F(WindowTest, PopupsAreOverrideRedirectMenusWhereAsked) {
    auto Popup = Create(41, 333, 222, 150, 100, false, true);
    ShowAndWait(*Popup, 41);
    const ::Window Id = XId(*Popup);
    XWindowAttributes Attributes{};
    ASSERT_TRUE(XGetWindowAttributes(FProbe, Id, &Attributes));
    EXPECT_TRUE(Attributes.override_redirect);
    ::Window Root = 0, Parent = 0, *Children = nullptr;
    unsigned Count = 0;
    ASSERT_TRUE(XQueryTree(FProbe, Id, &Root, &Parent, &Children, &Count));
    if (Children) XFree(Children);
    EXPECT_EQ(Parent, Root) << "a window manager took the popup";
    EXPECT_EQ(RootPosition(Id).x, 333);
    EXPECT_EQ(RootPosition(Id).y, 222);
    EXPECT_EQ(Property(Id, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              std::vector<unsigned long>{XInternAtom(FProbe, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False)});
    // No window manager to ask, so no keyboard modes either.
    EXPECT_FALSE(Popup->BeginKeyboardMoveSize(true));
}

TEST_F(WindowTest, RaiseBringsAWindowAboveItsNeighbours) {
    auto Lower = Create(45, 100, 100, 300, 200);
    auto Upper = Create(46, 150, 150, 300, 200);
    ShowAndWait(*Lower, 45);
    ShowAndWait(*Upper, 46);
    // Stacking is between the children of the root: the frames, for managed windows.
    auto StackIndex = [this](::Window AWindow) {
        ::Window Root = 0, Parent = 0, *Children = nullptr;
        unsigned Count = 0;
        for (;;) {
            XQueryTree(FProbe, AWindow, &Root, &Parent, &Children, &Count);
            if (Children) XFree(Children);
            if (Parent == Root) break;
            AWindow = Parent;
        }
        XQueryTree(FProbe, Root, &Root, &Parent, &Children, &Count);
        int Index = -1;
        for (unsigned I = 0; I < Count; ++I)
            if (Children[I] == AWindow) Index = int(I);
        if (Children) XFree(Children);
        return Index;  // bottom to top
    };
    const ::Window LowerId = XId(*Lower), UpperId = XId(*Upper);
    ASSERT_TRUE(WaitUntil(Backend(), [&] { return StackIndex(LowerId) < StackIndex(UpperId); }));
    Lower->Raise();
    EXPECT_TRUE(WaitUntil(Backend(), [&] { return StackIndex(LowerId) > StackIndex(UpperId); }));
}

// ---- show states, hiding, closing ---------------------------------------------------

// Without a window manager: FramelessWithoutWmTest.cpp.
TEST_F(WindowTest, ShowStatesRoundTripThroughTheWindowManager) {
    X11_NEEDS_WM(FProbe, nullptr, "a window manager that iconifies on request (WM_CHANGE_STATE)");
    auto Window = Create(51, 150, 150, 300, 200);
    ShowAndWait(*Window, 51);
    const ::Window Id = XId(*Window);
    auto StateIs = [](TShowState AState) {
        return [AState](const TEvent& E) { return IsKind(E, TEventKind::ShowState, 51) && E.State == AState; };
    };

    // Minimized from outside, as a taskbar would.
    ASSERT_EQ(Shell("xdotool windowminimize " + std::to_string(Id)), 0);
    ASSERT_TRUE(WaitForEvent(Backend(), StateIs(TShowState::Minimized)));
    Window->SetShowState(TShowState::Normal);
    ASSERT_TRUE(WaitForEvent(Backend(), StateIs(TShowState::Normal)));
    XWindowAttributes Attributes{};
    XGetWindowAttributes(FProbe, Id, &Attributes);
    EXPECT_EQ(Attributes.map_state, IsViewable);

    Window->SetShowState(TShowState::Maximized);
    ASSERT_TRUE(WaitForEvent(Backend(), StateIs(TShowState::Maximized)));
    const RECT Work = Backend().WorkArea().value();
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        XGetWindowAttributes(FProbe, Id, &Attributes);
        return Attributes.width > 300 && Attributes.height > 200 && Attributes.width <= Work.right - Work.left;
    }));
    Window->SetShowState(TShowState::Normal);
    ASSERT_TRUE(WaitForEvent(Backend(), StateIs(TShowState::Normal)));
    EXPECT_TRUE(WaitUntil(Backend(), [&] {
        XGetWindowAttributes(FProbe, Id, &Attributes);
        return Attributes.width == 300 && Attributes.height == 200;
    }));

    Window->SetShowState(TShowState::Minimized);
    ASSERT_TRUE(WaitForEvent(Backend(), StateIs(TShowState::Minimized)));
}

TEST_F(WindowTest, HiddenWindowsAreWithdrawnNotMinimized) {
    auto Window = Create(52, 150, 150, 200, 100);
    ShowAndWait(*Window, 52);
    const ::Window Id = XId(*Window);
    Window->Hide();
    EXPECT_FALSE(WaitForEvent(Backend(), [](const TEvent& E) { return E.Kind == TEventKind::ShowState; }, 1000));
    EXPECT_EQ(MapState(Id), IsUnmapped);

    // Asked to come back maximized while hidden: the window manager reads it at the next map.
    Window->SetShowState(TShowState::Maximized);
    Window->Show();
    EXPECT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) {
        return IsKind(E, TEventKind::ShowState, 52) && E.State == TShowState::Maximized;
    }));
}

TEST_F(WindowTest, TheWindowManagersCloseBecomesACloseRequest) {
    X11_NEEDS_WM(FProbe, "_NET_CLOSE_WINDOW", "a window manager that closes windows on request (_NET_CLOSE_WINDOW)");
    auto Window = Create(61, 200, 200, 200, 100);
    ShowAndWait(*Window, 61);
    const ::Window Id = XId(*Window);
    // What a taskbar's close does: ask the window manager, which asks us.
    XEvent Close{};
    Close.xclient.type = ClientMessage;
    Close.xclient.window = Id;
    Close.xclient.message_type = XInternAtom(FProbe, "_NET_CLOSE_WINDOW", False);
    Close.xclient.format = 32;
    Close.xclient.data.l[0] = CurrentTime;
    Close.xclient.data.l[1] = 2;
    XSendEvent(FProbe, DefaultRootWindow(FProbe), False, SubstructureRedirectMask | SubstructureNotifyMask, &Close);
    XFlush(FProbe);
    ASSERT_TRUE(WaitForEvent(Backend(), [](const TEvent& E) { return IsKind(E, TEventKind::CloseRequest, 61); }));
    // Closing is the window layer's decision: the window is still there.
    EXPECT_EQ(MapState(Id), IsViewable);
}

TEST_F(WindowTest, EventsOfADestroyedWindowAreDropped) {
    auto Window = Create(71, 200, 200, 100, 100);
    Window->Show();
    ASSERT_TRUE(WaitUntil(Backend(), [&] { return MapState(XId(*Window)) == IsViewable; }));
    SyncBackend();
    Window.reset();
    EXPECT_FALSE(WaitForEvent(Backend(), [](const TEvent& E) { return E.Window == 71; }, 300));
}

}  // namespace
}  // namespace X11Test
