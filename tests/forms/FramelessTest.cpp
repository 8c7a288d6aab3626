// A form without a frame moves, sizes, maximizes and opens its window menu by
// the mouse and the keys, as framed windows do. The headless display has no
// window manager mode of its own, so the pointer loop of the window layer
// does the moving and sizing here.
#include "FormsFixture.h"
#include "classlib/ExtCtrls.h"
#include "MenuSource.h"

namespace FormsTest {
namespace {

using namespace Messages;

// A windowed control that counts the presses it gets.
class TPressCounter : public Controls::TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // White all over: a part of a form with a colour key.
    void Paint() override {
        Canvas()->Brush()->SetColor(Graphics::clWhite);
        Canvas()->FillRect(Windows::RECT{0, 0, Width(), Height()});
    }
    void MouseDown(Controls::TMouseButton AButton, Controls::TShiftState AShift, int X, int Y) override {
        ++Presses;
        TCustomControl::MouseDown(AButton, AShift, X, Y);
    }
    int Presses = 0;
};

// A 200 x 150 form at (100, 100) without a frame: 5-pixel borders, a 20-pixel caption band.
class FramelessTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        Form = NewForm(100, 100, 200, 150);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetResizeBorder(5);
        Form->SetCaptionHeight(20);
        Form->Show();
        Windows::ProcessMessages();
    }
    Windows::LRESULT Hit(int X, int Y) {
        return Windows::SendMessageA(Form->Handle(), WM_NCHITTEST, 0,
                                     MAKELPARAM(Windows::WORD(100 + X), Windows::WORD(100 + Y)));
    }
    // Presses at a client point, drags by (DX, DY) and lets go; the loop runs it all.
    void Drag(int X, int Y, int DX, int DY) {
        Headless::MoveMouseTo(Form->Handle(), X, Y);
        Headless::Press();
        Headless::MoveMouse(100 + X + DX / 2, 100 + Y + DY / 2);
        Headless::MoveMouse(100 + X + DX, 100 + Y + DY);
        Headless::Release();
        Windows::ProcessMessages();
    }
    void DoubleClickAt(int X, int Y) {
        Headless::MoveMouseTo(Form->Handle(), X, Y);
        Headless::Click();
        Headless::Click();
        Windows::ProcessMessages();
    }
    TTrackedForm* Form = nullptr;
};

TEST_F(FramelessTest, HitCodesFollowTheProperties) {
    // A bevel with a click handler keeps its clicks; one without is decoration,
    // also above a control that keeps them.
    auto* Bevel = new ExtCtrls::TBevel(Form);
    Bevel->SetParent(Form);
    Bevel->SetBounds(50, 5, 20, 10);
    Bevel->SetOnClick([](System::TObject*) {});
    auto* Frame = new ExtCtrls::TBevel(Form);
    Frame->SetParent(Form);
    Frame->SetBounds(40, 0, 120, 100);
    const struct {
        int X, Y;
        Windows::LRESULT Code;
    } Cases[] = {{2, 2, HTTOPLEFT},        {100, 2, HTTOP},   {197, 2, HTTOPRIGHT}, {2, 75, HTLEFT},
                 {197, 75, HTRIGHT},       {2, 147, HTBOTTOMLEFT}, {100, 147, HTBOTTOM}, {197, 147, HTBOTTOMRIGHT},
                 {100, 10, HTCAPTION},     {5, 19, HTCAPTION}, {100, 20, HTCLIENT},  {100, 75, HTCLIENT},
                 {55, 10, HTCLIENT}};  // the bevel keeps its clicks
    for (const auto& C : Cases) EXPECT_EQ(Hit(C.X, C.Y), C.Code) << C.X << ", " << C.Y;

    Form->SetClientCaption(true);
    EXPECT_EQ(Hit(100, 75), HTCAPTION);  // on the frame bevel
    EXPECT_EQ(Hit(55, 10), HTCLIENT);
    Frame->SetOnMouseDown([](System::TObject*, Controls::TMouseButton, Controls::TShiftState, int, int) {});
    EXPECT_EQ(Hit(100, 75), HTCLIENT);
    // Maximized, the borders size nothing.
    Form->SetWindowState(Forms::wsMaximized);
    Windows::ProcessMessages();
    EXPECT_EQ(Hit(2, 75), HTCAPTION);
    // A form that asks for nothing is all client area.
    TTrackedForm* Plain = NewForm(400, 100, 100, 100);
    Plain->SetBorderStyle(Forms::bsNone);
    Plain->Show();
    Windows::ProcessMessages();
    EXPECT_EQ(Windows::SendMessageA(Plain->Handle(), WM_NCHITTEST, 0, MAKELPARAM(401, 101)), HTCLIENT);
}

