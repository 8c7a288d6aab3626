// Mouse input from the display to the notifications: presses, releases,
// clicks only for releases inside, double clicks, the capture, and graphic
// controls that get the mouse through their parent's window.
#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

namespace Headless = Windows::Headless;
using Lines = std::vector<std::string>;

class Mouse : public ControlsFixture {
protected:
    void SetUp() override {
        ControlsFixture::SetUp();
        Probe = Add<TProbeControl>(20, 20, 60, 40);
        Graphic = Add<TProbeGraphic>(120, 20, 40, 40);
        Probe->SetOnClick([this](System::TObject* Sender) { Clicks.push_back(Sender); });
        Windows::ProcessMessages();
    }
    // Runs the loop and hands over what the probe's journal got since the last call.
    Lines Take(TJournal& AJournal) {
        Windows::ProcessMessages();
        Lines Result = AJournal.Lines;
        AJournal.Clear();
        return Result;
    }

    TProbeControl* Probe = nullptr;
    TProbeGraphic* Graphic = nullptr;
    std::vector<System::TObject*> Clicks;
};

TEST_F(Mouse, AClickIsAPressAndAReleaseInside) {
    Headless::MoveMouseTo(Probe->Handle(), 10, 12);
    Windows::ProcessMessages();
    Probe->Journal.Clear();
    Headless::Click();
    EXPECT_EQ(Take(Probe->Journal), (Lines{"Down L 10,12 [Left]", "Click", "Up L 10,12"}));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], Probe);
    EXPECT_FALSE(Probe->MouseCapture());
}

TEST_F(Mouse, AClickHandlerMayDestroyTheControl) {
    int Ups = 0;
    Probe->SetOnMouseUp([&](System::TObject*, Controls::TMouseButton, Controls::TShiftState, int, int) { ++Ups; });
    Probe->SetOnClick([this](System::TObject*) {
        // The handler itself goes with the control: nothing of it is used after.
        TProbeControl* Gone = Probe;
        Probe = nullptr;
        delete Gone;
    });
    Headless::MoveMouseTo(Probe->Handle(), 10, 12);
    Headless::Click();
    Windows::ProcessMessages();
    EXPECT_EQ(Probe, nullptr);
    EXPECT_EQ(Ups, 0) << "no MouseUp for a control that is gone";
}

TEST_F(Mouse, AReleaseOutsideIsNoClickButTheControlKeepsTheMouseUntilThen) {
    Probe->RecordMoves = true;
    Headless::MoveMouseTo(Probe->Handle(), 10, 10);
    Headless::Press();
    Windows::ProcessMessages();
    EXPECT_TRUE(Probe->MouseCapture());
    EXPECT_EQ(Controls::GetCaptureControl(), Probe);
    Probe->Journal.Clear();
    Headless::MoveMouseTo(Form->Handle(), 5, 100);
    Headless::Release();
    EXPECT_EQ(Take(Probe->Journal), (Lines{"Move -15,80", "Up L -15,80"}));
    EXPECT_TRUE(Clicks.empty());
    EXPECT_FALSE(Probe->MouseCapture());

    // Back inside before the release: a click after all.
    Headless::AdvanceClock(5000);
    Headless::MoveMouseTo(Probe->Handle(), 10, 10);
    Headless::Press();
    Headless::MoveMouseTo(Form->Handle(), 5, 100);
    Headless::MoveMouseTo(Probe->Handle(), 59, 39);
    Headless::Release();
    Windows::ProcessMessages();
    EXPECT_EQ(Clicks.size(), 1u);
}

TEST_F(Mouse, ADoubleClickClicksOnceThenDoubleClicks) {
    Headless::MoveMouseTo(Probe->Handle(), 30, 20);
    Windows::ProcessMessages();
    Probe->Journal.Clear();
    Headless::Click();
    Headless::Click();
    EXPECT_EQ(Take(Probe->Journal), (Lines{"Down L 30,20 [Left]", "Click", "Up L 30,20", "DblClick",
                                           "Down L 30,20 [Left Double]", "Up L 30,20"}));
    EXPECT_EQ(Clicks.size(), 1u);

    // Without csDoubleClicks the second press is just another press.
    Probe->WithoutDoubleClicks();
    Headless::AdvanceClock(5000);
    Headless::Click();
    Headless::Click();
    EXPECT_EQ(Take(Probe->Journal),
              (Lines{"Down L 30,20 [Left]", "Click", "Up L 30,20", "Down L 30,20 [Left]", "Click", "Up L 30,20"}));
}

