// A form through the whole window layer on the compositor: what it shows is
// its back buffer to the pixel, maximize fills the output and restore gives
// the bounds back, and a lost compositor ends in the display error.
#include "WaylandTestSupport.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"

namespace WaylandTest {
namespace {

bool Pump(const std::function<bool()>& ACondition, int ATimeoutMs = 10000) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        Windows::ProcessMessages();
        Windows::WaitMessageTimeout(20);
    }
    return true;
}

class FormOnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        TOVREN_NEED_COMPOSITOR();
        Open(CreateBackend("wayland"));
    }
    void Open(std::unique_ptr<IBackend> ABackend) {
        Windows::SetBackend(std::move(ABackend));
        Title = "TovrenFormOnWayland-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Form = std::make_unique<Forms::TForm>(nullptr);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetCaption(Title);
        Form->SetBounds(120, 90, 200, 120);
        Form->SetColor(Graphics::clTeal);
        Button = new MorphBitButton::TMorphBitButton(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(20, 30, 77, 81);
        Button->SetStretch(true);
        Form->Show();
    }
    void TearDown() override {
        Form.reset();
        Windows::ShutdownWindowLayer();
    }

    // The back buffer's pixel at a client point, read through a window DC.
    uint32_t BackBuffer(int X, int Y) {
        const Windows::HDC DC = Windows::GetDC(Form->Handle());
        const Windows::COLORREF C = Windows::GetPixel(DC, X, Y);
        Windows::ReleaseDC(Form->Handle(), DC);
        return (uint32_t(Windows::GetRValue(C)) << 16) | (uint32_t(Windows::GetGValue(C)) << 8) | Windows::GetBValue(C);
    }
    // Where the compositor shows the form, once it does at the form's size.
    std::optional<RECT> WaitForView() {
        std::optional<RECT> View;
        Pump([&] {
            View = ViewBounds(Title);
            return View && View->right - View->left == Form->Width() && View->bottom - View->top == Form->Height();
        });
        return View;
    }
    // Pixels of the output under the form that differ from its back buffer.
    int Mismatches(const RECT& AView, int AStep) {
        TestPng::TImage Shot;
        if (!Screenshot(Shot)) {
            ADD_FAILURE() << "weston-screenshooter gave nothing (weston needs --debug --use-pixman)";
            return -1;
        }
        int Wrong = 0;
        for (int Y = 0; Y < Form->Height(); Y += AStep)
            for (int X = 0; X < Form->Width(); X += AStep) {
                if (UnderCursor(AView.left + X, AView.top + Y)) continue;
                const uint32_t Got = Shot.Pixels[size_t(AView.top + Y) * Shot.Width + AView.left + X];
                if (Got != BackBuffer(X, Y) && Wrong++ < 5)
                    ADD_FAILURE() << "at " << X << "," << Y << ": " << std::hex << Got << " instead of "
                                  << BackBuffer(X, Y);
            }
        return Wrong;
    }

    std::string Title;
    std::unique_ptr<Forms::TForm> Form;
    MorphBitButton::TMorphBitButton* Button = nullptr;
};

TEST_F(FormOnWayland, TheOutputShowsTheBackBufferExactly) {
    auto View = WaitForView();
    ASSERT_TRUE(View) << "the compositor never showed the form";
    // Let the first frames settle: the comparison is of the finished picture.
    ASSERT_TRUE(Pump([&] { return Mismatches(*View, 8) == 0; }, 5000));
    EXPECT_EQ(Mismatches(*View, 1), 0);
    // The client area has the form's colour, and the button is really there.
    EXPECT_EQ(BackBuffer(150, 10), 0x008080u);
    EXPECT_NE(BackBuffer(20 + 38, 30 + 40), 0x008080u);
}