struct TDragCase {
    const char* Name;
    int X, Y, DX, DY;
    Windows::RECT Expected;
};

class FramelessDrag : public FramelessTest, public ::testing::WithParamInterface<TDragCase> {};

TEST_P(FramelessDrag, MovesOrSizesTheWindow) {
    const TDragCase& C = GetParam();
    Drag(C.X, C.Y, C.DX, C.DY);
    const Windows::RECT R = Bounds(Form);
    EXPECT_EQ(R.left, C.Expected.left);
    EXPECT_EQ(R.top, C.Expected.top);
    EXPECT_EQ(R.right, C.Expected.right);
    EXPECT_EQ(R.bottom, C.Expected.bottom);
    const Headless::TWindowInfo Info = Headless::WindowInfo(Form->Handle());
    EXPECT_EQ(Info.Left, C.Expected.left);
    EXPECT_EQ(Info.Width, C.Expected.right - C.Expected.left);
    // The loop is over: the next press is an ordinary one.
    EXPECT_EQ(Windows::GetCapture(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramelessDrag,
    ::testing::Values(TDragCase{"Caption", 100, 10, 30, 20, {130, 120, 330, 270}},
                      TDragCase{"BottomRightCorner", 197, 147, 40, 30, {100, 100, 340, 280}},
                      TDragCase{"LeftEdge", 2, 75, -20, 0, {80, 100, 300, 250}},
                      TDragCase{"TopEdge", 100, 2, 0, 15, {100, 115, 300, 250}},
                      // Never below 32 x 32.
                      TDragCase{"TopLeftPastTheOtherSide", 2, 2, 190, 140, {268, 218, 300, 250}},
                      TDragCase{"ClientAreaMovesNothing", 100, 75, 30, 20, {100, 100, 300, 250}},
                      // A press that hardly moves is a click.
                      TDragCase{"WithinTheDragThreshold", 100, 10, 4, -4, {100, 100, 300, 250}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(FramelessTest, DoubleClickOnTheCaptionMaximizesAndRestores) {
    DoubleClickAt(100, 10);
    EXPECT_EQ(Form->WindowState(), Forms::wsMaximized);
    EXPECT_TRUE(Windows::IsZoomed(Form->Handle()));
    DoubleClickAt(100, 10);
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
    EXPECT_EQ(Bounds(Form).left, 100);
    // Not on the client area.
    DoubleClickAt(100, 75);
    EXPECT_EQ(Form->WindowState(), Forms::wsNormal);
}

TEST_F(FramelessTest, AControlInTheCaptionKeepsItsClicks) {
    auto* Button = new TPressCounter(Form);
    Button->SetParent(Form);
    Button->SetBounds(150, 5, 20, 10);
    Windows::ProcessMessages();
    Drag(155, 8, 30, 20);
    EXPECT_EQ(Button->Presses, 1);
    EXPECT_EQ(Bounds(Form).left, 100);
}

TEST_F(FramelessTest, ThePointerTakesTheShapeOfTheEdgeUnderIt) {
    using Windows::Backend::TCursorShape;
    const struct {
        int X, Y;
        TCursorShape Shape;
    } Cases[] = {{197, 75, TCursorShape::Right},     {100, 147, TCursorShape::Bottom},
                 {2, 2, TCursorShape::TopLeft},      {197, 147, TCursorShape::BottomRight},
                 {100, 10, TCursorShape::Arrow},     {100, 75, TCursorShape::Arrow}};
    for (const auto& C : Cases) {
        Headless::MoveMouseTo(Form->Handle(), C.X, C.Y);
        Windows::ProcessMessages();
        EXPECT_EQ(Headless::WindowInfo(Form->Handle()).Cursor, C.Shape) << C.X << ", " << C.Y;
    }
}

TEST_F(FramelessTest, AltSpaceOpensTheWindowMenuAtTheCornerAndAltF4Closes) {
    std::vector<Headless::TMenuRequest> Shown;
    Headless::SetMenuChooser([&](const Headless::TMenuRequest& ARequest) {
        Shown.push_back(ARequest);
        return 0u;
    });
    auto AltWith = [](unsigned AKey) {
        Headless::KeyDown(VK_MENU);
        Headless::Key(AKey);
        Headless::KeyUp(VK_MENU);
        Windows::ProcessMessages();
    };
    // No menu to stand in for the window menu: nothing opens.
    AltWith(VK_SPACE);
    EXPECT_TRUE(Shown.empty());
    auto* Source = new TMenuSource(Form);
    Form->SetControlMenu(Source);
    AltWith(VK_SPACE);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].X, 100);
    EXPECT_EQ(Shown[0].Y, 100);
    EXPECT_EQ(Shown[0].Menu, Source->Menu->Handle());
    // The named component goes: the form forgets it.
    delete Source;
    EXPECT_EQ(Form->ControlMenu(), nullptr);

    bool Closed = false;
    Form->SetOnClose([&](System::TObject*, Forms::TCloseAction&) { Closed = true; });
    AltWith(VK_F4);
    EXPECT_TRUE(Closed);
    EXPECT_FALSE(Form->Visible());
}

TEST_F(FramelessTest, AlphaBlendSetsTheWindowsOpacity) {
    const Windows::HWND Window = Form->Handle();
    EXPECT_EQ(Headless::WindowInfo(Window).Opacity, 255);
    Form->SetAlphaBlendValue(128);
    EXPECT_EQ(Headless::WindowInfo(Window).Opacity, 255) << "AlphaBlend is off";
    Form->SetAlphaBlend(true);
    EXPECT_EQ(Headless::WindowInfo(Window).Opacity, 128);
    Form->SetAlphaBlendValue(300);
    EXPECT_EQ(Form->AlphaBlendValue(), 255);
    Form->SetAlphaBlendValue(200);
    Windows::BYTE Alpha = 0;
    Windows::DWORD Flags = 0;
    ASSERT_TRUE(Windows::GetLayeredWindowAttributes(Window, nullptr, &Alpha, &Flags));
    EXPECT_EQ(Alpha, 200);
    EXPECT_EQ(Flags, Windows::LWA_ALPHA);
    Form->SetAlphaBlend(false);
    EXPECT_EQ(Headless::WindowInfo(Window).Opacity, 255);
    // A window made again takes it too.
    Form->SetAlphaBlend(true);
    Form->DestroyHandle();
    EXPECT_EQ(Headless::WindowInfo(Form->Handle()).Opacity, 200);
}

// Notes the extended style its window is made with.
class TCreationForm : public TTrackedForm {
public:
    using TTrackedForm::TTrackedForm;
    void WndProc(TMessage& AMessage) override {
        if (AMessage.Msg == WM_NCCREATE)
            CreatedExStyle = reinterpret_cast<const Windows::TCreateWindowInfo*>(AMessage.LParam)->Params->ExStyle;
        TTrackedForm::WndProc(AMessage);
    }
    Windows::DWORD CreatedExStyle = 0;
};

// Set before the window exists, AlphaBlend makes it layered from the start, so
// that the display can give it pixels with alpha of their own; a colour key
// alone, or AlphaBlend set later, makes it layered afterwards.
TEST_F(FramelessTest, AlphaBlendBeforeTheWindowIsMadeMakesItLayeredFromTheStart) {
    const struct {
        const char* Name;
        bool Alpha, Key;
        bool LayeredAtCreation;
    } Cases[] = {{"alpha", true, false, true}, {"key", false, true, false}, {"neither", false, false, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* F = new TCreationForm(Form);
        F->SetBounds(300, 100, 100, 80);
        F->SetAlphaBlendValue(100);
        F->SetAlphaBlend(C.Alpha);
        F->SetTransparentColor(C.Key);
        F->Show();
        EXPECT_EQ((F->CreatedExStyle & Windows::WS_EX_LAYERED) != 0, C.LayeredAtCreation);
        EXPECT_EQ(Headless::WindowInfo(F->Handle()).Opacity, C.Alpha ? 100 : 255);
        delete F;
    }
}

TEST_F(FramelessTest, LayeredWindowAttributesRefuseWhatTheyCannotDo) {
    using namespace Windows;
    TCreateParams P;
    P.Style = WS_CHILD | WS_VISIBLE;
    P.ExStyle = WS_EX_LAYERED;
    P.WndParent = Form->Handle();
    P.Width = P.Height = 10;
    const HWND Child = CreateWindowExA(P, [](Messages::TMessage&) {});
    TCreateParams T;
    T.ExStyle = WS_EX_LAYERED;
    const HWND Top = CreateWindowExA(T, [](Messages::TMessage&) {});
    TCreateParams Plain;
    const HWND NotLayered = CreateWindowExA(Plain, [](Messages::TMessage&) {});
    const struct {
        const char* Name;
        HWND Window;
        DWORD Flags;
        DWORD Error;
    } Cases[] = {{"child", Child, LWA_ALPHA, ERROR_INVALID_PARAMETER},
                 {"not layered", NotLayered, LWA_ALPHA, ERROR_INVALID_PARAMETER},
                 {"no flags", Top, 0, ERROR_INVALID_PARAMETER},
                 {"other flags", Top, LWA_ALPHA | 4, ERROR_INVALID_PARAMETER},
                 {"bad window", HWND(0x12345), LWA_ALPHA, ERROR_INVALID_HANDLE}};
    for (const auto& C : Cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SetLayeredWindowAttributes(C.Window, 0, 100, C.Flags)) << C.Name;
        EXPECT_EQ(GetLastError(), C.Error) << C.Name;
    }
    EXPECT_TRUE(SetLayeredWindowAttributes(Top, 0, 100, LWA_ALPHA));
    EXPECT_EQ(Headless::WindowInfo(Top).Opacity, 100);
    for (HWND W : {Child, Top, NotLayered}) DestroyWindow(W);
}

// A form that counts the presses on its client area.
class TPressedForm : public TTrackedForm {
public:
    using TTrackedForm::TTrackedForm;
    void MouseDown(Controls::TMouseButton AButton, Controls::TShiftState AShift, int X, int Y) override {
        ++Presses;
        TTrackedForm::MouseDown(AButton, AShift, X, Y);
    }
    int Presses = 0;
};

TEST_F(FramelessTest, ATransparentColourCutsTheWindowToWhatIsNotThatColour) {
    // A form under the cut one, where clicks through the cut-out parts land.
    Form->Hide();
    auto* Under = new TPressedForm(FOwner.get());
    Under->SetBorderStyle(Forms::bsNone);
    Under->SetBounds(100, 100, 200, 150);
    Under->Show();
    TTrackedForm* Cut = NewForm(100, 100, 200, 150);
    Cut->SetBorderStyle(Forms::bsNone);
    Cut->Show();
    Cut->SetColor(Graphics::clFuchsia);
    auto* Part = new TPressCounter(Cut);
    Part->SetParent(Cut);
    Part->SetBounds(50, 40, 60, 30);
    Cut->SetTransparentColorValue(Graphics::clFuchsia);
    Cut->SetTransparentColor(true);
    Windows::ProcessMessages();
    Headless::TWindowInfo Info = Headless::WindowInfo(Cut->Handle());
    ASSERT_TRUE(Info.Shaped);
    ASSERT_EQ(Info.Shape.size(), 1u);
    EXPECT_EQ(Info.Shape[0].left, 50);
    EXPECT_EQ(Info.Shape[0].top, 40);
    EXPECT_EQ(Info.Shape[0].right, 110);
    EXPECT_EQ(Info.Shape[0].bottom, 70);
    Windows::COLORREF Key = 0;
    Windows::DWORD Flags = 0;
    ASSERT_TRUE(Windows::GetLayeredWindowAttributes(Cut->Handle(), &Key, nullptr, &Flags));
    EXPECT_EQ(Key, Windows::RGB(255, 0, 255));
    EXPECT_EQ(Flags, Windows::LWA_COLORKEY);

    // The part first: a click raises the window it lands on.
    Headless::MoveMouse(100 + 60, 100 + 50);
    Headless::Click();
    Headless::AdvanceClock(1000);
    Headless::MoveMouse(100 + 150, 100 + 120);
    Headless::Click();
    Windows::ProcessMessages();
    EXPECT_EQ(Under->Presses, 1) << "the click on the cut-out part goes below";
    EXPECT_EQ(Part->Presses, 1);

    // The shape follows what the form shows.
    Part->SetBounds(20, 20, 10, 10);
    Windows::ProcessMessages();
    Info = Headless::WindowInfo(Cut->Handle());
    ASSERT_EQ(Info.Shape.size(), 1u);
    EXPECT_EQ(Info.Shape[0].left, 20);
    EXPECT_EQ(Info.Shape[0].right, 30);
    Cut->SetTransparentColor(false);
    Windows::ProcessMessages();
    EXPECT_FALSE(Headless::WindowInfo(Cut->Handle()).Shaped);
}

}  // namespace
}  // namespace FormsTest