TEST_F(Mouse, OtherButtonsPressAndReleaseWithoutClicks) {
    Headless::MoveMouseTo(Probe->Handle(), 1, 2);
    Windows::ProcessMessages();
    Probe->Journal.Clear();
    Headless::Click(Headless::RightButton);
    Headless::AdvanceClock(5000);
    Headless::Click(Headless::MiddleButton);
    EXPECT_EQ(Take(Probe->Journal), (Lines{"Down R 1,2 [Right]", "Up R 1,2", "Down M 1,2 [Middle]", "Up M 1,2"}));
    EXPECT_TRUE(Clicks.empty());

    // Shift held down shows in the shift state.
    Headless::KeyDown(Messages::VK_SHIFT);
    Headless::Click(Headless::RightButton);
    Headless::KeyUp(Messages::VK_SHIFT);
    EXPECT_EQ(Take(Probe->Journal).at(0), "Down R 1,2 [Shift Right]");
}

TEST_F(Mouse, EventsReachTheirHandlers) {
    std::vector<std::string> Seen;
    Probe->SetOnMouseDown([&](System::TObject*, TMouseButton B, TShiftState, int X, int Y) {
        Seen.push_back("down " + ButtonName(B) + std::to_string(X) + "," + std::to_string(Y));
    });
    Probe->SetOnMouseUp([&](System::TObject*, TMouseButton B, TShiftState, int, int) { Seen.push_back("up " + ButtonName(B)); });
    Probe->SetOnMouseMove([&](System::TObject*, TShiftState, int X, int) { Seen.push_back("move " + std::to_string(X)); });
    Probe->SetOnDblClick([&](System::TObject*) { Seen.push_back("dbl"); });
    Headless::MoveMouseTo(Probe->Handle(), 3, 4);
    Headless::Click();
    Headless::Click();
    Windows::ProcessMessages();
    EXPECT_EQ(Seen, (Lines{"move 3", "down L3,4", "up L", "dbl", "down L3,4", "up L"}));

    Probe->SetOnDragDrop([&](System::TObject* Sender, System::TObject* Source, int X, int Y) {
        Seen.push_back(std::string(Sender == Probe && Source == Graphic ? "drop " : "wrong ") + std::to_string(X + Y));
    });
    Probe->DragDrop(Graphic, 1, 2);
    EXPECT_EQ(Seen.back(), "drop 3");
    Clicks.clear();
    Probe->SetOnClick(nullptr);
    Probe->Click();
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(Mouse, AGraphicControlGetsTheMouseThroughItsParent) {
    Headless::MoveMouseTo(Form->Handle(), 125, 30);
    Windows::ProcessMessages();
    Graphic->Journal.Clear();
    Headless::Click();
    EXPECT_EQ(Take(Graphic->Journal), (Lines{"Down L 5,10 [Left]", "Click", "Up L 5,10"}));

    // Pressed on it, it keeps the mouse when it leaves, and a release outside is no click.
    Headless::AdvanceClock(5000);
    Headless::Press();
    Windows::ProcessMessages();
    EXPECT_EQ(Controls::GetCaptureControl(), Graphic);
    Headless::MoveMouseTo(Form->Handle(), 190, 140);
    Headless::Release();
    EXPECT_EQ(Take(Graphic->Journal), (Lines{"Down L 5,10 [Left]", "Move 70,120", "Up L 70,120"}));
    EXPECT_EQ(Controls::GetCaptureControl(), nullptr);

    // Over the form beside it: nothing for the graphic control.
    Headless::MoveMouseTo(Form->Handle(), 110, 30);
    Headless::Click();
    EXPECT_TRUE(Take(Graphic->Journal).empty());

    // Disabled, it lets the form have the mouse.
    Graphic->SetEnabled(false);
    Headless::MoveMouseTo(Form->Handle(), 125, 30);
    Headless::AdvanceClock(5000);
    Headless::Click();
    EXPECT_TRUE(Take(Graphic->Journal).empty());
}

}  // namespace
}  // namespace ControlsTest
