// A form's size limits (Constraints, and its size for a BorderStyle the user
// cannot size): our move/size loop keeps to them, sizes the display gives are
// kept within them, and the display is told them.
#include "FormsFixture.h"

namespace FormsTest {
namespace {

using namespace Messages;
using Windows::SIZE;

// A 200 x 150 form at (100, 100) without a frame (5-pixel borders, a 20-pixel
// caption band), kept between 150 x 120 and 260 x 200.
class SizeLimitsTest : public FormsFixture {
protected:
    // The form is shown only once its style and limits are set. It starts at 200 x 150, inside the
    // limits, so showing it leaves the size alone. With bsNone there is no frame around the client
    // area, so a client point (x, y) lies at (100 + x, 100 + y) on the screen, which the drags
    // below count on.
    void SetUp() override {
        FormsFixture::SetUp();
        Form = NewForm(100, 100, 200, 150);
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetResizeBorder(5);
        Form->SetCaptionHeight(20);
        Controls::TSizeConstraints* C = Form->Constraints();
        C->SetMinWidth(150);
        C->SetMinHeight(120);
        C->SetMaxWidth(260);
        C->SetMaxHeight(200);
        Form->Show();
        Windows::ProcessMessages();
    }
    // A 0 in any of the four values means that this side has no limit.
    static void ExpectSize(const Headless::TWindowInfo& AInfo, SIZE AMin, SIZE AMax) {
        EXPECT_EQ(AInfo.MinSize.cx, AMin.cx);
        EXPECT_EQ(AInfo.MinSize.cy, AMin.cy);
        EXPECT_EQ(AInfo.MaxSize.cx, AMax.cx);
        EXPECT_EQ(AInfo.MaxSize.cy, AMax.cy);
    }
    TTrackedForm* Form = nullptr;
};

struct TLoopCase {
    const char* Name;
    std::vector<unsigned> Keys;  // SC_SIZE with these keys; none: a pointer drag
    int X, Y, DX, DY;            // the drag: from a client point, by so much
    Windows::RECT Expected;      // left, top, right, bottom
};

class LoopKeepsToTheLimits : public SizeLimitsTest, public ::testing::WithParamInterface<TLoopCase> {};

// Both ways in run the same loop: the system command with keys, or a press on the resize border
// followed by moves.
TEST_P(LoopKeepsToTheLimits, AtEitherEnd) {
    const TLoopCase& C = GetParam();
    if (!C.Keys.empty()) {
        const std::vector<unsigned> Keys = C.Keys;
        // SendMessageA returns only when the loop has ended, so the keys have to be queued before
        // it and are typed from inside the loop.
        Windows::PostToMainThread([Keys] {
            for (unsigned K : Keys) Headless::Key(K);
        });
        Windows::SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_SIZE, 0);
    } else {
        Headless::MoveMouseTo(Form->Handle(), C.X, C.Y);
        Headless::Press();
        // MoveMouseTo takes a client point but MoveMouse a screen point, hence the 100 for the
        // form's origin. The stop halfway gives the loop two moves, so a limit applied on the
        // first must not upset the second.
        Headless::MoveMouse(100 + C.X + C.DX / 2, 100 + C.Y + C.DY / 2);
        Headless::MoveMouse(100 + C.X + C.DX, 100 + C.Y + C.DY);
        Headless::Release();
    }
    Windows::ProcessMessages();
    const Windows::RECT R = Bounds(Form);
    EXPECT_EQ(R.left, C.Expected.left);
    EXPECT_EQ(R.top, C.Expected.top);
    EXPECT_EQ(R.right, C.Expected.right);
    EXPECT_EQ(R.bottom, C.Expected.bottom);
    // The width is read from the form and the height from the display, so both have to agree with
    // the window's bounds.
    EXPECT_EQ(Form->Width(), C.Expected.right - C.Expected.left);
    EXPECT_EQ(Headless::WindowInfo(Form->Handle()).Height, C.Expected.bottom - C.Expected.top);
}

// The closing Enter ends the loop; without it the command would never return.
std::vector<unsigned> Times(unsigned AKey, int ACount) {
    std::vector<unsigned> Keys(size_t(ACount), AKey);
    Keys.push_back(VK_RETURN);
    return Keys;
}

// The form starts as {100, 100, 300, 250}, and an arrow key moves an edge by 10. Ten times Right
// asks for a width of 300 and gets 260, so right is 360; ten times Up asks for a height of 50 and
// gets 120. Border points are within 5 pixels of an edge, such as x 197 of 200. LeftEdgeIn asks
// for a width of 50 and gets 150 with right still at 300, so left stops at 150. TopEdgeOut
// likewise keeps bottom at 250 and stops at 250 - 200 = 50.
INSTANTIATE_TEST_SUITE_P(
    Table, LoopKeepsToTheLimits,
    ::testing::Values(TLoopCase{"KeysGrowToTheMaximum", Times(VK_RIGHT, 10), 0, 0, 0, 0, {100, 100, 360, 250}},
                      TLoopCase{"KeysShrinkToTheMinimum", Times(VK_UP, 10), 0, 0, 0, 0, {100, 100, 300, 220}},
                      TLoopCase{"RightEdgeOut", {}, 197, 75, 200, 0, {100, 100, 360, 250}},
                      // The edge held stays where it was.
                      TLoopCase{"LeftEdgeIn", {}, 2, 75, 150, 0, {150, 100, 300, 250}},
                      TLoopCase{"TopEdgeOut", {}, 100, 2, 0, -200, {100, 50, 300, 250}},
                      TLoopCase{"CornerIn", {}, 197, 147, -150, -100, {100, 100, 250, 220}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(SizeLimitsTest, SizesFromTheDisplayAreKeptWithinAndAskedBack) {
    // One size below both minimums, one above both maximums, and one within the limits that must
    // pass unchanged.
    const struct {
        int Width, Height, ExpectedWidth, ExpectedHeight;
    } Cases[] = {{50, 50, 150, 120}, {1000, 900, 260, 200}, {240, 130, 240, 130}};
    for (const auto& C : Cases) {
        Headless::RequestBounds(Form->Handle(), 120, 110, C.Width, C.Height);
        Windows::ProcessMessages();
        EXPECT_EQ(Form->Left(), 120);
        EXPECT_EQ(Form->Width(), C.ExpectedWidth) << C.Width;
        EXPECT_EQ(Form->Height(), C.ExpectedHeight) << C.Height;
        // The display had already taken the size it asked for, so finding the limited size here
        // shows that the form sent its own back.
        const Headless::TWindowInfo Info = Headless::WindowInfo(Form->Handle());
        EXPECT_EQ(Info.Width, C.ExpectedWidth) << C.Width;
        EXPECT_EQ(Info.Height, C.ExpectedHeight) << C.Height;
    }
    // A maximized window's size is the display's (here its 1024 x 768 screen).
    Headless::RequestShowState(Form->Handle(), TShowState::Maximized);
    Windows::ProcessMessages();
    // 1024 is far above the maximum width of 260: the limits do not apply while the form is
    // maximized.
    EXPECT_EQ(Form->Width(), 1024);
    EXPECT_EQ(Headless::WindowInfo(Form->Handle()).Width, 1024);
}

TEST_F(SizeLimitsTest, TheDisplayHearsTheConstraintsAndTheirChanges) {
    ExpectSize(Headless::WindowInfo(Form->Handle()), SIZE{150, 120}, SIZE{260, 200});
    // No messages are processed between a change and its check, so the setter itself has to pass
    // the new limits on. Clearing one limit must leave the other three as they were.
    Form->Constraints()->SetMaxWidth(0);
    ExpectSize(Headless::WindowInfo(Form->Handle()), SIZE{150, 120}, SIZE{0, 200});
    Form->Constraints()->SetMinWidth(0);
    Form->Constraints()->SetMinHeight(0);
    Form->Constraints()->SetMaxHeight(0);
    ExpectSize(Headless::WindowInfo(Form->Handle()), SIZE{0, 0}, SIZE{0, 0});
}

TEST_F(SizeLimitsTest, ABorderStyleThatCannotBeSizedGivesItsSizeAsBothLimits) {
    auto* Plain = NewForm(50, 50, 300, 200);
    Plain->Show();
    Windows::ProcessMessages();
    const struct {
        Forms::TFormBorderStyle Style;
        bool Fixed;
    } Cases[] = {{Forms::bsSingle, true},     {Forms::bsDialog, true},       {Forms::bsToolWindow, true},
                 {Forms::bsSizeable, false},  {Forms::bsSizeToolWin, false}, {Forms::bsNone, false}};
    // The fixed styles come first, so the later ones also show that limits given for a fixed style
    // are taken back, to 0 x 0, when the style changes.
    for (const auto& C : Cases) {
        Plain->SetBorderStyle(C.Style);
        const SIZE Expected = C.Fixed ? SIZE{300, 200} : SIZE{0, 0};
        SCOPED_TRACE(Forms::FormBorderStyleInfo.Names[size_t(C.Style)]);
        ExpectSize(Headless::WindowInfo(Plain->Handle()), Expected, Expected);
    }
    // A program sizes such a form still; the limits go with it, and the
    // display's sizes do not move it.
    Plain->SetBorderStyle(Forms::bsDialog);
    // The old limits of 300 x 200 must not hold back the program's own resize; they are replaced
    // by 320 x 180.
    Plain->SetBounds(50, 50, 320, 180);
    Windows::ProcessMessages();
    Headless::TWindowInfo Info = Headless::WindowInfo(Plain->Handle());
    EXPECT_EQ(Info.Width, 320);
    EXPECT_EQ(Info.Height, 180);
    ExpectSize(Info, SIZE{320, 180}, SIZE{320, 180});
    Headless::RequestBounds(Plain->Handle(), 50, 50, 640, 480);
    Windows::ProcessMessages();
    Info = Headless::WindowInfo(Plain->Handle());
    EXPECT_EQ(Plain->Width(), 320);
    EXPECT_EQ(Info.Width, 320);
    EXPECT_EQ(Info.Height, 180);
}

}  // namespace
}  // namespace FormsTest