TEST_F(FormOnWayland, MaximizeFillsTheOutputAndRestoreGivesTheBoundsBack) {
    ASSERT_TRUE(WaitForView());
    Form->SetWindowState(Forms::wsMaximized);
    ASSERT_TRUE(Pump([&] { return Form->Width() == 1024 && Form->Height() == 768; }))
        << Form->Width() << "x" << Form->Height();
    auto View = WaitForView();
    ASSERT_TRUE(View);
    EXPECT_EQ(View->left, 0);
    EXPECT_EQ(View->top, 0);
    ASSERT_TRUE(Pump([&] { return Mismatches(*View, 64) == 0; }, 5000));

    Form->SetWindowState(Forms::wsNormal);
    ASSERT_TRUE(Pump([&] { return Form->Width() == 200 && Form->Height() == 120; }));
    EXPECT_EQ(Form->Left(), 120);
    EXPECT_EQ(Form->Top(), 90);
    EXPECT_TRUE(WaitForView());
}

// A menu opened by a key has no grab (the compositor dismisses a popup grabbed
// with a key's serial at once), so nothing of the compositor's closes it: a
// click on another client's window, which takes the keyboard from us, does,
// through the program losing the focus.
TEST_F(FormOnWayland, AClickOnAnotherClientsWindowClosesAMenuOpenedByAKey) {
    TOVREN_NEED_SEAT();
    const auto View = WaitForView();
    ASSERT_TRUE(View);
    // The other client: a connection of its own with a window of its own.
    const std::string OtherTitle = Title + "-other";
    std::unique_ptr<IBackend> Other = CreateBackend("wayland");
    TTopLevelParams P;
    P.Window = 901;
    P.Width = 160;
    P.Height = 120;
    P.Borderless = true;
    P.Title = OtherTitle;
    std::unique_ptr<IWindow> OtherWindow = Other->CreateTopLevel(P);
    // Both clients answer the compositor's pings all along: weston holds the
    // pointer (a busy cursor) over a client that does not, and eats its clicks.
    bool Exposed = false;
    auto AnswerOther = [&] {
        TEvent E;
        while (Other->Events().PollEvent(E)) Exposed = Exposed || E.Kind == TEventKind::Expose;
    };
    OtherWindow->Show();
    ASSERT_TRUE(Pump([&] {
        AnswerOther();
        return Exposed;
    })) << "the other window was never configured";
    std::vector<uint32_t> Pixels(size_t(P.Width) * P.Height, 0x8080FF);
    OtherWindow->Presenter().Present(Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), P.Width, P.Height,
                                                size_t(P.Width) * 4),
                                     {RECT{0, 0, P.Width, P.Height}});
    std::optional<RECT> OtherView;
    ASSERT_TRUE(Pump([&] {
        AnswerOther();
        return (OtherView = ViewBounds(OtherTitle)).has_value();
    })) << "the other window never showed";
    // A point of each window that the other one does not cover.
    auto PointOutside = [](const RECT& AIn, const RECT& AOut) -> std::optional<POINT> {
        for (int Y = AIn.top + 5; Y < AIn.bottom; Y += 10)
            for (int X = AIn.left + 5; X < AIn.right; X += 10)
                if (X < AOut.left || X >= AOut.right || Y < AOut.top || Y >= AOut.bottom) return POINT{X, Y};
        return std::nullopt;
    };
    const std::optional<POINT> OtherPoint = PointOutside(*OtherView, *View), FormPoint = PointOutside(*View, *OtherView);
    if (!OtherPoint || !FormPoint) GTEST_SKIP() << "the compositor put one window over the other";

    int KeyDowns = 0;
    bool InMenu = false, GaveUp = false;
    const Windows::TWndMethod Handler = Form->WindowProc();
    Form->SetWindowProc([&](Messages::TMessage& M) {
        if (M.Msg == Messages::WM_KEYDOWN) ++KeyDowns;
        if (M.Msg == Messages::WM_TIMER) {
            Windows::KillTimer(Form->Handle(), Windows::UINT_PTR(M.WParam));
            if (M.WParam == 1) {
                InMenu = true;
                AnswerOther();
                Click(OtherPoint->x, OtherPoint->y);
            } else {
                // The menu outlived the focus: WM_QUIT ends it, so the test does not hang.
                GaveUp = true;
                Windows::PostQuitMessage(0);
            }
        }
        Handler(M);
    });
    struct TRestore {
        Forms::TForm* Form;
        Windows::TWndMethod Handler;
        ~TRestore() { Form->SetWindowProc(Handler); }
    } Restore{Form.get(), Handler};
    Click(FormPoint->x, FormPoint->y);
    ASSERT_TRUE(Pump([&] {
        AnswerOther();
        return Windows::GetActiveWindow() == Form->Handle();
    })) << "the form never had the focus";
    Tap(KEY_A);
    ASSERT_TRUE(Pump([&] {
        AnswerOther();
        return KeyDowns > 0;
    })) << "the key never came";

    const Windows::HMENU Menu = Windows::CreatePopupMenu();
    Windows::AppendMenuA(Menu, Windows::MF_STRING, 10, "&About");
    Windows::SetTimer(Form->Handle(), 1, 300);
    Windows::SetTimer(Form->Handle(), 2, 15000);
    const Windows::BOOL Chosen =
        Windows::TrackPopupMenu(Menu, Windows::TPM_RETURNCMD, Form->Left() + 20, Form->Top() + 20, 0, Form->Handle(),
                                nullptr);
    Windows::KillTimer(Form->Handle(), 2);
    Windows::DestroyMenu(Menu);
    Windows::MSG M{};
    while (Windows::PeekMessageA(&M, 0, 0, 0, Windows::PM_REMOVE)) {
    }
    ParkPointer();
    EXPECT_TRUE(InMenu) << "the menu ended before the click";
    EXPECT_FALSE(GaveUp) << "the menu stayed open after another client took the keyboard";
    EXPECT_EQ(Chosen, 0);
    EXPECT_NE(Windows::GetActiveWindow(), Form->Handle());
}

