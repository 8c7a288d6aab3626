// Caption buttons and the control menu on a real X server with openbox, driven
// by xdotool from a second thread that watches the server through its own
// connection (the main thread stays in our loops: the menu and the keyboard
// move are modal).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "classlib/Forms.h"
#include "controlmenu/ControlMenu.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/backends/x11/x11_backend.h"

// Brings Xlib, whose macros clash with names above: it comes last.
#include "../support/X11Probe.h"

namespace {

using MorphBitButton::TMorphBitButton;

class TButton : public TMorphBitButton {
public:
    using TMorphBitButton::TMorphBitButton;
    ~TButton() override { StopMorph(); }
};

using Clock = std::chrono::steady_clock;

using X11Probe::Pump;

// The driver thread's own view of the server, with the title of our form.
class TServer : public X11Probe::TProbe {
public:
    bool Ok() const { return Dpy() != nullptr; }
    bool KeyboardGrabbed() { return !KeyboardFree(); }
    // 1 normal, 3 iconic, 0 before the window is there.
    long WmState(const std::string& ATitle) {
        const ::Window W = FindByTitle(ATitle);
        return W ? TProbe::WmState(W) : 0;
    }
    bool WorkArea(long& AX, long& AY, long& AW, long& AH) {
        const std::vector<long> V = TProbe::WorkArea();
        if (V.size() < 4) return false;
        AX = V[0];
        AY = V[1];
        AW = V[2];
        AH = V[3];
        return true;
    }
};

bool Until(const std::function<bool()>& ACondition, int ATimeoutMs = 10000) {
    const auto Deadline = Clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ACondition()) {
        if (Clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int Xdotool(const std::string& AArgs) { return std::system(("xdotool " + AArgs).c_str()); }

// The demo's caption row: system menu at the left; minimize, maximize, close at the right.
class CaptionOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under tools/with-xvfb.sh)";
        Windows::SetBackend(Windows::Backend::CreateBackend("x11"));
        Forms::Application->Initialize();
        Title = "TovrenCaption-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Forms::Application->CreateForm(Form);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetCaption(Title);
        Form->SetBounds(150, 120, 427, 276);
        Form->SetColor(Graphics::clGray);
        Popup = new Menus::TPopupMenu(Form);
        Popup->Items()->Add(Menus::NewLine());
        Popup->Items()->Add(Menus::NewItem("About Lustrel set", 0, false, true, {}, 0, "About"));
        Menu = new ControlMenu::TControlMenu(Form);
        Menu->SetInputMenu(Popup);
        SysMenu = Add(MorphBitButton::bkSysMenu, 8);
        SysMenu->SetControlMenu(Menu);
        Minimize = Add(MorphBitButton::bkMinButton, 340);
        Maximize = Add(MorphBitButton::bkMaxButton, 368);
        Close = Add(MorphBitButton::bkClose, 396);
        Form->Show();
        ASSERT_TRUE(Pump([&] { return Server.WmState(Title) == 1; })) << "the form never appeared";
        ASSERT_TRUE(Pump([&] { return Form->Left() == 150 && Form->Top() == 120; }));
    }
    void TearDown() override {
        if (Driver.joinable()) Driver.join();
        delete Form;
        Form = nullptr;
        Windows::ShutdownWindowLayer();
    }

    TButton* Add(MorphBitButton::TButtonKind AKind, int ALeft) {
        auto* B = new TButton(Form);
        B->SetParent(Form);
        B->SetBounds(ALeft, 8, 25, 18);
        B->SetKind(AKind);
        return B;
    }
    // Where a point of a button is on the screen.
    Windows::POINT At(TButton* AButton, int X = 12, int Y = 9) {
        Windows::POINT P{X, Y};
        Windows::ClientToScreen(AButton->Handle(), &P);
        return P;
    }
    static std::string Click(Windows::POINT P) {
        return "mousemove " + std::to_string(P.x) + " " + std::to_string(P.y) + " click 1";
    }
    // Runs ASteps on the driver thread while the main thread serves its loops;
    // true when the steps all succeeded and ADone then holds.
    bool Drive(std::function<bool(TServer&)> ASteps, const std::function<bool()>& ADone, int ATimeoutMs = 30000) {
        Finished = false;
        Succeeded = false;
        Driver = std::thread([this, ASteps] {
            TServer S;
            Succeeded = S.Ok() && ASteps(S);
            Finished = true;
        });
        const bool Done = Pump([&] { return Finished.load() && ADone(); }, ATimeoutMs);
        Driver.join();
        return Done && Succeeded;
    }

    std::string Title;
    TServer Server;
    Forms::TForm* Form = nullptr;
    Menus::TPopupMenu* Popup = nullptr;
    ControlMenu::TControlMenu* Menu = nullptr;
    TButton *SysMenu = nullptr, *Minimize = nullptr, *Maximize = nullptr, *Close = nullptr;
    std::thread Driver;
    std::atomic<bool> Finished{false}, Succeeded{false};
};

TEST_F(CaptionOnX11, CloseEndsTheApplication) {
    const std::string Command = Click(At(Close));
    Driver = std::thread([Command] { Xdotool(Command); });
    Forms::Application->Run();  // returns once the main form has closed
    Driver.join();
    EXPECT_TRUE(Forms::Application->Terminated());
}

TEST_F(CaptionOnX11, MinimizeIconifiesAndMaximizeFillsTheWorkArea) {
    const std::string Min = Click(At(Minimize));
    ASSERT_TRUE(Drive([&](TServer&) { return Xdotool(Min) == 0; }, [&] { return Server.WmState(Title) == 3; }));
    Forms::Application->Restore();
    ASSERT_TRUE(Pump([&] { return Server.WmState(Title) == 1; }));

    long X = 0, Y = 0, W = 0, H = 0;
    ASSERT_TRUE(Server.WorkArea(X, Y, W, H));
    const std::string Max = Click(At(Maximize));
    ASSERT_TRUE(Drive([&](TServer&) { return Xdotool(Max) == 0; }, [&] {
        return Form->Left() == X && Form->Top() == Y && Form->Width() == W && Form->Height() == H;
    })) << Form->Left() << "," << Form->Top() << " " << Form->Width() << "x" << Form->Height();
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);

    // Restore in the control menu brings the form back.
    const std::string Open = Click(At(SysMenu));
    ASSERT_TRUE(Drive(
        [&](TServer& S) {
            int PX, PY;
            return Xdotool(Open) == 0 && Until([&] { return S.PopupMenu(PX, PY); }) && Xdotool("key r") == 0;
        },
        [&] { return Form->WindowState() == Forms::wsNormal && Form->Left() == 150 && Form->Width() == 427; }));
}

TEST_F(CaptionOnX11, TheMenuOpensUnderTheButtonAndAClickOutsideClosesIt) {
    const Windows::POINT Corner = At(SysMenu, 0, 18);
    const std::string Open = Click(At(SysMenu));
    int PX = -1, PY = -1;
    ASSERT_TRUE(Drive(
        [&](TServer& S) {
            if (Xdotool(Open) != 0 || !Until([&] { return S.PopupMenu(PX, PY); })) return false;
            // Outside the menu and the form.
            return Xdotool("mousemove 20 700 click 1") == 0 && Until([&] { return !S.PopupMenu(PX, PY) ; });
        },
        [] { return true; }));
    EXPECT_EQ(PX, Corner.x);
    EXPECT_EQ(PY, Corner.y);
    EXPECT_TRUE(Form->Visible());
}

// Move and Size from the control menu, then keys: whoever runs the keyboard
// loop (the window manager or our own), Enter keeps and Escape puts back.
struct MoveSizeCase {
    const char* Name;
    const char* Item;  // the mnemonic
    const char* Keys;
    int DLeft, DWidth;  // -1: less, 0: same, 1: more
};

class CaptionMoveSize : public CaptionOnX11, public ::testing::WithParamInterface<MoveSizeCase> {};

TEST_P(CaptionMoveSize, KeysMoveOrSizeTheWindow) {
    const MoveSizeCase& C = GetParam();
    const std::string Open = Click(At(SysMenu));
    const std::string Item = std::string("key ") + C.Item;
    const std::string Keys = std::string("key --delay 100 ") + C.Keys;
    auto Sign = [](int A, int B) { return (A > B) - (A < B); };
    ASSERT_TRUE(Drive(
        [&](TServer& S) {
            int PX, PY;
            if (Xdotool(Open) != 0 || !Until([&] { return S.PopupMenu(PX, PY); })) return false;
            if (Xdotool(Item) != 0 || !Until([&] { return !S.PopupMenu(PX, PY); })) return false;
            // The move or size mode has the keyboard before the keys go.
            if (!Until([&] { return S.KeyboardGrabbed(); })) return false;
            return Xdotool(Keys) == 0 && Until([&] { return !S.KeyboardGrabbed(); });
        },
        [&] { return Sign(Form->Left(), 150) == C.DLeft && Sign(Form->Width(), 427) == C.DWidth; }))
        << Form->Left() << " " << Form->Width();
    EXPECT_EQ(Form->Top(), 120);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptionMoveSize,
                         ::testing::Values(MoveSizeCase{"MoveEnter", "m", "Right Right Right Return", 1, 0},
                                           MoveSizeCase{"MoveEscape", "m", "Right Right Right Escape", 0, 0},
                                           MoveSizeCase{"SizeEnter", "s", "Right Right Right Return", 0, 1},
                                           MoveSizeCase{"SizeEscape", "s", "Right Right Right Escape", 0, 0}),
                         [](const ::testing::TestParamInfo<MoveSizeCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

}  // namespace