// The limits go to the compositor with the first commit and with each change
// after (a protocol error would end the loop in the display error, as a lost
// compositor does). weston keeps them to itself: what it made of them is not
// read back here, only that it took them and the form goes on showing.
TEST_F(FormOnWayland, SizeLimitsAreTakenWithoutAProtocolError) {
    ASSERT_TRUE(WaitForView());
    Form->Hide();
    Controls::TSizeConstraints* C = Form->Constraints();
    C->SetMinWidth(150);
    C->SetMinHeight(100);
    C->SetMaxWidth(300);
    C->SetMaxHeight(200);
    Form->Show();  // a new toplevel, its limits before its first commit
    ASSERT_TRUE(WaitForView());
    const auto Frame = [&] {
        Form->Invalidate();
        const auto View = WaitForView();  // a commit, and weston's answer to it
        return View.has_value();
    };
    C->SetMaxWidth(0);
    EXPECT_TRUE(Frame());
    Form->SetBorderStyle(Forms::bsDialog);  // its size both ways
    EXPECT_TRUE(Frame());
    Form->SetBounds(120, 90, 260, 140);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Form->Width(), 260);
    Form->SetBorderStyle(Forms::bsNone);
    C->SetMinWidth(0);
    C->SetMinHeight(0);
    C->SetMaxHeight(0);
    EXPECT_TRUE(Frame());
}

// The compositor goes away under a running form: the message loop raises the
// display error (as on X11), and nothing hangs or crashes.
class LostCompositor : public FormOnWayland {
protected:
    void SetUp() override {
        if (const std::string Why = MissingCompositor(); Why.find("not installed") != std::string::npos)
            GTEST_SKIP() << Why;
        ASSERT_TRUE(Weston.Started()) << "could not start weston";
        Open(CreateWaylandBackend(TWaylandOptions{Weston.Display()}));
    }
    TPrivateWeston Weston;
};

TEST_F(LostCompositor, EndsInTheDisplayError) {
    ASSERT_TRUE(Pump([&] { return Form->Handle() != 0 && Form->Showing(); }));
    for (int I = 0; I < 5; ++I) Windows::ProcessMessages();
    Weston.Kill();
    testing::internal::CaptureStderr();
    std::string Message;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Message.empty() && std::chrono::steady_clock::now() < Deadline) {
        try {
            Windows::ProcessMessages();
            Windows::WaitMessageTimeout(20);
        } catch (const SysUtils::EDisplayError& E) {
            Message = E.Message();
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_NE(Message.find("Lost the connection to Wayland compositor '" + Weston.Display() + "'"), std::string::npos)
        << "message: '" << Message << "'";
}

}  // namespace
}  // namespace WaylandTest
